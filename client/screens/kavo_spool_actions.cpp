// The actions of the spooler menus.
#include "client/screens/kavo_spool_actions.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>

#include "client/grid/kavo_frame.h"
#include "client/main/kavo_automation.h"
#include "client/main/kavo_change_panels.h"
#include "client/main/kavo_form.h"
#include "client/main/kavo_job_panels.h"
#include "client/main/kavo_security.h"
#include "client/net/kavo_lib.h"
#include "client/net/kavo_msgctrl.h"
#include "client/net/kavo_wire.h"
#include "client/screens/kavo_subsys_lists.h"
#include "client/screens/kavo_view_job.h"

namespace {

// The texts of an action: the confirmation panel's two buttons (the single
// one followed by the job number), and for the input panels their caption
// and label.
struct ActionText {
  // The key of the row. The same code goes into Panels.Pending_Change and into the Action of the
  // Ctrl records, so one number leads from the menu item to the bytes of the request.
  int Code;
  const char* Name;  // the menu item
  // Ends in "#" or a blank because the job number or object name is appended to it directly:
  // "Start ONLY Device " and "$LP" make "Start ONLY Device $LP".
  const char* Only;
  const char* All;
  // Empty, as is Label, for the actions that open no text or number panel. The location (2) and
  // the copy (10) have panels of their own and leave both empty too.
  const char* Caption;
  const char* Label;
  // Completes the sentence Secure shows, with the object behind it: code 3 gives "change the owner
  // of Job #12".
  const char* Verb;  // for the logon line
};
// The codes are grouped, and later tests rely on the limits: 1 to 14 are jobs, 15 and 16
// collectors, 17 and 18 devices, 19 the print process. A new code in between would shift those
// comparisons and the handler's range in the constructor.
const ActionText kActions[] = {
    {1, "SJ_PopupItem_JobDelete", "Delete ONLY Job #", "Delete All Selected Jobs", "", "", "delete"},
    {2, "SJ_PopupItem_SubItem_JobLocation", "Set Location for Job #", "Set Location for All Selected Jobs", "", "",
     "change the location of"},
    {3, "SJ_PopupItem_SubItem_JobOwner", "Change Owner for Job #", "Change Owner for All Selected Jobs",
     "Change Job Owner for Job", "Owner", "change the owner of"},
    {4, "SJ_PopupItem_JobHold", "Hold ONLY Job #", "Hold All Selected Jobs", "", "", "hold"},
    {5, "SJ_PopupItem_JobStart", "Start ONLY Job #", "Start All Selected Jobs", "", "", "start"},
    {6, "SJ_PopupItem_HoldAfterON", "HoldAfter ON ONLY Job #", "HoldAfter ON All Selected Jobs", "", "",
     "set hold-after on"},
    {7, "SJ_PopupItem_HoldAfterOFF", "HoldAfter OFF ONLY Job #", "HoldAfter OFF All Selected Jobs", "", "",
     "set hold-after off on"},
    {8, "SJ_PopupItem_JobUnLink", "UnLink ONLY Job #", "UnLink All Selected Jobs", "", "", "unlink"},
    {9, "SJ_PopupItem_JobLink", "Link ONLY Job #", "Link All Selected Jobs", "Set BatchID for Job", "BatchID", "link"},
    {10, "SJ_PopupItem_CopyJob", "Make Copy of Job #", "Make Copy of All Selected Jobs", "", "", "copy"},
    {11, "SJ_PopupItem_SubItem_ChangeReport", "Change Report Name for Job #", "Change Report Name for All Selected Jobs",
     "Change Report Name for Job", "Report", "change the report name of"},
    {12, "SJ_PopupItem_SubItem_ChangeForm", "Change Form Name for Job #", "Change Form Name for All Selected Jobs",
     "Change Form Name for Job", "Form", "change the form name of"},
    {13, "SJ_PopupItem_SubItem_ChangeNbrCopies", "Change Copies for Job #", "Change Copies for All Selected Jobs",
     "Change Copies for Job", "Number of Copies", "change the copies of"},
    {14, "SJ_PopupItem_SubItem_ChangeSelPriority", "Change SelPri for Job #", "Change SelPri for All Selected Jobs",
     "Change SelPri for Job", "Selection Priority", "change the selection priority of"},
    {15, "SC_PopupItem_CollectorStart", "Start ONLY Collector ", "Start All Selected Collectors", "", "", "start"},
    {16, "SC_PopupItem_CollectorDrain", "Drain ONLY Collector ", "Drain All Selected Collectors", "", "", "drain"},
    {17, "SD_PopupItem_DeviceStart", "Start ONLY Device ", "Start All Selected Devices", "", "", "start"},
    {18, "SD_PopupItem_DeviceDrain", "Drain ONLY Device ", "Drain All Selected Devices", "", "", "drain"},
    {19, "SP_PopupItem_PrintStart", "Start ONLY Print Process ", "Start All Selected Print Process", "", "", "start"},
};

// Gives nullptr for a code that is not in the table, such as the 0, -1 and -2 of the job menu.
const ActionText* TextOf(int code) {
  for (const ActionText& a : kActions)
    if (a.Code == code) return &a;
  return nullptr;
}

// The job menu: its items in order with their caption after the prefix.
struct JobItem {
  // Used twice: as the object name when the item is made, and to find it again when the menu opens
  // and its text is set.
  const char* Name;
  // Starts with " - ", three characters that are cut off when the item is made and kept when the
  // prefix is put before it: first "Hold Job", then "#42 - Hold Job".
  const char* Caption;
  int Action;  // 0 display, -1 display with limits, -2 the Change sub-menu
};
const JobItem kJobItems[] = {
    {"SJ_PopupItem_JobDisplay", " - Display Job", 0},
    {"SJ_PopupItem_JobDisplayLimit", " - Display Job ...", -1},
    {"SJ_PopupItem_Change", " - Change Items", -2},
    {"SJ_PopupItem_JobHold", " - Hold Job", 4},
    {"SJ_PopupItem_JobStart", " - Start Job", 5},
    {"SJ_PopupItem_HoldAfterON", " - HoldAfter ON Job", 6},
    {"SJ_PopupItem_HoldAfterOFF", " - HoldAfter OFF Job", 7},
    {"SJ_PopupItem_JobUnLink", " - Batch UnLink Job", 8},
    {"SJ_PopupItem_JobLink", " - Batch Link Job ...", 9},
    {"SJ_PopupItem_JobDelete", " - Delete Job", 1},
    {"SJ_PopupItem_CopyJob", " - Copy Job ...", 10},
};
// These captions have no " - " because they keep their text: on opening, only the items at the top
// level of the job menu are written anew.
const JobItem kChangeItems[] = {
    {"SJ_PopupItem_SubItem_JobLocation", "Location ...", 2},
    {"SJ_PopupItem_SubItem_JobOwner", "Owner ...", 3},
    {"SJ_PopupItem_SubItem_ChangeReport", "Report Name ...", 11},
    {"SJ_PopupItem_SubItem_ChangeForm", "Form Name ...", 12},
    {"SJ_PopupItem_SubItem_ChangeNbrCopies", "Number of Copies ...", 13},
    {"SJ_PopupItem_SubItem_ChangeSelPriority", "Selection Priority ...", 14},
};

// Latin-1 gives one byte to a character, so an offset and a width count characters and bytes
// alike.
void Put(QByteArray& m, int off, int width, const QString& text) { LB_StrPCopy(text.toLatin1(), m, off, width); }

// A number field: zero-padded, or def when the text is not a number.
void PutNumber(QByteArray& m, int off, int width, const QString& text, int def) {
  // A negative number counts as no number and gives def as well, so no sign gets into the field.
  bool ok = false;
  int n = text.trimmed().toInt(&ok);
  if (!ok || n < 0) n = def;
  // With width 5, 42 becomes 00042. A longer number keeps its last five digits, so the replaced
  // piece has the field's width and the fields behind it stay at their offsets.
  m.replace(off, width, QByteArray::number(n).rightJustified(width, '0').right(width));
}

// The frame shared by the three requests below: a message of the given length and code, the
// request's ID from offset 45, cut to 20 bytes, and '<' as the last byte. The ID overwrites as
// many bytes as it has, so the length does not change.
QByteArray Start(int length, int code, const QString& id) {
  QByteArray m = UT_Init_Msg(length, code);
  const QByteArray rid = id.toLatin1().left(20);
  m.replace(45, rid.size(), rid);
  m[length - 1] = '<';
  return m;
}

// Drops leading zeros for display: "00042" gives "42". A text that is not a number, the empty one
// included, comes back trimmed but otherwise as it was.
QString NoZeros(const QString& s) {
  const QString t = s.trimmed();
  bool ok = false;
  const qlonglong n = t.toLongLong(&ok);
  return ok ? QString::number(n) : t;
}

}  // namespace

