// The View Job screen (SV, page 48).
#include "client/screens/kavo_view_job.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFileDialog>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProgressBar>
#include <QPushButton>

#include "client/grid/kavo_frame.h"
#include "client/main/kavo_form.h"
#include "client/main/kavo_job_panels.h"
#include "client/net/kavo_lib.h"
#include "client/net/kavo_msgctrl.h"
#include "client/net/kavo_wire.h"
#include "server/wire/layouts/wire_layouts.h"

namespace {

// Set as the status panel's tooltip in Create and put back by Clear_Screen_SV, so a cleared screen
// offers the same hint as a new one.
const char kStatusHint[] = "This section will display detail about any error that occurs on this page";
const char kInvalid[] = " Invalid Spooler Name or Job Number";
// Process_SV stores this marker in the grid in place of a form-feed record when control lines are
// hidden. With control lines shown, the record's own text is stored instead, which is why Rules
// tests for the kServerFormFeed wording as well.
const char kFormFeed[] = ">*FormFeed*<";
const char kServerFormFeed[] = ">*Control*  Operation 1  Param 0< (form feed)";
constexpr int kBuffer = L230::MAXIMUM, kText = L230::DATA, kTextWidth = L230::LONGEST_LINE;
// The controls lie below the text grid (765 x 317 at the page's top left).
constexpr int kRow1 = 322;

// Matches on the prefix, so whatever follows it is ignored. kServerFormFeed also begins with
// ">*Control*" and therefore passes this test, while kFormFeed does not.
bool IsControl(const QString& t) {
  return t.startsWith(">*Control*") || t.startsWith(">*Setmode*") || t.startsWith(">*Controlbuf*");
}

// Reads a text number from a fixed field of a record. Blanks around the digits are dropped, so "
// 12 " gives 12; a blank, non-numeric or out-of-range field gives 0, which callers cannot tell
// from a real zero.
int Number(const QByteArray& rec, int off, int w) {
  bool ok = false;
  const int n = rec.mid(off, w).trimmed().toInt(&ok);
  return ok ? n : 0;
}

// Drops the blanks that pad a line to its fixed width. Leading blanks stay because they hold the
// columns of the listing in place, and a line of nothing but blanks becomes empty.
QString CutRight(QString s) {
  qsizetype n = s.size();
  while (n > 0 && s[n - 1] == ' ') --n;
  s.truncate(n);
  return s;
}

// Writes a page limit into the message unless it is empty or equals the skip letter in either
// case. In those cases the field keeps what UT_Init_Msg put there, so "f" as a start page has the
// same effect as leaving it empty.
void PutPage(QByteArray& m, const QString& page, int off, char skip) {
  const QString t = page.trimmed();
  if (t.isEmpty() || t.compare(QString(QChar(skip)), Qt::CaseInsensitive) == 0) return;
  LB_StrPCopy(t.toLatin1(), m, off, 11);
}

}  // namespace

// Accepts whole numbers from 0 to 99999, the most that the five-digit job field of the message can
// hold. Surrounding blanks and leading zeros are allowed: " 00042 " counts as 42. Empty text fails
// because toInt reports no number.
bool KavoJobNumberValid(const QString& job) {
  bool ok = false;
  const int n = job.trimmed().toInt(&ok);
  return ok && n >= 0 && n <= 99999;
}

QByteArray KavoBuildViewJob(const QString& spooler, const QString& job, const QString& start, const QString& stop,
                            const QString& id) {
  // An empty array means that no message could be built; Request_SV tests for it before sending.
  if (spooler.trimmed().isEmpty() || !KavoJobNumberValid(job)) return {};
  QByteArray m = UT_Init_Msg(254, 230);
  const QByteArray rid = id.toLatin1().left(20);
  // As many bytes are replaced as are put in, so the message keeps its length and the fixed
  // offsets that follow stay true. The cut to 20 keeps a long id from running further into the
  // message.
  m.replace(45, rid.size(), rid);
  LB_StrPCopy(spooler.trimmed().toLatin1(), m, 200, 8);
  // The number is parsed and written again so that typed blanks, signs or extra zeros do not reach
  // the field: " 42" becomes "00042". The range check above ensures that the result is exactly
  // five characters.
  m.replace(208, 5, QByteArray::number(job.trimmed().toInt()).rightJustified(5, '0'));
  // The two page fields lie next to each other, 213 to 223 and 224 to 234, hence the limit of 11
  // in PutPage. 'F' is the skip letter for the start and 'L' the one for the stop.
  PutPage(m, start, 213, 'F');
  PutPage(m, stop, 224, 'L');
  m[253] = '<';
  return m;
}

