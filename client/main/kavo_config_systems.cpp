// The configuration screen's Define Systems page: its layout, the defined
// systems' grid with Add, Clear, Confirm, Rename, Set default and Delete, and
// the test connection of a new system.
#include "client/main/kavo_config_screens.h"

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QFileDialog>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QFontMetrics>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QSlider>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "client/main/kavo_config_actions.h"
#include "client/main/kavo_config_parts.h"
#include "client/main/kavo_form.h"
#include "client/net/kavo_lib.h"
#include "client/net/kavo_msgctrl.h"
#include "client/net/kavo_util.h"
#include "client/net/kavo_wire.h"
#include "server/wire/layouts/wire_layouts.h"

using namespace kavo;

using namespace kavo_config_parts;

// ------------------------------------------------------------ Define Systems page

TKavoConfigSystemsScreen::TKavoConfigSystemsScreen(TForm_KAVO& f) : f_(f) {}

// Builds the page on the form's own Config_TabSheet_Systems; the frame passed in is not used.
// Adding a system runs from C_Button_AddClick, which opens the test socket, through
// KavoSocket_TestConnect and KavoSocket_TestMsgRecv to the confirm panel, whose Save hands the
// name to the form.
void TKavoConfigSystemsScreen::Create(QWidget*) {
  QWidget* sheet = f_.C("Config_TabSheet_Systems");
  test_ = f_.G_Test_Socket;
  if (!sheet || !test_) return;
  QWidget* page = KavoConfigOwnPage(sheet, "C_Page_Systems");
  const QString addr_hint = "TCP/IP address:Port";
  // The captions over the edits, the edits below them down to the grid's top.
  Caption(page, "TCP/IP Address", 96, 0, 120, 15);
  C_Edit_Collector_Addr = Place<QLineEdit>(f_, "C_Edit_Collector_Addr", page, 96, 15, 200, 20, QString(), addr_hint);
  Caption(page, "Port", 300, 0, 60, 15);
  C_Edit_Collector_Port = Place<QLineEdit>(f_, "C_Edit_Collector_Port", page, 300, 15, 70, 20, QString(), addr_hint);
  C_Button_Add = Place<QPushButton>(f_, "C_Button_Add", page, 376, 11, 130, 24, "Add new system");
  C_Button_Clear = Place<QPushButton>(f_, "C_Button_Clear", page, 512, 11, 130, 24, "Clear addr/port");
  C_StringAlignGrid_Collectors = Place<QTableWidget>(f_, "C_StringAlignGrid_Collectors", page, 96, 36, 555, 345);
  C_Button_Default = Place<QPushButton>(f_, "C_Button_Default", page, 656, 36, 112, 24, "Set default system");
  C_Button_Delete = Place<QPushButton>(f_, "C_Button_Delete", page, 656, 66, 112, 24, "Delete selected system");
  C_Panel_Default = Place<QLabel>(f_, "C_Panel_Default", page, 96, 384, 555, 20, QString(), "KAVO Default System");
  // No signal is connected before this check, so the handlers below use these eight widgets
  // without testing them for null. The name panels and their parts come later and are tested where
  // they are wired.
  if (!C_Edit_Collector_Addr || !C_Edit_Collector_Port || !C_Button_Add || !C_Button_Clear ||
      !C_StringAlignGrid_Collectors || !C_Button_Default || !C_Button_Delete || !C_Panel_Default)
    return;
  // Add and Clear are enabled by typing in the two edits, Default and Delete by a click in the
  // grid.
  for (QPushButton* b : {C_Button_Add, C_Button_Clear, C_Button_Default, C_Button_Delete}) b->setEnabled(false);
  // The buttons beside the grid are narrower than their captions in this
  // desktop's font: their font steps down until the caption fits.
  for (QPushButton* b : {C_Button_Default, C_Button_Delete}) {
    // The caption gets the button's width less 6 pixels, 106 of 112. The loop stops at 6 points
    // even if the text is still too wide, and does nothing for a font sized in pixels, whose
    // pointSize() is -1.
    QFont font = b->font();
    while (font.pointSize() > 6 && QFontMetrics(font).horizontalAdvance(b->text()) > b->width() - 6)
      font.setPointSize(font.pointSize() - 1);
    b->setFont(font);
  }

  QTableWidget* g = C_StringAlignGrid_Collectors;
  g->setColumnCount(2);
  // Row 0 holds the headings as ordinary cells, since the real headers are hidden. Systems
  // therefore start at row 1, and row r belongs to item r - 1 of the system combo box and to the
  // configuration section Collector_r.
  if (g->rowCount() < 1) g->setRowCount(1);
  g->horizontalHeader()->hide();
  g->verticalHeader()->hide();
  g->setEditTriggers(QAbstractItemView::NoEditTriggers);
  g->setSelectionMode(QAbstractItemView::SingleSelection);
  g->setSelectionBehavior(QAbstractItemView::SelectRows);
  g->setColumnWidth(0, 203);
  g->setColumnWidth(1, 346);
  for (int c = 0; c < 2; ++c) {
    auto* it = new QTableWidgetItem(c == 0 ? "TCP/IP Address:Port" : "Logical Name from Collector");
    // Enabled but not selectable, so a click cannot select the heading row.
    it->setFlags(Qt::ItemIsEnabled);
    g->setItem(0, c, it);
  }
  // Without tracking, mouse moves arrive only while a button is held down, and the hand cursor and
  // hint would not follow the pointer. The filter sits on the viewport because that is the widget
  // which receives the grid's mouse events.
  g->viewport()->setMouseTracking(true);
  g->viewport()->installEventFilter(this);
  // Clicks on the heading row arrive here too, so the Default and Delete handlers check the row
  // themselves.
  connect(g, &QTableWidget::cellClicked, this, [this] { C_StringAlignGrid_CollectorsClick(); });

  // The port takes digits only, typed or pasted.
  C_Edit_Collector_Port->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]*"), C_Edit_Collector_Port));
  C_Edit_Collector_Port->installEventFilter(this);
  // textChanged also fires when the code changes the text, so C_Button_ClearClick runs this
  // handler as well; KavoSocket_TestMsgRecv blocks it.
  connect(C_Edit_Collector_Addr, &QLineEdit::textChanged, this, [this] { C_Edit_Collector_Change(); });
  connect(C_Edit_Collector_Port, &QLineEdit::textChanged, this, [this] { C_Edit_Collector_Change(); });
  connect(C_Button_Add, &QPushButton::clicked, this, [this] { C_Button_AddClick(); });
  connect(C_Button_Clear, &QPushButton::clicked, this, [this] { C_Button_ClearClick(); });
  connect(C_Button_Default, &QPushButton::clicked, this, [this] { C_Button_DefaultClick(); });
  connect(C_Button_Delete, &QPushButton::clicked, this, [this] { C_Button_DeleteClick(); });

  // The two name panels, over the grid until answered.
  auto panel = [&](const char* name, const char* title, const char* addr, const char* edit, const char* save,
                   const char* cancel, QLabel** out_addr, QLineEdit** out_edit, QPushButton** out_save,
                   QPushButton** out_cancel) {
    // Returns null when the panel cannot be placed, and then leaves the four output pointers as
    // they were. A QLabel serves as the panel because it is a QFrame and can show a raised border.
    auto* p = Place<QLabel>(f_, name, page, 180, 120, 400, 150);
    if (!p) return p;
    p->setFrameShape(QFrame::Panel);
    p->setFrameShadow(QFrame::Raised);
    QPalette pal = p->palette();
    pal.setColor(QPalette::Window, f_.UT_Set_PopupColor());
    pal.setColor(QPalette::WindowText, Qt::black);
    // A child widget does not paint its Window colour by default; without this the grid would show
    // through the panel.
    p->setAutoFillBackground(true);
    p->setPalette(pal);
    Caption(p, title, 10, 6, 380);
    *out_addr = Place<QLabel>(f_, addr, p, 10, 30, 380, 20);
    *out_edit = Place<QLineEdit>(f_, edit, p, 10, 86, 380, 22, QString(), "Name that KAVO will know system");
    *out_save = Place<QPushButton>(f_, save, p, 200, 116, 90, 24, "Save");
    *out_cancel = Place<QPushButton>(f_, cancel, p, 300, 116, 90, 24, "Cancel");
    p->hide();
    return p;
  };
  C_RzPanel_ConfirmName = panel("C_RzPanel_ConfirmName", "Confirm System Name", "C_Panel_ConfirmAddr",
                                "C_Edit_ConfirmName", "C_RzButton_ConfirmSave", "C_RzButton_ConfirmCancel",
                                &C_Panel_ConfirmAddr, &C_Edit_ConfirmName, &C_RzButton_ConfirmSave,
                                &C_RzButton_ConfirmCancel);
  // The description fills the gap between the address line, which ends at 50, and the name edit at
  // 86. The change panel has no such line and keeps the gap.
  if (C_RzPanel_ConfirmName)
    C_Panel_ConfirmDescription = Place<QLabel>(f_, "C_Panel_ConfirmDescription", C_RzPanel_ConfirmName, 10, 56, 380, 20);
  C_RzPanel_ChangeName = panel("C_RzPanel_ChangeName", "Change System Name", "C_Panel_ChangeAddr", "C_Edit_ChangeName",
                               "C_RzButton_ChangeSave", "C_RzButton_ChangeCancel", &C_Panel_ChangeAddr,
                               &C_Edit_ChangeName, &C_RzButton_ChangeSave, &C_RzButton_ChangeCancel);
  for (QLineEdit* e : {C_Edit_ConfirmName, C_Edit_ChangeName})
    if (e) e->installEventFilter(this);
  if (C_RzButton_ConfirmSave)
    connect(C_RzButton_ConfirmSave, &QPushButton::clicked, this, [this] { C_RzButton_ConfirmSaveClick(); });
  if (C_RzButton_ChangeSave)
    connect(C_RzButton_ChangeSave, &QPushButton::clicked, this, [this] { C_RzButton_ChangeSaveClick(); });
  // Cancel only hides the panel, and nothing has been stored by then. The panel pointer is copied
  // into the lambda because pair ends with each pass of the loop.
  for (auto pair : {std::pair{C_RzButton_ConfirmCancel, C_RzPanel_ConfirmName},
                    std::pair{C_RzButton_ChangeCancel, C_RzPanel_ChangeName}})
    if (pair.first && pair.second)
      connect(pair.first, &QPushButton::clicked, this, [this, p = pair.second] {
        Status(QString());
        p->hide();
      });

  // The test socket's events; a peer that accepts and never answers ends
  // the test after the connection time-out.
  silent_ = new QTimer(this);
  // Fires once per start; starting it again for a new test replaces the time that was still
  // running.
  silent_->setSingleShot(true);
  connect(silent_, &QTimer::timeout, this, [this] { KavoSocket_TestSilent(); });
  connect(test_, &TKavoSocket::OnConnect, this, [this] { KavoSocket_TestConnect(); });
  connect(test_, &TKavoSocket::OnError, this, [this](TKavoSocket*, int c, const QString& t) { KavoSocket_TestError(c, t); });
  connect(test_, &TKavoSocket::OnMsgRecv, this, [this](TKavoSocket*, const QByteArray& m) { KavoSocket_TestMsgRecv(m); });
}

