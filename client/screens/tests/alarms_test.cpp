// The Alarms page against the fake server's alarm model: the fetch chain of
// the definition store, the active alarms changed block by block, the
// indicator's counts, icons and blink, the jump to page 79, the turn-off
// request 413 and the List of Alarms with its rule texts and pop-up.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>

#include "client/grid/kavo_frame.h"
#include "client/grid/kavo_memdata.h"
#include "client/net/kavo_msgctrl.h"
#include "client/net/kavo_wire.h"
#include "client/screens/kavo_alarms.h"
#include "client/views/kavo_views.h"
#include "testing/fakeserver/kavo_fake_alarms.h"

namespace {

using Alarm = TKavoFakeAlarms::Alarm;

struct AlarmRig {
  TKavoMsgCtrl mc;
  QWidget page;
  std::unique_ptr<TKavoViews> views;
  std::unique_ptr<TKavoAlarmsScreen> s;
  TKavoFakeAlarms model;
  QList<QByteArray> sent;
  QStringList log, shown, hidden, jumps;
  QLabel picture, logo;
  bool timer_on = false;
  int current = 6;
  QDateTime tandem = QDateTime(QDate(2004, 9, 25), QTime(14, 0, 0));
  AlarmRig() {
    mc.SetSender([this](const QByteArray& m) {
      sent << m;
      return true;
    });
    KavoViewEnv env;
    env.Owner = &page;
    views = std::make_unique<TKavoViews>(env);
    views->Init_Grids();
    s = std::make_unique<TKavoAlarmsScreen>(mc, views.get());
    s->CurrentPage = [this] { return current; };
    s->ChangePage = [this](int p) {
      jumps << QString::number(p);
      current = p;
      s->Enter(p);
    };
    s->TandemTime = [this] { return tandem.toMSecsSinceEpoch(); };
    s->IconsTimer = [this](bool on) { timer_on = on; };
    s->StatusLog = [this](const QString& t) { log << t; };
    s->ShowPanel = [this](const QString& p) { shown << p; };
    s->HidePanels = [this](const QString& p) { hidden << p; };
    s->Main_Panel_Picture = &picture;
    s->Main_Image_Greymarsh = &logo;
    model.AddType("01", "CPU", "Processor");
    model.AddType("02", "DISK", "Disk volume");
    model.AddSubType("01", "01", "Busy", "CPU busy percentage", "03");
  }
  static int Code(const QByteArray& m) { return int(kavo::NumFieldOr(m, 12, 6, -1)); }
  QList<int> Codes() const {
    QList<int> c;
    for (const QByteArray& m : sent) c << Code(m);
    return c;
  }
  // Answers the requests sent so far (and those their answers send), until none is left.
  void AnswerAll() {
    while (!sent.isEmpty()) {
      const QByteArray m = sent.takeFirst();
      for (const QByteArray& b : model.Answer(m)) mc.UT_MsgCtrl_Check(b);
    }
  }
  void Push(const QByteArray& b) { mc.UT_MsgCtrl_Check(b); }
  TKavoGrid* AA() { return s->AA_KavoGrid()->Grid; }
  TKavoGrid* AL() { return s->AL_KavoGrid()->Grid; }
  // The shown data rows of a grid: col0|col2 per row.
  QStringList Rows(TKavoGrid* g, int c1, int c2) {
    QStringList r;
    for (int i = 1; i < g->RowCount(); ++i)
      if (!g->Cells(c1, i).isEmpty()) r << g->Cells(c1, i) + "|" + g->Cells(c2, i).trimmed();
    return r;
  }
  // The model's alarms in the grid's order (severity, then newest first).
  QStringList ModelRows() {
    QList<Alarm> a = model.alarms;
    std::stable_sort(a.begin(), a.end(), [](const Alarm& x, const Alarm& y) {
      const char sx = x.severity == '2' || x.severity == '3' ? x.severity : '1';
      const char sy = y.severity == '2' || y.severity == '3' ? y.severity : '1';
      return sx != sy ? sx > sy : x.start > y.start;
    });
    QStringList r;
    for (const Alarm& x : a)
      r << QString(x.severity == '2' || x.severity == '3' ? x.severity : '1') + "-" +
               x.start.toString("yyyy/MM/dd HH:mm:ss") + "|" + QString::fromLatin1(x.name);
    return r;
  }
  void Enable() {
    s->SystemInfo(true, true);
    AnswerAll();
  }
  static Alarm A(const char* key, char sev, int minutes, const char* name) {
    Alarm a;
    a.key = QByteArray(key).leftJustified(10, ' ');
    a.severity = sev;
    a.start = QDateTime(QDate(2004, 9, 25), QTime(13, 5, 7)).addSecs(minutes * 60);
    a.name = name;
    a.info = QByteArray("info of ") + name;
    return a;
  }
};

}  // namespace

