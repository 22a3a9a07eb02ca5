// The ProcessH Entity screen (page 17, request 212): a code-location
// histogram of one process in labels and a plain grid, and its printed listing.
#include "client/screens/kavo_process_screens.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QButtonGroup>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDateTime>
#include <QFileDialog>
#include <QEvent>
#include <QFrame>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTextDocument>
#include <QToolButton>
#include <QTreeWidget>
#include <algorithm>

#include "client/grid/kavo_frame.h"
#include "client/main/kavo_automation.h"
#include "client/main/kavo_form.h"
#include "client/screens/kavo_screen_controls.h"
#include "client/net/kavo_lib.h"
#include "client/net/kavo_msgctrl.h"
#include "client/net/kavo_util.h"
#include "client/net/kavo_wire.h"
#include "client/platform/kavo_ini.h"
#include "client/screens/kavo_files_screens.h"
#include "client/screens/kavo_process_common.h"
#include "client/screens/kavo_process_actions.h"
#include "client/screens/kavo_std_requests.h"
#include "client/views/kavo_views.h"
#include "client/screens/kavo_file_locator.h"
#include "server/wire/layouts/wire_layouts.h"

namespace {

// A name or path shown whole when it fits its label, else as "..." and as
// much of its end as fits (the program's own name stays in view); the whole
// text is the label's hint and its "kavoFullText".
void FitName(QLabel* l) {
  // The fit starts from the stored whole text, never from what the label shows, so a label that
  // becomes wider gets its cut characters back.
  const QString full = l->property("kavoFullText").toString();
  const QFontMetrics fm(l->font());
  // The label's room less the indent it gives its text inside its frame.
  const int indent = l->indent() >= 0 ? l->indent() : (l->frameWidth() > 0 ? fm.horizontalAdvance('x') / 2 : 0);
  const int room = l->contentsRect().width() - indent - 2;
  QString shown = full;
  // Drops one character from the front at a time: ABCDEF becomes ...BCDEF, then ...CDEF, until it
  // fits. The loop stops at n = 1, so even a very narrow label keeps the last character.
  for (qsizetype n = full.size() - 1; n > 0 && fm.horizontalAdvance(shown) > room; --n) shown = "..." + full.right(n);
  l->setText(shown);
  l->setToolTip(full);
}

void SetFitted(QLabel* l, const QString& full) {
  l->setProperty("kavoFullText", full);
  FitName(l);
}

// Only labels that went through SetFitted or got the property in CreateMH have it; for the others
// the shown text is already whole, so a caller may pass either kind.
QString FullText(const QLabel* l) {
  const QVariant v = l->property("kavoFullText");
  return v.isValid() ? v.toString() : l->text();
}

}  // namespace

using namespace kavo_process;
using kavo_screens::Named;
using kavo_screens::Put;

// ================================================================ ProcessH Entity