// Returns true to swallow an event, otherwise passes it to the base class. It serves the port
// edit, the two name edits and the grid's viewport.
bool TKavoConfigSystemsScreen::eventFilter(QObject* o, QEvent* e) {
  if (o == C_Edit_Collector_Port && e->type() == QEvent::KeyPress) {
    auto* k = static_cast<QKeyEvent*>(e);
    // Arrow keys give no text, and Backspace or Ctrl+V give a control character that is not
    // printable, so they reach the edit. Pasted text is then judged by the validator.
    const QString t = k->text();
    // Digits and backspace; any other character is dropped (editing keys pass).
    if (!t.isEmpty() && t[0].isPrint() && !(t[0] >= '0' && t[0] <= '9')) return true;
  }
  if ((o == C_Edit_ConfirmName || o == C_Edit_ChangeName) && e->type() == QEvent::KeyPress) {
    // Each key press in a name edit removes the last message, so a complaint about the name goes
    // away once the user types on. Return and Enter act as Save, which may write a new message.
    Status(QString());
    auto* k = static_cast<QKeyEvent*>(e);
    if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
      if (o == C_Edit_ConfirmName)
        C_RzButton_ConfirmSaveClick();
      else
        C_RzButton_ChangeSaveClick();
      return true;
    }
  }
  QTableWidget* g = C_StringAlignGrid_Collectors;
  if (g && o == g->viewport()) {
    if (e->type() == QEvent::MouseMove) {
      // The event's position is relative to the viewport, which is what indexAt() expects.
      const QModelIndex i = g->indexAt(static_cast<QMouseEvent*>(e)->position().toPoint());
      const bool name_cell = i.isValid() && i.column() == 1 && i.row() >= 1;
      g->viewport()->setCursor(name_cell ? Qt::PointingHandCursor : Qt::ArrowCursor);
      g->viewport()->setProperty("kavoCursor", name_cell ? 7 : 0);
      g->setToolTip(name_cell ? "Right-Click to change Logical Name" : QString());
    } else if (e->type() == QEvent::MouseButtonPress) {
      auto* m = static_cast<QMouseEvent*>(e);
      const QModelIndex i = g->indexAt(m->position().toPoint());
      // Every button except the left one opens the rename panel, but only on a name cell whose row
      // has an address. Returning true keeps the press from the table, so its current row does not
      // move.
      if (m->button() != Qt::LeftButton && i.isValid() && i.column() == 1 && i.row() >= 1 &&
          !Cell(i.row(), 0).isEmpty()) {
        C_StringAlignGrid_CollectorsRightClick(i.row());
        return true;
      }
    }
  }
  return QObject::eventFilter(o, e);
}

