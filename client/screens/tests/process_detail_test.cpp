// The Process Detail screen in the window against reply blocks written
// through the server's reply layouts: the two header requests and the
// sub-grid requests that follow the first 217 reply (one table of cases
// over the device types), "Get it", the Simple View, every label of the 217
// and 325 field tables, Rated without a new request, short and faulty blocks,
// the layout arithmetic and the short OSS path's path panel.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <cmath>

#include "client/grid/kavo_frame.h"
#include "client/main/tests/kavo_env.h"
#include "client/net/kavo_msgctrl.h"
#include "client/screens/kavo_files_screens.h"
#include "client/screens/kavo_process_detail.h"
#include "client/screens/kavo_screens.h"
#include "client/screens/kavo_screens_install.h"
#include "client/views/kavo_views.h"
#include "server/wire/layouts/wire_layouts.h"
#include "testing/fakeserver/kavo_fake_server.h"

namespace {

using FieldValues = std::vector<std::pair<const WIRE_FIELD*, QByteArray>>;

// A reply block of the request's layout with the named fields set (texts
// blank-padded, numbers zero-padded).
QByteArray Block(const QByteArray& req, const WIRE_LAYOUT& l, const FieldValues& v, bool first = true,
                 char stream = '0') {
  // ReplyBlock() builds the frame of the answer from the request itself, so a reply matches the
  // stream that asked for it only if req is the very block the screen sent. The tests therefore
  // keep the captured request and don't make one up.
  QByteArray r = TKavoFakeServer::ReplyBlock(req, l.length, l.resend, '0', stream);
  // Byte 37 marks the first block of an answer: 'T' there, 'F' on the blocks that follow it.
  r[37] = first ? 'T' : 'F';
  // Values go in by order of the list, so a field named twice keeps its last value. The edge-case
  // test uses this: it appends its changes to Proc() instead of editing it.
  for (const auto& [f, value] : v) {
    // Cutting to the field's width first and padding to it afterwards makes x exactly as wide as
    // the field. The replace below then neither moves the later fields nor changes the block's
    // length.
    QByteArray x = value.left(f->width);
    // For a number field "77" becomes zeros followed by 77, and an empty value becomes all zeros.
    // Any other format is filled with blanks on the right, so an empty text is a blank field, and
    // decimals have to bring their own leading zeros.
    x = f->format == 'N' ? x.rightJustified(f->width, '0') : x.leftJustified(f->width, ' ');
    r.replace(f->offset, f->width, x);
  }
  return r;
}

// The request code stands in six digits at bytes 12 to 17. Text that is no number gives 0, which
// matches none of the codes tested here.
int CodeOf(const QByteArray& m) { return m.mid(12, 6).toInt(); }
QByteArray Trim(const QByteArray& m, int off, int w) { return m.mid(off, w).trimmed(); }

// A complete 217 record of one running process; cls picks the device type the screen branches on.
// HANDLE_CPU and HANDLE_PIN are left out on purpose of the list, so the backup label is expected
// to read " None ".
FieldValues Proc(const QByteArray& cls) {
  using namespace L217;
  return {{&CPU, "02"},         {&PIN, "00134"},        {&NAME, "$TEST"},       {&CLASS, cls},
          {&PRIORITY, "00150"}, {&INITIAL_PRIORITY, "00149"}, {&ACCESS_ID, "OPER.ONE"},
          {&OBJECT, "$DATA.PROGS.TESTER"}, {&PROCESS_TYPE, "1"}, {&STATE_TEXT, "RUNNABLE"},
          {&STATE_CODE, "01"},  {&WAIT_STATE, "LDN"},   {&STOP_MODE, "ANY"},        {&LOGIN, "oper"},
          {&PFS_CURRENT, "0000123456"}, {&PFS_HIGH, "0000234567"}, {&MEMORY_BYTES, "12345678"},
          {&CREATED, "20260102030405000000"}, {&JOB_ANCESTOR, "$JOB"}, {&JOB_ID, "00042"},
          {&PRIVILEGED, "F"},   {&READY, "T"},          {&FAULTING, "F"}};
}

// Runs the real window with its sender replaced: requests pile up in sent, and a test answers them
// by passing blocks to Reply(). Nothing arrives by itself, so each test decides the order in which
// answers come.
class ProcessDetail : public ::testing::Test {
 protected:
  // A fatal failure in here makes gtest skip the test body, so the tests may use f and mp without
  // checking them again.
  void SetUp() override {
    f = StartKavo();
    ASSERT_TRUE(f->Started());
    KavoScreens_Install(*f);
    mp = f->findChild<TKavoProcessDetailScreen*>("KavoProcessDetailScreen");
    ASSERT_NE(mp, nullptr);
    // Set before the page is opened, so a request sent by merely opening it would be recorded too.
    // The first test counts exactly two requests without clearing the list, and so also shows that
    // opening the page sends none.
    f->Session().MsgCtrl().SetSender([this](const QByteArray& m) {
      sent << m;
      return true;
    });
    f->resize(1000, 700);
    f->show();
    f->Change_Page(16, 1);
    QApplication::processEvents();
  }
  // Hands the block to the message control as if it had come in from the server; the labels and
  // grids are checked straight after it returns, with no event loop turn between.
  void Reply(const QByteArray& b) { f->Session().MsgCtrl().UT_MsgCtrl_Check(b); }
  QList<QByteArray> Sent(int code) const {
    QList<QByteArray> r;
    for (const QByteArray& m : sent)
      if (CodeOf(m) == code) r << m;
    return r;
  }
  // The button is both Request and Stop, so this starts a request only while none is running. A
  // test that asks a second time has to go through MP_Button_ClearClick() first.
  void RequestFor(const QString& name) {
    mp->MP_RzComboBox_Name->setEditText(name);
    mp->MP_RzButton_Connect->click();
  }
  // An unknown name yields a text that can't equal an expected value, so a misspelt or missing
  // label fails with its name in the message instead of crashing the test on a null pointer.
  QString Label(const QString& n) const { return mp->L(n) ? mp->L(n)->text() : QString("<no label " + n + ">"); }
  QTabWidget* Files() const { return mp->MP_dxPageControl_Files; }
  bool TabShown(const char* code) const { return Files()->isTabVisible(Files()->indexOf(mp->Sub(code)->Sheet)); }

