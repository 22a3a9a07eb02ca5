// The OSS pages (CPU Info, Name Servers and their charts): the screen, its
// hooks, the CPU Info and Name Server grids with their rated switches and
// drill-downs. The charts are in kavo_oss_charts.cpp.

#include "client/screens/kavo_oss.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QCursor>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QToolTip>
#include <QVBoxLayout>
#include <algorithm>
#include <utility>
#include <qcustomplot.h>

#include "client/screens/kavo_chart3d.h"
#include "client/screens/kavo_colors.h"
#include "client/screens/kavo_std_requests.h"
#include "client/screens/kavo_screen_fields.h"
#include "client/views/kavo_views.h"
#include "server/wire/layouts/wire_layouts.h"

using namespace kavo_screens;

// Registers this screen in std_.Oss and installs a global CPU state source. Both point back at
// this object, so the destructor has to take them down again.
TKavoOssScreen::TKavoOssScreen(TKavoStdRequests& std_req, QObject* parent) : QObject(parent), std_(std_req) {
  std_.Oss = this;
  // A CPU number outside 0 to 15 gets state 0, so callers need no range test of their own.
  KavoCpuStateSource() = [this](int cpu) { return cpu >= 0 && cpu < 16 ? std_.G_CpuData[size_t(cpu)].State : 0; };
  // Colours run from 0 to 16, one index more than the CPU states: 16 has a colour here, although
  // CpuUp answers false for it.
  ChartColor = [this](int cpu) { return cpu >= 0 && cpu < 17 ? std_.Cpu_Colors[size_t(cpu)] : clBtnFace; };
  BuildCharts();
}

TKavoOssScreen::~TKavoOssScreen() {
  // std_ is touched only while std_alive_ holds, and Oss is reset only if it still names this
  // screen, so another one registered since stays in place.
  if (std_alive_ && std_.Oss == this) std_.Oss = nullptr;
  KavoCpuStateSource() = nullptr;
  delete OCH_Page;
  delete OCN_Page;
  // Boxes handed in through UseRatedBoxes belong to the caller and are left alone.
  if (own_boxes_) {
    delete OC_CheckBox_Rated;
    delete ON_CheckBox_Rated;
  }
}

TFrKavoGrid* TKavoOssScreen::Frame(const char* kind) const { return Views ? Views->Frame(kind) : nullptr; }

QColor TKavoOssScreen::CpuColor(int cpu) const { return Q(ChartColor(cpu)); }

// The range is tested before the array is read, so 16 or -1 is simply not up. State 5 counts as
// not up, as do the states Stateless accepts.
bool TKavoOssScreen::CpuUp(int cpu) const {
  if (cpu < 0 || cpu > 15) return false;
  const int s = std_.G_CpuData[size_t(cpu)].State;
  return !Stateless(s) && s != 5;
}

void TKavoOssScreen::UseRatedBoxes(QCheckBox* oc, QCheckBox* on) {
  // Boxes made by an earlier call go before the pointers are overwritten, or they would leak.
  if (own_boxes_) {
    delete OC_CheckBox_Rated;
    delete ON_CheckBox_Rated;
  }
  own_boxes_ = !oc || !on;
  OC_CheckBox_Rated = oc ? oc : new QCheckBox;
  ON_CheckBox_Rated = on ? on : new QCheckBox;
  OC_CheckBox_Rated->setObjectName("OC_CheckBox_Rated");
  ON_CheckBox_Rated->setObjectName("ON_CheckBox_Rated");
  for (QCheckBox* b : {OC_CheckBox_Rated, ON_CheckBox_Rated}) {
    b->setText("Rated Values");
    b->setChecked(!NonRatedDefault());
  }
  // clicked follows the user's action and not setChecked, so code that sets a box must also choose
  // the grid's cell set itself.
  connect(OC_CheckBox_Rated, &QCheckBox::clicked, this, &TKavoOssScreen::OC_CheckBox_RatedClick);
  connect(ON_CheckBox_Rated, &QCheckBox::clicked, this, &TKavoOssScreen::ON_CheckBox_RatedClick);
}


// ------------------------------------------------------------ hooks

