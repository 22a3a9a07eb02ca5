// Labels whose new texts lay out nothing while their size hints stay.
#pragma once

#include <QGridLayout>
#include <QLabel>

// Qt lays a label's layout out again for every new text of the label (its
// size hint may follow its text), and the layouts above it in turn, up to
// the page. A steady layout lets its labels (TKavoSteadyLabel) hold it
// while they take a new text, and they tell it only when their size hints
// or policy changed: a text of the same size leaves the page as laid out.
class TKavoSteadyLayout {
 public:
  virtual ~TKavoSteadyLayout() = default;

 protected:
  friend class TKavoSteadyLabel;
  bool held_ = false;
};

template <class Layout>
class TKavoSteady : public Layout, public TKavoSteadyLayout {
 public:
  using Layout::Layout;
  void invalidate() override {
    if (!held_) Layout::invalidate();
  }
};

using TKavoSteadyGridLayout = TKavoSteady<QGridLayout>;

// A label of a steady layout (its parent's). Its setText hides QLabel's:
// called through a QLabel pointer, the new text lays out as Qt lays it out.
// No Q_OBJECT: the label is a QLabel to the hook and the style.
class TKavoSteadyLabel : public QLabel {
 public:
  using QLabel::QLabel;
  void setText(const QString& text);
  // Shows or hides the label. One that keeps its place while hidden (its
  // size policy's retainSizeWhenHidden) takes the same room either way, so
  // it leaves its steady layout as laid out.
  void SetShown(bool shown);
};
