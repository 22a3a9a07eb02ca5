// Process actions: request 265 from the Perform Action panel, the panel's
// answer to an accepted and a refused request, the logon it needs, the
// 8-character name field, and the process pop-up's items per row kind.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMenu>

#include "client/net/kavo_wire.h"
#include "client/screens/kavo_process_actions.h"
#include "client/net/kavo_msgctrl.h"
#include "testing/fakeserver/kavo_fake_server.h"

namespace {

// Stands in for the application around the process actions: the sender lambda collects each
// request in sent, and Answer routes a made-up reply back through the same TKavoMsgCtrl, so no
// network is needed. The tests change sel, logged_on and the panel's widgets between steps and
// then look at sent, security and the panel.
struct PaRig {
  TKavoMsgCtrl mc;
  QWidget host;
  Selected_Process_def sel;
  // Declared after mc, sel and host because it is built from them. The tests change sel after this
  // point and expect the next Open_Action to use the new values.
  TKavoProcessActions pa{mc, sel, &host};
  QList<QByteArray> sent;
  bool logged_on = true;
  QStringList security;
  PaRig() {
    host.resize(600, 400);
    mc.SetSender([this](const QByteArray& m) {
      sent << m;
      return true;
    });
    // Read at call time, so a test can switch logged_on after construction.
    pa.LoggedOn = [this] { return logged_on; };
    pa.OpenSecurity = [this](const QString& why) { security << why; };
    sel.Process_Name = "$ZAB";
    sel.Current_Pri = 160;
  }
  // Builds the reply from the last request sent, so a request must have gone out first. The ASSERT
  // leaves only this function, not the calling test. '0' stands for accepted; the refusal test
  // uses '2'.
  void Answer(char error, const QString& text = QString()) {
    ASSERT_FALSE(sent.isEmpty());
    QByteArray r = TKavoFakeServer::ReplyBlock(sent.last(), 604, 200);
    r[kavo::kHdrErrorIndicator] = error;
    // Padding to 80 gives memcpy its full 80 bytes even for an empty text; of a longer text only
    // the first 80 are copied.
    QByteArray t = text.toLatin1().leftJustified(80, ' ');
    memcpy(r.data() + kavo::kHdrErrorText, t.constData(), 80);
    mc.Route_Msg(r);
  }
};

}  // namespace

// Pins the byte layout of the request: name at 200 to 207, the only/both flag at 208, five action
// flags at 249 to 253, priority at 254 to 258 and '<' as the last byte. Action 20 + k sets flag
// 249 + k, so action 22 puts its T at 251.
TEST(ProcessActions, RequestBytesPerAction) {
  struct Case {
    int action;
    bool only;
    int pri;
    QByteArray name, flags, pri_field;
  } const cases[] = {
      {20, true, 0, "$ZAB    ", "T    ", "     "},
      {21, false, 0, "$ZAB    ", " T   ", "     "},
      {22, false, 0, "$ZAB    ", "  T  ", "     "},
      {23, false, 0, "$ZAB    ", "   T ", "     "},
      {24, false, 148, "$ZAB    ", "    T", "00148"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.action);
    QByteArray m = TKavoProcessActions::Build_265("$ZAB", c.action, c.only, c.pri);
    ASSERT_EQ(m.size(), 300);
    EXPECT_EQ(m.mid(kavo::kHdrSubMsgNbr, 6).toInt(), 265);
    EXPECT_EQ(m.mid(200, 8), c.name);
    // The flag is inverted: 'F' means only this process, 'T' both.
    EXPECT_EQ(m[208], c.only ? 'F' : 'T');
    EXPECT_EQ(m.mid(249, 5), c.flags);
    EXPECT_EQ(m.mid(254, 5), c.pri_field);
    EXPECT_EQ(m[299], '<');
    EXPECT_EQ(m.mid(209, 40).trimmed(), "");
    EXPECT_EQ(m.mid(259, 40).trimmed(), "");
  }
}