TEST(AlarmStore, TheFetchChainRunsInOrderOnceAfterEachEndBlock) {
  AlarmRig r;
  // Without the server's flag or the word "zalarms" nothing of the alarms is asked.
  r.s->SystemInfo(true, false);
  r.s->Request_Alarm_Definitions();
  r.s->Request_AC_Alter();
  EXPECT_TRUE(r.sent.isEmpty());
  r.s->Request_AET();  // the catalogue requests do not test the flag
  EXPECT_EQ(r.Codes(), QList<int>{410});
  r.sent.clear();

  r.s->SystemInfo(true, true);
  EXPECT_EQ(r.Codes(), QList<int>{412});
  r.sent.clear();
  r.current = 79;
  r.s->Enter(79);
  ASSERT_EQ(r.Codes(), (QList<int>{410, 403, 401, 405}));
  const QByteArray q410 = r.sent[0];
  r.sent.clear();
  // 410's records, then its end block: 411 follows, once.
  QList<QByteArray> a410 = r.model.Answer(q410);
  for (int i = 0; i + 1 < a410.size(); ++i) r.Push(a410[i]);
  EXPECT_TRUE(r.sent.isEmpty());
  r.Push(a410.last());
  ASSERT_EQ(r.Codes(), QList<int>{411});
  r.Push(a410.last());
  EXPECT_EQ(r.Codes(), QList<int>{411});
  const QByteArray q411 = r.sent.takeFirst();
  QList<QByteArray> a411 = r.model.Answer(q411);
  r.Push(a411.first());
  EXPECT_TRUE(r.sent.isEmpty());
  r.Push(a411.last());
  ASSERT_EQ(r.Codes(), (QList<int>{407, 408}));
  r.Push(a411.last());
  EXPECT_EQ(r.Codes(), (QList<int>{407, 408}));
  // The entity-type list: sorted by name, the code at the end of the item.
  ASSERT_EQ(r.s->AC_RzListBox_EntityType->count(), 2);
  EXPECT_TRUE(r.s->AC_RzListBox_EntityType->item(0)->text().startsWith("CPU"));
  EXPECT_TRUE(r.s->AC_RzListBox_EntityType->item(0)->text().endsWith("01"));
  // A second page entry asks nothing while the load is flagged.
  r.sent.clear();
  r.s->Enter(80);
  EXPECT_TRUE(r.sent.isEmpty());
}

TEST(AlarmStore, LoadReplaceDeleteAndTheNameLists) {
  AlarmRig r;
  r.model.AddDefinition("AAC", "0000000001", {{614, "PAGE-OPS"}, {749, "0000000300"}});
  r.model.AddDefinition("AEL", "0000000002", {{614, "1"}, {615, "OPS-MAIL"}, {780, "ops@example.org"}});
  r.model.AddDefinition("AEL", "0000000003", {{614, "2"}, {615, "*GRP-NIGHT"}});
  r.model.AddDefinition("AEL", "0000000004", {{614, "3"}, {615, "*GRP-NIGHT"}, {647, "OPS-MAIL"}});
  r.Enable();
  r.current = 80;
  r.s->Enter(80);
  r.AnswerAll();
  EXPECT_EQ(r.s->AAC_dxMemData->RecordCount(), 1);
  QString minutes;
  r.s->AAC_dxMemData->SetRecNo(1);
  r.s->AAC_dxMemData->FieldByName("increment_interval", &minutes);
  EXPECT_EQ(minutes, "5");
  EXPECT_EQ(r.s->AC_RzComboBox_Action->count(), 2);  // "<NONE>" and the action
  // Locations and groups in their lists, members in none.
  EXPECT_EQ(r.s->AEL_RzComboBox_Name->count(), 1);
  EXPECT_EQ(r.s->AEG_RzComboBox_Name->count(), 1);
  EXPECT_EQ(r.s->AAC_RzComboBox_Email->count(), 3);

  // An alter: the panel's buffer, function '2', echoed as a load of the same key.
  r.s->AAC_Alter_Buffer.replace(614, 8, "PAGE-OPS");
  r.s->AAC_Alter_Buffer.replace(749, 10, "abc       ");
  r.s->Ctrl_AAC_Alter.Alter_Func = '2';
  r.s->Request_AAC_Alter();
  ASSERT_EQ(r.Codes(), QList<int>{400});
  EXPECT_EQ(r.sent[0].size(), 944);
  EXPECT_EQ(r.sent[0][29], 'T');
  EXPECT_EQ(r.sent[0][512], '<');
  r.AnswerAll();
  EXPECT_EQ(r.s->AAC_dxMemData->RecordCount(), 1);
  r.s->AAC_dxMemData->FieldByName("increment_interval", &minutes);
  EXPECT_EQ(minutes, "5");  // not a number: 300 seconds
  EXPECT_EQ(r.s->AAC_RzComboBox_Name->count(), 1);
  // A delete: the name leaves the lists; "<NONE>" stays.
  r.s->Ctrl_AAC_Alter.Alter_Func = '3';
  r.s->Request_AAC_Alter();
  r.AnswerAll();
  EXPECT_EQ(r.s->AAC_dxMemData->RecordCount(), 0);
  EXPECT_EQ(r.s->AC_RzComboBox_Action->count(), 1);
  EXPECT_EQ(r.s->AAC_RzLabel_DateTime->text(), "deleted");
  // A delete of a key that is not there changes nothing and is logged.
  r.s->UT_mData_Delete_One_Rec("AAC", "0000000099");
  EXPECT_FALSE(r.log.isEmpty());
}

