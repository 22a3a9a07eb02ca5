// The built KAVO program's alarm definition panels against the fake server's
// alarm model (alarm flag set, started with "zalarms"), driven and read
// through the automation hook as a user does it on the List of Alarms tab:
// monitor times pressed on the week grid and saved (one 404 marking that
// day only), their names in the three lists, and the same grid after a new
// start of the program fetches them (405); a location address with a line
// break refused; a group's 402 chain, each request only after the previous
// answer, storing exactly its members, and a second group showing only its
// own; an action mailing that group with an escalation (400) shown back; a
// definition with a percentage rule, a delay, the monitor times and the
// action (one 406) stored, shown back, its "View" opening the action,
// changed and deleted in the model and the List of Alarms grid, and a type
// change without a new sub-type refused with nothing sent.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include "client/net/kavo_wire.h"
#include "client/screens/tests/kavo_program.h"
#include "testing/fakeserver/kavo_fake_server.h"

namespace {

QByteArray Pad(const QByteArray& s, int w) { return s.leftJustified(w, ' ', true); }

// Lets the in-process fake server answer while the test waits.
void Pause(int ms) {
  QDeadlineTimer until(ms);
  while (!until.hasExpired()) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QThread::msleep(5);
  }
}

int Code(const QByteArray& m) { return int(kavo::NumFieldOr(m, kavo::kHdrSubMsgNbr, 6, -1)); }

struct PanelsProgram : ::testing::Test {
  TKavoFakeServer server;
  QTemporaryDir dir;
  QProcess client;
  QString sock;
  // The 402 requests held unanswered while hold is set.
  bool hold = false;
  QList<QByteArray> held;

  void SetUp() override {
    ASSERT_TRUE(server.Listen());
    server.alarms_flag = true;
    TKavoFakeAlarms& m = server.alarms;
    m.AddType("01", "CPU", "Processor");
    m.AddType("02", "DISK", "Disk volume");
    m.AddSubType("01", "01", "Busy", "CPU busy percentage", "03");
    m.AddSubType("02", "01", "Queue", "Request queue length", "04");
    for (const char* n : {"ANN", "BOB", "CID"})
      m.AddDefinition("AEL", QByteArray("L") + n,
                      {{614, "1"}, {615, n}, {759, "T"}, {780, QByteArray(n).toLower() + "@example.org"}});
    m.AddDefinition("AEL", "GDAY", {{614, "2"}, {615, "*GRP-DAY"}, {759, "T"}});
    m.AddDefinition("AEL", "MDAY", {{614, "3"}, {615, "*GRP-DAY"}, {647, "CID"}, {759, "T"}});
    server.SetAnswer(402, [this](const QByteArray& q) {
      QList<QByteArray> frames;
      if (hold) {
        held << q;
        return frames;
      }
      for (const QByteArray& b : server.alarms.Answer(q)) frames << TKavoFakeServer::Frame(b);
      return frames;
    });
    client.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    StartClient();
  }
  void StartClient() {
    ASSERT_TRUE(KavoStartWith(client, dir.path(),
                              QString("[User Settings]\r\nExist=TRUE\r\nRefresh Rate=1\r\n"
                                      "[Collector_Default]\r\nAddr=127.0.0.1\r\nPort=%1\r\nName=FAKE1\r\n")
                                  .arg(server.Port())
                                  .toLatin1(),
                              {"zalarms"}, &sock));
    // The List of Alarms tab once the handshake has shown the Alarms tab;
    // the definitions arrive through its fetch chain.
    ASSERT_EQ(KavoAskUntil(sock, "alarms", 30000, [](const QString& a) { return a.contains(" tab=1 "); })
                  .section(' ', 1, 1),
              "tab=1");
    ASSERT_EQ(KavoAsk(sock, "click Alarm_TabSheet_List"), "ok");
    ASSERT_EQ(Until("get AC_RzListBox_EntityType count", 30000, [](const QString& v) { return v == "2"; }), "2");
    ASSERT_TRUE(Until("get AEG_RzComboBox_Name items", 30000, [](const QString& v) {
                  return v.contains("*GRP-DAY");
                }).contains("*GRP-DAY"));
  }
  void CloseClient() {
    if (client.state() == QProcess::NotRunning) return;
    KavoAsk(sock, "close");
    if (!client.waitForFinished(20000)) client.kill();
    client.waitForFinished(5000);
  }
  void TearDown() override { CloseClient(); }