  KavoHome home;
  std::unique_ptr<TForm_KAVO> f;
  TKavoProcessDetailScreen* mp = nullptr;
  QList<QByteArray> sent;
};

TEST_F(ProcessDetail, RequestSendsBothHeaderRequestsAtOnceInTheirDetailForms) {
  // Typed in lower case here, while both requests must carry "$TEST": the name is put in upper
  // case before it is sent.
  RequestFor("$test");
  ASSERT_EQ(sent.size(), 2);
  const QByteArray a = sent[0], b = sent[1];
  EXPECT_EQ(CodeOf(a), 217);
  // The length is fixed first since the offsets below count from the start: the name takes 17
  // bytes from 370 to 386, and the closing '<' is the last byte, 409.
  ASSERT_EQ(a.size(), 410);
  EXPECT_EQ(a[369], 'T');
  EXPECT_EQ(a.mid(370, 17), QByteArray("$TEST").leftJustified(17, ' '));
  EXPECT_EQ(a[409], '<');
  EXPECT_EQ(CodeOf(b), 325);
  ASSERT_EQ(b.size(), 666);
  EXPECT_EQ(b[201], '3');
  EXPECT_EQ(b[202], 'T');
  // The name field of this form is 400 bytes wide, 223 to 622, so the '1' checked next is the byte
  // right behind it.
  EXPECT_EQ(Trim(b, 223, 400), "$TEST");
  EXPECT_EQ(b[623], '1');
  EXPECT_EQ(b[665], '<');
  // State 1 is a running request; after Stop the same control reads 2, as the Simple View test
  // checks.
  EXPECT_EQ(f->CtrlOf("MP").State, 1);
  EXPECT_EQ(mp->MP_RzButton_Connect->text(), "Stop");
  // The options are fixed while the screen has a request.
  EXPECT_FALSE(mp->MP_RzCheckBox_Simple->isEnabled());
}

// One row per device class: what the first 217 reply must set off and which of the two optional
// tabs it must show.
struct DevCase {
  const char* Class;
  std::vector<int> Codes;       // the sub-grid requests, in order
  const char* OpenListName;     // the name of 322 / the first 323
  bool SqlTab, DiskTab;
};

TEST_F(ProcessDetail, TheFirstHeaderReplyBranchesOnTheDeviceType) {
  // Class 02 asks for open files under "$* (name)" and class 03 under the plain name, with the
  // disk entity request 320 added at the end. Class 04 sends nothing further, but still shows the
  // SQL tab.
  const DevCase cases[] = {
      {"02", {323, 323, 322}, "$* ($TEST)", true, false},
      {"03", {323, 323, 322, 320}, "$TEST", false, true},
      {"04", {}, "", true, false},
  };
  for (const DevCase& c : cases) {
    SCOPED_TRACE(c.Class);
    // The screen still holds the request of the case before. Without this the click in
    // RequestFor() would act on that one, and sent[0] would not be a new header request.
    mp->MP_Button_ClearClick();
    sent.clear();
    RequestFor("$TEST");
    // A copy, because the list is emptied on the next line so that it then holds nothing but what
    // the reply sets off.
    const QByteArray req = sent[0];
    sent.clear();
    Reply(Block(req, L217::LAYOUT, Proc(c.Class)));
    std::vector<int> codes;
    for (const QByteArray& m : sent) codes.push_back(CodeOf(m));
    // Compares the whole list, so a missing, extra or reordered request fails. The order matters
    // below, where sent[0] to sent[3] are taken by position.
    EXPECT_EQ(codes, c.Codes);
    for (const QByteArray& m : sent) {
      // Byte 201 is '2' in the sub-grid requests, where the 325 header request has '3'.
      EXPECT_EQ(m[201], '2');
      EXPECT_EQ(m[m.size() - 1], '<');
    }
    if (!c.Codes.empty()) {
      EXPECT_EQ(Trim(sent[0], 203, 400), c.OpenListName);  // files it has open
      EXPECT_EQ(Trim(sent[1], 203, 400), "$TEST");         // opened by: always the plain name
      EXPECT_EQ(Trim(sent[2], 203, 400), c.OpenListName);  // its disk opens
      EXPECT_EQ(sent[0].size(), 644);
    }
    // Four codes occur in the class 03 row alone, so this is the disk case. Its fourth request is
    // two bytes longer than the 644 of the first, and byte 603 is the one just behind the 400-byte
    // name that starts at 203.
    if (c.Codes.size() == 4) {
      EXPECT_EQ(sent[3].size(), 646);
      EXPECT_EQ(sent[3][603], 'F');
      EXPECT_EQ(Files()->tabText(Files()->indexOf(mp->Sub("MPDE")->Sheet)), "*Disk Entity");
    }
    EXPECT_EQ(TabShown("MPSQS"), c.SqlTab);
    EXPECT_EQ(TabShown("MPDE"), c.DiskTab);
    // Later header replies send no sub-grid request again.
    sent.clear();
    // The same block once more, still flagged as a first block, so it is the screen's own state
    // and not the flag that holds back a second round of requests.
    Reply(Block(req, L217::LAYOUT, Proc(c.Class)));
    EXPECT_TRUE(sent.isEmpty());
  }
}

TEST_F(ProcessDetail, GetItOnTheSqlTabSendsAtOnceAndUncheckingStopsOnlyThatStream) {
  RequestFor("$TEST");
  Reply(Block(sent[0], L217::LAYOUT, Proc("02")));
  sent.clear();
  TKavoProcessDetailScreen::SubGrid& sqs = *mp->Sub("MPSQS");
  // The SQL request is not among those the first reply sends: the tab is shown for class 02, but
  // its box starts unchecked.
  EXPECT_FALSE(sqs.GetIt->isChecked());
  sqs.GetIt->setChecked(true);
  ASSERT_EQ(sent.size(), 1);
  EXPECT_EQ(CodeOf(sent[0]), 324);
  EXPECT_EQ(Trim(sent[0], 203, 400), "$TEST");
  EXPECT_EQ(Files()->tabText(Files()->indexOf(sqs.Sheet)), "*SQL Statements");
  // A control's Id is filled while its stream runs and empty once it is stopped; the checks below
  // read the state of the other streams the same way.
  EXPECT_FALSE(f->CtrlOf("MP_SS").Id.isEmpty());
  // Kept to compare with afterwards: an unchanged Id shows that the files stream was neither
  // stopped nor started anew.
  const QString fe = f->CtrlOf("MPFE").Id;
  sqs.GetIt->setChecked(false);
  EXPECT_TRUE(f->CtrlOf("MP_SS").Id.isEmpty());
  EXPECT_EQ(Files()->tabText(Files()->indexOf(sqs.Sheet)), "SQL Statements");
  EXPECT_EQ(f->CtrlOf("MPFE").Id, fe);
  EXPECT_FALSE(f->CtrlOf("MP").Id.isEmpty());
}

TEST_F(ProcessDetail, SubGridAnswersFillTheirGridsThroughTheListFramework) {
  RequestFor("$TEST");
  Reply(Block(sent[0], L217::LAYOUT, Proc("02")));
  // Two 323 requests go out, and the first is the one for the files the process has open, which
  // feeds MPFE. value(0) gives an empty block if there is none, and the check after it ends the
  // test.
  const QByteArray fe = Sent(323).value(0);
  ASSERT_FALSE(fe.isEmpty());
  Reply(Block(fe, L323::LAYOUT, {{&L323::FILE_NAME, "$DATA.SUB.ONE"}}, true));
  Reply(Block(fe, L323::LAYOUT, {{&L323::FILE_NAME, "$DATA.SUB.TWO"}}, false));
  // Stream '2' closes the answer and carries no record, so the count stays at two and the status
  // line changes to "data collected".
  Reply(Block(fe, L323::LAYOUT, {}, false, '2'));
  TKavoListScreen& l = *mp->Sub("MPFE")->List;
  EXPECT_EQ(f->Views().Rec_Count("MPFE"), 2);
  EXPECT_EQ(l.CellText(1, 0) + " " + l.CellText(2, 0), "$DATA.SUB.ONE $DATA.SUB.TWO");
  EXPECT_TRUE(l.Panel_Status->text().startsWith(" data collected "));
}

TEST_F(ProcessDetail, SimpleViewTakesEffectAtTheNextRequestWithItsOneGrid) {
  // Has to come before the request, since the box is disabled while one runs.
  mp->MP_RzCheckBox_Simple->setChecked(true);
  EXPECT_TRUE(mp->MP_GroupBox_Simple->isVisible());
  EXPECT_FALSE(mp->MP_RzPanel_Complex->isVisible());
  RequestFor("$TEST");
  ASSERT_EQ(sent.size(), 2);
  const QByteArray h = sent[0], e = sent[1];
  sent.clear();
  Reply(Block(h, L217::LAYOUT, Proc("02")));
  ASSERT_EQ(sent.size(), 1);
  EXPECT_EQ(CodeOf(sent[0]), 323);
  EXPECT_EQ(Trim(sent[0], 203, 400), "$* ($TEST)");
  // Rated and raw differ on purpose: "1,234.5" can come from the rate field alone, while a label
  // bound to the count would show 77. Leading zeros and trailing blanks must be gone.
  Reply(Block(e, L325::LAYOUT, {{&L325::DISPATCHES_RATE, "0001234.5  "}, {&L325::DISPATCHES, "77"}}));
  EXPECT_EQ(Label("MPS_RzLabel_dispatches"), "1,234.5");
  int simple = 0;
  // Simple is a flag, so the sum is the number of counters marked for the Simple View.
  for (const KavoMpCounter& c : KavoMpCounters()) simple += c.Simple;
  EXPECT_EQ(simple, 24);
  // Switching the view back takes effect at the next Request only.
  mp->MP_RzButton_Connect->click();  // stop
  EXPECT_EQ(f->CtrlOf("MP").State, 2);
  mp->MP_Button_ClearClick();
  mp->MP_RzCheckBox_Simple->setChecked(false);
  sent.clear();
  RequestFor("$TEST");
  Reply(Block(sent[0], L217::LAYOUT, Proc("02")));
  // Two 323 and one 322 are the class 02 set of the full view, so the view chosen before this
  // request decided it, not the one the screen was in.
  EXPECT_EQ(Sent(323).size(), 2);
  EXPECT_EQ(Sent(322).size(), 1);
}

// The value a field written by Value() shows under a conversion.
QByteArray Value(const WIRE_FIELD& f, int base) {
  // Each format is written at its field's full width, so Block() has nothing left to pad. A
  // decimal ends in one blank: base 1010 in a field of 11 gives "00001010.5 ".
  if (f.format == 'T') return ("X" + QByteArray::number(base)).leftJustified(f.width, ' ');
  if (f.format == 'N') return QByteArray::number(base).rightJustified(f.width, '0');
  return (QByteArray::number(base) + ".5").rightJustified(f.width - 1, '0') + ' ';
}
QString Grouped(int v) {
  QString d = QString::number(v), r;
  // A comma goes in wherever the digits still to come are a multiple of three: 1234000 has seven
  // digits, so commas fall before the second and the fifth, giving "1,234,000". Meant for values
  // of zero and up, as a minus sign would count as a digit.
  for (int i = 0; i < d.size(); ++i) {
    if (i > 0 && (d.size() - i) % 3 == 0) r += ',';
    r += d[i];
  }
  return r;
}
QString Expected(const WIRE_FIELD& f, KavoMpConv conv, int base) {
  // The counterpart of Value(): it rebuilds the shown text from the same base without using the
  // screen's own conversion code. A decimal of base 1010 under ZCPctBlank gives "1,010.5%", and
  // under ZPct "1010.5%". Text fields ignore the conversion.
  if (f.format == 'T') return "X" + QString::number(base);
  const bool comma = conv == KavoMpConv::ZC || conv == KavoMpConv::ZCPctBlank;
  QString t = comma ? Grouped(base) : QString::number(base);
  if (f.format == 'D') t += ".5";
  if (conv == KavoMpConv::ZPct || conv == KavoMpConv::ZPctBlank || conv == KavoMpConv::ZCPctBlank) t += "%";
  return t;
}

TEST_F(ProcessDetail, EveryLabelOfBothFieldTablesShowsTheValueWrittenThroughTheLayouts) {
  RequestFor("$TEST");
  const QByteArray h = sent[0], e = sent[1];
  // 325: a distinct value in every field of the table.
  FieldValues v;
  const auto& table = KavoMpCounters();
  for (size_t i = 0; i < table.size(); ++i) {
    const KavoMpCounter& c = table[i];
    // This one label joins two fields as "cpu,pin", so it can't take a single numbered value and
    // gets fixed ones.
    if (c.RatedConv == KavoMpConv::CpuPin) {
      v.push_back({&L325::ANCESTOR_CPU, "05"});
      v.push_back({&L325::ANCESTOR_PIN, "00077"});
      continue;
    }
    // Entry 3 gets 1030 as its rate and 1234003 as its count. As no two entries share a number, a
    // label bound to a neighbour's field, or to the rate in place of the count, shows up at once.
    v.push_back({c.Rated, Value(*c.Rated, 1000 + 10 * int(i))});
    if (c.Raw) v.push_back({c.Raw, Value(*c.Raw, 1234000 + int(i))});
  }
  v.push_back({&L325::PROGRAM_CODE_TYPE_TEXT, "TNS/R"});
  const QByteArray block = Block(e, L325::LAYOUT, v);
  Reply(block);
  // Counted after the reply, so that requests the reply itself may cause don't hide one sent by
  // the Rated box.
  const int before = int(sent.size());
  for (bool rated : {true, false}) {
    SCOPED_TRACE(rated ? "rated" : "raw");
    mp->MP_RzCheckBox_Rated->setChecked(rated);
    for (size_t i = 0; i < table.size(); ++i) {
      const KavoMpCounter& c = table[i];
      const QString label = "MP_RzLabel_" + QString(c.Stem);
      if (c.RatedConv == KavoMpConv::CpuPin) {
        EXPECT_EQ(Label(label), "05,00077");
        continue;
      }
      // A counter without a raw field goes on showing its rate when Rated is off.
      const bool raw = !rated && c.Raw;
      const QString want = raw ? Expected(*c.Raw, c.RawConv, 1234000 + int(i))
                               : Expected(*c.Rated, c.RatedConv, 1000 + 10 * int(i));
      EXPECT_EQ(Label(label), want) << label.toStdString();
    }
  }
  EXPECT_EQ(int(sent.size()), before);  // Rated redraws without a request
  EXPECT_EQ(Label("MP_RzLabel_CodeType"), "TNS/R");
  // The Simple View's 24 counters read the same fields.
  mp->MP_RzCheckBox_Rated->setChecked(true);
  // The request was made in the full view, so the Simple View's record is put in by hand and drawn
  // directly. Rated must be on again first, because the loop above leaves it off and the values
  // expected below are the rates.
  mp->Rec_MPS_Entity = block;
  mp->Display_MPSPE();
  for (size_t i = 0; i < table.size(); ++i) {
    if (!table[i].Simple) continue;
    EXPECT_EQ(Label("MPS_RzLabel_" + QString(table[i].Stem)),
              Expected(*table[i].Rated, table[i].RatedConv, 1000 + 10 * int(i)))
        << table[i].Stem;
  }

  // 217: the header labels.
  Reply(Block(h, L217::LAYOUT, Proc("02")));
  // Expected texts for the record from Proc(): zeros are stripped ("00150" to 150, "00042" to 42),
  // sizes are grouped, and "ANY" shrinks to A. The three flags keep their places, so with only
  // READY set the text is six blanks and an R.
  const std::pair<const char*, const char*> want[] = {
      {"MP_RzLabel_Process", "$TEST"},        {"MP_RzLabel_CpuPin", "02,00134"},
      {"MP_RzLabel_Pri", "150"},              {"MP_RzLabel_IPri", "149"},
      {"MP_RzLabel_PFR", "      R"},          {"MP_RzLabel_User", "OPER.ONE"},
      {"MP_RzLabel_login_name", "oper"},      {"MP_RzLabel_Obj", "$DATA.PROGS.TESTER"},
      {"MP_RzLabel_Guardian", "$DATA.PROGS.TESTER"}, {"MP_RzLabel_StopMode", "A"},
      {"MP_RzLabel_Wait", "LDN"},             {"MP_RzLabel_PState", "RUNNABLE"},
      {"MP_RzLabel_ProcType", "G"},           {"MP_RzLabel_BUCpuPin", " None "},
      {"MP_RzLabel_Memory", "12,345,678"},    {"MP_RzLabel_PFS_Used", "123,456"},
      {"MP_RzLabel_PFS_Max", "234,567"},      {"MP_RzLabel_jobid", "42"},
      {"MP_RzLabel_jobancestor", "$JOB"},
  };
  for (const auto& [n, t] : want) EXPECT_EQ(Label(n), t) << n;
  EXPECT_TRUE(Label("MP_RzLabel_StartTime").contains("03:04:05")) << Label("MP_RzLabel_StartTime").toStdString();
  // The record holds priority 150 against an initial 149, and the label is then bordered in red.
  EXPECT_EQ(mp->L("MP_RzLabel_Pri")->property("kavoBorder").toString(), QColor(Qt::red).name());
}

TEST_F(ProcessDetail, HeaderEdgeCasesAndFaultyBlocksShowTheirEmptyFormsWithoutReadingPastTheBlock) {
  RequestFor("$TEST");
  const QByteArray h = sent[0], e = sent[1];
  // An OSS program path of 51 characters, shown short in the Object label of an OSS process.
  const QByteArray path = "/" + QByteArray(50, 'p');
  // The 325 reply has to come first: the Object label of an OSS process takes its path from that
  // record when the next 217 reply is drawn. The blank percentage must show as nothing, while 0.3
  // must keep its zero before the point.
  Reply(Block(e, L325::LAYOUT,
              {{&L325::OSS_PATH_NAME, path}, {&L325::OSS_TERMINAL_WAIT_TIME_PCT, ""}, {&L325::CPU_BUSY_TIME_PCT, "0000000.3 "}}));
  EXPECT_EQ(Label("MP_RzLabel_oss_tty_wait_time"), "");
  EXPECT_EQ(Label("MP_RzLabel_cpu_busy_time"), "0.3%");
  FieldValues p = Proc("02");
  // With a blank name the Process label falls back to cpu and pin, "02,00134".
  p.push_back({&L217::NAME, ""});
  p.push_back({&L217::PROCESS_TYPE, "2"});
  p.push_back({&L217::HANDLE_CPU, "03"});
  p.push_back({&L217::HANDLE_PIN, "00045"});
  p.push_back({&L217::STATE_CODE, "03"});
  p.push_back({&L217::PRIVILEGED, "T"});
  p.push_back({&L217::FAULTING, "T"});
  p.push_back({&L217::PRIORITY, "ABCDE"});
  Reply(Block(h, L217::LAYOUT, p));
  EXPECT_EQ(Label("MP_RzLabel_Process"), "02,00134");
  // The path is a slash and 50 letters, 51 characters. Shown short it keeps its last 47 behind
  // three dots, 50 in all.
  EXPECT_EQ(Label("MP_RzLabel_Obj"), "..." + QString(47, 'p'));
  EXPECT_EQ(Label("MP_RzLabel_BUCpuPin"), "03,00045");
  EXPECT_EQ(Label("MP_RzLabel_PFR"), "PFR");
  EXPECT_EQ(Label("MP_RzLabel_ProcType"), "O");
  EXPECT_EQ(Label("MP_RzLabel_Pri"), "");  // not a number
  EXPECT_EQ(mp->L("MP_RzLabel_PState")->property("kavoFore").toString(), QColor(Qt::red).name());
  // A short block is blank-filled: the fields past its end show empty.
  QByteArray cut = Block(h, L217::LAYOUT, Proc("02")).left(700);
  Reply(cut);
  EXPECT_EQ(Label("MP_RzLabel_PState"), "");
  EXPECT_EQ(Label("MP_RzLabel_Memory"), "");
  EXPECT_EQ(Label("MP_RzLabel_User"), "OPER.ONE");
  // A block whose CPU field is blank changes no label.
  FieldValues blank = Proc("02");
  blank.push_back({&L217::CPU, "  "});
  blank.push_back({&L217::ACCESS_ID, "SOMEONE"});
  QByteArray b = Block(h, L217::LAYOUT, blank);
  // Writes the two blanks straight into the block, past the padding in Block(), so the field is
  // blank whatever fill its format uses.
  b.replace(L217::CPU.offset, 2, "  ");
  Reply(b);
  // The block named SOMEONE as its user, so the old name shows that the whole block was passed
  // over, not just its CPU field.
  EXPECT_EQ(Label("MP_RzLabel_User"), "OPER.ONE");
}

// The files (or the simple view's grid) take the page between the counters
// (the header in the large view) and the controls row at the first-use size
// and enlarged, in each view; each sub-grid's row lies at its sheet's foot
// with the grid above it.
TEST_F(ProcessDetail, TheFilesLieBetweenTheCountersAndTheControlsRowAtEverySizeAndView) {
  struct VIEW {
    const char* Name;
    bool Simple, Large;
  };
  const VIEW views[] = {
      {"full", false, false}, {"large", false, true}, {"simple", true, false}, {"simple large", true, true}};
  // The widgets compared have different parents, so their own geometries can't be set against each
  // other; this brings them all into the page's coordinates.
  auto inPage = [this](QWidget* w) { return QRect(w->mapTo(mp->Page, QPoint(0, 0)), w->size()); };
  for (const QSize size : {QSize(796, 568), QSize(1280, 800)})
    for (const VIEW& v : views) {
      SCOPED_TRACE(std::to_string(size.width()) + "x" + std::to_string(size.height()) + " " + v.Name);
      mp->MP_RzCheckBox_Simple->setChecked(v.Simple);
      f->resize(size);
      QApplication::processEvents();
      // A large case leaves the screen enlarged for the case after it. The check of Large_View
      // below relies on the screen being back at normal size before the button is pressed.
      mp->Set_MP_Sizing();
      if (v.Large) mp->MP_BitBtn_ResizeClick();
      QApplication::processEvents();
      EXPECT_EQ(mp->Large_View, v.Large);
      QWidget* counters = v.Simple ? static_cast<QWidget*>(mp->MP_GroupBox_Simple) : mp->MP_GroupBox_ProcessEntity;
      QWidget* files = v.Simple ? static_cast<QWidget*>(mp->MP_RzPanel_Simple) : mp->MP_RzPanel_Complex;
      EXPECT_EQ(counters->isVisible(), !v.Large);
      EXPECT_TRUE(files->isVisible());
      const QRect above = inPage(v.Large ? static_cast<QWidget*>(mp->MP_GroupBox1) : counters);
      const QRect panel = inPage(files), row = inPage(mp->MP_RzComboBox_Name);
      // QRect's bottom is the last row inside it: a panel at 200 with height 100 ends at 299.
      // Strict comparisons here and below mean that no row of pixels is shared.
      EXPECT_GT(panel.top(), above.bottom());
      EXPECT_LT(panel.bottom(), row.top());
      EXPECT_GE(panel.height(), 100);
      EXPECT_LE(mp->MP_Panel_Status->mapTo(f.get(), QPoint(0, mp->MP_Panel_Status->height())).y(), f->height());
      if (v.Simple) continue;
      // The files tabs down the left side: each caption written across its
      // tab and whole, the bar as wide as its tabs, the pages right of it.
      QTabWidget* pc = mp->MP_dxPageControl_Files;
      QTabBar* bar = pc->tabBar();
      auto tabsWhole = [&] {
        for (int i = 0; i < bar->count(); ++i) {
          // Tabs hidden for the device type have no rectangle worth measuring.
          if (!bar->isTabVisible(i)) continue;
          const QRect t = bar->tabRect(i);
          EXPECT_GE(t.width(), bar->fontMetrics().horizontalAdvance(bar->tabText(i)) + 8) << bar->tabText(i).toStdString();
          // Wider than high means the caption runs across the tab; a tab turned for the left side
          // would be the other way round.
          EXPECT_LT(t.height(), t.width());
          EXPECT_LE(t.right(), bar->width() - 1) << bar->tabText(i).toStdString();
        }
        EXPECT_LE(bar->geometry().right(), pc->currentWidget()->mapTo(pc, QPoint(0, 0)).x());
      };
      tabsWhole();
      // A running screen marks its captions ("*"): the bar grows with them.
      const QString caption = bar->tabText(0);
      // Longer than the one-character mark, so a bar that kept its old width would cut it. The
      // events must be processed before measuring, and the old caption is put back because the
      // next cases use the same bar.
      bar->setTabText(0, "*" + caption + " and more");
      QApplication::processEvents();
      tabsWhole();
      bar->setTabText(0, caption);
      TKavoProcessDetailScreen::SubGrid& fe = *mp->Sub("MPFE");
      ASSERT_NE(fe.List->Grid(), nullptr);
      QWidget* grid = fe.List->Grid()->Grid;
      EXPECT_TRUE(fe.Sheet->rect().contains(fe.GetIt->geometry()));
      EXPECT_TRUE(fe.Sheet->rect().contains(grid->geometry()));
      // The sheet holds both widgets, so their geometries can be compared directly: the grid must
      // end above the row of boxes.
      EXPECT_LT(grid->geometry().bottom(), fe.GetIt->y());
      EXPECT_GE(fe.GetIt->height(), fe.GetIt->sizeHint().height());
      EXPECT_FALSE(fe.GetIt->geometry().intersects(fe.NoFilter->geometry()));
      EXPECT_FALSE(fe.NoFilter->geometry().intersects(fe.List->Panel_Status->geometry()));
    }
}

}  // namespace