void TKavoOssScreen::Enter(int page) {
  // The name servers' last answer that came while neither of their pages
  // showed.
  if (page == 54 || page == 56) Display_ON_KavoGrid();
  // Name Servers needs just its own request and returns before std_.Enter.
  if (page == 54) {
    Request_ON();
    return;
  }
  // 53, 55, 56: the standard requests again; the CPU Info rows and the CPU
  // Charts bars of the replies that came while their page was not shown.
  if (page == 53) Display_OC_Due();
  if (page == 55) Display_OCH_Due();
  std_.Enter(page);
  if (page == 56) Display_OCN_Chart();
}

void TKavoOssScreen::Leave(int page) {
  if (page == 54) std_.Delete_Request("ON");
}

void TKavoOssScreen::Clear(const QString& code, const QStringList&) {
  if (code == "OC") Clear_Screen_OC();
  if (code == "ON") Clear_Screen_ON();
}

void TKavoOssScreen::SystemChanged() { G_OSS_Pipe = {}; }

// Fills whatever still waits, whichever page shows: the routines called here test for waiting
// data, not for the current page.
void TKavoOssScreen::Settle() {
  Display_OC_Due();
  Display_OCH_Due();
  Display_ON_KavoGrid();
}

// ------------------------------------------------------------ CPU Info

void TKavoOssScreen::Display_OC_KavoGrid(int cpu) {
  TFrKavoGrid* f = Frame("OC");
  // A call refused here leaves no mark, so that CPU is not filled later on its account.
  if (!f || !TimersReady() || cpu < 0 || cpu > 15) return;
  // Off its page the figures wait in the CPU's record: its row is filled
  // when the page shows.
  oc_due_ |= 1u << cpu;
  // Repeated replies for one CPU set the same bit: two for CPU 3 both give 8, and the row is
  // filled once from the record as it then stands.
  if (CurrentPage() == 53) Display_OC_Due();
}

void TKavoOssScreen::Display_OC_Due() {
  TFrKavoGrid* f = Frame("OC");
  // Without a frame the marks are kept for a later call.
  if (!f || !oc_due_) return;
  // Takes the marks and empties the mask in one step. A value of 5, for instance, means CPUs 0 and
  // 2.
  const unsigned due = std::exchange(oc_due_, 0u);
  TKavoGrid* g = f->Grid;
  g->viewport()->setCursor(Qt::WaitCursor);
  // No pending messages are let through: the refill runs with redrawing off.
  g->setUpdatesEnabled(false);
  for (int cpu = 0; cpu < 16; ++cpu) {
    if (!(due & (1u << cpu))) continue;
    const QByteArray& rec = std_.G_CpuData[size_t(cpu)].Oss_Cpu;
    const QString mine = QString::number(cpu);
    // The row is found by the CPU number in column 0 and not by position, since sorting can move
    // CPU 3 away from row 4.
    for (int r = 1; r < g->RowCount(); ++r)
      if (g->GetCellSetPri(0, r).trimmed() == mine) Views->KavoGrid_LoadRow("OC", r, rec, int(rec.size()));
  }
  g->AdjustColWidths();
  g->AdjustRowHeights();
  // Rows with nothing in column 1 are hidden; after a clear all sixteen show until the first fill
  // comes through here.
  for (int r = 1; r < g->RowCount(); ++r) g->SetHideRow(r, g->GetCellSetPri(1, r).isEmpty());
  g->SetSelectedCellColor(g->GetFilterInUse(0) ? clBtnHighlight : clBtnFace);
  g->viewport()->unsetCursor();
  g->setUpdatesEnabled(true);
  g->Repaint();
}

void TKavoOssScreen::Display_OC_Charts(int cpu) {
  if (cpu < 0 || cpu > 15) return;
  och_due_ |= 1u << cpu;
  if (CurrentPage() == 55) Display_OCH_Due();
}

void TKavoOssScreen::Display_OCH_Due() {
  // The charts keep their own mask, apart from the grid's, because the two pages are shown at
  // different times and each must catch up by itself.
  const unsigned due = std::exchange(och_due_, 0u);
  for (int cpu = 0; cpu < 16; ++cpu) {
    if (!(due & (1u << cpu))) continue;
    Display_OC_OSS2D(cpu);
    Display_OC_OSS3D(cpu);
    Display_OC_Misc(cpu);
  }
}

