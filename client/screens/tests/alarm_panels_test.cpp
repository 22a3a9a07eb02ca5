// The definition panels of the Alarms page against the fake server's alarm
// model: an alarm definition made, shown, changed and deleted through 406;
// an action with e-mail to a group and an escalation through 400; a group's
// member chain of 402s, each after the previous answer, and its stop at an
// error; monitor times built from the week grid (404) and fetched back
// (405); and an error block's text in each panel's status with nothing
// changed.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>

#include "client/grid/kavo_frame.h"
#include "client/grid/kavo_memdata.h"
#include "client/net/kavo_msgctrl.h"
#include "client/net/kavo_wire.h"
#include "client/platform/kavo_desktop.h"
#include "client/screens/kavo_alarm_panels.h"
#include "client/screens/kavo_alarms.h"
#include "client/views/kavo_views.h"
#include "testing/fakeserver/kavo_fake_alarms.h"

namespace {

QByteArray Pad(const QByteArray& s, int w) { return s.leftJustified(w, ' ', true); }

struct PanelRig {
  TKavoMsgCtrl mc;
  QWidget page;
  std::unique_ptr<TKavoViews> views;
  std::unique_ptr<TKavoAlarmsScreen> s;
  std::unique_ptr<TKavoAlarmPanels> p;
  TKavoFakeAlarms model;
  QList<QByteArray> sent;
  PanelRig() {
    KavoDesktop_Install();
    mc.SetSender([this](const QByteArray& m) {
      sent << m;
      return true;
    });
    KavoViewEnv env;
    env.Owner = &page;
    views = std::make_unique<TKavoViews>(env);
    views->Init_Grids();
    s = std::make_unique<TKavoAlarmsScreen>(mc, views.get());
    s->TandemTime = [] { return QDateTime(QDate(2004, 9, 25), QTime(14, 0, 0)).toMSecsSinceEpoch(); };
    p = std::make_unique<TKavoAlarmPanels>(*s, &page);
    model.AddType("01", "CPU", "Processor");
    model.AddType("02", "DISK", "Disk volume");
    model.AddSubType("01", "01", "Busy", "CPU busy percentage", "03");
    model.AddSubType("02", "01", "Queue", "Request queue length", "04");
    model.subtypes.last().replace(367, 5, "00002");
  }
  ~PanelRig() {
    p.reset();
    s.reset();
  }
  static int Code(const QByteArray& m) { return int(kavo::NumFieldOr(m, 12, 6, -1)); }
  QList<int> Codes() const {
    QList<int> c;
    for (const QByteArray& m : sent) c << Code(m);
    return c;
  }
  // Answers one request; its answers may send the next.
  void AnswerOne() {
    const QByteArray m = sent.takeFirst();
    for (const QByteArray& b : model.Answer(m)) mc.UT_MsgCtrl_Check(b);
  }
  void AnswerAll() {
    while (!sent.isEmpty()) AnswerOne();
  }
  void Enable() {
    s->SystemInfo(true, true);
    s->Request_Alarm_Definitions();
    AnswerAll();
  }
  // The model's record of a kind by name (its bytes from 614), empty when none.
  QByteArray Stored(const QString& kind, int name_at, const QByteArray& name) const {
    for (const auto& d : model.definitions.value(kind))
      if (d.fields.mid(name_at - 614, 32) == Pad(name, 32)) return QByteArray(614, ' ') + d.fields;
    return QByteArray();
  }
  static void Pick(QListWidget* l, const QString& starts) {
    for (int i = 0; i < l->count(); ++i)
      if (l->item(i)->text().startsWith(starts)) l->setCurrentRow(i);
  }
  static void Choose(QComboBox* c, const QString& text) { c->setCurrentIndex(c->findText(text)); }
  // A press of button on a cell of a plain grid, as the mouse gives it.
  static void Press(QTableWidget* g, int col, int row, Qt::MouseButton b) {
    const QPointF at = QRectF(g->visualItemRect(g->item(row, col))).center();
    QMouseEvent e(QEvent::MouseButtonPress, at, g->viewport()->mapToGlobal(at), b, b, Qt::NoModifier);
    QApplication::sendEvent(g->viewport(), &e);
  }
};

}  // namespace

