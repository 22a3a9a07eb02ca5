// The spooler and TCP/IP list screens in the window, against reply blocks
// written through the shared reply layouts: the request bytes of every
// screen (a table), the record fields in the grid with their state and
// trace colours, AutoUpdate, errors and "None Found", the name-list chain
// with its failures, the drill-downs, menus and hints as a user meets them,
// the Job screen's own-jobs rule and the TCP/IP clear.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTest>

#include <map>

#include "client/grid/kavo_frame.h"
#include "client/main/tests/kavo_env.h"
#include "client/net/kavo_msgctrl.h"
#include "client/net/kavo_util.h"
#include "client/screens/kavo_subsys_lists.h"
#include "client/views/kavo_kinds.h"
#include "client/views/kavo_views.h"
#include "server/wire/layouts/wire_layouts.h"
#include "testing/fakeserver/kavo_fake_server.h"

namespace {

using Fields = std::vector<std::pair<const WIRE_FIELD*, QByteArray>>;

// Each test gets a new window whose outgoing messages land in a list instead of going out, so a
// test reads a request from that list and plays the server by handing finished blocks to the
// message control. Rows in the helpers count from 1 for the first record, and columns are given by
// their original ids, whatever order the grid shows them in.
class SubsysLists : public ::testing::Test {
 protected:
  void SetUp() override {
    f = StartKavo();
    ASSERT_TRUE(f->Started());
    s = KavoSubsysLists_Install(*f);
    // Replacing the sender before the window is shown means every later send is recorded.
    // Returning true tells the message control that the send worked, so the screen goes on to wait
    // for replies.
    f->Session().MsgCtrl().SetSender([this](const QByteArray& m) {
      sent << m;
      return true;
    });
    f->resize(1000, 700);
    f->show();
  }
  TKavoMsgCtrl& Mc() { return f->Session().MsgCtrl(); }
  TKavoSubsysList& X(const char* code) { return *s->Screen(code); }
  // Pending events are processed after the page change, so that layout and queued work are done
  // before a test types, presses or asks for a cell position.
  void Go(int page) {
    f->Change_Page(page, 1);
    QApplication::processEvents();
  }
  // Clearing the list first makes the result belong to this click alone. A click that sends
  // nothing, such as one that stops a running request, gives an empty array.
  QByteArray Press(const char* code) {
    sent.clear();
    X(code).RzButton_Connect->click();
    return sent.isEmpty() ? QByteArray() : sent.last();
  }
  void Reply(const QByteArray& b) { Mc().UT_MsgCtrl_Check(b); }
  // Builds one reply block with its data from byte 200, and marks at byte 37 whether it is the
  // first of its answer. Layout offsets count from the start of the block. The cut and the
  // inserted text have equal length, so nothing behind a field shifts: "$S" overwrites two bytes,
  // and a value wider than its field is cut to the width. Stream '0' means more blocks follow, '2'
  // means the last.
  static QByteArray Block(const QByteArray& req, int size, const Fields& fields, bool first, char stream = '0') {
    QByteArray r = TKavoFakeServer::ReplyBlock(req, size, 200, '0', stream);
    r[37] = first ? 'T' : 'F';
    for (const auto& [fl, v] : fields) r.replace(fl->offset, std::min<int>(fl->width, int(v.size())), v.left(fl->width));
    return r;
  }
  // Plays a complete answer: one block per row, then a closing block without fields. Three rows
  // give four blocks, of which only the first is marked first. With no rows, the closing block is
  // the only one and carries the first mark as well.
  void Answer(const QByteArray& req, int size, const std::vector<Fields>& rows) {
    for (size_t i = 0; i < rows.size(); ++i) Reply(Block(req, size, rows[i], i == 0));
    Reply(Block(req, size, {}, rows.empty(), '2'));
  }
  QString Cell(const char* code, int row, int id) { return s->CellText(X(code), row, id); }
  TKavoGrid* G(const char* code) { return s->Grid(X(code))->Grid; }
  TColor Font(const char* code, int row, int id) { return G(code)->GetFontCellOrig(id, row).color; }
  // Picks the recorded messages by the request code, which stands in six digits at byte 12: 224 is
  // looked for as "000224". Tests can thus count one kind of request while others are in the list.
  QList<QByteArray> Sent(int code) const {
    QList<QByteArray> r;
    for (const QByteArray& m : sent)
      if (m.mid(12, 6) == QByteArray::number(code).rightJustified(6, '0')) r << m;
    return r;
  }
  // The model counts rows from 0, hence the minus one, and OrigCol turns the original id into the
  // current column. The cell is scrolled into view first, because a position outside the viewport
  // could not be clicked.
  QPoint At(const char* code, int row, int id) {
    TKavoGrid* g = G(code);
    const QModelIndex i = g->model()->index(row - 1, g->OrigCol(id));
    g->scrollTo(i);
    return g->visualRect(i).center();
  }
  // The position is worked out again for the release, so it still meets the cell if the press has
  // moved the view.
  void Click(const char* code, int row, int id, Qt::MouseButton b = Qt::LeftButton) {
    QTest::mousePress(G(code)->viewport(), b, {}, At(code, row, id));
    QTest::mouseRelease(G(code)->viewport(), b, {}, At(code, row, id));
  }
  // The percentage is passed as raw text with its blanks, so callers can test padded, blank and
  // oversized figures. Fields not listed keep the bytes of the plain reply block.
  static Fields Collector(const char* sup, const char* col, const char* code, const char* state, const char* pct) {
    using namespace L225;
    return {{&SUPERVISOR, sup}, {&COLLECTOR, col}, {&STATE_CODE, code}, {&STATE, state}, {&PERCENT_FULL, pct},
            {&DATA_FILE, "$DATA.SPL.DATA"}, {&PROGRAM_FILE, "$SYSTEM.SYSTEM.CSPOOL"}, {&LAST_ERROR, "00000"}};
  }
  // The open stamp has 20 digits, six more than the job grid keeps. The close stamp is 20 blanks,
  // which stands for a job without a closing time.
  static Fields Job(const char* sup, const char* job, const char* flag, const char* owner = "ALICE.A") {
    using namespace L227;
    return {{&SUPERVISOR, sup},        {&JOB, job},        {&STATE_CODE, flag},  {&STATE, "READY"},
            {&LOCATION, "#DEFAULT"},   {&COLLECTOR, "$S"}, {&OWNER, owner},     {&OPENED, "20261216101112123456"},
            {&CLOSED, "                    "}, {&REPORT, "REP"}};
  }

