// The Security panel of the main window.
#include "client/main/kavo_security.h"

#include <QFontMetrics>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QVBoxLayout>

#include "client/main/kavo_form.h"
#include "client/net/kavo_lib.h"
#include "client/net/kavo_transport.h"

namespace {

// Builds the logon panel and its title-area button, and keeps both in step with the session's
// signals. A logon goes from the two edits through Security_Button_LogonClick to the window's
// Security_Logon, and the answer comes back as LogonDone into Process_Logon. The buttons are
// locked from the request until that answer, so a path that gets no answer has to unlock them
// itself. Who is logged on is held by the session; the panel asks it and turns the result into the
// button's caption, tooltip and font.
const char* const kHintHead = "Press to Logon for Secure Functions";

// Enter in an edit: the user edit moves on to the password, the password
// edit logs on.
struct EnterKeys : QObject {
  TKavoSecurity* s;
  // The panel is the filter's parent, so the filter is deleted with it and s does not outlive its
  // target.
  explicit EnterKeys(TKavoSecurity* sec) : QObject(sec), s(sec) {}
  // Returning true swallows the key. Enter in the password edit is swallowed even while Logon is
  // disabled; every other event goes on to the edit as usual.
  bool eventFilter(QObject* o, QEvent* e) override {
    if (e->type() != QEvent::KeyPress) return false;
    int k = static_cast<QKeyEvent*>(e)->key();
    if (k != Qt::Key_Return && k != Qt::Key_Enter) return false;
    if (o == s->Security_Edit_UserId) {
      s->Security_Edit_Password->setFocus();
      return true;
    }
    if (o == s->Security_Edit_Password) {
      if (s->Security_Button_Logon->isEnabled()) s->Security_Button_LogonClick();
      return true;
    }
    return false;
  }
};

}  // namespace