TEST(AlarmPanels, ADefinitionIsOne406StoredShownBackChangedAndDeleted) {
  PanelRig r;
  r.model.AddDefinition("AAC", "0000000001", {{614, "PAGE-OPS"}, {646, "Page the operators"}});
  r.model.AddDefinition("AMT", "0000000002", {{614, "NIGHTS"}});
  r.Enable();
  TKavoAlarmPanels& p = *r.p;
  p.Clear_Panel_AC();
  r.s->AC_RzComboBox_Name->setEditText("cpu-busy");
  p.AC_RzEdit_Description->setText("CPU too busy");
  PanelRig::Pick(r.s->AC_RzListBox_EntityType, "CPU");
  PanelRig::Pick(r.s->AC_RzListBox_EntitySubType, "Busy");
  EXPECT_FALSE(p.AC_GroupBox_Event_percentage->isHidden());
  EXPECT_FALSE(p.AC_GroupBox_Delay->isHidden());
  p.AC_RzComboBox_EventPct->setCurrentIndex(1);
  p.AC_RzSpinEdit_Percent->setValue(15);
  p.AC_RzComboBox_Delay->setCurrentIndex(1);
  p.AC_RzSpinEdit_DelayInterval->setValue(120);
  p.AC_RzEdit_Name->setText("$system");
  PanelRig::Choose(r.s->AC_RzComboBox_MonitorTimes, "NIGHTS");
  PanelRig::Choose(r.s->AC_RzComboBox_Action, "PAGE-OPS");
  EXPECT_TRUE(r.s->AC_RzComboBox_Action->toolTip().contains("Page the operators"));
  p.AC_RzButton_Save->click();
  ASSERT_EQ(r.Codes(), QList<int>{406});
  const QByteArray q = r.sent[0];
  EXPECT_EQ(q.size(), 1344);
  EXPECT_EQ(q[200], '1');
  EXPECT_EQ(q.mid(614, 8), "CPU-BUSY");
  const std::vector<std::pair<int, QByteArray>> want = {
      {726, "T"},          {747, "01"}, {749, "01"},       {751, "03"},          {753, Pad("$SYSTEM", 47)},
      {800, "02"},         {822, "015"}, {825, "2"},       {826, "0000000120"},  {802, "0000000060"},
      {812, "0000000005"}, {836, Pad("NIGHTS", 32)},       {868, Pad("PAGE-OPS", 32)}};
  for (const auto& [at, v] : want) EXPECT_EQ(q.mid(at, v.size()), v) << at;
  r.AnswerAll();
  const QByteArray stored = r.Stored("AC", 614, "CPU-BUSY");
  ASSERT_FALSE(stored.isEmpty());
  for (const auto& [at, v] : want) EXPECT_EQ(stored.mid(at, v.size()), v) << at;
  TKavoGrid* al = r.s->AL_KavoGrid()->Grid;
  ASSERT_EQ(al->RowCount(), 2);
  EXPECT_EQ(al->Cells(6, 1), "Under 15%");

  // Display from an empty panel shows the same values.
  p.Clear_Panel_AC();
  PanelRig::Choose(r.s->AC_RzComboBox_Name, "CPU-BUSY");
  p.AC_RzButton_Display->click();
  EXPECT_EQ(p.AC_RzEdit_Description->text(), "CPU too busy");
  EXPECT_TRUE(r.s->AC_RzListBox_EntitySubType->currentItem()->text().startsWith("Busy"));
  EXPECT_EQ(p.AC_RzComboBox_EventPct->currentIndex(), 1);
  EXPECT_EQ(p.AC_RzSpinEdit_Percent->value(), 15);
  EXPECT_EQ(p.AC_RzComboBox_Delay->currentIndex(), 1);
  EXPECT_EQ(p.AC_RzSpinEdit_DelayInterval->value(), 120);
  EXPECT_EQ(p.AC_RzEdit_Name->text(), "$SYSTEM");
  EXPECT_EQ(r.s->AC_RzComboBox_MonitorTimes->currentText(), "NIGHTS");
  EXPECT_EQ(r.s->AC_RzComboBox_Action->currentText(), "PAGE-OPS");
  // Its action opens through "View".
  p.AC_RzButton_ViewActionClick();
  EXPECT_FALSE(p.AAC_RzPanel_AlarmAction->isHidden());
  EXPECT_EQ(p.AAC_RzEdit_Description->text(), "Page the operators");

  // Change: the model and the list follow.
  p.AC_RzSpinEdit_Percent->setValue(20);
  p.AC_RzButton_Change->click();
  ASSERT_EQ(r.Codes(), QList<int>{406});
  EXPECT_EQ(r.sent[0][200], '2');
  r.AnswerAll();
  EXPECT_EQ(r.Stored("AC", 614, "CPU-BUSY").mid(822, 3), "020");
  EXPECT_EQ(al->Cells(6, 1), "Under 20%");

  // Another type without a new sub-type: refused, nothing sent.
  PanelRig::Pick(r.s->AC_RzListBox_EntityType, "DISK");
  p.AC_RzButton_Change->click();
  EXPECT_EQ(p.AC_Panel_Status->text(), " No Entity SubType selected");
  EXPECT_TRUE(r.sent.isEmpty());

  // Delete: gone from the model, the dataset and the grid; the name stays.
  p.AC_RzButton_Delete->click();
  ASSERT_EQ(r.Codes(), QList<int>{406});
  EXPECT_EQ(r.sent[0][200], '3');
  r.AnswerAll();
  EXPECT_TRUE(r.Stored("AC", 614, "CPU-BUSY").isEmpty());
  EXPECT_EQ(r.s->AC_dxMemData->RecordCount(), 0);
  EXPECT_EQ(al->IdRowGetRow("0000000003"), -1);
  EXPECT_EQ(r.s->AC_RzLabel_DateTime->text(), "deleted");
  EXPECT_EQ(r.s->AC_RzComboBox_Name->currentText(), "CPU-BUSY");
}