// The header reads as a user sees it at the first-use size: each value
// under its caption, captions and values whole, none over another; the
// counters of every entity page lie inside their page.
TEST_F(ProcessDetail, TheHeaderAndTheEntityPagesShowEveryCaptionWhole) {
  f->resize(796, 568);
  QApplication::processEvents();
  QList<QLabel*> shown;
  for (QLabel* l : mp->MP_GroupBox1->findChildren<QLabel*>())
    if (l->isVisible()) shown << l;
  // Guards the loops below, which would pass without checking anything if the labels were not
  // found or not visible.
  ASSERT_GE(shown.size(), 34);  // 17 captions over 17 values
  for (QLabel* l : shown) {
    EXPECT_TRUE(mp->MP_GroupBox1->rect().contains(l->geometry())) << l->text().toStdString();
    EXPECT_GE(l->height(), QFontMetrics(l->font()).height() - 1) << l->objectName().toStdString();
    if (!l->text().isEmpty()) {
      EXPECT_LE(QFontMetrics(l->font()).horizontalAdvance(l->text()), l->width()) << l->text().toStdString();
    }
    for (QLabel* o : shown) {
      // Every label intersects itself, so it is left out; each pair of different labels must be
      // apart.
      if (o != l) {
        EXPECT_FALSE(l->geometry().intersects(o->geometry())) << l->text().toStdString() << " / "
                                                              << o->text().toStdString();
      }
    }
  }
  // The hinted captions are the window's own controls of those names, over their values.
  for (const auto& [caption, value] : {std::pair{"MP_Label_Stop", "MP_RzLabel_StopMode"},
                                       std::pair{"MP_Label_WaitState", "MP_RzLabel_Wait"}}) {
    // Looked up through the window by name rather than through the screen, to show that the
    // window's own control was moved into the header and not doubled by a new one.
    auto* c = f->C<QLabel>(caption);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->parentWidget(), mp->MP_GroupBox1);
    EXPECT_TRUE(c->isVisible());
    EXPECT_EQ(c->x(), mp->L(value)->x());
    EXPECT_LE(c->geometry().bottom(), mp->L(value)->y());
  }
  QTabWidget* tabs = mp->MP_dxPageControl_Process;
  for (int i = 0; i < tabs->count(); ++i) {
    // A page is made current and its events processed before it is measured, so that its layout
    // has been done.
    tabs->setCurrentIndex(i);
    QApplication::processEvents();
    QWidget* page = tabs->widget(i);
    for (QLabel* l : page->findChildren<QLabel*>()) {
      EXPECT_TRUE(page->rect().contains(l->geometry())) << tabs->tabText(i).toStdString() << ": "
                                                        << l->text().toStdString() << l->objectName().toStdString();
      // Width is checked for labels without an object name, the captions. Named ones hold values
      // and need only lie inside the page.
      if (!l->text().isEmpty() && l->objectName().isEmpty()) {
        EXPECT_LE(QFontMetrics(l->font()).horizontalAdvance(l->text()), l->width()) << l->text().toStdString();
      }
    }
  }
}

