// The history screens CPU Detail (HD), Process (HP) and Process Start/Stop
// (HS) in the window over reply blocks written through the shared reply
// layouts: the 245 then 246 chain of one CPU, the labels raw and rated,
// the search of a process, the grid click into the chart page, the HS
// pages with their anchors and limits, and the two HS layouts.
#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QSpinBox>
#include <QTableWidget>

#include "client/screens/kavo_history_detail.h"
#include "client/screens/kavo_history_startstop.h"
#include "client/screens/tests/history_fixture.h"

namespace {

using namespace histtest;

// Drives the three screens without a server: a test clicks or calls a screen, takes the request
// bytes from sent, and passes back reply blocks built from that same request. The helpers build
// 246 records, tell whether a request still holds its slot, and find rows and pixel positions in
// the process grids.
class HistoryScreens : public History {
 protected:
  // The base has to run first, since h and f come from it. A failed ASSERT here keeps the test
  // body from running, so the tests use hd, hp and hs without checking them again.
  void SetUp() override {
    History::SetUp();
    hd = h->findChild<TKavoHistoryDetailScreen*>();
    hp = h->findChild<TKavoHistoryProcessScreen*>();
    hs = h->findChild<TKavoHistoryStartStopScreen*>();
    ASSERT_TRUE(hd && hp && hs);
  }
  // The 20 bytes at offset 45 of a request are the key its slot is looked up by; an index of -1
  // means that the screen has ended the request. The tests use this to see when a page or search
  // is over, apart from what is displayed.
  bool SlotLive(const QByteArray& req) const {
    return f->Session().MsgCtrl().SlotIndex(QString::fromLatin1(req.mid(45, 20))) != -1;
  }
  // One process record of 246.
  static QByteArray Proc(const QByteArray& req, const char* interval, const char* name, const char* cpu,
                         const char* pin, const char* busy, bool first, char stream = '0') {
    using namespace L246;
    // The elapsed time is fixed at 10 seconds, so busy alone decides the share and the sort order:
    // 9 seconds is 90 percent. Stream '0' carries a record, while the tests end a page with a
    // separate '2' block. The first flag belongs to the first block of a reply.
    return Block(req, LAYOUT, stream, first,
                 {{INTERVAL_TIME.offset, interval},
                  {PROCESS_NAME.offset, Txt(name, 20)},
                  {CPU.offset, cpu},
                  {PIN.offset, pin},
                  {ELAPSED.offset, Txt("0000000010.000000", 20)},
                  {BUSY.offset, Txt(busy, 20)},
                  {PROCESS_TYPE.offset, "1"}});
  }
  // A started or stopped process for HS.
  static QByteArray StartStop(const QByteArray& req, const char* interval, const char* name, const char* created,
                              const char* stopped, bool first, bool started = true) {
    using namespace L246;
    // The creation time is filled in even for a process that did not start in the interval. What
    // marks a start is the NEW flag below, so a test can send a long-running process that merely
    // stopped.
    Fields f = {{INTERVAL_TIME.offset, interval},
                {PROCESS_NAME.offset, Txt(name, 20)},
                {CPU.offset, "01"},
                {PIN.offset, "00123"},
                {PRIORITY_CURRENT.offset, "00150"},
                {PROCESS_TYPE.offset, "2"},
                {PROGRAM_FILE.offset, Txt("/usr/bin/sleep", 47)},
                {CREATION_TIME.offset, created}};
    if (started) f.push_back({NEW.offset, "T"});
    // STOP_TIME and GONE are set together. A null stopped leaves both out, which describes a
    // process still running at the end of the interval.
    if (stopped) {
      f.push_back({STOP_TIME.offset, stopped});
      f.push_back({GONE.offset, "T"});
    }
    return Block(req, LAYOUT, '0', first, f);
  }
  // Rows count from 1 here because row 0 is the header, which the model does not have: grid row 1
  // is model row 0. The cell's centre is mapped from the viewport to the grid because the result
  // is handed to the frame's mouse handlers and to KavoHistProcessAt as a grid position.
  static QPoint CellPoint(TFrKavoGrid* fr, int col, int row) {
    TKavoGrid* g = fr->Grid;
    const QRect r = g->visualRect(g->model()->index(row - 1, col));
    return g->viewport()->mapTo(g, r.center());
  }
  // The grid row whose cpu,pin column reads cpupin.
  static int RowOf(TKavoGrid* g, const QString& cpupin) {
    // Row 0 is the header, so a match is at least 1 and -1 means no such process. Rows are found
    // by their cpu,pin text because their position depends on the sort.
    for (int r = 1; r < g->RowCount(); ++r)
      if (g->Cells(g->OrigCol(1), r).trimmed() == cpupin) return r;
    return -1;
  }