// Builds the request for one change of one job. Each action sets its own flag byte to 'T' and, if
// it has a value, writes that just behind the flag: action 13 with "3" sets byte 363 and puts
// 00003 at 364 to 368. An empty result means there is nothing to send.
QByteArray KavoBuildJobAlter(const KavoJobAlter& a, const QString& id) {
  // Copying (10) is a request of its own, built by KavoBuildJobCopy, and codes from 15 on belong
  // to KavoBuildSpoolAlter.
  if (a.Action < 1 || a.Action > 14 || a.Action == 10) return {};
  QByteArray m = Start(677, 231, id);
  Put(m, 200, 8, a.Spooler.trimmed());
  PutNumber(m, 208, 5, a.Job, 0);
  const QString v = a.Value;
  // A batch ID is a number in its field; any other text goes as typed (the server refuses it).
  auto batch = [&](int off) {
    bool ok = false;
    // The test comes first because PutNumber alone would turn a text such as "AB" into 00000. Here
    // "AB" stays as it is and "42" becomes 00042.
    const int n = v.trimmed().toInt(&ok);
    if (ok && n >= 0) PutNumber(m, off, 5, v, 0);
    else Put(m, off, 5, v.trimmed());
  };
  switch (a.Action) {
    case 1: m[213] = 'T'; break;
    case 2: m[214] = 'T'; Put(m, 215, 17, v); break;
    case 3: m[248] = 'T'; Put(m, 249, 80, v); break;
    case 4: m[232] = 'T'; break;
    case 5: m[233] = 'T'; break;
    case 6: m[234] = 'T'; break;
    case 7: m[235] = 'T'; break;
    case 8: m[236] = 'T'; batch(237); break;
    case 9: m[242] = 'T'; batch(243); break;
    case 11: m[329] = 'T'; Put(m, 330, 16, v); break;
    case 12: m[346] = 'T'; Put(m, 347, 16, v); break;
    // A text that is no number falls back to one copy here, where the other number fields fall
    // back to 0.
    case 13: m[363] = 'T'; PutNumber(m, 364, 5, v, 1); break;
    case 14: m[369] = 'T'; PutNumber(m, 370, 5, v, 0); break;
    default: return {};
  }
  return m;
}

// Carries no sign of c.Delete: the original is deleted by a separate alter request, which
// Process_SJ_Copy sends once the copy has been answered.
QByteArray KavoBuildJobCopy(const KavoJobCopy& c, const QString& id) {
  QByteArray m = Start(644, 239, id);
  Put(m, 200, 8, c.Spooler.trimmed());
  PutNumber(m, 208, 5, c.Job, 0);
  Put(m, 214, 80, c.Owner.trimmed());
  Put(m, 295, 47, c.Collector.trimmed());
  const QString start = c.StartPage.trimmed(), stop = c.StopPage.trimmed();
  // "F" and "L", in either case, stand for the first and the last page. They are not written, and
  // the field stays as the empty message has it, just as for an empty text.
  if (!start.isEmpty() && start.compare("F", Qt::CaseInsensitive) != 0) Put(m, 342, 11, start);
  if (!stop.isEmpty() && stop.compare("L", Qt::CaseInsensitive) != 0) Put(m, 353, 11, stop);
  return m;
}