TEST(ActiveAlarms, BlocksLeaveExactlyTheModelsAlarmsSortedBySeverity) {
  AlarmRig r;
  r.Enable();
  r.current = 79;
  r.s->Enter(79);
  r.AnswerAll();
  ASSERT_FALSE(r.model.open_408.isEmpty());
  r.current = 6;  // the user looks elsewhere: new rows stay marked
  r.Push(r.model.Add(AlarmRig::A("K1", '1', 0, "SCREEN-ONE")));
  r.Push(r.model.Add(AlarmRig::A("K2", '3', 1, "RED-ONE")));
  r.Push(r.model.Add(AlarmRig::A("K3", '2', 2, "YELLOW-ONE")));
  r.Push(r.model.Add(AlarmRig::A("K4", '9', 3, "ODD-SEVERITY")));
  r.Push(r.model.Add(AlarmRig::A("K5", '3', 4, "RED-TWO")));
  EXPECT_EQ(r.Rows(r.AA(), 0, 2), r.ModelRows());
  const int k1 = r.AA()->IdRowGetRow("K1        ");
  ASSERT_GE(k1, 1);
  EXPECT_EQ(r.AA()->Cells(8, k1), "T");
  // Severity colours: red, yellow, button face.
  EXPECT_EQ(r.AA()->GetColorCell(2, r.AA()->IdRowGetRow("K2        ")), clRed);
  EXPECT_EQ(r.AA()->GetColorCell(2, r.AA()->IdRowGetRow("K3        ")), clYellow);
  // The type hint from the catalogue.
  EXPECT_EQ(r.AA()->Cells(9, k1), "CPU (Processor)");

  // Replace with the same severity keeps the mark off; another severity sets it.
  r.s->AA_Mark_New_Records();
  Alarm k1b = AlarmRig::A("K1", '1', 0, "SCREEN-ONE");
  k1b.info = "changed";
  r.Push(r.model.Add(k1b));
  EXPECT_EQ(r.AA()->Cells(8, r.AA()->IdRowGetRow("K1        ")), "F");
  r.Push(r.model.Add(AlarmRig::A("K1", '3', 0, "SCREEN-ONE")));
  EXPECT_EQ(r.AA()->Cells(8, r.AA()->IdRowGetRow("K1        ")), "T");
  r.Push(r.model.Remove("K2        "));
  // A remove of an unknown key and an unknown operation change nothing, logged.
  r.Push(r.model.Remove("NOSUCH    "));
  r.Push(r.model.Unknown("K3        "));
  EXPECT_EQ(r.log.size(), 2);
  EXPECT_EQ(r.Rows(r.AA(), 0, 2), r.ModelRows());
  // Alarm texts are plain text in the hint.
  Alarm html = AlarmRig::A("K6", '2', 5, "<b>bold</b>");
  r.Push(r.model.Add(html));
  EXPECT_TRUE(r.s->AA_CellHint(2, r.AA()->IdRowGetRow("K6        ")).contains("<b>bold</b>"));
  r.Push(r.model.RemoveAll());
  EXPECT_TRUE(r.Rows(r.AA(), 0, 2).isEmpty());
}

