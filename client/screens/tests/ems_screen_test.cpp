// The EMS Msgs screen in the window, against reply blocks of the 380 layout:
// the request bytes, events shown one per EMS tick newest first with the echo
// only after each is shown, the pre-filter and the ring count in the header,
// error replies, saved filters and refused names, and the printed list.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QGroupBox>
#include <QScrollBar>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTableWidget>

#include "client/main/tests/kavo_env.h"
#include "client/net/kavo_msgctrl.h"
#include "client/screens/kavo_ems_screen.h"
#include "server/wire/layouts/wire_layouts.h"
#include "testing/fakeserver/kavo_fake_server.h"

namespace {

// The fixture runs the real form but replaces the network. The sender set in SetUp records each
// request in sent, a test plays the server by passing reply blocks to UT_MsgCtrl_Check, and it
// plays the display timer by calling UT_MsgCtrl_Display_Delayed. Nothing depends on real elapsed
// time, so a test can look at the state between the arrival of an event and its display.
class EmsScreen : public ::testing::Test {
 protected:
  void SetUp() override {
    f = StartKavo();
    ASSERT_TRUE(f->Started());
    s = KavoEmsScreen_Install(*f);
    // Returning true reports the message as sent, so the request counts as under way although
    // nothing leaves the process.
    Mc().SetSender([this](const QByteArray& m) {
      sent << m;
      return true;
    });
    f->resize(1000, 700);
    f->show();
    f->Change_Page(41, 1);
    QApplication::processEvents();
  }
  TKavoMsgCtrl& Mc() { return f->Session().MsgCtrl(); }
  // Picks the 380 requests by the six digits at offset 12, so other messages the form sends do not
  // disturb the counts. Both the first request and each continuation appear here, in sending
  // order.
  QList<QByteArray> Sent380() const {
    QList<QByteArray> r;
    for (const QByteArray& m : sent)
      if (m.mid(12, 6) == "000380") r << m;
    return r;
  }
  // One event block answering req (delivered and echoed).
  static QByteArray Event(const QByteArray& req, int n, char kind, const QByteArray& text,
                          const QByteArray& process = "$ZEXP") {
    using namespace L380;
    // The block is built from the request it answers. A test that has made several requests must
    // therefore pass the right one, as the test of the freed slot does.
    QByteArray r = TKavoFakeServer::ReplyBlock(req, LENGTH, RESEND, '3', '0');
    // Overwrites as many bytes as it inserts, at most the field's width, so the block keeps its
    // length and later offsets stay valid. A shorter value leaves the rest of the field as
    // ReplyBlock filled it.
    auto put = [&r](const WIRE_FIELD& fl, const QByteArray& v) { r.replace(fl.offset, std::min<int>(fl.width, int(v.size())), v.left(fl.width)); };
    put(DATE, "2026-12-16");
    // The event number also gives the seconds, so event 3 carries 10:00:03 and a row can be traced
    // back to its event by time.
    put(TIME, QByteArray("10:00:") + QByteArray::number(n % 60).rightJustified(2, '0'));
    put(SYSTEM, "\\NODE");
    put(PROCESS, process);
    put(SUBSYSTEM, "TANDEM.EXPAND.G06");
    put(EVENT_NUMBER, QByteArray::number(n).rightJustified(6, '0'));
    r[KIND.offset] = kind;
    put(TEXT, text);
    return r;
  }
  // Row 0 is the header and row 1 the newest event. A cell without an item reads as empty text, so
  // a missing row fails a comparison instead of crashing the test.
  QString Cell(int row, int col) const {
    auto* it = s->EM_StringAlignGrid->item(row, col);
    return it ? it->text() : QString();
  }