QByteArray KavoBuildSpoolAlter(const KavoSpoolAlter& a, const QString& id) {
  // Per action: the request, its length, the width of the object's name and the action's flag.
  struct Row {
    int Action, Code, Length, NameWidth, Flag;
  };
  // The flags lie directly behind the name, start first and drain next: a name of 8 bytes from 208
  // ends before 216, one of 47 bytes before 255. A change of the name's width therefore moves the
  // flags too.
  static const Row kRows[] = {{15, 234, 519, 8, 216}, {16, 234, 519, 8, 217}, {17, 232, 558, 47, 255},
                              {18, 232, 558, 47, 256}, {19, 233, 519, 8, 216}};
  for (const Row& r : kRows) {
    if (r.Action != a.Action) continue;
    QByteArray m = Start(r.Length, r.Code, id);
    Put(m, 200, 8, a.Spooler.trimmed());
    Put(m, 208, r.NameWidth, a.Name.trimmed());
    m[r.Flag] = 'T';
    return m;
  }
  return {};
}

// ------------------------------------------------------------ the actions

TKavoSpoolActions::TKavoSpoolActions(TForm_KAVO& form, TKavoSubsysLists& lists, QObject* parent)
    : QObject(parent), Panels(KavoChangePanels(form)), Job(KavoJobPanels(form)), F(form), L(lists) {
  setObjectName("SpoolActions");
  TKavoSubsysList* sj = L.Screen("SJ");
  // Without the job screen the items still need a menu to hang on, so that the code below and the
  // window's registry find them; the window owns it.
  SJ_PopupMenu = sj ? sj->PopupMenu : new QMenu(&F);
  for (const JobItem& j : kJobItems) {
    if (j.Action == -2) {
      SJ_PopupItem_Change = SJ_PopupMenu->addMenu(QString(j.Caption).mid(3));
      SJ_PopupItem_Change->setObjectName(j.Name);
      // The list of a menu's actions holds this action, not the sub-menu itself, so it needs a
      // name of its own. The "_Action" ending is what the renaming on opening looks for.
      SJ_PopupItem_Change->menuAction()->setObjectName(QString(j.Name) + "_Action");
      F.RegisterControl(SJ_PopupItem_Change);
      F.RegisterControl(SJ_PopupItem_Change->menuAction());
      for (const JobItem& c : kChangeItems) {
        QAction* a = SJ_PopupItem_Change->addAction(c.Caption);
        a->setObjectName(c.Name);
        F.RegisterControl(a);
        // Copied out of the row so that the lambda holds the number itself and not the loop's
        // reference.
        const int code = c.Action;
        connect(a, &QAction::triggered, this, [this, code] { SJ_PopupItem_SubItemClick(code); });
      }
      continue;
    }
    QAction* a = SJ_PopupMenu->addAction(QString(j.Caption).mid(3));
    a->setObjectName(j.Name);
    F.RegisterControl(a);
    const int code = j.Action;
    connect(a, &QAction::triggered, this, [this, code] {
      // The two display items send no change and so pass by the logon check and the panels; they
      // hand the job to DisplayJob, which may be unset.
      if (code == 0 || code == -1) {
        if (DisplayJob) DisplayJob(Ctrl_SJA.Spooler, Ctrl_SJA.Job, code == -1);
      } else if (code == 10) {
        SJ_PopupItem_CopyJobClick();
      } else if (code == 9) {
        SJ_PopupItem_SubItemClick(9);
      } else {
        SJ_PopupItem_JobAlterClick(code);
      }
    });
  }
  // Fills Ctrl_SJA before an item can be clicked. The item handlers take their job from there, not
  // from the grid.
  connect(SJ_PopupMenu, &QMenu::aboutToShow, this, [this] { SJ_KavoGridGridMouseDown(); });

  // The range covers the codes of kActions. ChangeSingle and Request_SJA_Next learn the action
  // from Panels.Pending_Change alone, so it has to be set before either can run.
  Panels.AddHandler({1, 19, [this] { ChangeOne(); }, [this] { ChangeSingle(); }, [this] { Request_SJA_Next(); }, {}});
  connect(Job.Main_RzButton_Change, &QPushButton::clicked, this, [this] { Main_RzButton_ChangeClick(); });
  connect(Job.Main_RzButton_CopyJob, &QPushButton::clicked, this, [this] { Main_RzButton_CopyJobClick(); });
  // The Enter key goes the way of the button, but has to ask for itself whether the button is
  // enabled.
  connect(Job.Main_Edit_CopyJobUserID, &QLineEdit::returnPressed, this, [this] {
    if (Job.Main_RzButton_CopyJob->isEnabled()) Main_RzButton_CopyJobClick();
  });
}

// The widget the panels are placed over. It is nullptr while there is no job screen or no grid,
// and the callers pass that on or test for it.
QWidget* TKavoSpoolActions::JobGrid() const {
  TKavoSubsysList* sj = L.Screen("SJ");
  TFrKavoGrid* g = sj ? L.Grid(*sj) : nullptr;
  return g ? static_cast<QWidget*>(g->Grid) : nullptr;
}

bool TKavoSpoolActions::Confirm() const { return F.Settings.ConfirmWanted; }

// True when the action may go on. With no LoggedOn hook set there is no check at all. The menu
// handlers ask before a panel opens and the requests ask again before sending, since the logon can
// end while a panel stands open.
bool TKavoSpoolActions::Secure(const QString& what) {
  if (!LoggedOn || LoggedOn()) return true;
  if (OpenSecurity) OpenSecurity(" Logon required to " + what + ": nothing was sent");
  return false;
}