// A press on the short OSS program path opens the Files screens' path panel
// under that path, with the Guardian name and the whole path, whatever path
// the panel showed before; a second press closes it.
TEST_F(ProcessDetail, TheShortOssPathOpensThePathPanelUnderThatPath) {
  auto* files = f->findChild<TKavoFilesScreens*>("KavoFilesScreens");
  ASSERT_NE(files, nullptr);
  // An old path in the panel, so the caption check further down proves that the click replaces it.
  files->OSSPath_RzPanel->SetCaption("/an/earlier/path");
  // The three texts are set directly on the labels with no request made: the click takes what it
  // shows from the labels. Each text is different, so a mix-up between them would be seen.
  mp->L("MP_RzLabel_oss_pgm_pathname_Short")->setText("/usr/bin/tester");
  mp->L("MP_RzLabel_Guardian")->setText("$DATA.PROGS.TESTER");
  mp->L("MP_RzLabel_oss_program_path_name")->setText("/usr/local/share/programs/bin/tester");
  mp->MP_RzLabel_oss_pgm_pathname_ShortClick();
  EXPECT_TRUE(files->OSSPath_RzPanel->isVisible());
  EXPECT_EQ(files->OSSPath_RzPanel->Caption(), "/usr/bin/tester");
  EXPECT_EQ(files->OSSPath_RzPanel_Guardian->text(), "$DATA.PROGS.TESTER");
  EXPECT_EQ(files->OSSPath_RzMemo->toPlainText(), "/usr/local/share/programs/bin/tester");
  mp->MP_RzLabel_oss_pgm_pathname_ShortClick();
  EXPECT_FALSE(files->OSSPath_RzPanel->isVisible());
}