void TKavoProcessScreens::CreateMH() {
  QWidget* page = F.GridHost("Process_TabSheet_MH");
  if (!page) page = &F;
  MH_RzComboBox_Name = Named(F, new QComboBox(page), "MH_RzComboBox_Name", 4, 4, 200, 22);
  MH_RzComboBox_Name->setEditable(true);
  // Qt would otherwise add a typed name to the list on Return; here the box is handed to
  // UT_Save_Item_NoWild in MH_RzButton_ConnectClick instead.
  MH_RzComboBox_Name->setInsertPolicy(QComboBox::NoInsert);
  MH_RzComboBox_Name->setToolTip("Process Name to measure");
  auto* group = Named(F, new QGroupBox("Measurement Code Type ", page), "MH_RzGroupBox_CodeType", 4, 56, 250, 46);
  group->setToolTip("What type of code to measure");
  MH_RadioButton_User = Named(F, new QRadioButton("User", group), "MH_RadioButton_User", 8, 20, 70, 20);
  MH_RadioButton_User->setToolTip("Measure User code only");
  MH_RadioButton_System = Named(F, new QRadioButton("System", group), "MH_RadioButton_System", 80, 20, 80, 20);
  MH_RadioButton_System->setToolTip("Measure System code only");
  MH_RadioButton_Both = Named(F, new QRadioButton("Both", group), "MH_RadioButton_Both", 166, 20, 70, 20);
  MH_RadioButton_Both->setToolTip("Measure both User and System code");
  MH_RadioButton_User->setChecked(true);
  MH_RzButton_Connect = Named(F, new QPushButton("Request", page), "MH_RzButton_Connect", 4, 30, 70, 22);
  MH_RzPanel_Connect = Named(F, new QLabel(page), "MH_RzPanel_Connect", 76, 30, 14, 22);
  MH_RzPanel_Connect->setAutoFillBackground(true);
  MH_RzPanel_Connect->setToolTip("Dark Green = currently active / Maroon = currently not active");
  MH_RzPanel_Connect->installEventFilter(this);
  MH_Panel_Out = Named(F, new QLabel(page), "MH_Panel_Out", 94, 30, 14, 22);
  MH_Panel_Out->setFrameShape(QFrame::Panel);
  MH_Panel_Out->setToolTip("This will display green if any ProcessH Entity I/O are outstanding");
  MH_Button_Clear = Named(F, new QPushButton("Clear", page), "MH_Button_Clear", 112, 30, 54, 22);
  MH_Button_Clear->setToolTip("Clear screen and reset");
  MH_Button_PrintList = Named(F, new QPushButton("Print List", page), "MH_Button_PrintList", 170, 30, 80, 22);
  MH_Button_PrintList->setToolTip("Print all procedures visible in the scrollable window");
  MH_Panel_Status = Named(F, StatusPanel(page), "MH_Panel_Status", 4, 384, 760, 20);
  struct L {
    QLabel** Label;
    const char *Name, *Caption;
  };
  const L labels[] = {{&MH_RzLabel_Process, "MH_RzLabel_Process", "Process"},
                      {&MH_RzLabel_Obj, "MH_RzLabel_Obj", "Object"},
                      {&MH_RzLabel_Guardian, "MH_RzLabel_Guardian", "Guardian"},
                      {&MH_RzLabel_CpuPin, "MH_RzLabel_CpuPin", "Cpu,Pin"},
                      {&MH_RzLabel_Pri, "MH_RzLabel_Pri", "Priority"},
                      {&MH_RzLabel_CodeType, "MH_RzLabel_CodeType", "Code Type"},
                      {&MH_RzLabel_User, "MH_RzLabel_User", "UserID"},
                      {&MH_RzLabel_Memory, "MH_RzLabel_Memory", "Mem Used"},
                      {&MH_RzLabel_PFS_Used, "MH_RzLabel_PFS_Used", "PFS Used"},
                      {&MH_RzLabel_PFS_Max, "MH_RzLabel_PFS_Max", "PFS Max"},
                      {&MH_RzLabel_Session, "MH_RzLabel_Session", "Session"},
                      {&MH_RzLabel_CPUbusy, "MH_RzLabel_CPUbusy", "CPU Busy"},
                      {&MH_RzLabel_ProcType, "MH_RzLabel_ProcType", "Proc Type"},
                      {&MH_RzLabel_PathName, "MH_RzLabel_PathName", "OSS Path"}};
  // The name, the Request row and the code type above the process's
  // labels, all left of the grid.
  int t = 108;
  for (const L& l : labels) {
    (new QLabel(l.Caption, page))->setGeometry(4, t, 70, 18);
    *l.Label = Named(F, PlainLabel(page), l.Name, 76, t, 178, 18);
    (*l.Label)->setFrameShape(QFrame::Panel);
    t += 19;
  }
  // The names and the path are fitted to their labels again at every size.
  for (QLabel* l : {MH_RzLabel_Obj, MH_RzLabel_Guardian, MH_RzLabel_PathName}) {
    // The filter lets the screen see the events of these three labels. The empty property makes
    // FullText answer an empty name from the start.
    l->installEventFilter(this);
    l->setProperty("kavoFullText", QString());
  }
  // Three heading rows and 50 entry rows, the number Display_MH_Process asserts for ROWS.count;
  // the row loops with 53 and 3 elsewhere depend on it.
  MH_StringAlignGrid = Named(F, new QTableWidget(53, 5, page), "MH_StringAlignGrid", 260, 4, 514, 375);
  MH_StringAlignGrid->setToolTip("Files used");
  MH_StringAlignGrid->horizontalHeader()->hide();
  MH_StringAlignGrid->verticalHeader()->hide();
  MH_StringAlignGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
  MH_StringAlignGrid->setFont(QFont("Verdana"));
  const int widths[] = {40, 244, 82, 57, 68};
  for (int c = 0; c < 5; ++c) MH_StringAlignGrid->setColumnWidth(c, widths[c]);
  // Every cell gets its item now, because QTableWidget answers null for a cell without one and the
  // later code calls item(r, c)->setText without a test.
  for (int r = 0; r < 53; ++r)
    for (int c = 0; c < 5; ++c) {
      auto* it = new QTableWidgetItem;
      if (r < 3) it->setBackground(QApplication::palette().button());
      if (c >= 2) it->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
      MH_StringAlignGrid->setItem(r, c, it);
    }
  // Takes the column first and then the row, the reverse of QTableWidget::item.
  auto set = [this](int c, int r, const QString& t) { MH_StringAlignGrid->item(r, c)->setText(t); };
  set(2, 0, "Measured-Code");
  set(3, 0, "Total");
  set(4, 0, "Sample");
  set(0, 1, "Code");
  set(1, 1, " Process");
  set(0, 2, "Space");
  set(1, 2, " Measured Code");
  MH_StringAlignGrid->item(1, 1)->setToolTip("Stats for entire process");
  MH_StringAlignGrid->item(2, 1)->setToolTip("Stats for Measured code only");
  MH_StringAlignGrid->item(2, 3)->setToolTip("Percent of time spent in Measured Code");
  MH_StringAlignGrid->item(1, 4)->setToolTip("Entire process sample count");
  MH_StringAlignGrid->item(2, 4)->setToolTip("Measured Code sample count");

  connect(MH_RzButton_Connect, &QPushButton::clicked, this, [this] { MH_RzButton_ConnectClick(); });
  connect(MH_RzComboBox_Name, &QComboBox::editTextChanged, this, [this] { MH_RzComboBox_NameChange(); });
  connect(MH_RzComboBox_Name->lineEdit(), &QLineEdit::returnPressed, this, [this] {
    if (MH_RzButton_Connect->isEnabled()) MH_RzButton_ConnectClick();
  });
  connect(MH_Button_Clear, &QPushButton::clicked, this, [this] { MH_Button_ClearClick(); });
  connect(MH_Button_PrintList, &QPushButton::clicked, this, [this] { MH_Button_PrintListClick(); });
  MH_RzButton_Connect->setEnabled(false);
  F.Connect_Button_State("MH", 0);
}

