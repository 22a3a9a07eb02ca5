// The spooler's job actions and the View Job screen in the window, against
// reply blocks of the shared layouts: the bytes of 230 to 234 and 239 (a
// table), the single and the marked-jobs paths with their confirmations,
// refusals and the logon rule, the copy panel with its collector list, and
// the job viewer's lines, search, clipboard, export, print and mail.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProcess>
#include <QPrinter>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

#include "client/grid/kavo_frame.h"
#include "client/main/kavo_change_panels.h"
#include "client/main/kavo_job_panels.h"
#include "client/main/kavo_security.h"
#include "client/main/tests/kavo_env.h"
#include "client/net/kavo_msgctrl.h"
#include "client/screens/kavo_spool_actions.h"
#include "client/screens/kavo_subsys_lists.h"
#include "client/screens/kavo_view_job.h"
#include "server/wire/layouts/wire_layouts.h"
#include "testing/fakeserver/kavo_fake_server.h"

namespace {

using Fields = std::vector<std::pair<const WIRE_FIELD*, QByteArray>>;

// Every test here follows one loop: act on the window, read the request bytes out of sent, and
// feed back a reply built from that same request. Nothing reaches a network, and no reply comes
// unless the test sends one, so a test can look at the state between a request and its answer.
class SpoolActions : public ::testing::Test {
 public:
  // LoggedOn reads the logged member at each call, so a test can drop the logon after this has
  // run. The sender returns true, which reports every message as gone out. The window has to be
  // shown, because Qt reports a child of a hidden window as not visible and the isVisible checks
  // would fail.
  void SetUp() override {
    f = StartKavo();
    ASSERT_TRUE(f->Started());
    lists = KavoSubsysLists_Install(*f);
    sv = KavoSpoolJobs_Install(*f, *lists);
    a = sv->findChild<TKavoSpoolActions*>("SpoolActions");
    ASSERT_NE(a, nullptr);
    a->LoggedOn = sv->LoggedOn = [this] { return logged; };
    f->Session().MsgCtrl().SetSender([this](const QByteArray& m) {
      sent << m;
      return true;
    });
    f->Settings.ConfirmWanted = true;
    f->resize(1000, 700);
    f->show();
  }
  TKavoMsgCtrl& Mc() { return f->Session().MsgCtrl(); }
  TKavoChangePanels& P() { return a->Panels; }
  void Reply(const QByteArray& b) { Mc().UT_MsgCtrl_Check(b); }
  // Builds one reply block on top of the request it answers. Each value is cut to its field's
  // width and written over the same number of bytes, so the block keeps its size and a short value
  // leaves the filler behind it. Byte 37 is 'T' for the first block of an answer; stream '2' is
  // used for the block that closes one.
  static QByteArray Block(const QByteArray& req, int size, const Fields& fields, bool first, char stream = '0') {
    QByteArray r = TKavoFakeServer::ReplyBlock(req, size, 200, '0', stream);
    r[37] = first ? 'T' : 'F';
    for (const auto& [fl, v] : fields) r.replace(fl->offset, std::min<int>(fl->width, int(v.size())), v.left(fl->width));
    return r;
  }
  // A good answer without data is first and closing block in one, 200 bytes long.
  static QByteArray Ok(const QByteArray& req) { return Block(req, 200, {}, true, '2'); }
  // Differs from Ok in byte 44 and in the message text from byte 113. The text must fit in the 87
  // bytes up to 200, or the block would grow.
  static QByteArray Refused(const QByteArray& req, const QByteArray& text) {
    QByteArray r = Block(req, 200, {}, true, '2');
    r[44] = '2';
    r.replace(113, text.size(), text);
    return r;
  }
  // Picks the messages whose six digits at byte 12 are the code, so 231 matches "000231". They
  // come in the order sent and are not removed: counts add up until the test calls sent.clear().
  QList<QByteArray> Sent(int code) const {
    QList<QByteArray> r;
    for (const QByteArray& m : sent)
      if (m.mid(12, 6) == QByteArray::number(code).rightJustified(6, '0')) r << m;
    return r;
  }
  // One row of the job list. The batch is "00000" unless given; the UnLink test passes its own,
  // five blanks among them.
  static Fields Job(const char* job, const char* owner = "ALICE.A", const char* batch = "00000") {
    using namespace L227;
    return {{&SUPERVISOR, "$SPLS"}, {&JOB, job},        {&STATE_CODE, "12"},  {&STATE, "READY"},
            {&LOCATION, "#DEFAULT"}, {&COLLECTOR, "$S"}, {&OWNER, owner},     {&REPORT, "REP"},
            {&COPIES, "00002"},      {&PRIORITY, "00004"}, {&FORM, "FORM1"}, {&BATCH_ID, batch}};
  }
  // The Job screen with these jobs.
  void Jobs(const std::vector<Fields>& rows) {
    // Changing the page may send requests of its own, so events are run and sent is cleared before
    // the click that is counted.
    f->Change_Page(45, 1);
    QApplication::processEvents();
    sent.clear();
    // A list asked for by the last action is still out: this one replaces it.
    f->Connect_Button_State("SJ", 0);
    lists->Screen("SJ")->RzButton_Connect->click();
    // The ASSERT leaves just this helper when it fails; the calling test goes on without the rows.
    ASSERT_EQ(Sent(227).size(), 1);
    const QByteArray req = sent.last();
    // Row 0 alone carries the first mark, and an empty closing block ends the list. Clearing sent
    // afterwards lets each test count its own messages from zero.
    for (size_t i = 0; i < rows.size(); ++i) Reply(Block(req, L227::LENGTH, rows[i], i == 0));
    Reply(Block(req, L227::LENGTH, {}, false, '2'));
    sent.clear();
  }
  // Records count from 1: Mark(3) after Jobs with 12, 13, 14 marks job 14. Post is what stores the
  // edited field.
  void Mark(int rec) {
    TKavoMemData* m = lists->Grid(*lists->Screen("SJ"))->Grid->mData();
    m->SetRecNo(rec);
    m->SetField("Col_0", "X");
    m->Post();
  }
  // The menu opened on a data row.
  void Menu(int row) {
    // The row is a static member, so it is set before the handler runs and keeps its value until
    // the next call. Row 1 is the first job.
    TKavoSubsysLists::Popup_Row = row;
    a->SJ_KavoGridGridMouseDown();
  }
  QAction* Item(const char* name) { return f->findChild<QAction*>(name); }