// Reads a field of the data behind the grid, so it also reaches records that are not on the page
// shown. Records count from 1. A missing grid or column gives an empty string, which the callers
// treat like an empty field.
QString TKavoSpoolActions::RecordField(int rec, int col) const {
  TKavoSubsysList* sj = L.Screen("SJ");
  TFrKavoGrid* g = sj ? L.Grid(*sj) : nullptr;
  if (!g) return QString();
  TKavoMemData* m = g->Grid->mData();
  const int f = m->FieldIndex("Col_" + QString::number(col));
  return f < 0 ? QString() : m->FieldText(rec, f).trimmed();
}

// Counts the records with "X" in column 0 and gives the lowest such record number in first, or 0
// if there is none. With records 3 and 7 marked it returns 2 and sets first to 3.
int TKavoSpoolActions::MarkedCount(int* first) const {
  TKavoSubsysList* sj = L.Screen("SJ");
  TFrKavoGrid* g = sj ? L.Grid(*sj) : nullptr;
  if (first) *first = 0;
  if (!g) return 0;
  int n = 0;
  for (int rec = 1; rec <= g->Grid->mData()->RecordCount(); ++rec)
    if (RecordField(rec, 0) == "X" && n++ == 0 && first) *first = rec;
  return n;
}

// This is the step that moves the walk over the marked jobs forward: the next MarkedCount then
// finds the following job. If the mark stayed, the same job would be sent again.
void TKavoSpoolActions::UnmarkFirst() {
  int rec = 0;
  if (MarkedCount(&rec) == 0) return;
  TFrKavoGrid* g = L.Grid(*L.Screen("SJ"));
  TKavoMemData* m = g->Grid->mData();
  // SetField names no record, so the data must stand on the right one first.
  m->SetRecNo(rec);
  m->SetField("Col_0", QString());
  m->Post();
  // The mark on the page shown goes too.
  TKavoGrid* grid = g->Grid;
  // Column 1 of the grid holds the record number, which is how the row is found; OrigCol finds the
  // column where it is now. If the record is not on the page shown, no row matches and nothing
  // more is done.
  for (int row = grid->FixedRows(); row < grid->RowCount(); ++row)
    if (grid->Cells(grid->OrigCol(1), row).trimmed() == QString::number(rec)) grid->SetCells(grid->OrigCol(0), row, QString());
}

// ------------------------------------------------------------ the menus

void TKavoSpoolActions::SJ_KavoGridGridMouseDown() {
  TKavoSubsysList* sj = L.Screen("SJ");
  if (!sj) return;
  int first = 0;
  // Marks win over the row under the mouse: with any job marked, the menu speaks of the marked
  // ones, and Ctrl_SJA takes the first of them as the job for the single button.
  const bool marked = MarkedCount(&first) > 0;
  KavoJobAlter& a = Ctrl_SJA;
  if (!marked) {
    const int row = TKavoSubsysLists::Popup_Row;
    auto cell = [&](int id) { return L.CellText(*sj, row, id); };
    a.Spooler = cell(2), a.Job = cell(3), a.Report = cell(7), a.Location = cell(5), a.Owner = cell(13);
    a.Form = cell(24), a.Copies = cell(14), a.Priority = cell(11), a.Collector = cell(6), a.BatchId = cell(26);
  } else {
    // The record's numbers can have leading zeros, which NoZeros takes off, so that job 00042
    // reads as "#42" in the menu and on the buttons.
    auto rec = [&](int col) { return RecordField(first, col); };
    a.Spooler = rec(2), a.Job = NoZeros(rec(3)), a.Report = rec(7), a.Location = rec(5), a.Owner = rec(13);
    a.Form = rec(24), a.Copies = NoZeros(rec(14)), a.Priority = NoZeros(rec(11)), a.Collector = rec(6);
    a.BatchId = rec(26).isEmpty() ? QString() : NoZeros(rec(26));
  }
  Ctrl_SJC.Spooler = a.Spooler;
  Ctrl_SJC.Job = a.Job;
  const QString prefix = marked ? "Selected Jobs" : "#" + a.Job;
  const QList<QAction*> acts = SJ_PopupMenu->actions();
  // Each opening builds the text from the table and not from the item's present text, so prefixes
  // do not pile up.
  for (QAction* x : acts) {
    for (const JobItem& j : kJobItems)
      if (x->objectName() == j.Name || x->objectName() == QString(j.Name) + "_Action") x->setText(prefix + j.Caption);
    // Displaying takes one job, so both items are off while marks are set.
    if (x->objectName() == "SJ_PopupItem_JobDisplay" || x->objectName() == "SJ_PopupItem_JobDisplayLimit")
      x->setEnabled(!marked);
  }
}

void TKavoSpoolActions::ShowConfirm() { Panels.Place(Panels.Main_RzPanel_Confirm, JobGrid()); }

void TKavoSpoolActions::SJ_PopupItem_JobAlterClick(int action) {
  const ActionText* t = TextOf(action);
  if (!t || !Secure(QString(t->Verb) + " Job #" + Ctrl_SJA.Job)) return;
  Panels.Main_RzButton_ChangeSingle->setText(t->Only + Ctrl_SJA.Job);
  Panels.Main_RzButton_ChangeAll->setText(t->All);
  // Has to stand before ScanThenConfirm: when no confirmation is wanted, that starts the change at
  // once and reads this code.
  Panels.Pending_Change = action;
  Ctrl_SJA.Action = action;
  ScanThenConfirm();
}

