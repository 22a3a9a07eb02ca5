// Drill-down switches: go to a screen, make sure its grid exists, clear it,
// fill its name fields with the value clicked and press its Request button.
#include <QCheckBox>
#include <QDateTimeEdit>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QTableWidget>

#include "client/main/kavo_form.h"

namespace {

// Fields: "BOX=$1" and "BOX=$2" take the arguments, "BOX=#n" selects item n,
// "BOX=text" a fixed text (stored as given).
struct DrillDef {
  // The key Switch_Page() looks the row up by.
  const char* Member;
  const char* Code;
  int Page;
  // Separated by blanks. The first one stands for the group: if it exists, none of the others is
  // checked.
  const char* Grids;  // grids ensured; "" none
  const char* GroupCreate;  // group creator recorded instead of one per grid
  const char* Fields;       // separated by '|'
  bool TwoArgs = false;
  bool ClearFirst = false;   // the clear runs before the page change
  bool EmptyWild = false;    // an empty argument becomes " *"
  bool ChangeHandler = false;
  // The screen is filled, but SV_RzPanel_Config is shown instead of pressing Request.
  bool NoRequest = false;
};

// The flags at the end of a row are positional: TwoArgs, ClearFirst, EmptyWild, ChangeHandler,
// NoRequest. Switch_Page_to_SV_Limit, with true, true, false, false, true, takes two arguments,
// clears before the page change and makes no request. Blanks after a '=' belong to the value, and
// "$*.*" is plain text, as only an exact "$1" or "$2" is replaced.
const DrillDef kDrills[] = {
    {"Switch_Page_to_DE", "DE", 37, "DE", "", "DE_RzComboBox_Name=$1"},
    {"Switch_Page_to_DF", "DF", 38, "DF", "", "DF_RzComboBox_Name=$1"},
    {"Switch_Page_to_DO", "DO", 39, "DO", "", "DO_RzComboBox_Name=$1"},
    {"Switch_Page_to_FE", "FE", 40, "FE", "", "FE_RzComboBox_Name=$1"},
    {"Switch_Page_to_FS", "FS", 21, "FS", "", "FS_RzComboBox_SubVolume=$1"},
    {"Switch_Page_To_FF", "FF", 22, "FF", "", "FF_RzComboBox_FileName=$1", false, false, true},
    {"Switch_Page_to_FO", "FO", 23, "FO", "", "FO_RzComboBox_FileName=$1"},
    {"Switch_Page_to_FD", "FD", 24, "FDF FDA FDAF FDP", "UT_KavoGrid_FileDetail_Create", "FD_RzComboBox_FileName=$1"},
    {"Switch_Page_To_FVF", "FVF", 25, "", "", "FVF_RzComboBox_FileName=$1"},
    {"Switch_Page_to_FC", "FC", 26, "FC", "", "FC_RzComboBox_Volume=$1"},
    {"Switch_Page_to_MP", "MP", 16, "MPDE MPDO MPFE MPFE2 MPSFE MPSQS", "UT_KavoGrid_ProcessDetail_Create",
     "MP_RzComboBox_Name=$1", false, false, false, true},
    {"Switch_Page_to_MH", "MH", 17, "", "", "MH_RzComboBox_Name=$1", false, false, false, true},
    {"Switch_Page_to_PE", "PE", 18, "PE", "", "PE_RzComboBox_Name=$1"},
    {"Switch_Page_to_PG", "PG", 19, "", "", "PG_RzComboBox_Name=$1", false, true, false, true},
    {"Switch_Page_to_SQB_All", "SQB", 28, "SQB", "", "SQB_RzComboBox_Catalog=$1|SQB_RzComboBox_Table= *"},
    {"Switch_Page_to_SQB_Exact", "SQB", 28, "SQB", "", "SQB_RzComboBox_Catalog=$*.*|SQB_RzComboBox_Table=$1"},
    {"Switch_Page_to_SQT_All", "SQT", 29, "SQT", "", "SQT_RzComboBox_Catalog=$1|SQT_RzComboBox_Table= *"},
    {"Switch_Page_to_SQT_Exact", "SQT", 29, "SQT", "", "SQT_RzComboBox_Catalog=$*.*|SQT_RzComboBox_Table=$1"},
    {"Switch_Page_to_SQF_All", "SQF", 30, "SQF", "", "SQF_RzComboBox_Catalog=$1|SQF_RzComboBox_FileName= $*.*.*"},
    {"Switch_Page_to_SQF_Exact", "SQF", 30, "SQF", "", "SQF_RzComboBox_Catalog=$*.*|SQF_RzComboBox_FileName=$1"},
    {"Switch_Page_to_SQP_All", "SQP", 31, "SQP", "", "SQP_RzComboBox_Catalog=$1|SQP_RzComboBox_FileName= $*.*.*"},
    {"Switch_Page_to_SQP_Exact", "SQP", 31, "SQP", "", "SQP_RzComboBox_Catalog=$*.*|SQP_RzComboBox_FileName=$1"},
    {"Switch_Page_to_SQI_All", "SQI", 32, "SQI", "", "SQI_RzComboBox_Catalog=$1|SQI_RzComboBox_Table= $*.*.*"},
    {"Switch_Page_to_SQI_Exact", "SQI", 32, "SQI", "", "SQI_RzComboBox_Catalog=$*.*|SQI_RzComboBox_Table=$1"},
    {"Switch_Page_to_SQTD", "SQTD", 33, "SQTDB SQTDI SQTDP SQTDT SQTDU", "UT_KavoGrid_SQLDetail_Create",
     "SQTD_RzComboBox_Catalog=$1|SQTD_RzComboBox_Table=$2", true},
    {"Switch_Page_to_SQPG", "SQPG", 34, "SQPG", "", "SQPG_RzComboBox_Catalog=$1|SQPG_RzComboBox_Program= $*.*.*"},
    {"Switch_Page_to_SQU", "SQU", 35, "SQU", "",
     "SQU_RzComboBox_Catalog=$1|SQU_RzComboBox_Object= $*.*.*|SQU_RzComboBox_Type=#0"},
    {"Switch_Page_to_SQU_Used", "SQU", 35, "SQU", "",
     "SQU_RzComboBox_Catalog= $*.*|SQU_RzComboBox_Object=$1|SQU_RzComboBox_Type=#1"},
    {"Switch_Page_to_SQU_Uses", "SQU", 35, "SQU", "",
     "SQU_RzComboBox_Catalog= $*.*|SQU_RzComboBox_Object=$1|SQU_RzComboBox_Type=#2"},
    {"Switch_Page_to_SQS", "SQS", 36, "SQS", "", "SQS_RzComboBox_Name=$1"},
    {"Switch_Page_to_SC", "SC", 43, "SC", "", "SC_RzComboBox_Spooler=$1|SC_RzComboBox_Collector= *"},
    {"Switch_Page_to_SD", "SD", 44, "SD", "", "SD_RzComboBox_Spooler=$1|SD_RzComboBox_Device=$2", true},
    {"Switch_Page_to_SJ", "SJ", 45, "SJ", "",
     "SJ_RzComboBox_Spooler=$1|SJ_RzComboBox_Collector=$2|SJ_RzComboBox_Job= *", true},
    {"Switch_Page_to_SL", "SL", 46, "SL", "", "SL_RzComboBox_Spooler=$1|SL_RzComboBox_Loc=$2", true},
    {"Switch_Page_to_SP", "SP", 47, "SP", "", "SP_RzComboBox_Spooler=$1|SP_RzComboBox_Print=$2", true},
    {"Switch_Page_to_SV", "SV", 48, "", "", "SV_RzComboBox_Spooler=$1|SV_Edit_Job=$2", true, true},
    {"Switch_Page_to_SV_Limit", "SV", 48, "", "", "SV_RzComboBox_Spooler=$1|SV_Edit_Job=$2", true, true, false, false,
     true},
    {"Switch_Page_to_TPI", "TPI", 49, "TPI", "", "TPI_RzComboBox_Process=$1"},
    {"Switch_Page_to_TPS", "TPS", 50, "TPS", "", "TPS_RzComboBox_Process=$1"},
    {"Switch_Page_to_TSI", "TSI", 51, "TSI", "", "TSI_RzComboBox_Process=$1|TSI_RzComboBox_Subnet=$2", true},
    {"Switch_Page_to_TR", "TR", 52, "TR", "", "TR_RzComboBox_Process=$1|TR_RzComboBox_Route=$2", true},
};

// A null widget or one of another class is passed over silently, so a box that does not exist does
// not stop a drill-down.
void SetText(QWidget* w, const QString& t) {
  if (auto* c = qobject_cast<QComboBox*>(w))
    c->setEditText(t);
  else if (auto* e = qobject_cast<QLineEdit*>(w))
    e->setText(t);
}

// Gives an empty string for a null widget or another class.
QString TextOf(QWidget* w) {
  if (auto* c = qobject_cast<QComboBox*>(w)) return c->currentText();
  if (auto* e = qobject_cast<QLineEdit*>(w)) return e->text();
  return QString();
}

}  // namespace