// Shared by printing and mailing so that both treat the grid's lines alike. Both form-feed
// spellings are listed because the Ctrl check box decides which of them Process_SV stored.
TKavoTextGrid::PrintRules TKavoViewJob::Rules() {
  TKavoTextGrid::PrintRules r;
  r.PageEject = [](const QString& t) { return t == kFormFeed || t == kServerFormFeed; };
  r.LeftOut = IsControl;
  return r;
}

TKavoViewJob::TKavoViewJob(TForm_KAVO& form, QObject* parent) : QObject(parent), F(form) {
  setObjectName("ViewJob_Screen");
  // The widgets must exist before the clear, which writes to nearly all of them and sets their
  // starting state.
  Create();
  Clear_Screen_SV();
}

void TKavoViewJob::Create() {
  QWidget* page = F.GridHost("Spool_TabSheet_SV");
  // Without a host page the controls are placed on the form itself, so the code below can use the
  // parent without testing it.
  if (!page) page = &F;
  // The name is set first so that the form receives a control it can already identify. The widget
  // comes back with its own type, which lets a caller create, place and store it in one
  // expression.
  auto place = [&](auto* w, const QString& name, int l, int t, int wd, int h) {
    w->setObjectName(name);
    w->setGeometry(l, t, wd, h);
    F.ReplaceControl(w);
    return w;
  };
  auto label = [&](QWidget* parent, const QString& name, int l, int t, int w, int h) {
    auto* x = place(new QLabel(parent), name, l, t, w, h);
    // Status text can come from outside the program. Plain text keeps QLabel from reading
    // something like "<b>" in it as markup.
    x->setTextFormat(Qt::PlainText);
    x->setFrameShape(QFrame::Panel);
    x->setFrameShadow(QFrame::Sunken);
    return x;
  };
  auto button = [&](QWidget* parent, const QString& name, const QString& text, const QString& hint, int l, int t,
                    int w, int h) {
    auto* b = place(new QPushButton(text, parent), name, l, t, w, h);
    b->setToolTip(hint);
    return b;
  };
  SV_RzComboBox_Spooler = place(new QComboBox(page), "SV_RzComboBox_Spooler", 4, kRow1, 100, 22);
  SV_RzComboBox_Spooler->setEditable(true);
  // A spooler name typed by hand is used for the request but is not added to the list when Enter
  // is pressed.
  SV_RzComboBox_Spooler->setInsertPolicy(QComboBox::NoInsert);
  SV_RzComboBox_Spooler->setToolTip("Select Spooler");
  SV_Edit_Job = place(new QLineEdit(page), "SV_Edit_Job", 108, kRow1, 60, 22);
  SV_Edit_Job->setToolTip("Select Spooler Job");
  SV_RzButton_Connect = button(page, "SV_RzButton_Connect", "Request", "Start Requesting", 172, kRow1, 70, 22);
  SV_RzPanel_Connect = place(new QLabel(page), "SV_RzPanel_Connect", 244, kRow1, 14, 22);
  SV_RzPanel_Connect->setAutoFillBackground(true);
  // A QLabel has no clicked signal, so its mouse presses are picked up in eventFilter.
  SV_RzPanel_Connect->installEventFilter(this);
  SV_Panel_Out = label(page, "SV_Panel_Out", 262, kRow1, 14, 22);
  SV_Panel_Out->setToolTip("This will display green if any I/O are outstanding");
  SV_Button_Clear = button(page, "SV_Button_Clear", "Clear", "Clear the screen", 280, kRow1, 54, 22);
  SV_Button_Config = button(page, "SV_Button_Config", "Config", "Display the Config panel", 338, kRow1, 54, 22);
  SV_Button_ExportTools =
      button(page, "SV_Button_ExportTools", "Export Tools", "Print, export or mail the job", 396, kRow1, 90, 22);
  auto* lines = new QLabel("Lines", page);
  lines->setGeometry(490, kRow1, 34, 22);
  SV_Panel_Count = label(page, "SV_Panel_Count", 526, kRow1, 70, 22);
  SV_Panel_Count->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

  auto* search = place(new QFrame(page), "SV_GroupBox_Search", 4, kRow1 + 24, 380, 26);
  (new QLabel("Search", search))->setGeometry(4, 2, 44, 22);
  SV_Edit_Search = place(new QLineEdit(search), "SV_Edit_Search", 50, 2, 130, 22);
  SV_Button_Search = button(search, "SV_Button_Search", "Search", "Search the job's lines", 184, 2, 56, 22);
  SV_BitBtn_Forward = button(search, "SV_BitBtn_Forward", ">", "Display Next", 242, 2, 26, 22);
  SV_BitBtn_Previous = button(search, "SV_BitBtn_Previous", "<", "Display Previous", 270, 2, 26, 22);
  SV_BitBtn_SearchClear = button(search, "SV_BitBtn_SearchClear", "X", "Clear Search", 298, 2, 26, 22);
  auto* found = new QLabel("Found", page);
  found->setGeometry(390, kRow1 + 26, 36, 22);
  SV_Panel_Found = label(page, "SV_Panel_Found", 426, kRow1 + 26, 54, 22);

  SV_Panel_Status = label(page, "SV_Panel_Status", 4, kRow1 + 52, 757, 20);
  SV_Panel_Status->setToolTip(kStatusHint);
  SV_ProgressBar = place(new QProgressBar(page), "SV_ProgressBar", 490, kRow1 + 28, 271, 18);
  SV_ProgressBar->setToolTip("Percent complete");

  // This notice has the same place and size as the text grid and is created before it, so it lies
  // underneath. Process_SV reveals it just by hiding the grid during a download and covers it
  // again by showing the grid; the notice itself is not switched.
  SV_Panel_Download = place(new QLabel("Job Downloading", page), "SV_Panel_Download", 0, 0, 765, 317);
  SV_Panel_Download->setAlignment(Qt::AlignCenter);
  SV_Panel_Download->setToolTip("Job is currently being downloaded");
  QFont big = SV_Panel_Download->font();
  big.setPointSize(24);
  big.setBold(true);
  SV_Panel_Download->setFont(big);
  SV_StringAlignGrid = new TKavoTextGrid(page, "SV_StringAlignGrid");
  place(SV_StringAlignGrid, "SV_StringAlignGrid", 0, 0, 765, 317);
  // The menu is looked up when the mouse is pressed, so it may be created after this handler is
  // set. The position is relative to the viewport and must be mapped from there, not from the
  // grid's outer frame.
  SV_StringAlignGrid->OnMouseDown = [this](QMouseEvent* e) {
    SV_PopupMenu->popup(SV_StringAlignGrid->viewport()->mapToGlobal(e->position().toPoint()));
  };
  SV_PopupMenu = new QMenu(page);
  SV_PopupMenu->setObjectName("SV_PopupMenu");
  F.RegisterControl(SV_PopupMenu);
  QAction* copy = SV_PopupMenu->addAction("Copy to Clipboard");
  copy->setObjectName("SV_PopupItem_CopytoClipboard");
  F.RegisterControl(copy);
  connect(copy, &QAction::triggered, this, [this] { SV_PopupItem_CopytoClipboardClick(); });

  // The two option panels belong to the window's central widget, not to the page, so they can
  // float over it. Changing pages does not hide them by itself; Leave does that.
  QWidget* top = F.centralWidget() ? F.centralWidget() : &F;
  SV_RzPanel_Config = new TKavoPanel(top, "SV_RzPanel_Config", "Spooler View Job Config Options");
  place(SV_RzPanel_Config, "SV_RzPanel_Config", 200, 120, 330, 200);
  F.SV_RzPanel_Config = SV_RzPanel_Config;
  SV_RzCheckBox_Ctrl = place(new QCheckBox("Show Lines with Controls and Setmodes", SV_RzPanel_Config),
                             "SV_RzCheckBox_Ctrl", 8, 26, 300, 22);
  SV_RzCheckBox_Ctrl->setToolTip(
      "When checked the spooler's control and setmode records are shown as lines\nNote: Must be set before job is "
      "downloaded");
  auto* font = place(new QGroupBox("Adjust Font Size", SV_RzPanel_Config), "SV_GroupBox_Font", 8, 52, 120, 50);
  SV_Button_Bigger = button(font, "SV_Button_Bigger", "+", "Larger font", 8, 20, 40, 22);
  SV_Button_Smaller = button(font, "SV_Button_Smaller", "-", "Smaller font", 56, 20, 40, 22);
  auto* limit = place(new QGroupBox("Limit Pages Displayed", SV_RzPanel_Config), "SV_GroupBox_Limit", 136, 52, 186, 100);
  SV_RzCheckBox_LimitPages = place(new QCheckBox("Limit Pages", limit), "SV_RzCheckBox_LimitPages", 8, 18, 120, 22);
  SV_Label_StartPage = place(new QLabel("Starting Page", limit), "SV_Label_StartPage", 8, 44, 80, 22);
  SV_RzEdit_StartPage = place(new QLineEdit(limit), "SV_RzEdit_StartPage", 92, 44, 86, 22);
  SV_Label_StopPage = place(new QLabel("Ending Page", limit), "SV_Label_StopPage", 8, 70, 80, 22);
  SV_RzEdit_StopPage = place(new QLineEdit(limit), "SV_RzEdit_StopPage", 92, 70, 86, 22);
  SV_RzEdit_StartPage->setToolTip(KavoPageLimitHint());
  SV_RzEdit_StopPage->setToolTip(KavoPageLimitHint());
  SV_RzButton_Request = button(SV_RzPanel_Config, "SV_RzButton_Request", "Request", "Request the job", 8, 166, 70, 24);
  auto* close = button(SV_RzPanel_Config, "SV_RzButton_Close", "Close", "Close the panel", 250, 166, 70, 24);
  auto* x = button(SV_RzPanel_Config, "SV_RzButton_ConfigExit", "X", "Close the panel", 302, 2, 24, 20);

  SV_RzPanel_ExportTools = new TKavoPanel(top, "SV_RzPanel_ExportTools", " Spooler View Job Export Options");
  place(SV_RzPanel_ExportTools, "SV_RzPanel_ExportTools", 200, 120, 260, 140);
  SV_Button_Print = button(SV_RzPanel_ExportTools, "SV_Button_Print", "Print Job to PC Printer", "", 8, 26, 244, 26);
  SV_Button_EMail = button(SV_RzPanel_ExportTools, "SV_Button_EMail", "EMail Job", "", 8, 56, 244, 26);
  SV_Button_ExportJob =
      button(SV_RzPanel_ExportTools, "SV_Button_ExportJob", "Export Job to PC Text File", "", 8, 86, 244, 26);
  auto* exportExit = button(SV_RzPanel_ExportTools, "SV_RzButton_ExportToolExit", "X", "Close the panel", 232, 2, 24, 20);
  // The panels overlap at the same top left corner, so pressing the mouse on one brings it to the
  // front.
  for (TKavoPanel* p : {SV_RzPanel_Config, SV_RzPanel_ExportTools}) {
    p->OnMouseDown = [](TKavoPanel* w) { w->raise(); };
    p->hide();
  }

  connect(SV_RzButton_Connect, &QPushButton::clicked, this, [this] { SV_RzButton_ConnectClick(); });
  // The Request button inside the config panel runs the same handler as the one on the page;
  // Prepare then hides the panel.
  connect(SV_RzButton_Request, &QPushButton::clicked, this, [this] { SV_RzButton_ConnectClick(); });
  connect(SV_Button_Clear, &QPushButton::clicked, this, [this] { SV_Button_ClearClick(); });
  connect(SV_Button_Config, &QPushButton::clicked, this, [this] { SV_Button_ConfigClick(); });
  connect(close, &QPushButton::clicked, SV_RzPanel_Config, &QWidget::hide);
  connect(x, &QPushButton::clicked, SV_RzPanel_Config, &QWidget::hide);
  connect(SV_Button_ExportTools, &QPushButton::clicked, this, [this] {
    SV_RzPanel_ExportTools->raise();
    SV_RzPanel_ExportTools->setVisible(!SV_RzPanel_ExportTools->isVisible());
  });
  connect(exportExit, &QPushButton::clicked, SV_RzPanel_ExportTools, &QWidget::hide);
  connect(SV_RzCheckBox_LimitPages, &QCheckBox::clicked, this, [this] { SV_RzCheckBox_LimitPagesClick(); });
  connect(SV_Button_Bigger, &QPushButton::clicked, this, [this] { SV_Button_BiggerClick(); });
  connect(SV_Button_Smaller, &QPushButton::clicked, this, [this] { SV_Button_SmallerClick(); });
  connect(SV_Edit_Search, &QLineEdit::textChanged, this, [this] { SV_Edit_SearchChange(); });
  SV_Edit_Search->installEventFilter(this);
  connect(SV_Button_Search, &QPushButton::clicked, this, [this] { SV_Button_SearchClick(); });
  connect(SV_BitBtn_Forward, &QPushButton::clicked, this, [this] { SV_BitBtn_ForwardClick(); });
  connect(SV_BitBtn_Previous, &QPushButton::clicked, this, [this] { SV_BitBtn_PreviousClick(); });
  connect(SV_BitBtn_SearchClear, &QPushButton::clicked, this, [this] { SV_BitBtn_SearchClearClick(); });
  connect(SV_Button_Print, &QPushButton::clicked, this, [this] { SV_Button_PrintClick(); });
  connect(SV_Button_EMail, &QPushButton::clicked, this, [this] { SV_Button_EMailClick(); });
  connect(SV_Button_ExportJob, &QPushButton::clicked, this, [this] { SV_Button_ExportJobClick(); });
  // Brings the page limit fields in line with the unchecked box, since no click has happened yet.
  SV_RzCheckBox_LimitPagesClick();
}