// Like SJ_PopupItem_JobAlterClick up to here, but these actions need a value first. The panel
// opens, and ScanThenConfirm follows only from its button, through ChangeOne or
// Main_RzButton_ChangeClick.
void TKavoSpoolActions::SJ_PopupItem_SubItemClick(int action) {
  const ActionText* t = TextOf(action);
  if (!t || !Secure(QString(t->Verb) + " Job #" + Ctrl_SJA.Job)) return;
  Panels.Main_RzButton_ChangeSingle->setText(t->Only + Ctrl_SJA.Job);
  Panels.Main_RzButton_ChangeAll->setText(t->All);
  Panels.Pending_Change = action;
  Ctrl_SJA.Action = action;
  QWidget* host = JobGrid();
  // Gives the number the panel starts with, or def when the text is no number or out of range:
  // copies "5" start at 5, while "150" or an empty text start at 1.
  auto number = [](const QString& s, int lo, int hi, int def) {
    bool ok = false;
    const int n = s.trimmed().toInt(&ok);
    return ok && n >= lo && n <= hi ? n : def;
  };
  switch (action) {
    case 2:
      Job.Main_RzComboBox_Location->setEditText(Ctrl_SJA.Location);
      Panels.Place(Job.Main_RzPanel_Location, host);
      Job.Main_RzComboBox_Location->setFocus();
      break;
    case 3: Panels.ShowText(t->Caption, t->Label, Ctrl_SJA.Owner, host); break;
    // Starts empty, where the other panels show the job's present value.
    case 9: Panels.ShowText(t->Caption, t->Label, QString(), host); break;
    case 11: Panels.ShowText(t->Caption, t->Label, Ctrl_SJA.Report, host); break;
    case 12: Panels.ShowText(t->Caption, t->Label, Ctrl_SJA.Form, host); break;
    case 13: Panels.ShowNumber(t->Caption, t->Label, number(Ctrl_SJA.Copies, 1, 99, 1), 1, 99, host); break;
    case 14: Panels.ShowNumber(t->Caption, t->Label, number(Ctrl_SJA.Priority, 0, 7, 0), 0, 7, host); break;
    default: break;
  }
}

void TKavoSpoolActions::SJ_PopupItem_CopyJobClick() {
  // Not tested for nullptr as elsewhere, since row 10 is in the table.
  const ActionText* t = TextOf(10);
  if (!Secure(QString(t->Verb) + " Job #" + Ctrl_SJA.Job)) return;
  QWidget* host = JobGrid();
  TKavoPanel* p = Job.Main_RzPanel_CopyJob;
  p->SetCaption("Make Copy of Job #" + Ctrl_SJA.Job + " to:");
  Panels.Main_RzButton_ChangeSingle->setText(t->Only + Ctrl_SJA.Job);
  Panels.Main_RzButton_ChangeAll->setText(t->All);
  QComboBox* box = Job.Main_RzComboBox_CopyJobCollector;
  box->setCurrentIndex(box->findText(Ctrl_SJA.Collector));
  // A collector that is not in the list gives index -1, and the text of the previous job must not
  // stay in the box.
  if (box->currentIndex() < 0) box->setEditText(QString());
  Job.Main_Edit_CopyJobUserID->setText(Ctrl_SJA.Owner);
  Job.Main_RzCheckBox_CopyJobDelete->setChecked(false);
  Job.Main_RzCheckBox_LimitPages->setChecked(false);
  // Called by hand because setChecked emits no signal when the box was clear already.
  Job.Main_RzCheckBox_LimitPagesClick();
  Panels.Place(p, host);
  // Centred as wide as it is with the collector list.
  if (host && p->parentWidget()) {
    const QPoint o = host->mapTo(p->parentWidget(), QPoint(0, 0));
    // A grid 800 wide and a panel 500 wide give 400 - 250, so 150 from the grid's left edge. If
    // the panel is wider than the grid it starts at that edge.
    p->move(o.x() + std::max(0, host->width() / 2 - Job.WideWidth() / 2), p->y());
  }
  box->setFocus();
  Panels.Pending_Change = 10;
  Ctrl_SJA.Action = 10;
}

// The start and drain of collectors, devices and print processes. The code picks the wording, the
// record and the screen, so these three choices must keep the same limits, 16 and 18.
void TKavoSpoolActions::SpoolAlterClick(int action, const QString& spooler, const QString& name) {
  const ActionText* t = TextOf(action);
  if (!t) return;
  const char* what = action <= 16 ? " the Collector " : action <= 18 ? " the Device " : " the Print Process ";
  if (!Secure(QString(t->Verb) + what + name)) return;
  KavoSpoolAlter& a = action <= 16 ? Ctrl_SCA : action <= 18 ? Ctrl_SDA : Ctrl_SPA;
  a.Action = action;
  a.Spooler = spooler;
  a.Name = name;
  Panels.Pending_Change = action;
  Panels.Main_RzButton_ChangeSingle->setText(t->Only + name);
  Panels.Main_RzButton_ChangeAll->setText(t->All);
  // The walk behind this button goes over marked jobs and does not handle these objects.
  Panels.Main_RzButton_ChangeAll->setEnabled(false);
  const char* code = action <= 16 ? "SC" : action <= 18 ? "SD" : "SP";
  TKavoSubsysList* s = L.Screen(code);
  TFrKavoGrid* g = s ? L.Grid(*s) : nullptr;
  // Without the confirmation the single change starts as if its button had been pressed.
  if (Confirm())
    Panels.Place(Panels.Main_RzPanel_Confirm, g ? static_cast<QWidget*>(g->Grid) : nullptr);
  else
    Panels.Main_Button_ChangeSingleClick();
}

// ------------------------------------------------------------ panel buttons

void TKavoSpoolActions::ScanThenConfirm() {
  // Four cases meet here. With confirmation the panel is shown, its All button on only if jobs are
  // marked. Without it, marked jobs are changed all together, and with no marks the single job is.
  Panels.Main_RzButton_ChangeAll->setEnabled(false);
  if (MarkedCount() > 0) {
    Panels.Main_RzButton_ChangeAll->setEnabled(true);
    if (!Confirm()) {
      Panels.Main_Button_ChangeAllClick();
      // Without this return the single change would start on top of the walk.
      return;
    }
  }
  if (Confirm())
    ShowConfirm();
  else
    Panels.Main_Button_ChangeSingleClick();
}

void TKavoSpoolActions::ChangeOne() { ScanThenConfirm(); }

void TKavoSpoolActions::Main_RzButton_ChangeClick() {
  Panels.HideDialogs();
  // The value to send is not taken here: ChangeSingle or Request_SJA_Next reads the box later,
  // which works while its panel is hidden.
  F.UT_Save_Item_NoWild(Job.Main_RzComboBox_Location, true);
  ScanThenConfirm();
}

