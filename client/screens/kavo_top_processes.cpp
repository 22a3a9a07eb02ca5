// Top Processes (page 13): the busiest processes of one CPU or the system by a
// chosen type and sort, with the CPU and type radio buttons and the sort by a
// header click.
#include "client/screens/kavo_top_processes.h"

#include <QHeaderView>
#include <QMenu>
#include <QMouseEvent>
#include <algorithm>

#include "client/screens/kavo_colors.h"
#include "client/screens/kavo_cursors.h"
#include "client/screens/kavo_screen_fields.h"
#include "server/wire/layouts/wire_layouts.h"

using namespace kavo_screens;

// Sends request 248 for the busiest processes, decodes reply 381 into a table of 40 entries and
// draws that table into the grid. Radio buttons and header clicks change the selections TP_Cpu,
// TP_Type and TP_Sort, blank the grid and ask again; a reply whose echoed selections disagree with
// the current ones is dropped. A press on a row's first two cells fills Std.Selected_Process, then
// switches page or opens the pop-up. Names come from the grid's cells, but the disk type comes
// from the table, so the two must stay row for row the same.
TKavoTopProcessesScreen::TKavoTopProcessesScreen(TKavoStdRequests& std_requests, QObject* parent)
    : QObject(parent), Std(std_requests), PR(std_requests.PR) {
  if (PR) {
    PR->BusyColor = [](int b) { return Q(UT_GetBusyColorNA(b)); };
    for (QRadioButton* r : PR->TP_RadioButton)
      connect(r, &QRadioButton::clicked, this, [this] { TP_RadioButton_CPUClick(); });
    // The indexes 1 to 7 are the type numbers themselves, as TP_RadioButton_TypeClick stores the
    // checked button's index in TP_Type.
    for (int i = 1; i <= 7; ++i)
      connect(PR->TP_Type[size_t(i)], &QRadioButton::clicked, this, [this] { TP_RadioButton_TypeClick(); });
    connect(PR->TP_StringAlignGrid->horizontalHeader(), &QHeaderView::sectionClicked, this,
            [this](int c) { TP_FixedColClick(c); });
    // Column 13 is the one that goes with TP_Sort 0, the starting sort.
    Load_Grid_Buttons(13);
    QTableWidget* g = PR->TP_StringAlignGrid;
    // Without mouse tracking Qt reports moves only while a button is held, and the hand cursor
    // would not follow the pointer. The filters go on the viewports because these, not the table
    // and header themselves, receive the mouse events.
    g->setMouseTracking(true);
    g->viewport()->setMouseTracking(true);
    g->viewport()->installEventFilter(this);
    g->horizontalHeader()->setMouseTracking(true);
    g->horizontalHeader()->viewport()->setMouseTracking(true);
    g->horizontalHeader()->viewport()->installEventFilter(this);
  }
}

// Watches the cells and the header. Returning false lets the grid handle the event as well, as for
// moves and left presses; returning true ends it here.
bool TKavoTopProcessesScreen::eventFilter(QObject* o, QEvent* e) {
  if (!PR) return QObject::eventFilter(o, e);
  QTableWidget* g = PR->TP_StringAlignGrid;
  const bool cells = o == g->viewport();
  // The room for the object column depends on the viewport's width, so it is worked out again at
  // each resize.
  if (cells && e->type() == QEvent::Resize) FitObjectColumn();
  const bool header = o == g->horizontalHeader()->viewport();
  if ((cells || header) && (e->type() == QEvent::MouseMove || e->type() == QEvent::MouseButtonPress)) {
    auto* me = static_cast<QMouseEvent*>(e);
    const QPoint at = me->position().toPoint();
    if (header) {
      if (e->type() == QEvent::MouseMove) {
        const int c = g->horizontalHeader()->logicalIndexAt(at);
        // The same four columns that TP_FixedColClick accepts and Load_Grid_Buttons underlines;
        // the three lists have to change together.
        const bool sorts = c == 8 || c == 9 || c == 11 || c == 13;
        g->horizontalHeader()->viewport()->setCursor(KavoHandCursor(sorts ? "HANDPOINTL" : ""));
      }
      // Header presses go on to the header, whose sectionClicked signal does the sorting.
      return false;
    }
    const QModelIndex ix = g->indexAt(at);
    // Row and column -1 stand for a point outside the cells; both mouse methods turn them away.
    const int row = ix.isValid() ? ix.row() : -1, col = ix.isValid() ? ix.column() : -1;
    if (e->type() == QEvent::MouseMove) {
      TP_StringAlignGridMouseMove(row, col);
      return false;
    }
    TP_StringAlignGridMouseDown(row, col, me->button(), me->globalPosition().toPoint());
    // A press of another button has been dealt with by the pop-up and is kept from the grid.
    return me->button() != Qt::LeftButton;
  }
  return QObject::eventFilter(o, e);
}