void TKavoProcessScreens::MH_RzComboBox_NameChange() {
  MH_RzButton_Connect->setEnabled(!MH_RzComboBox_Name->currentText().trimmed().isEmpty());
}

// Takes the name, hands the box over for saving, clears the status and passes on to the form's
// connect logic, which gets two callbacks: Request_MH to send the request and one to show the
// state.
void TKavoProcessScreens::MH_RzButton_ConnectClick() {
  MH_Name = MH_RzComboBox_Name->currentText().trimmed();
  if (MH_Name.isEmpty()) return;
  F.UT_Save_Item_NoWild(MH_RzComboBox_Name, true);
  // Read again because the save call was handed the box itself; MH_Name is thus what the box shows
  // afterwards.
  MH_Name = MH_RzComboBox_Name->currentText().trimmed();
  Status(MH_Panel_Status, QString(), false);
  F.RzButton_ConnectClick(F.CtrlOf("MH"), [this] { Request_MH(); }, [this](int s) { F.Connect_Button_State("MH", s); });
}

// Builds the 259 byte request. The id from the message control goes in at 45 and the name at 200;
// 200 plus its 17 places is 217, the place of the code type, and 258 is the last byte.
QByteArray TKavoProcessScreens::Build_MH(const QString& id) const {
  QByteArray m = UT_Init_Msg(259, 212);
  Put(m, 45, 20, id);
  Put(m, 200, 17, MH_Name.trimmed());
  // 1 is User, 2 System and 0 Both; User needs no test, being what is left when neither of the
  // others is checked.
  m[217] = MH_RadioButton_System->isChecked() ? '2' : MH_RadioButton_Both->isChecked() ? '0' : '1';
  m[258] = '<';
  return m;
}

// The code type is part of the message, so the radio buttons are locked with the request and keep
// showing what was asked for; Clear_Screen_MH unlocks them.
void TKavoProcessScreens::Request_MH() {
  for (QRadioButton* b : {MH_RadioButton_User, MH_RadioButton_System, MH_RadioButton_Both}) b->setEnabled(false);
  TKavoMsgCtrl& mc = F.Session().MsgCtrl();
  Ctrl_def& c = F.CtrlOf("MH");
  mc.UT_MsgCtrl_Delete(c.Id);
  // The entry has to exist before the message is built: Build_MH writes the new id into it. Blocks
  // that come for it go to Process_MH.
  c.Id = mc.UT_MsgCtrl_Add(MH_Panel_Out, MH_Panel_Status, false, F.Settings.RefreshMs, false,
                           [this](const QByteArray& b) { Process_MH(b); });
  mc.UT_MsgCtrl_Send_Msg(Build_MH(c.Id));
  F.Connect_Button_State("MH", 1);
}