bool TKavoViewJob::eventFilter(QObject* o, QEvent* e) {
  if (o == SV_RzPanel_Connect && e->type() == QEvent::MouseButtonPress) {
    // An event filter sees the press before the widget's own handling of the disabled state, so
    // the state has to be tested here. The press is consumed either way.
    if (SV_RzPanel_Connect->isEnabled()) SV_RzButton_ConnectClick();
    return true;
  }
  if (o == SV_Edit_Search && e->type() == QEvent::KeyPress) {
    const int k = static_cast<QKeyEvent*>(e)->key();
    // Enter in the search field acts as the Search button. Both the main key and the keypad key
    // are covered, and other keys go on to the field.
    if (k == Qt::Key_Return || k == Qt::Key_Enter) {
      SV_Button_SearchClick();
      return true;
    }
  }
  return QObject::eventFilter(o, e);
}

// Sets text and colour together, so an error's red does not stay behind on the next message.
// Passing the panel's current text with error false changes just the colour, which Request_SV and
// Clear_Grid_SV make use of.
void TKavoViewJob::Status(const QString& text, bool error) {
  QPalette pal = SV_Panel_Status->palette();
  pal.setColor(QPalette::WindowText, error ? QColor(Qt::red) : QPalette().color(QPalette::WindowText));
  SV_Panel_Status->setPalette(pal);
  SV_Panel_Status->setText(text);
}

