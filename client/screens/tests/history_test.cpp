// The History tab in the window: the list chain 242 then 241 (and its end),
// the database lists once per handshake, error replies, the start-time
// rule, and the grid screens HC, HOC and HON over reply blocks written
// through the shared reply layouts: pages, Backward and Forward, the end
// of the data, Rated, records that do not fit, and the drill-down.
#include "client/screens/tests/history_fixture.h"

namespace {

using namespace histtest;

// Drives the History screens with scripted reply blocks and checks both the bytes sent and what
// the window then shows. Load() performs the handshake and leaves the database lists filled, which
// the three grid screens need before they can ask for data. The grid tests then open a page, clear
// `sent`, click a control and build their replies from the request just captured. Records gather
// until one of a later interval or an end block arrives, and that is when the page is drawn. The
// start time of the next request follows from the page shown or the start last asked.
TEST_F(History, TheChainAsks242Then241AndASecondHandshakeLeavesNoDuplicate) {
  Load();
  const QByteArray q242 = sent[0], q241 = sent[1];
  EXPECT_EQ(Code(q242), 242);
  EXPECT_EQ(Code(q241), 241);
  // Both list requests share one shape: 241 bytes with '<' in the last one, at index 240, and 40
  // blanks from 200 up to 239 where no selection is sent.
  for (const QByteArray& q : {q242, q241}) {
    ASSERT_EQ(q.size(), 241);
    EXPECT_EQ(q[240], '<');
    EXPECT_EQ(q.mid(200, 40), QByteArray(40, ' '));
  }
  // Nothing more: no screen owns the spooler names.
  EXPECT_EQ(sent.size(), 2);
  TKavoHistLists& l = *h->Lists;
  EXPECT_TRUE(l.G_Hist_Lists_Loaded);
  EXPECT_TRUE(f->G_History_DBs_Received);
  ASSERT_EQ(l.G_Rec_Hist_Enum.size(), 4u);
  EXPECT_EQ(l.G_Rec_Hist_Enum[1].group_nbr, 3);
  EXPECT_EQ(l.G_Hist_Types.size(), 2);
  // The size is asserted, not merely expected, because entries 1 and 2 are indexed below and a
  // shorter list would be read past its end.
  ASSERT_GE(l.G_Hist_SubTypes.size(), 3u);
  EXPECT_EQ(l.G_Hist_SubTypes[1].size(), 3);
  EXPECT_TRUE(l.G_Hist_SubTypes[1][0].startsWith("Counter 0"));
  EXPECT_TRUE(l.G_Hist_SubTypes[1][2].endsWith("T00004"));
  EXPECT_EQ(l.G_Hist_SubTypes[2].size(), 1);
  EXPECT_TRUE(l.G_Hist_Types[0].endsWith("0201"));
  // Each item hides a tail behind its visible name: a daily mark ('-' or 'D') and the
  // one-character indicator that requests carry. The 100 blanks push the tail out of sight, and
  // DbName gives back the name without it.
  for (const char* box : {"HC_RzComboBox_DB", "HOC_RzComboBox_DB", "HON_RzComboBox_DB"}) {
    auto* b = f->C<QComboBox>(box);
    ASSERT_EQ(b->count(), 2) << box;
    EXPECT_EQ(b->currentIndex(), 0);
    EXPECT_TRUE(b->itemText(0).endsWith(QString(100, ' ') + "-1"));
    EXPECT_TRUE(b->itemText(1).endsWith("D2"));
    EXPECT_EQ(TKavoHistLists::DbName(b->itemText(1)), "HST02DB Daily");
  }
  for (const char* n : {"HC_Button_Config", "HOC_Button_Config", "HON_Button_Config"})
    EXPECT_TRUE(f->C(n)->isEnabled()) << n;
  // The handshake again in the same connection.
  Load();
  // Lists that were appended to instead of rebuilt would show here as 4 items, 4 names and 8
  // enumeration records.
  EXPECT_EQ(f->C<QComboBox>("HC_RzComboBox_DB")->count(), 2);
  EXPECT_EQ(l.G_Hist_DB_Names.size(), 2);
  EXPECT_EQ(l.G_Rec_Hist_Enum.size(), 4u);
  EXPECT_EQ(l.G_Hist_SubTypes[1].size(), 3);
  // A change of system empties everything.
  h->SystemChanged();
  EXPECT_FALSE(l.G_Hist_Lists_Loaded);
  EXPECT_EQ(f->C<QComboBox>("HC_RzComboBox_DB")->count(), 0);
  EXPECT_TRUE(l.G_Hist_DB_Names.isEmpty());
}

TEST_F(History, ErrorRepliesEndTheChainWithEmptyListsAndTheDrillDownDoesNothing) {
  // The chain is started by hand because Load() would answer with good lists. An error to 242
  // still leads on to 241, while an error to 241 ends the chain with no retry.
  h->Lists->Request_Hist_Item_Names();
  Reply(Error(sent.last(), L242::LAYOUT));
  ASSERT_EQ(sent.size(), 2);
  EXPECT_EQ(Code(sent.last()), 241);
  Reply(Error(sent.last(), L241::LAYOUT));
  EXPECT_EQ(sent.size(), 2);
  EXPECT_FALSE(h->Lists->G_Hist_Lists_Loaded);
  EXPECT_EQ(f->C<QComboBox>("HC_RzComboBox_DB")->count(), 0);
  EXPECT_FALSE(f->C("HC_Button_Config")->isEnabled());
  // Without loaded lists there is no database to ask, so the drill-down must neither leave the
  // current page nor send anything.
  const int page = f->G_Current_Page;
  h->Switch_Page_To_HC("2004/09/25 14:30:00");
  EXPECT_EQ(f->G_Current_Page, page);
  EXPECT_EQ(sent.size(), 2);
}

TEST_F(History, TheStartTimeRuleCutsADailyDatabaseToMidnight) {
  const QDateTime at(QDate(2004, 9, 25), QTime(14, 30));
  // The clock is read before the call, so a result of "now" can't be earlier than this value
  // however long the call takes.
  const QDateTime before = QDateTime::currentDateTime();
  EXPECT_GE(h->Lists->UT_Set_StartTimeFromDatabase('1', at), before);  // no databases: now
  Load();
  // Indicator '2' is the daily database, so 14:30 becomes 00:00 of the same day. '1' is not daily,
  // and a blank, '9' or '0' matches no loaded database; all of these keep 14:30.
  struct {
    QChar db;
    QDateTime want;
  } cases[] = {{'1', at}, {'2', QDateTime(at.date(), QTime(0, 0))}, {' ', at}, {'9', at}, {'0', at}};
  for (const auto& c : cases) EXPECT_EQ(h->Lists->UT_Set_StartTimeFromDatabase(c.db, at), c.want) << c.db.toLatin1();
}

TEST_F(History, CpuPagesForwardAndBackwardWithTheEndOfTheData) {
  Load();
  f->Change_Page(73, 1);
  QApplication::processEvents();
  KavoHistGrid& m = *h->Member("HC");
  TFrKavoGrid* frame = h->GridFrame(m);
  ASSERT_NE(frame, nullptr);
  TKavoGrid* g = frame->Grid;
  // The pickers are set to 14:00, half an hour before the first interval that comes back, so the
  // asked start and the shown start can be told apart below.
  m.DateTimePicker_Date->setDate(QDate(2004, 9, 25));
  m.DateTimePicker_Time->setTime(QTime(14, 0));
  sent.clear();
  m.RzButton_Connect->click();
  ASSERT_EQ(sent.size(), 1);
  const QByteArray q = sent.last();
  ASSERT_EQ(q.size(), 265);
  EXPECT_EQ(Code(q), 245);
  EXPECT_EQ(q[29], 'F');
  // Twenty digits: 14 for date and time down to the second, then six for the fraction, which is
  // zero here.
  EXPECT_EQ(q.mid(L245::START_TIME.offset, 20), "20040925140000000000");
  EXPECT_EQ(q[L245::DIRECTION.offset], '2');
  EXPECT_EQ(q[L245::DB_INDICATOR.offset], '1');
  EXPECT_EQ(q.mid(L245::CPU_SELECTION.offset, 2), "* ");
  EXPECT_EQ(q[264], '<');
  // Two CPUs of one interval, a record with a CPU above 15, then the next interval.
  Reply(Cpu(q, kSat, "00", true));
  // The last two arguments are the window in seconds and the busy seconds. The flag before them is
  // true on the first block answering a request and false on those after it.
  Reply(Cpu(q, kSat, "01", false, "0000000000.000000", "0000000003.000000"));
  Reply(Cpu(q, kSat, "16", false));
  EXPECT_EQ(m.Displays, 0);
  // A record of the next interval closes the page: nothing was drawn after three records, and this
  // fourth one triggers the display without getting a row itself.
  Reply(Cpu(q, kSatNext, "00", false));
  EXPECT_EQ(m.Displays, 1);
  // The 20 bytes at 45 identify the request. They are no longer found among the message slots, so
  // the request was ended once the page was full, without an end block.
  EXPECT_EQ(f->Session().MsgCtrl().SlotIndex(QString::fromLatin1(q.mid(45, 20))), -1);
  // One heading row plus three records; the record for CPU 16 still takes a row.
  ASSERT_EQ(g->RowCount(), 4);
  // The rows by their CPU (the grid sorts them): the CPU above 15 leaves its row empty.
  auto row = [&](const char* cpu) {
    for (int r = 1; r < g->RowCount(); ++r)
      if (g->GetCellSetPri(0, r) == KavoGridFormatCell(g, 3, "", cpu)) return r;
    return -1;
  };
  const int r0 = row("00"), r1 = row("01");
  ASSERT_GT(r0, 0);
  ASSERT_GT(r1, 0);
  // The data rows are 1, 2 and 3, which add up to 6, so taking away the two known rows gives the
  // third whatever the sort order.
  EXPECT_EQ(row(""), 6 - r0 - r1);
  EXPECT_EQ(row("16"), -1);
  // The primary text is rated and the secondary raw: 2.5 busy seconds over a window of 10 make
  // 25.00%, and 1,234,567 over 10 makes 123,456.70.
  EXPECT_EQ(g->GetCellSetPri(1, r0), "25.00%");
  EXPECT_EQ(g->GetCellSetSec(1, r0), "2.500000");
  EXPECT_EQ(g->GetCellSetPri(7, r0), "123,456.70");
  EXPECT_EQ(g->GetCellSetSec(7, r0), "1,234,567");
  // A window of 0 counts as one second.
  EXPECT_EQ(g->GetCellSetPri(1, r1), "300.00%");
  EXPECT_EQ(m.Panel_Window->text(), "All CPU detail per second over HST01DB 10 Seconds at Saturday 2004/09/25 14:30:00");
  EXPECT_TRUE(m.BitBtn_Back->isEnabled() && m.BitBtn_Forward->isEnabled());
  // Hist_Start has moved from the 14:00 asked to the 14:30 found, and the next step counts from
  // there.
  EXPECT_EQ(m.Hist_Start, QDateTime(QDate(2004, 9, 25), QTime(14, 30)));
  // Rated off: the raw values and the raw prefix, no request.
  sent.clear();
  m.CheckBox_Rated->setChecked(false);
  EXPECT_EQ(g->Cells(g->OrigCol(1), r0), "2.500000");
  EXPECT_EQ(m.Panel_Window->text(), "All CPU detail over HST01DB 10 Seconds at Saturday 2004/09/25 14:30:00");
  EXPECT_TRUE(sent.isEmpty());
  m.CheckBox_Rated->setChecked(true);
  // Forward onto the last interval: shown at the end of the data.
  m.BitBtn_Forward->click();
  ASSERT_EQ(sent.size(), 1);
  const QByteArray q2 = sent.last();
  // Forward asks from one second past the page shown, 14:30:01, so that the same interval is not
  // returned again.
  EXPECT_EQ(q2.mid(L245::START_TIME.offset, 20), "20040925143001000000");
  EXPECT_EQ(q2[L245::DIRECTION.offset], '2');
  // Busy 5 over a window of 10 gives the 50.00% below. No later interval follows, so the end block
  // has to trigger this display.
  Reply(Cpu(q2, kSatNext, "00", true, "0000000010.000000", "0000000005.000000"));
  Reply(Block(q2, L245::LAYOUT, '2', false));
  EXPECT_EQ(m.Displays, 2);
  EXPECT_EQ(g->RowCount(), 2);
  EXPECT_EQ(g->GetCellSetPri(1, 1), "50.00%");
  EXPECT_NE(m.Panel_Status->text(), " No Records found");
  // One step later: nothing found, in red, with both directions usable.
  sent.clear();
  m.BitBtn_Forward->click();
  ASSERT_EQ(sent.size(), 1);
  QByteArray end = Block(sent.last(), L245::LAYOUT, '2', true);
  Reply(end);
  // An end block without records draws no new page, so the count stays at 2. The time in the
  // message is the start asked: 14:30:10 plus one second.
  EXPECT_EQ(m.Displays, 2);
  EXPECT_EQ(m.Panel_Status->text(), " No Records found");
  EXPECT_TRUE(m.Panel_Status->property("kavoRed").toBool());
  EXPECT_EQ(m.Panel_Window->text(), " No Records found with DateTime of 2004/09/25 14:30:11");
  EXPECT_TRUE(m.BitBtn_Back->isEnabled() && m.BitBtn_Forward->isEnabled());
  // Backward steps from the start last asked (one second past the page shown).
  sent.clear();
  m.BitBtn_Back->click();
  ASSERT_EQ(sent.size(), 1);
  EXPECT_EQ(sent.last()[L245::DIRECTION.offset], '1');
  // The last start asked was 14:30:11, and one second back gives 14:30:10.
  EXPECT_EQ(sent.last().mid(L245::START_TIME.offset, 20), "20040925143010000000");
  // A short block is blank-padded: its fields read as blanks.
  Reply(Cpu(sent.last(), kSat, "02", true).left(320));
  Reply(Block(sent.last(), L245::LAYOUT, '2', false));
  EXPECT_EQ(m.Displays, 3);
  EXPECT_EQ(g->GetCellSetPri(0, 1), KavoGridFormatCell(g, 3, "", "02"));
  EXPECT_EQ(g->GetCellSetPri(1, 1), "0.00%");
}

TEST_F(History, OssCpuAndNameServerPagesDecodeWithTheOssKinds) {
  Load();
  f->Change_Page(75, 1);
  QApplication::processEvents();
  KavoHistGrid& oc = *h->Member("HOC");
  ASSERT_NE(h->GridFrame(oc), nullptr);
  sent.clear();
  oc.RzButton_Connect->click();
  ASSERT_EQ(sent.size(), 1);
  QByteArray q = sent.last();
  ASSERT_EQ(q.size(), 306);
  EXPECT_EQ(Code(q), 329);
  EXPECT_EQ(q.mid(L329::CPU_SELECTION.offset, 2), "* ");
  EXPECT_EQ(q[L329::DIRECTION_AT], '2');
  EXPECT_EQ(q[L329::DB_INDICATOR_AT], '1');
  // This layout carries the rated and the raw counter side by side: 12.50 goes to the primary text
  // and 125 to the secondary.
  Reply(Block(q, L329::LAYOUT, '0', true,
              {{L329::INTERVAL_TIME.offset, kSat},
               {L329::SAMPLE_CPU.offset, "01"},
               {L329::COUNTER_RATED.at(1), Txt("0000000012.50", 20)},
               {L329::COUNTER_RAW.at(1), Txt("0000000125", 20)}}));
  Reply(Block(q, L329::LAYOUT, '2', false));
  TKavoGrid* g = h->GridFrame(oc)->Grid;
  ASSERT_EQ(g->RowCount(), 2);
  EXPECT_EQ(g->GetCellSetPri(0, 1), KavoGridFormatCell(g, 3, "", "01"));
  EXPECT_EQ(g->GetCellSetPri(1, 1), KavoGridFormatCell(g, 4, "", Txt("0000000012.50", 20)));
  EXPECT_EQ(g->GetCellSetSec(1, 1), KavoGridFormatCell(g, 4, "", Txt("0000000125", 20)));
  EXPECT_EQ(oc.Panel_Window->text(), "All OSS CPU detail per second over HST01DB 10 Seconds at Saturday 2004/09/25 14:30:00");

  f->Change_Page(76, 1);
  QApplication::processEvents();
  KavoHistGrid& ns = *h->Member("HON");
  ASSERT_NE(h->GridFrame(ns), nullptr);
  sent.clear();
  ns.RzButton_Connect->click();
  ASSERT_EQ(sent.size(), 1);
  q = sent.last();
  ASSERT_EQ(q.size(), 314);
  EXPECT_EQ(Code(q), 327);
  // The name selection is eight characters wide, so "all" is an asterisk padded with seven blanks,
  // against one blank for the CPU selection.
  EXPECT_EQ(q.mid(L327::NAME_SELECTION.offset, 8), "*       ");
  Reply(Block(q, L327::LAYOUT, '0', true,
              {{L327::INTERVAL_TIME.offset, kSat},
               {L327::SERVER_CPU.offset, "02"},
               {L327::SERVER_PIN.offset, "00033"},
               {L327::SERVER_NAME.offset, Txt("$ZPNS", 8)}}));
  Reply(Block(q, L327::LAYOUT, '2', false));
  g = h->GridFrame(ns)->Grid;
  ASSERT_EQ(g->RowCount(), 2);
  EXPECT_EQ(g->GetCellSetPri(0, 1).trimmed(), "$ZPNS");
  // The second column joins two fields of the record, CPU and PIN, and keeps their leading zeros.
  EXPECT_EQ(g->GetCellSetPri(1, 1), "02,00033");
  // An end of data with nothing stored.
  sent.clear();
  ns.BitBtn_Forward->click();
  Reply(Block(sent.last(), L327::LAYOUT, '2', true));
  // Unlike the HC screen, this message quotes no time.
  EXPECT_EQ(ns.Panel_Window->text(), " No Records found with Before/After given DateTime");
}

TEST_F(History, ThePanelBesideTheRequestButtonPausesAndRequestsAsTheButtonDoes) {
  Load();
  f->Change_Page(73, 1);
  QApplication::processEvents();
  KavoHistGrid& m = *h->Member("HC");
  sent.clear();
  // A press without a release is enough. The first sends a request and sets State 1; the second
  // pauses at State 2 and sends nothing.
  QTest::mousePress(m.RzPanel_Connect, Qt::LeftButton);
  ASSERT_EQ(sent.size(), 1);
  EXPECT_EQ(f->CtrlOf("HC").State, 1);
  QTest::mousePress(m.RzPanel_Connect, Qt::LeftButton);
  EXPECT_EQ(f->CtrlOf("HC").State, 2);
  EXPECT_EQ(sent.size(), 1);
  // Request on a paused screen asks anew from Hist_Start.
  m.RzButton_Connect->click();
  EXPECT_EQ(sent.size(), 2);
  EXPECT_EQ(f->CtrlOf("HC").State, 1);
}

TEST_F(History, TheDrillDownFromTheChartAsksTheCpuPageOfThatTime) {
  Load();
  sent.clear();
  // The drill-down switches to the HC page and sends the request by itself. The given time is
  // asked unchanged, without the one-second step of Forward, because that very interval is wanted.
  h->Switch_Page_To_HC("2004/09/25 14:30:00");
  EXPECT_EQ(f->G_Current_Page, 73);
  ASSERT_EQ(sent.size(), 1);
  EXPECT_EQ(Code(sent.last()), 245);
  EXPECT_EQ(sent.last().mid(L245::START_TIME.offset, 20), "20040925143000000000");
}

}  // namespace