TEST(AlarmPanels, TheRuleFourValueTravelsAsScaledDigitsOneWayForSendAndDisplay) {
  struct Case {
    double v;
    int d;
    const char* wire;
  };
  for (const Case& c : {Case{1.5, 2, "0000000150"}, Case{1234.5, 1, "0000012345"}, Case{-1.5, 2, "-000000150"},
                        Case{0.125, 2, "0000000013"}, Case{9999999999.0, 0, "9999999999"}}) {
    QByteArray f;
    ASSERT_TRUE(KavoAlarmValueToWire(c.v, c.d, &f)) << c.wire;
    EXPECT_EQ(f, c.wire);
    EXPECT_NEAR(KavoAlarmValueFromWire(QString::fromLatin1(f), c.d), std::round(c.v * std::pow(10, c.d)) / std::pow(10, c.d),
                1e-9);
  }
  QByteArray f;
  EXPECT_FALSE(KavoAlarmValueToWire(1e10, 0, &f));
  EXPECT_FALSE(KavoAlarmValueToWire(100000000.0, 2, &f));
  EXPECT_EQ(KavoAlarmValueFromWire("abc", 2), 0.0);

  // Through the panel: a queue of 1.5 with two decimals, shown back as 1.50.
  PanelRig r;
  r.Enable();
  TKavoAlarmPanels& p = *r.p;
  p.Clear_Panel_AC();
  r.s->AC_RzComboBox_Name->setEditText("QUEUE");
  PanelRig::Pick(r.s->AC_RzListBox_EntityType, "DISK");
  PanelRig::Pick(r.s->AC_RzListBox_EntitySubType, "Queue");
  ASSERT_FALSE(p.AC_GroupBox_Event_Value32->isHidden());
  p.AC_RzComboBox_EventVal->setCurrentIndex(0);
  p.AC_RzNumericEdit_Value->setValue(1.5);
  p.AC_RzButton_Save->click();
  ASSERT_EQ(r.Codes(), QList<int>{406});
  EXPECT_EQ(r.sent[0].mid(901, 5), "00002");
  EXPECT_EQ(r.sent[0].mid(906, 10), "0000000150");
  r.AnswerAll();
  p.Clear_Panel_AC();
  PanelRig::Choose(r.s->AC_RzComboBox_Name, "QUEUE");
  p.AC_RzButton_DisplayClick();
  EXPECT_EQ(p.AC_RzNumericEdit_Value->text(), "1.50");

  // Fields that are no numbers show the defaults; server texts stay text in the hints.
  r.model.AddDefinition("AAC", "0000000008", {{614, "ODD-ACTION"}, {646, "<b>not bold</b>"}});
  r.model.AddDefinition("AC", "0000000009",
                        {{614, "ODD"}, {747, "01"}, {749, "01"}, {751, "03"}, {800, "01"}, {802, "x"}, {812, "y"},
                         {822, "ab"}, {825, "2"}, {826, "z"}, {868, "ODD-ACTION"}});
  r.s->Request_AAC_Recs();
  r.s->Request_AC_Recs();
  r.AnswerAll();
  p.Clear_Panel_AC();
  PanelRig::Choose(r.s->AC_RzComboBox_Name, "ODD");
  p.AC_RzButton_DisplayClick();
  EXPECT_EQ(p.AC_RzSpinEdit_Percent->value(), 100);
  EXPECT_EQ(p.AC_RzSpinEdit_CheckInterval->value(), 60);
  EXPECT_EQ(p.AC_RzSpinEdit_AlarmInterval->value(), 60);
  EXPECT_EQ(p.AC_RzSpinEdit_DelayInterval->value(), 60);
  EXPECT_TRUE(r.s->AC_RzComboBox_Action->toolTip().contains("&lt;b&gt;not bold&lt;/b&gt;"))
      << r.s->AC_RzComboBox_Action->toolTip().toStdString();
}