namespace {
// A cell has no item after clearContents or in a row without a process, so a null item reads as
// empty text.
QString CellOf(const QTableWidget* g, int row, int col) {
  const QTableWidgetItem* it = g->item(row, col);
  return it ? it->text().trimmed() : QString();
}
}  // namespace

void TKavoTopProcessesScreen::TP_StringAlignGridMouseMove(int row, int col) {
  if (!PR) return;
  QTableWidget* g = PR->TP_StringAlignGrid;
  // The hand shows just where a press has an effect: an empty CPU,Pin cell means the row holds no
  // process.
  const bool hand = row >= 0 && (col == 0 || col == 1) && !CellOf(g, row, 0).isEmpty();
  g->viewport()->setCursor(KavoHandCursor(hand ? "HANDPOINTLR" : ""));
}

void TKavoTopProcessesScreen::TP_StringAlignGridMouseDown(int row, int col, Qt::MouseButton button,
                                                          const QPoint& global) {
  // TP_Table is indexed by row further down and has 40 entries, hence the upper bound.
  if (!PR || row < 0 || row >= 40 || (col != 0 && col != 1)) return;
  QTableWidget* g = PR->TP_StringAlignGrid;
  const QString cpupin = CellOf(g, row, 0);
  if (cpupin.isEmpty()) return;
  QString name = CellOf(g, row, 1);
  // A process without a name, or with one of these three, is addressed by its cpu,pin: a row
  // "03,127" called $MONITOR is passed on as "03,127".
  if (name.isEmpty() || name == "$MONITOR" || name == "$VIRTUAL" || name == "$MSENGER") name = cpupin;
  bool ok = false;
  const int pri = CellOf(g, row, 5).toInt(&ok);
  // The first two characters of the cpu,pin text give the CPU, "03" for "03,127". A priority cell
  // that is no number gives 0.
  Std.Selected_Process = {name,
                          cpupin.left(2).trimmed(),
                          CellOf(g, row, 15),
                          CellOf(g, row, 2),
                          CellOf(g, row, 12),
                          CellOf(g, row, 16),
                          ok ? pri : 0};
  Std.Call("History_Save_Page", {"0"});
  // Class 3 marks a disk. The grid has no column for the class, so it is read from the table entry
  // of the same row.
  const bool disk = TP_Table[size_t(row)].Present && TP_Table[size_t(row)].Type == 3;
  if (button == Qt::LeftButton) {
    Std.Call(disk ? "Switch_Page_to_DF" : "Switch_Page_to_MP", {name});
    return;
  }
  if (!Std.SO) return;
  // The callbacks read Std.Selected_Process when an item is picked, not when the menu is built, so
  // it has to be filled before this point.
  const auto items = KavoPrepareProcessPopup(
      Std.SO->SO_PopupMenu, name, disk ? TKavoPopupRow::DiskTop : TKavoPopupRow::Process, Std.VadAru(), false,
      [this](const QString& routine) {
        KavoProcessPopupGo(Std.Selected_Process, routine,
                           [this](const QString& r, const QStringList& a) { Std.Call(r, a); });
      },
      [this](int action) {
        if (Std.Actions) Std.Actions->Open_Action(action);
      });
  if (Std.RegisterControl)
    for (QAction* a : items) Std.RegisterControl(a);
  Std.SO->SO_PopupMenu->popup(global);
}

void TKavoTopProcessesScreen::Enter(int) { Request("TP"); }

void TKavoTopProcessesScreen::Request(const QString&) {
  // Request_TP hands on Std.RefreshMs, so the settings are refreshed before it.
  Std.Refresh_Settings();
  Request_TP();
  Std.Absent_Changed();
  Std.Clear_No_Cpu();
}

void TKavoTopProcessesScreen::Leave(int) { Std.Delete_Request("TP"); }

void TKavoTopProcessesScreen::Clear(const QString&, const QStringList&) { Clear_Screen_TP(); }

// ------------------------------------------------------------ Top Processes

namespace {
// Out of range values fall back to a valid one: the unset type 0 becomes 1, as would 8.
int ReqType(int t) { return t >= 2 && t <= 7 ? t : 1; }
int ReqSort(int s) { return s >= 0 && s <= 4 ? s : 0; }
// Selections 16 and 17 have codes of their own; the others are sent as two digits, so 5 becomes
// "05".
QByteArray CpuSel(int c) { return c == 16 ? "FF" : c == 17 ? "FE" : QByteArray::number(c).rightJustified(2, '0'); }
}  // namespace