TKavoSecurity::TKavoSecurity(TForm_KAVO& form) : QObject(&form), f_(form) {
  setObjectName("KavoSecurity");
  // Set here because KavoSecurity_Install drops the result of new and answers form.Security.
  form.Security = this;
  QWidget* host = form.centralWidget() ? form.centralWidget() : &form;
  auto* help = form.Main_Button_Help;
  // Sharing the Help button's parent puts this button in the same area; without a Help button it
  // falls back to the host.
  Main_Button_Security = new QPushButton(help && help->parentWidget() ? help->parentWidget() : host);
  Main_Button_Security->setObjectName("Main_Button_Security");
  Main_Button_Security->setEnabled(false);  // until a system answers
  // A child made after its parent is already visible stays hidden until it is shown explicitly.
  Main_Button_Security->show();

  // The panel belongs to no layout of the host: Place positions it, and raise() brings it above
  // its siblings each time it opens.
  Security_Panel = new QFrame(host);
  Security_Panel->setObjectName("Security_Panel");
  Security_Panel->setFrameShape(QFrame::Box);
  // Without this the panel would not paint the Window colour that is set on its palette below.
  Security_Panel->setAutoFillBackground(true);
  QPalette pink = Security_Panel->palette();
  pink.setColor(QPalette::Window, QColor(255, 191, 255));
  Security_Panel->setPalette(pink);
  auto* v = new QVBoxLayout(Security_Panel);
  auto* head = new QHBoxLayout;
  auto* title = new QLabel("Security Logon / Logoff", Security_Panel);
  title->setObjectName("Security_Label_Title");
  QFont bold = title->font();
  bold.setBold(true);
  title->setFont(bold);
  Security_Button_Exit = new QPushButton("X", Security_Panel);
  Security_Button_Exit->setObjectName("Security_Button_Exit");
  Security_Button_Exit->setFixedWidth(24);
  head->addWidget(title, 1);
  head->addWidget(Security_Button_Exit);
  v->addLayout(head);
  auto* g = new QGridLayout;
  g->addWidget(new QLabel("User ID", Security_Panel), 0, 0);
  Security_Edit_UserId = new QLineEdit(Security_Panel);
  Security_Edit_UserId->setObjectName("Security_Edit_UserId");
  g->addWidget(Security_Edit_UserId, 0, 1);
  g->addWidget(new QLabel("Password", Security_Panel), 1, 0);
  Security_Edit_Password = new QLineEdit(Security_Panel);
  Security_Edit_Password->setObjectName("Security_Edit_Password");
  Security_Edit_Password->setEchoMode(QLineEdit::Password);
  g->addWidget(Security_Edit_Password, 1, 1);
  v->addLayout(g);
  auto* b = new QHBoxLayout;
  Security_Panel_Out = new QLabel(Security_Panel);
  Security_Panel_Out->setObjectName("Security_Panel_Out");
  Security_Panel_Out->setFixedSize(14, 14);
  Security_Panel_Out->setFrameShape(QFrame::Panel);
  Security_Button_Logon = new QPushButton("Request Logon", Security_Panel);
  Security_Button_Logon->setObjectName("Security_Button_Logon");
  // The user edit starts empty; its textChanged signal enables the button once there is a name.
  Security_Button_Logon->setEnabled(false);
  Security_Button_Logoff = new QPushButton("Request Logoff", Security_Panel);
  Security_Button_Logoff->setObjectName("Security_Button_Logoff");
  b->addWidget(Security_Panel_Out);
  b->addStretch(1);
  b->addWidget(Security_Button_Logon);
  b->addWidget(Security_Button_Logoff);
  v->addLayout(b);
  Security_Panel_Status = new QLabel(Security_Panel);
  Security_Panel_Status->setObjectName("Security_Panel_Status");
  // The server's own text is shown here, so it must appear literally and not be taken as rich
  // text.
  Security_Panel_Status->setTextFormat(Qt::PlainText);
  Security_Panel_Status->setWordWrap(true);
  Security_Panel_Status->setMinimumWidth(300);
  v->addWidget(Security_Panel_Status);
  // Hidden explicitly, or the panel would appear together with its host.
  Security_Panel->hide();

  for (QObject* o : std::initializer_list<QObject*>{Main_Button_Security, Security_Panel, Security_Edit_UserId,
                                                    Security_Edit_Password, Security_Button_Logon,
                                                    Security_Button_Logoff, Security_Button_Exit, Security_Panel_Out,
                                                    Security_Panel_Status})
    form.RegisterControl(o);

  // One filter object serves both edits and tells them apart by the object that gets the event.
  auto* keys = new EnterKeys(this);
  Security_Edit_UserId->installEventFilter(keys);
  Security_Edit_Password->installEventFilter(keys);
  connect(Main_Button_Security, &QPushButton::clicked, this, [this] { Main_Button_SecurityClick(); });
  // textChanged also fires when code calls setText or clear, so filling the edit from the program
  // switches the Logon button too.
  connect(Security_Edit_UserId, &QLineEdit::textChanged, this, [this] { Security_Edit_UserIdChange(); });
  connect(Security_Button_Logon, &QPushButton::clicked, this, [this] { Security_Button_LogonClick(); });
  connect(Security_Button_Logoff, &QPushButton::clicked, this, [this] { Security_Button_LogoffClick(); });
  connect(Security_Button_Exit, &QPushButton::clicked, this, [this] { Security_Button_ExitClick(); });

  TKavoSession& s = form.Session();
  connect(&s, &TKavoSession::LogonDone, this, [this](bool ok, const QString& text) { Process_Logon(ok, text); });
  // A fatal reply logs off; a closed connection takes the button away.
  connect(&s.MsgCtrl(), &TKavoMsgCtrl::FatalReply, this, [this] { Set_NotLoggedOn(); });
  connect(&s, &TKavoSession::Disconnected, this, [this] {
    Main_Button_Security->setEnabled(false);
    Security_Panel->hide();
  });
  connect(&s, &TKavoSession::SystemInfoReceived, this, [this] {
    TKavoSession& ss = f_.Session();
    // System information that arrives before the handshake is complete must not enable the button.
    if (!ss.Handshaken()) return;
    Main_Button_Security->setEnabled(true);
    // A change of system drops the logon without a reply.
    if (!ss.LogonActive() && ss.LogonUser().isEmpty()) Set_NotLoggedOn();
    // The session logs on again by itself with the user it kept.
    if (!ss.LogonActive() && !ss.LogonUser().isEmpty()) {
      // setText enables Logon through textChanged, so Buttons(false) has to come after it.
      // Process_Logon unlocks the buttons when the session's answer arrives.
      Security_Edit_UserId->setText(ss.LogonUser());
      Status("   Auto-Logon in Progress", false);
      Buttons(false);
      Place();
      Security_Panel->raise();
      Security_Panel->show();
    }
  });
  // Gives the button its first caption and font, before any signal has arrived.
  Set_NotLoggedOn();
  Place();
}