TEST(AlarmPanels, AnActionMailsAGroupWithEscalationAndDisplaysBack) {
  PanelRig r;
  r.model.AddDefinition("AEL", "0000000001", {{614, "2"}, {615, "*GRP-NIGHT"}});
  r.Enable();
  TKavoAlarmPanels& p = *r.p;
  p.Clear_Panel_AAC();
  r.s->AAC_RzComboBox_Name->setEditText("ESCALATE");
  p.AAC_RzComboBox_Severity->setCurrentIndex(3);
  EXPECT_FALSE(p.AAC_RzSpinEdit_SevInterval->isHidden());
  p.AAC_RzSpinEdit_SevInterval->setValue(5);
  p.AAC_CheckBox_SendEmail->click();
  // E-mail ticked with "<NONE>": refused.
  p.AAC_RzButton_Save->click();
  EXPECT_EQ(p.AAC_Panel_Status->text(), " No Email entered");
  EXPECT_TRUE(r.sent.isEmpty());
  PanelRig::Choose(r.s->AAC_RzComboBox_Email, "*GRP-NIGHT");
  p.AAC_RzButton_Save->click();
  ASSERT_EQ(r.Codes(), QList<int>{400});
  const QByteArray q = r.sent[0];
  for (const auto& [at, v] : std::vector<std::pair<int, QByteArray>>{
           {747, "T"}, {748, "4"}, {749, "0000000300"}, {759, "T"}, {760, "F"}, {761, "1"}, {762, "T"},
           {763, Pad("*GRP-NIGHT", 32)}})
    EXPECT_EQ(q.mid(at, v.size()), v) << at;
  r.AnswerAll();
  EXPECT_EQ(r.Stored("AAC", 614, "ESCALATE").mid(749, 10), "0000000300");
  p.Clear_Panel_AAC();
  PanelRig::Choose(r.s->AAC_RzComboBox_Name, "ESCALATE");
  p.AAC_RzButton_DisplayClick();
  EXPECT_EQ(p.AAC_RzComboBox_Severity->currentIndex(), 3);
  EXPECT_EQ(p.AAC_RzSpinEdit_SevInterval->value(), 5);
  EXPECT_TRUE(p.AAC_CheckBox_SendEmail->isChecked());
  EXPECT_EQ(r.s->AAC_RzComboBox_Email->currentText(), "*GRP-NIGHT");
  // The e-mail "View" opens the group.
  p.AAC_RzButton_ViewEmailClick();
  EXPECT_FALSE(p.AEG_RzPanel_EmailGroup->isHidden());
  EXPECT_EQ(p.AEG_Panel_Status->text(), "");
}