void TKavoTopProcessesScreen::Request_TP() {
  // The old entry is deleted before its id is overwritten, or it could no longer be reached
  // through Std.Id("TP").
  Std.Mc().UT_MsgCtrl_Delete(Std.Id("TP"));
  Std.Id("TP") = Std.Mc().UT_MsgCtrl_Add(PR ? PR->TP_Panel_Out : nullptr, nullptr, false, Std.RefreshMs, false,
                                [this](const QByteArray& r) { Process_TP(r); });
  // Three codes of two characters: with the starting values 16, 0 and 0 the body is "FF0100".
  QByteArray body = CpuSel(TP_Cpu) + TwoDigits(ReqType(TP_Type)).toLatin1() + TwoDigits(ReqSort(TP_Sort)).toLatin1();
  Std.Send("TP", 248, 381, body);
}

void TKavoTopProcessesScreen::Process_TP(const QByteArray& reply) {
  const TKavoTopReply t = KavoDecode381(reply);
  // The echo is compared with what was asked: an unset type selection is
  // asked as "01", so its answer is kept.
  if (!EchoAgrees(t.SortSel, TwoDigits(ReqSort(TP_Sort)).toLatin1()) ||
      !EchoAgrees(t.TypeSel, TwoDigits(ReqType(TP_Type)).toLatin1()) || !EchoAgrees(t.CpuSel, CpuSel(TP_Cpu)))
    return;
  const int n = t.Count;
  // All 40 entries are rewritten, so a shorter reply leaves no old rows: with a count of 12,
  // entries 12 to 39 become absent. A count above 40 fills just the 40.
  for (int i = 0; i < 40; ++i) {
    TP_Entry& e = TP_Table[size_t(i)];
    e.Present = i < n;
    e.Row = e.Present ? t.Rows[i] : QByteArray();
    e.Type = e.Present ? int(KavoInt(e.Row, ROW268::CLASS.offset, ROW268::CLASS.width)) : 1;
  }
  Display_TP_Processes(n == 0);
}

void TKavoTopProcessesScreen::Display_TP_Processes(bool none_found) {
  if (!PR) return;
  QTableWidget* g = PR->TP_StringAlignGrid;
  QStringList rows;
  // The grid owns the new item and deletes the one it replaces; the returned pointer lets the
  // caller colour it.
  auto set = [&](int row, int col, const QString& t, const QString& hint = QString()) {
    auto* it = new QTableWidgetItem(t);
    if (!hint.isEmpty()) it->setToolTip(hint);
    g->setItem(row, col, it);
    return it;
  };
  for (int i = 0; i < 40; ++i) {
    const TP_Entry& e = TP_Table[size_t(i)];
    if (!e.Present) {
      // Setting a null item removes the old one, after which the mouse methods take the row as
      // empty.
      for (int c = 0; c < 18; ++c) g->setItem(i, c, nullptr);
      continue;
    }
    TKavoTopRow t = KavoDecodeRow548(e.Row);
    QString tail = "\r\n\r\nLeft-click to jump to Disk File Measurement if a Disk Name\r\nLeft-click to jump to Process "
                   "Detail Measurement for any other type\r\nRight-click to display Actions Menu";
    set(i, 0, t.Cpu + "," + t.Pin, "CPU,Pin" + tail);
    set(i, 1, t.Name, "Process Name" + tail);
    set(i, 2, t.UserId);
    set(i, 17, t.Login);
    set(i, 3, t.Backup ? "B" : "");
    const auto field = [&e](const WIRE_FIELD& f) { return e.Row.mid(f.offset, f.width); };
    // Compares the two priority fields as raw bytes. Equal ones keep the normal text colour; a
    // changed priority is olive for a disk and red for other types.
    QColor pc = field(ROW268::INITIAL_PRIORITY) == field(ROW268::PRIORITY) ? Q(clWindowText)
                : e.Type == 3                                             ? QColor(128, 128, 0)
                                                                          : Qt::red;
    set(i, 4, t.InitPri)->setForeground(pc);
    set(i, 5, t.CurPri)->setForeground(pc);
    set(i, 6, t.PType == '1' ? "G" : t.PType == '2' ? "O" : "?");
    const QString object = t.PType == '2' ? t.OssPath : t.Object;
    set(i, 12, object, object.trimmed());  // the whole name also where the column is cut
    set(i, 7, t.Priv ? "P" : "");
    set(i, 8, t.Faulting ? "F" : "");
    set(i, 9, t.Ready ? "R" : "");
    set(i, 10, t.Inspect ? "I" : "");
    set(i, 11, t.Mem + " ");
    set(i, 13, t.Busy);
    set(i, 14, "");
    set(i, 15, t.HomeTerm);
    set(i, 16, t.Ancestor);
    // The items must exist by now, since item() returns null for a cell that was not set.
    for (int c : {4, 5, 11, 13}) g->item(i, c)->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    QStringList cells;
    for (int c = 0; c < 18; ++c) cells << (g->item(i, c) ? g->item(i, c)->text().trimmed() : QString());
    rows << cells.join(';');
  }
  PR->TP_RzPanel_NotFound->setVisible(none_found);
  PR->TP_RzPanel_NotFound->raise();
  // The present rows as one string, cells parted by ";" and rows by "|".
  g->setProperty("kavoRows", rows.join('|'));
  g->resizeColumnsToContents();  // every text whole
  // Taken after the columns are sized to their texts and before FitObjectColumn narrows this one;
  // in another order the full width would be lost.
  object_width_ = g->columnWidth(12);
  FitObjectColumn();
  g->viewport()->update();
}