// ------------------------------------------------------------ requesting

bool TKavoViewJob::Prepare() {
  // Checks the input and, when it passes, copies it to spooler_, job_, start_ and stop_.
  // Request_SV works from these copies, so later typing in the fields does not alter the request.
  // When a check fails, the copies and the enabled states stay as they were and the reason is
  // shown in red.
  SV_RzPanel_Config->hide();
  const QString spooler = SV_RzComboBox_Spooler->currentText().trimmed(), job = SV_Edit_Job->text().trimmed();
  if (spooler.isEmpty() || job.isEmpty() || !KavoJobNumberValid(job)) {
    Status(kInvalid, true);
    return false;
  }
  // The logon check applies if a LoggedOn callback is set; without one the request goes ahead.
  if (LoggedOn && !LoggedOn()) {
    Status(" Logon required to View Job #" + job + ": nothing was sent", true);
    if (OpenSecurity) OpenSecurity(" Logon required to View Job #" + job + " of " + spooler + ": nothing was sent");
    return false;
  }
  // Process_SV reads this box for each block, so a change halfway through would mix two ways of
  // showing lines in one job. The box is enabled again by the closing block or by Clear_Screen_SV.
  SV_RzCheckBox_Ctrl->setEnabled(false);
  spooler_ = spooler;
  job_ = job;
  // Both fields are empty while Limit Pages is off, and PutPage then leaves the page fields of the
  // message alone.
  start_ = SV_RzEdit_StartPage->text().trimmed();
  stop_ = SV_RzEdit_StopPage->text().trimmed();
  Status(QString(), false);
  SV_Panel_Found->clear();
  SV_Button_Config->setEnabled(false);
  return true;
}

