// The client library's routines that ask the desktop (text metrics, the
// screen's colour depth, the system's version, the user's folders), the warning
// panel raised over the main window, and how the request layer's panels show
// (KavoDesktop_Install).
#include <QApplication>
#include <QEvent>
#include <QFont>
#include <QFontMetrics>
#include <QFrame>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QStandardPaths>
#include <QSysInfo>

#include "client/platform/kavo_desktop.h"

#include "client/net/kavo_msgctrl.h"

namespace {

// Also false when there is no application object or only a console one. Font metrics and screens
// need a QGuiApplication, so the routines below ask this first.
bool HaveGui() { return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr; }

QFont FontOf(const QString& face, int size, bool bold) {
  QFont f(face);
  f.setPointSize(size);
  f.setBold(bold);
  return f;
}

// The pointer clears itself when the widget is destroyed, so LB_ShowMessage never uses a dead
// owner. The returned reference serves both setting and reading.
QPointer<QWidget>& Owner() {
  static QPointer<QWidget> w;
  return w;
}

// Being local to the function, the name is created on first use and does not depend on the
// start-up order of other files.
QString& DisplayFace() {
  static QString f = "Verdana";
  return f;
}

// Lets the user drag the panel by pressing the mouse anywhere on it.
class PanelMover : public QObject {
 public:
  // The panel is the parent, so the mover is deleted with it and does not outlive panel_.
  explicit PanelMover(QWidget* panel) : QObject(panel), panel_(panel) {}

  // Returning true consumes the event; other buttons, and moves without a drag, go on to the
  // widget. Global positions are used because the event may come from the panel or from one of its
  // labels.
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::MouseButtonPress) {
      auto* m = static_cast<QMouseEvent*>(e);
      if (m->button() != Qt::LeftButton) return false;
      // The distance between pointer and panel is kept for the drag. With the pointer at (500,
      // 300) and the panel at (200, 100) it is (300, 200); a move to (510, 305) puts the panel at
      // (210, 105).
      grab_ = m->globalPosition().toPoint() - panel_->pos();
      dragging_ = true;
      return true;
    }
    if (e->type() == QEvent::MouseMove && dragging_) {
      auto* m = static_cast<QMouseEvent*>(e);
      panel_->move(m->globalPosition().toPoint() - grab_);
      return true;
    }
    if (e->type() == QEvent::MouseButtonRelease && dragging_) {
      dragging_ = false;
      return true;
    }
    return false;
  }

 private:
  QWidget* panel_;
  QPoint grab_;
  bool dragging_ = false;
};

QLabel* PanelLabel(QWidget* panel, const QString& name, const QString& text, const QColor& color, int size, bool bold) {
  auto* l = new QLabel(panel);
  l->setObjectName(name);
  l->setTextFormat(Qt::PlainText);  // server texts never become markup
  l->setText(text);
  l->setAlignment(Qt::AlignCenter);
  l->setFont(FontOf(DisplayFace(), size, bold));
  QPalette p = l->palette();
  p.setColor(QPalette::WindowText, color);
  l->setPalette(p);
  return l;
}

}  // namespace

// Zero means that nothing could be measured: a size below 5, no graphical application, or an empty
// text. LB_ShowMessage takes it as a reason not to show a panel.
int LB_TextWidth(const QString& font, int size, bool bold, const QString& text) {
  if (size < 5 || !HaveGui()) return 0;
  return QFontMetrics(FontOf(font, size, bold)).horizontalAdvance(text);
}

int LB_TextHeight(const QString& font, int size, bool bold, const QString& text) {
  if (size < 5 || !HaveGui()) return 0;
  (void)text;  // one line: the font's height whatever the characters
  return QFontMetrics(FontOf(font, size, bold)).height();
}

QString LB_ColorDepthText(int bits) {
  switch (bits) {
    case 4: return "4-bit Color (16 colors)";
    case 8: return "8-bit Color (256 colors)";
    case 16: return "16-bit High Color (65535 colors)";
    case 24: return "24-bit True Color (16 million+ colors)";
    case 32: return "32-bit True Color (4 billion+ colors)";
    default: return QString::number(bits) + "-bit Color (Unknown number of colors)";
  }
}

QString LB_GetWindowsColors() {
  if (!HaveGui() || !QGuiApplication::primaryScreen()) return QString();
  return LB_ColorDepthText(QGuiApplication::primaryScreen()->depth());
}

// Gives, for example, "P - Linux K" for product P, kernel type "linux" and kernel K. The text is
// empty only when both product and kernel are unknown.
QString LB_GetWindowsVersion() {
  QString product = QSysInfo::prettyProductName();
  QString kernel = QSysInfo::kernelVersion();
  if (product.isEmpty() && kernel.isEmpty()) return QString();
  QString type = QSysInfo::kernelType();
  if (!type.isEmpty()) type[0] = type[0].toUpper();
  return product + " - " + (type + " " + kernel).trimmed();
}

QString LB_GetSpecialFolderPath(int csidl) {
  switch (csidl) {
    case CSIDL_DESKTOPDIRECTORY: return QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    case CSIDL_PERSONAL: return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    case CSIDL_APPDATA: return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    case CSIDL_LOCAL_APPDATA: return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    case CSIDL_COMMON_APPDATA: {
      // The machine-wide configuration folder: the last of the search path.
      QStringList all = QStandardPaths::standardLocations(QStandardPaths::GenericConfigLocation);
      // The list begins with the user's own folder, so a single entry means there is no
      // machine-wide one and the answer is empty.
      return all.size() > 1 ? all.last() : QString();
    }
    default: return QString();
  }
}