// Centres the panel in its host. adjustSize comes first so that the width and height are current.
// In a host 796 wide a panel of 320 lands at (796 - 320) / 2 = 238; in one 200 wide the result
// would be -60, and the clamp puts it at 0.
void TKavoSecurity::Place() {
  QWidget* host = Security_Panel->parentWidget();
  if (!host) return;
  Security_Panel->adjustSize();
  Security_Panel->move(std::max(0, (host->width() - Security_Panel->width()) / 2),
                       std::max(0, (host->height() - Security_Panel->height()) / 2));
}

// Both tests are needed: while the session logs on again by itself it already has a user name, but
// the logon is not active yet.
bool TKavoSecurity::LoggedOn() const {
  TKavoSession& s = f_.Session();
  return s.LogonActive() && !s.LogonUser().isEmpty();
}

// The default QPalette supplies the normal text colour, which undoes the red of an earlier error.
// The kavoFore property mirrors the choice. The panel is not opened here.
void TKavoSecurity::Status(const QString& text, bool error) {
  QPalette p = Security_Panel_Status->palette();
  p.setColor(QPalette::WindowText, error ? QColor(Qt::red) : QPalette().color(QPalette::WindowText));
  Security_Panel_Status->setPalette(p);
  Security_Panel_Status->setProperty("kavoFore", error ? "#ff0000" : "");
  Security_Panel_Status->setText(text);
}

// False locks all three buttons while a request is out. True still leaves Logon off when the user
// edit holds only blanks.
void TKavoSecurity::Buttons(bool enabled) {
  Security_Button_Logon->setEnabled(enabled && !Security_Edit_UserId->text().trimmed().isEmpty());
  Security_Button_Logoff->setEnabled(enabled);
  Security_Button_Exit->setEnabled(enabled);
}

// Toggles the panel. Closing it this way keeps the typed text, whereas the X button clears it.
void TKavoSecurity::Main_Button_SecurityClick() {
  if (Security_Panel->isVisible()) {
    Security_Panel->hide();
    return;
  }
  Place();
  Security_Panel->raise();
  Security_Panel->show();
  Security_Edit_UserId->setFocus();
}

void TKavoSecurity::Security_Panel_Show(const QString& why) {
  Place();
  Status(why, true);
  Security_Panel->raise();
  Security_Panel->show();
  Security_Edit_UserId->setFocus();
}

void TKavoSecurity::Security_Panel_Hide() { Security_Panel->hide(); }

void TKavoSecurity::Security_Edit_UserIdChange() {
  Security_Button_Logon->setEnabled(!Security_Edit_UserId->text().trimmed().isEmpty());
}

