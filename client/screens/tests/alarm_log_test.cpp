// The LogFile screen in the window, against 409 reply blocks: the request
// from ten minutes before the system's time, the records newest first, the
// playback forwards and backwards at the track bar's speed with a new request
// at each change of direction, the stop time, and a saved "FilterLF-"
// filter that a restarted window loads and that selects the same records.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSlider>

#include "client/grid/kavo_frame.h"
#include "client/grid/kavo_grid.h"
#include "client/grid/kavo_memdata.h"
#include "client/main/tests/kavo_env.h"
#include "client/net/kavo_msgctrl.h"
#include "client/screens/kavo_alarm_log.h"
#include "testing/fakeserver/kavo_fake_server.h"

namespace {

class AlarmLog : public ::testing::Test {
 protected:
  void SetUp() override { Start(); }
  void Start() {
    s = nullptr;
    f.reset();
    f = StartKavo();
    ASSERT_TRUE(f->Started());
    s = KavoAlarmLogScreen_Install(*f);
    f->Session().MsgCtrl().SetSender([this](const QByteArray& m) {
      sent << m;
      return true;
    });
    f->resize(1000, 700);
    f->show();
    f->Change_Page(81, 1);
    QApplication::processEvents();
    ASSERT_NE(s->Grid(), nullptr);
  }
  QList<QByteArray> Sent409() const {
    QList<QByteArray> r;
    for (const QByteArray& m : sent)
      if (m.mid(12, 6) == "000409") r << m;
    return r;
  }
  // Record n: made at 2026-12-16 10:00:nn, sequence n.
  static QByteArray Record(const QByteArray& req, int n, char sev, const QByteArray& name, const QByteArray& text) {
    QByteArray r = TKavoFakeServer::ReplyBlock(req, 1324, 200, '0', '0');
    const QByteArray stamp = "202612161000" + QByteArray::number(n).rightJustified(2, '0') + "000000";
    r.replace(201, 20, stamp);
    r.replace(221, 5, QByteArray::number(n).rightJustified(5, '0'));
    r.replace(226, 20, stamp);
    r.replace(246, 32, name.leftJustified(32, ' '));
    r[278] = sev;
    r.replace(279, text.size(), text);
    return r;
  }
  void Feed(const QByteArray& req, int first, int last) {
    for (int n = first; n <= last; ++n)
      f->Session().MsgCtrl().UT_MsgCtrl_Check(
          Record(req, n, n % 3 == 0 ? '3' : '1', n % 2 ? "ODD-ALARM" : "EVEN-ALARM", "record " + QByteArray::number(n)));
  }
  // The sequence numbers of the rows shown, top first.
  QList<int> Shown() const {
    QList<int> out;
    for (const QString& k : s->ShownKeys()) out << k.right(5).toInt();
    return out;
  }
  void Ticks(int n) {
    for (int i = 0; i < n; ++i) s->TimerTick("Main_Timer_LF");
  }