// A block whose error indicator is 2 just sets the button state to 0, and the record and the
// figures on screen stay as they were; any other block replaces the record and is drawn.
void TKavoProcessScreens::Process_MH(const QByteArray& block) {
  const QByteArray rec = UT_LoadLocalBuffer(block, L212::LENGTH);
  if (rec[kavo::kHdrErrorIndicator] == '2') {
    F.Connect_Button_State("MH", 0);
    return;
  }
  MH_Record = rec;
  Display_MH_Process();
}

// Draws MH_Record into the labels and the grid. It can be called at any time: a record shorter
// than the layout, such as the emptied one after Clear_Screen_MH, is refused before a field is
// read.
void TKavoProcessScreens::Display_MH_Process() {
  using namespace L212;
  const QByteArray& r = MH_Record;
  if (r.size() < LENGTH) return;
  auto text = [](const QByteArray& b, const WIRE_FIELD& f) { return Trim(b, f.offset, f.width); };
  auto zero = [](const QByteArray& b, const WIRE_FIELD& f) { return LB_TrimZero(b.mid(f.offset, f.width), f.width); };
  auto comma = [&r](const WIRE_FIELD& f) { return LB_TrimZeroComma(r.mid(f.offset, f.width), f.width); };
  const QString cpu = text(r, CPU), pin = text(r, PIN);
  const QString name = Plain(text(r, REQUEST_NAME)).toUpper();
  MH_RzLabel_Process->setText(name.isEmpty() ? cpu + "," + pin : name);
  const QString guardian = Plain(text(r, PROGRAM)), path = Plain(text(r, OSS_PATH));
  SetFitted(MH_RzLabel_Guardian, guardian);
  const char type = r[PROCESS_TYPE.offset];
  const bool oss = type == '2';
  // For an OSS process the object is its path shortened by LB_GetShortPathName, for others the
  // Guardian program name. The unshortened path goes to MH_RzLabel_PathName.
  SetFitted(MH_RzLabel_Obj, oss ? LB_GetShortPathName(path, 50) : guardian);
  MH_RzLabel_Obj->setCursor(oss ? QCursor(Qt::PointingHandCursor) : QCursor());
  MH_RzLabel_CpuPin->setText(cpu + "," + pin);
  MH_RzLabel_Pri->setText(zero(r, PRIORITY));
  MH_RzLabel_CodeType->setText(Plain(text(r, CODE_TYPE_TEXT)));
  MH_RzLabel_User->setText(Plain(text(r, ACCESS_ID)));
  MH_RzLabel_Memory->setText(comma(MEMORY));
  MH_RzLabel_PFS_Used->setText(comma(PFS_IN_USE));
  MH_RzLabel_PFS_Max->setText(comma(PFS_MAXIMUM));
  MH_RzLabel_Session->setText(Plain(Field(r, PROFILE_TIME.offset, PROFILE_TIME.width)));
  const QString busy = zero(r, BUSY);
  MH_RzLabel_CPUbusy->setText(busy.isEmpty() ? QString() : busy + "%");
  MH_RzLabel_ProcType->setText(type == '1' ? "G" : type == '2' ? "O" : "?");
  SetFitted(MH_RzLabel_PathName, path);
  Status(MH_Panel_Status, " " + Plain(text(r, WINDOW_STATUS)), false);
  auto set = [this](int c, int row, const QString& t) { MH_StringAlignGrid->item(row, c)->setText(t); };
  set(4, 1, zero(r, TOTAL_SAMPLES) + " ");
  set(4, 2, zero(r, LISTED_SAMPLES) + " ");
  set(3, 2, zero(r, LISTED_PERCENT) + " ");
  // The entry count is held to what the record holds (0 to 50).
  static_assert(ROWS.count == 50);
  bool ok = false;
  // A count that is no number gives ok = false and 0, 73 is held to 50 and -1 to 0, so the reads
  // below stay inside the record.
  const int count = std::clamp(text(r, ROW_COUNT).toInt(&ok), 0, ROWS.count);
  // The no-samples note borrows a data cell, the procedure cell of the second entry. Its red
  // therefore has to be undone below and in Clear_Screen_MH, while its text is overwritten by the
  // loop.
  QTableWidgetItem* note = MH_StringAlignGrid->item(4, 1);
  if (!ok || count <= 0) {
    note->setText(" * No ProcessH samples found yet *");
    note->setForeground(QColor(Qt::red));
    return;
  }
  note->setForeground(QApplication::palette().windowText());
  // Runs over all 50 rows, not just count, so that a shorter answer blanks what a longer one left
  // behind: with 12 entries, rows 15 to 52 are emptied.
  for (int i = 0; i < ROWS.count; ++i) {
    const int row = 3 + i;
    if (i >= count) {
      for (int c = 0; c < 5; ++c) set(c, row, QString());
      continue;
    }
    // The entry is cut out first because the ROW56 offsets count from the start of an entry, not
    // of the record.
    const QByteArray e = r.mid(ROWS.at(i), ROWS.width);
    set(0, row, Plain(text(e, ROW56::CLASS)));
    set(1, row, " " + Plain(text(e, ROW56::PROCEDURE)));
    set(2, row, zero(e, ROW56::LISTED_PERCENT) + " ");
    set(3, row, zero(e, ROW56::TOTAL_PERCENT) + " ");
    set(4, row, LB_TrimZeroComma(e.mid(ROW56::SAMPLES.offset, ROW56::SAMPLES.width), ROW56::SAMPLES.width) + " ");
  }
}