  QString Ask(const QString& line) { return KavoValue(KavoAsk(sock, line)); }
  QString Get(const QString& what) { return Ask("get " + what); }
  void Do(const QString& line) { ASSERT_EQ(KavoAsk(sock, line), "ok") << line.toStdString(); }
  QString Until(const QString& line, int ms, const std::function<bool(const QString&)>& ok) {
    return KavoValue(KavoAskUntil(sock, line, ms, [&](const QString& a) { return ok(KavoValue(a)); }));
  }
  // The alarm requests the client has sent (the hook's "sent" list).
  QString Sent() {
    const QString a = KavoAsk(sock, "alarms");
    for (const QString& p : a.split(' '))
      if (p.startsWith("sent=")) return p.mid(5);
    return QString();
  }
  // The requests of a code the server has received.
  QList<QByteArray> Received(int code) const {
    QList<QByteArray> out;
    for (const QByteArray& r : server.Requests())
      if (Code(r) == code) out << r;
    return out;
  }
  // Waits until the server has received n requests of code; the last one.
  QByteArray WaitFor(int code, int n) {
    QDeadlineTimer until(20000);
    while (Received(code).size() < n && !until.hasExpired()) Pause(50);
    const QList<QByteArray> r = Received(code);
    return r.size() == n ? r.last() : QByteArray();
  }
  // The model's record of a kind whose name (at name_at) is name, as a whole
  // record (blanks before 614); empty when none.
  QByteArray Stored(const QString& kind, int name_at, const QByteArray& name) const {
    for (const auto& d : server.alarms.definitions.value(kind))
      if (d.fields.mid(name_at - 614, 32) == Pad(name, 32)) return QByteArray(614, ' ') + d.fields;
    return QByteArray();
  }
  // The members the model holds for a group, in its order.
  QStringList Members(const QByteArray& group) const {
    QStringList out;
    for (const auto& d : server.alarms.definitions.value("AEL"))
      if (d.fields.left(1) == "3" && d.fields.mid(1, 32) == Pad(group, 32))
        out << QString::fromLatin1(d.fields.mid(33, 32)).trimmed();
    return out;
  }
  // The row of the List of Alarms grid whose name is name, -1 when none.
  int AlRow(const QString& name) {
    const int rows = Ask("rows AL_KavoGrid").toInt();
    for (int r = 1; r < rows; ++r)
      if (Ask(QString("cell AL_KavoGrid 1 %1").arg(r)).trimmed() == name) return r;
    return -1;
  }
  // The member names of the group panel's grid, in its order.
  QStringList GridMembers() {
    QStringList out;
    const int rows = Ask("rows AEG_StringAlignGrid_Users").toInt();
    for (int r = 1; r < rows; ++r) {
      const QString n = Ask(QString("cell AEG_StringAlignGrid_Users 1 %1").arg(r)).trimmed();
      if (!n.isEmpty()) out << n;
    }
    return out;
  }
  // The week grid's days as the screen colours them: 48 'T' (blue) or 'F'.
  QByteArray ShownDay(int day) {
    QByteArray t(48, 'F');
    for (int c = 1; c <= 48; ++c)
      if (Ask(QString("cellcolor AMT_StringAlignGrid_MonitorTimes %1 %2").arg(c).arg(day + 2)).startsWith("#0000ff"))
        t[c - 1] = 'T';
    return t;
  }
};

