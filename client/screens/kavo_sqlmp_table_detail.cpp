// The SQL/MP Table Detail screen: its chained requests and the boxes and grid they fill.
#include "client/screens/kavo_sqlmp_screens.h"
#include "client/net/kavo_wire.h"
#include "client/screens/kavo_sqlmp_parts.h"
#include "server/wire/layouts/wire_layouts.h"

using namespace kavo_sqlmp_parts;

// ------------------------------------------------------------ table detail

namespace {
// Fetches everything known about one catalog table in five chained requests and shows each answer
// in its own grid. All five share the slot of the SQTD control: Send replaces the slot, and each
// Process method starts the next request when its end block arrives. The two single-record answers
// wait in base_ and table_, partitions and indexes in the record lists of F.Views(), and usages in
// their grid's own data. Name and Object_Name must be set, through TakeNames, before Request_SQTDB
// starts the chain. An error block, a table not found or the last answer leads to End, which drops
// the slot and emits ChainDone.
struct DetailGrid {
  const char *Kind, *Box, *Panel, *Caption;
  QRect At;
};
// The order matters: the constructor puts entry 0 straight on the page and the rest inside the
// scroll box, so their positions count from different parents.
const DetailGrid kDetailGrids[] = {
    {"SQTDB", "SQTD_RzGroupBox_BaseTable", "SQTDB_Panel_BaseTable", "Base Table", {2, 2, 765, 80}},
    {"SQTDT", "SQTD_RzGroupBox_Table", "SQTD_Panel_Table", "Table", {0, 0, 745, 80}},
    // The partitions a little lower than the others: the scroll box then
    // shows the first row of the indexes too, not cut under its edge.
    {"SQTDP", "SQTD_RzGroupBox_Partitions", "SQTD_Panel_Partitions", "Partitions", {0, 82, 745, 110}},
    {"SQTDI", "SQTD_RzGroupBox_Indexes", "SQTD_Panel_Indexes", "Indexes", {0, 194, 745, 124}},
    {"SQTDU", "SQTD_RzGroupBox_Usages", "SQTD_Panel_Usages", "Program Usages", {0, 320, 745, 124}},
};
}  // namespace

TKavoSqlTableDetail::TKavoSqlTableDetail(TForm_KAVO& form, QObject* parent) : QObject(parent), F(form) {
  setObjectName("SQTD_Screen");
  QWidget* page = F.GridHost("SQLMP_TabSheet_TableDetail");
  // Without the tab sheet the controls go on the main form itself, so the pointers below are still
  // set.
  if (!page) page = &F;
  Group(F, page, kDetailGrids[0].Box, kDetailGrids[0].Panel, kDetailGrids[0].Caption, kDetailGrids[0].At);
  SQTD_ScrollBox = Place(F, new QScrollArea(page), "SQTD_ScrollBox", 2, 84, 765, 250);
  auto* inner = new QWidget;
  inner->setObjectName("SQTD_ScrollBox_Contents");
  // The last box ends at 320 + 124 = 444, so a height of 446 holds all four. A new box further
  // down needs a larger value here, or it is cut off.
  inner->setMinimumSize(745, 446);
  for (size_t i = 1; i < std::size(kDetailGrids); ++i) {
    const DetailGrid& d = kDetailGrids[i];
    Group(F, inner, d.Box, d.Panel, d.Caption, d.At);
  }
  SQTD_ScrollBox->setWidget(inner);
  const int top = 358;
  Label(page, "Catalog ", 4, top, 50);
  SQTD_RzComboBox_Catalog = Place(F, UpperCombo(page), "SQTD_RzComboBox_Catalog", 56, top, 170, 22);
  SQTD_RzComboBox_Catalog->setToolTip("Select Catalog");
  Label(page, "Full TableName", 228, top, 92);
  SQTD_RzComboBox_Table = Place(F, UpperCombo(page), "SQTD_RzComboBox_Table", 322, top, 220, 22);
  SQTD_RzComboBox_Table->setToolTip("Select Table");
  SQTD_RzBmpButton_Locate = Place(F, new QPushButton("...", page), "SQTD_RzBmpButton_Locate", 544, top, 24, 22);
  SQTD_RzBmpButton_Locate->setToolTip("Locate Table");
  connect(SQTD_RzBmpButton_Locate, &QPushButton::clicked, this,
          [this] { KavoFileLocator(F).File_RzBmpButton_LocateClick(); });
  const Controls c = MakeControls(F, page, "SQTD", 572, top);
  SQTD_RzButton_Connect = c.Connect;
  SQTD_RzPanel_Connect = c.Lamp;
  SQTD_Panel_Out = c.Out;
  SQTD_Panel_Status = c.Status;
  SQTD_Button_Clear = c.Clear;
  F.RegisterControl(this);
  connect(SQTD_RzButton_Connect, &QPushButton::clicked, this, [this] { SQTD_RzButton_ConnectClick(); });
  connect(SQTD_Button_Clear, &QPushButton::clicked, this, [this] { Clear_Screen_SQTD(); });
  Connect_Button_State_SQTD(0);
}