TEST(AlarmPanels, AGroupSendsOneMemberAfterTheOtherShowsOnlyItsOwnAndStopsAtAnError) {
  PanelRig r;
  for (const char* n : {"ANN", "BOB", "CID"})
    r.model.AddDefinition("AEL", QByteArray("L") + n, {{614, "1"}, {615, n}, {780, QByteArray(n) + "@example.org"}});
  r.model.AddDefinition("AEL", "G1", {{614, "2"}, {615, "*GRP-DAY"}});
  r.model.AddDefinition("AEL", "M1", {{614, "3"}, {615, "*GRP-DAY"}, {647, "CID"}});
  r.Enable();
  TKavoAlarmPanels& p = *r.p;
  p.Clear_Panel_AEG();
  r.s->AEG_RzComboBox_Name->setEditText("night");
  for (const char* n : {"ANN", "BOB", "CID"}) {
    PanelRig::Choose(p.AEG_RzComboBox_Emails, n);
    p.AEG_RzButton_UserAdd->click();
  }
  EXPECT_FALSE(p.AEG_RzButton_UserAdd->isEnabled());  // the last location added
  p.AEG_RzButton_Save->click();
  EXPECT_EQ(r.s->AEG_RzComboBox_Name->currentText(), "*GRP-NIGHT");
  // One request at a time, each after the previous answer.
  QStringList steps;
  while (!r.sent.isEmpty()) {
    ASSERT_EQ(r.sent.size(), 1);
    const QByteArray m = r.sent[0];
    steps << QString("%1%2%3").arg(m[200]).arg(m[614]).arg(QString::fromLatin1(m.mid(647, 32)).trimmed());
    r.AnswerOne();
  }
  EXPECT_EQ(steps, (QStringList{"12", "63ANN", "63BOB", "63CID"}));
  QStringList members;
  for (const auto& d : r.model.definitions["AEL"])
    if (d.fields.left(1) == "3" && d.fields.mid(1, 32).trimmed() == "*GRP-NIGHT")
      members << QString::fromLatin1(d.fields.mid(33, 32)).trimmed();
  EXPECT_EQ(members, (QStringList{"ANN", "BOB", "CID"}));
  // The second group shows only its own member.
  PanelRig::Choose(r.s->AEG_RzComboBox_Name, "*GRP-DAY");
  p.AEG_RzButton_DisplayClick();
  ASSERT_EQ(p.AEG_Members().size(), 1);
  EXPECT_TRUE(p.AEG_Members()[0].startsWith("CID|"));
  EXPECT_TRUE(p.AEG_Members()[0].endsWith("|-"));
  // Adding ANN and BOB after CID, then Change: CID is already a member, so
  // the model refuses it; the chain stops there with the server's text and
  // the grid shows what is stored.
  PanelRig::Choose(p.AEG_RzComboBox_Emails, "ANN");
  p.AEG_RzButton_UserAdd->click();
  p.AEG_RzButton_Change->click();
  QStringList sent;
  while (!r.sent.isEmpty()) {
    sent << QString::fromLatin1(r.sent[0].mid(647, 32)).trimmed();
    r.AnswerOne();
  }
  EXPECT_EQ(sent, (QStringList{"", "CID"}));
  EXPECT_EQ(p.AEG_Panel_Status->text().trimmed(), "Alarm definition not found or already defined");
  ASSERT_EQ(p.AEG_Members().size(), 1);
  EXPECT_TRUE(p.AEG_Members()[0].startsWith("CID|"));

  // Delete one member through the pop-up: its delete, then the group record.
  r.s->AEG_RzComboBox_Name->setCurrentIndex(-1);
  PanelRig::Choose(r.s->AEG_RzComboBox_Name, "*GRP-NIGHT");
  p.AEG_RzButton_DisplayClick();
  ASSERT_EQ(p.AEG_Members().size(), 3);
  int bob = 1;
  while (bob <= 3 && !p.AEG_Members()[bob - 1].startsWith("BOB|")) ++bob;
  p.PopupAtMouse = [](QMenu*) {};
  p.AEG_StringAlignGrid_UsersMouseDown(Qt::RightButton, 1, bob);
  EXPECT_EQ(p.AEG_PopupItem_DeleteThisEmailfromGroup->text(), "BOB - Delete This Email from Group");
  p.AEG_PopupItem_DeleteThisEmailfromGroupClick();
  r.AnswerAll();
  members.clear();
  for (const auto& d : r.model.definitions["AEL"])
    if (d.fields.left(1) == "3" && d.fields.mid(1, 32).trimmed() == "*GRP-NIGHT")
      members << QString::fromLatin1(d.fields.mid(33, 32)).trimmed();
  EXPECT_EQ(members, (QStringList{"ANN", "CID"}));
  // Deleting the group: each member, then the group itself; its name leaves the list.
  PanelRig::Choose(r.s->AEG_RzComboBox_Name, "*GRP-NIGHT");
  p.AEG_RzButton_DisplayClick();
  p.AEG_RzButton_Delete->click();
  steps.clear();
  while (!r.sent.isEmpty()) {
    ASSERT_EQ(r.sent.size(), 1);
    steps << QString("%1%2%3").arg(r.sent[0][200]).arg(r.sent[0][614]).arg(QString::fromLatin1(r.sent[0].mid(647, 32)).trimmed());
    r.AnswerOne();
  }
  EXPECT_EQ(steps, (QStringList{"33ANN", "33CID", "32"}));
  EXPECT_EQ(r.s->AEG_RzComboBox_Name->findText("*GRP-NIGHT"), -1);
  EXPECT_EQ(r.s->AEG_RzComboBox_Name->currentText(), "*GRP-NIGHT");
  int left = 0;
  for (const auto& d : r.model.definitions["AEL"]) left += d.fields.mid(1, 32).trimmed() == "*GRP-NIGHT";
  EXPECT_EQ(left, 0);

  // A location's address with a line break is refused and nothing is sent.
  p.Clear_Panel_AEL();
  r.s->AEL_RzComboBox_Name->setEditText("EVE");
  p.AEL_RzEdit_Address->setText("eve@example.org\r\nBcc: all@example.org");
  p.AEL_RzButton_Save->click();
  EXPECT_EQ(p.AEL_Panel_Status->text(), " Email Address holds a line break or control character");
  r.s->AEL_RzComboBox_Name->setEditText("EVE\tX");
  p.AEL_RzEdit_Address->setText("eve@example.org");
  p.AEL_RzButton_Save->click();
  EXPECT_EQ(p.AEL_Panel_Status->text(), " Name holds a line break or control character");
  EXPECT_TRUE(r.sent.isEmpty());
}

