// The VT100 page of the OSS tab (TFrSubSystems, page 57): a telnet terminal to
// any host, by default the monitored system.
#include "client/screens/kavo_vt100_screen.h"

#include <QCheckBox>
#include <QEvent>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

#include "client/main/kavo_form.h"
#include "client/platform/kavo_terminal.h"
#include "client/platform/kavo_tnemulvt.h"

namespace {

// Builds a push button owned by its parent. A null hint leaves the button without a tooltip.
QPushButton* Button(QWidget* parent, const char* name, const char* text, const char* hint, bool enabled) {
  auto* b = new QPushButton(text, parent);
  b->setObjectName(name);
  if (hint) b->setToolTip(hint);
  b->setEnabled(enabled);
  return b;
}

}  // namespace

TKavoVt100Screen::TKavoVt100Screen(TForm_KAVO& form, QObject* parent) : QObject(parent), f_(form) {}

// Builds the page once. With no sheet, or with a terminal already made, it returns at once, so
// after a null sheet the widget pointers stay null. The click handlers use those pointers
// unchecked and rely on being connected only at the end of this method.
void TKavoVt100Screen::Create(QWidget* sheet) {
  if (!sheet || OV_TnEmulVT) return;
  // The sheet's placeholder goes; the page fills it.
  for (QWidget* w : sheet->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) w->hide();
  auto* page = new QWidget(sheet);
  page->setObjectName("OV_Page");
  QLayout* sl = sheet->layout();
  // Constructing the layout with the sheet as its parent also installs it there, so no setLayout
  // call is needed.
  if (!sl) sl = new QVBoxLayout(sheet);
  sl->addWidget(page);

  // The form's own fields are reused, so text already in them is kept; new ones are made only
  // where the form has none.
  OV_RzComboBox_Host = f_.OV_RzComboBox_Host;
  OV_Edit_Port = f_.OV_Edit_Port;
  if (!OV_RzComboBox_Host) OV_RzComboBox_Host = new QComboBox;
  if (!OV_Edit_Port) OV_Edit_Port = new QLineEdit;
  // Reparenting hands ownership of the field to the page, which deletes it along with the other
  // controls.
  OV_RzComboBox_Host->setParent(page);
  OV_RzComboBox_Host->setEditable(true);
  // Pressing Enter in the field adds nothing to the list; the connect handler passes the box to
  // the form for that instead.
  OV_RzComboBox_Host->setInsertPolicy(QComboBox::NoInsert);
  OV_RzComboBox_Host->setToolTip("Host Address or Name");
  OV_RzComboBox_Host->setMinimumWidth(180);
  // The default goes in only when both the list and the text are empty, so hosts already loaded
  // are not overwritten.
  if (OV_RzComboBox_Host->count() == 0 && OV_RzComboBox_Host->currentText().isEmpty()) {
    OV_RzComboBox_Host->addItem("localhost");
    OV_RzComboBox_Host->setEditText("localhost");
  }
  OV_Edit_Port->setParent(page);
  OV_Edit_Port->setToolTip("Host Port number or 'telnet'");
  OV_Edit_Port->setMinimumWidth(70);
  OV_Edit_Port->setMaximumWidth(120);
  if (OV_Edit_Port->text().isEmpty()) OV_Edit_Port->setText("telnet");
  OV_Button_Connect = Button(page, "OV_Button_Connect", "Connect", "Connect to designated host", true);
  // This button and the two echo request buttons start disabled; they are usable only between
  // SessionConnected and SessionClosed.
  OV_Button_Disconnect = Button(page, "OV_Button_Disconnect", "Disconnect", nullptr, false);
  OV_Button_Options = Button(page, "OV_Button_Options", "Options", "Set VT100 options", true);
  OV_Button_RequestLocalEchoOn =
      Button(page, "OV_Button_RequestLocalEchoOn", "Request Local Echo On", nullptr, false);
  OV_Button_RequestLocalEchoOff =
      Button(page, "OV_Button_RequestLocalEchoOff", "Request Local Echo Off", nullptr, false);
  OV_CheckBox_LocalEcho = new QCheckBox("Local Echo", page);
  OV_CheckBox_LocalEcho->setObjectName("OV_CheckBox_LocalEcho");
  OV_Panel_Status = new QLabel(" Disconnected", page);
  OV_Panel_Status->setObjectName("OV_Panel_Status");
  OV_Panel_Status->setFrameShape(QFrame::Panel);
  OV_Panel_Status->setFrameShadow(QFrame::Sunken);
  OV_Panel_Status->setMinimumWidth(160);
  OV_TnEmulVT = new TTnEmulVT(page);
  OV_TnEmulVT->setObjectName("OV_TnEmulVT");
  OV_TnEmulVT->Terminal()->setObjectName("OV_TnEmulVT_Screen");

  // Two rows: where to connect, then the session's echo and state.
  auto* top = new QHBoxLayout;
  top->addWidget(OV_RzComboBox_Host, 2);
  top->addWidget(OV_Edit_Port, 1);
  for (QWidget* w : std::initializer_list<QWidget*>{OV_Button_Connect, OV_Button_Disconnect, OV_Button_Options})
    top->addWidget(w);
  top->addStretch(1);
  auto* second = new QHBoxLayout;
  for (QWidget* w : std::initializer_list<QWidget*>{OV_Button_RequestLocalEchoOn, OV_Button_RequestLocalEchoOff,
                                                    OV_CheckBox_LocalEcho})
    second->addWidget(w);
  second->addWidget(OV_Panel_Status, 1);
  auto* l = new QVBoxLayout(page);
  l->setContentsMargins(4, 4, 4, 4);
  l->addLayout(top);
  l->addLayout(second);
  // The terminal stands in an area of its own, whose size sets its cells:
  // the whole screen it tells the host stays in sight at any window size.
  term_area_ = new QWidget(page);
  // The area gets no layout, so nothing but FitTerminal positions the terminal inside it.
  OV_TnEmulVT->setParent(term_area_);
  term_area_->installEventFilter(this);
  OV_TnEmulVT->installEventFilter(this);
  l->addWidget(term_area_, 1);
  for (QObject* o : std::initializer_list<QObject*>{page, OV_Button_Connect, OV_Button_Disconnect, OV_Button_Options,
                                                    OV_Button_RequestLocalEchoOn, OV_Button_RequestLocalEchoOff,
                                                    OV_CheckBox_LocalEcho, OV_Panel_Status, OV_TnEmulVT,
                                                    OV_TnEmulVT->Terminal()})
    f_.RegisterControl(o);
  // The form's pointer is set to the new button so that code holding only the form can reach it.
  f_.OV_Button_Disconnect = OV_Button_Disconnect;

  connect(OV_Button_Connect, &QPushButton::clicked, this, &TKavoVt100Screen::OV_Button_ConnectClick);
  connect(OV_Button_Disconnect, &QPushButton::clicked, this, &TKavoVt100Screen::OV_Button_DisconnectClick);
  connect(OV_Button_Options, &QPushButton::clicked, this, &TKavoVt100Screen::OV_Button_OptionsClick);
  connect(OV_Button_RequestLocalEchoOn, &QPushButton::clicked, this,
          &TKavoVt100Screen::OV_Button_RequestLocalEchoOnClick);
  connect(OV_Button_RequestLocalEchoOff, &QPushButton::clicked, this,
          &TKavoVt100Screen::OV_Button_RequestLocalEchoOffClick);
  // The clicked signal fires on a user's press and not on setChecked, so setting the box from code
  // would not reach the handler.
  connect(OV_CheckBox_LocalEcho, &QCheckBox::clicked, this, &TKavoVt100Screen::OV_CheckBox_LocalEchoClick);
  connect(OV_TnEmulVT, &TTnEmulVT::SessionConnected, this, &TKavoVt100Screen::OV_TnEmulVTSessionConnected);
  connect(OV_TnEmulVT, &TTnEmulVT::SessionClosed, this, &TKavoVt100Screen::OV_TnEmulVTSessionClosed);
  connect(OV_TnEmulVT, &TTnEmulVT::LocalEcho, this, &TKavoVt100Screen::OV_TnEmulVTLocalEcho);

}