void TKavoViewJob::SV_RzButton_ConnectClick() {
  // Request_SV reads the stored copies, so it must not be handed on until Prepare has filled them.
  if (!Prepare()) return;
  F.RzButton_ConnectClick(F.CtrlOf("SV"), [this] { Request_SV(); },
                          [this](int st) { F.Connect_Button_State("SV", st); });
}

void TKavoViewJob::Request(const QString&) {
  // The Request button of the window's controller (a drill-down from the
  // Job screen, the page history): the same checks first.
  if (!Prepare()) {
    // Queued so that the state goes back to 0 after the calling controller code has returned, and
    // is not overwritten by what that code still does to the button.
    QMetaObject::invokeMethod(this, [this] { F.Connect_Button_State("SV", 0); }, Qt::QueuedConnection);
    return;
  }
  Request_SV();
}

void TKavoViewJob::Request_SV() {
  TKavoMsgCtrl& mc = F.Session().MsgCtrl();
  Ctrl_def& c = F.CtrlOf("SV");
  // The previous request is dropped before a new one is registered, so the page has one entry at a
  // time whose blocks reach Process_SV.
  mc.UT_MsgCtrl_Delete(c.Id);
  c.Id.clear();
  // job_ is empty until Prepare has succeeded once, and an empty number is not valid, so nothing
  // is registered in that case.
  if (!KavoJobNumberValid(job_)) return;
  // Registration comes before the message is built because the id it returns is written into the
  // message.
  c.Id = mc.UT_MsgCtrl_Add(SV_Panel_Out, SV_Panel_Status, false, 0, false,
                           [this](const QByteArray& b) { Process_SV(b); });
  const QByteArray m = KavoBuildViewJob(spooler_, job_, start_, stop_, c.Id);
  if (m.isEmpty()) return;
  mc.UT_MsgCtrl_Send_Msg(m);
  Status(SV_Panel_Status->text(), false);
  F.Connect_Button_State("SV", 1);
}