  // Declared before the form, so it is built first and is destroyed only after the form is gone.
  KavoHome home;
  std::unique_ptr<TForm_KAVO> f;
  TKavoEmsScreen* s = nullptr;
  QList<QByteArray> sent;
};

TEST_F(EmsScreen, EventsShowOnePerTickNewestFirstAndTheEchoLeavesOnlyAfterEach) {
  s->EM_TrackBar_Speed->setValue(30);  // (40 - 30) * 5
  EXPECT_EQ(s->DisplayInterval, 50);
  s->EM_RzButton_Connect->click();
  ASSERT_EQ(Sent380().size(), 1);
  const QByteArray req = Sent380().last();
  // The offsets below count from 0: the collector name takes 47 bytes from 214, the filter name
  // the 47 bytes from 261, and the closing '<' at 349 is the last of the 350 bytes.
  EXPECT_EQ(req.size(), 350);
  EXPECT_EQ(req[29], 'F');
  EXPECT_EQ(req.mid(214, 47).trimmed(), "$0");
  EXPECT_EQ(req.mid(261, 47).trimmed(), "");
  EXPECT_EQ(req[349], '<');
  EXPECT_EQ(f->CtrlOf("EM").State, 1);
  // Three events arrive together: nothing shows and nothing is echoed before the ticks.
  for (int n = 1; n <= 3; ++n) Mc().UT_MsgCtrl_Check(Event(req, n, n == 2 ? '3' : '1', "Event " + QByteArray::number(n)));
  EXPECT_EQ(s->Ring.Rec_Count(), 0);
  EXPECT_EQ(Sent380().size(), 1);
  // The speed set on the track bar has to reach the message control too, since its timer paces the
  // display.
  EXPECT_EQ(Mc().EmsTimerInterval(), 50);
  for (int tick = 1; tick <= 3; ++tick) {
    SCOPED_TRACE(tick);
    Mc().UT_MsgCtrl_Display_Delayed();
    EXPECT_EQ(s->Ring.Rec_Count(), tick);
    EXPECT_EQ(Sent380().size(), 1 + tick);  // the continuation, after the event is shown
    EXPECT_EQ(Cell(1, 5), "Event " + QString::number(tick));
  }
  // Event 2 was sent with kind '3', which the grid shows as "A". After three ticks it stands in
  // row 2, between events 3 and 1.
  EXPECT_EQ(Cell(2, 0), "A");  // the action event
  EXPECT_EQ(Cell(3, 5), "Event 1");
  EXPECT_EQ(Cell(1, 2).trimmed(), "\\NODE.$ZEXP");
  // The block carries 000003; the leading zeros are dropped for display.
  EXPECT_EQ(Cell(1, 4), "3");
  // The year is left out of the displayed date: 2026-12-16 becomes 12-16.
  EXPECT_EQ(Cell(1, 1), "12-16 10:00:03");
  EXPECT_EQ(Cell(0, 5), "Message  (3 of possible 500)");

  // An error reply: the button goes idle and nothing is stored.
  QByteArray err = TKavoFakeServer::ReplyBlock(req, L380::LENGTH, L380::RESEND, '3', '0');
  // The byte at offset 44 is what makes this otherwise normal reply an error reply. It goes
  // through the same check and tick as an event, yet the ring must still hold the three earlier
  // ones.
  err[44] = '2';
  Mc().UT_MsgCtrl_Check(err);
  Mc().UT_MsgCtrl_Display_Delayed();
  EXPECT_EQ(s->Ring.Rec_Count(), 3);
  EXPECT_EQ(f->CtrlOf("EM").State, 0);
}

TEST_F(EmsScreen, APreFilterKeepsExcludedEventsOutOfTheRingAndTheHeaderCountsTheRing) {
  // The filter needs a name to have an effect: with an empty name UT_Passed_Filter_EMS lets every
  // message through, whatever the lists hold.
  s->EM_RzComboBox_Filter->setEditText("NOZEXP");
  // Lower case on purpose: the item must still match the process $ZEXP.
  s->EM_RzMemo_Exclude->setPlainText("zexp");
  // Starts the request by itself; Connect is not clicked in this test.
  s->EM_Button_PreFilterClick();
  ASSERT_EQ(Sent380().size(), 1);
  const QByteArray req = Sent380().last();
  Mc().UT_MsgCtrl_Check(Event(req, 1, '1', "kept one", "$KEEP"));
  Mc().UT_MsgCtrl_Check(Event(req, 2, '1', "dropped", "$ZEXP"));
  Mc().UT_MsgCtrl_Check(Event(req, 3, '2', "kept two", "$KEEP"));
  for (int i = 0; i < 3; ++i) Mc().UT_MsgCtrl_Display_Delayed();
  EXPECT_EQ(s->Ring.Rec_Count(), 2);
  EXPECT_EQ(Cell(1, 5), "kept two");
  // Kind '2' is shown as "E".
  EXPECT_EQ(Cell(1, 0), "E");
  EXPECT_EQ(Cell(2, 5), "kept one");
  EXPECT_EQ(Cell(0, 5), "Message  (2 of possible 500)");
  // "NO Filter" in pre-filter mode empties the ring and asks again.
  s->EM_Button_NoFilterClick();
  EXPECT_EQ(s->Ring.Rec_Count(), 0);
  // Five in all: the first request, one continuation for each of the three events, and the new
  // request of "NO Filter". The dropped event is echoed like the others, otherwise the server
  // would wait and the flow of events would stop.
  EXPECT_EQ(Sent380().size(), 2 + 3);
}

TEST_F(EmsScreen, RequestWithNewOptionsResizesTheRingAndAsksTheChosenCollector) {
  s->EM_RzButton_Connect->click();
  Mc().UT_MsgCtrl_Check(Event(Sent380().last(), 1, '1', "before"));
  Mc().UT_MsgCtrl_Display_Delayed();
  ASSERT_EQ(s->Ring.Rec_Count(), 1);
  // Only the part before the description is the collector's name, and it is sent in upper case as
  // $ZLOG.
  s->EM_RzComboBox_Log->setEditText("$zlog - Hardware EMS log");
  // The word "none" stands for no filter and goes out as a blank field.
  s->EM_RzComboBox_TandemFilter->setEditText("none");
  s->EM_RzSpinEdit_EMSCount->setValue(700);
  s->EM_RzButton_RequestClick();
  const QByteArray req = Sent380().last();
  EXPECT_EQ(req.mid(214, 47).trimmed(), "$ZLOG");
  EXPECT_EQ(req.mid(261, 47).trimmed(), "");
  EXPECT_EQ(s->Capacity, 700);
  EXPECT_EQ(s->Ring.Rec_Max(), 700);
  // The event "before" is gone: a resize empties the ring instead of carrying messages over, and
  // writing starts again at position 0.
  EXPECT_EQ(s->Ring.Rec_Count(), 0);
  EXPECT_EQ(s->Ring.Rec_Pos(), 0);
  // Nothing changed: no new request.
  const int before = int(Sent380().size());
  // Written differently from the first entry but naming the same collector, so the comparison has
  // to be made on the normalised name.
  s->EM_RzComboBox_Log->setEditText("$ZLOG");
  s->EM_RzButton_RequestClick();
  EXPECT_EQ(int(Sent380().size()), before);
  // Clear keeps the ring's capacity and goes back to "$0".
  s->EM_Button_ClearClick();
  EXPECT_EQ(s->Ring.Rec_Max(), 700);
  EXPECT_EQ(f->G_EMS_Collector, "$0");
  EXPECT_EQ(f->CtrlOf("EM").State, 0);
}

TEST_F(EmsScreen, TheFirstLabelInTableOrderColoursTheRowAndMatchesIgnoreCase) {
  // Green is set before orange, so the expected result can not come from the order in which the
  // properties were set.
  f->setProperty("kavoEmsData_Green", "def");
  f->setProperty("kavoEmsData_Orange", "abc");
  f->setProperty("kavoEmsData_Yellow", "   ");  // empty content never matches
  s->EM_CheckBox_Colors->setChecked(true);
  s->EM_RzButton_Connect->click();
  const QByteArray req = Sent380().last();
  Mc().UT_MsgCtrl_Check(Event(req, 1, '1', "has ABC and DEF"));
  Mc().UT_MsgCtrl_Check(Event(req, 2, '1', "only def here"));
  Mc().UT_MsgCtrl_Check(Event(req, 3, '1', "none"));
  for (int i = 0; i < 3; ++i) Mc().UT_MsgCtrl_Display_Delayed();
  auto back = [this](int row) { return s->EM_StringAlignGrid->item(row, 2)->background().color(); };
  // Row 3 is event 1, whose text holds both "ABC" and "DEF". Both labels match, and the search
  // stops at orange.
  EXPECT_EQ(back(3), QColor(255, 213, 191));  // pastel orange comes before pastel green
  EXPECT_EQ(back(2), QColor(191, 255, 191));
  // No label matches event 3, so it keeps the plain background. A blank label that matched
  // everything would turn this row yellow.
  EXPECT_EQ(back(1), QColor(0xF0, 0xF0, 0xF0));
}

TEST_F(EmsScreen, TheLabelsPanelSavesTheTwentyFourKeys) {
  // Index 5 is stored under the key "Gray" while its panel is EM_Panel_Purple, so a key can not be
  // derived from the name of the panel.
  s->EM_Edit_Label[5]->setText("Purple one");
  s->EM_Edit_Data[5]->setText("zexp");
  s->EM_Edit_Label[11]->setText("Last");
  s->EM_RzButton_LabelSaveClick();
  EXPECT_EQ(f->Ini()->ReadString("EMS Labels", "Gray"), "Purple one");
  EXPECT_EQ(f->Ini()->ReadString("EMS Labels", "Gray-data"), "zexp");
  EXPECT_EQ(f->Ini()->ReadString("EMS Labels", "Gray2"), "Last");
  // Twelve labels with two keys each, the name and the "-data" text. Labels left untouched are
  // written as well.
  EXPECT_EQ(f->Ini()->Keys("EMS Labels").size(), 24);
  EXPECT_EQ(qobject_cast<QLabel*>(f->FindControl("EM_Panel_Purple"))->text(), "Purple one");
}

TEST_F(EmsScreen, OldEntriesOfAFreedSlotAreNotShownAfterANewRequest) {
  s->EM_RzButton_Connect->click();
  const QByteArray first = Sent380().last();
  // Queued but not yet shown, since no tick follows before the next request.
  Mc().UT_MsgCtrl_Check(Event(first, 1, '1', "old"));
  s->Request_EMS_Msgs();
  const QByteArray second = Sent380().last();
  Mc().UT_MsgCtrl_Check(Event(second, 2, '1', "new"));
  // Two ticks for the two queued entries, so the old one would have had its chance to appear.
  Mc().UT_MsgCtrl_Display_Delayed();
  Mc().UT_MsgCtrl_Display_Delayed();
  ASSERT_EQ(s->Ring.Rec_Count(), 1);
  EXPECT_EQ(s->Ring.At(1).Text, "new");
}

TEST_F(EmsScreen, FiltersSaveAndLoadByNameAndABadNameLeavesTheFileAlone) {
  const QString ini = f->Ini()->FileName();
  s->EM_Edit_Save_Name->setText("mine");
  // The blank second line keeps its number, so "def" is saved as I3 and I2 is absent. Loading
  // closes the gap.
  s->EM_RzMemo_Include->setPlainText("abc\n\ndef");
  s->EM_RzMemo_Exclude->setPlainText("xyz");
  s->EM_RzButton_SaveClick();
  EXPECT_EQ(f->Ini()->ReadString("Filter-MINE", "I1"), "abc");
  EXPECT_EQ(f->Ini()->ReadString("Filter-MINE", "I3"), "def");
  EXPECT_TRUE(s->EM_RzMemo_Include->toPlainText().isEmpty());
  ASSERT_GE(s->EM_RzComboBox_Filter->findText("MINE"), 0);
  s->EM_RzComboBox_Filter->setCurrentIndex(s->EM_RzComboBox_Filter->findText("MINE"));
  s->EM_RzComboBox_FilterChange();
  EXPECT_EQ(s->EM_RzMemo_Include->toPlainText(), "abc\ndef");
  EXPECT_EQ(s->EM_RzMemo_Exclude->toPlainText(), "xyz");
  // "Filter" twice gives the filter's items once (they replace, not add up).
  s->EM_Button_FilterClick();
  s->EM_Button_FilterClick();
  // The items come from the include box. Adding instead of replacing would give four of them after
  // the second click.
  EXPECT_EQ(s->Filter.Any, (QStringList{"abc", "def"}));
  EXPECT_EQ(s->Filter.Name, "MINE");

  // The whole file is compared byte by byte, so a refused name may not leave even an empty section
  // behind.
  const QByteArray before = KavoHome::Read(ini);
  for (const char* bad : {"a]b", "x=y", "semi;colon", "[lead"}) {
    SCOPED_TRACE(bad);
    s->EM_Edit_Save_Name->setText(bad);
    // There is something to save, so only the name can be the reason for the refusal.
    s->EM_RzMemo_Include->setPlainText("abc");
    s->EM_RzButton_SaveClick();
    EXPECT_EQ(KavoHome::Read(ini), before);
    EXPECT_TRUE(qobject_cast<QLabel*>(f->FindControl("Main_Panel_Status"))->text().contains("can not hold"));
  }
  s->EM_Edit_Save_Name->setText("");
  s->Save_EMS_Filter();
  EXPECT_EQ(qobject_cast<QLabel*>(f->FindControl("Main_Panel_Status"))->text(), " Filter needs a name");
}

TEST_F(EmsScreen, ThePrintedListBreaksALongMessageOverLinesWithoutLosingText) {
  s->EM_RzButton_Connect->click();
  const QByteArray req = Sent380().last();
  QByteArray text;
  // Each piece is 11 characters, from "w00-abcdef " to "w19-abcdef ", so the text is 220 long and
  // every piece can be told apart if one goes missing.
  for (int i = 0; i < 20; ++i) text += "w" + QByteArray::number(i).rightJustified(2, '0') + "-abcdef ";  // 200 characters
  Mc().UT_MsgCtrl_Check(Event(req, 7, '3', text));
  Mc().UT_MsgCtrl_Display_Delayed();
  const QStringList lines = s->PrintLines();
  ASSERT_GE(lines.size(), 9);
  EXPECT_TRUE(lines[1].startsWith("KAVO EMS ("));
  EXPECT_TRUE(lines[1].contains("message log printout with NO filter"));
  EXPECT_TRUE(lines[5].startsWith("-----  ------"));
  EXPECT_TRUE(lines[6].startsWith("  A  "));
  // Six columns with two blanks between them, 157 characters in all; the last 80 are the first
  // part of the message.
  EXPECT_EQ(lines[6].size(), 5 + 2 + 14 + 2 + 17 + 2 + 26 + 2 + 5 + 2 + 80);
  // The text is cut at exactly 80 characters, even inside a word: the first line ends in "w07" and
  // this one starts with "-abcdef". The seven blanks place it under the second column.
  EXPECT_EQ(lines[7], "       " + QString::fromLatin1(text.mid(80, 80)).trimmed());
  EXPECT_EQ(lines[8], "       " + QString::fromLatin1(text.mid(160)).trimmed());

  const QString pdf = home.Path("ems.pdf");
  // Stands in for the printer dialog: it directs the output to a PDF file and returns true as if
  // the user had accepted. It holds pdf by reference, so pdf must outlive the click.
  s->AskPrinter = [&pdf](QPrinter& p) {
    p.setOutputFormat(QPrinter::PdfFormat);
    p.setOutputFileName(pdf);
    return true;
  };
  s->EM_Button_PrintListClick();
  // Reading the PDF back needs an outside tool. Without it the test is skipped here, after the
  // checks of PrintLines have run.
  if (QStandardPaths::findExecutable("pdftotext").isEmpty()) GTEST_SKIP() << "pdftotext not installed";
  QProcess p;
  p.start("pdftotext", {"-layout", pdf, "-"});
  ASSERT_TRUE(p.waitForFinished(10000));
  // Line breaks may fall inside a word, so all blanks and breaks are removed from both sides
  // before comparing.
  QString out = QString::fromUtf8(p.readAllStandardOutput()).simplified().remove(' ');
  QString want = QString::fromLatin1(text).remove(' ');
  EXPECT_TRUE(out.contains(want)) << out.toStdString();
}

}  // namespace
