// The Security panel of the main window: the logon and logoff of the user
// that the server's secure functions (process actions, file view and
// alter, ...) need, and the Security button of the title area that shows
// who is logged on. The panel calls the window's Security_Logon and
// Security_Logoff over the session's logon request.
#pragma once

#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QObject>
#include <QPushButton>

class TForm_KAVO;

class TKavoSecurity : public QObject {
  Q_OBJECT
 public:
  // Builds the button and the hidden panel on the window and follows the
  // session's logon replies, fatal replies and connection.
  explicit TKavoSecurity(TForm_KAVO& form);

  QPushButton* Main_Button_Security = nullptr;
  QFrame* Security_Panel;
  QLineEdit *Security_Edit_UserId, *Security_Edit_Password;
  QPushButton *Security_Button_Logon, *Security_Button_Logoff, *Security_Button_Exit;
  QLabel *Security_Panel_Out, *Security_Panel_Status;

  void Main_Button_SecurityClick();
  void Security_Edit_UserIdChange();
  void Security_Button_LogonClick();
  void Security_Button_LogoffClick();
  void Security_Button_ExitClick();
  // The session's answer to a logon or logoff (ok false: refused, text the server's).
  void Process_Logon(bool ok, const QString& text);
  // A secure function asked for while nobody is logged on: the panel opens
  // with a status line saying why.
  void Security_Panel_Show(const QString& why);
  void Security_Panel_Hide();
  bool LoggedOn() const;
  // The button in its "Not Logged On" state, or showing the user with its
  // font shrunk from 12 points until the name fits.
  void Set_NotLoggedOn();
  void Set_LoggedOn(const QString& user);
  // The button's place in the title area (the window's layout calls it).
  void Place();

  static constexpr int kMaxText = 39;  // what the transport form holds

 private:
  void Status(const QString& text, bool error);
  void Buttons(bool enabled);
  TForm_KAVO& f_;
};

// Makes the window's Security panel (once) and answers it.
TKavoSecurity* KavoSecurity_Install(TForm_KAVO& form);