TEST(AlarmPanels, MonitorTimesFromTheGridTo404AndBackThrough405) {
  PanelRig r;
  r.Enable();
  TKavoAlarmPanels& p = *r.p;
  r.page.resize(900, 600);
  r.page.show();
  p.Clear_Panel_AMT();
  p.AMT_RzPanel_MonitorTimes->show();
  QTableWidget* g = p.AMT_StringAlignGrid_MonitorTimes;
  PanelRig::Press(g, 0, 3, Qt::LeftButton);  // Tuesday
  r.s->AMT_RzComboBox_Name->setEditText("TUESDAYS");
  p.AMT_RzButton_Save->click();
  ASSERT_EQ(r.Codes(), QList<int>{404});
  const QByteArray q = r.sent[0];
  EXPECT_EQ(q.size(), 1232);
  EXPECT_EQ(q[200], '1');
  EXPECT_EQ(q[29], 'T');
  for (int d = 0; d < 7; ++d) EXPECT_EQ(q.mid(747 + 48 * d, 48), QByteArray(48, d == 1 ? 'T' : 'F')) << d;
  r.AnswerAll();
  for (QComboBox* c : {r.s->AMT_RzComboBox_Name, r.s->AC_RzComboBox_MonitorTimes, r.s->AEL_RzComboBox_MonitorTimes})
    EXPECT_GE(c->findText("TUESDAYS"), 0) << c->objectName().toStdString();
  EXPECT_EQ(r.s->AC_RzComboBox_MonitorTimes->itemText(0), "<NONE>");

  // The presses of the grid: a right press on the day clears it, a left one
  // on the half-hour heading marks it on every day, cells one by one.
  PanelRig::Press(g, 0, 3, Qt::RightButton);
  EXPECT_EQ(p.AMT_DayText(1), QByteArray(48, 'F'));
  PanelRig::Press(g, 2, 1, Qt::LeftButton);
  PanelRig::Press(g, 17, 2, Qt::LeftButton);
  QByteArray mon(48, 'F');
  mon[1] = mon[16] = 'T';
  EXPECT_EQ(p.AMT_DayText(0), mon);
  EXPECT_EQ(p.AMT_DayText(6), QByteArray("FT").leftJustified(48, 'F'));
  PanelRig::Press(g, 0, 0, Qt::LeftButton);
  for (int d = 0; d < 7; ++d) EXPECT_EQ(p.AMT_DayText(d), QByteArray(48, 'T'));

  // Fetched again, the stored record shows the Tuesday grid.
  r.s->UT_mData_Delete_All_Recs("AMT");
  EXPECT_EQ(r.s->AEL_RzComboBox_MonitorTimes->count(), 1);
  r.s->Request_AMT_Recs();
  r.AnswerAll();
  p.Clear_Panel_AMT();
  PanelRig::Choose(r.s->AMT_RzComboBox_Name, "TUESDAYS");
  p.AMT_RzButton_DisplayClick();
  for (int d = 0; d < 7; ++d) EXPECT_EQ(p.AMT_DayText(d), QByteArray(48, d == 1 ? 'T' : 'F')) << d;
  EXPECT_EQ(p.AMT_Panel_Status->text(), "");
}