void TKavoProcessScreens::MH_Button_ClearClick() {
  F.Session().MsgCtrl().UT_MsgCtrl_Delete(F.CtrlOf("MH").Id);
  Clear_Screen_MH();
}

void TKavoProcessScreens::Clear_Screen_MH() {
  for (QRadioButton* b : {MH_RadioButton_User, MH_RadioButton_System, MH_RadioButton_Both}) b->setEnabled(true);
  MH_RadioButton_User->setChecked(true);
  MH_RzComboBox_Name->setEditText(QString());
  Lamp(MH_Panel_Out, false);
  for (QLabel* l : {MH_RzLabel_Process, MH_RzLabel_Guardian, MH_RzLabel_Obj, MH_RzLabel_CpuPin, MH_RzLabel_Pri,
                    MH_RzLabel_CodeType, MH_RzLabel_User, MH_RzLabel_Memory, MH_RzLabel_PFS_Used, MH_RzLabel_PFS_Max,
                    MH_RzLabel_Session, MH_RzLabel_CPUbusy, MH_RzLabel_ProcType, MH_RzLabel_PathName})
    l->clear();
  // clear() empties just the shown text. The stored whole text has to go too, or the next fit
  // would bring the old name back and FullText would still answer it.
  for (QLabel* l : {MH_RzLabel_Obj, MH_RzLabel_Guardian, MH_RzLabel_PathName}) SetFitted(l, QString());
  Status(MH_Panel_Status, QString(), false);
  for (int r = 3; r < 53; ++r)
    for (int c = 0; c < 5; ++c) MH_StringAlignGrid->item(r, c)->setText(QString());
  MH_StringAlignGrid->item(1, 4)->setText(QString());
  MH_StringAlignGrid->item(2, 4)->setText(QString());
  MH_StringAlignGrid->item(2, 3)->setText(QString());
  MH_StringAlignGrid->item(4, 1)->setForeground(QApplication::palette().windowText());
  // The grid's own top: its three heading rows (captions, whole process,
  // measured code) scroll with it, so the first data row follows them.
  MH_StringAlignGrid->scrollToTop();
  // From here Display_MH_Process has nothing to draw, as it wants a full record.
  MH_Record.clear();
  F.Connect_Button_State("MH", 0);
}

// Opens the path panel that belongs to Files, or closes it when it is open. Without a path there
// is nothing to show.
void TKavoProcessScreens::MH_RzLabel_ObjClick() {
  if (!Files || FullText(MH_RzLabel_PathName).isEmpty()) return;
  QWidget* p = Files->OSSPath_RzPanel;
  if (p->isVisible()) {
    p->hide();
    return;
  }
  Files->OSSPath_RzPanel->SetCaption(FullText(MH_RzLabel_Obj));
  Files->OSSPath_RzPanel_Guardian->setText(FullText(MH_RzLabel_Guardian));
  Files->OSSPath_RzMemo->setPlainText(FullText(MH_RzLabel_PathName));
  p->show();
  p->raise();
}

void TKavoProcessScreens::MH_FitNames() {
  for (QLabel* l : {MH_RzLabel_Obj, MH_RzLabel_Guardian, MH_RzLabel_PathName}) FitName(l);
}