TEST(AlarmIndicator, CountsHintIconsBlinkAndJump) {
  AlarmRig r;
  r.Enable();
  EXPECT_EQ(r.s->Alarm_State, 0);
  EXPECT_FALSE(r.timer_on);
  // Red 0, yellow 2, screen 5; one turned off.
  Alarm off = AlarmRig::A("K9", '3', 0, "OFF");
  off.off_until = QDateTime::currentDateTime().addSecs(3600);
  r.model.alarms = {AlarmRig::A("K1", '2', 0, "Y1"), AlarmRig::A("K2", '2', 1, "Y2"), off};
  for (int i = 0; i < 5; ++i) r.model.alarms << AlarmRig::A(QByteArray("S") + QByteArray::number(i), '1', i, "S");
  r.s->Request_AA_Counts();
  r.AnswerAll();
  EXPECT_EQ(r.s->Alarm_State, 2);
  const QString hint = r.picture.toolTip();
  EXPECT_TRUE(hint.contains(" RED       = 0\r\n")) << hint.toStdString();
  EXPECT_TRUE(hint.contains(" YELLOW = 2\r\n"));
  EXPECT_TRUE(hint.contains(" SCREEN = 5\r\n"));
  EXPECT_TRUE(hint.contains(" TURNED OFF = 1\r\n"));
  // "Flash Screen and Icons": the timer runs, the icons alternate 2 and 3,
  // the caption between black and yellow.
  EXPECT_TRUE(r.timer_on);
  EXPECT_TRUE(r.logo.isHidden());
  EXPECT_EQ(r.s->ShownIcon, 2);
  const QColor first = r.s->CaptionColor();
  r.s->TimerTick("Main_Timer_Icons");
  EXPECT_EQ(r.s->ShownIcon, 3);
  EXPECT_NE(r.s->CaptionColor(), first);
  r.s->TimerTick("Main_Timer_Icons");
  EXPECT_EQ(r.s->ShownIcon, 2);
  EXPECT_FALSE(QApplication::windowIcon().isNull());
  // No alarm left: stopped, normal icon, the logo back.
  r.model.alarms.clear();
  r.s->Request_AA_Counts();
  r.AnswerAll();
  EXPECT_EQ(r.s->Alarm_State, 0);
  EXPECT_FALSE(r.timer_on);
  EXPECT_EQ(r.s->ShownIcon, 0);
  EXPECT_FALSE(r.logo.isHidden());
  // Counts that are no numbers count as 0; an error block is not kept.
  QByteArray bad = r.model.Answer(UT_Init_Msg(282, 412)).first();
  bad.replace(212, 10, "abcdefghij");
  r.s->Process_Alarm_Active_Counts(bad);
  EXPECT_EQ(r.s->Alarm_State, 0);

  // "Display Screen and Icons": the state's icon and colour, no blinking.
  r.s->AlarmAction = [] { return 1; };
  r.model.alarms = {AlarmRig::A("K1", '1', 0, "S")};
  r.s->Request_AA_Counts();
  r.AnswerAll();
  EXPECT_EQ(r.s->Alarm_State, 1);
  EXPECT_FALSE(r.timer_on);
  EXPECT_EQ(r.s->ShownIcon, 1);
  EXPECT_EQ(r.s->CaptionColor(), QColor(Qt::white));

  // "Jump to Alarm Screen": before the grid exists any active alarm jumps;
  // later only a row marked new does.
  r.s->AlarmAction = [] { return 3; };
  r.s->Request_AA_Counts();
  r.AnswerAll();
  EXPECT_EQ(r.jumps, QStringList{"79"});
  r.AnswerAll();  // the definitions and 408 of the page's entry
  r.s->Request_AA_Counts();
  r.AnswerAll();
  EXPECT_EQ(r.jumps, QStringList{"79"});  // on page 79 every mark is "F"
  r.current = 6;
  r.Push(r.model.Add(AlarmRig::A("K7", '3', 9, "NEW-RED")));
  r.s->Request_AA_Counts();
  r.AnswerAll();
  EXPECT_EQ(r.jumps, (QStringList{"79", "79"}));
}