// Walks one panel through refusal, retry, acceptance and a second action. The host is shown first
// because a child widget's isVisible is false while its parent is hidden.
TEST(ProcessActions, AcceptedRequestHidesThePanelARefusalKeepsItWithTheServersText) {
  PaRig r;
  r.host.show();
  r.pa.Open_Action(20);
  ASSERT_TRUE(r.pa.PA_RzPanel_Action->isVisible());
  EXPECT_EQ(r.pa.PA_Label_Caption->text(), "Perform STOP on $ZAB");
  EXPECT_TRUE(r.pa.PA_Panel_AlterState->isVisible());
  EXPECT_FALSE(r.pa.PA_Panel_AlterPri->isVisible());
  EXPECT_TRUE(r.pa.PA_RadioButton_Both->isChecked());
  r.pa.PA_RadioButton_Only->setChecked(true);
  r.pa.PA_RzButton_Doit->click();
  ASSERT_EQ(r.sent.size(), 1);
  EXPECT_EQ(r.sent[0][208], 'F');
  EXPECT_EQ(r.sent[0][249], 'T');
  EXPECT_TRUE(r.pa.PA_RzPanel_Action->isVisible());  // open until the reply
  // Refused: the panel stays with the server's text, as plain text.
  r.Answer('2', "<b>File system error 48</b>");
  EXPECT_TRUE(r.pa.PA_RzPanel_Action->isVisible());
  // Plain text makes the tags in the server's message appear as characters instead of being
  // rendered as markup.
  EXPECT_EQ(r.pa.PA_Panel_Status->textFormat(), Qt::PlainText);
  EXPECT_TRUE(r.pa.PA_Panel_Status->text().contains("<b>File system error 48</b>"));
  EXPECT_EQ(r.pa.PA_Panel_Status->palette().color(QPalette::WindowText), QColor(Qt::red));
  // OK again, accepted: hidden.
  r.pa.PA_RzButton_Doit->click();
  ASSERT_EQ(r.sent.size(), 2);
  r.Answer('0');
  EXPECT_FALSE(r.pa.PA_RzPanel_Action->isVisible());

  // Alter priority: the old priority shown and offered.
  r.pa.Open_Action(24);
  EXPECT_EQ(r.pa.PA_Label_Caption->text(), "ALTER PRIORITY of $ZAB");
  EXPECT_EQ(r.pa.PA_Label_OldPri->text(), "160");
  // The new priority starts at sel.Current_Pri, so pressing OK unchanged would ask for 160 again.
  EXPECT_EQ(r.pa.PA_RzSpinEdit_NewPri->value(), 160);
  EXPECT_TRUE(r.pa.PA_Panel_AlterPri->isVisible());
  EXPECT_FALSE(r.pa.PA_Panel_AlterState->isVisible());
  r.pa.PA_RzSpinEdit_NewPri->setValue(999);  // kept within 1 to 255
  r.pa.PA_RzButton_Doit->click();
  EXPECT_EQ(r.sent.last().mid(254, 5), "00255");
  // The priority request has had no reply yet; Cancel closes the panel without waiting for one.
  r.pa.PA_RzButton_Cancel->click();
  EXPECT_FALSE(r.pa.PA_RzPanel_Action->isVisible());
}

// Two different stops: without a logon the panel never opens and the reason goes to OpenSecurity,
// while an unusable name opens the panel but is stopped at OK with a status text.
TEST(ProcessActions, NothingIsSentWithoutALogonOrForANameTheFieldWouldCut) {
  PaRig r;
  r.host.show();
  r.logged_on = false;
  r.pa.Open_Action(20);
  EXPECT_FALSE(r.pa.PA_RzPanel_Action->isVisible());
  ASSERT_EQ(r.security.size(), 1);
  EXPECT_TRUE(r.security[0].contains("Logon required"));
  EXPECT_TRUE(r.sent.isEmpty());

  r.logged_on = true;
  // Ten characters, nine characters and none: the field holds 8, and a cut name could mean another
  // process.
  for (const char* name : {"$VERYLONGN", "123456789", ""}) {
    SCOPED_TRACE(name);
    r.sel.Process_Name = name;
    r.pa.Open_Action(21);
    r.pa.PA_RzButton_Doit->click();
    EXPECT_TRUE(r.sent.isEmpty());
    EXPECT_TRUE(r.pa.PA_RzPanel_Action->isVisible());
    EXPECT_TRUE(r.pa.PA_Panel_Status->text().contains("nothing was sent"));
  }
  // A cpu,pin of 8 characters fits.
  r.sel.Process_Name = " 03,01234 ";
  r.pa.Open_Action(22);
  r.pa.PA_RzButton_Doit->click();
  // The blanks around the name are trimmed before its length is judged: 10 characters become 8. A
  // count of 1 also confirms that the three names above sent nothing.
  ASSERT_EQ(r.sent.size(), 1);
  EXPECT_EQ(r.sent[0].mid(200, 8), "03,01234");
  EXPECT_EQ(r.sent[0][251], 'T');
}

