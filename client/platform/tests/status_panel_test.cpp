// The request layer's status panel: error and information texts.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>

#include "client/net/kavo_msgctrl.h"
#include "client/platform/kavo_desktop.h"
#include "client/net/kavo_wire.h"

using namespace kavo;

namespace {

// Sends one request through TKavoMsgCtrl, then feeds two handmade replies to Route_Msg and checks
// the label and the output widget. The id returned by UT_MsgCtrl_Add goes into the request, and
// the replies inherit it because they are built from that request. Sending turns the output widget
// green and the error reply ends that.
TEST(StatusPanel, ErrorAndInformationTexts) {
  static int argc = 1;
  static char name[] = "t";
  static char* argv[] = {name, nullptr};
  QApplication app(argc, argv);
  QLabel status;
  QWidget out;
  KavoDesktop_Install();
  TKavoMsgCtrl mc;
  QList<QByteArray> sent;
  mc.SetSender([&](const QByteArray& r) {
    sent << r;
    return true;
  });
  int delivered = 0;
  QString id = mc.UT_MsgCtrl_Add(&out, &status, false, 0, false, [&](const QByteArray&) { ++delivered; });
  QByteArray req = UT_Init_Msg(241, 210);
  PutText(req, 45, 20, id.toLatin1());
  req[240] = '<';
  mc.UT_MsgCtrl_Send_Msg(req);
  EXPECT_EQ(out.palette().color(QPalette::Window), QColor(0, 210, 0));
  QByteArray r = req.leftJustified(300, ' ');
  PutNum(r, 107, 6, 241);
  r[34] = '2';
  r[44] = '2';
  PutText(r, 113, 80, "File not found <b>x</b>");
  mc.Route_Msg(r);
  EXPECT_EQ(delivered, 1);
  EXPECT_EQ(sent.size(), 1);  // no echo after an error
  EXPECT_NE(out.palette().color(QPalette::Window), QColor(0, 210, 0));
  // The label shows one blank plus the text padded to 80 characters, 81 in all.
  EXPECT_EQ(status.text(), " " + QString("File not found <b>x</b>").leftJustified(80));
  EXPECT_EQ(status.textFormat(), Qt::PlainText);
  EXPECT_EQ(status.palette().color(QPalette::WindowText), QColor(Qt::red));
  EXPECT_TRUE(status.toolTip().startsWith("This section will display detail"));
  // The tooltip carries the text without that padding.
  EXPECT_TRUE(status.toolTip().endsWith("\n\nFile not found <b>x</b>"));
  // With '3' in place of '2' here, the text counts as information and is not red.
  r[44] = '3';
  PutText(r, 113, 80, "Only partial data");
  mc.Route_Msg(r);
  EXPECT_EQ(status.text().trimmed(), "Only partial data");
  EXPECT_NE(status.palette().color(QPalette::WindowText), QColor(Qt::red));
}

}  // namespace