TEST(AlarmPanels, AnErrorAnswerShowsTheServersTextAndChangesNothing) {
  PanelRig r;
  r.Enable();
  TKavoAlarmPanels& p = *r.p;
  // Each panel's Save New, answered as a server that does not know the code.
  struct Case {
    const char* panel;
    std::function<void()> fill;
    QPushButton* save;
    QLabel* status;
  };
  const std::vector<Case> cases = {
      {"AC",
       [&] {
         p.Clear_Panel_AC();
         r.s->AC_RzComboBox_Name->setEditText("X");
         PanelRig::Pick(r.s->AC_RzListBox_EntityType, "CPU");
         PanelRig::Pick(r.s->AC_RzListBox_EntitySubType, "Busy");
         p.AC_RzComboBox_EventPct->setCurrentIndex(0);
       },
       p.AC_RzButton_Save, p.AC_Panel_Status},
      {"AAC", [&] { r.s->AAC_RzComboBox_Name->setEditText("X"); }, p.AAC_RzButton_Save, p.AAC_Panel_Status},
      {"AEL",
       [&] {
         r.s->AEL_RzComboBox_Name->setEditText("X");
         p.AEL_RzEdit_Address->setText("x@example.org");
       },
       p.AEL_RzButton_Save, p.AEL_Panel_Status},
      {"AEG", [&] { r.s->AEG_RzComboBox_Name->setEditText("X"); }, p.AEG_RzButton_Save, p.AEG_Panel_Status},
      {"AMT", [&] { r.s->AMT_RzComboBox_Name->setEditText("X"); }, p.AMT_RzButton_Save, p.AMT_Panel_Status},
  };
  for (const Case& c : cases) {
    c.fill();
    c.save->click();
    ASSERT_EQ(r.sent.size(), 1) << c.panel;
    QByteArray e = r.sent.takeFirst().left(200);
    kavo::PutNum(e, kavo::kHdrMsgLength, 6, 200);
    e[kavo::kHdrFlagAio] = '0';
    e[kavo::kHdrFlagStream] = '2';
    e[kavo::kHdrErrorIndicator] = '2';
    kavo::PutNum(e, kavo::kHdrResendLength, 6, 200);
    kavo::PutText(e, kavo::kHdrErrorText, 80, "The server did not recognize the request (submsgnbr)");
    r.mc.UT_MsgCtrl_Check(e);
    EXPECT_EQ(c.status->text().trimmed(), "The server did not recognize the request (submsgnbr)") << c.panel;
    EXPECT_TRUE(r.sent.isEmpty()) << c.panel;
  }
  for (TKavoMemData* m : {r.s->AC_dxMemData, r.s->AAC_dxMemData, r.s->AEmail_dxMemData, r.s->AMT_dxMemData})
    EXPECT_EQ(m->RecordCount(), 0);
  EXPECT_EQ(r.s->AC_RzComboBox_Name->count(), 0);
  EXPECT_EQ(r.s->AAC_RzComboBox_Email->count(), 1);
}