// The clear routine of a screen as far as the main window sees it: its
// request slot is cancelled and its Request button idle; the screen empties
// its own grid and panels.
static void ClearScreen(TForm_KAVO* f, const QString& code, const QStringList& args = {}) {
  // The screen is emptied first; then the slot in c.Id is dropped and the button set to state 0.
  // The args go to the screen's own Clear() only.
  f->ScreenFor(code).Clear(code, args);
  Ctrl_def& c = f->CtrlOf(code);
  f->Session().MsgCtrl().UT_MsgCtrl_Delete(c.Id);
  f->Connect_Button_State(code, 0);
}

// Runs one row of kDrills. False means only that the member is unknown: true is also returned when
// a blank argument ends the drill-down early, with the page changed and the screen cleared but
// nothing requested.
bool TForm_KAVO::Switch_Page(const QString& member, const QString& a, const QString& b) {
  const DrillDef* d = nullptr;
  // The comparison is case-sensitive, and the table mixes "_to_" and "_To_": "Switch_Page_to_FF"
  // would find nothing.
  for (const DrillDef& x : kDrills)
    if (member == x.Member) d = &x;
  if (!d) return false;
  QString code = d->Code;
  if (d->ClearFirst) ClearScreen(this, code);
  // Comes before the grids and boxes are looked up, since a screen built on first use has its
  // controls only after the page change.
  Change_Page(d->Page, 1);
  QStringList grids = QString(d->Grids).split(' ', Qt::SkipEmptyParts);
  // The whole group is ensured when its first grid is missing: for FD, a missing FDF brings FDF,
  // FDA, FDAF and FDP.
  if (!grids.isEmpty() && !KavoGrid(grids[0])) EnsureGrids(grids);
  if (!d->ClearFirst) ClearScreen(this, code);
  // A single argument is trimmed. Two arguments are passed on as they came; trimming serves only
  // to test them for blank.
  QString a1 = d->TwoArgs ? a : a.trimmed(), a2 = b;
  if (d->TwoArgs) {
    if (a.trimmed().isEmpty() || b.trimmed().isEmpty()) return true;
  } else if (a1.isEmpty()) {
    // Only the FF row sets EmptyWild: with an empty argument its file name box gets " *" and the
    // request goes out. The other one-argument drill-downs stop here.
    if (!d->EmptyWild) return true;
    a1 = " *";
  }
  QString first_box;
  for (const QString& f : QString(d->Fields).split('|')) {
    // The value is all that follows the first '=', so it may hold further '=' signs.
    QString box = f.section('=', 0, 0), val = f.section('=', 1);
    QWidget* w = C(box);
    if (first_box.isEmpty()) first_box = box;
    if (val.startsWith('#')) {
      if (auto* c = qobject_cast<QComboBox*>(w)) {
        // The type box may not have its entries yet, and an index beyond the end would select
        // nothing. Filled here, "#0" selects "All Objects", "#1" "Used By" and "#2" "Using".
        if (box == "SQU_RzComboBox_Type" && c->count() < 3) {
          c->clear();
          c->addItems({"All Objects", "Used By", "Using"});
        }
        c->setCurrentIndex(val.mid(1).toInt());
      }
      continue;
    }
    if (val == "$1") val = a1;
    else if (val == "$2") val = a2;
    SetText(w, val);
  }
  // The remembered request item is the name box's text (the argument's box).
  for (const QString& f : QString(d->Fields).split('|'))
    if (f.endsWith("=$1")) first_box = f.section('=', 0, 0);
  Ctrl_def& c = CtrlOf(code);
  if (c.Items.isEmpty()) c.Items << QString();
  // Read back from the box rather than taken from a1, and trimmed, so " *" is remembered as "*".
  // For Switch_Page_to_SQB_Exact the box is SQB_RzComboBox_Table, which takes $1, and not the
  // catalog box that comes first.
  c.Items[0] = TextOf(C(first_box)).trimmed();
  // The screen takes its fields from here (its name box's change handler
  // runs where the drill-down says so).
  ScreenFor(code).DrillDown(member, {a1, a2});
  if (d->NoRequest) {
    if (QWidget* p = SV_RzPanel_Config) {
      p->show();
      p->raise();
    }
    return true;
  }
  // Pressed last, when the boxes, the remembered item and the screen all hold the new values.
  Screen_RzButton_ConnectClick(code);
  return true;
}