TEST_F(PanelsProgram, MonitorTimesGroupActionAndDefinitionThroughTheModel) {
  // ---- monitor times: a press on Tuesday's day cell, Save New: one 404.
  Do("click AL_RzButton_DefMonitorTimes");
  EXPECT_EQ(Get("AMT_RzPanel_MonitorTimes visible"), "true");
  Do("leftclick AMT_StringAlignGrid_MonitorTimes 0 3");
  Do("set AMT_RzComboBox_Name currentText TUESDAYS");
  Do("set AMT_RzEdit_Description text Tuesday all day");
  Do("click AMT_RzButton_Save");
  const QByteArray amt = WaitFor(404, 1);
  ASSERT_EQ(amt.size(), 1232);
  EXPECT_EQ(amt[200], '1');
  EXPECT_EQ(amt.mid(614, 32), Pad("TUESDAYS", 32));
  for (int d = 0; d < 7; ++d) EXPECT_EQ(amt.mid(747 + 48 * d, 48), QByteArray(48, d == 1 ? 'T' : 'F')) << d;
  // Its name in the three lists once the server's answer is in.
  for (const char* list : {"AMT_RzComboBox_Name", "AC_RzComboBox_MonitorTimes", "AEL_RzComboBox_MonitorTimes"}) {
    const QString items = Until(QString("get %1 items").arg(list), 10000,
                                [](const QString& v) { return v.split('|').contains("TUESDAYS"); });
    EXPECT_TRUE(items.split('|').contains("TUESDAYS")) << list << " " << items.toStdString();
  }
  EXPECT_TRUE(Get("AC_RzComboBox_MonitorTimes items").startsWith("<NONE>|"));
  EXPECT_EQ(Stored("AMT", 614, "TUESDAYS").mid(747, 336), amt.mid(747, 336));

  // ---- a location whose address holds a line break: refused, nothing sent.
  Do("click AL_RzButton_DefEmailLocations");
  Do("set AEL_RzComboBox_Name currentText EVE");
  const QString before = Sent();
  Do("set AEL_RzEdit_Address text eve@example.org\rBcc: all@example.org");
  Do("click AEL_RzButton_Save");
  EXPECT_EQ(Get("AEL_Panel_Status text"), " Email Address holds a line break or control character");
  Do("set AEL_RzEdit_Address text eve@example.org\tx");
  Do("click AEL_RzButton_Save");
  EXPECT_EQ(Get("AEL_Panel_Status text"), " Email Address holds a line break or control character");
  Pause(300);
  EXPECT_EQ(Sent(), before);
  EXPECT_TRUE(Received(402).isEmpty());
  Do("click AEL_RzButton_Close");

  // ---- a new group of three: its 402s one at a time, each after the answer.
  Do("click AL_RzButton_DefEmailGroups");
  Do("set AEG_RzComboBox_Name currentText night");
  for (const char* n : {"ANN", "BOB", "CID"}) {
    Do(QString("set AEG_RzComboBox_Emails currentText %1").arg(n));
    Do("click AEG_RzButton_UserAdd");
  }
  EXPECT_EQ(GridMembers(), (QStringList{"ANN", "BOB", "CID"}));
  hold = true;
  Do("click AEG_RzButton_Save");
  QStringList steps;
  for (int step = 0; step < 5; ++step) {
    QDeadlineTimer until(step < 4 ? 20000 : 1500);
    while (held.isEmpty() && !until.hasExpired()) Pause(50);
    if (held.isEmpty()) break;
    Pause(300);  // time for a request sent too early to arrive
    ASSERT_EQ(held.size(), 1) << "a request before the previous answer, step " << step;
    const QByteArray q = held.takeFirst();
    steps << QString("%1%2%3").arg(q[200]).arg(q[614]).arg(QString::fromLatin1(q.mid(647, 32)).trimmed());
    for (const QByteArray& b : server.alarms.Answer(q)) server.Push(b);
  }
  hold = false;
  EXPECT_EQ(steps, (QStringList{"12", "63ANN", "63BOB", "63CID"}));
  EXPECT_EQ(Received(402).size(), 4);
  EXPECT_EQ(Members("*GRP-NIGHT"), (QStringList{"ANN", "BOB", "CID"}));
  EXPECT_EQ(Members("*GRP-DAY"), QStringList{"CID"});
  // The second group shows only its own member.
  Do("set AEG_RzComboBox_Name currentText *GRP-DAY");
  Do("click AEG_RzButton_Display");
  EXPECT_EQ(GridMembers(), QStringList{"CID"});
  EXPECT_EQ(Ask("rows AEG_StringAlignGrid_Users"), "2");
  Do("set AEG_RzComboBox_Name currentText *GRP-NIGHT");
  Do("click AEG_RzButton_Display");
  EXPECT_EQ(GridMembers(), (QStringList{"ANN", "BOB", "CID"}));
  Do("click AEG_RzButton_Close");

  // ---- an action: to screen and log, escalating every 5 minutes, mailed to the group.
  Do("click AL_RzButton_DefAlarmAction");
  Do("set AAC_RzComboBox_Name currentText escalate");
  Do("set AAC_RzEdit_Description text Mail the night group");
  Do("set AAC_RzComboBox_Severity currentIndex 3");
  EXPECT_EQ(Get("AAC_RzSpinEdit_SevInterval visible"), "true");
  Do("set AAC_RzSpinEdit_SevInterval value 5");
  Do("click AAC_CheckBox_SendEmail");
  Do("set AAC_RzComboBox_Email currentText *GRP-NIGHT");
  EXPECT_EQ(Get("AAC_RzComboBox_Email currentText"), "*GRP-NIGHT");
  Do("click AAC_RzButton_Save");
  const QByteArray aac = WaitFor(400, 1);
  ASSERT_EQ(aac.size(), 944);
  const std::vector<std::pair<int, QByteArray>> action = {
      {614, Pad("ESCALATE", 32)}, {646, Pad("Mail the night group", 80)}, {726, "T"}, {747, "T"}, {748, "4"},
      {749, "0000000300"},        {759, "T"}, {762, "T"}, {763, Pad("*GRP-NIGHT", 32)}};
  EXPECT_EQ(aac[200], '1');
  for (const auto& [at, v] : action) EXPECT_EQ(aac.mid(at, v.size()), v) << at;
  EXPECT_TRUE(Until("get AC_RzComboBox_Action items", 10000, [](const QString& v) {
                return v.split('|').contains("ESCALATE");
              }).split('|').contains("ESCALATE"));
  const QByteArray stored_action = Stored("AAC", 614, "ESCALATE");
  ASSERT_FALSE(stored_action.isEmpty());
  for (const auto& [at, v] : action) EXPECT_EQ(stored_action.mid(at, v.size()), v) << at;
  // Shown back from a cleared panel.
  Do("click AAC_RzButton_Clear");
  EXPECT_EQ(Get("AAC_CheckBox_SendEmail checked"), "false");
  Do("set AAC_RzComboBox_Name currentText ESCALATE");
  Do("click AAC_RzButton_Display");
  EXPECT_EQ(Get("AAC_RzEdit_Description text"), "Mail the night group");
  EXPECT_EQ(Get("AAC_RzComboBox_Severity currentIndex"), "3");
  EXPECT_EQ(Get("AAC_RzSpinEdit_SevInterval value"), "5");
  EXPECT_EQ(Get("AAC_CheckBox_SendEmail checked"), "true");
  EXPECT_EQ(Get("AAC_RzComboBox_Email currentText"), "*GRP-NIGHT");
  EXPECT_EQ(Get("AAC_Panel_Status text"), "");
  Do("click AAC_RzButton_Close");

  // ---- a definition: CPU busy under 15%, averaged over 120 s, Tuesdays, escalating.
  Do("click AL_RzButton_DefAlarm");
  EXPECT_EQ(Get("AC_RzPanel_Alarm visible"), "true");
  Do("set AC_RzComboBox_Name currentText cpu-busy");
  Do("set AC_RzEdit_Description text CPU too busy");
  Do("set AC_RzListBox_EntityType currentRow 0");
  Do("set AC_RzListBox_EntitySubType currentRow 0");
  EXPECT_EQ(Get("AC_Panel_Numbers text"), "01 ~ 01 ~ 03");
  EXPECT_EQ(Get("AC_GroupBox_Event_percentage visible"), "true");
  Do("set AC_RzComboBox_EventPct currentIndex 1");
  Do("set AC_RzSpinEdit_Percent value 15");
  Do("set AC_RzComboBox_Delay currentIndex 1");
  Do("set AC_RzSpinEdit_DelayInterval value 120");
  Do("set AC_RzEdit_Name text $system");
  Do("set AC_RzComboBox_MonitorTimes currentText TUESDAYS");
  Do("set AC_RzComboBox_Action currentText ESCALATE");
  Do("click AC_RzButton_Save");
  const QByteArray ac = WaitFor(406, 1);
  ASSERT_EQ(ac.size(), 1344);
  EXPECT_EQ(ac[200], '1');
  const std::vector<std::pair<int, QByteArray>> def = {
      {614, Pad("CPU-BUSY", 32)},    {646, Pad("CPU too busy", 80)}, {726, "T"},          {747, "01"},
      {749, "01"},                   {751, "03"},                    {753, Pad("$SYSTEM", 47)}, {800, "02"},
      {802, "0000000060"},           {812, "0000000005"},            {822, "015"},        {825, "2"},
      {826, "0000000120"},           {836, Pad("TUESDAYS", 32)},     {868, Pad("ESCALATE", 32)}};
  for (const auto& [at, v] : def) EXPECT_EQ(ac.mid(at, v.size()), v) << at;
  EXPECT_EQ(Received(406).size(), 1);
  int row = -1;
  for (QDeadlineTimer until(10000); row < 1 && !until.hasExpired(); Pause(100)) row = AlRow("CPU-BUSY");
  ASSERT_GE(row, 1);
  EXPECT_EQ(Ask(QString("cell AL_KavoGrid 6 %1").arg(row)), "Under 15%");
  const QByteArray stored = Stored("AC", 614, "CPU-BUSY");
  ASSERT_FALSE(stored.isEmpty());
  for (const auto& [at, v] : def) EXPECT_EQ(stored.mid(at, v.size()), v) << at;

  // Display from a cleared panel shows the same values.
  Do("click AC_RzButton_Clear");
  EXPECT_EQ(Get("AC_Panel_Numbers text"), "");
  Do("set AC_RzComboBox_Name currentText CPU-BUSY");
  Do("click AC_RzButton_Display");
  EXPECT_EQ(Get("AC_Panel_Status text"), "");
  EXPECT_EQ(Get("AC_RzEdit_Description text"), "CPU too busy");
  EXPECT_EQ(Get("AC_Panel_Numbers text"), "01 ~ 01 ~ 03");
  EXPECT_EQ(Get("AC_RzComboBox_EventPct currentIndex"), "1");
  EXPECT_EQ(Get("AC_RzSpinEdit_Percent value"), "15");
  EXPECT_EQ(Get("AC_RzComboBox_Delay currentIndex"), "1");
  EXPECT_EQ(Get("AC_RzSpinEdit_DelayInterval value"), "120");
  EXPECT_EQ(Get("AC_RzEdit_Name text"), "$SYSTEM");
  EXPECT_EQ(Get("AC_RzComboBox_MonitorTimes currentText"), "TUESDAYS");
  EXPECT_EQ(Get("AC_RzComboBox_Action currentText"), "ESCALATE");
  // Its "View" opens the action.
  Do("click AC_RzButton_ViewAction");
  EXPECT_EQ(Get("AAC_RzPanel_AlarmAction visible"), "true");
  EXPECT_EQ(Get("AAC_RzComboBox_Name currentText"), "ESCALATE");
  EXPECT_EQ(Get("AAC_RzEdit_Description text"), "Mail the night group");
  EXPECT_EQ(Get("AAC_RzComboBox_Severity currentIndex"), "3");
  EXPECT_EQ(Get("AAC_RzComboBox_Email currentText"), "*GRP-NIGHT");
  Do("click AAC_RzButton_Close");

  // Change: the model and the grid follow.
  Do("set AC_RzSpinEdit_Percent value 20");
  Do("click AC_RzButton_Change");
  EXPECT_EQ(WaitFor(406, 2)[200], '2');
  EXPECT_EQ(Until(QString("cell AL_KavoGrid 6 %1").arg(row), 10000, [](const QString& v) { return v == "Under 20%"; }),
            "Under 20%");
  EXPECT_EQ(Stored("AC", 614, "CPU-BUSY").mid(822, 3), "020");

  // Another type, no new sub-type: refused, nothing sent.
  const QString sent = Sent();
  Do("set AC_RzListBox_EntityType currentRow 1");
  Do("click AC_RzButton_Change");
  EXPECT_EQ(Get("AC_Panel_Status text"), " No Entity SubType selected");
  Pause(300);
  EXPECT_EQ(Sent(), sent);
  EXPECT_EQ(Received(406).size(), 2);
  EXPECT_EQ(Stored("AC", 614, "CPU-BUSY").mid(747, 4), "0101");

  // Delete: gone from the model and from the grid.
  Do("click AC_RzButton_Delete");
  EXPECT_EQ(WaitFor(406, 3)[200], '3');
  EXPECT_EQ(Until("get AC_RzLabel_DateTime text", 10000, [](const QString& v) { return v == "deleted"; }), "deleted");
  EXPECT_TRUE(Stored("AC", 614, "CPU-BUSY").isEmpty());
  EXPECT_EQ(AlRow("CPU-BUSY"), -1);
  EXPECT_FALSE(Get("AC_RzComboBox_Name items").split('|').contains("CPU-BUSY"));

  // ---- a new start fetches the monitor times again (405): the same grid.
  CloseClient();
  const int fetched = server.CountOf(405);
  StartClient();
  ASSERT_TRUE(Until("get AMT_RzComboBox_Name items", 10000, [](const QString& v) {
                return v.split('|').contains("TUESDAYS");
              }).split('|').contains("TUESDAYS"));
  EXPECT_GT(server.CountOf(405), fetched);
  Do("click AL_RzButton_DefMonitorTimes");
  Do("set AMT_RzComboBox_Name currentText TUESDAYS");
  Do("click AMT_RzButton_Display");
  EXPECT_EQ(Get("AMT_Panel_Status text"), "");
  EXPECT_EQ(Get("AMT_RzEdit_Description text"), "Tuesday all day");
  for (int d = 0; d < 7; ++d) EXPECT_EQ(ShownDay(d), QByteArray(48, d == 1 ? 'T' : 'F')) << d;
}

}  // namespace