// A name typed into a panel's name box is no choice from its list: the focus
// leaving the box (its editing finished) leaves the panel as the user filled
// it, so a refused Change keeps its message; Return adds no name the server
// has not stored; a choice from the list displays the record.
TEST(AlarmPanels, ATypedNameIsNoChoiceAndReturnAddsNoName) {
  PanelRig r;
  r.model.AddDefinition("AC", "0000000001",
                        {{614, "CPU-BUSY"}, {646, "Stored text"}, {726, "T"}, {747, "01"}, {749, "01"}, {751, "03"},
                         {800, "01"}, {822, "090"}, {825, "1"}});
  r.model.AddDefinition("AMT", "0000000002", {{614, "NIGHTS"}, {646, "Stored nights"}});
  r.Enable();
  TKavoAlarmPanels& p = *r.p;
  const auto finish = [](QComboBox* c) { emit c->lineEdit()->editingFinished(); };
  const auto ret = [](QComboBox* c) {
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, "\r");
    QApplication::sendEvent(c->lineEdit(), &press);
  };
  const auto choose = [](QComboBox* c, const QString& name) {
    const int i = c->findText(name);
    ASSERT_GE(i, 0);
    c->setCurrentIndex(i);
    emit c->activated(i);
  };

  // The fields first, the stored name last, then the focus goes.
  p.Clear_Panel_AC();
  PanelRig::Pick(r.s->AC_RzListBox_EntityType, "DISK");
  p.AC_RzEdit_Description->setText("Typed text");
  r.s->AC_RzComboBox_Name->lineEdit()->setText("CPU-BUSY");
  finish(r.s->AC_RzComboBox_Name);
  EXPECT_EQ(p.AC_RzEdit_Description->text(), "Typed text");
  EXPECT_TRUE(r.s->AC_RzListBox_EntityType->currentItem()->text().startsWith("DISK"));
  p.AC_RzButton_Change->click();
  finish(r.s->AC_RzComboBox_Name);
  EXPECT_EQ(p.AC_Panel_Status->text(), " No Entity SubType selected");
  EXPECT_EQ(p.AC_RzEdit_Description->text(), "Typed text");
  EXPECT_TRUE(r.sent.isEmpty());
  ret(r.s->AC_RzComboBox_Name);
  EXPECT_EQ(p.AC_RzEdit_Description->text(), "Typed text");
  // Chosen from the list, it shows.
  choose(r.s->AC_RzComboBox_Name, "CPU-BUSY");
  EXPECT_EQ(p.AC_RzEdit_Description->text(), "Stored text");
  EXPECT_EQ(p.AC_Panel_Numbers->text(), "01 ~ 01 ~ 03");

  // Return on a name nobody stored: no list gains it.
  struct Box {
    QComboBox* box;
    int count;
  };
  std::vector<Box> boxes;
  for (QComboBox* c : {r.s->AC_RzComboBox_Name, r.s->AAC_RzComboBox_Name, r.s->AEL_RzComboBox_Name,
                       r.s->AEG_RzComboBox_Name, r.s->AMT_RzComboBox_Name})
    boxes.push_back({c, int(c->count())});
  for (const Box& b : boxes) {
    b.box->lineEdit()->setText("NOT-STORED");
    ret(b.box);
    finish(b.box);
    EXPECT_EQ(b.box->count(), b.count) << b.box->objectName().toStdString();
    EXPECT_EQ(b.box->findText("NOT-STORED"), -1) << b.box->objectName().toStdString();
  }
  // Monitor times: typed, then the focus goes; the grid as the user pressed it.
  p.Clear_Panel_AMT();
  p.AMT_SetCell(5, 2, true);
  r.s->AMT_RzComboBox_Name->lineEdit()->setText("NIGHTS");
  finish(r.s->AMT_RzComboBox_Name);
  EXPECT_TRUE(p.AMT_Monitored(5, 2));
  EXPECT_EQ(p.AMT_RzEdit_Description->text(), "");
  choose(r.s->AMT_RzComboBox_Name, "NIGHTS");
  EXPECT_EQ(p.AMT_RzEdit_Description->text(), "Stored nights");
  EXPECT_FALSE(p.AMT_Monitored(5, 2));
}