TEST(AlarmTurnOff, SendsTheKeyTheStartStampAndTheResumeOnTheSystemsClock) {
  AlarmRig r;
  r.Enable();
  r.current = 79;
  r.s->Enter(79);
  r.model.alarms = {AlarmRig::A("K1", '3', 0, "RED-ONE"), AlarmRig::A("K2", '2', 1, "Y")};
  r.AnswerAll();
  const int row = r.AA()->IdRowGetRow("K1        ");
  ASSERT_GE(row, 1);
  r.s->AA_KavoGridGridMouseDown(Qt::RightButton, 2, row);
  EXPECT_EQ(r.s->AA_PopupItem_TemporaryTurnOFFAlarm->text(), "RED-ONE - Temporary Turn OFF Alarm");
  r.s->AA_PopupItem_TemporaryTurnOFFAlarmClick();
  EXPECT_FALSE(r.s->ATO_RzPanel_AlarmOff->isHidden());
  EXPECT_EQ(r.s->ATO_RzPanel_AlarmName->text(), "RED-ONE");
  // The pickers are one hour ahead of the monitored system's time.
  EXPECT_EQ(QDateTime(r.s->ATO_DateTimePicker_Date->date(), r.s->ATO_DateTimePicker_Time->time()),
            r.tandem.addSecs(3600));
  // The instance choice has no field in 413: shown, disabled, with the reason.
  EXPECT_FALSE(r.s->ATO_RzRadioButton_AllAlarms->isEnabled());
  EXPECT_FALSE(r.s->ATO_RzRadioButton_ThisOnly->toolTip().isEmpty());
  r.s->ATO_RzSpinEdit_Hours->setValue(23);
  r.s->ATO_RzButton_TurnOffClick();
  ASSERT_EQ(r.Codes(), QList<int>{413});
  const QByteArray q = r.sent[0];
  EXPECT_EQ(q.size(), 292);
  EXPECT_EQ(q.mid(200, 10), "K1        ");
  EXPECT_EQ(q.mid(210, 20), "20040925130507000000");
  EXPECT_EQ(q.mid(230, 20), r.tandem.addSecs(23 * 3600).toString("yyyyMMddHHmmss").toLatin1() + "000000");
  EXPECT_EQ(q[291], '<');
  r.AnswerAll();
  // Hidden on the answer; the model's alarm shows as turned off until then.
  EXPECT_TRUE(r.s->ATO_RzPanel_AlarmOff->isHidden());
  ASSERT_TRUE(r.model.Find("K1        "));
  EXPECT_EQ(r.model.Find("K1        ")->off_until, r.tandem.addSecs(23 * 3600));
  const int after = r.AA()->IdRowGetRow("K1        ");
  ASSERT_GE(after, 1);
  EXPECT_LE(r.AA()->RowHeights(after), 0);  // "Display Only" hides a turned-off alarm's row
  r.s->AA_SpeedButton_TempOffClick();
  const int shown = r.AA()->IdRowGetRow("K1        ");
  ASSERT_GE(shown, 1);
  EXPECT_EQ(r.AA()->Cells(5, shown), "2004/09/26 13:00:00");
  EXPECT_EQ(r.AA()->GetColorCell(2, shown), TColor(0x00FFBFFF));
  // The resume pickers: their date and time (here "Now", the system's time).
  r.s->AA_PopupItem_TemporaryTurnOFFAlarmClick();
  r.s->ATO_RzRadioButton_Resume->setChecked(true);
  r.s->ATO_Button_NowClick();
  r.s->ATO_RzButton_TurnOffClick();
  ASSERT_EQ(r.Codes(), QList<int>{413});
  EXPECT_EQ(r.sent[0].mid(230, 20), r.tandem.toString("yyyyMMddHHmmss").toLatin1() + "000000");
}