  // Children of h found by type in SetUp; the fixture does not own them.
  TKavoHistoryDetailScreen* hd = nullptr;
  TKavoHistoryProcessScreen* hp = nullptr;
  TKavoHistoryStartStopScreen* hs = nullptr;
};

// Interval times as the records carry them: year, month, day, hour, minute and second, then six
// more digits. These two are 14:02:00 and 14:04:00 on 2004/09/25.
const char k1402[] = "20040925140200000000";
const char k1404[] = "20040925140400000000";

// Walks one CPU through the whole cycle: the 245 request, its record, the 246 request that record
// sets off, the process page, then a step Forward that finds nothing and a step Backward that
// finds a page. Each part starts from the state the one before left, above all Hist_Start, so the
// order matters.
TEST_F(HistoryScreens, CpuDetailChainsOneCpuRecordIntoTheProcessesOfExactlyThatInterval) {
  Load();
  f->Change_Page(72, 1);
  QApplication::processEvents();
  TFrKavoGrid* frame = hd->Frame();
  ASSERT_NE(frame, nullptr);
  hd->HD_RzSpinEdit_CPU->setValue(3);
  hd->M.DateTimePicker_Date->setDate(QDate(2004, 9, 25));
  hd->M.DateTimePicker_Time->setTime(QTime(14, 0));
  // Whatever loading and the page change sent is dropped, so the counts below start at the Connect
  // click.
  sent.clear();
  hd->M.RzButton_Connect->click();
  ASSERT_EQ(sent.size(), 1);
  const QByteArray q = sent.last();
  ASSERT_EQ(q.size(), 265);
  EXPECT_EQ(Code(q), 245);
  EXPECT_EQ(q[29], 'T');
  EXPECT_EQ(q.mid(L245::START_TIME.offset, 20), "20040925140000000000");
  EXPECT_EQ(q[L245::DIRECTION.offset], '2');
  EXPECT_EQ(q.mid(L245::CPU_SELECTION.offset, 2), "3 ");
  EXPECT_EQ(q[264], '<');
  // A record without a valid interval time starts nothing.
  Reply(Cpu(q, "2004092514XX00000000", "03", true));
  EXPECT_EQ(sent.size(), 1);
  // The 14:02 interval: labels, then 246 for CPU 3 in exactly that interval.
  QByteArray cpu = Cpu(q, k1402, "03", true, "0000000120.000000", "0000000060.500000");
  // The replacement is as wide as the field, so the fields after it keep their offsets. It has to
  // be made before the reply is delivered.
  cpu.replace(L245::DISK_IOS.offset, 20, Num(600, 20));
  Reply(cpu);
  ASSERT_EQ(sent.size(), 2);
  const QByteArray p = sent.last();
  ASSERT_EQ(p.size(), 288);
  EXPECT_EQ(Code(p), 246);
  // The process request takes the time of the record that came back, 14:02, not the 14:00 that was
  // asked for. Together with the single-interval flag this ties the grid to the interval the
  // labels show.
  EXPECT_EQ(p.mid(L246::START_TIME.offset, 20), k1402);
  EXPECT_EQ(p[L246::SINGLE_INTERVAL.offset], 'T');
  EXPECT_EQ(p[L246::DIRECTION.offset], '2');
  EXPECT_EQ(p.mid(L246::PROCESS_SELECTION.offset, 20), QByteArray(20, ' '));
  EXPECT_EQ(p.mid(L246::CPU_SELECTION.offset, 2), "3 ");
  EXPECT_EQ(p[287], '<');
  EXPECT_FALSE(SlotLive(q)) << "the CPU request ends with the process request";
  // The interval found replaces the time asked for and becomes the base of the next step: Forward
  // further down asks from one second after it.
  EXPECT_EQ(hd->M.Hist_Start, QDateTime(QDate(2004, 9, 25), QTime(14, 2)));
  EXPECT_EQ(hd->HD_GroupBox_CPU->title(), "CPU 3");
  auto label = [&](const char* n) { return f->C<QLabel>(QString("HD_RzLabel_") + n)->text(); };
  // Rated figures divide by the record's 120 seconds elapsed: 60.5 busy seconds are 50.42 percent,
  // and 600 disk I/Os are 5.00 per second. FreePages is a gauge and has no rate.
  EXPECT_EQ(label("Busy"), "50.42 % ");
  EXPECT_EQ(label("DiskIO"), "5.00 ");
  EXPECT_EQ(label("FreePages"), "4,096 ");
  EXPECT_EQ(hd->M.Panel_Window->text(), "CPU 3 detail per second over HST01DB 10 Seconds at Saturday 2004/09/25 14:02:00");
  // Raw without a request.
  hd->M.CheckBox_Rated->setChecked(false);
  EXPECT_EQ(label("Busy"), "60.500000 secs ");
  EXPECT_EQ(label("DiskIO"), "600 ");
  EXPECT_EQ(label("PageFaults"), "1,234,567 ");
  EXPECT_EQ(hd->M.Panel_Window->text(), "CPU 3 detail over HST01DB 10 Seconds at Saturday 2004/09/25 14:02:00");
  EXPECT_EQ(sent.size(), 2);
  hd->M.CheckBox_Rated->setChecked(true);
  // The processes of the interval; the page ends at the server's end.
  Reply(Proc(p, k1402, "$BURN", "03", "00042", "0000000009.000000", true));
  Reply(Proc(p, k1402, "$IDLE", "03", "00043", "0000000001.000000", false));
  // Records are gathered without being displayed while the page is open. The '2' block that
  // follows ends the page and frees the slot.
  EXPECT_EQ(hd->M.Displays, 0);
  EXPECT_TRUE(SlotLive(p));
  Reply(Block(p, L246::LAYOUT, '2', false));
  EXPECT_FALSE(SlotLive(p));
  TKavoGrid* g = frame->Grid;
  // The header row and the two processes.
  ASSERT_EQ(g->RowCount(), 3);
  EXPECT_EQ(RowOf(g, "03,00042"), 1) << "busiest first";
  EXPECT_EQ(g->Cells(g->OrigCol(0), 1).trimmed(), "$BURN");
  EXPECT_TRUE(hd->M.BitBtn_Forward->isEnabled());
  // Forward: the next interval of the same CPU.
  sent.clear();
  hd->M.BitBtn_Forward->click();
  ASSERT_EQ(sent.size(), 1);
  // One second past the interval shown, 14:02:00 + 1 = 14:02:01, with direction '2', so that the
  // interval on screen is not found again.
  EXPECT_EQ(sent.last().mid(L245::START_TIME.offset, 20), "20040925140201000000");
  EXPECT_EQ(sent.last()[L245::DIRECTION.offset], '2');
  EXPECT_EQ(sent.last().mid(L245::CPU_SELECTION.offset, 2), "3 ");
  // The figures are blanked as soon as the step is asked for, so the old interval's values do not
  // stand beside a pending request.
  EXPECT_EQ(label("Busy"), "");
  // No record there: red, both directions usable, no process request.
  Reply(Block(sent.last(), L245::LAYOUT, '2', true));
  EXPECT_EQ(sent.size(), 1);
  EXPECT_EQ(hd->M.Panel_Status->text(), " No Records found");
  EXPECT_TRUE(hd->M.Panel_Status->property("kavoRed").toBool());
  EXPECT_EQ(hd->M.Panel_Window->text(), " No Records found with DateTime of 2004/09/25 14:02:01");
  EXPECT_TRUE(hd->M.BitBtn_Back->isEnabled() && hd->M.BitBtn_Forward->isEnabled());
  // Backward, then a page that ends with a record of another interval.
  hd->M.BitBtn_Back->click();
  EXPECT_EQ(sent.last()[L245::DIRECTION.offset], '1');
  // The failed step left 14:02:01 as the base, so one second back is 14:02:00 and the interval
  // shown earlier is found again.
  EXPECT_EQ(sent.last().mid(L245::START_TIME.offset, 20), "20040925140200000000");
  Reply(Cpu(sent.last(), k1402, "03", true));
  const QByteArray p2 = sent.last();
  Reply(Proc(p2, k1402, "$ONE", "03", "00050", "0000000001.000000", true));
  // A record of another interval ends the page just as a '2' block would, and it is not stored:
  // the grid holds the header and $ONE.
  Reply(Proc(p2, k1404, "$LATER", "03", "00051", "0000000001.000000", false));
  EXPECT_FALSE(SlotLive(p2));
  EXPECT_EQ(g->RowCount(), 2);
}

// The CPU's own figures stand above its process grid, uncovered, at the
// first-use size and enlarged.
TEST_F(HistoryScreens, CpuDetailShowsTheCpuFiguresAboveTheProcessGrid) {
  Load();
  f->Change_Page(72, 1);
  QApplication::processEvents();
  TFrKavoGrid* frame = hd->Frame();
  ASSERT_NE(frame, nullptr);
  // Both rectangles are brought into window coordinates, so they can be compared whichever widgets
  // they lie in.
  auto in_window = [this](QWidget* w) { return QRect(w->mapTo(f.get(), QPoint(0, 0)), w->size()); };
  for (const QSize size : {QSize(796, 568), QSize(1280, 800)}) {
    f->resize(size);
    QApplication::processEvents();
    const QRect box = in_window(hd->HD_GroupBox_CPU), grid = in_window(frame->Grid);
    EXPECT_TRUE(hd->HD_GroupBox_CPU->isVisible());
    EXPECT_TRUE(frame->Grid->isVisible());
    EXPECT_LE(box.bottom(), grid.top()) << size.width() << " box " << box.y() << "+" << box.height() << " grid "
                                        << grid.y();
    const QRect busy = in_window(f->C<QLabel>("HD_RzLabel_Busy"));
    EXPECT_TRUE(box.contains(busy));
  }
}

// Covers what the mouse does over the process grid: which process a position stands for, the hint
// and cursor shown there, and the left click that leads to the chart page.
TEST_F(HistoryScreens, AClickOnAProcessOpensTheChartPageAndHintsStayPlainText) {
  Load();
  f->Change_Page(72, 1);
  QApplication::processEvents();
  TFrKavoGrid* frame = hd->Frame();
  ASSERT_NE(frame, nullptr);
  hd->M.RzButton_Connect->click();
  Reply(Cpu(sent.last(), k1402, "00", true));
  const QByteArray p = sent.last();
  Reply(Proc(p, k1402, "$MONITOR", "00", "00001", "0000000002.000000", true));
  Reply(Proc(p, k1402, "$A<b>X</b>", "00", "00002", "0000000001.000000", false));
  Reply(Block(p, L246::LAYOUT, '2', false));
  TKavoGrid* g = frame->Grid;
  ASSERT_EQ(g->RowCount(), 3);
  QApplication::processEvents();
  const int mon = RowOf(g, "00,00001"), odd = RowOf(g, "00,00002");
  ASSERT_GT(mon, 0);
  ASSERT_GT(odd, 0);
  // The names every CPU has, and a column other than name and cpu,pin.
  struct {
    int row, id;
    QString want;
  } cases[] = {{mon, 0, "00,00001"}, {mon, 1, "00,00001"}, {odd, 0, "$A<b>X</b>"}, {odd, 2, ""}};
  // $MONITOR runs in every CPU, so its name alone would not tell which one is meant, and both of
  // its columns give "00,00001". An ordinary process is known by its name, and the other column
  // tried gives an empty string.
  for (const auto& c : cases) {
    const QPoint at = CellPoint(frame, g->OrigCol(c.id), c.row);
    EXPECT_EQ(KavoHistProcessAt(frame, at.x(), at.y()), c.want) << c.row << " " << c.id;
  }
  // The hint of the odd name is shown as text, escaped.
  const QPoint at = CellPoint(frame, g->OrigCol(0), odd);
  frame->GridMouseMove(Qt::NoButton, at.x(), at.y());
  EXPECT_EQ(g->property("kavoCursor").toString(), "HANDPOINTL");
  // GetHintCell returns the name as it stands. OnShowHintCell then escapes the text in place
  // through its reference argument, because Qt would take text with tags in it as rich text and
  // drop them from the name shown.
  QString hint = g->GetHintCell(g->OrigCol(0), odd);
  EXPECT_EQ(hint, "Process $A<b>X</b>\n\nLeft-click to display History Chart for this process");
  bool can = true;
  g->OnShowHintCell(g, g->OrigCol(0), odd, hint, can);
  EXPECT_TRUE(hint.contains("$A&lt;b&gt;X&lt;/b&gt;")) << hint.toStdString();
  // A left click on the $MONITOR row: the chart page.
  const QPoint m = CellPoint(frame, g->OrigCol(0), mon);
  // The point is in page 72's grid and is used again for the right click below, so the page has to
  // be switched back first.
  frame->GridMouseDown(Qt::LeftButton, Qt::LeftButton, m.x(), m.y());
  EXPECT_EQ(f->G_Current_Page, 71);
  // A right click does nothing.
  f->Change_Page(72, 1);
  frame->GridMouseDown(Qt::RightButton, Qt::RightButton, m.x(), m.y());
  EXPECT_EQ(f->G_Current_Page, 72);
}

// Drill-downs are tried before and after the lists have loaded. Before, they must send nothing;
// after, they change the page and send a request for the time of the chart point.
TEST_F(HistoryScreens, TheDrillDownsAskCpuDetailAndProcessPagesOfTheChartPoint) {
  // Nothing while the lists are loading.
  hd->Switch_Page_To_HD("2004/09/25 14:30:00", "2");
  hp->Switch_Page_To_HP("2004/09/25 14:30:00");
  EXPECT_TRUE(sent.isEmpty());
  Load();
  sent.clear();
  f->ScreenFor("HD").DrillDown("Switch_Page_To_HD", {"2004/09/25 14:30:00", "2"});
  EXPECT_EQ(f->G_Current_Page, 72);
  ASSERT_EQ(sent.size(), 1);
  EXPECT_EQ(Code(sent.last()), 245);
  EXPECT_EQ(sent.last().mid(L245::START_TIME.offset, 20), "20040925143000000000");
  EXPECT_EQ(sent.last().mid(L245::CPU_SELECTION.offset, 2), "2 ");
  // The Process drill-down always makes a page request (the search unchecked).
  hp->HP_RzCheckBox_ProcExists->setChecked(true);
  hp->HP_RzComboBox_ProcName->setEditText("$ABC");
  f->ScreenFor("HP").DrillDown("Switch_Page_To_HP", {"2004/09/25 14:30:00"});
  EXPECT_EQ(f->G_Current_Page, 74);
  EXPECT_FALSE(hp->HP_RzCheckBox_ProcExists->isChecked());
  EXPECT_EQ(Code(sent.last()), 246);
  EXPECT_EQ(sent.last().mid(L246::PROCESS_SELECTION.offset, 20), "*" + QByteArray(19, ' '));
}

// A search takes two requests: one by name, which finds the interval, then a page request with "*"
// from that interval, which fills the grid. The test also covers a search that finds nothing and
// one whose first record has no valid time.
TEST_F(HistoryScreens, ProcessSearchFindsTheIntervalThenShowsEveryProcessOfIt) {
  Load();
  f->Change_Page(74, 1);
  QApplication::processEvents();
  TFrKavoGrid* frame = hp->Frame();
  ASSERT_NE(frame, nullptr);
  hp->M.DateTimePicker_Date->setDate(QDate(2004, 9, 25));
  hp->M.DateTimePicker_Time->setTime(QTime(0, 0));
  // Checked with an empty name: a page request.
  hp->HP_RzCheckBox_ProcExists->setChecked(true);
  EXPECT_TRUE(hp->HP_RzComboBox_ProcName->isVisibleTo(hp->M.RzPanel_Config));
  sent.clear();
  hp->M.RzButton_Connect->click();
  ASSERT_EQ(sent.size(), 1);
  // The selection field tells the two kinds of request apart: "*" padded to 20 characters is a
  // page of all processes, a name is a search. With no name to look for, the ticked box makes no
  // difference.
  EXPECT_EQ(sent.last().mid(L246::PROCESS_SELECTION.offset, 20), "*" + QByteArray(19, ' '));
  EXPECT_EQ(sent.last().mid(L246::CPU_SELECTION.offset, 2), "  ");
  EXPECT_EQ(sent.last()[L246::SINGLE_INTERVAL.offset], ' ');
  Reply(Block(sent.last(), L246::LAYOUT, '2', true));
  // The search.
  hp->HP_RzComboBox_ProcName->setEditText("$abc");
  hp->M.RzButton_Connect->click();
  ASSERT_EQ(sent.size(), 2);
  const QByteArray s = sent.last();
  // The name typed in lower case is sent in upper case, padded with blanks to 20 characters, and
  // that same form is put at the top of the box's list.
  EXPECT_EQ(s.mid(L246::PROCESS_SELECTION.offset, 20), "$ABC" + QByteArray(16, ' '));
  EXPECT_EQ(s.mid(L246::START_TIME.offset, 20), "20040925000000000000");
  EXPECT_EQ(hp->HP_RzComboBox_ProcName->itemText(0), "$ABC");
  Reply(Proc(s, "20040925100000000000", "$ABC", "01", "00007", "0000000001.000000", true));
  // One record is enough: its interval time starts the page request at once, and the search gives
  // up its slot without waiting for an end block.
  ASSERT_EQ(sent.size(), 3);
  const QByteArray page = sent.last();
  EXPECT_FALSE(SlotLive(s)) << "the search ends";
  EXPECT_EQ(page.mid(L246::PROCESS_SELECTION.offset, 20), "*" + QByteArray(19, ' '));
  EXPECT_EQ(page.mid(L246::START_TIME.offset, 20), "20040925100000000000");
  Reply(Proc(page, "20040925100000000000", "$ABC", "01", "00007", "0000000001.000000", true));
  Reply(Proc(page, "20040925100000000000", "$OTHER", "02", "00008", "0000000002.000000", false));
  Reply(Proc(page, "20040925100010000000", "$NEXT", "02", "00009", "0000000002.000000", false));
  TKavoGrid* g = frame->Grid;
  // $NEXT belongs to the interval ten seconds later, so it ends the page and is left out: the
  // header, $ABC and $OTHER make three rows.
  EXPECT_EQ(g->RowCount(), 3);
  EXPECT_GT(RowOf(g, "02,00008"), 0);
  EXPECT_EQ(hp->M.Panel_Window->text(),
            "All Process detail per second over HST01DB 10 Seconds at Saturday 2004/09/25 10:00:00");
  // Backward steps from the interval found through pages of all processes.
  hp->M.BitBtn_Back->click();
  EXPECT_EQ(sent.last()[L246::DIRECTION.offset], '1');
  // One second before the interval found, 10:00:00 - 1 = 09:59:59. The name is still in the box,
  // yet the step asks for all processes.
  EXPECT_EQ(sent.last().mid(L246::START_TIME.offset, 20), "20040925095959000000");
  EXPECT_EQ(sent.last().mid(L246::PROCESS_SELECTION.offset, 1), "*");
  // A name that never ran.
  hp->HP_RzComboBox_ProcName->setEditText("$NONE");
  hp->M.RzButton_Connect->click();
  Reply(Block(sent.last(), L246::LAYOUT, '2', true));
  EXPECT_EQ(hp->M.Panel_Status->text(), " No $NONE Records found");
  EXPECT_FALSE(hp->M.Panel_Status->property("kavoRed").toBool());
  // The time is again the 00:00:00 of the pickers, not the 09:59:59 of the last step: Connect
  // starts over from what the pickers say.
  EXPECT_EQ(hp->M.Panel_Window->text(), " No $NONE Records found since DateTime of 2004/09/25 00:00:00");
  EXPECT_EQ(g->RowCount(), 2) << "the grid's data emptied";
  EXPECT_EQ(g->Cells(g->OrigCol(1), 1).trimmed(), "");
  // A first block without a valid time: no page request, the search slot
  // stays until a clear, and the status panel says so.
  const int before = int(sent.size());
  hp->M.RzButton_Connect->click();
  const QByteArray bad = sent.last();
  Reply(Proc(bad, "2004XX25100000000000", "$NONE", "01", "00007", "0000000001.000000", true));
  // The one request added is the search itself; no page request follows it.
  EXPECT_EQ(int(sent.size()), before + 1);
  EXPECT_TRUE(SlotLive(bad));
  EXPECT_TRUE(hp->M.Panel_Status->text().contains("valid interval time"));
  hp->M.Button_Clear->click();
  EXPECT_FALSE(SlotLive(bad));
  EXPECT_FALSE(hp->HP_RzCheckBox_ProcExists->isChecked());
}

// Follows one page of starts and stops through both lists, then steps Forward into nothing and
// Backward twice. The page size comes from the height of the start list, so the list is resized
// before Connect.
TEST_F(HistoryScreens, StartStopPagesByTheTimesShownWithinTheFortyEntryLists) {
  Load();
  f->Change_Page(77, 1);
  QApplication::processEvents();
  // The list's height in pixels gives its rows, held between 1 and 40: 335 gives 15, 5000 is cut
  // to 40, and 10 still gives 1.
  EXPECT_EQ(KavoHsPageRows(335), 15);
  EXPECT_EQ(KavoHsPageRows(5000), 40);
  EXPECT_EQ(KavoHsPageRows(10), 1);
  hs->M.DateTimePicker_Date->setDate(QDate(2004, 9, 25));
  hs->M.DateTimePicker_Time->setTime(QTime(10, 0));
  hs->HS_StringAlignGrid_Start->resize(300, 335);
  sent.clear();
  hs->M.RzButton_Connect->click();
  ASSERT_EQ(sent.size(), 1);
  const QByteArray q = sent.last();
  ASSERT_EQ(q.size(), 288);
  // Twice the 15 rows of one list, since the records may fall to either of the two lists.
  EXPECT_EQ(q.mid(30, 4), "0030");
  EXPECT_EQ(q.mid(L246::START_TIME.offset, 20), "20040925100000000000");
  EXPECT_EQ(q[L246::SINGLE_INTERVAL.offset], 'F');
  EXPECT_EQ(q.mid(L246::CPU_SELECTION.offset, 2), "* ");
  EXPECT_EQ(q[L246::STARTED_ONLY.offset], 'T');
  EXPECT_EQ(q[L246::STOPPED_ONLY.offset], 'T');
  EXPECT_EQ(q[287], '<');
  // Started and stopped in one interval: in both lists.
  Reply(StartStop(q, "20040925100010000000", "$BOTH", "20040925100012000000", "20040925100015000000", true));
  Reply(StartStop(q, "20040925100020000000", "$LATE", "20040925100021000000", nullptr, false));
  Reply(StartStop(q, "20040925100030000000", "", "20040925090000000000", "20040925100033000000", false, false));
  Reply(Block(q, L246::LAYOUT, '2', false));
  EXPECT_EQ(hs->Displays, 1);
  QTableWidget* st = hs->HS_StringAlignGrid_Start;
  QTableWidget* sp = hs->HS_StringAlignGrid_Stop;
  // The record that started long before and stopped here is listed as stopped only.
  ASSERT_EQ(st->rowCount(), 2);
  ASSERT_EQ(sp->rowCount(), 2);
  EXPECT_EQ(st->item(0, 0)->text(), " 2004/09/25 10:00:12 ");
  EXPECT_EQ(st->item(0, 1)->text(), " 01,00123 ");
  EXPECT_EQ(st->item(0, 2)->text(), " $BOTH ");
  EXPECT_EQ(st->item(0, 4)->text(), " 150 ");
  EXPECT_EQ(st->item(0, 5)->text(), "O");
  EXPECT_EQ(st->item(0, 6)->text(), " /usr/bin/sleep ");
  EXPECT_EQ(sp->item(0, 0)->text(), " 2004/09/25 10:00:15 ");
  EXPECT_EQ(sp->horizontalHeaderItem(7)->toolTip(), "User ID");
  EXPECT_EQ(st->horizontalHeaderItem(7)->toolTip(), "UserID");
  EXPECT_FALSE(hs->HS_Start_RzPanel_NotFound->isVisibleTo(st));
  // The anchors are the earliest and latest times listed, not interval times: the start at
  // 10:00:12 and the stop at 10:00:33. The unnamed process's creation at 09:00:00 does not count,
  // as it is not listed as a start.
  EXPECT_EQ(hs->HS_Panel_FirstRec->text(), "First= 2004/09/25 10:00:12");
  EXPECT_EQ(hs->HS_Panel_LastRec->text(), "Last= 2004/09/25 10:00:33");
  EXPECT_FALSE(hs->M.RzButton_Connect->isEnabled());
  EXPECT_TRUE(hs->M.BitBtn_Forward->isEnabled());
  // Forward after the latest time shown; Backward before the page's first interval.
  hs->M.BitBtn_Forward->click();
  ASSERT_EQ(sent.size(), 2);
  EXPECT_EQ(sent.last()[L246::DIRECTION.offset], '2');
  // One second after the Last anchor, 10:00:33 + 1. The page was ended by the server and not by
  // being full, so nothing of its last interval is left to read.
  EXPECT_EQ(sent.last().mid(L246::START_TIME.offset, 20), "20040925100034000000");
  EXPECT_EQ(hs->HS_Panel_FirstRec->text(), "First Rec");
  // Nothing after: both lists "None Found", the anchors stay usable.
  Reply(Block(sent.last(), L246::LAYOUT, '2', true));
  EXPECT_TRUE(hs->HS_Start_RzPanel_NotFound->isVisibleTo(st));
  EXPECT_TRUE(hs->HS_Stop_RzPanel_NotFound->isVisibleTo(sp));
  EXPECT_EQ(st->rowCount(), 0);
  // With no record to show, the time asked for serves as the anchor, and Backward goes on from one
  // second before it.
  EXPECT_EQ(hs->HS_Panel_FirstRec->text(), "First= 2004/09/25 10:00:34");
  hs->M.BitBtn_Back->click();
  EXPECT_EQ(sent.last()[L246::DIRECTION.offset], '1');
  EXPECT_EQ(sent.last().mid(L246::START_TIME.offset, 20), "20040925100033000000");
  // Backward from a page: from before its earliest interval, not its earliest record.
  const QByteArray b = sent.last();
  Reply(StartStop(b, "20040925100030000000", "$X", "20040925100031000000", nullptr, true));
  Reply(StartStop(b, "20040925100020000000", "$Y", "20040925100022000000", nullptr, false));
  Reply(Block(b, L246::LAYOUT, '2', false));
  EXPECT_EQ(hs->HS_Panel_FirstRec->text(), "First= 2004/09/25 10:00:22");
  hs->M.BitBtn_Back->click();
  // The earliest interval is 10:00:20 and its record 10:00:22. One second before the interval is
  // 10:00:19; one second before the record, 10:00:21, would still take in the interval just shown.
  EXPECT_EQ(sent.last().mid(L246::START_TIME.offset, 20), "20040925100019000000");
}

// A busy host fills a page in the middle of an interval, and the times of
// that interval's records reach to its end: a step on must take the rest of
// that interval, not start after the latest time shown.
TEST_F(HistoryScreens, StartStopAPageCutInsideAnIntervalGoesOnFromThatInterval) {
  Load();
  f->Change_Page(77, 1);
  QApplication::processEvents();
  hs->HS_StringAlignGrid_Start->resize(300, 335);
  hs->M.DateTimePicker_Date->setDate(QDate(2004, 9, 25));
  hs->M.DateTimePicker_Time->setTime(QTime(10, 0));
  sent.clear();
  hs->M.RzButton_Connect->click();
  // Each list of records below has exactly 15 entries, so each page ends by being full, without a
  // '2' block. That is what makes it a cut page.
  ASSERT_EQ(hs->Page_Rows, 15);
  // Records of the minute: interval hh:mm:ss, the time one of its seconds.
  auto t = [](int s) { return "2004092510" + QByteArray::number(s / 60).rightJustified(2, '0') +
                              QByteArray::number(s % 60).rightJustified(2, '0') + "000000"; };
  auto page = [&](const QByteArray& q, const std::vector<std::pair<int, int>>& recs) {
    for (size_t i = 0; i < recs.size(); ++i)
      Reply(StartStop(q, t(recs[i].first).constData(), "$P", t(recs[i].second).constData(), nullptr, i == 0));
  };
  struct Case {
    const char* what;
    char direction;                          // of the page
    std::vector<std::pair<int, int>> recs;   // interval, start time (seconds after 10:00)
    bool back;                               // the step
    int from;                                // the step's start, seconds after 10:00
  };
  std::vector<std::pair<int, int>> fwd, one, bwd;
  // Five records of interval 0 and ten of interval 10, whose latest time is 10:00:19. Going on
  // from 10:00:20 would skip what is left of interval 10, so Forward is expected to start at 10
  // again.
  for (int i = 0; i < 5; ++i) fwd.push_back({0, 1 + i});
  for (int i = 0; i < 10; ++i) fwd.push_back({10, 19 - i});  // the interval's times reach its end
  // Stops stamped by the sample that closes the interval lie at the next one's start.
  for (int i = 0; i < 15; ++i) one.push_back({10, 10 + i % 11});
  // A backward page brings the later interval first: five records of interval 30, then ten of
  // interval 20, where it is cut. Backward has to start at 21, just past that interval's stamp,
  // while Forward starts at 40, after the latest time, 39.
  for (int i = 0; i < 5; ++i) bwd.push_back({30, 35 + i});
  for (int i = 0; i < 10; ++i) bwd.push_back({20, 20 + i});
  // The page wholly in one interval is the exception to taking the interval again: starting at 10
  // would bring the same 15 records each time, so the step moves on to 11.
  const Case cases[] = {
      {"forward page cut in its last interval: forward takes that interval again", '2', fwd, false, 10},
      {"forward page cut: backward goes before its first interval", '2', fwd, true, -1},
      {"a page wholly in one interval: forward from the interval after it, not after its latest time", '2', one,
       false, 11},
      {"backward page cut in its earliest interval: backward takes all of it", '1', bwd, true, 21},
      {"backward page cut: forward after its latest time", '1', bwd, false, 40},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A page read in the case's direction.
    hs->M.Direction = c.direction;
    hs->M.Hist_Start = QDateTime(QDate(2004, 9, 25), QTime(10, 1));
    hs->Request_HS();
    page(sent.last(), c.recs);
    ASSERT_EQ(hs->Displays > 0, true);
    EXPECT_FALSE(SlotLive(sent.last())) << "the page is full";
    (c.back ? hs->M.BitBtn_Back : hs->M.BitBtn_Forward)->click();
    // t() cannot write a time before 10:00, so the one case with -1 has its 09:59:59 spelled out.
    const QByteArray start = c.from < 0 ? QByteArray("20040925095959000000") : t(c.from);
    EXPECT_EQ(sent.last().mid(L246::START_TIME.offset, 20), start);
    EXPECT_EQ(sent.last()[L246::DIRECTION.offset], c.back ? '1' : '2');
    hs->M.Button_Clear->click();
  }
}

// Holds the limit of 40 at both ends: in the number of records asked for, and in the number kept
// when more arrive than were asked to fit.
TEST_F(HistoryScreens, StartStopATallWindowNeverAsksOrStoresMoreThanTheListsHold) {
  Load();
  f->Change_Page(77, 1);
  QApplication::processEvents();
  hs->HS_StringAlignGrid_Start->resize(300, 3000);
  sent.clear();
  hs->M.RzButton_Connect->click();
  const QByteArray q = sent.last();
  EXPECT_EQ(q.mid(30, 4), "0080");
  EXPECT_EQ(hs->Page_Rows, 40);
  // Five records more than a list holds, all of them starts, at 10:10:00 to 10:10:44. The start
  // list fills up alone; the request ends at the 40th and the rest are dropped.
  for (int i = 0; i < 45; ++i) {
    const QByteArray t = "2004092510" + QByteArray::number(i / 60 + 10) + QByteArray::number(i % 60).rightJustified(2, '0') +
                         "000000";
    Reply(StartStop(q, "20040925100000000000", "$P", t.constData(), nullptr, i == 0));
  }
  EXPECT_EQ(hs->Rec_Count, 40);
  EXPECT_FALSE(SlotLive(q)) << "the page ends when a list is full";
  EXPECT_EQ(hs->HS_StringAlignGrid_Start->rowCount(), 40);
  EXPECT_EQ(hs->HS_StringAlignGrid_Stop->rowCount(), 0);
  EXPECT_TRUE(hs->HS_Stop_RzPanel_NotFound->isVisibleTo(hs->HS_StringAlignGrid_Stop));
  // Clear: the pickers ten minutes before the system's time.
  hs->M.Button_Clear->click();
  const QDateTime want = QDateTime::fromMSecsSinceEpoch(f->Session().UT_TandemTime()).addSecs(-600);
  const QDateTime got(hs->M.DateTimePicker_Date->date(), hs->M.DateTimePicker_Time->time());
  // The system's time runs on between the click and the reading of it here, hence the few seconds
  // of tolerance.
  EXPECT_LE(std::abs(got.secsTo(want)), 5);
  EXPECT_TRUE(hs->M.RzButton_Connect->isEnabled());
}

// Pins the exact rectangles of both layouts at one size, then checks at sizes down to nothing that
// no rectangle gets a negative extent, leaves the page or overlaps the other group.
TEST(HistoryStartStopLayout, GroupsStayInsideThePageAndApartAtAnySize) {
  const KavoHsLayout v = KavoHsLayoutFor(800, 600, false);
  // Side by side, each group is 392 wide with a gap of 8 before the second at 400. The list's
  // rectangle is relative to its group: 6 + 378 = 384 stays inside the 392.
  EXPECT_EQ(v.StartGroup, QRect(0, 0, 392, 516));
  EXPECT_EQ(v.StopGroup, QRect(400, 0, 392, 516));
  EXPECT_EQ(v.StartList, QRect(6, 16, 378, 496));
  const KavoHsLayout hz = KavoHsLayoutFor(800, 600, true);
  // One above the other, each group is 254 high and the second starts at 259, a gap of 5.
  EXPECT_EQ(hz.StartGroup, QRect(0, 0, 790, 254));
  EXPECT_EQ(hz.StopGroup, QRect(0, 259, 790, 254));
  const QSize sizes[] = {{800, 600}, {1920, 1080}, {1000, 700}, {333, 222}, {101, 57}, {17, 9}, {15, 30}, {1, 1}, {0, 0}};
  for (const QSize& s : sizes)
    for (bool horizontal : {false, true}) {
      SCOPED_TRACE(QString("%1x%2 %3").arg(s.width()).arg(s.height()).arg(horizontal).toStdString());
      const KavoHsLayout l = KavoHsLayoutFor(s.width(), s.height(), horizontal);
      for (const QRect& g : {l.StartGroup, l.StopGroup}) {
        EXPECT_GE(g.left(), 0);
        EXPECT_GE(g.top(), 0);
        EXPECT_GE(g.width(), 0);
        EXPECT_GE(g.height(), 0);
        // Left plus width is used because QRect::right() is one less, which would let a group
        // reach one pixel too far.
        EXPECT_LE(g.left() + g.width(), s.width());
        EXPECT_LE(g.top() + g.height(), s.height());
      }
      EXPECT_FALSE(l.StartGroup.intersects(l.StopGroup));
      for (const QRect& list : {l.StartList, l.StopList}) {
        EXPECT_GE(list.width(), 0);
        EXPECT_GE(list.height(), 0);
        // In a very small page the list's offset can exceed the group's width. The larger of the
        // two is then the offset itself, so the check passes just for a list of width 0: with a
        // left of 6 in a group 4 wide, 6 + width may not exceed 6.
        EXPECT_LE(list.left() + list.width(), std::max(list.left(), l.StartGroup.width()));
        EXPECT_LE(list.top() + list.height(), std::max(list.top(), l.StartGroup.height()));
      }
    }
}

}  // namespace