  // Declared before the window, so it is set up earlier and destroyed later than the window that
  // runs on it.
  KavoHome home;
  std::unique_ptr<TForm_KAVO> f;
  TKavoSubsysLists* s = nullptr;
  // Whole messages in the order of sending. It keeps growing until Press or a test clears it, so a
  // test that counts requests clears it just before the step it checks.
  QList<QByteArray> sent;
};

// ------------------------------------------------------------ request bytes

TEST_F(SubsysLists, EveryScreenWritesItsSelectionsInItsFieldsAndAnEmptyBoxAsAStar) {
  // Length is the size of the whole request including the closing '<'. On most screens 41 bytes
  // follow the last selection field: one 8-byte field gives 200 + 8 + 41 = 249, a second one 257,
  // and a 47-byte device field in its place 296.
  struct Case {
    const char* Code;
    int Page;
    std::vector<std::pair<const char*, const char*>> Typed;  // box, text
    int Length;
    std::vector<std::pair<int, QByteArray>> Expect;  // offset, bytes
  };
  // The typed text is trimmed and then padded to the field: " $SPLS " becomes "$SPLS" and three
  // blanks. On the Job screen the number takes bytes 208 to 212, left-aligned, the own-jobs flag
  // byte 213 and the collector bytes 214 to 221, so a wrong width in one field would move those
  // behind it.
  const Case cases[] = {
      {"SS", 42, {}, 249, {{200, "*       "}}},
      {"SC", 43, {{"SC_RzComboBox_Spooler", ""}, {"SC_RzComboBox_Collector", "$S"}}, 257, {{200, "*       "}, {208, "$S      "}}},
      {"SD", 44, {{"SD_RzComboBox_Spooler", " $SPLS "}, {"SD_RzComboBox_Device", "$LP1"}}, 296,
       {{200, "$SPLS   "}, {208, QByteArray("$LP1").leftJustified(47, ' ')}}},
      {"SJ", 45, {{"SJ_RzComboBox_Spooler", "$SPLS"}, {"SJ_RzComboBox_Job", "12"}, {"SJ_RzComboBox_Collector", ""}},
       303, {{200, "$SPLS   "}, {208, "12   "}, {213, "0"}, {214, "*       "}}},
      {"SL", 46, {{"SL_RzComboBox_Spooler", "$SPLS"}, {"SL_RzComboBox_Loc", "#DEFAULT.LP1"}}, 266,
       {{208, QByteArray("#DEFAULT.LP1").leftJustified(17, ' ')}}},
      {"SP", 47, {{"SP_RzComboBox_Spooler", "$SPLP"}, {"SP_RzComboBox_Print", "$PPRT"}}, 257, {{208, "$PPRT   "}}},
      {"TPI", 49, {{"TPI_RzComboBox_Process", "$ZTC0"}}, 249, {{200, "$ZTC0   "}}},
      {"TPS", 50, {{"TPS_RzComboBox_Process", ""}}, 249, {{200, "*       "}}},
      {"TSI", 51, {{"TSI_RzComboBox_Process", "$ZTC0"}, {"TSI_RzComboBox_Subnet", "#LO"}}, 257, {{208, "#LO     "}}},
      {"TR", 52, {{"TR_RzComboBox_Process", "$ZTC0"}, {"TR_RzComboBox_Route", ""}}, 257, {{208, "*       "}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Code);
    Go(c.Page);
    for (const auto& [box, text] : c.Typed) f->C<QComboBox>(box)->setEditText(text);
    const QByteArray req = Press(c.Code);
    // This has to stop the test on a mismatch, because a press that sent nothing gives an empty
    // array, whose last byte must not be read below.
    ASSERT_EQ(req.size(), c.Length);
    const KavoSubsysListDef& d = *X(c.Code).Def;
    EXPECT_EQ(req.mid(12, 6), QByteArray::number(d.RequestCode).rightJustified(6, '0'));
    EXPECT_EQ(req.back(), '<');
    // The screen's id travels in 20 bytes from byte 45. Both sides are trimmed, so only the id
    // itself counts and not its padding.
    EXPECT_EQ(req.mid(45, 20).trimmed(), f->CtrlOf(c.Code).Id.toLatin1().trimmed());
    for (const auto& [off, bytes] : c.Expect) EXPECT_EQ(req.mid(off, bytes.size()), bytes) << "at " << off;
    // An empty box shows " *".
    for (const auto& [box, text] : c.Typed) {
      // Text of blanks alone counts as empty too. The box shows the star with a leading blank,
      // while the request carries it at the very start of the field.
      if (QString(text).trimmed().isEmpty()) {
        EXPECT_EQ(f->C<QComboBox>(box)->currentText(), " *");
      }
    }
    // No reply has come in, so the request is still running and the button offers to stop it.
    EXPECT_EQ(X(c.Code).RzButton_Connect->text(), "Stop");
  }
}

// Nobody logs on in this test, so the flag at byte 213 has to stay '0' whatever the state of the
// check box.
TEST_F(SubsysLists, TheJobScreenAsksForOwnJobsOnlyWhileAUserIsLoggedOnAndAllUsersIsUnchecked) {
  Go(45);
  QCheckBox* all = s->SJ_CheckBox_AllJobs;
  EXPECT_TRUE(all->isHidden());
  EXPECT_EQ(Press("SJ").at(213), '0');
  // Unchecking a hidden box changes nothing: nobody is logged on.
  all->setChecked(false);
  // The first press left a request running, so this one only stops it. The next press starts a new
  // request, whose flag can then be read.
  Press("SJ");
  EXPECT_EQ(Press("SJ").at(213), '0');
}

// ------------------------------------------------------------ replies

TEST_F(SubsysLists, CollectorRecordsShowTheirFieldsStateColoursPercentsAndGauges) {
  Go(43);
  const QByteArray req = Press("SC");
  // The four records pair a state code with a percentage: a normal one, a blank one, one above
  // 100, and one whose code is not a number.
  Answer(req, L225::LENGTH,
         {Collector("$SPLS", "$S", "01", "ACTIVE", " 045.5"), Collector("$SPLS", "$Z", "04", "DORMANT", "      "),
          Collector("$SPLP", "$SP", "09", "ERROR", " 150.0"), Collector("$SPLP", "$SQ", "x ", "???", "100.0 ")});
  // The heading counts as a row, so four records make five.
  ASSERT_EQ(G("SC")->RowCount(), 5);
  EXPECT_EQ(Cell("SC", 1, 0), "$SPLS");
  EXPECT_EQ(Cell("SC", 1, 1), "$S");
  EXPECT_EQ(Cell("SC", 1, 2), "ACTIVE");
  EXPECT_EQ(Cell("SC", 1, 10), "$DATA.SPL.DATA");
  EXPECT_EQ(Cell("SC", 1, 14), "$SYSTEM.SYSTEM.CSPOOL");
  EXPECT_TRUE(Cell("SC", 1, 3).endsWith("%"));
  EXPECT_TRUE(Cell("SC", 1, 3).contains("45.5")) << Cell("SC", 1, 3).toStdString();
  // A blank percentage: no text and no gauge.
  EXPECT_EQ(Cell("SC", 2, 3), "");
  EXPECT_EQ(Cell("SC", 2, 4), "");
  // Over 100: the gauge holds the figure; the bar is drawn within its cell.
  EXPECT_TRUE(Cell("SC", 3, 4).startsWith("GAUGE 150")) << Cell("SC", 3, 4).toStdString();
  // State colours: 1 window text, 4 olive, any other (9, or no number) red.
  EXPECT_EQ(Font("SC", 1, 2), clWindowText);
  EXPECT_EQ(Font("SC", 2, 2), TColor(0x008080));
  EXPECT_EQ(Font("SC", 3, 2), clRed);
  EXPECT_EQ(Font("SC", 4, 2), clRed);
  // The closing block of the answer has ended the request, which puts the button back to its
  // resting caption.
  EXPECT_EQ(X("SC").RzButton_Connect->text(), "Request");
  EXPECT_TRUE(X("SC").Panel_Status->text().startsWith(" data collected "));
}

// After each display nothing is selected, and the selection colour tells
// whether the first column is filtered.
TEST_F(SubsysLists, TheDisplayClearsTheSelectionAndItsColourFollowsTheFirstColumnsFilter) {
  Go(43);
  const std::vector<Fields> rows = {Collector("$SPLS", "$S", "01", "ACTIVE", " 045.5"),
                                    Collector("$SPLP", "$SP", "01", "ACTIVE", " 010.0")};
  // No filter is set for this first display, which gives the plain colour to compare with.
  Answer(Press("SC"), L225::LENGTH, rows);
  EXPECT_EQ(G("SC")->SelectedCellColor(), clBtnFace);
  // A cell is made current and selected by hand, so that the empty selection after the next
  // display proves the display cleared it.
  G("SC")->setCurrentIndex(G("SC")->model()->index(0, 1));
  G("SC")->selectionModel()->select(G("SC")->model()->index(0, 1), QItemSelectionModel::Select);
  // The filter text "$SPL" fits both spoolers, so the rows stay in the list and only the fact that
  // column 0 is filtered can change the colour.
  G("SC")->SetFilterInUse(0, true);
  G("SC")->SetFilterString(0, "$SPL");
  G("SC")->SetFilterInclude(0, true);
  Answer(Press("SC"), L225::LENGTH, rows);
  EXPECT_EQ(G("SC")->SelectedCellColor(), clBtnHighlight);
  EXPECT_TRUE(G("SC")->selectionModel()->selectedIndexes().isEmpty());
  EXPECT_EQ(G("SC")->viewport()->cursor().shape(), Qt::ArrowCursor);
  // Switching the filter off is enough to bring the plain colour back at the next display,
  // although its text is still set.
  G("SC")->SetFilterInUse(0, false);
  Answer(Press("SC"), L225::LENGTH, rows);
  EXPECT_EQ(G("SC")->SelectedCellColor(), clBtnFace);
}

TEST_F(SubsysLists, StateColourTablesOfTheKinds) {
  struct Case {
    const char* Kind;
    const char* Code;
    TColor Colour;
  };
  // A TColor holds blue, green and red from the high byte down, so 0x008080 is red and green at
  // half strength without blue. Read in RGB order it would be teal.
  const TColor olive = 0x008080;
  // The same code can mean different colours in different kinds: "05" is red for SS but window
  // text for SP. Blanks and letters give no number and fall to red.
  const Case cases[] = {
      {"SS", "01", clWindowText}, {"SS", "03", olive}, {"SS", "05", clRed},
      {"SD", "07", clWindowText}, {"SD", "09", olive}, {"SD", "10", clRed}, {"SD", "11", olive},
      {"SJ", "12", clBlue},       {"SJ", "13", clWindowText}, {"SJ", "14", olive}, {"SJ", "  ", clRed},
      {"SJ", "ab", clRed},        {"SP", "05", clWindowText}, {"SP", "04", olive}, {"SP", "02", clRed},
  };
  for (const Case& c : cases) EXPECT_EQ(KavoSpoolStateColour(c.Kind, c.Code), c.Colour) << c.Kind << " " << c.Code;
}

TEST_F(SubsysLists, JobsLiveInTheDatasetWithRecordNumbersStampsAndStateColours) {
  Go(45);
  const QByteArray req = Press("SJ");
  Answer(req, L227::LENGTH, {Job("$SPLS", "00012", "12"), Job("$SPLS", "00013", "14", "CAROL.C")});
  TFrKavoGrid* fr = s->Grid(X("SJ"));
  // The closing block carries no record, so it must not add to this count.
  EXPECT_EQ(fr->RecordsAvailable, 2);
  EXPECT_EQ(Cell("SJ", 1, 2), "$SPLS");
  // The job number loses its leading zeros on display: "00012" in the block is "12" in the cell.
  EXPECT_EQ(Cell("SJ", 1, 3), "12");
  EXPECT_EQ(Cell("SJ", 2, 13), "CAROL.C");
  // Column 1 is not part of the reply. It holds the record's running number, starting at 1.
  EXPECT_EQ(Cell("SJ", 1, 1), "1");
  EXPECT_EQ(Cell("SJ", 2, 1), "2");
  // The open stamp in its 14-character form; a blank close stamp is empty.
  QString opened;
  // FieldByName reads from the current record, so the dataset is first set to record 1. Reading
  // the field itself shows the stored stamp and not a formatted cell text.
  fr->Grid->mData()->SetRecNo(1);
  fr->Grid->mData()->FieldByName("Col_17", &opened);
  EXPECT_EQ(opened, "20261216101112");
  EXPECT_EQ(Cell("SJ", 1, 18), "");
  EXPECT_EQ(Font("SJ", 1, 4), clBlue);
  EXPECT_EQ(Font("SJ", 2, 4), TColor(0x008080));
}

TEST_F(SubsysLists, AutoUpdateKeepsTheScreenRunningUntilAnErrorBlockStopsIt) {
  Go(42);
  // Ticking the box starts the request by itself, so no button is pressed in this test.
  X("SS").CheckBox_AutoUpdate->setChecked(true);
  ASSERT_EQ(Sent(224).size(), 1);
  const QByteArray req = sent.last();
  // The message control keeps one slot for the running screen, found by the screen's id. SlotIndex
  // gives -1 when there is none, so the index is checked before the slot is read.
  const int slot = Mc().SlotIndex(f->CtrlOf("SS").Id);
  ASSERT_GE(slot, 0);
  EXPECT_EQ(Mc().Slots()[slot].Interval, f->Settings.AutoUpdateMs);
  using namespace L224;
  Answer(req, LENGTH, {{{&SUPERVISOR, "$SPLS"}, {&STATE_CODE, "01"}, {&STATE, "ACTIVE"}}});
  // A complete answer would put a single request back to "Request". With AutoUpdate on, the slot
  // stays and the screen counts as running between rounds.
  EXPECT_EQ(X("SS").RzButton_Connect->text(), "Stop");
  EXPECT_EQ(G("SS")->RowCount(), 2);
  // The next round: a first block, then an error.
  Reply(Block(req, LENGTH, {{&SUPERVISOR, "$SPLP"}}, true));
  // Setting byte 44 to '2' turns this last block into an error, and its message starts at byte
  // 113. The text is padded to the 20 bytes it replaces, so the block keeps its size.
  QByteArray err = TKavoFakeServer::ReplyBlock(req, 300, 200, '0', '2');
  err[44] = '2';
  err.replace(113, 20, QByteArray("<b>No spooler</b>   "));
  Reply(err);
  // The error has to undo everything that would start another round: the check box, the button and
  // the slot.
  EXPECT_FALSE(X("SS").CheckBox_AutoUpdate->isChecked());
  EXPECT_EQ(X("SS").RzButton_Connect->text(), "Request");
  EXPECT_EQ(Mc().SlotIndex(f->CtrlOf("SS").Id), -1);
  // The message contains tags on purpose. In plain text format the label shows them as characters,
  // so text from the server cannot format the status line.
  EXPECT_EQ(X("SS").Panel_Status->textFormat(), Qt::PlainText);
  EXPECT_EQ(X("SS").Panel_Status->palette().color(QPalette::WindowText), QColor(Qt::red));
}

TEST_F(SubsysLists, AFirstBlockFollowedByTheLastShowsNoneFoundAndAnEmptyGrid) {
  Go(52);
  const QByteArray req = Press("TR");
  // With no rows, one block is first and last at once, so the screen must both start and finish
  // its display on it.
  Answer(req, L237::LENGTH, {});
  TFrKavoGrid* fr = s->Grid(X("TR"));
  EXPECT_EQ(Cell("TR", 1, 0), "");
  // isHidden tells whether the panel itself was hidden, so the check does not depend on its
  // parents being on view.
  EXPECT_FALSE(fr->RzPanel_NotFound->isHidden());
  EXPECT_EQ(X("TR").RzButton_Connect->text(), "Request");
}

TEST_F(SubsysLists, TcpipTraceColoursAndMulticastEntries) {
  Go(51);
  const QByteArray req = Press("TSI");
  using namespace L236;
  // One multicast entry takes 30 bytes: two blanks, the status in 12 bytes from 2, the address in
  // 15 bytes from 14, and a final blank.
  QByteArray mc(30, ' ');
  mc.replace(2, 12, "JOINED      ");
  mc.replace(14, 15, QByteArray("224.0.0.1").leftJustified(15, ' '));
  QByteArray rec1 = Block(req, LENGTH, {{&PROCESS, "$ZTC0"}, {&SUBNET, "#LO"}, {&TRACE, "T"}, {&MTU, "65536"}}, true);
  // The entry is laid into the block by its byte position, before the block is delivered, since
  // the grid reads it while handling the reply.
  rec1.replace(469, 30, mc);
  Reply(rec1);
  Reply(Block(req, LENGTH, {{&PROCESS, "$ZTC0"}, {&SUBNET, "#ETH0"}, {&TRACE, "F"}}, false));
  Reply(Block(req, LENGTH, {}, false, '2'));
  // The status at its width, one blank, the address.
  EXPECT_EQ(Cell("TSI", 1, 20), "JOINED       224.0.0.1");
  EXPECT_EQ(Cell("TSI", 2, 20), "");
  // Trace "T" colours both column 14 and column 15 red, while the record with "F" keeps the normal
  // text colour.
  EXPECT_EQ(Font("TSI", 1, 14), clRed);
  EXPECT_EQ(Font("TSI", 1, 15), clRed);
  EXPECT_EQ(Font("TSI", 2, 14), clWindowText);
}

TEST_F(SubsysLists, ClearingATcpipScreenKeepsTheSubnetAndRouteTexts) {
  Go(51);
  f->C<QComboBox>("TSI_RzComboBox_Process")->setEditText("$ZTC0");
  f->C<QComboBox>("TSI_RzComboBox_Subnet")->setEditText("#LO");
  // The request is left unanswered, so Clear meets a running screen and also has to end it: the
  // button goes back and the id is emptied.
  Press("TSI");
  X("TSI").Button_Clear->click();
  EXPECT_EQ(f->C<QComboBox>("TSI_RzComboBox_Process")->currentText(), " *");
  EXPECT_EQ(f->C<QComboBox>("TSI_RzComboBox_Subnet")->currentText(), "#LO");
  EXPECT_EQ(X("TSI").RzButton_Connect->text(), "Request");
  EXPECT_TRUE(f->CtrlOf("TSI").Id.isEmpty());
}

// ------------------------------------------------------------ the name lists

TEST_F(SubsysLists, TheNameChainFillsTheBoxesAndGoesOnPastAFailedList) {
  sent.clear();
  // The chain is started by its name through the drill-down entry. The second run further down
  // calls the method directly.
  f->ScreenFor("SS").DrillDown("Request_SS_Names", {});
  ASSERT_EQ(Sent(326).size(), 1);
  QByteArray req = sent.last();
  EXPECT_EQ(req.size(), 244);
  EXPECT_EQ(req[200], '0');
  // The spooler list fails: the collector list still goes out.
  QByteArray err = TKavoFakeServer::ReplyBlock(req, L326::LENGTH, 200, '0', '2');
  err[44] = '2';
  Reply(err);
  ASSERT_EQ(Sent(326).size(), 2);
  req = sent.last();
  EXPECT_EQ(req[200], '1');
  using namespace L326;
  // "$S" comes twice but may enter the boxes once. One answer fills the collector boxes of both
  // the Collector and the Job screen.
  Answer(req, LENGTH, {{{&PROCESS_NAME, "$S"}}, {{&PROCESS_NAME, "$Z"}}, {{&PROCESS_NAME, "$S"}}});
  ASSERT_EQ(Sent(326).size(), 3);
  req = sent.last();
  EXPECT_EQ(req[200], '2');
  Answer(req, LENGTH, {{{&PROCESS_NAME, "$ZTC0"}}, {{&PROCESS_NAME, "$ZTC1"}}});
  // Joining the entries into one string lets a single comparison check their order, their number
  // and the absence of duplicates.
  auto items = [this](const char* box) {
    QStringList l;
    auto* b = f->C<QComboBox>(box);
    for (int i = 0; i < b->count(); ++i) l << b->itemText(i);
    return l.join("|");
  };
  EXPECT_EQ(items("SC_RzComboBox_Collector"), " *|$S|$Z");
  EXPECT_EQ(items("SJ_RzComboBox_Collector"), " *|$S|$Z");
  for (const char* b : {"TPI_RzComboBox_Process", "TPS_RzComboBox_Process", "TSI_RzComboBox_Process",
                        "TR_RzComboBox_Process"}) {
    EXPECT_EQ(items(b), " *|$ZTC0|$ZTC1") << b;
    EXPECT_EQ(f->C<QComboBox>(b)->currentIndex(), 0);
  }
  // The spooler boxes kept what they had.
  EXPECT_EQ(items("SD_RzComboBox_Spooler"), " *");
  // A second run fills the spooler boxes without duplicates.
  sent.clear();
  // Only the first list of this run is answered, which shows that the spooler boxes fill as soon
  // as their own list ends, not at the end of the chain.
  s->Request_SS_Names();
  Answer(sent.last(), LENGTH, {{{&PROCESS_NAME, "$SPLS"}}, {{&PROCESS_NAME, "$SPLP"}}});
  for (const char* b : {"SC_RzComboBox_Spooler", "SD_RzComboBox_Spooler", "SJ_RzComboBox_Spooler",
                        "SL_RzComboBox_Spooler", "SP_RzComboBox_Spooler"})
    EXPECT_EQ(items(b), " *|$SPLS|$SPLP") << b;
  // This box gets no " *" entry, because its request needs one particular spooler.
  EXPECT_EQ(items("SV_RzComboBox_Spooler"), "$SPLS|$SPLP");
  // View Job shows the first spooler: a job number alone is a request.
  auto* sv = f->C<QComboBox>("SV_RzComboBox_Spooler");
  EXPECT_EQ(sv->currentIndex(), 0);
  EXPECT_EQ(sv->currentText(), "$SPLS");
}

// ------------------------------------------------------------ drill-downs, menus, hints

TEST_F(SubsysLists, DrillDownsGoFromSpoolerToCollectorToJobAndFromLocToDevice) {
  Go(42);
  using namespace L224;
  Answer(Press("SS"), LENGTH, {{{&SUPERVISOR, "$SPLS"}, {&STATE_CODE, "01"}}});
  // The click changes the page, puts the row's spooler into the box there and sends the request
  // without a press.
  Click("SS", 1, 0);
  EXPECT_EQ(f->G_Current_Page, 43);
  EXPECT_EQ(f->C<QComboBox>("SC_RzComboBox_Spooler")->currentText(), "$SPLS");
  ASSERT_FALSE(Sent(225).isEmpty());
  Answer(Sent(225).last(), L225::LENGTH, {Collector("$SPLS", "$S", "01", "ACTIVE", " 010.0")});
  sent.clear();
  // From a collector the Job request needs both names, the spooler at byte 200 and the collector
  // at byte 214. The job number and the flag lie between them.
  Click("SC", 1, 1);
  EXPECT_EQ(f->G_Current_Page, 45);
  ASSERT_EQ(Sent(227).size(), 1);
  EXPECT_EQ(Sent(227)[0].mid(200, 8), "$SPLS   ");
  EXPECT_EQ(Sent(227)[0].mid(214, 8), "$S      ");

  Go(46);
  using namespace L228;
  // L224 and L228 are both open here and share this field name, so it has to be qualified.
  Answer(Press("SL"), L228::LENGTH, {{{&L228::SUPERVISOR, "$SPLS"}, {&LOCATION, "#DEFAULT.LP1"}, {&DEVICE, "$LP1"}}});
  sent.clear();
  Click("SL", 1, 0);  // not the Device column: nothing
  EXPECT_EQ(f->G_Current_Page, 46);
  Click("SL", 1, 3);
  EXPECT_EQ(f->G_Current_Page, 44);
  ASSERT_EQ(Sent(226).size(), 1);
  EXPECT_EQ(Sent(226)[0].mid(208, 4), "$LP1");
}

TEST_F(SubsysLists, RouteDrillDownsAndProcessInfoToStatus) {
  Go(52);
  using namespace L237;
  Answer(Press("TR"), LENGTH, {{{&PROCESS, "$ZTC0"}, {&ROUTE, "#R1"}, {&DESTINATION, "10.0.0.0"}, {&SUBNET, "#ETH0"}}});
  sent.clear();
  // The subnet column leads to the subnet screen and takes the row's process along, so both 8-byte
  // fields are filled: "$ZTC0" and "#ETH0", each padded.
  Click("TR", 1, 11);
  EXPECT_EQ(f->G_Current_Page, 51);
  ASSERT_EQ(Sent(236).size(), 1);
  EXPECT_EQ(Sent(236)[0].mid(200, 16), "$ZTC0   #ETH0   ");
  // The route grid still holds its row, so going back is enough for another click on it.
  Go(52);
  sent.clear();
  Click("TR", 1, 3);
  EXPECT_EQ(f->G_Current_Page, 49);
  ASSERT_EQ(Sent(235).size(), 1);
  // The process screen has asked by itself. It is answered here so that it has a row for the next
  // click.
  Answer(Sent(235)[0], L235::LENGTH, {{{&L235::PROCESS, "$ZTC0"}, {&L235::HOST_NAME, "host"}}});
  sent.clear();
  Click("TPI", 1, 0);
  EXPECT_EQ(f->G_Current_Page, 50);
  ASSERT_EQ(Sent(238).size(), 1);
  EXPECT_EQ(Sent(238)[0].mid(200, 8), "$ZTC0   ");
}

TEST_F(SubsysLists, MenuCaptionsAreTheRowsNameAndTheItemsText) {
  struct Case {
    const char* Code;
    int Page;
    int Col;  // the column clicked
    std::vector<std::pair<const char*, const char*>> Items;  // name, caption
  };
  // The name in a caption comes from the row and not from the clicked cell: SC is clicked in its
  // state column and TR in its destination, yet the captions carry "$S" and "$ZTC0".
  const Case cases[] = {
      {"SS", 42, 0, {{"SS_PopupItem_ViewCollectors", "$SPLS - View Collectors"},
                     {"SS_PopupItems_ViewDevices", "$SPLS - View Devices"},
                     {"SS_PopupItem_ViewJobs", "$SPLS - View Jobs"},
                     {"ss_PopupItem_ViewLocations", "$SPLS - View Locations"},
                     {"ss_PopupItem_ViewPrints", "$SPLS - View Print Processes"}}},
      {"SC", 43, 2, {{"SC_PopupItem_CollectorJobs", "$S - View Collector Jobs"},
                     {"SC_PopupItem_CollectorStart", "$S - Start Collector"},
                     {"SC_PopupItem_CollectorDrain", "$S - Drain Collector"}}},
      {"SD", 44, 0, {{"SD_PopupItem_DeviceStart", "$LP1 - Start Device"}, {"SD_PopupItem_DeviceDrain", "$LP1 - Drain Device"}}},
      {"SP", 47, 0, {{"SP_PopupItem_PrintStart", "$SPRT - Start Device"}}},
      {"TPI", 49, 0, {{"TPI_PopupItem_ViewProcessStatus", "$ZTC0 - View Process Status"},
                      {"TPI_PopupItem_ViewSubnets", "$ZTC0 - View Subnets"},
                      {"TPI_PopupItem_ViewRoutes", "$ZTC0 - View Routes"}}},
      {"TPS", 50, 0, {{"TPS_PopupItem_ViewProcessInfo", "$ZTC0 - View Process Info"},
                      {"TPS_PopupItem_ViewSubnets", "$ZTC0 - View Subnets"},
                      {"TPS_PopupItem_ViewRoutes", "$ZTC0 - View Routes"}}},
      {"TSI", 51, 0, {{"TSI_PopupItem_ViewProcessInfo", "$ZTC0 - View Process Info"},
                      {"TSI_PopupItem_ViewProcessStatus", "$ZTC0 - View Process Status"},
                      {"TSI_PopupItem_ViewRoutes", "$ZTC0 - View Routes"}}},
      {"TR", 52, 3, {{"TR_PopupItem_ViewProcessInfo", "$ZTC0 - View Process Info"},
                     {"TR_PopupItem_ViewProcessStatus", "$ZTC0 - View Process Status"},
                     {"TR_PopupItem_ViewSubnets", "$ZTC0 - View Subnets"}}},
  };
  // One row per screen, its names where the menus read them.
  std::map<QString, Fields> rows = {
      {"SS", {{&L224::SUPERVISOR, "$SPLS"}}},
      {"SC", Collector("$SPLS", "$S", "01", "ACTIVE", " 010.0")},
      {"SD", {{&L226::SUPERVISOR, "$SPLS"}, {&L226::DEVICE, "$LP1"}}},
      {"SP", {{&L229::SUPERVISOR, "$SPLS"}, {&L229::PRINT_PROCESS, "$SPRT"}}},
      {"TPI", {{&L235::PROCESS, "$ZTC0"}}},
      {"TPS", {{&L238::PROCESS, "$ZTC0"}, {&L238::LOCAL_PORT, "00080"}}},
      {"TSI", {{&L236::PROCESS, "$ZTC0"}, {&L236::SUBNET, "#LO"}}},
      {"TR", {{&L237::PROCESS, "$ZTC0"}, {&L237::DESTINATION, "10.0.0.0"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Code);
    Go(c.Page);
    // The reply size comes from the screen's own definition, so one loop serves layouts of
    // different sizes.
    Answer(Press(c.Code), X(c.Code).Def->RecordSize, {rows[c.Code]});
    Click(c.Code, 1, c.Col, Qt::RightButton);
    // The right-click stores the row in a static member shared by the menus, and the items act on
    // it later.
    EXPECT_EQ(TKavoSubsysLists::Popup_Row, 1);
    for (const auto& [name, caption] : c.Items) EXPECT_EQ(f->C<QAction>(name)->text(), caption) << name;
    // The menu is closed so that none is left open when the loop moves to the next screen.
    X(c.Code).PopupMenu->hide();
  }
  // The View Devices item switches with the row's spooler and "*".
  Go(42);
  Answer(Press("SS"), L224::LENGTH, {rows["SS"]});
  Click("SS", 1, 0, Qt::RightButton);
  X("SS").PopupMenu->hide();
  sent.clear();
  // Triggering the action directly works without an open menu, since the row was noted at the
  // right-click.
  f->C<QAction>("SS_PopupItems_ViewDevices")->trigger();
  EXPECT_EQ(f->G_Current_Page, 44);
  ASSERT_EQ(Sent(226).size(), 1);
  EXPECT_EQ(Sent(226)[0].mid(200, 9), "$SPLS   *");
}

TEST_F(SubsysLists, HintsAndCursorsByCell) {
  struct Case {
    const char* Code;
    int Col;
    const char* Cursor;
    const char* Hint;  // "" unchanged
  };
  // The cursor name follows the actions in the hint: L where only a left-click does something, R
  // for the menu alone, LR for both. A cell without actions has an empty name.
  const Case cases[] = {
      {"SS", 0, "HANDPOINTLR", "Spooler $SPLS\r\n\r\nLeft-click to display Collectors for this Spooler\r\nRight-click to display Actions menu"},
      {"SS", 2, "", ""},
      {"SC", 1, "HANDPOINTLR", "Collector $S\r\n\r\nLeft-click to display Jobs for this Collector\r\nRight-click to display Actions menu"},
      {"SC", 0, "HANDPOINTR", "Collector $S\r\n\r\nRight-click to display Actions menu"},
      {"TR", 11, "HANDPOINTL", "Subnet #ETH0\r\n\r\nLeft-click to display Status for this Subnet"},
      {"TR", 0, "HANDPOINTLR", "Process $ZTC0\r\n\r\nLeft-click to display Process Info for this Process\r\nRight-click to display Actions menu"},
  };
  Go(42);
  Answer(Press("SS"), L224::LENGTH, {{{&L224::SUPERVISOR, "$SPLS"}}});
  Go(43);
  Answer(Press("SC"), L225::LENGTH, {Collector("$SPLS", "$S", "01", "ACTIVE", " 010.0")});
  Go(52);
  Answer(Press("TR"), L237::LENGTH, {{{&L237::PROCESS, "$ZTC0"}, {&L237::SUBNET, "#ETH0"}}});
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.Code) + " " + std::to_string(c.Col));
    TKavoGrid* g = G(c.Code);
    // The hint is emptied first, so a text found afterwards was set by this mouse move, and an
    // empty one shows that the move left it alone.
    g->SetHintCell(g->OrigCol(c.Col), 1, "");
    const QPoint p = At(c.Code, 1, c.Col);
    // The handler expects a point relative to the grid, while cell positions are relative to its
    // viewport. Without the mapping, the heading and frame would shift the point to another cell.
    const QPoint fp = g->viewport()->mapTo(g, p);
    // The handler is called directly, so screens whose page is not in front can be checked in the
    // same loop.
    s->KavoGridGridMouseMove(X(c.Code), fp.x(), fp.y());
    EXPECT_EQ(g->property("kavoCursor").toString(), c.Cursor);
    EXPECT_EQ(g->GetHintCell(g->OrigCol(c.Col), 1), c.Hint);
  }
}

}  // namespace