// Only watches: the base class result is returned, so the area and the terminal still handle their
// events themselves.
bool TKavoVt100Screen::eventFilter(QObject* o, QEvent* e) {
  // The area's resize, or the terminal's new size or cells (its options).
  if ((o == term_area_ && e->type() == QEvent::Resize) || (o == OV_TnEmulVT && e->type() == QEvent::LayoutRequest))
    FitTerminal();
  return QObject::eventFilter(o, e);
}

void TKavoVt100Screen::FitTerminal() {
  // A page not shown has no size of its own yet.
  if (!term_area_ || !OV_TnEmulVT || !term_area_->isVisible()) return;
  TKavoTerminal* t = OV_TnEmulVT->Terminal();
  const TTnEmulVTOptions o = OV_TnEmulVT->Options();
  const QSize room = term_area_->size();
  // The options' cell size, made smaller when the screen would not fit: a
  // terminal that shows all its rows and columns (the frame takes 6 by 4).
  const int rows = std::max(1, t->Rows()), cols = std::max(1, t->Cols());
  // Example: 24 rows in a height of 400 give (400 - 4) / 24 = 16, so an option of 20 shrinks to 16
  // while one of 12 stays 12. The inner max keeps the upper bound from falling below 4, since
  // std::clamp needs ordered bounds.
  const int lh = std::clamp((room.height() - 4) / rows, 4, std::max(4, o.LineHeight));
  const int cw = std::clamp((room.width() - 6) / cols, 3, std::max(3, o.CharWidth));
  // Changing the cells only when they differ lets a layout request caused by this call settle on
  // the next pass instead of repeating.
  if (lh != t->LineHeight() || cw != t->CharWidth()) t->SetCellSize(lh, cw);
  // Read after SetCellSize, so the hint reflects the new cells.
  const QSize want = t->sizeHint();
  if (OV_TnEmulVT->geometry() != QRect(QPoint(0, 0), want)) OV_TnEmulVT->setGeometry(QRect(QPoint(0, 0), want));
}

