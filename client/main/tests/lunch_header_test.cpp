// The header aids: the lunch finder, the print target with the clipboard
// and a PDF printer put in, the date and time panels, the dragging of the
// pop-up panels.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QDateTime>
#include <QFontMetrics>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>
#include <QThread>

#include "client/main/kavo_header.h"
#include "client/main/kavo_lunch.h"
#include "client/main/tests/kavo_env.h"
#include "client/platform/kavo_desktop.h"
#include "client/platform/kavo_ini.h"

namespace {

TEST(Lunch, SaveFindFontAndAnEmptyList) {
  KavoHome home;
  auto f = StartKavo();
  auto* L = TKavoLunch::Of(*f);
  ASSERT_TRUE(L);
  // Blank lines close up when saved: dense keys.
  L->Lunch_Memo_Lunch->setPlainText("\n   \nPizza Place\n\n  Noodle Bar  \n");
  L->Lunch_Button_ConfigClick();
  EXPECT_EQ(L->Mode(), 1);
  L->Lunch_Button_SaveClick();
  EXPECT_EQ(L->Mode(), 0);
  EXPECT_EQ(f->Ini()->Keys("Lunch"), (QStringList{"0", "1"}));
  EXPECT_EQ(f->Ini()->ReadString("Lunch", "0"), "Pizza Place");
  EXPECT_EQ(f->Ini()->ReadString("Lunch", "1"), "Noodle Bar");
  // Many presses of Find show only listed places, and each of them at some
  // point. Find seeds from the clock's milliseconds, so the presses come a
  // millisecond or more apart, as a user's do (a quick machine makes many
  // in one).
  QSet<QString> seen;
  qint64 last = 0;
  for (int i = 0; i < 200; ++i) {
    while (QDateTime::currentMSecsSinceEpoch() == last) QThread::usleep(100);
    last = QDateTime::currentMSecsSinceEpoch();
    L->Lunch_Button_FindClick();
    seen << L->Lunch_Panel_Where->text();
  }
  EXPECT_EQ(seen, (QSet<QString>{"Pizza Place", "Noodle Bar"}));
  // A long name gets a smaller font that fits, never below 4 points.
  const QString face = L->Lunch_Panel_Where->font().family();
  const int w = L->Lunch_Panel_Where->width();
  for (const QString& name : {QString("Joe's"), QString("The Very Long Name Of A Restaurant Down The Road"),
                              QString(400, 'W')}) {
    L->Lunch_Memo_Lunch->setPlainText(name);
    L->Lunch_Button_FindClick();
    const int size = L->Lunch_Panel_Where->font().pointSize();
    EXPECT_GE(size, 4);
    EXPECT_LE(size, 12);
    if (size > 4) {
      EXPECT_LE(LB_TextWidth(face, size, true, name), w - 2) << name.toStdString();
    }
    if (size < 12) {
      EXPECT_GT(LB_TextWidth(face, size + 1, true, name), w - 2) << name.toStdString();
    }
  }
  EXPECT_EQ(L->Lunch_Panel_Where->font().pointSize(), 4);  // 400 W's fit no size
  // The restart reads the list back.
  f->Ini()->WriteString("Lunch", "2", "Third");
  f.reset();
  f = StartKavo();
  L = TKavoLunch::Of(*f);
  EXPECT_EQ(KavoLunchPlaces(L->Lunch_Memo_Lunch->toPlainText()), (QStringList{"Pizza Place", "Noodle Bar", "Third"}));
  // An empty list: an empty result.
  L->Lunch_Panel_Where->setText("old");
  L->Lunch_Memo_Lunch->clear();
  L->Lunch_Button_FindClick();
  EXPECT_EQ(L->Lunch_Panel_Where->text(), "");
  L->Lunch_Button_CloseClick();
  EXPECT_FALSE(L->Lunch_Panel_Lunch->isVisibleTo(L->Lunch_Panel_Lunch->parentWidget()));
}

TEST(Print, ClipboardModeWithoutPrintersAndOneLandscapePageOnAPrinter) {
  KavoHome home;
  auto f = StartKavo();
  auto* h = TKavoHeaderAids::Of(*f);
  ASSERT_TRUE(h);
  // No printers: clipboard mode; "Send to Printer" changes nothing.
  h->HavePrinters = [] { return false; };
  h->ChooseStartTarget();
  EXPECT_EQ(h->Main_Button_Print->text(), "Clipboard");
  EXPECT_TRUE(h->Main_Button_Print->toolTip().startsWith("Press to Copy to Clipboard"));
  h->Main_PopupItem_SendToPrinter->trigger();
  EXPECT_EQ(h->PrintTarget(), 2);
  f->resize(900, 640);
  QApplication::clipboard()->clear();
  h->Main_Button_Print->click();
  const QImage clip = QApplication::clipboard()->image();
  EXPECT_EQ(clip.size(), f->size());  // the client area
  // A printer that writes a PDF.
  const QString pdf = home.Path("out.pdf");
  bool dialog = false;
  h->HavePrinters = [] { return true; };
  h->MakePrinter = [pdf] {
    auto p = std::make_unique<QPrinter>(QPrinter::ScreenResolution);
    p->setOutputFormat(QPrinter::PdfFormat);
    p->setOutputFileName(pdf);
    return p;
  };
  h->PrintDialog = [&dialog](QPrinter& p) {
    dialog = true;
    EXPECT_EQ(p.copyCount(), 1);
    EXPECT_EQ(p.pageLayout().orientation(), QPageLayout::Landscape);
    return false;  // cancelled: nothing printed
  };
  h->Main_PopupItem_SendToPrinter->trigger();
  EXPECT_EQ(h->Main_Button_Print->text(), "Print Screen");
  EXPECT_TRUE(h->Main_Button_Print->toolTip().startsWith("Press to print screen"));
  h->Main_Button_PrintClick();
  EXPECT_TRUE(dialog);
  EXPECT_FALSE(QFile::exists(pdf));
  h->PrintDialog = [](QPrinter&) { return true; };
  // A window far from white paper.
  QPalette red = f->palette();
  for (QPalette::ColorRole role : {QPalette::Window, QPalette::Base, QPalette::Button})
    red.setColor(role, QColor(200, 30, 30));
  f->setPalette(red);
  h->Main_Button_PrintClick();
  ASSERT_TRUE(QFile::exists(pdf));
  QProcess info;
  info.start("pdfinfo", {pdf});
  if (!info.waitForFinished(30000) || info.exitCode() != 0) GTEST_SKIP() << "pdfinfo not available";
  const QString out = QString::fromUtf8(info.readAllStandardOutput());
  EXPECT_TRUE(out.contains(QRegularExpression("Pages:\\s+1\\n"))) << out.toStdString();
  QRegularExpressionMatch m = QRegularExpression("Page size:\\s+([0-9.]+) x ([0-9.]+)").match(out);
  ASSERT_TRUE(m.hasMatch()) << out.toStdString();
  EXPECT_GT(m.captured(1).toDouble(), m.captured(2).toDouble());  // landscape
  // The picture covers the page: every corner of the rendered page is the window's, not white paper.
  QProcess ppm;
  ppm.start("pdftoppm", {"-r", "20", "-png", "-singlefile", pdf, home.Path("page")});
  ASSERT_TRUE(ppm.waitForFinished(30000));
  QImage page(home.Path("page.png"));
  ASSERT_FALSE(page.isNull());
  const QImage shot = h->WindowPicture();
  int compared = 0;
  for (QPoint corner : {QPoint(3, 3), QPoint(page.width() - 4, 3), QPoint(3, page.height() - 4),
                        QPoint(page.width() - 4, page.height() - 4), QPoint(page.width() / 2, page.height() / 2)}) {
    const QPoint at(corner.x() * shot.width() / page.width(), corner.y() * shot.height() / page.height());
    const QColor want = shot.pixelColor(at), got = page.pixelColor(corner);
    EXPECT_LT(got.red() + got.green() + got.blue(), 600) << "white paper at " << corner.x() << "," << corner.y();
    if (want.red() + want.green() + want.blue() >= 600) continue;
    ++compared;
    EXPECT_NEAR(got.red(), want.red(), 60) << corner.x() << "," << corner.y();
    EXPECT_NEAR(got.green(), want.green(), 60);
    EXPECT_NEAR(got.blue(), want.blue(), 60);
  }
  EXPECT_GE(compared, 3);
}

TEST(Header, DatePanelHintsAndADraggedPanelStaysInsideItsParent) {
  KavoHome home;
  auto f = StartKavo();
  auto* h = TKavoHeaderAids::Of(*f);
  ASSERT_TRUE(h);
  // While the calendar is open hints show even when the user hid them.
  f->SetHintsShown(false);
  h->Main_Panel_DateClick();
  EXPECT_TRUE(qApp->property("kavoHintsForced").toBool());
  h->Main_Panel_DateClick();
  EXPECT_FALSE(qApp->property("kavoHintsForced").toBool());
  // A press on the Date panel is the click.
  QWidget* date = f->C("Main_Panel_Date");
  QTest::mousePress(date, Qt::LeftButton);
  QWidget* cal = f->C("Main_Panel_Calendar");
  EXPECT_TRUE(cal->isVisibleTo(cal->parentWidget()));
  // Dragging with the right button moves a pop-up panel like the left one, never out of its parent.
  f->resize(800, 572);
  f->show();
  QWidget* panel = f->C("Main_RzPanel_Hint");
  panel->setGeometry(100, 100, 300, 120);
  panel->show();
  QTest::mousePress(panel, Qt::RightButton, Qt::NoModifier, QPoint(10, 10));
  QMouseEvent move(QEvent::MouseMove, QPointF(60, 40), panel->mapToGlobal(QPointF(60, 40)), Qt::NoButton,
                   Qt::RightButton, Qt::NoModifier);
  QApplication::sendEvent(panel, &move);
  EXPECT_EQ(panel->pos(), QPoint(150, 130));
  QMouseEvent far(QEvent::MouseMove, QPointF(5000, -5000), panel->mapToGlobal(QPointF(5000, -5000)), Qt::NoButton,
                  Qt::RightButton, Qt::NoModifier);
  QApplication::sendEvent(panel, &far);
  QWidget* parent = panel->parentWidget();
  EXPECT_EQ(panel->x(), parent->width() - panel->width());
  EXPECT_EQ(panel->y(), 0);
  QTest::mouseRelease(panel, Qt::RightButton);
}

}  // namespace