// Has its own routine because the code decides what the text means: 29 to 33 select one of the
// radio buttons and fill the box, while any other code selects ALL and leaves the box empty.
void TForm_KAVO::Switch_Page_to_AP(int code, const QString& text) {
  Change_Page(15, 1);
  UT_KavoGrid_Create("AP");
  // Automatic update is switched off, with a trace entry, before the screen is cleared for the
  // limited list.
  QCheckBox* au = AP_CheckBox_AutoUpdate;
  if (au && au->isChecked()) {
    Add_Actions_Trace("All-Process: Switch Page for limited items changed AutoUpdate OFF - Clear Screen to follow");
    au->setChecked(false);
  }
  ClearScreen(this, "AP");
  // The values are the endings of the radio buttons' names: code 31 ticks AP_RzRadioButton_User
  // and puts the trimmed text into both the box and Items[0].
  static const QHash<int, QString> kSel = {{29, "CPU"}, {30, "HomeTerm"}, {31, "User"}, {32, "Object"}, {33, "Ancestor"}};
  QComboBox* box = AP_RzComboBox_ID;
  Ctrl_def& c = CtrlOf("AP");
  // Code and Items[0] describe the request and must both be set before Request_Screen() at the
  // end.
  c.Code = code;
  if (c.Items.isEmpty()) c.Items << QString();
  if (kSel.contains(code)) {
    if (AP_RzRadioButton_ALL) AP_RzRadioButton_ALL->setChecked(false);
    if (auto* r = C<QRadioButton>("AP_RzRadioButton_" + kSel.value(code))) r->setChecked(true);
    if (box) box->setEditText(text.trimmed());
    c.Items[0] = text.trimmed();
  } else {
    if (AP_RzRadioButton_ALL) AP_RzRadioButton_ALL->setChecked(true);
    if (box) box->setEditText(QString());
    // A process name (34) or the process whose descendants are wanted (35)
    // is asked for without a box of its own.
    c.Items[0] = code == 34 || code == 35 ? text.trimmed() : QString();
  }
  Request_Screen("AP");
}