void LB_SetMessageOwner(QWidget* owner) { Owner() = owner; }
// An empty name brings back the default face.
void LB_SetDisplayFont(const QString& face) { DisplayFace() = face.isEmpty() ? QString("Verdana") : face; }
QString LB_DisplayFont() { return DisplayFace(); }

// The panel needs a widget to lie on: the given parent, else the owner set earlier, else the
// active window. Null is returned when there is none. The caller does not own the result: OK
// deletes it, and so does the end of its owner.
QFrame* LB_ShowMessage(const QString& line1, const QString& line2, const QString& line3, const QString& line4,
                       QWidget* parent) {
  if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return nullptr;
  QWidget* owner = parent ? parent : Owner().data();
  if (!owner) owner = QApplication::activeWindow();
  if (!owner) return nullptr;
  // Only line1 is measured, and it sets the width for all four lines. An empty line1 therefore
  // shows no panel, even if the others have text.
  const int w = LB_TextWidth(DisplayFace(), 10, false, line1);
  if (w == 0) return nullptr;

  auto* panel = new QFrame(owner);
  panel->setObjectName("LB_Panel_Warning");
  panel->setFrameStyle(QFrame::Panel | QFrame::Raised);
  panel->setStyleSheet("QFrame#LB_Panel_Warning { background-color: #FFD2FF; border: 5px solid red; }");
  panel->setAutoFillBackground(true);
  const int width = w + 40;
  int height = 90;

  QLabel* caption = PanelLabel(panel, "LB_Label_Caption", "WARNING", Qt::red, 12, true);
  caption->setGeometry(5, 6, width - 10, 22);

  const QString* lines[4] = {&line1, &line2, &line3, &line4};
  for (int i = 0; i < 4; ++i) {
    if (lines[i]->isEmpty()) continue;
    QLabel* l = PanelLabel(panel, "LB_Label_Line" + QString::number(i + 1), *lines[i], Qt::black, 10, false);
    l->setGeometry(14, 30 + 25 * i, w + 10, 20);
    height = 90 + 25 * i;
  }
  panel->resize(width, height);
  // The panel is a child of the owner, so these are the owner's coordinates, not the screen's.
  panel->move((owner->width() - width) / 2, (owner->height() - height) / 2);

  auto* ok = new QPushButton("OK", panel);
  ok->setObjectName("LB_Button_OK");
  ok->setFont(FontOf(DisplayFace(), 10, true));
  QPalette bp = ok->palette();
  bp.setColor(QPalette::ButtonText, Qt::red);
  ok->setPalette(bp);
  ok->setGeometry((width - 90) / 2, height - 35, 90, 22);
  // The click hides the panel; it is freed once the click has been handled.
  QObject::connect(ok, &QPushButton::clicked, panel, [panel] {
    panel->hide();
    panel->deleteLater();
  });

  auto* mover = new PanelMover(panel);
  panel->installEventFilter(mover);
  // The labels share the mover, so a drag may start on the text. The OK button is left out, as its
  // presses would be consumed and never become clicks.
  for (QLabel* l : panel->findChildren<QLabel*>()) l->installEventFilter(mover);
  // A child added to a window already on show stays hidden until show() is called; raise() then
  // puts it above its siblings.
  panel->show();
  panel->raise();
  return panel;
}

// ---- The request layer's panels ----

namespace {

const QString kStatusHint = "This section will display detail about any error that occurs on this page";

}  // namespace

// Hands two functions to the request layer. They capture nothing and receive the panel on each
// call, so no widget has to exist yet. A null panel or one of the wrong type is ignored.
void KavoDesktop_Install() {
  TKavoPanelView v;
  v.ShowOut = [](QObject* panel, bool sending) {
    auto* w = qobject_cast<QWidget*>(panel);
    if (!w) return;
    QPalette p = w->palette();
    // A default QPalette carries the application's colours, so the panel goes back to the normal
    // button colour after sending.
    p.setColor(QPalette::Window, sending ? QColor(0, 210, 0) : QPalette().color(QPalette::Button));
    w->setAutoFillBackground(true);
    w->setPalette(p);
  };
  v.ShowStatus = [](QObject* panel, char ei, const QString& text) {
    auto* p = qobject_cast<QLabel*>(panel);
    if (!p) return;
    QPalette pal = p->palette();
    // '2' shows the text in red and '3' in the normal colour. For any other value the colour and
    // tool tip are reset but the label keeps its old text.
    if (ei == '2' || ei == '3') {
      pal.setColor(QPalette::WindowText, ei == '2' ? QColor(Qt::red) : QPalette().color(QPalette::WindowText));
      p->setPalette(pal);
      p->setTextFormat(Qt::PlainText);
      p->setText(" " + text);
      // The trim removes the blank put before the text for the label, so the tool tip shows the
      // message below the hint without it.
      p->setToolTip(kStatusHint + "\n\n" + p->text().trimmed());
    } else {
      pal.setColor(QPalette::WindowText, QPalette().color(QPalette::WindowText));
      p->setPalette(pal);
      p->setToolTip(kStatusHint);
    }
  };
  KavoSetPanelView(std::move(v));
}