void TKavoConfigSystemsScreen::Status(const QString& text) {
  f_.Main_Panel_Status->setText(text);
}

// A missing grid or cell gives an empty string, so callers treat a row that was never filled like
// a blank one.
QString TKavoConfigSystemsScreen::Cell(int row, int col) const {
  QTableWidgetItem* it = C_StringAlignGrid_Collectors ? C_StringAlignGrid_Collectors->item(row, col) : nullptr;
  return it ? it->text() : QString();
}

// This only enables buttons. Emptying a field again leaves Add enabled, and C_Button_AddClick
// checks for empty fields itself. With both fields filled, each edit also closes the test
// connection, whose address may no longer be the one shown.
void TKavoConfigSystemsScreen::C_Edit_Collector_Change() {
  const bool addr = !C_Edit_Collector_Addr->text().isEmpty(), port = !C_Edit_Collector_Port->text().isEmpty();
  if (addr || port) C_Button_Clear->setEnabled(true);
  if (addr && port) {
    C_Button_Add->setEnabled(true);
    f_.KavoSocket_Test_Close();
  }
}

void TKavoConfigSystemsScreen::C_Button_AddClick() {
  const QString addr = C_Edit_Collector_Addr->text().trimmed(), port_text = C_Edit_Collector_Port->text().trimmed();
  if (addr.isEmpty() || port_text.isEmpty()) return;
  bool ok = false;
  // toInt() also reports failure for a number too large for an int, so 0, 65536 and 99999999999
  // are all refused with the same message.
  const int port = port_text.toInt(&ok);
  if (!ok || port < 1 || port > 65535) {
    Status(" Port must be a number from 1 to 65535");
    return;
  }
  // The socket keeps this address and port until the answer comes; KavoSocket_TestMsgRecv takes
  // them from there, as the edits are empty by then.
  test_->SetHostAddr(addr);
  test_->SetHostPort(port);
  // The tag marks a failed test. It must be reset before opening, or a failure of the previous
  // test would make a good answer look bad.
  test_->SetTagBoolean(false);
  f_.KavoSocket_Test_Open();
  // The wait is at least one second: a setting of 0 or 500 gives 1000 ms, while 5000 stays 5000.
  silent_->start(std::max(1000, f_.Settings.ConnectionTimeoutMs));
}