void TKavoOssScreen::Clear_Screen_OC() {
  std_.Delete_Request("Std2");
  std_.Absent_Changed();  // the rows of the CPUs not present too
  // Marks left standing would refill the cleared grid the next time the page is entered.
  oc_due_ = 0;
  TFrKavoGrid* f = Frame("OC");
  if (OC_CheckBox_Rated) OC_CheckBox_Rated->setChecked(!NonRatedDefault());
  // Without a frame the request, the marks and the box have still been reset.
  if (!f) return;
  TKavoGrid* g = f->Grid;
  g->setUpdatesEnabled(false);
  g->ResetGrid();
  // One heading row and sixteen CPUs: row r stands for CPU r - 1, so row 17 would be past the end.
  g->SetRowCount(17);
  for (int r = 1; r < 17; ++r) {
    // The number goes into all three cell sets, so it stays visible whichever is in use;
    // Display_OC_Due finds its rows by the primary one.
    g->SetCellSetPri(0, r, QString::number(r - 1));
    g->SetCellSetSec(0, r, QString::number(r - 1));
    g->SetCellSetAll(0, r, QString::number(r - 1));
    g->SetAlignCell(0, r, g->GetAlignCol(0));
    // Undoes the hiding done by Display_OC_Due.
    g->SetHideRow(r, false);
  }
  g->AdjustColWidths();
  g->AdjustRowHeights();
  // Set here because setChecked above does not run OC_CheckBox_RatedClick.
  g->SetCellSetInUse(OC_CheckBox_Rated && OC_CheckBox_Rated->isChecked() ? 1 : 2);
  f->SortAscending(0);
  g->setUpdatesEnabled(true);
}

void TKavoOssScreen::OC_CheckBox_RatedClick() {
  // Only switches between cell sets already loaded; nothing is requested again.
  if (TFrKavoGrid* f = Frame("OC")) f->Grid->SetCellSetInUse(OC_CheckBox_Rated->isChecked() ? 1 : 2);
}

// ------------------------------------------------------------ Name Servers

int TKavoOssScreen::ON_Count() const { return Views ? Views->Rec_Count("ON") : 0; }

void TKavoOssScreen::Request_ON() {
  std_.Refresh_Settings();
  TKavoMsgCtrl& mc = std_.Mc();
  // The former control goes before its id is overwritten, as the id is the handle for deleting it.
  mc.UT_MsgCtrl_Delete(std_.Id("ON"));
  std_.Id("ON") =
      mc.UT_MsgCtrl_Add(nullptr, nullptr, false, std_.RefreshMs, false, [this](const QByteArray& r) { Process_ON(r); });
  std_.Send("ON", 314, 328);
}

// Collects one answer block by block: 'T' starts it, stream flag '2' ends it, and blocks between
// are stored. An error reply returns before anything stored or shown is changed.
void TKavoOssScreen::Process_ON(const QByteArray& reply) {
  const QByteArray r = UT_LoadLocalBuffer(reply, L328::LENGTH);
  if (r[kavo::kHdrErrorIndicator] == '2') return;
  TFrKavoGrid* f = Frame("ON");
  if (!f) return;
  // Drops records left from an answer that never reached its last block, so two answers cannot
  // mix.
  if (r[kavo::kHdrFirstResponse] == 'T') Views->Rec_Clear("ON");
  if (r[kavo::kHdrFlagStream] != '2') {
    Views->UT_KavoGrid_SaveRecord(f, r);
    return;
  }
  // The last block: its own data are not shown. An answer of no records
  // leaves the grid as it was.
  const int n = ON_Count();
  if (n > 0 && TimersReady()) {
    // A newer complete answer replaces one still waiting; they are not added together.
    on_due_.clear();
    for (int i = 0; i < n; ++i) on_due_ << Views->Rec("ON", i);
    // Off its pages the answer waits: the grid is filled when Name Servers
    // or their charts show, or when the grid is read from outside.
    if (CurrentPage() == 54 || CurrentPage() == 56) Display_ON_KavoGrid();
  }
  // The records now live on in on_due_, so the store is emptied for the next answer.
  Views->Rec_Clear("ON");
}