// Builds the listing from the labels and the grid as they stand, not from MH_Record, and changes
// nothing. The time is passed in, so the same screen and time give the same lines.
QStringList TKavoProcessScreens::MH_Listing(const QDateTime& now) const {
  QStringList l;
  l << "KAVO ProcessH Procedure Listing for " + MH_RzLabel_Process->text() + " at " +
           now.toString("yyyy/MM/dd hh:mm:ss")
    << QString();
  const std::pair<const char*, QLabel*> fields[] = {
      {"Object  : ", MH_RzLabel_Obj},       {"Cpu,Pin : ", MH_RzLabel_CpuPin},  {"Priority: ", MH_RzLabel_Pri},
      {"UserID  : ", MH_RzLabel_User},      {"CodeType: ", MH_RzLabel_CodeType}, {"ProcType: ", MH_RzLabel_ProcType},
      {"Mem Used: ", MH_RzLabel_Memory},    {"PFS Used: ", MH_RzLabel_PFS_Used}, {"PFS Max : ", MH_RzLabel_PFS_Max},
      {"Session : ", MH_RzLabel_Session}};
  for (const auto& [t, lab] : fields) l << QString(t) + FullText(lab);
  l << (MH_RadioButton_System->isChecked() ? "Measure : System Code only"
        : MH_RadioButton_Both->isChecked() ? "Measure : Both User and System Code"
                                           : "Measure : User Code only")
    << QString();
  // 51 is the width of the first two columns with the blank between them, 10 + 1 + 40, so the
  // headings stand over the figures. Each heading starts with the blank that separates its column.
  const QString pad(51, ' ');
  l << pad + " Percent of" + " Percent ";
  l << pad + " Measured  " + " of Total" + " Sample  ";
  l << pad + " Code      " + " Time    " + " Count   ";
  // The dashes set the column widths 10, 40, 10, 8 and 8, with four blanks 80 characters in all;
  // the widths in the loop below must match.
  const QString sep = QString(10, '-') + " " + QString(40, '-') + " " + QString(10, '-') + " " + QString(8, '-') +
                      " " + QString(8, '-');
  l << sep;
  int last = 0;
  // Finds the last row with a name, so the unused rows at the end are not printed. Row 0 is left
  // out because the headings above replace it; rows 1 and 2, the totals, are printed as data.
  for (int r = 1; r < 53; ++r)
    if (!MH_StringAlignGrid->item(r, 1)->text().trimmed().isEmpty()) last = r;
  auto cell = [this](int c, int r) { return MH_StringAlignGrid->item(r, c)->text(); };
  // Both only fill up and never cut, unlike KavoPadLeft and KavoPadRight: a longer value is kept
  // whole and pushes the rest of its line to the right.
  auto right = [](const QString& s, int n) { return s.size() >= n ? s : QString(n - s.size(), ' ') + s; };
  auto left = [](const QString& s, int n) { return s.size() >= n ? s : s + QString(n - s.size(), ' '); };
  for (int r = 1; r <= last; ++r) {
    QString name = cell(1, r);
    while (name.endsWith(' ')) name.chop(1);
    l << right(cell(0, r), 10) + " " + left(name, 40) + " " + right(cell(2, r), 10) + " " + right(cell(3, r), 8) +
             " " + right(cell(4, r), 8);
  }
  l << sep;
  return l;
}

void TKavoProcessScreens::MH_Button_PrintListClick() {
  QPrinter printer;
  printer.setCopyCount(1);
  printer.setPageOrientation(QPageLayout::Portrait);
  // AskPrinter, when set, decides in place of the dialog. Otherwise the lambda is run on the spot;
  // without an installed printer it answers false and nothing is printed.
  const bool go = AskPrinter ? AskPrinter(printer) : [&] {
    if (QPrinterInfo::availablePrinters().isEmpty()) return false;
    QPrintDialog dialog(&printer, &F);
    return dialog.exec() == QDialog::Accepted;
  }();
  if (!go) return;
  QTextDocument doc;
  QFont font(F.Settings.FontPrinter.isEmpty() ? QString("Courier New") : F.Settings.FontPrinter);
  // The listing is aligned with blanks, so a font Qt substitutes for a missing one should be
  // fixed-pitch too.
  font.setStyleHint(QFont::Monospace);
  font.setPointSize(8);
  doc.setDefaultFont(font);
  // Set as plain text, because HTML would fold the runs of blanks that form the columns.
  doc.setPlainText(MH_Listing(QDateTime::currentDateTime()).join('\n'));
  doc.print(&printer);
}