void TKavoConfigSystemsScreen::C_Button_ClearClick() {
  silent_->stop();
  f_.KavoSocket_Test_Close();
  C_Edit_Collector_Addr->clear();
  C_Edit_Collector_Port->clear();
  // The buttons go off after the edits are cleared, not before. Emptying the address while the
  // port still has text runs C_Edit_Collector_Change, which enables Clear again.
  C_Button_Add->setEnabled(false);
  C_Button_Clear->setEnabled(false);
  Status(QString());
}

void TKavoConfigSystemsScreen::C_StringAlignGrid_CollectorsClick() {
  C_Button_Default->setEnabled(true);
  C_Button_Delete->setEnabled(true);
  Status(QString());
}

void TKavoConfigSystemsScreen::C_StringAlignGrid_CollectorsRightClick(int row) {
  if (!C_RzPanel_ChangeName) return;
  // The row is remembered here because the grid's current row may be another one;
  // C_RzButton_ChangeSaveClick reads it on Save.
  renaming_row_ = row;
  C_Panel_ChangeAddr->setText(Cell(row, 0));
  C_Edit_ChangeName->setText(Cell(row, 1));
  C_RzPanel_ChangeName->show();
  C_RzPanel_ChangeName->raise();
  C_Edit_ChangeName->setFocus();
}