void TKavoSpoolActions::Main_RzButton_CopyJobClick() {
  // An empty collector or owner leaves the panel open with the cursor in the field to be filled.
  if (Job.Main_RzComboBox_CopyJobCollector->currentText().trimmed().isEmpty()) {
    Job.Main_RzComboBox_CopyJobCollector->setFocus();
    return;
  }
  if (Job.Main_Edit_CopyJobUserID->text().trimmed().isEmpty()) {
    Job.Main_Edit_CopyJobUserID->setFocus();
    return;
  }
  Job.Main_RzPanel_CopyJob->hide();
  ScanThenConfirm();
}

void TKavoSpoolActions::ChangeSingle() {
  const int code = Panels.Pending_Change;
  KavoJobAlter& a = Ctrl_SJA;
  // These codes have their own records, filled by SpoolAlterClick, so the job tests below must not
  // stop them.
  if (code >= 15) {
    if (code <= 16) Request_SCA();
    else if (code <= 18) Request_SDA();
    else Request_SPA();
    return;
  }
  if (a.Spooler.isEmpty() || a.Job.isEmpty()) return;
  // Set again from the pending code because deleting a copied original leaves a 1 here.
  a.Action = code;
  switch (code) {
    case 2: a.Value = Job.Main_RzComboBox_Location->currentText().trimmed(); if (a.Value.isEmpty()) return; break;
    case 3:
    case 9: a.Value = Panels.Main_Edit_ChangeOne->text().trimmed(); if (a.Value.isEmpty()) return; break;
    // The batch ID comes from the job itself and not from a panel; a job without one has nothing
    // to unlink.
    case 8: a.Value = a.BatchId; if (a.Value.isEmpty()) return; break;
    case 11:
    // An empty report or form name is sent as it is, where an empty location, owner or batch ID
    // stops the change.
    case 12: a.Value = Panels.Main_Edit_ChangeOne->text().trimmed(); break;
    case 13:
    case 14: a.Value = QString::number(Panels.Main_RzSpinEdit_ChangeNbr->value()); break;
    case 10: {
      KavoJobCopy& c = Ctrl_SJC;
      c.Spooler = a.Spooler;
      c.Job = a.Job;
      c.Collector = Job.Main_RzComboBox_CopyJobCollector->currentText().trimmed();
      c.Owner = Job.Main_Edit_CopyJobUserID->text().trimmed();
      if (c.Collector.isEmpty() || c.Owner.isEmpty()) return;
      c.StartPage = Job.Main_RzEdit_StartPage->text().trimmed();
      c.StopPage = Job.Main_RzEdit_StopPage->text().trimmed();
      // With limited pages the copy may lack part of the job, so the original is kept even if the
      // delete box is checked.
      c.Delete = Job.Main_RzCheckBox_CopyJobDelete->isChecked() && !Job.Main_RzCheckBox_LimitPages->isChecked();
      Request_SJACopy();
      return;
    }
    // These actions are a flag alone; a value left from an earlier action goes.
    default: a.Value.clear(); break;
  }
  Request_SJA();
}

// ------------------------------------------------------------ requests

void TKavoSpoolActions::ShowWorking() {
  QWidget* g = JobGrid();
  QWidget* w = Panels.Main_RzPanel_Working;
  if (g) {
    // The cast back is sound because JobGrid returns only the grid's own TKavoGrid or nullptr.
    auto* grid = static_cast<TKavoGrid*>(g);
    // Puts the panel just under the heading rows, taken as 18 pixels each: one fixed row gives an
    // offset of 18. The mapping needs the panel's parent to be an ancestor of the grid.
    w->move(g->mapTo(w->parentWidget(), QPoint(0, grid->FixedRows() * 18)));
  }
  w->show();
  w->raise();
}

void TKavoSpoolActions::Request_SJA() {
  // Ending the walk here also hides the working panel and frees the connect button, which a walk
  // stopped halfway would otherwise leave behind.
  if (!Secure("change Job #" + Ctrl_SJA.Job)) return WalkEnds(false);
  TKavoSubsysList* sj = L.Screen("SJ");
  TKavoMsgCtrl& mc = F.Session().MsgCtrl();
  mc.UT_MsgCtrl_Delete(Ctrl_SJA.Id);
  Ctrl_SJA.Id.clear();
  // A trial build without an ID: a request that cannot be built stops here, before the working
  // panel is shown and a reply is registered. The real message is built further down, when the ID
  // is known.
  if (KavoBuildJobAlter(Ctrl_SJA, QString()).isEmpty()) return;
  ShowWorking();
  Ctrl_SJA.Id = mc.UT_MsgCtrl_Add(sj ? sj->Panel_Out : nullptr, sj ? sj->Panel_Status : nullptr, false, 0, false,
                                  [this](const QByteArray& b) { Process_SJ_Alter(b); });
  ++Requests;
  mc.UT_MsgCtrl_Send_Msg(KavoBuildJobAlter(Ctrl_SJA, Ctrl_SJA.Id));
  F.Connect_Button_State("SJ", 1);
}

// Uses Ctrl_SJC and an ID of its own, so a copy and the delete of an earlier original can be under
// way together.
void TKavoSpoolActions::Request_SJACopy() {
  if (!Secure("copy Job #" + Ctrl_SJC.Job)) return WalkEnds(false);
  TKavoSubsysList* sj = L.Screen("SJ");
  TKavoMsgCtrl& mc = F.Session().MsgCtrl();
  ShowWorking();
  mc.UT_MsgCtrl_Delete(Ctrl_SJC.Id);
  Ctrl_SJC.Id = mc.UT_MsgCtrl_Add(sj ? sj->Panel_Out : nullptr, sj ? sj->Panel_Status : nullptr, false, 0, false,
                                  [this](const QByteArray& b) { Process_SJ_Copy(b); });
  ++Requests;
  mc.UT_MsgCtrl_Send_Msg(KavoBuildJobCopy(Ctrl_SJC, Ctrl_SJC.Id));
  F.Connect_Button_State("SJ", 1);
  if (sj) {
    QPalette pal = sj->Panel_Status->palette();
    pal.setColor(QPalette::WindowText, QColor(0, 128, 0));
    sj->Panel_Status->setPalette(pal);
    // Set after sending, so that this text stands over whatever the sending put into the status
    // panel.
    sj->Panel_Status->setText(" Making Copy of Job #" + Ctrl_SJC.Job +
                              (Ctrl_SJC.Delete ? " and then delete original" : ""));
  }
}