// A name that is not in the box gives index -1 and so no selection, but the screen is still told
// the name. No request is made here; what follows is up to the screen's DrillDown().
void TForm_KAVO::Switch_Page_to_EPD(const QString& name) {
  Change_Page(61, 1);
  if (QComboBox* b = EPD_RzComboBox_PathName) b->setCurrentIndex(b->findText(name));
  ScreenFor("EPD").DrillDown("Switch_Page_to_EPD", {name});
}

// Works as Switch_Page_to_EPD does, with the line name box of page 65.
void TForm_KAVO::Switch_Page_to_ELD(const QString& name) {
  Change_Page(65, 1);
  if (QComboBox* b = ELD_RzComboBox_LineName) b->setCurrentIndex(b->findText(name));
  ScreenFor("ELD").DrillDown("Switch_Page_to_ELD", {name});
}

// Opens a history screen at the moment held in H_Date and H_Time. Until the history databases have
// been received it does nothing at all, not even change the page.
void TForm_KAVO::Switch_Page_To_History(const QString& code) {
  if (!G_History_DBs_Received) return;
  // Any code other than HD and HC lands on page 74, that of HP.
  int page = code == "HD" ? 72 : code == "HC" ? 73 : 74;
  Change_Page(page, 1);
  UT_KavoGrid_Create(code);
  // HP is cleared before its date is set, the other screens only after the date and, for HD, the
  // CPU are in place.
  if (code == "HP") ClearScreen(this, code, {"1"});
  if (auto* d = C<QDateTimeEdit>(code + "_DateTimePicker_Date")) d->setDateTime(QDateTime(H_Date, H_Time));
  if (code == "HD")
    if (QSpinBox* s = HD_RzSpinEdit_CPU) s->setValue(H_Cpu);
  if (code != "HP") ClearScreen(this, code, {"1"});
  QComboBox* src = H1_RzComboBox_db;
  // The HD box's name ends in a small "db", the others' in "DB"; the lookup needs the exact name.
  auto* dst = C<QComboBox>(code == "HD" ? "HD_RzComboBox_db" : code + "_RzComboBox_DB");
  if (src && dst) {
    // Follows the choice made in H1_RzComboBox_db by position. If this box is shorter, say
    // position 3 with only 3 entries, nothing is selected and H_DB_Code becomes empty.
    dst->setCurrentIndex(src->currentIndex() < dst->count() ? src->currentIndex() : -1);
    QString t = dst->currentText();
    // The database code is the last character of the entry's text.
    H_DB_Code = t.isEmpty() ? QString() : t.right(1);
    Ctrl_def& c = CtrlOf(code);
    while (c.Items.size() < 2) c.Items << QString();
    // Items[1] carries the database code, hence the padding to two entries. Without one of the two
    // boxes, both it and H_DB_Code keep their earlier values and the request is still made.
    c.Items[1] = H_DB_Code;
  }
  Screen_RzButton_ConnectClick(code);
}