// Compares the whole trimmed text, and one bad name is enough: "$DATA.CAT" with "*" is refused,
// while a narrower pattern such as "$DATA.SUB.T*" passes.
bool TKavoSqlTableDetail::Refused(const QString& catalog, const QString& table) {
  static const QStringList kCatalogs{"", "*", "$*", "$*.*"}, kTables{"", "*", "$*", "$*.*", "$*.*.*"};
  return kCatalogs.contains(catalog.trimmed()) || kTables.contains(table.trimmed());
}

void TKavoSqlTableDetail::Connect_Button_State_SQTD(int state) { F.Connect_Button_State("SQTD", state); }

// On refusal Name and Object_Name keep the values they had.
bool TKavoSqlTableDetail::TakeNames() {
  const QString c = SQTD_RzComboBox_Catalog->currentText().trimmed(),
                t = SQTD_RzComboBox_Table->currentText().trimmed();
  if (Refused(c, t)) return false;
  Name = c;
  Object_Name = t;
  return true;
}

void TKavoSqlTableDetail::SQTD_RzButton_ConnectClick() {
  if (!SQTD_RzButton_Connect->isEnabled()) return;
  // Read before the clearing below, which empties both combos; the texts are then put back for
  // TakeNames to read.
  const QString c = SQTD_RzComboBox_Catalog->currentText().trimmed(),
                t = SQTD_RzComboBox_Table->currentText().trimmed();
  // A pattern that would list everything does nothing at all.
  if (Refused(c, t)) return;
  Clear_Screen_SQTD();
  SQTD_RzComboBox_Catalog->setEditText(c);
  SQTD_RzComboBox_Table->setEditText(t);
  TakeNames();
  for (QComboBox* box : {SQTD_RzComboBox_Catalog, SQTD_RzComboBox_Table}) {
    // The text is held across the save and set again, so the box goes on showing the name as asked
    // whatever the save does to its items.
    const QString x = box->currentText();
    F.UT_Save_Item_NoWild(box, true);
    box->setEditText(x);
  }
  SQTD_ScrollBox->verticalScrollBar()->setValue(0);
  F.RzButton_ConnectClick(F.CtrlOf("SQTD"), [this] { Request_SQTDB(); },
                          [this](int s) { Connect_Button_State_SQTD(s); });
}

// Sends one step of the chain. The size is the record length of this step's reply, and each block
// is brought to it by UT_LoadLocalBuffer before the handler reads fields at fixed offsets.
void TKavoSqlTableDetail::Send(int code, char usage, int size, void (TKavoSqlTableDetail::*reply)(const QByteArray&)) {
  TKavoMsgCtrl& mc = F.Session().MsgCtrl();
  Ctrl_def& c = F.CtrlOf("SQTD");
  // One step outstanding at a time: whatever of the step before still
  // arrives goes with its slot.
  mc.UT_MsgCtrl_Delete(c.Id);
  // The slot has to exist before the request is built, because its new id is written into the
  // request.
  c.Id = mc.UT_MsgCtrl_Add(SQTD_Panel_Out, SQTD_Panel_Status, false, 0, false,
                           [this, reply, size](const QByteArray& b) { (this->*reply)(UT_LoadLocalBuffer(b, size)); });
  Chain << QString::number(code);
  setProperty("kavoChain", Chain.join(' '));  // the automation hook reads the chain so far
  mc.UT_MsgCtrl_Send_Msg(KavoSqlmpListRequest(code, c.Id, Name, Object_Name, usage));
}

void TKavoSqlTableDetail::Request_SQTDB() {
  // The timer puts the button state back only after the calling click code has returned to the
  // event loop, so nothing that code still sets can override it.
  if (Name.isEmpty() || Object_Name.isEmpty()) {
    // A drill-down whose names were refused: nothing is asked.
    QTimer::singleShot(0, this, [this] { Connect_Button_State_SQTD(0); });
    return;
  }
  for (const DetailGrid& g : kDetailGrids) F.UT_KavoGrid_Create(g.Kind);
  Chain.clear();
  // An empty base_ is how Process_SQTDB knows that no record has come yet; a record left from an
  // earlier table would be shown for this one.
  base_.clear();
  Send(310, '0', 388, &TKavoSqlTableDetail::Process_SQTDB);
}
void TKavoSqlTableDetail::Request_SQTDT() {
  table_.clear();
  Send(309, '0', 406, &TKavoSqlTableDetail::Process_SQTDT);
}
void TKavoSqlTableDetail::Request_SQTDP() {
  F.Views().Rec_Clear("SQTDP");
  Send(312, '0', 3362, &TKavoSqlTableDetail::Process_SQTDP);
}
void TKavoSqlTableDetail::Request_SQTDI() {
  F.Views().Rec_Clear("SQTDI");
  Send(313, '0', 432, &TKavoSqlTableDetail::Process_SQTDI);
}
// The one step that passes usage type '1'; the others pass '0', which their requests do not use.
void TKavoSqlTableDetail::Request_SQTDU() { Send(316, '1', 394, &TKavoSqlTableDetail::Process_SQTDU); }