// The common way of the three spooler alters: drop the old reply entry, register a new one, build
// with its ID and send. The reply comes as a member pointer and is called on this object. An empty
// result means nothing was sent.
QByteArray TKavoSpoolActions::Send(KavoSpoolAlter& a, const char* code,
                                   void (TKavoSpoolActions::*reply)(const QByteArray&)) {
  if (a.Spooler.isEmpty() || a.Name.isEmpty()) return {};
  TKavoSubsysList* s = L.Screen(code);
  TKavoMsgCtrl& mc = F.Session().MsgCtrl();
  mc.UT_MsgCtrl_Delete(a.Id);
  a.Id = mc.UT_MsgCtrl_Add(s ? s->Panel_Out : nullptr, s ? s->Panel_Status : nullptr, false, 0, false,
                           [this, reply](const QByteArray& b) { (this->*reply)(b); });
  const QByteArray m = KavoBuildSpoolAlter(a, a.Id);
  if (m.isEmpty()) return m;
  ++Requests;
  mc.UT_MsgCtrl_Send_Msg(m);
  F.Connect_Button_State(code, 1);
  return m;
}

// This and the next two differ only in record, screen and reply; the action itself was put into
// the record by SpoolAlterClick.
void TKavoSpoolActions::Request_SCA() {
  if (Secure("alter the Collector " + Ctrl_SCA.Name)) Send(Ctrl_SCA, "SC", &TKavoSpoolActions::Process_SC_Alter);
}
void TKavoSpoolActions::Request_SDA() {
  if (Secure("alter the Device " + Ctrl_SDA.Name)) Send(Ctrl_SDA, "SD", &TKavoSpoolActions::Process_SD_Alter);
}
void TKavoSpoolActions::Request_SPA() {
  if (Secure("alter the Print Process " + Ctrl_SPA.Name)) Send(Ctrl_SPA, "SP", &TKavoSpoolActions::Process_SP_Alter);
}

// Reads the job list again by the same way as the connect button, after setting that button's
// state back to 0.
void TKavoSpoolActions::RefreshJobs() {
  F.Connect_Button_State("SJ", 0);
  if (TKavoSubsysList* sj = L.Screen("SJ")) L.RzButton_ConnectClick(*sj);
}

// The common end of single changes and walks alike. Callers pass false after a failure, when
// nothing was sent, or when a delete still under way will refresh the list itself.
void TKavoSpoolActions::WalkEnds(bool refresh) {
  Panels.Change_All_Running = false;
  Panels.Main_RzPanel_Working->hide();
  F.Connect_Button_State("SJ", 0);
  if (refresh) RefreshJobs();
}

// One step of the walk over the marked jobs: it sends a single request and returns. The reply
// handler takes the mark off and calls it again, so there is no loop here and the panels' values
// are read anew for every job.
void TKavoSpoolActions::Request_SJA_Next() {
  const int code = Panels.Pending_Change;
  // 1. The new value, upper case on this path.
  QString value;
  switch (code) {
    case 2: value = Job.Main_RzComboBox_Location->currentText().trimmed().toUpper(); break;
    case 3:
    case 9:
    case 11:
    case 12: value = Panels.Main_Edit_ChangeOne->text().trimmed().toUpper(); break;
    case 13:
    case 14: value = QString::number(Panels.Main_RzSpinEdit_ChangeNbr->value()); break;
    case 10:
      Ctrl_SJC.Collector = Job.Main_RzComboBox_CopyJobCollector->currentText().trimmed();
      Ctrl_SJC.Owner = Job.Main_Edit_CopyJobUserID->text().trimmed();
      Ctrl_SJC.StartPage = Job.Main_RzEdit_StartPage->text().trimmed();
      Ctrl_SJC.StopPage = Job.Main_RzEdit_StopPage->text().trimmed();
      Ctrl_SJC.Delete = Job.Main_RzCheckBox_CopyJobDelete->isChecked() && !Job.Main_RzCheckBox_LimitPages->isChecked();
      if (Ctrl_SJC.Collector.isEmpty() || Ctrl_SJC.Owner.isEmpty()) return WalkEnds(false);
      break;
    default: break;
  }
  // Tested before a job is looked up, so an empty value changes no job. Report and form names may
  // be empty, as in ChangeSingle.
  if ((code == 2 || code == 3 || code == 9) && value.isEmpty()) return WalkEnds(false);
  // 2. The first marked job; none: the walk is over.
  int rec = 0;
  // Also reached when the marks were gone before the first step; the list is then just read again.
  if (MarkedCount(&rec) == 0) return WalkEnds(true);
  // 3.
  const QString spooler = RecordField(rec, 2), job = RecordField(rec, 3);
  if (code == 10) {
    Ctrl_SJC.Spooler = spooler;
    Ctrl_SJC.Job = job;
    Request_SJACopy();
    return;
  }
  Ctrl_SJA.Spooler = spooler;
  Ctrl_SJA.Job = job;
  Ctrl_SJA.Action = code;
  if (code == 8) {
    // Unlinking needs each job's own batch ID, so the value is taken from the record instead of a
    // panel.
    value = RecordField(rec, 26);
    // A job without a batch ID ends the walk; it and the jobs behind it stay marked.
    if (value.isEmpty()) return WalkEnds(false);
  }
  Ctrl_SJA.Value = value;
  Request_SJA();
}