void TKavoOssScreen::Display_ON_KavoGrid() {
  TFrKavoGrid* f = Frame("ON");
  const int n = int(on_due_.size());
  // With nothing waiting the grid stays as it is, so callers need not check first.
  if (!f || n == 0) return;
  const QList<QByteArray> recs = std::exchange(on_due_, {});
  TKavoGrid* g = f->Grid;
  g->viewport()->setCursor(Qt::WaitCursor);
  g->setUpdatesEnabled(false);
  // Kept over the refill, so that a refresh does not move the user's view sideways.
  const int hscroll = g->horizontalScrollBar()->value();
  g->ClearData();
  g->SetRowCount(1 + n);
  // Row 0 is the heading: three records make four rows and fill 1 to 3.
  for (int i = 0; i < n; ++i) Views->KavoGrid_LoadRow("ON", i + 1, recs[i], int(recs[i].size()));
  g->AdjustColWidths();
  g->AdjustRowHeights();
  g->UpdateSortFilter();
  // Back to the first data row when the top row lies past the records.
  if (g->rowAt(0) + 1 > n) g->verticalScrollBar()->setValue(0);
  g->horizontalScrollBar()->setValue(hscroll);
  g->SetSelectedCellColor(g->GetFilterInUse(0) ? clBtnHighlight : clBtnFace);
  g->viewport()->unsetCursor();
  g->setUpdatesEnabled(true);
  g->Repaint();
  if (CurrentPage() == 56) Display_OCN_Chart();
}

void TKavoOssScreen::Clear_Screen_ON() {
  std_.Delete_Request("ON");
  if (ON_CheckBox_Rated) ON_CheckBox_Rated->setChecked(!NonRatedDefault());
  if (Views) Views->Rec_Clear("ON");
  // Both the half-received records and a complete answer still waiting must go, or the next Enter
  // would bring old rows back.
  on_due_.clear();
  if (TFrKavoGrid* f = Frame("ON")) {
    f->Grid->ResetGrid();
    f->Grid->SetCellSetInUse(ON_CheckBox_Rated && ON_CheckBox_Rated->isChecked() ? 1 : 2);
    f->SortAscending(0);
  }
}

void TKavoOssScreen::ON_CheckBox_RatedClick() {
  if (TFrKavoGrid* f = Frame("ON")) f->Grid->SetCellSetInUse(ON_CheckBox_Rated->isChecked() ? 1 : 2);
}

void TKavoOssScreen::ON_KavoGridGridMouseDown(TFrKavoGrid* f, Qt::MouseButton button, int x, int y) {
  // Any press hides the pop-ups, even one that does nothing else.
  if (HidePopups) HidePopups();
  const QPoint cell = f->CellAt(x, y);
  // The column is tested by its id, not its position on the grid.
  if (button != Qt::LeftButton || cell.y() < 1 || f->Grid->IdColGet(cell.x()) != 0) return;
  const QString name = f->Grid->Cells(cell.x(), cell.y()).trimmed();
  if (!name.isEmpty()) std_.Call("Switch_Page_to_MP", {name});
}

void TKavoOssScreen::ON_KavoGridGridMouseMove(TFrKavoGrid* f, int x, int y) {
  const QPoint cell = f->CellAt(x, y);
  TKavoGrid* g = f->Grid;
  if (cell.y() < 1) return;
  // The name comes from the row's first column, whichever cell the mouse is over; a row without a
  // name gets no hint.
  const QString name = g->GetCellSetPri(0, cell.y()).trimmed();
  if (name.isEmpty()) return;
  // The cursor is reset first, so moving from the name column to another cell of a named row takes
  // the hand away.
  g->viewport()->unsetCursor();
  g->viewport()->setProperty("KavoCursor", 0);
  if (g->IdColGet(cell.x()) == 0) {
    g->viewport()->setCursor(Qt::PointingHandCursor);
    g->viewport()->setProperty("KavoCursor", 6);
    g->SetHintCell(cell.x(), cell.y(),
                   "Name Server " + name + "\r\n\r\nLeft-click to display Process Detail for this Name Server");
  }
}

