// Labels whose new texts lay out nothing while their size hints stay.
#include "client/screens/kavo_steady_label.h"

void TKavoSteadyLabel::setText(const QString& text) {
  if (text == this->text()) return;  // as QLabel does
  QWidget* parent = parentWidget();
  auto* layout = parent ? dynamic_cast<TKavoSteadyLayout*>(parent->layout()) : nullptr;
  // A label not shown (itself or its page hidden) measures nothing now: its
  // layout is laid out as it shows. A wrapped one has a height for width,
  // which the hints compared here do not give.
  if (!layout || layout->held_ || !isVisible() || wordWrap()) {
    QLabel::setText(text);
    return;
  }
  const QSize hint = sizeHint(), least = minimumSizeHint();
  const QSizePolicy policy = sizePolicy();
  layout->held_ = true;
  QLabel::setText(text);
  layout->held_ = false;
  if (sizeHint() != hint || minimumSizeHint() != least || sizePolicy() != policy) updateGeometry();
}

void TKavoSteadyLabel::SetShown(bool shown) {
  if (isHidden() != shown) return;
  QWidget* parent = parentWidget();
  auto* layout = parent ? dynamic_cast<TKavoSteadyLayout*>(parent->layout()) : nullptr;
  if (!layout || layout->held_ || !sizePolicy().retainSizeWhenHidden()) {
    setVisible(shown);
    return;
  }
  layout->held_ = true;
  setVisible(shown);
  layout->held_ = false;
}