// Last step of adding a system. An empty or duplicate name leaves the panel open for another try;
// a good one goes to the form's UT_New_System_Add.
void TKavoConfigSystemsScreen::C_RzButton_ConfirmSaveClick() {
  const QString name = C_Edit_ConfirmName->text().trimmed();
  if (name.isEmpty()) {
    Status(" System Name must be supplied");
    return;
  }
  // Names are compared without regard to case or outer blanks, so "prod" clashes with "PROD". Rows
  // without an address do not count.
  for (int r = 1; r < C_StringAlignGrid_Collectors->rowCount(); ++r)
    if (!Cell(r, 0).isEmpty() && Cell(r, 1).trimmed().compare(name, Qt::CaseInsensitive) == 0) {
      Status(" System Name already defined");
      return;
    }
  C_RzPanel_ConfirmName->hide();
  f_.UT_New_System_Add(name);
}

// Carries a new name to each place that holds it here: the grid, the combo box, the probe table,
// the AS grid, the configuration and, for the default or connected system, the form's own panels.
void TKavoConfigSystemsScreen::C_RzButton_ChangeSaveClick() {
  const int row = renaming_row_;
  const QString name = C_Edit_ChangeName->text().trimmed();
  if (name.isEmpty()) {
    Status(" System Name must be supplied");
    return;
  }
  QTableWidget* g = C_StringAlignGrid_Collectors;
  // The remembered row may have gone since the panel was opened, for instance through Delete, so
  // its range is checked again.
  if (row < 1 || row >= g->rowCount()) return;
  // The row itself is skipped, so a change of case alone, "prod" to "Prod", is accepted.
  for (int r = 1; r < g->rowCount(); ++r)
    if (r != row && !Cell(r, 0).isEmpty() && Cell(r, 1).trimmed().compare(name, Qt::CaseInsensitive) == 0) {
      Status(" System Name already defined");
      return;
    }
  C_RzPanel_ChangeName->hide();
  g->item(row, 1)->setText(name);
  if (auto* box = f_.Main_RzComboBox_System; box && row - 1 < box->count())
    box->setItemText(row - 1, name);
  // The grid can have more rows than the probe table, whose rows end before kRows.
  if (row < TKavoProber::kRows) {
    Probe_Info_def& p = f_.Probe_Info[row];
    p.Name = name;
    // SysName is exactly 8 characters: "ABC" is filled up with five blanks, "PRODUCTION" is cut to
    // "PRODUCTI".
    p.SysName = name.leftJustified(8, ' ', true);
  }
  if (auto* as = f_.AS_StringAlignGrid; as && row < as->rowCount()) {
    if (QTableWidgetItem* it = as->item(row, 1)) it->setText(name);
    // For a row marked "X" the mark handler is called after the new name is in the cell. The
    // handler may be unset, so it is tested first.
    QTableWidgetItem* mark = as->item(row, 0);
    if (mark && mark->text() == "X" && f_.AS_MarkColumnClick) f_.AS_MarkColumnClick(row);
  }
  TKavoIni& ini = *f_.Ini();
  TKavoIni::Batch batch(ini);
  // The section is found by the row number, row 2 being Collector_2, so the grid's order and the
  // numbering of the sections must agree.
  const QString sec = "Collector_" + QString::number(row);
  ini.WriteString(sec, "Name", name);
  const QString addr = ini.ReadString(sec, "Addr"), port = ini.ReadString(sec, "Port");
  // The default system is stored as a copy of address, port and name. When the renamed system is
  // that one, the copy and the form's MainName must change too.
  if (addr == ini.ReadString("Collector_Default", "Addr") && port == ini.ReadString("Collector_Default", "Port")) {
    ini.WriteString("Collector_Default", "Name", name);
    f_.MainName = name;
    f_.Show_Default_Panel();
  }
  if (!batch.Commit()) Status(" Unable to save the configuration to " + ini.FileName());
  // If the main socket points to the renamed system, the name on show for the connection changes
  // as well.
  TKavoSocket& s = f_.G_Main_Socket();
  if (addr == s.HostAddr() && port == QString::number(s.HostPort())) {
    s.SetSysName(name);
    f_.Main_Panel_System->setText(name);
    f_.UT_Set_SystemName_Size();
  }
}