void TKavoViewJob::Process_SV(const QByteArray& block) {
  // Handles one block of the reply. The first block resets the grid and may carry a line as well,
  // later blocks add at most one line each, and the closing or error block unlocks the screen. The
  // job's text therefore builds up in the grid, with Last_Page as the only other progress kept
  // between calls.
  ++Blocks;
  const QByteArray rec = UT_LoadLocalBuffer(block, kBuffer);
  TKavoTextGrid* g = SV_StringAlignGrid;
  // 1. The end, or an error (its text is in the status panel).
  if (rec[kavo::kHdrErrorIndicator] == '2' || rec[kavo::kHdrFlagStream] == '2') {
    // The count shown is one less than the grid's rows: 121 rows show "120 ". The trailing blank
    // keeps the right-aligned number off the frame.
    SV_Panel_Count->setText(QString::number(g->RowCount() - 1) + " ");
    g->show();
    F.Connect_Button_State("SV", 0);
    g->SetTopRow(0);
    SV_Button_ExportTools->setEnabled(true);
    SV_RzCheckBox_Ctrl->setEnabled(true);
    SV_Button_Config->setEnabled(true);
    SV_ProgressBar->hide();
    SV_Panel_Found->clear();
    g->clearSelection();
    g->viewport()->update();
    return;
  }
  // 2.
  if (rec[kavo::kHdrFirstResponse] == 'T') {
    // There is no return in this branch: after the reset, the same block goes on to the line
    // handling below.
    Clear_Grid_SV();
    Last_Page = 0;
    g->hide();
    const int total = Number(rec, L230::PAGE_COUNT.offset, L230::PAGE_COUNT.width);
    SV_ProgressBar->setRange(0, std::max(0, total));
    SV_ProgressBar->setValue(0);
    // A range of 0 to 0 would make Qt show a moving busy bar, so the bar stays hidden when no page
    // count is given. The maximum of 0 also tells the last step to leave the value alone.
    SV_ProgressBar->setVisible(total >= 1);
  }
  // 3, 4.
  const bool controls = SV_RzCheckBox_Ctrl->isChecked();
  char kind = rec[L230::KIND.offset];
  QString text;
  // With controls hidden, a form feed must still be kept as a page break for printing. It gets the
  // short marker and kind '2', without which the filter below could drop it.
  if (!controls && rec[L230::FORM_FEED.offset] == 'T') {
    text = kFormFeed;
    kind = '2';
  } else {
    text = CutRight(QString::fromLatin1(rec.mid(kText, kTextWidth)));
  }
  // Filtered records return here, so they change neither the line count nor the page progress.
  if (!controls && kind != '2') return;
  // 5.
  g->AppendLine(text);
  // 6, 7.
  const int page = Number(rec, L230::PAGE.offset, L230::PAGE.width);
  // The count label is refreshed when the page number rises, not for every line, which spares
  // repainting in long jobs. It can lag within a page; the closing block sets the final figure.
  if (page > Last_Page) {
    SV_Panel_Count->setText(QString::number(g->RowCount() - 1) + " ");
    Last_Page = page;
  }
  // QProgressBar ignores values outside its range, so a page beyond the announced total is capped:
  // page 12 of 10 shows as 10.
  if (SV_ProgressBar->maximum() > 0) SV_ProgressBar->setValue(std::min(page, SV_ProgressBar->maximum()));
}

// ------------------------------------------------------------ clearing