// While the form has no settings path this returns without setting started_, so a later Enter,
// connect or options click tries again.
void TKavoVt100Screen::Startup() {
  if (started_ || !OV_TnEmulVT || f_.IniPath().isEmpty()) return;
  started_ = true;
  // The file name must be set before RestoreOptions, which reads from it.
  OV_TnEmulVT->SetIniFilename(f_.IniPath());
  OV_TnEmulVT->RestoreOptions();
  OV_TnEmulVT->Clear();
  // ESC [ ? 7 h is the VT100 sequence for autowrap: text past the last column continues on the
  // next row.
  OV_TnEmulVT->WriteStr("\x1b[?7h");
}

void TKavoVt100Screen::OV_Button_ConnectClick() {
  Startup();
  OV_Panel_Status->setText("Connecting");
  // Paints the label now, without waiting for control to return to the event loop.
  OV_Panel_Status->repaint();
  OV_Button_Connect->setEnabled(false);
  OV_TnEmulVT->Disconnect();
  OV_Button_Connect->setEnabled(false);  // the close above enabled it again
  // The closed handler may have written "Disconnected" over the first text, so it is set again.
  OV_Panel_Status->setText("Connecting");
  const QString host = OV_RzComboBox_Host->currentText().trimmed();
  OV_TnEmulVT->SetHostName(host);
  OV_TnEmulVT->SetPort(OV_Edit_Port->text().trimmed());
  OV_TnEmulVT->RestoreOptions();
  OV_TnEmulVT->Connect();
  // Runs straight after Connect, without waiting for SessionConnected, so the host is passed on
  // even if the attempt fails later.
  f_.UT_Save_Item_NoWild(OV_RzComboBox_Host, true);
}