// One menu serves all cases in turn, so each preparation must replace what the previous row kind
// left visible, bold or connected.
TEST(ProcessActions, PopupItemsByRowKind) {
  QMenu menu;
  struct Case {
    TKavoPopupRow row;
    bool vadaru;
    QStringList shown;
    QString bold;
  } const cases[] = {
      {TKavoPopupRow::Process, false,
       {"GotoProcessDetailScreen", "GotoProcessHEntityScreen", "GotoFileEntityScreen", "GotoSQLStatementsScreen",
        "GotoProcessHistoryScreen", "ProcessPerformAction", "ProcessDisplayFromSingle", "DisplayDescendants"},
       "GotoProcessDetailScreen"},
      {TKavoPopupRow::Process, true,
       {"GotoProcessDetailScreen", "GotoProcessHEntityScreen", "GotoVadAruScreen", "GotoFileEntityScreen",
        "GotoSQLStatementsScreen", "GotoProcessHistoryScreen", "ProcessPerformAction", "ProcessDisplayFromSingle",
        "DisplayDescendants"},
       "GotoProcessDetailScreen"},
      {TKavoPopupRow::DiskTop, true,
       {"GotoProcessDetailScreen", "GotoDiskEntityScreen", "GotoDiskFileEntityScreen", "GotoFileEntityScreen",
        "GotoProcessHistoryScreen"},
       "GotoDiskFileEntityScreen"},
      {TKavoPopupRow::DiskAll, false,
       {"GotoProcessDetailScreen", "GotoDiskEntityScreen", "GotoDiskFileEntityScreen", "GotoFileEntityScreen"},
       "GotoDiskFileEntityScreen"},
      {TKavoPopupRow::DiskNode, false,
       {"GotoProcessDetailScreen", "GotoDiskEntityScreen", "GotoDiskFileEntityScreen", "GotoFileEntityScreen",
        "GotoProcessHistoryScreen"},
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.row));
    QStringList go;
    QList<int> perform;
    // The callbacks hold references to go and perform, which live for one pass of the loop, so the
    // next call must not leave them connected.
    auto items = KavoPrepareProcessPopup(
        &menu, "$DATA", c.row, c.vadaru, false, [&](const QString& r) { go << r; }, [&](int a) { perform << a; });
    QStringList shown;
    QString bold;
    for (QAction* a : menu.actions()) {
      const QString n = a->objectName().mid(QString("SO_PopupItem_").size());
      if (a->isVisible()) shown << n;
      // Names are appended, so a second bold item would spoil the comparison; an empty result
      // means no item is bold.
      if (a->font().bold()) bold += n;
    }
    EXPECT_EQ(shown, c.shown);
    EXPECT_EQ(bold, c.bold);
    EXPECT_EQ(items["SO_PopupItem_GotoProcessHistoryScreen"]->text(), "$DATA - Process History Screen");
    // Triggered for every row kind, even where the item is hidden, as for Process rows. The user
    // ID item goes through the page callback with ":31" appended, while alter priority reaches
    // perform as action 24.
    items["SO_PopupItem_GotoDiskEntityScreen"]->trigger();
    items["SO_PopupItem_SubItem_AlterPriority"]->trigger();
    items["SO_PopupItem_SubItem_UserID"]->trigger();
    EXPECT_EQ(go, QStringList({"Switch_Page_to_DE", "Switch_Page_to_AP:31"}));
    EXPECT_EQ(perform, QList<int>({24}));
  }
}