TEST(AlarmList, DefinitionsWithRuleTextsAndThePopUpOpensThePressedRow) {
  AlarmRig r;
  r.model.AddDefinition("AC", "0000000011",
                        {{614, "CPU-BUSY"}, {726, "T"}, {747, "01"}, {749, "01"}, {751, "03"}, {800, "02"},
                         {822, "015"}, {825, "2"}, {826, "0000000060"}, {868, "PAGE-OPS"}});
  r.model.AddDefinition("AC", "0000000012",
                        {{614, "DISK-QUEUE"}, {726, "F"}, {747, "02"}, {751, "04"}, {800, "01"}, {825, "1"},
                         {836, "NIGHTS"}, {901, "00002"}, {906, "0000012345"}});
  r.Enable();
  r.current = 80;
  r.s->Enter(80);
  r.AnswerAll();
  TKavoGrid* g = r.AL();
  const int busy = g->IdRowGetRow("0000000011"), disk = g->IdRowGetRow("0000000012");
  ASSERT_GE(busy, 1);
  ASSERT_GE(disk, 1);
  EXPECT_EQ(g->Cells(1, busy).trimmed(), "CPU-BUSY");
  EXPECT_EQ(g->Cells(6, busy), "Under 15%");
  EXPECT_EQ(g->Cells(9, busy), "Delay Average");
  EXPECT_EQ(g->Cells(4, busy).trimmed(), "CPU");
  EXPECT_EQ(g->Cells(11, busy), "-");
  EXPECT_EQ(g->Cells(12, busy), "PAGE-OPS");
  EXPECT_EQ(g->Cells(0, disk), "Disabled");
  EXPECT_EQ(g->Cells(6, disk), "Over 123.45");
  EXPECT_EQ(g->Cells(9, disk), "No Delay");
  EXPECT_EQ(g->Cells(10, disk), "-");
  EXPECT_EQ(g->Cells(7, disk), "-");
  EXPECT_EQ(r.s->AC_dxMemData->RecordCount(), 2);

  // The pop-up: captions with the name, the default item, and the definition of the row.
  r.s->AL_KavoGridGridMouseDown(Qt::RightButton, 1, disk);
  EXPECT_EQ(r.s->AL_PopupItem_DisplayAlarmDefinition->text(), "DISK-QUEUE - Display Alarm Definition");
  EXPECT_EQ(r.s->AL_PopupMenu->defaultAction(), r.s->AL_PopupItem_DisplayAlarmDefinition);
  r.s->AL_PopupItem_DisplayAlarmDefinitionClick();
  EXPECT_EQ(r.shown, QStringList{"AC_RzPanel_Alarm"});
  EXPECT_EQ(r.s->AC_RzComboBox_Name->currentText(), "DISK-QUEUE");
  r.s->AL_PopupItem_DisplayAlarmMonitorTimesDefinitionClick();
  EXPECT_EQ(r.shown.last(), "AMT_RzPanel_MonitorTimes");
  // A press on a blank cell does nothing.
  r.shown.clear();
  r.s->AL_KavoGridGridMouseDown(Qt::LeftButton, 11, busy);
  r.s->AL_KavoGridGridMouseDown(Qt::LeftButton, 1, 0);
  EXPECT_TRUE(r.shown.isEmpty());
  // Define Times leaves the alarm panel, hides the others.
  r.s->AL_RzButton_DefMonitorTimes->click();
  EXPECT_EQ(r.shown, QStringList{"AMT_RzPanel_MonitorTimes"});
  EXPECT_EQ(r.hidden.last(), "AAC_RzPanel_AlarmAction AEL_RzPanel_EmailLoc AEG_RzPanel_EmailGroup");
  // A delete block takes the row out.
  r.s->Ctrl_AC_Alter.Alter_Func = '3';
  r.s->AC_Alter_Buffer.replace(614, 32, QByteArray("CPU-BUSY").leftJustified(32, ' '));
  r.s->Request_AC_Alter();
  r.AnswerAll();
  EXPECT_EQ(g->IdRowGetRow("0000000011"), -1);
  EXPECT_EQ(r.s->AC_dxMemData->RecordCount(), 1);
}

TEST(ActiveAlarms, ARightPressOnTheNameOpensThePopUpForThatRow) {
  AlarmRig r;
  QStringList opened;
  r.s->PopupAtMouse = [&](QMenu* m) { opened << m->objectName(); };
  r.Enable();
  r.current = 79;
  r.s->Enter(79);
  r.model.alarms = {AlarmRig::A("K1", '3', 0, "RED-ONE")};
  r.AnswerAll();
  r.page.resize(900, 600);
  r.page.show();
  TKavoGrid* g = r.AA();
  const int row = g->IdRowGetRow("K1        ");
  ASSERT_GE(row, 1);
  const QPointF at = QRectF(g->visualRect(g->model()->index(row - 1, 2))).center();
  QMouseEvent press(QEvent::MouseButtonPress, at, g->viewport()->mapToGlobal(at), Qt::RightButton, Qt::RightButton,
                    Qt::NoModifier);
  QApplication::sendEvent(g->viewport(), &press);
  EXPECT_EQ(opened, QStringList{"AA_PopupMenu"});
  EXPECT_EQ(r.s->Popup_Row, row);
}