void TKavoSqlTableDetail::Collected() { KavoStatusText(SQTD_Panel_Status, " data collected " + Now(F), false); }

// The slot goes first, so a listener that starts a new chain on ChainDone does not have its fresh
// slot deleted here.
void TKavoSqlTableDetail::End() {
  F.Session().MsgCtrl().UT_MsgCtrl_Delete(F.CtrlOf("SQTD").Id);
  emit ChainDone();
}

// Each step keeps what it receives and starts the next step only at the end
// of its answer. An error block ends the chain: the server's text stays in
// the status panel (the request layer shows it in red) and the grids keep
// what earlier steps filled.
void TKavoSqlTableDetail::Process_SQTDB(const QByteArray& rec) {
  // The button is released with the first block of the first answer, not at the end of the chain.
  // A new click during the later steps is therefore possible, and clears the slot of the running
  // chain.
  Connect_Button_State_SQTD(0);
  if (rec[kavo::kHdrErrorIndicator] == '2') {
    End();
    return;
  }
  // A stream flag of '2' marks the end block, which carries no record. Any other block is a
  // record, and only the first one is kept.
  if (rec[kavo::kHdrFlagStream] != '2') {
    if (base_.isEmpty()) base_ = rec;
    return;
  }
  // A missing base table is only reported; the chain still goes on to 309. A missing table in the
  // next step does end it.
  if (base_.isEmpty()) {
    KavoStatusText(SQTD_Panel_Status, " Base Table Not Found", false);
  } else {
    Collected();
    Display_SQTD_One("SQTDB", base_);
  }
  Request_SQTDT();
}

void TKavoSqlTableDetail::Process_SQTDT(const QByteArray& rec) {
  if (rec[kavo::kHdrErrorIndicator] == '2') {
    End();
    return;
  }
  if (rec[kavo::kHdrFlagStream] != '2') {
    if (table_.isEmpty()) table_ = rec;
    return;
  }
  if (table_.isEmpty()) {
    // No table: nothing more is asked for.
    if (TFrKavoGrid* g = F.Views().Frame("SQTDT")) g->CountsNoneFound();
    End();
    return;
  }
  Collected();
  Display_SQTD_One("SQTDT", table_);
  Request_SQTDP();
}

void TKavoSqlTableDetail::Process_SQTDP(const QByteArray& rec) { Process_SQTDL("SQTDP", rec); }
void TKavoSqlTableDetail::Process_SQTDI(const QByteArray& rec) { Process_SQTDL("SQTDI", rec); }

// Shared by 312 and 313: blocks are collected under the kind's name, then shown together when the
// end block comes.
void TKavoSqlTableDetail::Process_SQTDL(const QString& kind, const QByteArray& rec) {
  TFrKavoGrid* g = F.Views().Frame(kind);
  if (!g) return;
  if (rec[kavo::kHdrErrorIndicator] == '2') {
    End();
    return;
  }
  if (rec[kavo::kHdrFirstResponse] == 'T') F.Views().Rec_Clear(kind);
  if (rec[kavo::kHdrFlagStream] != '2') {
    // An index record whose key tag is zero or not a number is left out: "0" is dropped, "17" is
    // kept.
    if (kind == "SQTDI") {
      bool ok = false;
      const long long tag = rec.mid(L313::KEY_TAG.offset, L313::KEY_TAG.width).trimmed().toLongLong(&ok);
      if (!ok || tag == 0) return;
    }
    F.Views().UT_KavoGrid_SaveRecord(g, rec);
    return;
  }
  Collected();
  if (F.Views().Rec_Count(kind) <= 0) g->CountsNoneFound();
  // Also runs for an empty list, so that old rows leave the grid. The records may be cleared only
  // afterwards, since the display reads them.
  Display_SQTD_List(kind);
  F.Views().Rec_Clear(kind);
  if (kind == "SQTDP")
    Request_SQTDI();
  else
    Request_SQTDU();
}