// The buttons and the label change in the SessionClosed handler, not here.
void TKavoVt100Screen::OV_Button_DisconnectClick() { OV_TnEmulVT->Disconnect(); }

void TKavoVt100Screen::OV_Button_OptionsClick() {
  Startup();
  OV_TnEmulVT->SetHostName(OV_RzComboBox_Host->currentText().trimmed());
  OV_TnEmulVT->EditOptions();
}

void TKavoVt100Screen::OV_Button_RequestLocalEchoOnClick() {
  // The status label is not touched here; it changes when the terminal emits LocalEcho.
  OV_TnEmulVT->RequestLocalEcho(true);
  // Gives the keyboard back to the terminal, since the press moved the focus to the button.
  OV_TnEmulVT->setFocus();
}

void TKavoVt100Screen::OV_Button_RequestLocalEchoOffClick() {
  OV_TnEmulVT->RequestLocalEcho(false);
  OV_TnEmulVT->setFocus();
}

void TKavoVt100Screen::OV_CheckBox_LocalEchoClick() {
  // The box has already toggled when clicked arrives, so isChecked is the new state.
  OV_TnEmulVT->SetLocalEcho(OV_CheckBox_LocalEcho->isChecked());
  OV_TnEmulVT->setFocus();
}

// Connect stays disabled, as the click left it, until the session closes.
void TKavoVt100Screen::OV_TnEmulVTSessionConnected() {
  OV_Button_Disconnect->setEnabled(true);
  OV_Button_RequestLocalEchoOn->setEnabled(true);
  OV_Button_RequestLocalEchoOff->setEnabled(true);
  OV_Panel_Status->setText(" Connected");
}

// Serves both an ended session and a failed attempt, and is the one handler that enables Connect
// again.
void TKavoVt100Screen::OV_TnEmulVTSessionClosed(const QString& reason) {
  OV_Button_Disconnect->setEnabled(false);
  OV_Button_RequestLocalEchoOn->setEnabled(false);
  OV_Button_RequestLocalEchoOff->setEnabled(false);
  OV_Button_Connect->setEnabled(true);
  OV_Panel_Status->setText(" Disconnected");
  // A connection that could not be made: its reason beside the state.
  OV_Panel_Status->setToolTip(reason);
  // Keeps the bare reason, without the label's prefix; an empty one replaces that of an earlier
  // failure.
  OV_Panel_Status->setProperty("kavoReason", reason);
  if (!reason.isEmpty()) {
    OV_Panel_Status->setText(" Disconnected - " + reason);
    f_.Add_Actions_Trace("VT100: " + OV_TnEmulVT->HostName() + " " + OV_TnEmulVT->Port() + ": " + reason);
  }
}

void TKavoVt100Screen::OV_TnEmulVTLocalEcho() {
  // Local echo on means the terminal shows typed keys itself, hence "will not echo" for the
  // remote. The text replaces " Connected".
  OV_Panel_Status->setText(OV_TnEmulVT->GetLocalEcho() ? " Remote will not echo" : " Remote will echo");
}

void KavoTerminals_Install(TForm_KAVO& f) {
  // The form is the parent and so deletes the screen; Create runs before InstallScreen so the page
  // exists when the form receives it.
  auto* vt = new TKavoVt100Screen(f, &f);
  vt->setObjectName("KavoVt100Screen");
  vt->Create(f.OSS_TabSheet_VT);
  f.InstallScreen("Vt100", vt);
  // The host field follows the monitored system.
  QObject::connect(&f.Session(), &TKavoSession::Connected, vt, [vt, &f] {
    // An empty address leaves the field as it is; otherwise each new connection replaces the text,
    // even one typed by the user, but not the list.
    const QString addr = f.Session().Socket().HostAddr();
    if (vt->OV_RzComboBox_Host && !addr.isEmpty()) vt->OV_RzComboBox_Host->setEditText(addr);
  });
}