void TKavoSecurity::Security_Button_LogonClick() {
  const QString user = Security_Edit_UserId->text().trimmed();
  QByteArray pw = Security_Edit_Password->text().toUtf8().trimmed();
  if (user.isEmpty()) return;
  // The transport form holds 39 characters of each text: a longer one would
  // reach the server cut, so it is refused here and nothing is sent.
  if (user.size() > kMaxText || pw.size() > kMaxText) {
    LB_SecureZero(pw.data(), size_t(pw.size()));
    Status(user.size() > kMaxText ? " User ID is longer than 39 characters: logon not sent"
                                  : " Password is longer than 39 characters: logon not sent",
           true);
    return;
  }
  Status("", false);
  // Locked before sending, so a second click cannot start another request while this one is out.
  Buttons(false);
  const bool sent = f_.Security_Logon(user, pw);
  // The wipe follows the call, which needs the bytes, and precedes the result test, so it covers
  // both outcomes.
  LB_SecureZero(pw.data(), size_t(pw.size()));
  if (!sent) {
    // Nothing was sent, so no answer will come to unlock the buttons.
    Buttons(true);
    Status(" Logon not sent (no connection to the system)", true);
  }
}

void TKavoSecurity::Security_Button_LogoffClick() {
  Status("", false);
  Buttons(false);
  f_.Security_Logoff();
  // With the socket closed no reply can arrive, so the answer is made up here to unlock the
  // buttons. The text goes unused because ok is true.
  if (!f_.Session().Socket().IsOpen()) Process_Logon(true, "Not Currently Logged on");
}

void TKavoSecurity::Security_Button_ExitClick() {
  Security_Panel->hide();
  Security_Button_Logon->setEnabled(false);
  Security_Edit_UserId->clear();
  Security_Edit_Password->clear();
  Status("", false);
}

// Serves logon and logoff alike: on success the session's user name decides, and an empty one
// means logged off. A refusal keeps the user name for another try and clears just the password.
void TKavoSecurity::Process_Logon(bool ok, const QString& text) {
  Buttons(true);
  if (!ok) {
    Set_NotLoggedOn();
    Status(" " + text, true);
    Security_Edit_Password->clear();
    return;
  }
  const QString user = f_.Session().LogonUser();
  Security_Panel->hide();
  Security_Edit_UserId->clear();
  Security_Edit_Password->clear();
  Status("", false);
  // Buttons(true) ran while the edit could still hold the name, so Logon is switched off again
  // here.
  Security_Button_Logon->setEnabled(false);
  if (!user.isEmpty()) Set_LoggedOn(user);
  else Set_NotLoggedOn();
}

void TKavoSecurity::Set_NotLoggedOn() {
  Main_Button_Security->setText("Not Logged On");
  Main_Button_Security->setToolTip(QString(kHintHead) + "\nNot Currently Logged on");
  QFont font = Main_Button_Security->font();
  // Set_LoggedOn may have shrunk the font, so the size is taken from the Help button again.
  if (QWidget* help = f_.Main_Button_Help) font.setPointSize(help->font().pointSize());
  Main_Button_Security->setFont(font);
}

void TKavoSecurity::Set_LoggedOn(const QString& user) {
  Main_Button_Security->setText(user);
  Main_Button_Security->setToolTip(QString(kHintHead) + "\nCurrently Logged on as:\n  " + user);
  QFont font = Main_Button_Security->font();
  const int w = Main_Button_Security->width() - 2, h = Main_Button_Security->height() - 2;
  // Tries 12 points downwards and stops at the first size that fits; size 1 is taken untested.
  // With w = 98, a name 95 wide at 12 points needs 103 and fails, while 88 wide at 11 needs 96 and
  // fits if the height does too.
  int size = 12;
  for (; size > 1; --size) {
    font.setPointSize(size);
    QFontMetrics m(font);
    // The button's own margins take a few pixels of its width too.
    if (m.horizontalAdvance(user) + 8 <= w && m.height() <= h) break;
  }
  font.setPointSize(size);
  Main_Button_Security->setFont(font);
}

TKavoSecurity* KavoSecurity_Install(TForm_KAVO& form) {
  // The constructor stores itself in form.Security and the form owns it as a QObject child, so a
  // later call finds the same panel.
  if (!form.Security) new TKavoSecurity(form);
  return form.Security;
}
