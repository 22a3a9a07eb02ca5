// The Security panel: logon through the session's request 240, the refused
// and the accepted answer on the Security button, the texts the transport
// form cannot hold refused before anything is sent, and the password never
// shown.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>

#include "client/main/kavo_security.h"
#include "client/main/tests/kavo_env.h"
#include "client/net/kavo_wire.h"

namespace {

// Drives the logon panel with a test in the place of the server. The rig starts a main form,
// installs the panel on it and replaces the session's sender, so outgoing messages land in a list.
// A test types into the two fields, clicks, and reads the captured 240 requests. Answer then turns
// the newest request into a reply and routes it back through the same message controller, so a
// logon must have been captured before Answer is called.
struct SecRig {
  KavoHome home;
  std::unique_ptr<TForm_KAVO> f = StartKavo({});
  TKavoSecurity* s = KavoSecurity_Install(*f);
  QList<QByteArray> sent;
  SecRig() {
    f->Session().MsgCtrl().SetSender([this](const QByteArray& m) {
      sent << m;
      return true;
    });
    // isVisible is true only while the window itself is shown, so the panel checks in the tests
    // depend on this.
    f->show();
  }
  QList<QByteArray> Logons() const {
    QList<QByteArray> out;
    for (const QByteArray& m : sent)
      if (m.mid(kavo::kHdrSubMsgNbr, 6).toInt() == 240) out << m;
    return out;
  }
  void Answer(char error, const QByteArray& text = "") {
    QByteArray r(582, ' ');
    QByteArray q = Logons().last();
    // The reply starts as a copy of the request's first 200 bytes, so the header fields not
    // overwritten below still match the request being answered.
    memcpy(r.data(), q.constData(), 200);
    memcpy(r.data(), "000582", 6);
    r[kavo::kHdrFlagAio] = '0';
    r[kavo::kHdrFlagStream] = '2';
    r[kavo::kHdrErrorIndicator] = error;
    memcpy(r.data() + kavo::kHdrResendLength, "000000", 6);
    // Padding overwrites all 80 bytes of the field, so nothing of the copied request remains in
    // it; of a longer text only the first 80 bytes are used.
    QByteArray t = text.leftJustified(80, ' ');
    memcpy(r.data() + kavo::kHdrErrorText, t.constData(), 80);
    r[581] = '<';
    f->Session().MsgCtrl().Route_Msg(r);
  }
  void Type(const QString& user, const QString& pw) {
    s->Security_Edit_UserId->setText(user);
    s->Security_Edit_Password->setText(pw);
  }
};

}  // namespace

TEST(Security, RefusedThenAcceptedLogonOnTheButton) {
  SecRig r;
  EXPECT_EQ(r.s->Main_Button_Security->text(), "Not Logged On");
  r.s->Main_Button_SecurityClick();
  EXPECT_TRUE(r.s->Security_Panel->isVisible());
  EXPECT_EQ(r.s->Security_Edit_Password->echoMode(), QLineEdit::Password);
  r.Type("   ", "x");
  EXPECT_FALSE(r.s->Security_Button_Logon->isEnabled());  // blanks only
  r.Type("SUPER.OPER", "wrong-pw");
  ASSERT_TRUE(r.s->Security_Button_Logon->isEnabled());
  r.s->Security_Button_Logon->click();
  ASSERT_EQ(r.Logons().size(), 1);
  EXPECT_FALSE(r.Logons()[0].contains("wrong-pw"));
  EXPECT_FALSE(r.s->Security_Button_Logon->isEnabled());  // until the answer
  r.Answer('2', "Security violation: user or password not valid");
  EXPECT_EQ(r.s->Main_Button_Security->text(), "Not Logged On");
  EXPECT_TRUE(r.s->Security_Panel->isVisible());
  EXPECT_TRUE(r.s->Security_Panel_Status->text().contains("Security violation"));
  EXPECT_EQ(r.s->Security_Panel_Status->palette().color(QPalette::WindowText), QColor(Qt::red));
  EXPECT_FALSE(r.s->Security_Panel_Status->text().contains("wrong-pw"));
  EXPECT_FALSE(r.s->LoggedOn());

  r.Type("SUPER.OPER", "right-pw");
  r.s->Security_Button_Logon->click();
  // click does nothing on a disabled button, so a second request also proves that the refusal and
  // the new typing enabled it again.
  ASSERT_EQ(r.Logons().size(), 2);
  r.Answer('0');
  EXPECT_TRUE(r.s->LoggedOn());
  EXPECT_EQ(r.s->Main_Button_Security->text(), "SUPER.OPER");
  EXPECT_TRUE(r.s->Main_Button_Security->toolTip().endsWith("Currently Logged on as:\n  SUPER.OPER"));
  EXPECT_FALSE(r.s->Security_Panel->isVisible());
  EXPECT_TRUE(r.s->Security_Edit_Password->text().isEmpty());

  // Logoff (no connection open here: nothing to tell the server).
  r.s->Security_Button_LogoffClick();
  EXPECT_FALSE(r.s->LoggedOn());
  EXPECT_EQ(r.s->Main_Button_Security->text(), "Not Logged On");
}

TEST(Security, TextsTheTransportFormCannotHoldAreRefusedBeforeSending) {
  SecRig r;
  r.s->Main_Button_SecurityClick();
  const QString long_text(40, 'A');
  // The limit is passed by as little as one: the user name has 40 characters, the password 41. The
  // password contains long_text, so the one check on the status text below covers both fields.
  struct Case {
    QString user, pw, says;
  } const cases[] = {{long_text, "pw", "User ID is longer than 39"}, {"SUPER.OPER", "P" + long_text, "Password is longer than 39"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.says.toStdString());
    r.Type(c.user, c.pw);
    r.s->Security_Button_Logon->click();
    EXPECT_TRUE(r.Logons().isEmpty());
    EXPECT_TRUE(r.s->Security_Panel_Status->text().contains(c.says));
    EXPECT_FALSE(r.s->Security_Panel_Status->text().contains(long_text));
  }
  // 39 characters fit.
  r.Type(QString(39, 'B'), QString(39, 'C'));
  r.s->Security_Button_Logon->click();
  // One request in all: the two refused cases sent nothing, and they do not block a later valid
  // logon.
  EXPECT_EQ(r.Logons().size(), 1);
}

TEST(Security, ALongUserNameShrinksTheButtonsFont) {
  SecRig r;
  r.s->Set_LoggedOn("OP");
  const int short_size = r.s->Main_Button_Security->font().pointSize();
  r.s->Set_LoggedOn("SUPERLONGGROUP.SUPERLONGUSERNAME");
  const int long_size = r.s->Main_Button_Security->font().pointSize();
  EXPECT_EQ(short_size, 12);
  EXPECT_LT(long_size, short_size);
  // Measured with the font the button has now, after shrinking: being smaller is not enough, the
  // whole name must fit the width.
  QFontMetrics m(r.s->Main_Button_Security->font());
  EXPECT_LE(m.horizontalAdvance("SUPERLONGGROUP.SUPERLONGUSERNAME"), r.s->Main_Button_Security->width());
}