void TKavoViewJob::Clear_Grid_SV() {
  SV_StringAlignGrid->Clear();
  SV_StringAlignGrid->SetFontFace("Courier New");
  SV_Panel_Out->setAutoFillBackground(false);
  SV_Panel_Out->setPalette(QPalette());
  SV_Panel_Count->clear();
  SV_Panel_Found->clear();
  // Keeps the status text and takes away just the error colour. Clear_Screen_SV empties the text
  // itself afterwards.
  Status(SV_Panel_Status->text(), false);
}

void TKavoViewJob::Clear_Screen_SV() {
  Clear_Grid_SV();
  Status(QString(), false);
  SV_Panel_Status->setToolTip(kStatusHint);
  // The box shows the first spooler of its list (none before the list has
  // come): a cleared screen is ready for a job number.
  SV_RzComboBox_Spooler->setCurrentIndex(SV_RzComboBox_Spooler->count() > 0 ? 0 : -1);
  // With an empty list there is no entry to select, so text typed by hand is removed explicitly.
  if (SV_RzComboBox_Spooler->count() == 0) SV_RzComboBox_Spooler->setEditText(QString());
  SV_Edit_Job->clear();
  SV_RzCheckBox_Ctrl->setChecked(false);
  SV_RzCheckBox_Ctrl->setEnabled(true);
  SV_Button_Config->setEnabled(true);
  SV_Button_ExportTools->setEnabled(false);
  SV_Edit_Search->clear();
  // Clearing the search field signals a change only if it held text, so these buttons are switched
  // off here as well.
  for (QPushButton* b : {SV_Button_Search, SV_BitBtn_Forward, SV_BitBtn_Previous}) b->setEnabled(false);
  SV_ProgressBar->hide();
  SV_ProgressBar->setRange(0, 0);
  SV_ProgressBar->setValue(0);
  SV_RzCheckBox_LimitPages->setChecked(false);
  // setChecked does not emit clicked, so the handler is called directly to hide and empty the page
  // fields.
  SV_RzCheckBox_LimitPagesClick();
  // A clear in the middle of a download finds the grid hidden by Process_SV, and the download
  // notice would otherwise stay in view.
  SV_StringAlignGrid->show();
  F.Connect_Button_State("SV", 0);
}

void TKavoViewJob::SV_Button_ClearClick() {
  Ctrl_def& c = F.CtrlOf("SV");
  // The request is dropped before the screen is cleared, so that its remaining blocks do not fill
  // the grid again.
  F.Session().MsgCtrl().UT_MsgCtrl_Delete(c.Id);
  c.Id.clear();
  Clear_Screen_SV();
}

void TKavoViewJob::Clear(const QString&, const QStringList&) { Clear_Screen_SV(); }

void TKavoViewJob::Leave(int) {
  SV_RzPanel_Config->hide();
  SV_RzPanel_ExportTools->hide();
}

void TKavoViewJob::DrillDown(const QString& member, const QStringList& args) {
  if (member.startsWith("Switch_Page_to_SV")) return;  // the fields are filled; the request follows
  // Other drill-downs are passed to the OtherDrill callback, or ignored when none is set.
  if (OtherDrill) OtherDrill(member, args);
}

// ------------------------------------------------------------ configuration

void TKavoViewJob::SV_Button_ConfigClick() {
  SV_RzPanel_Config->raise();
  SV_RzPanel_Config->setVisible(!SV_RzPanel_Config->isVisible());
}

void TKavoViewJob::SV_RzCheckBox_LimitPagesClick() {
  const bool on = SV_RzCheckBox_LimitPages->isChecked();
  for (QWidget* w : std::initializer_list<QWidget*>{SV_Label_StartPage, SV_Label_StopPage, SV_RzEdit_StartPage,
                                                    SV_RzEdit_StopPage})
    w->setVisible(on);
  // The fields are emptied on switching on as well as off. Hidden fields thus hold no old limits
  // that Prepare would still read, and a limit of 5 to 9 has to be typed again after the box is
  // turned off and on.
  SV_RzEdit_StartPage->clear();
  SV_RzEdit_StopPage->clear();
}

void TKavoViewJob::SV_Button_BiggerClick() { SV_StringAlignGrid->Bigger(); }
void TKavoViewJob::SV_Button_SmallerClick() { SV_StringAlignGrid->Smaller(); }

// ------------------------------------------------------------ search