void TKavoTopProcessesScreen::FitObjectColumn() {
  // The object file name (a long OSS path) gives way first: the busy
  // figure and its bar stay inside the grid's view; the whole name is
  // the cell's hint.
  QTableWidget* g = PR->TP_StringAlignGrid;
  if (object_width_ <= 0) object_width_ = g->columnWidth(12);
  if (!g->isVisible()) return;  // its view has its size once shown
  int others = 0;
  // Columns 15 to 17 are not counted and may lie beyond the view's right edge.
  for (int c = 0; c <= 14; ++c)
    if (c != 12) others += g->columnWidth(c);
  const int room = g->viewport()->width() - others;
  // With a full width of 200, a room of 150 gives 150 and a room of 50 gives the least width, 80.
  // A full width of 60 stays 60 even when the room is 50.
  const int w = std::max(std::min(object_width_, 80), std::min(object_width_, room));
  if (g->columnWidth(12) != w) g->setColumnWidth(12, w);
}

void TKavoTopProcessesScreen::TP_RadioButton_CPUClick() {
  if (!PR) return;
  for (int i = 0; i < 18; ++i)
    if (PR->TP_RadioButton[size_t(i)]->isChecked()) TP_Cpu = i;
  UT_SetWidgetColors(PR->TP_Panel_Out, clBtnFace, clWindowText);
  // The rows of the former selection go at once instead of standing until the reply comes.
  PR->TP_StringAlignGrid->clearContents();
  Request_TP();
}

void TKavoTopProcessesScreen::TP_RadioButton_TypeClick() {
  if (!PR) return;
  Load_Grid_Buttons(13);
  UT_SetWidgetColors(PR->TP_Panel_Out, clBtnFace, clWindowText);
  PR->TP_StringAlignGrid->clearContents();
  // Type 1 holds when none of the buttons 2 to 7 is checked. A new type also returns to sort 0,
  // matching the mark on column 13 set above.
  TP_Type = 1;
  for (int i = 2; i <= 7; ++i)
    if (PR->TP_Type[size_t(i)]->isChecked()) TP_Type = i;
  TP_Sort = 0;
  Request_TP();
}

void TKavoTopProcessesScreen::TP_FixedColClick(int col) {
  if (!PR || (col != 8 && col != 9 && col != 11 && col != 13)) return;
  UT_SetWidgetColors(PR->TP_Panel_Out, clBtnFace, clWindowText);
  PR->TP_StringAlignGrid->clearContents();
  // The entries are reset together with the cells, so no old type or row data outlives the change
  // of sort.
  for (TP_Entry& e : TP_Table) e = TP_Entry{};
  Load_Grid_Buttons(col);
  // Column 8 (faulting) asks for sort 4, 9 (ready) for 3, 11 (memory) for 1 and 13 (busy) for 0.
  TP_Sort = col == 8 ? 4 : col == 9 ? 3 : col == 11 ? 1 : 0;
  Request_TP();
}

void TKavoTopProcessesScreen::Load_Grid_Buttons(int col) {
  if (!PR) return;
  QTableWidget* g = PR->TP_StringAlignGrid;
  for (int c = 0; c < g->columnCount(); ++c) {
    QTableWidgetItem* h = g->horizontalHeaderItem(c);
    if (!h) continue;
    QFont f = h->font();
    // Underlining shows which headers can be clicked; bold and the lighter background show the one
    // in use.
    f.setUnderline(c == 8 || c == 9 || c == 11 || c == 13);
    f.setBold(c == col);
    h->setFont(f);
    h->setBackground(c == col ? Q(clBtnHighlight) : Q(clBtnFace));
  }
  g->setProperty("kavoHighlighted", col);
}

// Resets the sort and its header mark. The CPU and type selections, the rows and the pending
// request stay as they are.
void TKavoTopProcessesScreen::Clear_Screen_TP() {
  TP_Sort = 0;
  Load_Grid_Buttons(13);
}