// ------------------------------------------------------------ replies

void TKavoSpoolActions::Process_SJ_Alter(const QByteArray& block) {
  const QByteArray rec = UT_LoadLocalBuffer(block, kavo::kHeaderSize);
  // The mark is still on at this point, so a failed job stays marked with those behind it, and the
  // list is not read again.
  if (rec[kavo::kHdrErrorIndicator] == '2') return WalkEnds(false);
  // All three are needed to know this reply: the copy is still the pending action, it was to
  // delete, and the alter just answered was a delete. No mark is taken off here, since the copy's
  // own reply does that.
  if (Panels.Pending_Change == 10 && Ctrl_SJC.Delete && Ctrl_SJA.Action == 1) {
    // The delete of a copied original: a walk still under way refreshes at its end.
    if (!Panels.Change_All_Running) RefreshJobs();
    return;
  }
  // The mark goes only after the reply, so at most one job of an alter walk is under way, and
  // stopping leaves exactly the unfinished ones marked.
  if (Panels.Change_All_Running) {
    UnmarkFirst();
    if (MarkedCount() > 0) {
      Request_SJA_Next();
      return;
    }
  }
  WalkEnds(true);
}

// Handles the reply to a copy, and is the only place where a copy's original gets deleted.
void TKavoSpoolActions::Process_SJ_Copy(const QByteArray& block) {
  const QByteArray rec = UT_LoadLocalBuffer(block, kavo::kHeaderSize);
  if (rec[kavo::kHdrErrorIndicator] == '2') return WalkEnds(false);
  // Comes after the error test, so a copy that failed leaves its original alone. Spooler and job
  // are copied to Ctrl_SJA because the next step of the walk overwrites them in Ctrl_SJC.
  if (Ctrl_SJC.Delete) {
    Ctrl_SJA.Action = 1;
    Ctrl_SJA.Spooler = Ctrl_SJC.Spooler;
    Ctrl_SJA.Job = Ctrl_SJC.Job;
    Ctrl_SJA.Value.clear();
    Request_SJA();
  }
  if (Panels.Change_All_Running) {
    UnmarkFirst();
    if (MarkedCount() > 0) {
      Request_SJA_Next();
      return;
    }
  }
  // With a delete under way the refresh is left to its reply, so that the list is read once the
  // original has been dealt with.
  WalkEnds(!Ctrl_SJC.Delete);
}

namespace {
void AlterReply(TForm_KAVO& f, TKavoSubsysLists& l, const char* code, const QByteArray& block) {
  const QByteArray rec = UT_LoadLocalBuffer(block, kavo::kHeaderSize);
  // Before the error test, so that the button is freed after a failure too; only the new reading
  // of the list depends on success.
  f.Connect_Button_State(code, 0);
  if (rec[kavo::kHdrErrorIndicator] == '2') return;
  if (TKavoSubsysList* s = l.Screen(code)) l.Request_List(*s);
}
}  // namespace

void TKavoSpoolActions::Process_SC_Alter(const QByteArray& b) { AlterReply(F, L, "SC", b); }
void TKavoSpoolActions::Process_SD_Alter(const QByteArray& b) { AlterReply(F, L, "SD", b); }
void TKavoSpoolActions::Process_SP_Alter(const QByteArray& b) { AlterReply(F, L, "SP", b); }

// ------------------------------------------------------------ install

TKavoViewJob* KavoSpoolJobs_Install(TForm_KAVO& f, TKavoSubsysLists& lists) {
  // The window owns the View Job screen and that screen owns the actions, so both go with the
  // window, and the lambdas below may hold plain pointers to them.
  auto* sv = new TKavoViewJob(f, &f);
  auto* actions = new TKavoSpoolActions(f, lists, sv);
  TKavoSecurity* security = KavoSecurity_Install(f);
  auto logged = [security] { return security->LoggedOn(); };
  auto open = [security](const QString& why) { security->Security_Panel_Show(why); };
  // Both objects share one logon check and one way to open the security panel, so a logon made for
  // one counts for the other.
  actions->LoggedOn = sv->LoggedOn = logged;
  actions->OpenSecurity = sv->OpenSecurity = open;
  actions->DisplayJob = [&f](const QString& spooler, const QString& job, bool limit) {
    f.Switch_Page(limit ? "Switch_Page_to_SV_Limit" : "Switch_Page_to_SV", spooler, job);
  };
  sv->OtherDrill = [actions](const QString& member, const QStringList& args) {
    // The Collector, Device and Print menus' start and drain items.
    if (args.size() < 3 || !member.endsWith("Click")) return;
    // The arguments are the action code, the spooler and the object's name. A text that is no
    // number gives 0, for which SpoolAlterClick finds no row and does nothing.
    actions->SpoolAlterClick(args[0].toInt(), args[1], args[2]);
  };
  f.InstallScreen("SpoolJobs", sv);
  // The hook: "svexport <path>" answers the next save dialogs of View Job's
  // export with path; "fore <control>" answers the colour of a control's
  // text (a status panel's red).
  KavoAutomation::AddCommand("svexport", [sv](const QStringList& a, QString* answer) {
    // The words behind the command are joined again with blanks, so a path may contain single
    // blanks.
    const QString path = a.mid(1).join(' ');
    // Stays in place after a save: every later dialog gets the same path until the command is
    // given again.
    sv->SaveFileName = [path](const QString&, const QString&, const QString&, const QString&) { return path; };
    *answer = "ok";
  });
  KavoAutomation::AddCommand("fore", [&f](const QStringList& a, QString* answer) {
    auto* w = a.size() == 2 ? qobject_cast<QWidget*>(f.FindControl(a[1])) : nullptr;
    // A widget that was never registered is still found by its object name among the window's
    // children. The answer is then, for example, "ok #ff0000".
    if (!w && a.size() == 2) w = f.findChild<QWidget*>(a[1]);
    *answer = w ? "ok " + w->palette().color(QPalette::WindowText).name() : "error no control";
  });
  return sv;
}