  KavoHome home;
  std::unique_ptr<TForm_KAVO> f;
  TKavoAlarmLogScreen* s = nullptr;
  QList<QByteArray> sent;
};

TEST_F(AlarmLog, TheRequestPlaysTheRecordsBackNewestOnTopInBothDirections) {
  s->LF_RzButton_Connect->click();
  ASSERT_EQ(Sent409().size(), 1);
  QByteArray req = Sent409().last();
  EXPECT_EQ(req.size(), 266);
  const QString now = QDateTime::fromMSecsSinceEpoch(f->Session().UT_TandemTime()).toString("yyyyMMddhhmmss");
  EXPECT_LT(QString::fromLatin1(req.mid(200, 14)), now);  // ten minutes before the system's time
  EXPECT_EQ(req.mid(217, 3), "000");
  EXPECT_EQ(req[221], '2');
  EXPECT_EQ(req[222], 'F');
  EXPECT_EQ(req[265], '<');
  EXPECT_EQ(f->CtrlOf("LF").State, 1);
  const int page = std::max(1, s->Grid()->Grid->PageRows);
  const int total = page + 4;
  Feed(req, 1, total);
  EXPECT_EQ(s->LF_dxMemData->RecordCount(), total);
  EXPECT_EQ(s->LF_RzPanel_CountTotal->text(), QString::number(total));
  // A record received twice is kept once.
  Feed(req, 2, 2);
  EXPECT_EQ(s->LF_dxMemData->RecordCount(), total);

  // At track bar 0 the playback fills the first page, oldest first; the
  // tick after that stops the timer (and shows one more record).
  Ticks(page);
  QList<int> want;
  for (int n = page; n >= 1; --n) want << n;
  EXPECT_EQ(Shown(), want);
  EXPECT_TRUE(f->Timer("Main_Timer_LF")->Enabled());
  Ticks(1);
  EXPECT_FALSE(f->Timer("Main_Timer_LF")->Enabled());
  EXPECT_EQ(Shown().first(), page + 1);

  // Forwards at speed 3: 299 - 90 ms; a new direction asks again with it.
  s->LF_RzTrackBar_Speed->setValue(3);
  EXPECT_EQ(f->Timer("Main_Timer_LF")->Interval(), 209);
  ASSERT_EQ(Sent409().size(), 2);
  EXPECT_EQ(Sent409().last()[220], '+');
  s->LF_RzTrackBar_Speed->setValue(10);  // the same direction: only the interval changes
  EXPECT_EQ(f->Timer("Main_Timer_LF")->Interval(), 1);
  EXPECT_EQ(Sent409().size(), 2);
  Ticks(2);
  want.clear();
  for (int n = page + 3; n >= 4; --n) want << n;
  EXPECT_EQ(Shown(), want);
  Ticks(10);
  EXPECT_EQ(Shown().first(), total);
  EXPECT_EQ(s->LF_Panel_Status->text(), " Waiting for new records");

  // Backwards: a new request with '-', the newest shown goes first.
  s->LF_RzTrackBar_Speed->setValue(-9);
  EXPECT_EQ(f->Timer("Main_Timer_LF")->Interval(), 29);
  ASSERT_EQ(Sent409().size(), 3);
  EXPECT_EQ(Sent409().last()[220], '-');
  // The records on the page are passed over once each; the first older one
  // pushes out the newest.
  Ticks(page);
  EXPECT_EQ(Shown().first(), total - 1);
  EXPECT_EQ(Shown().last(), total - page);
  EXPECT_EQ(Shown().size(), page);
  Ticks(total + 2);
  EXPECT_EQ(s->LF_Panel_Status->text(), " Start Time reached");
  EXPECT_EQ(Shown().last(), 1);
}

TEST_F(AlarmLog, AServerWithoutTheLogShowsItsErrorTextAndStoresNothing) {
  s->LF_RzButton_Connect->click();
  ASSERT_EQ(Sent409().size(), 1);
  QByteArray err = TKavoFakeServer::ReplyBlock(Sent409().last(), 200, 200, '0', '2');
  err[44] = '2';
  const QByteArray text = "The server did not recognize the request (submsgnbr)";
  err.replace(113, text.size(), text);
  f->Session().MsgCtrl().UT_MsgCtrl_Check(err);
  EXPECT_TRUE(s->LF_Panel_Status->text().contains(QString::fromLatin1(text))) << s->LF_Panel_Status->text().toStdString();
  EXPECT_EQ(s->LF_dxMemData->RecordCount(), 0);
  // The playback stops, so that its " No records yet" does not hide the error.
  EXPECT_FALSE(f->Timer("Main_Timer_LF")->Enabled());
  EXPECT_EQ(Sent409().size(), 1);
}

TEST_F(AlarmLog, ARecordPastTheStopTimeEndsTheRequest) {
  s->LF_CheckBox_Stop->setChecked(true);
  s->LF_CheckBox_StopClick();
  s->LF_DateTimePicker_StopDate->setDate(QDate(2026, 12, 16));
  s->LF_DateTimePicker_StopTime->setTime(QTime(10, 0, 3));
  s->LF_RzButton_RequestClick();
  ASSERT_EQ(Sent409().size(), 1);
  const QByteArray req = Sent409().last();
  EXPECT_EQ(req[221], '1');
  EXPECT_EQ(req[220], '2');
  Feed(req, 1, 6);
  EXPECT_EQ(s->LF_dxMemData->RecordCount(), 3);
  EXPECT_TRUE(s->Past_Stop);
  Ticks(5);
  EXPECT_EQ(s->LF_Panel_Status->text(), " Stop Time reached");
}

TEST_F(AlarmLog, ASavedFilterSurvivesARestartAndSelectsTheSameRecords) {
  s->LF_Edit_Save_Name->setText("odd");
  s->LF_RzMemo_Include->setPlainText("odd-alarm\n\n");
  s->LF_RzMemo_Exclude->setPlainText("\nrecord 3");
  s->LF_RzButton_SaveClick();
  EXPECT_EQ(f->Ini()->ReadString("FilterLF-ODD", "I1"), "odd-alarm");
  EXPECT_EQ(f->Ini()->ReadString("FilterLF-ODD", "E1"), "record 3");  // numbered without gaps
  // A name that would break the shared file is refused and nothing is written.
  const QByteArray before = KavoHome::Read(f->Ini()->FileName());
  s->LF_Edit_Save_Name->setText("bad]name");
  s->LF_RzMemo_Include->setPlainText("x");
  s->LF_RzButton_SaveClick();
  EXPECT_EQ(KavoHome::Read(f->Ini()->FileName()), before);

  auto run = [this] {
    const int i = s->LF_RzComboBox_Filter->findText("ODD");
    EXPECT_GE(i, 0);
    s->LF_RzComboBox_Filter->setCurrentIndex(i);
    s->LF_RzComboBox_FilterChange();
    s->LF_Button_FilterClick();
    const QByteArray req = Sent409().last();
    Feed(req, 1, 8);
    Ticks(12);
    return Shown();
  };
  const QList<int> first = run();
  EXPECT_EQ(first, (QList<int>{7, 5, 1}));
  EXPECT_EQ(s->Filter.Any, (QStringList{"odd-alarm"}));
  Start();
  EXPECT_GE(s->LF_RzComboBox_Define_Name->findText("ODD"), 0);
  EXPECT_EQ(run(), first);
}

}  // namespace
