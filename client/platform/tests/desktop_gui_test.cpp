// The desktop routines that need a screen: text metrics and the warning panel's
// layout, plain text and close.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetrics>
#include <QFrame>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QPointer>

#include "client/platform/kavo_desktop.h"

namespace {

// Compares the LB_ text measurements with Qt's own font metrics, then checks the geometry, plain
// text, dragging and closing of the panel that LB_ShowMessage returns. Each test calls App() first
// because fonts and widgets need a QApplication; the first call makes it and later calls find it
// through qApp. Its arguments are static because QApplication keeps references to them for its
// whole life. The message owner is state shared between tests, so the layout test clears it when
// done and the last test clears it again before asking for a panel without an owner.
QApplication* App() {
  static int argc = 1;
  static char name[] = "kavo_desktop_gui_test";
  static char* argv[] = {name, nullptr};
  if (!qApp) new QApplication(argc, argv);
  return qobject_cast<QApplication*>(qApp);
}

TEST(ClientLibGui, TextMetrics) {
  App();
  const QString face = "DejaVu Sans";
  struct {
    int size;
    bool bold;
    const char* text;
  } cases[] = {{10, false, "CPU busy"}, {10, true, "CPU busy"}, {12, false, "W"}, {5, false, "x"}, {8, true, ""}};
  for (auto c : cases) {
    QFont f(face);
    f.setPointSize(c.size);
    f.setBold(c.bold);
    QFontMetrics fm(f);
    EXPECT_EQ(LB_TextWidth(face, c.size, c.bold, c.text), fm.horizontalAdvance(c.text)) << c.size << c.text;
    // The empty text in the last case has width 0 but still a full line height, since fm.height()
    // depends on the font alone.
    EXPECT_EQ(LB_TextHeight(face, c.size, c.bold, c.text), fm.height()) << c.size << c.text;
  }
  // Sizes below 5 measure nothing.
  for (int size : {4, 0, -3}) {
    EXPECT_EQ(LB_TextWidth(face, size, false, "abc"), 0);
    EXPECT_EQ(LB_TextHeight(face, size, false, "abc"), 0);
  }
  // These compare only by order, because exact widths vary with the font installed.
  EXPECT_GT(LB_TextWidth(face, 10, true, "WWWW"), LB_TextWidth(face, 10, false, "iiii"));
  EXPECT_GT(LB_TextWidth(face, 14, false, "abc"), LB_TextWidth(face, 8, false, "abc"));
  EXPECT_EQ(LB_GetWindowsColors(), LB_ColorDepthText(QGuiApplication::primaryScreen()->depth()));
}

TEST(ClientLibGui, WarningPanelLayout) {
  App();
  LB_SetDisplayFont("DejaVu Sans");
  QWidget main;
  main.resize(800, 600);
  main.show();
  LB_SetMessageOwner(&main);

  struct {
    QString l1, l2, l3, l4;
    // The last non-empty line sets the height, 25 more for each line position after the first: 90,
    // 115, 140, 165. An empty line in between keeps its gap, so "one", "", "three" still needs
    // 140.
    int height;
    QList<int> tops;  // label tops of lines 1 to 4 (-1: no label)
  } cases[] = {{"Cannot create dir: /x", "", "", "", 90, {30, -1, -1, -1}},
               {"Data Export Failed", "PC File I/O Error occured:", "", "", 115, {30, 55, -1, -1}},
               {"one", "two", "three", "four", 165, {30, 55, 80, 105}},
               {"one", "", "three", "", 140, {30, -1, 80, -1}}};
  for (const auto& c : cases) {
    QFrame* p = LB_ShowMessage(c.l1, c.l2, c.l3, c.l4);
    ASSERT_NE(p, nullptr);
    // The first line alone sets the width. With w = 100 the panel is 140 wide at x = (800 - 140) /
    // 2 = 330, and each label is 110 wide.
    const int w = LB_TextWidth("DejaVu Sans", 10, false, c.l1);
    EXPECT_EQ(p->parentWidget(), &main);
    EXPECT_TRUE(p->isVisible());
    EXPECT_EQ(p->width(), w + 40);
    EXPECT_EQ(p->height(), c.height);
    EXPECT_EQ(p->x(), (800 - (w + 40)) / 2);
    EXPECT_EQ(p->y(), (600 - c.height) / 2);
    EXPECT_EQ(p->findChild<QLabel*>("LB_Label_Caption")->text(), "WARNING");
    const QString* lines[4] = {&c.l1, &c.l2, &c.l3, &c.l4};
    for (int i = 0; i < 4; ++i) {
      auto* l = p->findChild<QLabel*>("LB_Label_Line" + QString::number(i + 1));
      if (c.tops[i] < 0) {
        EXPECT_EQ(l, nullptr) << i;
        continue;
      }
      ASSERT_NE(l, nullptr) << i;
      EXPECT_EQ(l->geometry(), QRect(14, c.tops[i], w + 10, 20));
      EXPECT_EQ(l->text(), *lines[i]);
    }
    auto* ok = p->findChild<QPushButton*>("LB_Button_OK");
    ASSERT_NE(ok, nullptr);
    EXPECT_EQ(ok->geometry(), QRect((w + 40 - 90) / 2, c.height - 35, 90, 22));
    // No click closes the panel here, so it is deleted by hand; a deleted child leaves its parent,
    // and main will not free it again.
    delete p;
  }
  LB_SetMessageOwner(nullptr);
}

TEST(ClientLibGui, WarningPanelShowsServerTextPlainAndClosesOnOk) {
  App();
  QWidget main;
  main.resize(640, 480);
  main.show();
  // Nothing for an empty first line, nor without a window to show it on.
  EXPECT_EQ(LB_ShowMessage("", "second", "", "", &main), nullptr);
  LB_SetMessageOwner(nullptr);
  EXPECT_EQ(LB_ShowMessage("no owner"), nullptr);

  // A QPointer turns null when the panel is destroyed, which lets the end of the test tell hidden
  // from freed.
  QPointer<QFrame> p = LB_ShowMessage("Volume <b>$DATA</b> full", "<a href='x'>link</a>", "", "", &main);
  ASSERT_FALSE(p.isNull());
  auto* l1 = p->findChild<QLabel*>("LB_Label_Line1");
  EXPECT_EQ(l1->textFormat(), Qt::PlainText);
  EXPECT_EQ(p->findChild<QLabel*>("LB_Label_Line2")->textFormat(), Qt::PlainText);
  EXPECT_EQ(l1->text(), "Volume <b>$DATA</b> full");

  // Dragging with the mouse moves the panel.
  const QPoint start = p->pos();
  const QPoint g0 = p->mapToGlobal(QPoint(10, 10));
  QMouseEvent press(QEvent::MouseButtonPress, QPointF(10, 10), QPointF(g0), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
  QApplication::sendEvent(p.data(), &press);
  // A move event has no button of its own; the held left button in the button state is what makes
  // it a drag.
  QMouseEvent move(QEvent::MouseMove, QPointF(40, 30), QPointF(g0 + QPoint(30, 20)), Qt::NoButton, Qt::LeftButton,
                   Qt::NoModifier);
  QApplication::sendEvent(p.data(), &move);
  QMouseEvent release(QEvent::MouseButtonRelease, QPointF(40, 30), QPointF(g0 + QPoint(30, 20)), Qt::LeftButton,
                      Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(p.data(), &release);
  EXPECT_EQ(p->pos(), start + QPoint(30, 20));

  // OK hides the panel at once and frees it after the click.
  p->findChild<QPushButton*>("LB_Button_OK")->click();
  // click() runs the handlers before it returns, so a panel still alive here shows that the delete
  // was deferred.
  ASSERT_FALSE(p.isNull());
  EXPECT_FALSE(p->isVisible());
  // No event loop runs in this test, so the deferred delete has to be delivered by hand.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(p.isNull());
}

}  // namespace