void TKavoViewJob::SV_Edit_SearchChange() {
  // Text of nothing but blanks counts as no search, though SV_Button_SearchClick passes the text
  // on untrimmed.
  const bool on = !SV_Edit_Search->text().trimmed().isEmpty();
  for (QPushButton* b : {SV_Button_Search, SV_BitBtn_Forward, SV_BitBtn_Previous, SV_BitBtn_SearchClear})
    b->setEnabled(on);
}

void TKavoViewJob::SV_Button_SearchClick() {
  SV_Panel_Found->setText(QString::number(SV_StringAlignGrid->Search(SV_Edit_Search->text())));
}

void TKavoViewJob::SV_BitBtn_ForwardClick() { SV_StringAlignGrid->Next(); }
void TKavoViewJob::SV_BitBtn_PreviousClick() { SV_StringAlignGrid->Previous(); }

void TKavoViewJob::SV_BitBtn_SearchClearClick() {
  SV_StringAlignGrid->ClearSearch();
  SV_Edit_Search->clear();
  SV_Panel_Found->clear();
  // If the field was already empty, clearing it emits no change signal, so the buttons are
  // disabled here too.
  for (QPushButton* b : {SV_Button_Search, SV_BitBtn_Forward, SV_BitBtn_Previous, SV_BitBtn_SearchClear})
    b->setEnabled(false);
}

void TKavoViewJob::SV_PopupItem_CopytoClipboardClick() { SV_StringAlignGrid->CopyToClipboard(); }

// ------------------------------------------------------------ print, export, mail

bool TKavoViewJob::NothingToGive() const {
  // A grid with one blank row counts as empty, so the row count alone is not enough. One row with
  // text in it is still worth printing or mailing.
  return SV_StringAlignGrid->RowCount() <= 1 && SV_StringAlignGrid->Cell(0).trimmed().isEmpty();
}

void TKavoViewJob::SV_Button_PrintClick() {
  SV_RzPanel_ExportTools->hide();
  if (NothingToGive()) return;
  QPrinter printer;
  // Set before the dialog opens, so these are the values it starts from and the user can still
  // change them.
  printer.setCopyCount(1);
  printer.setPageOrientation(QPageLayout::Landscape);
  // AskPrinter takes the place of the dialog when it is set. Otherwise the lambda runs at once and
  // gives false if no printer is installed, so printing ends without opening a dialog.
  const bool go = AskPrinter ? AskPrinter(printer) : [&] {
    if (QPrinterInfo::availablePrinters().isEmpty()) return false;
    QPrintDialog dialog(&printer, &F);
    return dialog.exec() == QDialog::Accepted;
  }();
  if (!go) return;
  SV_StringAlignGrid->Print(printer, F.Settings.FontPrinter, Rules());
}

void TKavoViewJob::SV_Button_ExportJobClick() {
  SV_RzPanel_ExportTools->hide();
  const QString folder = F.G_Export_Path.isEmpty() ? F.Folders.Desktop : F.G_Export_Path;
  // The proposed name uses job_, the number last accepted by Prepare, not what the job field may
  // hold now.
  const QString name = "KAVO spooler job #" + job_, title = "Save to what FileName?",
                filter = "Text files (*.txt *.TXT)";
  QString path;
  if (SaveFileName) {
    path = SaveFileName(title, name, filter, folder);
  } else {
    QFileDialog d(&F, title, folder, filter);
    d.setAcceptMode(QFileDialog::AcceptSave);
    // Applies when the chosen name has no suffix, so the proposed name is saved with .TXT at the
    // end.
    d.setDefaultSuffix("TXT");
    d.selectFile(name);
    if (d.exec() == QDialog::Accepted && !d.selectedFiles().isEmpty()) path = d.selectedFiles().first();
  }
  // An empty path stands for a cancelled choice. It returns before Export_Error is cleared, so the
  // result of an earlier export stays.
  if (path.isEmpty()) return;
  QString why;
  Export_Error.clear();
  // Unlike printing and mailing, saving is given no Rules(), so this screen asks for no lines to
  // be left out or turned into page breaks.
  if (!SV_StringAlignGrid->SaveToFile(path, &why)) {
    Export_Error = " Export Failed: " + path + ": " + why;
    Status(Export_Error, true);
  }
}

void TKavoViewJob::SV_Button_EMailClick() {
  SV_RzPanel_ExportTools->hide();
  if (NothingToGive()) return;
  KavoMailMessage m;
  // The mail gets the lines as prepared under the same rules as a printout, not the raw rows of
  // the grid.
  m.Lines = SV_StringAlignGrid->MailLines(Rules());
  Mail.Send(m);
}