void TKavoConfigSystemsScreen::C_Button_DefaultClick() {
  QTableWidget* g = C_StringAlignGrid_Collectors;
  // currentRow() is -1 when there is no current cell; the test below refuses that, the heading row
  // and blank rows.
  const int r = g->currentRow();
  if (r < 1 || Cell(r, 0).isEmpty()) return;
  C_Button_Default->setEnabled(false);
  QString addr, port;
  // Splits the cell's "host:5000" into "host" and "5000", which the configuration keeps as
  // separate entries.
  LB_Breakdown_AddrPort(Cell(r, 0), &addr, &port);
  const QString name = Cell(r, 1);
  TKavoIni& ini = *f_.Ini();
  TKavoIni::Batch batch(ini);
  ini.WriteString("Collector_Default", "Addr", addr);
  ini.WriteString("Collector_Default", "Port", port);
  ini.WriteString("Collector_Default", "Name", name);
  // The form's values change only after a successful commit, so when saving fails the form keeps
  // its former default.
  if (!batch.Commit()) {
    Status(" Unable to save the configuration to " + ini.FileName());
    return;
  }
  f_.MainAddr = addr;
  f_.MainPort = port.toInt();
  f_.MainName = name;
  if (!name.isEmpty()) f_.Show_Default_Panel();
}

void TKavoConfigSystemsScreen::C_Button_DeleteClick() {
  QTableWidget* g = C_StringAlignGrid_Collectors;
  const int r = g->currentRow();
  if (r < 1 || Cell(r, 0).isEmpty()) return;
  TKavoSocket& s = f_.G_Main_Socket();
  // The cell text is compared with address and port joined by ":", the form in which column 0
  // holds them. The connected system and the default system are both refused before anything is
  // changed.
  if (Cell(r, 0) == s.HostAddr() + ":" + QString::number(s.HostPort())) {
    Status(" Cannot delete CURRENT system");
    return;
  }
  if (Cell(r, 0) == f_.MainAddr + ":" + QString::number(f_.MainPort)) {
    Status(" Cannot delete DEFAULT system");
    return;
  }
  C_Button_Delete->setEnabled(false);
  // The probe is closed while r still means the system being deleted. After removeRow() the next
  // system moves up to r, so the combo box and the probe table must lose the same entry: for row 2
  // that is combo item 1.
  if (r < TKavoProber::kRows) f_.Prober->KavoSocket_Probe_Close(r);
  g->removeRow(r);
  if (auto* box = f_.Main_RzComboBox_System; box && r - 1 < box->count()) box->removeItem(r - 1);
  f_.Prober->UT_Delete_G_Probe_Info_Item(r);
  // The collector sections go and come again from the grid in one replace.
  f_.Update_AS_Screen();
}

// ------------------------------------------------------------ the test socket