// Shows one row of the disk entity grid as a detail panel, purely from cells already loaded: no
// request is sent. Both hooks must be set, and row may be as high as DE_RowCount() but not higher.
void TForm_KAVO::Switch_Page_to_DED_From_DE(int row) {
  if (!DE_RowCount || !DE_Cell || row > DE_RowCount()) return;
  auto cell = [&](int col) { return DE_Cell(row, col).trimmed(); };
  // Each label with the grid column whose text it shows.
  static const std::pair<const char*, int> kPanels[] = {
      {"DED_RzPanel_Disk", 0},          {"DED_RzPanel_DiskBusyTime", 1},   {"DED_RzPanel_Reads", 4},
      {"DED_RzPanel_ReadBytes", 5},     {"DED_RzPanel_Writes", 6},         {"DED_RzPanel_WriteBytes", 7},
      {"DED_RzPanel_Requests", 14},     {"DED_RzPanel_RequestBusyTime", 15}, {"DED_RzPanel_DeviceTypeAscii", 30},
      {"DED_RzPanel_Swaps", 32},        {"DED_RzPanel_GMS", 45},           {"DED_RzPanel_CacheBytesAllocated", 52}};
  for (const auto& [n, col] : kPanels)
    if (auto* p = C<QLabel>(n)) p->setText(cell(col));
  if (QTableWidget* g = DED_StringAlignGrid) {
    g->setRowCount(16);
    g->setColumnCount(5);
    static const char* kCounters[] = {"Blocks Allocated", "Blocks in Use", "Blocks Dirty", "Cache Calls",
                                      "Cache Hits", "Cache Misses", "Cache Write Dirties", "Cache Write Cleans",
                                      "Cache Write Misses", "Cache Faults", "Audit Forces", "Block Splits"};
    // The table row of each counter, in the order of kCounters. Rows 4, 8 and 12 stay free as gaps
    // between the groups, and row 0 holds the block sizes.
    static const int kRows[] = {1, 2, 3, 5, 6, 7, 9, 10, 11, 13, 14, 15};
    // Creates the cell's item on first use and reuses it later; the table owns it.
    auto put = [g](int r, int c, const QString& t) {
      QTableWidgetItem* it = g->item(r, c);
      if (!it) g->setItem(r, c, it = new QTableWidgetItem);
      it->setText(t);
      return it;
    };
    const char* sizes[] = {"512", "1024", "2048", "4096"};
    for (int c = 1; c <= 4; ++c) put(0, c, sizes[c - 1]);
    for (int k = 0; k < 12; ++k) {
      put(kRows[k], 0, kCounters[k]);
      // The grid holds 12 counters in a run for each block size, from column 53 on. "Cache Calls"
      // (k = 3) for 1024 (c = 2) is column 53 + 12 + 3 = 68 and goes to table row 5; the last one,
      // c = 4 and k = 11, is column 100.
      for (int c = 1; c <= 4; ++c) put(kRows[k], c, cell(53 + 12 * (c - 1) + k));
    }
    QBrush face = QPalette().button();
    // Putting a cell's own text back changes nothing but makes sure there is an item to colour, as
    // the corner and the first column of the gap rows have none yet.
    for (int r = 0; r < 16; ++r)
      for (int c = 0; c < 5; ++c)
        if (r == 0 || c == 0 || r == 5 || r == 9 || r == 14) put(r, c, g->item(r, c) ? g->item(r, c)->text() : "")->setBackground(face);
  }
  // Either the flag or the ticked box makes it a volume view, in which the GMS label and its value
  // are hidden.
  bool vol = DE_VolumeView;
  if (QCheckBox* v = DE_CheckBox_VolumeView) vol = vol || v->isChecked();
  for (const char* n : {"DED_RzPanel_GMS", "DED_RzLabel_GMS"})
    if (QWidget* w = C(n)) w->setVisible(!vol);
  if (QLabel* l = DED_RzLabel_GMS) l->setText("ServerNet Group:Mod:Slot");
  if (QLabel* p = DED_RzPanel_Detail) {
    p->setText("Disk Entity Detail            ");
    p->show();
    p->raise();
  }
}