  // Declared before the window so that it is destroyed after it: members go in reverse order.
  KavoHome home;
  std::unique_ptr<TForm_KAVO> f;
  TKavoSubsysLists* lists = nullptr;
  TKavoViewJob* sv = nullptr;
  TKavoSpoolActions* a = nullptr;
  QList<QByteArray> sent;
  bool logged = true;
};

// ------------------------------------------------------------ request bytes

TEST(SpoolRequests, JobAlterCopyAndObjectAltersWriteTheirFields) {
  // Expect pairs a byte offset with the bytes wanted there. The rows share a pattern: a flag 'T',
  // then the value in the next byte. Action 8 with "7" gives 'T' at 236 and "00007" at 237. Text
  // that is not a number falls back differently by action: "x" gives "00001" for 13 and "00000"
  // for 14.
  struct Case {
    int Action;
    const char* Value;
    std::vector<std::pair<int, QByteArray>> Expect;
  };
  const Case cases[] = {
      {1, "", {{213, "T"}}},
      {2, "#LP.ONE", {{214, "T"}, {215, QByteArray("#LP.ONE").leftJustified(17, ' ')}}},
      {3, "bob.b", {{248, "T"}, {249, QByteArray("bob.b").leftJustified(80, ' ')}}},
      {4, "", {{232, "T"}}},
      {5, "", {{233, "T"}}},
      {6, "", {{234, "T"}}},
      {7, "", {{235, "T"}}},
      {8, "7", {{236, "T"}, {237, "00007"}}},
      {9, "12", {{242, "T"}, {243, "00012"}}},
      {11, "", {{329, "T"}, {330, QByteArray(16, ' ')}}},
      {12, "WIDE", {{346, "T"}, {347, QByteArray("WIDE").leftJustified(16, ' ')}}},
      {13, "3", {{363, "T"}, {364, "00003"}}},
      {13, "x", {{363, "T"}, {364, "00001"}}},
      {14, "x", {{369, "T"}, {370, "00000"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Action);
    KavoJobAlter j;
    j.Action = c.Action;
    // The blanks around the name must be trimmed before it is padded to 8, and job "12" becomes
    // "00012"; together they give the 13 bytes checked at 200.
    j.Spooler = " $SPLS ";
    j.Job = "12";
    j.Value = c.Value;
    const QByteArray m = KavoBuildJobAlter(j, "RID");
    ASSERT_EQ(m.size(), 677);
    EXPECT_EQ(m.mid(12, 6), "000231");
    EXPECT_EQ(m.mid(45, 3), "RID");
    EXPECT_EQ(m.mid(200, 13), "$SPLS   00012");
    EXPECT_EQ(m.back(), '<');
    // Counts over all the flag offsets of the table, so that a request asking for a second change
    // by accident fails. The whole message cannot be searched for 'T', since a value may hold that
    // letter.
    int flags = 0;
    for (int at : {213, 214, 232, 233, 234, 235, 236, 242, 248, 329, 346, 363, 369}) flags += m[at] == 'T';
    EXPECT_EQ(flags, 1);
    for (const auto& [off, bytes] : c.Expect) EXPECT_EQ(m.mid(off, bytes.size()), bytes) << off;
  }
  // Numbers outside the job alters give an empty message. 15 is a valid action further down, but
  // there it belongs to KavoBuildSpoolAlter.
  for (int none : {0, 10, 15, 99}) {
    KavoJobAlter j;
    j.Action = none, j.Spooler = "$S", j.Job = "1";
    EXPECT_TRUE(KavoBuildJobAlter(j, "").isEmpty()) << none;
  }

  // The small "f" shows that the first-page word is taken in either case. Owner and collector go
  // out padded to 80 and 47 bytes.
  KavoJobCopy c{"", "$SPLS", "12", "BOB.B", "$S2", "f", "L"};
  QByteArray m = KavoBuildJobCopy(c, "RID");
  ASSERT_EQ(m.size(), 644);
  EXPECT_EQ(m.mid(200, 13), "$SPLS   00012");
  EXPECT_EQ(m.mid(214, 80), QByteArray("BOB.B").leftJustified(80, ' '));
  EXPECT_EQ(m.mid(295, 47), QByteArray("$S2").leftJustified(47, ' '));
  EXPECT_EQ(m.mid(342, 22), QByteArray(22, ' '));  // "F" and "L": no limit
  // Once they are real limits, both pages are sent as typed, each padded to 11 bytes; "L-1" is not
  // worked out on this side.
  c.StartPage = "2", c.StopPage = "L-1";
  m = KavoBuildJobCopy(c, "RID");
  EXPECT_EQ(m.mid(342, 22), QByteArray("2").leftJustified(11, ' ') + QByteArray("L-1").leftJustified(11, ' '));

  struct Alter {
    int Action, Code, Length, Flag, NameWidth;
  };
  // The action chooses code, length and flag byte. The name's width decides where the flags start:
  // 200 + 8 + 8 = 216 for 233 and 234, 200 + 8 + 47 = 255 for 232. Two actions of one code differ
  // in the flag byte alone, as 15 at 216 and 16 at 217.
  for (const Alter& x : {Alter{15, 234, 519, 216, 8}, Alter{16, 234, 519, 217, 8}, Alter{17, 232, 558, 255, 47},
                         Alter{18, 232, 558, 256, 47}, Alter{19, 233, 519, 216, 8}}) {
    SCOPED_TRACE(x.Action);
    const QByteArray b = KavoBuildSpoolAlter({"", x.Action, "$SPLS", "$OBJ"}, "RID");
    ASSERT_EQ(b.size(), x.Length);
    EXPECT_EQ(b.mid(12, 6), QByteArray::number(x.Code).rightJustified(6, '0'));
    EXPECT_EQ(b.mid(200, 8 + x.NameWidth), "$SPLS   " + QByteArray("$OBJ").leftJustified(x.NameWidth, ' '));
    EXPECT_EQ(b[x.Flag], 'T');
    // Exactly one 'T' may stand after the 200-byte header. This works because neither "$SPLS" nor
    // "$OBJ" contains the letter.
    EXPECT_EQ(b.count('T'), 1 + (b.mid(0, 200).count('T')));
  }

  const QByteArray v = KavoBuildViewJob("$SPLS", " 7 ", "F", "3", "RID");
  ASSERT_EQ(v.size(), 254);
  // The 35 bytes are 8 for the spooler, 5 for the job and 11 for each page; "F" as the start page
  // goes out as blanks.
  EXPECT_EQ(v.mid(200, 35), "$SPLS   00007           " + QByteArray("3").leftJustified(11, ' '));
  // The job field has five digits, so "100000" is refused rather than cut. Signs, fractions and
  // text are refused too, and so is a blank spooler below.
  for (const char* bad : {"", "-1", "x", "1.5", "100000", "-5"}) EXPECT_TRUE(KavoBuildViewJob("$SPLS", bad, "", "", "").isEmpty()) << bad;
  EXPECT_TRUE(KavoBuildViewJob(" ", "1", "", "", "").isEmpty());
}

// ------------------------------------------------------------ one job

TEST_F(SpoolActions, EachSingleJobActionSendsOne231AndAsksForTheListAgain) {
  // An empty Fill means that the item has no input panel and leads straight to the confirmation.
  struct Case {
    const char* Item;
    int Action;
    std::function<void(SpoolActions&)> Fill;  // the panel's input, then its Change
    int Flag;
    QByteArray Value;  // at Flag + 1
  };
  // Returns a function that types the value and presses Change, so the table can hold the input as
  // data and run it once the panel is open.
  auto text = [](const char* t) {
    return [t](SpoolActions& s) {
      s.P().Main_Edit_ChangeOne->setText(t);
      s.P().Main_RzButton_ChangeOne->click();
    };
  };
  auto number = [](int v) {
    return [v](SpoolActions& s) {
      s.P().Main_RzSpinEdit_ChangeNbr->setValue(v);
      s.P().Main_RzButton_ChangeNbr->click();
    };
  };
  const Case cases[] = {
      {"SJ_PopupItem_JobHold", 4, {}, 232, ""},
      {"SJ_PopupItem_JobStart", 5, {}, 233, ""},
      {"SJ_PopupItem_HoldAfterON", 6, {}, 234, ""},
      {"SJ_PopupItem_HoldAfterOFF", 7, {}, 235, ""},
      {"SJ_PopupItem_SubItem_ChangeNbrCopies", 13, number(5), 363, "00005"},
      {"SJ_PopupItem_SubItem_ChangeSelPriority", 14, number(6), 369, "00006"},
      {"SJ_PopupItem_SubItem_ChangeReport", 11, text(" newRep "), 329, QByteArray("newRep").leftJustified(16, ' ')},
      {"SJ_PopupItem_SubItem_ChangeForm", 12, text(""), 346, QByteArray(16, ' ')},
      {"SJ_PopupItem_SubItem_JobOwner", 3, text("bob.b"), 248, QByteArray("bob.b").leftJustified(80, ' ')},
      {"SJ_PopupItem_SubItem_JobLocation", 2,
       [](SpoolActions& s) {
         s.a->Job.Main_RzComboBox_Location->setEditText("#LP1");
         s.a->Job.Main_RzButton_Change->click();
       },
       214, QByteArray("#LP1").leftJustified(17, ' ')},
  };
  // Loaded once for all cases. The list request that ends each case is left unanswered, so the
  // same two rows serve the next one.
  Jobs({Job("00012"), Job("00013")});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Item);
    // The second row is used so that a request for the first job, whichever way it came about,
    // would show in the "00013" check.
    Menu(2);
    EXPECT_EQ(Item("SJ_PopupItem_JobHold")->text(), "#13 - Hold Job");
    Item(c.Item)->trigger();
    // Calling an empty std::function throws, hence the test for one.
    if (c.Fill) c.Fill(*this);
    ASSERT_TRUE(P().Main_RzPanel_Confirm->isVisible());
    // Without marks there is no set to change, so the button for all stays off and the one for the
    // clicked job names it.
    EXPECT_FALSE(P().Main_RzButton_ChangeAll->isEnabled());
    EXPECT_TRUE(P().Main_RzButton_ChangeSingle->text().endsWith("#13")) << P().Main_RzButton_ChangeSingle->text().toStdString();
    P().Main_RzButton_ChangeSingle->click();
    ASSERT_EQ(Sent(231).size(), 1);
    const QByteArray m = Sent(231)[0];
    EXPECT_EQ(m.mid(200, 13), "$SPLS   00013");
    EXPECT_EQ(m[c.Flag], 'T');
    // Hold, start and the two hold-after items carry just their flag. A blank form is a value of
    // its own: it must arrive as 16 blanks.
    if (!c.Value.isEmpty()) {
      EXPECT_EQ(m.mid(c.Flag + 1, c.Value.size()), c.Value);
    }
    EXPECT_TRUE(P().Main_RzPanel_Working->isVisible());
    // The list must wait for the reply; asked for at once, it could still show the job as it was.
    EXPECT_TRUE(Sent(227).isEmpty());
    Reply(Ok(m));
    EXPECT_FALSE(P().Main_RzPanel_Working->isVisible());
    EXPECT_EQ(Sent(227).size(), 1);  // the list again
    sent.clear();
  }
  // Values that may not be blank send nothing.
  Menu(1);
  // Unlike the form, the owner may not be blank. The confirm button is pressed as well, to show
  // that no change from an earlier case is still waiting behind it.
  Item("SJ_PopupItem_SubItem_JobOwner")->trigger();
  text(" ")(*this);
  P().Main_RzButton_ChangeSingle->click();
  EXPECT_TRUE(sent.isEmpty());
}

// ------------------------------------------------------------ marked jobs

TEST_F(SpoolActions, MarkedJobsGoOneAtATimeEachReplyClearingOneMark) {
  // With confirmation off the walk starts from the menu item itself; from there both passes must
  // run alike.
  for (bool confirm : {true, false}) {
    SCOPED_TRACE(confirm);
    f->Settings.ConfirmWanted = confirm;
    Jobs({Job("00012"), Job("00013"), Job("00014"), Job("00015")});
    // Job 13 is left unmarked and the menu is then opened on it. The marks win over the clicked
    // row, so 13 must not be among the jobs sent.
    for (int r : {1, 3, 4}) Mark(r);
    Menu(2);
    EXPECT_EQ(Item("SJ_PopupItem_JobHold")->text(), "Selected Jobs - Hold Job");
    EXPECT_FALSE(Item("SJ_PopupItem_JobDisplay")->isEnabled());
    Item("SJ_PopupItem_JobHold")->trigger();
    if (confirm) {
      ASSERT_TRUE(P().Main_RzPanel_Confirm->isVisible());
      ASSERT_TRUE(P().Main_RzButton_ChangeAll->isEnabled());
      EXPECT_TRUE(sent.isEmpty());
      P().Main_RzButton_ChangeAll->click();
    } else {
      EXPECT_FALSE(P().Main_RzPanel_Confirm->isVisible());
    }
    // The next request goes out from inside the handling of the last reply. That is why sent is
    // cleared before Reply: the one 231 found in the next round is then the new one. The message
    // is copied first, since the reply is built from it.
    for (const char* job : {"00012", "00014", "00015"}) {
      ASSERT_EQ(Sent(231).size(), 1) << job;
      EXPECT_EQ(Sent(231)[0].mid(208, 5), job);
      EXPECT_EQ(Sent(231)[0][232], 'T');
      const QByteArray m = Sent(231)[0];
      sent.clear();
      Reply(Ok(m));
    }
    // The last reply clears the last mark, sends no further change and asks for the list once for
    // the whole walk, not once for each job.
    EXPECT_EQ(a->MarkedCount(), 0);
    EXPECT_TRUE(Sent(231).isEmpty());
    EXPECT_EQ(Sent(227).size(), 1);
    EXPECT_FALSE(P().Main_RzPanel_Working->isVisible());
  }
}

// The same text "bob.b" is sent both ways: the single path leaves it as typed, the marked path
// makes it "BOB.B".
TEST_F(SpoolActions, TheMarkedPathUpperCasesTheSinglePathSendsAsTyped) {
  Jobs({Job("00012"), Job("00013")});
  Menu(1);
  Item("SJ_PopupItem_SubItem_JobOwner")->trigger();
  P().Main_Edit_ChangeOne->setText("bob.b");
  P().Main_RzButton_ChangeOne->click();
  P().Main_RzButton_ChangeSingle->click();
  ASSERT_EQ(Sent(231).size(), 1);
  EXPECT_EQ(Sent(231)[0].mid(249, 5), "bob.b");
  Reply(Ok(Sent(231)[0]));
  sent.clear();
  // Job 13 is marked while the menu opens on job 12, so the "00013" below also proves that the
  // request came from the marks.
  Mark(2);
  Menu(1);
  Item("SJ_PopupItem_SubItem_JobOwner")->trigger();
  P().Main_Edit_ChangeOne->setText("bob.b");
  P().Main_RzButton_ChangeOne->click();
  P().Main_RzButton_ChangeAll->click();
  ASSERT_EQ(Sent(231).size(), 1);
  EXPECT_EQ(Sent(231)[0].mid(208, 5), "00013");
  EXPECT_EQ(Sent(231)[0].mid(249, 5), "BOB.B");
}

// Of three marks the first is cleared by its good reply. The second job is refused, keeps its mark
// and ends the walk, so two marks are left and the third job gets no request.
TEST_F(SpoolActions, ARefusalStopsTheWalkInRedAndTheOtherMarksStay) {
  Jobs({Job("00012"), Job("00013"), Job("00014")});
  for (int r : {1, 2, 3}) Mark(r);
  Menu(1);
  Item("SJ_PopupItem_JobStart")->trigger();
  P().Main_RzButton_ChangeAll->click();
  Reply(Ok(Sent(231)[0]));
  ASSERT_EQ(Sent(231).size(), 2);
  Reply(Refused(Sent(231)[1], "Security violation: not the owner of job 13"));
  QLabel* status = lists->Screen("SJ")->Panel_Status;
  EXPECT_TRUE(status->text().contains("not the owner"));
  EXPECT_EQ(status->palette().color(QPalette::WindowText), QColor(Qt::red));
  EXPECT_FALSE(P().Main_RzPanel_Working->isVisible());
  EXPECT_FALSE(P().Change_All_Running);
  EXPECT_EQ(a->MarkedCount(), 2);
  // sent was not cleared, so the two are the answered and the refused request. The list is not
  // asked for either, as new rows would lose the marks that are left.
  EXPECT_EQ(Sent(231).size(), 2);
  EXPECT_TRUE(Sent(227).isEmpty());
}

// The batch number comes from each job's own row. After job 12 the walk meets job 13 with five
// blanks and ends there without a message: job 14 is not reached although it has batch 00009, and
// both keep their marks.
TEST_F(SpoolActions, UnLinkEndsItsWalkAtAJobWithoutABatch) {
  Jobs({Job("00012", "A.A", "00007"), Job("00013", "A.A", "     "), Job("00014", "A.A", "00009")});
  for (int r : {1, 2, 3}) Mark(r);
  Menu(1);
  Item("SJ_PopupItem_JobUnLink")->trigger();
  P().Main_RzButton_ChangeAll->click();
  ASSERT_EQ(Sent(231).size(), 1);
  // This is action 8 of the job alter: flag at 236, batch number at 237.
  EXPECT_EQ(Sent(231)[0].mid(236, 6), "T00007");
  Reply(Ok(Sent(231)[0]));
  EXPECT_EQ(Sent(231).size(), 1);
  EXPECT_EQ(a->MarkedCount(), 2);
  EXPECT_FALSE(P().Main_RzPanel_Working->isVisible());
}

// The rule is tried at each way in: an item that acts at once, one that opens an input panel, the
// copy panel, a collector alter and the viewer's Connect. The check at the end covers all of them,
// since sent is not cleared in between.
TEST_F(SpoolActions, WithoutALogonTheSecurityPanelOpensAndNothingIsSent) {
  Jobs({Job("00012")});
  logged = false;
  Menu(1);
  for (const char* item : {"SJ_PopupItem_JobHold", "SJ_PopupItem_SubItem_JobOwner", "SJ_PopupItem_CopyJob"}) {
    // Hidden again before each item, so that a panel left open by the one before cannot pass for
    // this one's.
    KavoSecurity_Install(*f)->Security_Panel_Hide();
    Item(item)->trigger();
    EXPECT_TRUE(KavoSecurity_Install(*f)->Security_Panel->isVisible()) << item;
    EXPECT_TRUE(KavoSecurity_Install(*f)->Security_Panel_Status->text().contains("Logon required")) << item;
    EXPECT_FALSE(P().Main_RzPanel_Confirm->isVisible());
    EXPECT_FALSE(P().Main_RzPanel_ChangeOne->isVisible());
    EXPECT_FALSE(a->Job.Main_RzPanel_CopyJob->isVisible());
  }
  sv->DrillDown("SC_PopupItem_CollectorStartClick", {"15", "$SPLS", "$S"});
  f->Change_Page(48, 1);
  sv->SV_RzComboBox_Spooler->setEditText("$SPLS");
  sv->SV_Edit_Job->setText("12");
  sv->SV_RzButton_Connect->click();
  EXPECT_TRUE(sent.isEmpty());
}

// ------------------------------------------------------------ copy

TEST_F(SpoolActions, CopyPanelRulesAndDeleteOnlyAfterAGoodCopy) {
  // The job's owner is given because the panel must offer it as the user of the copy.
  Jobs({Job("00012", "ALICE.A")});
  TKavoJobPanels& j = a->Job;
  Menu(1);
  Item("SJ_PopupItem_CopyJob")->trigger();
  ASSERT_TRUE(j.Main_RzPanel_CopyJob->isVisible());
  EXPECT_EQ(j.Main_RzPanel_CopyJob->Caption(), "Make Copy of Job #12 to:");
  EXPECT_EQ(j.Main_Edit_CopyJobUserID->text(), "ALICE.A");
  // A copy needs a collector, so the button stays off while the box is empty.
  j.Main_RzComboBox_CopyJobCollector->setEditText("");
  EXPECT_FALSE(j.Main_RzButton_CopyJob->isEnabled());
  // A partial copy never deletes the original.
  j.Main_RzCheckBox_CopyJobDelete->setChecked(true);
  // The order matters: delete is ticked first, to show that limiting the pages takes an existing
  // tick away and does not just block a new one.
  j.Main_RzCheckBox_LimitPages->setChecked(true);
  EXPECT_FALSE(j.Main_RzCheckBox_CopyJobDelete->isChecked());
  EXPECT_FALSE(j.Main_RzCheckBox_CopyJobDelete->isEnabled());
  EXPECT_TRUE(j.Main_RzCheckBox_CopyJobDelete->toolTip().contains("Limit Pages"));
  j.Main_RzCheckBox_LimitPages->setChecked(false);
  EXPECT_TRUE(j.Main_RzCheckBox_CopyJobDelete->isEnabled());

  // The collector list, fullest first; a click picks the collector.
  j.Main_Button_Collectors->click();
  ASSERT_EQ(Sent(225).size(), 1);
  const QByteArray req = Sent(225)[0];
  EXPECT_EQ(req.mid(200, 16), "*       *       ");
  using namespace L225;
  // The percentage is text of the form "012.50", as the server sends it.
  auto col = [](const char* name, const char* code, const char* pct) {
    return Fields{{&COLLECTOR, name}, {&STATE_CODE, code}, {&STATE, "ACTIVE"}, {&PERCENT_FULL, pct}};
  };
  Reply(Block(req, LENGTH, col("$S", "01", "012.50"), true));
  Reply(Block(req, LENGTH, col("$S2", "01", "099.90"), false));
  Reply(Block(req, LENGTH, col("$S3", "09", "040.00"), false));
  Reply(Block(req, LENGTH, {}, false, '2'));
  // The blocks came in as 12.50, 99.90 and 40.00, so the rows must read $S2, $S3, $S. The panel is
  // widened to make room for the grid.
  QTableWidget* g = j.SCC_StringAlignGrid;
  ASSERT_EQ(g->rowCount(), 3);
  EXPECT_TRUE(g->isVisible());
  EXPECT_EQ(j.Main_RzPanel_CopyJob->width(), j.WideWidth());
  EXPECT_EQ(g->item(0, 0)->text().trimmed(), "$S2");
  EXPECT_EQ(g->item(1, 0)->text().trimmed(), "$S3");
  EXPECT_EQ(g->item(0, 2)->text(), " 99.90%");
  // Two separate reasons give red: $S2 for its 99.90 percent, $S3 at 40 percent for its state code
  // 09. $S at 12.50 with code 01 has neither and stays black.
  EXPECT_EQ(g->item(0, 0)->foreground().color(), QColor(Qt::red));  // above 99
  EXPECT_EQ(g->item(1, 1)->foreground().color(), QColor(Qt::red));  // state 9
  EXPECT_EQ(g->item(2, 0)->foreground().color(), QColor(Qt::black));
  // The bar takes the whole percent and drops the fraction: 99.90 gives 99, not 100.
  EXPECT_EQ(TKavoSccBarDelegate::Percent(g->item(0, 2)->text()), 99);
  // The row counts from 0, so 1 is $S3. The click also closes the list, which brings the panel
  // back to its narrow width.
  j.SCC_StringAlignGridMouseDown(1);
  EXPECT_EQ(j.Main_RzComboBox_CopyJobCollector->currentText(), "$S3");
  EXPECT_EQ(j.Main_RzPanel_CopyJob->width(), j.NarrowWidth());
  EXPECT_TRUE(j.Main_RzButton_CopyJob->isEnabled());

  j.Main_RzCheckBox_CopyJobDelete->setChecked(true);
  sent.clear();
  j.Main_RzButton_CopyJob->click();
  P().Main_RzButton_ChangeSingle->click();
  ASSERT_EQ(Sent(239).size(), 1);
  EXPECT_EQ(Sent(239)[0].mid(295, 3), "$S3");
  // The delete may not go out along with the copy: until the server has answered, the original may
  // be the one copy there is.
  EXPECT_TRUE(Sent(231).isEmpty());
  EXPECT_TRUE(lists->Screen("SJ")->Panel_Status->text().contains("and then delete original"));
  // A refused copy deletes nothing.
  Reply(Refused(Sent(239)[0], "Collector full"));
  EXPECT_TRUE(Sent(231).isEmpty());
  // A good copy deletes the original, then the list is asked for.
  sent.clear();
  // The refusal ended the first attempt, so the panel is opened and filled in once more.
  Menu(1);
  Item("SJ_PopupItem_CopyJob")->trigger();
  j.Main_RzComboBox_CopyJobCollector->setEditText("$S3");
  j.Main_RzCheckBox_CopyJobDelete->setChecked(true);
  j.Main_RzButton_CopyJob->click();
  P().Main_RzButton_ChangeSingle->click();
  Reply(Ok(Sent(239)[0]));
  ASSERT_EQ(Sent(231).size(), 1);
  // The 'T' at 213 right after the job number is action 1 of the job alter, the delete.
  EXPECT_EQ(Sent(231)[0].mid(208, 6), "00012T");
  Reply(Ok(Sent(231)[0]));
  EXPECT_GE(Sent(227).size(), 1);

  // Marked jobs copied with delete: the reply of a delete does not ask for
  // the list while the walk goes on (a new list would drop the marks).
  Jobs({Job("00012"), Job("00013")});
  // Two chains now run side by side. The good reply to the copy of job 12 sends two messages, the
  // delete of 12 and the copy of 13. sent is not cleared from here on, so the counts are totals:
  // one 231 and two 239.
  Mark(1);
  Mark(2);
  Menu(1);
  Item("SJ_PopupItem_CopyJob")->trigger();
  j.Main_RzComboBox_CopyJobCollector->setEditText("$S3");
  j.Main_RzCheckBox_CopyJobDelete->setChecked(true);
  j.Main_RzButton_CopyJob->click();
  P().Main_RzButton_ChangeAll->click();
  ASSERT_EQ(Sent(239).size(), 1);
  EXPECT_EQ(Sent(239)[0].mid(208, 5), "00012");
  Reply(Ok(Sent(239)[0]));
  ASSERT_EQ(Sent(231).size(), 1);  // the delete of job 12
  ASSERT_EQ(Sent(239).size(), 2);  // and the copy of job 13
  EXPECT_EQ(Sent(239)[1].mid(208, 5), "00013");
  // The delete of job 12 is answered while the copy of job 13 is still out. One mark is left, and
  // no list may be asked for yet.
  Reply(Ok(Sent(231)[0]));
  EXPECT_TRUE(Sent(227).isEmpty());
  EXPECT_EQ(a->MarkedCount(), 1);
  Reply(Ok(Sent(239)[1]));
  ASSERT_EQ(Sent(231).size(), 2);
  EXPECT_EQ(Sent(231)[1].mid(208, 6), "00013T");
  // With the last delete answered and no mark left, the list is asked for exactly once.
  Reply(Ok(Sent(231)[1]));
  EXPECT_EQ(Sent(227).size(), 1);
  EXPECT_EQ(a->MarkedCount(), 0);
}

TEST_F(SpoolActions, CollectorDeviceAndPrintAltersAskForTheirListAgain) {
  struct Case {
    // Code is the alter request, List the list request that must follow it, and Page the screen
    // the item belongs to.
    const char* Member;
    int Action, Code, List, Page;
  };
  for (const Case& c : {Case{"SC_PopupItem_CollectorStartClick", 15, 234, 225, 43},
                        Case{"SC_PopupItem_CollectorDrainClick", 16, 234, 225, 43},
                        Case{"SD_PopupItem_DeviceDrainClick", 18, 232, 226, 44},
                        Case{"SP_PopupItem_PrintStartClick", 19, 233, 229, 47}}) {
    SCOPED_TRACE(c.Member);
    // The menu is on the screen's grid, shown.
    f->Change_Page(c.Page, 1);
    QApplication::processEvents();
    sent.clear();
    // The three arguments are action, spooler and object name, all as text. The item is called
    // through the "SV" screen, whichever page it belongs to.
    f->ScreenFor("SV").DrillDown(c.Member, {QString::number(c.Action), "$SPLS", "$OBJ"});
    ASSERT_TRUE(P().Main_RzPanel_Confirm->isVisible());
    EXPECT_FALSE(P().Main_RzButton_ChangeAll->isEnabled());
    EXPECT_TRUE(P().Main_RzButton_ChangeSingle->text().endsWith(" $OBJ"));
    P().Main_RzButton_ChangeSingle->click();
    ASSERT_EQ(Sent(c.Code).size(), 1);
    Reply(Ok(Sent(c.Code)[0]));
    EXPECT_EQ(Sent(c.List).size(), 1);
    // Cleared so that the list request of the good pass cannot hide one wrongly sent after the
    // refusal.
    sent.clear();
    f->ScreenFor("SV").DrillDown(c.Member, {QString::number(c.Action), "$SPLS", "$OBJ"});
    P().Main_RzButton_ChangeSingle->click();
    Reply(Refused(Sent(c.Code)[0], "Not allowed"));
    EXPECT_TRUE(Sent(c.List).isEmpty());
  }
}

// ------------------------------------------------------------ View Job

class ViewJob : public SpoolActions {
 protected:
  // A job of two pages: print lines, a set-mode and a control record, and
  // the page eject between the pages.
  QByteArray Download() {
    // Loads the viewer by its own Connect button and answers with six records. The text starts at
    // byte 301; 284 holds the record's page, 294 its kind and 295 whether the page ends there.
    // Kind '2' is a print line, '3' a control and '4' a set-mode record.
    f->Change_Page(48, 1);
    sv->SV_RzComboBox_Spooler->setEditText("$SPLS");
    sv->SV_Edit_Job->setText("12");
    sent.clear();
    sv->SV_RzButton_Connect->click();
    // ASSERT cannot be used in a function that returns a value, so the empty case is left by hand
    // before the first message is read.
    EXPECT_EQ(Sent(230).size(), 1);
    if (Sent(230).isEmpty()) return {};
    const QByteArray req = Sent(230)[0];
    struct Rec {
      int Page;
      char Kind, Eject;
      const char* Text;
    };
    const Rec recs[] = {{1, '2', 'F', "PAGE ONE first line"}, {1, '4', 'F', ">*Setmode*  Function     6  Param1     0  Param2     0<"},
                        {1, '2', 'F', "second line of the job"},
                        {1, '3', 'T', ">*Control*  Operation 1  Param 0< (form feed)"},
                        {2, '3', 'F', ">*Control*  Operation 2  Param 3<"}, {2, '2', 'F', "PAGE TWO line"}};
    bool first = true;
    for (const Rec& r : recs) {
      // The block's length varies with its text: 301 bytes before it, then the text and one byte
      // more.
      QByteArray b = TKavoFakeServer::ReplyBlock(req, 301 + int(strlen(r.Text)) + 1, 200, '0', '0');
      b[37] = first ? 'T' : 'F';
      first = false;
      b.replace(274, 10, "0000000002");
      b.replace(284, 10, QByteArray::number(r.Page).rightJustified(10, '0'));
      b[294] = r.Kind;
      b[295] = r.Eject;
      b.replace(301, int(strlen(r.Text)), r.Text);
      b[b.size() - 1] = ' ';  // the server's blank after the text, no end mark
      Reply(b);
    }
    // The closing block has no text at all and must not add a line.
    Reply(TKavoFakeServer::ReplyBlock(req, 301, 200, '0', '2'));
    return req;
  }
};

TEST_F(ViewJob, PrintLinesWithFormFeedsOrEveryRecordWithControls) {
  Download();
  TKavoTextGrid* g = sv->SV_StringAlignGrid;
  // Six records become four lines: three print lines, and ">*FormFeed*<" in place of the control
  // record with the eject flag. The set-mode record and the other control record leave nothing.
  EXPECT_EQ(g->Lines(), (QStringList{"PAGE ONE first line", "second line of the job", ">*FormFeed*<", "PAGE TWO line"}));
  // The grid has one row more than it has lines, 5 for 4 and 7 for 6 below, and the count shown
  // leaves it out. Cell(3) is the fourth record, so the extra row is not at the top.
  EXPECT_EQ(g->RowCount(), 5);
  EXPECT_EQ(sv->SV_Panel_Count->text(), "4 ");
  EXPECT_TRUE(g->isVisible());
  EXPECT_TRUE(sv->SV_Button_ExportTools->isEnabled());
  sv->SV_RzCheckBox_Ctrl->setChecked(true);
  Download();
  EXPECT_EQ(g->RowCount(), 7);
  EXPECT_EQ(g->Cell(3), ">*Control*  Operation 1  Param 0< (form feed)");
  EXPECT_EQ(sv->SV_Panel_Count->text(), "6 ");
}

TEST_F(ViewJob, SearchCountsAndStepsFontStaysInRangeClipboardExportAndMail) {
  Download();
  TKavoTextGrid* g = sv->SV_StringAlignGrid;
  sv->SV_Edit_Search->setText(" page ");
  EXPECT_TRUE(sv->SV_BitBtn_Forward->isEnabled());
  sv->SV_Button_SearchClick();
  EXPECT_EQ(sv->SV_Panel_Found->text(), "2");
  EXPECT_TRUE(g->IsMatch(0));
  EXPECT_TRUE(g->IsMatch(3));
  EXPECT_FALSE(g->IsMatch(1));
  EXPECT_EQ(g->model()->data(g->model()->index(3, 0), Qt::ForegroundRole).value<QColor>(), QColor(Qt::blue));
  // A search without a hit must show 0, not the old 2, and leave the view at the top.
  sv->SV_Edit_Search->setText("nothing such");
  sv->SV_Button_SearchClick();
  EXPECT_EQ(sv->SV_Panel_Found->text(), "0");
  EXPECT_EQ(g->TopRow(), 0);
  sv->SV_BitBtn_SearchClearClick();
  EXPECT_FALSE(sv->SV_Button_Search->isEnabled());

  // Twelve steps are more than the whole range holds, so the size has to stop at 16 on the way up
  // and at 8 on the way down.
  for (int i = 0; i < 12; ++i) sv->SV_Button_BiggerClick();
  EXPECT_EQ(g->FontSize(), 16);
  for (int i = 0; i < 12; ++i) sv->SV_Button_SmallerClick();
  EXPECT_EQ(g->FontSize(), 8);

  // With nothing selected the text is every line, each ended by CR LF, the last one too. Once a
  // row is selected, just that row is copied.
  EXPECT_EQ(g->ClipboardText(), "PAGE ONE first line\r\nsecond line of the job\r\n>*FormFeed*<\r\nPAGE TWO line\r\n");
  g->selectRow(1);
  sv->SV_PopupItem_CopytoClipboardClick();
  EXPECT_EQ(QApplication::clipboard()->text(), "second line of the job\r\n");

  QTemporaryDir dir;
  QString asked;
  // Stands in for the file dialog and notes the title and the proposed name, which carries the job
  // number from the viewer.
  sv->SaveFileName = [&](const QString& title, const QString& name, const QString&, const QString&) {
    asked = title + "|" + name;
    return dir.filePath("job.txt");
  };
  sv->SV_Button_ExportJobClick();
  EXPECT_EQ(asked, "Save to what FileName?|KAVO spooler job #12");
  QFile out(dir.filePath("job.txt"));
  // Opened without the Text flag, so the CR LF pairs are compared as they are on disk.
  ASSERT_TRUE(out.open(QIODevice::ReadOnly));
  EXPECT_EQ(out.readAll(), "PAGE ONE first line\r\nsecond line of the job\r\n>*FormFeed*<\r\nPAGE TWO line\r\n");
  sv->SaveFileName = [&](const QString&, const QString&, const QString&, const QString&) {
    // The folder does not exist, so the file cannot be created. The error is shown in red and the
    // loaded job must stay in the grid.
    return dir.filePath("no/such/folder/job.txt");
  };
  sv->SV_Button_ExportJobClick();
  EXPECT_TRUE(sv->SV_Panel_Status->text().contains("Export Failed"));
  EXPECT_EQ(sv->SV_Panel_Status->palette().color(QPalette::WindowText), QColor(Qt::red));
  EXPECT_EQ(g->RowCount(), 5);

  QList<KavoMailMessage> mails;
  sv->Mail.Sender = [&](const KavoMailMessage& m) {
    mails << m;
    return true;
  };
  // The message takes its lines from the grid; recipient and subject are left blank.
  sv->SV_Button_EMailClick();
  ASSERT_EQ(mails.size(), 1);
  EXPECT_EQ(mails[0].Lines, g->Lines());
  EXPECT_TRUE(mails[0].To.isEmpty());
  EXPECT_TRUE(mails[0].Subject.isEmpty());
}

TEST_F(ViewJob, PrintGivesAPagePerJobPageWithoutTheControlLines) {
  // Control lines are switched on so that the grid really holds them; otherwise their absence from
  // the paper would prove nothing.
  sv->SV_RzCheckBox_Ctrl->setChecked(true);
  Download();
  QTemporaryDir dir;
  const QString pdf = dir.filePath("job.pdf");
  bool landscape = false;
  // Stands in for the print dialog. The orientation is read here, so landscape must be set before
  // the user is asked. The output then goes to a PDF file instead of a device.
  sv->AskPrinter = [&](QPrinter& p) {
    landscape = p.pageLayout().orientation() == QPageLayout::Landscape;
    p.setOutputFormat(QPrinter::PdfFormat);
    p.setOutputFileName(pdf);
    return true;
  };
  sv->SV_Button_PrintClick();
  EXPECT_TRUE(landscape);
  QProcess pt;
  // The test needs the pdftotext program; if it cannot be started, the wait below returns false
  // and the test fails. "-" sends the text to standard output.
  pt.start("pdftotext", {"-layout", pdf, "-"});
  ASSERT_TRUE(pt.waitForFinished(20000));
  const QString text = QString::fromUtf8(pt.readAllStandardOutput());
  // pdftotext ends each page with a form feed, so the empty piece after the last one is skipped
  // before the pages are counted.
  const QStringList pages = text.split('\f', Qt::SkipEmptyParts);
  ASSERT_EQ(pages.size(), 2) << text.toStdString();
  EXPECT_TRUE(pages[0].contains("PAGE ONE first line"));
  EXPECT_TRUE(pages[0].contains("second line of the job"));
  EXPECT_TRUE(pages[1].contains("PAGE TWO line"));
  EXPECT_FALSE(text.contains("Control"));
  EXPECT_FALSE(text.contains("Setmode"));
  // No printer installed: nothing happens.
  sv->AskPrinter = [](QPrinter&) { return false; };
  sv->SV_Button_PrintClick();
}

TEST_F(ViewJob, AnInvalidJobNumberShowsInRedAndSendsNothing) {
  f->Change_Page(48, 1);
  // The spooler name is good in each round, so the job number is the cause. "12a" shows that
  // leading digits are not enough.
  for (const char* job : {"", "x", "-1", "12a"}) {
    sent.clear();
    sv->SV_RzComboBox_Spooler->setEditText("$SPLS");
    sv->SV_Edit_Job->setText(job);
    sv->SV_RzButton_Connect->click();
    EXPECT_TRUE(sent.isEmpty()) << job;
    EXPECT_EQ(sv->SV_Panel_Status->text(), " Invalid Spooler Name or Job Number");
    EXPECT_EQ(sv->SV_Panel_Status->palette().color(QPalette::WindowText), QColor(Qt::red));
  }
}

TEST_F(ViewJob, TheSpoolerListLeavesItsFirstSpoolerShownSoAJobNumberAloneIsARequest) {
  // The node's spooler list, as it comes after the handshake.
  sent.clear();
  lists->Request_SS_Names();
  ASSERT_FALSE(Sent(326).isEmpty());
  // The last request is the one answered, in case more than one was sent by then.
  const QByteArray req = Sent(326).last();
  Reply(Block(req, L326::LENGTH, {{&L326::PROCESS_NAME, "$SPLS"}}, true));
  Reply(Block(req, L326::LENGTH, {}, false, '2'));
  f->Change_Page(48, 1);
  EXPECT_EQ(sv->SV_RzComboBox_Spooler->currentText(), "$SPLS");
  // The second pass presses Clear first: that must leave the spooler in its box, so that typing a
  // job number is again enough.
  for (bool cleared : {false, true}) {
    if (cleared) sv->SV_Button_ClearClick();
    EXPECT_EQ(sv->SV_RzComboBox_Spooler->currentText(), "$SPLS") << cleared;
    sv->SV_Edit_Job->setText("12");
    sent.clear();
    sv->SV_RzButton_Connect->click();
    EXPECT_NE(sv->SV_Panel_Status->text(), " Invalid Spooler Name or Job Number") << cleared;
    ASSERT_EQ(Sent(230).size(), 1) << cleared;
    EXPECT_EQ(Sent(230)[0].mid(200, 13), "$SPLS   00012");
    // Answered so that no download is still out when the second pass presses Connect.
    Reply(Ok(Sent(230)[0]));
  }
}

TEST_F(ViewJob, TheJobScreensDisplayItemOpensTheViewerWithTheClickedJob) {
  Jobs({Job("00012"), Job("00013")});
  // Row 2 is job 13. The item must change to page 48 and send the download itself, with spooler
  // and job taken from the clicked row and no press of Connect.
  Menu(2);
  sent.clear();
  Item("SJ_PopupItem_JobDisplay")->trigger();
  EXPECT_EQ(f->G_Current_Page, 48);
  ASSERT_EQ(Sent(230).size(), 1);
  EXPECT_EQ(Sent(230)[0].mid(200, 13), "$SPLS   00013");
}

}  // namespace