void TKavoConfigSystemsScreen::KavoSocket_TestConnect() {
  QByteArray m = UT_Init_Msg(241, const_kavo_system_info);
  // Index 240 is the last byte of the 241-byte request.
  m[240] = '<';
  f_.Session().TraceLog().Add_Trace_with_buffer("Test Send> ", m);
  test_->SendStr(m);
}

void TKavoConfigSystemsScreen::KavoSocket_TestError(int code, const QString& text) {
  silent_->stop();
  f_.Session().TraceLog().Add_Trace("Test Error>" + text);
  // Codes below 22001 show the general "not found" message; from 22001 on the socket's own text is
  // shown.
  Status(code < 22001 ? " Error: New System Collector Process Not Found" : text);
  test_->SetTagBoolean(true);
  f_.KavoSocket_Test_Close();
}

void TKavoConfigSystemsScreen::KavoSocket_TestSilent() {
  // The timer can run out after the test has ended, since an edit of the fields closes the
  // connection without stopping it. Then there is nothing to report.
  if (!test_->IsOpen() && !test_->IsOpening()) return;
  f_.Session().TraceLog().Add_Trace("Test Error> no answer within the connection time-out");
  Status(" Error: New System Collector Process Not Found");
  test_->SetTagBoolean(true);
  f_.KavoSocket_Test_Close();
  // A connection attempt that is still pending after the close is broken off here.
  if (test_->IsOpening()) test_->DisConnect();
}

// Judges the answer in steps: message number, version, then whether the address is already
// defined. Only an answer that passes them all opens the confirm panel.
void TKavoConfigSystemsScreen::KavoSocket_TestMsgRecv(const QByteArray& message) {
  using namespace L201;
  silent_->stop();
  f_.Session().TraceLog().Add_Trace_with_buffer("Test Recv> ", message);
  const QByteArray r = UT_LoadLocalBuffer(message, LENGTH);
  // The expected answer carries message number 44. A number that cannot be read becomes -1 and so
  // counts as a failure too.
  if (NumFieldOr(r, kHdrMsgNbr, 6, -1) != 44) test_->SetTagBoolean(true);
  Status(QString());
  // The one answer is in: the test connection is not needed any more.
  f_.KavoSocket_Test_Close();
  if (test_->TagBoolean()) {
    Status(" Collector Process Not Found");
    C_Button_Add->setEnabled(false);
    return;
  }
  const QString version = QString::fromLatin1(Field(r, LAYOUT_VERSION.offset, LAYOUT_VERSION.width));
  // Only the first two characters decide; the rest of the version field may differ. On a refusal
  // the address and port stay in the edits, and changing them enables Add again.
  if (version.left(2) != "19") {
    Status(" KAVO Server version not compatible with this client");
    C_Button_Add->setEnabled(false);
    return;
  }
  C_Button_Add->setEnabled(false);
  {
    // Blocking the signals keeps C_Edit_Collector_Change from running while the edits are emptied
    // one after the other. The blockers end with this block, so later typing is noticed again.
    QSignalBlocker ba(C_Edit_Collector_Addr), bp(C_Edit_Collector_Port);
    C_Edit_Collector_Addr->clear();
    C_Edit_Collector_Port->clear();
  }
  const QString ap = test_->HostAddr().trimmed() + ":" + QString::number(test_->HostPort());
  for (int row = 1; row < C_StringAlignGrid_Collectors->rowCount(); ++row)
    if (Cell(row, 0) == ap) {
      Status(" Collector Process already defined");
      return;
    }
  C_Panel_ConfirmDescription->setText(QString::fromLatin1(Field(r, DESCRIPTION.offset, DESCRIPTION.width)).trimmed());
  C_Panel_ConfirmAddr->setText(ap);
  // The server's node name is only a proposal the user can overwrite; the system is not added
  // until Save is pressed.
  C_Edit_ConfirmName->setText(QString::fromLatin1(Field(r, NODE_NAME.offset, NODE_NAME.width)).trimmed());
  C_RzPanel_ConfirmName->show();
  C_RzPanel_ConfirmName->raise();
  C_Edit_ConfirmName->setFocus();
}