// Usages are saved into the grid's own data, so the count comes from mData() and not from
// Rec_Count. This is the last step, and its end block closes the chain.
void TKavoSqlTableDetail::Process_SQTDU(const QByteArray& rec) {
  TFrKavoGrid* g = F.Views().Frame("SQTDU");
  if (!g) return;
  if (rec[kavo::kHdrErrorIndicator] == '2') {
    End();
    return;
  }
  if (rec[kavo::kHdrFirstResponse] == 'T') g->ClearmData();
  if (rec[kavo::kHdrFlagStream] == '2') {
    Collected();
    if (g->Grid->mData()->RecordCount() <= 0) g->CountsNoneFound();
    Display_SQTDU_KavoGrid();
    End();
    return;
  }
  // Only program usages.
  if (rec.mid(L316::USING_TYPE.offset, L316::USING_TYPE.width) == "PG") F.Views().UT_KavoGrid_SaveRecord(g, rec);
}

// Shows a single record by sizing the grid to its fixed rows plus one and calling the row loader
// directly, with no stored record list behind it.
void TKavoSqlTableDetail::Display_SQTD_One(const QString& kind, const QByteArray& rec) {
  TFrKavoGrid* frame = F.Views().Frame(kind);
  if (!frame) return;
  TKavoGrid* g = frame->Grid;
  KavoDisplayState st = KavoDisplayBegin(frame);
  g->SetRowCount(g->FixedRows() + 1);
  g->ClearFirstRow();
  g->OnLoadRow(g, g->FixedRows(), rec, rec.size());
  g->AdjustColumnWides();
  g->AdjustRowHeights();
  g->UpdateSortFilter();
  KavoDisplayEnd(frame, st);
  KavoShowPanelsAgain(frame, st);
}

void TKavoSqlTableDetail::Display_SQTD_List(const QString& kind) {
  TFrKavoGrid* frame = F.Views().Frame(kind);
  if (!frame) return;
  TKavoGrid* g = frame->Grid;
  const int count = F.Views().Rec_Count(kind);
  KavoDisplayState st = KavoDisplayBegin(frame);
  frame->Grid_ClearData();
  g->setUpdatesEnabled(false);
  KavoLoadRecordRows(g, count, [this, &kind](int i) { return F.Views().Rec(kind, i); }, 0, 1);
  KavoDisplayEnd(frame, st);
  KavoShowPanelsAgain(frame, st);
}

void TKavoSqlTableDetail::Display_SQTDU_KavoGrid() {
  TFrKavoGrid* frame = F.Views().Frame("SQTDU");
  if (!frame || frame->Grid->mData()->RecordCount() <= 0) return;
  TKavoGrid* g = frame->Grid;
  KavoDisplayState st = KavoDisplayBegin(frame);
  g->UpdateSortFilter();
  frame->Grid_ClearData();
  g->setUpdatesEnabled(false);
  // Makes sure a page holds at least one data row before it is filled. With 1 fixed row and a
  // height of 90, a PageRows below 2 becomes max(2, 90 / 18) = 5.
  if (g->PageRows < g->FixedRows() + 1) g->PageRows = std::max(g->FixedRows() + 1, g->height() / 18);
  frame->RefillPage(1);
  g->AdjustColWidths();
  g->AdjustRowHeights();
  KavoDisplayEnd(frame, st);
  KavoShowPanelsAgain(frame, st);
}

void TKavoSqlTableDetail::Clear_Screen_SQTD() {
  // Without the SQTDB grid the method returns before touching anything, the combos included.
  if (!F.Views().Frame("SQTDB")) return;
  // Dropped before the grids are emptied, so that no late block of a running chain can fill them
  // again.
  F.Session().MsgCtrl().UT_MsgCtrl_Delete(F.CtrlOf("SQTD").Id);
  for (const DetailGrid& d : kDetailGrids)
    if (TFrKavoGrid* g = F.Views().Frame(d.Kind)) g->Grid_Reset();
  if (TFrKavoGrid* u = F.Views().Frame("SQTDU")) u->ClearmData();
  F.Views().Rec_Clear("SQTDP");
  F.Views().Rec_Clear("SQTDI");
  base_.clear();
  table_.clear();
  OutIdle(SQTD_Panel_Out);
  KavoStatusText(SQTD_Panel_Status, QString(), false);
  SQTD_RzComboBox_Catalog->setEditText(QString());
  SQTD_RzComboBox_Table->setEditText(QString());
  for (const char* k : {"SQTDI", "SQTDP", "SQTDU"})
    if (TFrKavoGrid* g = F.Views().Frame(k)) g->Grid->verticalScrollBar()->setValue(0);
  Connect_Button_State_SQTD(0);
}
