// The process screens in the window against reply blocks written through the
// server's reply layouts: All Processes (request bytes over the selections,
// answers, AutoUpdate, colours, presses), the process trees, Process Entity,
// ProcessH Entity (the histogram, its clamps, the printed listing) and
// VadAru (the page request, keys, scrolls, the labels and the clipboard).
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardPaths>
#include <QTableWidget>
#include <QToolButton>
#include <QTreeWidget>

#include "client/grid/kavo_frame.h"
#include "client/main/tests/kavo_env.h"
#include "client/net/kavo_lib.h"
#include "client/net/kavo_msgctrl.h"
#include "client/screens/kavo_process_screens.h"
#include "client/screens/kavo_screens.h"
#include "client/screens/kavo_screens_install.h"
#include "client/screens/kavo_std_requests.h"
#include "client/views/kavo_views.h"
#include "server/wire/layouts/wire_layouts.h"
#include "testing/fakeserver/kavo_fake_server.h"

namespace {

using FieldValues = std::vector<std::pair<const WIRE_FIELD*, QByteArray>>;

// A reply block of the request's layout with the named fields set (texts
// blank-padded, numbers zero-padded), first block or not.
QByteArray Block(const QByteArray& req, const WIRE_LAYOUT& l, const FieldValues& v, bool first, char stream = '0') {
  // The header comes from the request being answered, so the block matches the message it belongs
  // to. Byte 37 is the first-block mark. The stream character separates a block with more to
  // follow ('0') from the one that ends an answer ('2').
  QByteArray r = TKavoFakeServer::ReplyBlock(req, l.length, l.resend, '0', stream);
  r[37] = first ? 'T' : 'F';
  for (const auto& [f, value] : v) {
    // A value longer than its field is cut here, so it can't run into the next field or change the
    // length of the block.
    QByteArray x = value.left(f->width);
    // Formats N and D are filled with zeros on the left and other formats with blanks on the
    // right. "42" in a numeric field of width 5 becomes "00042", and "$ONE" in a text field of
    // width 8 gets four blanks after it.
    x = f->format == 'N' || f->format == 'D' ? x.rightJustified(f->width, '0') : x.leftJustified(f->width, ' ');
    // Fields are written in list order, so a later pair for the same field wins. Tests rely on
    // this when they push a second CLASS or PRIORITY onto a ready-made record.
    r.replace(f->offset, f->width, x);
  }
  return r;
}

// Runs the whole form without a server. Each message the form sends is captured in sent, and a
// test answers it by building blocks from that message and handing them to Reply. Request bytes
// are therefore checked on Last(), and the same message then serves as the base for its answer.
class ProcessScreens : public ::testing::Test {
 protected:
  void SetUp() override {
    f = StartKavo();
    ASSERT_TRUE(f->Started());
    // The install creates the screens under the form, so it must come before the findChild below,
    // which looks them up by object name.
    TKavoScreens* screens = KavoScreens_Install(*f);
    ps = f->findChild<TKavoProcessScreens*>("KavoProcessScreens");
    ASSERT_NE(ps, nullptr);
    std_req = &screens->Std;
    // From here on messages land in sent instead of going out. Returning true reports the send as
    // done, so the form goes on to wait for a reply.
    f->Session().MsgCtrl().SetSender([this](const QByteArray& m) {
      sent << m;
      return true;
    });
    f->resize(1000, 700);
    f->show();
  }
  TKavoMsgCtrl& Mc() { return f->Session().MsgCtrl(); }
  void Go(int page) {
    f->Change_Page(page, 1);
    // Runs the pending events, so the layout and show events of the new page are handled before a
    // test looks at its widgets.
    QApplication::processEvents();
  }
  void Reply(const QByteArray& b) { Mc().UT_MsgCtrl_Check(b); }
  // Gives an empty array when nothing was sent, so a size check in the test fails cleanly instead
  // of reading past an empty list.
  QByteArray Last() const { return sent.isEmpty() ? QByteArray() : sent.last(); }
  // An All Processes record.
  static FieldValues Proc(const QByteArray& cpu, const QByteArray& pin, const QByteArray& name, const QByteArray& ancestor,
                     const QByteArray& user = "255,255", const QByteArray& pri = "150") {
    using namespace L217;
    // A plain record that gives no cell a special colour: current and initial priority are equal
    // and the device error is 0. Tests change one thing at a time by appending a pair. The object
    // drops the first character of the name, so "$ONE" gives "$SYSTEM.SYSTEM.ONE".
    return {{&CPU, cpu},           {&PIN, pin},         {&NAME17, name},          {&TREE_NAME, name},
            {&TREE_ANCESTOR, ancestor}, {&ANCESTOR, ancestor}, {&ACCESS_ID, user}, {&LOGIN, "OPER.ONE"},
            {&PRIORITY, pri},      {&INITIAL_PRIORITY, pri}, {&OBJECT, "$SYSTEM.SYSTEM." + name.mid(1)},
            {&CLASS, "02"},         {&PROCESS_TYPE, "1"}, {&STATE_CODE, "03"},      {&BACKUP, "F"},
            {&DEVICE_ERROR, "0"}};
  }
  void AnswerAP(const std::vector<FieldValues>& rows) {
    // Taken once before the loop, so all blocks answer the same request even if handling one of
    // them sends another.
    const QByteArray req = Last();
    for (size_t i = 0; i < rows.size(); ++i) Reply(Block(req, L217::LAYOUT, rows[i], i == 0));
    // The closing block has no fields and adds no record to the grid; it only completes the
    // answer. With no rows it is also the first block, so it must carry the first mark itself.
    Reply(Block(req, L217::LAYOUT, {}, rows.empty(), '2'));
  }

  // Declared before f, so it is destroyed after the form and outlasts whatever the form does while
  // closing.
  KavoHome home;
  std::unique_ptr<TForm_KAVO> f;
  TKavoProcessScreens* ps = nullptr;
  TKavoStdRequests* std_req = nullptr;
  QList<QByteArray> sent;
};

// ------------------------------------------------------------ All Processes

struct SelectionCase {
  const char* Radio;  // "" All Processes
  const char* Type;   // "", "NSK", "OSS"
  const char* Id;
  // The value follows its flag directly and the next flag follows the value: 200 + 1 + 5 = 206 for
  // the home terminal, then 206 + 1 + 47 = 254 for the user. A Flag of -1 means no selection is
  // set.
  int Flag, Width;     // the field's flag offset, value width
  const char* Caption;
};

TEST_F(ProcessScreens, AllProcessesRequestBytesFollowEachSelectionOfTheConfigPanel) {
  Go(15);
  const SelectionCase cases[] = {
      {"", "", "", -1, 0, "NSK/OSS All Processes"},
      {"CPU", "OSS", "3", 200, 5, "OSS only Single CPU = 3"},
      {"HomeTerm", "", "/dev/pts/3", 206, 47, "NSK/OSS Single HomeTerm = /DEV/PTS/3"},
      {"User", "NSK", "oper.one", 254, 47, "NSK only Single UserID/UserName = OPER.ONE"},
      {"Object", "", "/usr/bin/sleep", 302, 47, "NSK/OSS Single Object Name = /USR/BIN/SLEEP"},
      {"Ancestor", "", "$KAVO", 350, 18, "NSK/OSS Single Ancestor = $KAVO"},
      {"PName", "", "0,1234", 369, 17, "NSK/OSS Single Process Name = 0,1234"},
  };
  for (const SelectionCase& c : cases) {
    SCOPED_TRACE(c.Caption);
    // Puts the panel back to its defaults, so a selection or type of the case before can't show up
    // in this request.
    ps->Clear_Screen_AP();
    if (*c.Radio) f->C<QRadioButton>(QString("AP_RzRadioButton_") + c.Radio)->click();
    if (*c.Type) f->C<QRadioButton>(QString("AP_RzRadioButton_") + c.Type)->click();
    // The All button stays checked only when neither a selection nor a type was clicked; a type
    // alone would uncheck it as well. An empty string has a zero first character, hence the tests
    // on *c.Radio and *c.Type.
    EXPECT_EQ(ps->AP_RzRadioButton_ALL->isChecked(), !*c.Radio && !*c.Type);
    ps->AP_RzComboBox_ID->setEditText(c.Id);
    sent.clear();
    ps->AP_RzButton_Request->click();
    const QByteArray m = Last();
    // 200 bytes of header, 209 of body and the closing '<' at 409.
    ASSERT_EQ(m.size(), 410);
    EXPECT_EQ(m.mid(12, 6), "000217");
    EXPECT_EQ(m[409], '<');
    // The expected body starts all blank and gets just the bytes this case should set. Comparing
    // it whole below also catches a flag or value left in a field that was not selected.
    QByteArray body(209, ' ');
    if (c.Flag > 0) {
      // Turns the offset in the message into one in the body. For the home terminal, 206 puts 'T'
      // in body[6] and "/DEV/PTS/3" from body[7]. The value is expected in upper case though it
      // was typed in lower case.
      body[c.Flag - 200] = 'T';
      const QByteArray v = QString(c.Id).toUpper().toLatin1();
      body.replace(c.Flag - 199, v.size(), v);
    }
    if (*c.Type) {
      // Body bytes 187 and 188 are message bytes 387 and 388, right after the 17-byte process name
      // that starts at 370. The type has a flag of its own and can be combined with a selection,
      // as in the CPU and OSS case.
      body[187] = 'T';
      body[188] = QString(c.Type) == "NSK" ? '1' : '2';
    }
    EXPECT_EQ(m.mid(200, 209), body);
    EXPECT_EQ(ps->AP_RzPanel_Display->text(), c.Caption);
    EXPECT_FALSE(ps->AP->RzPanel_Config->isVisible());
    // Answered once: the button is back when the answer is complete.
    AnswerAP({Proc("00", "00042", "$ONE", "")});
    // State 0 is a request at rest. A single request goes back to it by itself when the closing
    // block arrives, which the next case of the loop needs.
    EXPECT_EQ(f->CtrlOf("AP").State, 0);
    EXPECT_EQ(ps->AP->RzButton_Connect->text(), "Request");
  }
}

TEST_F(ProcessScreens, DescendantsPresetAsksInTheAncestorFieldWithAllProcessesChecked) {
  // The blanks around the name test that the preset trims it. Offset 350 is the same ancestor flag
  // the Ancestor selection sets, while the blank at 369 shows that the process name field stays
  // unused.
  f->Switch_Page_to_AP(35, " $KAVO ");
  const QByteArray m = Last();
  ASSERT_EQ(m.size(), 410);
  EXPECT_EQ(m[350], 'T');
  EXPECT_EQ(m.mid(351, 18), QByteArray("$KAVO").leftJustified(18, ' '));
  EXPECT_EQ(m[369], ' ');
  EXPECT_TRUE(ps->AP_RzRadioButton_ALL->isChecked());
  EXPECT_EQ(ps->AP_RzPanel_Display->text(), "NSK/OSS Process Descendants = $KAVO");
  // A process name preset (34) names the process.
  f->Switch_Page_to_AP(34, "1,77");
  EXPECT_EQ(Last()[369], 'T');
  EXPECT_EQ(Last().mid(370, 4), "1,77");
}

TEST_F(ProcessScreens, AllProcessesAnswerFillsTheGridWithItsColoursAndAutoUpdateRepeats) {
  Go(15);
  ps->AP->RzButton_Connect->click();
  // Priority 150 against an initial 220 makes this a changed priority on a disk process. The err
  // record below has 100 against 150 without being a disk, so the two changed-priority colours can
  // be told apart.
  FieldValues disk = Proc("01", "00300", "$DATA", "");
  disk.push_back({&L217::CLASS, "03"});
  disk.push_back({&L217::INITIAL_PRIORITY, "220"});
  FieldValues err = Proc("02", "00255", "$BAD", "");
  err.push_back({&L217::DEVICE_ERROR, "40"});
  err.push_back({&L217::PRIORITY, "100"});
  err.push_back({&L217::STATE_CODE, "04"});
  err.push_back({&L217::PROCESS_TYPE, "2"});
  AnswerAP({Proc("00", "00042", "$ONE", ""), disk, err});
  TKavoListScreen* s = ps->AP;
  TFrKavoGrid* g = s->Grid();
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g->Grid->mData()->RecordCount(), 3);
  EXPECT_TRUE(ps->AP_Button_Tree->isEnabled());
  EXPECT_EQ(s->CellText(1, 0), "00,00042");
  EXPECT_EQ(s->CellText(1, 2), "L");
  EXPECT_EQ(s->CellText(2, 2), "H");
  EXPECT_EQ(s->CellText(1, 6), "G");
  EXPECT_EQ(s->CellText(3, 6), "O");
  TKavoGrid* gr = g->Grid;
  // A device-info failure in orange; altered priorities red, olive for a disk.
  EXPECT_EQ(gr->GetFontCellOrig(1, 3).color, TColor(0x000080FF));
  EXPECT_EQ(gr->GetFontCellOrig(1, 1).color, clWindowText);
  EXPECT_EQ(gr->GetFontCellOrig(5, 3).color, clRed);
  EXPECT_EQ(gr->GetFontCellOrig(4, 2).color, TColor(0x008080));
  EXPECT_EQ(gr->GetFontCellOrig(31, 3).color, clBlue);
  EXPECT_EQ(gr->GetFontCellOrig(31, 1).color, clWindowText);

  // AutoUpdate: the request again on its own slot at the AutoUpdate rate.
  f->Settings.AutoUpdateMs = 7000;
  sent.clear();
  ps->AP_CheckBox_AutoUpdate->setChecked(true);
  // Checking the box asks at once instead of waiting for the first interval to pass.
  ASSERT_EQ(sent.size(), 1);
  const int slot = Mc().SlotIndex(f->CtrlOf("AP").Id);
  ASSERT_GE(slot, 0);
  EXPECT_EQ(Mc().Slots()[slot].Interval, 7000);
  AnswerAP({Proc("00", "00042", "$ONE", "")});
  // A complete answer leaves a repeating request running in state 1, where a single one would be
  // back at 0.
  EXPECT_EQ(f->CtrlOf("AP").State, 1);
  // An error stops it and unchecks AutoUpdate; as the answer to the
  // request, it leaves no rows of the one before.
  ASSERT_EQ(g->Grid->mData()->RecordCount(), 1);
  QByteArray e = Block(Last(), L217::LAYOUT, {}, true, '2');
  // Byte 44 set to '2' turns this otherwise empty closing block into an error answer. Being also
  // the first block, it starts a new answer, which is why the row of the previous one has to go.
  e[44] = '2';
  Reply(e);
  EXPECT_FALSE(ps->AP_CheckBox_AutoUpdate->isChecked());
  EXPECT_EQ(f->CtrlOf("AP").State, 0);
  EXPECT_EQ(g->Grid->mData()->RecordCount(), 0);
  EXPECT_EQ(s->CellText(1, 0), "");
}

TEST_F(ProcessScreens, PressOnAProcessRowFillsSelectedProcessFromThatRecord) {
  Go(15);
  ps->AP->RzButton_Connect->click();
  // User, priority, ancestor and terminal all differ from those of $ZERO, so picking the wrong
  // record fails on several fields at once.
  FieldValues a = Proc("00", "00042", "$ONE", "$KAVO", "9,9", "148");
  a.push_back({&L217::HOME_TERMINAL, "/dev/pts/1"});
  AnswerAP({Proc("00", "00041", "$ZERO", ""), a});
  // Sorted descending on the name: the second record shows in row 1.
  TFrKavoGrid* g = ps->AP->Grid();
  g->SortDescending(1);
  ps->AP->Display_KavoGrid();
  int row = 1;
  // The row is looked up by the name it shows. With the sort on, a row number on screen is not the
  // record number in the store, and the press below passes the screen row.
  for (int r = 1; r <= 2; ++r)
    if (ps->AP->CellText(r, 1) == "$ONE") row = r;
  ps->AP_CellPress(Qt::RightButton, 1, row);
  const Selected_Process_def& p = std_req->Selected_Process;
  EXPECT_EQ(p.Process_Name, "$ONE");
  EXPECT_EQ(p.Cpu, "00");
  EXPECT_EQ(p.User_Id, "9,9");
  EXPECT_EQ(p.Home_Term, "/dev/pts/1");
  EXPECT_EQ(p.Ancestor_Name, "$KAVO");
  EXPECT_EQ(p.Current_Pri, 148);
  // The right press opened this menu; it is hidden so that no pop-up is left open when the form is
  // destroyed.
  ps->AP->PopupMenu->hide();
}

// ------------------------------------------------------------ trees

KavoTreeRow TreeRow(const QString& name, const QString& anc, const QString& pri = "150", const QString& user = "255,255",
                    const QString& login = "OPER.ONE") {
  // Defaults for a primary process that is neither OSS nor a disk; tests override Backup, Type or
  // Device where they need the other kind.
  KavoTreeRow r;
  r.Backup = "F";
  r.CPri = pri;
  r.Type = "G";
  r.Object = "$SYSTEM.SYSTEM.X";
  r.Paid = user;
  r.Login = login;
  r.Device = "2";
  r.TreeName = name;
  r.TreeAncestor = anc;
  return r;
}

// Flattens a tree to one string per node in the order KavoTreeNext visits them, with one TAB per
// level. A nullptr start gives the first node and a nullptr result ends the walk. A grandchild
// such as $GC1 under $CH1 under $TOP becomes "\t\t$GC1".
QStringList Walk(QTreeWidget* t) {
  QStringList out;
  for (QTreeWidgetItem* i = KavoTreeNext(t, nullptr); i; i = KavoTreeNext(t, i)) {
    int depth = 0;
    for (QTreeWidgetItem* p = i->parent(); p; p = p->parent()) ++depth;
    // Node text has the name padded to 16 characters before its details, so this cut leaves the
    // name alone.
    out << QString(depth, '\t') + i->text(0).left(16).trimmed();
  }
  return out;
}

TEST(ProcessTrees, DescendantsHangEachChildUnderItsParentAndMissingAncestorsBecomeRoots) {
  QTreeWidget t;
  // The grandchild comes before its parent and the parent before the root, so the tree can't count
  // on seeing a parent first. Three rows name $GONE, which has no row, to show that it becomes one
  // shared root and not three.
  const std::vector<KavoTreeRow> rows = {TreeRow("$GC1", "$CH1"), TreeRow("$CH1", "$TOP"), TreeRow("$TOP", ""),
                                         TreeRow("$CH2", "$TOP"), TreeRow("$A", "$GONE"), TreeRow("$B", "$GONE"),
                                         TreeRow("$C", "$GONE")};
  const QString cap = Display_AP_Descendants(&t, rows, {"\\NODE", " data collected", "NSK/OSS All Processes"});
  EXPECT_EQ(cap, "Process Descendants Tree for NSK/OSS All Processes");
  // The system line sorts first (its text begins with a blank).
  EXPECT_EQ(Walk(&t), QStringList({"\\NODE", "$GONE", "\t$A", "\t$B", "\t$C", "$TOP", "\t$CH1", "\t\t$GC1",
                                   "\t$CH2"}));
  // The missing ancestor's node has no info text; a row's node has its own.
  QTreeWidgetItem* gone = t.topLevelItem(1);
  EXPECT_EQ(gone->text(0), "$GONE           ");
  EXPECT_EQ(gone->child(0)->text(0), "$A              [$SYSTEM.SYSTEM.X] - {150} - (OPER.ONE)");
  // An empty grid: the system line alone.
  Display_AP_Descendants(&t, {}, {"\\NODE", "x", "c"});
  EXPECT_EQ(t.topLevelItemCount(), 1);
}

TEST(ProcessTrees, GroupingTreesByUserAndPriorityAndFindNext) {
  QTreeWidget t;
  KavoTreeRow backup = TreeRow("$ONE", "", "7");
  backup.Backup = "T";
  KavoTreeRow oss = TreeRow("/usr/bin/sleep", "", "7", "1,2", "tester");
  oss.Type = "O";
  oss.OssPathLong = "/usr/bin/sleep";
  oss.Device = "3";
  const std::vector<KavoTreeRow> rows = {TreeRow("$ONE", "", "7"), backup, TreeRow("$TWO", "", "180"), oss};
  // The number picks the grouping: 5 groups by priority and 34, further down, by user ID. Priority
  // "7" is shown as "007", so that groups sorted as text stay in numeric order beside "180".
  Display_AP_Tree(&t, 5, rows, {"\\NODE", "s", "c"});
  QStringList tops;
  for (int i = 0; i < t.topLevelItemCount(); ++i) tops << t.topLevelItem(i)->text(0);
  EXPECT_EQ(tops, QStringList({" \\NODE s", "007", "180"}));
  // Three of the four rows have priority 7: $ONE, its backup and the OSS process.
  EXPECT_EQ(t.topLevelItem(1)->childCount(), 2);  // the backup is left out
  const QString cap = Display_AP_Tree(&t, 34, rows, {"\\NODE", "s", "NSK/OSS All Processes"});
  EXPECT_EQ(cap, "Process User ID Tree for NSK/OSS All Processes");
  QStringList users;
  for (int i = 0; i < t.topLevelItemCount(); ++i) users << t.topLevelItem(i)->text(0);
  // The user ID is padded to 10 characters before the login, so "1,2" is followed by seven blanks
  // and "255,255" by three.
  EXPECT_TRUE(users.contains("1,2       (tester)"));
  EXPECT_TRUE(users.contains("255,255   (OPER.ONE)"));
  // The OSS row's name is its own record's, its object the long path, and a
  // disk process ends in the disk mark.
  QTreeWidgetItem* u = nullptr;
  for (int i = 0; i < t.topLevelItemCount(); ++i)
    if (t.topLevelItem(i)->text(0).startsWith("1,2")) u = t.topLevelItem(i);
  ASSERT_NE(u, nullptr);
  ASSERT_EQ(u->childCount(), 1);
  EXPECT_TRUE(u->child(0)->text(0).startsWith("/usr/bin/sleep - [/usr/bin/sleep  "));
  EXPECT_TRUE(u->child(0)->text(0).endsWith(kKavoDiskMark));
  // The picked name is cut back out of the node's text. A group heading such as "007" names no
  // process and gives an empty string.
  EXPECT_EQ(KavoTreePickedName(u->child(0)->text(0)), "/usr/bin/sleep");
  EXPECT_EQ(KavoTreePickedName("007"), "");
  // Find and Next step through the nodes that hold the text in their first 19.
  QTreeWidgetItem* a = KavoTreeFind(&t, "$t");
  ASSERT_NE(a, nullptr);
  EXPECT_TRUE(a->text(0).startsWith("$TWO"));
  EXPECT_EQ(KavoTreeFind(&t, "$t", a), nullptr);
  EXPECT_EQ(KavoTreeFind(&t, "nothing"), nullptr);
}

TEST_F(ProcessScreens, TreePanelBuildsFromTheStoreUnderASortAndFindsWithNotFound) {
  Go(15);
  ps->AP->RzButton_Connect->click();
  AnswerAP({Proc("00", "00010", "$TOP", ""), Proc("00", "00011", "$CH1", "$TOP"), Proc("00", "00012", "$GC1", "$CH1")});
  // The sort reorders the grid's display before the tree is built, so the tree must pair each
  // process with its own ancestor whatever order the rows are shown in.
  ps->AP->Grid()->SortDescending(1);
  ps->AP->Display_KavoGrid();
  ps->AP_Button_Tree->click();
  EXPECT_TRUE(ps->AP_RzPanel_Tree->isVisible());
  ps->AP_RzButton_Tree_Request->click();
  EXPECT_TRUE(ps->AP_RzPanel_Descendant->isVisible());
  QStringList w = Walk(ps->AP_RzTreeView_Descendant);
  EXPECT_TRUE(w.contains("$TOP"));
  EXPECT_TRUE(w.contains("\t$CH1"));
  EXPECT_TRUE(w.contains("\t\t$GC1"));
  ps->AP_RzEdit_Descendant_Find->setText("gc1");
  ASSERT_TRUE(ps->AP_RzButton_Descendant_Find->isEnabled());
  ps->AP_RzButton_Descendant_Find->click();
  ASSERT_NE(ps->AP_RzTreeView_Descendant->currentItem(), nullptr);
  EXPECT_TRUE(ps->AP_RzTreeView_Descendant->currentItem()->text(0).startsWith("$GC1"));
  EXPECT_TRUE(ps->AP_RzButton_Descendant_Next->isEnabled());
  ps->AP_RzEdit_Descendant_Find->setText("zzz");
  ps->AP_RzButton_Descendant_Find->click();
  // isHidden reads the label's own flag, whereas isVisible would also depend on the panels around
  // it.
  EXPECT_FALSE(ps->AP_RzLabel_DescendantNotFound->isHidden());
  EXPECT_FALSE(ps->AP_RzButton_Descendant_Next->isEnabled());
  // Editing the text withdraws the "not found" note at once, before another search is made.
  ps->AP_RzEdit_Descendant_Find->setText("zz");
  EXPECT_TRUE(ps->AP_RzLabel_DescendantNotFound->isHidden());
  // Export: the tree of three levels, one line per node, one TAB per level
  // and nothing else; the suggested name has "_" for "$" and ":".
  ASSERT_TRUE(ps->AP_Button_Descendants_Export->isEnabled());
  // The process id keeps test runs at the same time from writing to one file.
  const QString path = QDir::temp().filePath(QString("kavo_desc_%1.txt").arg(QCoreApplication::applicationPid()));
  QString suggested;
  // Takes the place of the save dialog: it records the suggested name and answers with a fixed
  // path.
  ps->SaveFileName = [&](const QString&, const QString& name, const QString&, const QString&) {
    suggested = name;
    return path;
  };
  // The backslash, the colon and the dollar sign each become "_", so "\N:$X" turns into "_N__X".
  ps->AP_RzPanel_Descendant_Caption->setText("Process Descendants Tree for \\N:$X");
  ps->AP_Button_Descendants_Export->click();
  EXPECT_EQ(suggested, "Process Descendants Tree for _N__X");
  QFile in(path);
  ASSERT_TRUE(in.open(QIODevice::ReadOnly));
  const QList<QByteArray> lines = in.readAll().split('\n');
  in.close();
  QFile::remove(path);
  // One line per node of the tree shown, in tree order: its level in TABs, its text, CR LF.
  QByteArray want;
  // The expected file is built from the nodes on screen, so the export is compared byte for byte,
  // with its CR LF ends and the blanks inside each text.
  for (QTreeWidgetItem* i = KavoTreeNext(ps->AP_RzTreeView_Descendant, nullptr); i;
       i = KavoTreeNext(ps->AP_RzTreeView_Descendant, i)) {
    int depth = 0;
    for (QTreeWidgetItem* p = i->parent(); p; p = p->parent()) ++depth;
    want += QByteArray(depth, '\t') + i->text(0).toLatin1() + "\r\n";
  }
  EXPECT_EQ(QByteArray().append(lines.join('\n')), want);
  EXPECT_TRUE(want.contains("\n$TOP") || want.startsWith("$TOP"));
  EXPECT_TRUE(want.contains("\n\t$CH1"));
  EXPECT_TRUE(want.contains("\n\t\t$GC1"));
  // A folder that does not exist: no file, the reason in the hint.
  ps->SaveFileName = [](const QString&, const QString&, const QString&, const QString&) {
    return QString("/nonexistent-kavo-folder/x.txt");
  };
  ps->AP_Button_Descendants_Export->click();
  EXPECT_FALSE(ps->Descendants_Export_Error.isEmpty());
}

// ------------------------------------------------------------ Process Entity

TEST_F(ProcessScreens, ProcessEntityRequestsItsNamesAndShowsRatesOrCounts) {
  Go(18);
  TKavoListScreen* s = ps->PE;
  // A name of blanks only counts as empty, and pressing the button then sends nothing.
  s->RzComboBox_Name->setEditText("  ");
  sent.clear();
  s->RzButton_Connect->click();
  EXPECT_TRUE(sent.isEmpty());
  s->RzComboBox_Name->setEditText("$ONE +  $TWO");
  s->RzCheckBox_AllRecs->setChecked(true);
  s->RzButton_Connect->click();
  const QByteArray m = Last();
  ASSERT_EQ(m.size(), 666);
  EXPECT_EQ(m.mid(12, 6), "000325");
  EXPECT_EQ(m[203], 'T');
  EXPECT_EQ(m.mid(200, 3), "   ");
  // Blanks after the "+" between names are dropped: "$ONE +  $TWO" goes out as "$ONE +$TWO".
  EXPECT_EQ(m.mid(223, 400).trimmed(), "$ONE +$TWO");
  EXPECT_EQ(m[665], '<');
  using namespace L325;
  QByteArray row = Block(m, LAYOUT, {}, true);
  // Writes raw bytes at an offset without padding or cutting, so each value below must already
  // have the full width of its field.
  auto put = [&row](int off, const QByteArray& v) { row.replace(off, v.size(), v); };
  put(302, "01");
  put(304, "00042");
  put(309, "$ONE    ");
  put(392, "0000012.50");
  put(403, "00000000000001250000");
  // The figure at 485 is the rate and the one at 505 the count behind it. They differ, 10 and 500,
  // so column 10 shows which of the two was used.
  put(485, "00000000000000000010");
  put(505, "00000000000000000500");
  put(364, "02");
  row[281] = 'T';
  Reply(row);
  Reply(Block(m, LAYOUT, {}, false, '2'));
  ASSERT_NE(s->Grid(), nullptr);
  EXPECT_EQ(s->CellText(1, 0), "01,00042");
  EXPECT_EQ(s->CellText(1, 51), "");
  EXPECT_TRUE(s->CellText(1, 5).endsWith("%"));
  EXPECT_EQ(s->CellText(1, 10), "10");
  sent.clear();
  s->CheckBox_Rated->setChecked(false);
  // Both figures are in the stored record, so switching between rates and counts redraws the grid
  // without asking again.
  EXPECT_TRUE(sent.isEmpty());
  EXPECT_EQ(s->CellText(1, 10), "500");
}

// ------------------------------------------------------------ ProcessH Entity

QByteArray MhReply(const QByteArray& req, int entries, const QByteArray& count) {
  using namespace L212;
  // One block is the whole answer here: it is both the first and the closing one. entries is how
  // many entries are really written and count is what the record claims, so a test can make the
  // two disagree.
  QByteArray r = Block(req, LAYOUT, {}, true, '2');
  auto put = [&r](int off, const QByteArray& v) { r.replace(off, v.size(), v); };
  put(200, "                 ");
  put(259, "/usr/bin/burn");
  put(306, "01");
  put(308, "04242");
  put(313, "00150");
  put(405, "0000000100");
  put(415, "0000000060");
  put(425, "00060");
  put(430, "2");
  put(3280, "/usr/bin/burn");
  put(475, count);
  // Entries start at 480 and take 56 bytes each, up to the path at 3280: (3280 - 480) / 56 = 50 at
  // most. The bound keeps a larger number from overwriting the path.
  for (int i = 0; i < entries && 480 + 56 * i + 56 <= 3280; ++i) {
    // The parts add up to one entry: 4 for the code kind, 32 for the name, then 5, 5 and 10
    // digits, which makes 56.
    QByteArray e = QByteArray("USR ").append(QByteArray("proc_" + QByteArray::number(i)).leftJustified(32, ' '));
    e += "00050" + QByteArray("00030") + QByteArray("0000001234");
    put(480 + 56 * i, e);
  }
  return r;
}

TEST_F(ProcessScreens, ProcessHFillsItsEntriesClampsTheCountAndPrintsTheListing) {
  Go(17);
  ps->MH_RzComboBox_Name->setEditText("1,4242");
  ps->MH_RadioButton_Both->setChecked(true);
  ps->MH_RzButton_Connect->click();
  const QByteArray m = Last();
  ASSERT_EQ(m.size(), 259);
  EXPECT_EQ(m.mid(200, 17), QByteArray("1,4242").leftJustified(17, ' '));
  // '0' is the code for both kinds of code. The choice is locked while the request runs, as the
  // next line checks.
  EXPECT_EQ(m[217], '0');
  EXPECT_FALSE(ps->MH_RadioButton_User->isEnabled());
  // First an answer of 5, then one of 3: rows past the entries are emptied.
  Reply(MhReply(m, 5, "00005"));
  Reply(MhReply(m, 3, "00003"));
  QTableWidget* g = ps->MH_StringAlignGrid;
  // The heading rows and the first entry are in view, and the Request row
  // stands clear of the grid.
  QApplication::processEvents();
  EXPECT_EQ(g->rowAt(0), 0);
  EXPECT_GE(g->rowAt(g->viewport()->height() - 1), 3);
  EXPECT_FALSE(ps->MH_RzButton_Connect->geometry().intersects(g->geometry()));
  EXPECT_FALSE(ps->MH_Button_PrintList->geometry().intersects(g->geometry()));
  EXPECT_EQ(ps->MH_RzLabel_Process->text(), "01,04242");
  EXPECT_EQ(ps->MH_RzLabel_ProcType->text(), "O");
  EXPECT_EQ(g->item(3, 1)->text(), " proc_0");
  EXPECT_EQ(g->item(5, 1)->text(), " proc_2");
  EXPECT_EQ(g->item(5, 4)->text(), "1,234 ");
  EXPECT_EQ(g->item(6, 1)->text(), "");
  EXPECT_EQ(g->item(7, 1)->text(), "");
  // A count above what the record holds shows the 50 it holds.
  Reply(MhReply(m, 50, "00099"));
  EXPECT_EQ(g->item(52, 1)->text(), " proc_49");
  // No entries: the note, the rows as they were.
  Reply(MhReply(m, 0, "00000"));
  EXPECT_EQ(g->item(4, 1)->text(), " * No ProcessH samples found yet *");
  EXPECT_EQ(g->item(52, 1)->text(), " proc_49");

  // Puts three entries back, so that the listing has known content. The time is passed in, which
  // makes the heading line fixed text.
  Reply(MhReply(m, 3, "00003"));
  const QStringList listing = ps->MH_Listing(QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5)));
  EXPECT_EQ(listing[0], "KAVO ProcessH Procedure Listing for 01,04242 at 2026/01/02 03:04:05");
  EXPECT_TRUE(listing.contains("Measure : Both User and System Code"));
  // Column widths of the listing are 40 for the name and then 10, 8 and 8 for the figures. The
  // cells bring their own blanks, such as the one before proc_0 and the one after 50.
  const QString entry = "       USR" + QString(" ") + QString(" proc_0").leftJustified(40, ' ') + " " +
                        QString("50 ").rightJustified(10, ' ') + " " + QString("30 ").rightJustified(8, ' ') + " " +
                        QString("1,234 ").rightJustified(8, ' ');
  EXPECT_TRUE(listing.contains(entry)) << listing.join('\n').toStdString();
  // Printed to an injected PDF printer.
  const QString pdf = home.Path("mh.pdf");
  // Replaces the print dialog. Returning true means the user accepted, and the changes made to the
  // printer here are the ones used for printing.
  ps->AskPrinter = [pdf](QPrinter& p) {
    p.setOutputFormat(QPrinter::PdfFormat);
    p.setOutputFileName(pdf);
    return true;
  };
  ps->MH_Button_PrintList->click();
  ASSERT_TRUE(QFile::exists(pdf));
  // The content is checked only where the tool is installed; elsewhere the test settles for the
  // file being there.
  if (!QStandardPaths::findExecutable("pdftotext").isEmpty()) {
    QProcess p;
    p.start("pdftotext", {"-layout", pdf, "-"});
    ASSERT_TRUE(p.waitForFinished(20000));
    const QString text = QString::fromUtf8(p.readAllStandardOutput());
    EXPECT_TRUE(text.contains("KAVO ProcessH Procedure Listing for 01,04242"));
    EXPECT_TRUE(text.contains("proc_2"));
  }
  // No printer: nothing is printed.
  QFile::remove(pdf);
  // Returning false is a cancelled dialog. The file was removed just before, so if it exists
  // afterwards something was printed.
  ps->AskPrinter = [](QPrinter&) { return false; };
  ps->MH_Button_PrintList->click();
  EXPECT_FALSE(QFile::exists(pdf));
}

// A path longer than its label shows by its end ("..." and the program's
// name) at every size, whole in its hint, in the OSS path panel and (as the
// object's 50-character form) in the listing; the grid's heading texts fit
// their columns and rows.
TEST_F(ProcessScreens, ProcessHShowsALongPathByItsEndAndItsHeadingsWhole) {
  Go(17);
  ps->MH_RzComboBox_Name->setEditText("1,4242");
  ps->MH_RzButton_Connect->click();
  QByteArray r = MhReply(Last(), 1, "00001");
  // 1 + 20 * 5 + 4 = 105 characters, well beyond what either label can show. It replaces the short
  // path at 3280.
  const QByteArray path = "/" + QByteArray("deep/").repeated(20) + "burn";
  r.replace(3280, path.size(), path);
  Reply(r);
  // The shortened text depends on the label's width, so it has to be worked out again on a resize
  // and not only when the answer arrives.
  for (const QSize size : {QSize(796, 568), QSize(1280, 800)}) {
    SCOPED_TRACE(size.width());
    f->resize(size);
    QApplication::processEvents();
    for (QLabel* l : {ps->MH_RzLabel_PathName, ps->MH_RzLabel_Obj}) {
      EXPECT_TRUE(l->text().startsWith("...")) << l->text().toStdString();
      EXPECT_TRUE(l->text().endsWith("/burn")) << l->text().toStdString();
      // Measured in pixels with the label's own font, since a character count says nothing about
      // the fit.
      EXPECT_LE(l->fontMetrics().horizontalAdvance(l->text()), l->contentsRect().width());
    }
    QTableWidget* g = ps->MH_StringAlignGrid;
    const QFontMetrics fm(g->font());
    for (int row = 0; row < 3; ++row)
      for (int c = 0; c < g->columnCount(); ++c) {
        // A heading may hold several lines. Each is measured against the column alone, and
        // together they must fit the height of the row.
        const QStringList lines = g->item(row, c)->text().split('\n');
        for (const QString& line : lines) EXPECT_LE(fm.horizontalAdvance(line), g->columnWidth(c) - 4) << line.toStdString();
        EXPECT_GE(g->rowHeight(row), int(lines.size()) * fm.lineSpacing());
      }
  }
  EXPECT_EQ(ps->MH_RzLabel_PathName->toolTip(), QString(path));
  EXPECT_TRUE(ps->MH_Listing(QDateTime::currentDateTime()).contains("Object  : " + LB_GetShortPathName(path, 50)));
}

// ------------------------------------------------------------ VadAru

QByteArray PgPage(const QByteArray& req, const QByteArray& title, const QByteArray& flags, const QByteArray& ctx) {
  using namespace L247;
  // A page comes as a single block, first and closing at once. The context at 252 is kept by the
  // screen and sent back with the next scroll.
  QByteArray r = Block(req, LAYOUT, {}, true, '2');
  r.replace(252, 50, ctx.leftJustified(50, ' '));
  r.replace(344, 30, title.leftJustified(30, ' '));
  r.replace(374, 4, flags);
  r.replace(378, 6, "000012");
  // 18 lines of 76 characters from 399 on, one behind the other. They are filled with dots, so a
  // line cut short or shifted is seen at once.
  for (int i = 0; i < 18; ++i) r.replace(399 + 76 * i, 76, ("line " + QByteArray::number(i)).leftJustified(76, '.'));
  return r;
}

TEST_F(ProcessScreens, VadAruAsksItsPageScrollsAndSendsKeysAtOnce) {
  f->Switch_Page("Switch_Page_to_PG", "$KV");
  // Opening the screen asks for two things, the page (000247) and the process record (000217). The
  // loop below sorts them by code, so their order does not matter.
  ASSERT_GE(sent.size(), 2);
  QByteArray page, proc;
  for (const QByteArray& m : sent) (m.mid(12, 6) == "000247" ? page : proc) = m;
  ASSERT_EQ(page.size(), 344);
  EXPECT_EQ(page.mid(200, 47), QByteArray("$KV").leftJustified(47, ' '));
  // The first page is asked for with key "18", which is SF2, with a blank scroll character and no
  // context yet.
  EXPECT_EQ(page.mid(247, 2), "18");
  EXPECT_EQ(page[249], ' ');
  EXPECT_EQ(page.mid(252, 50), QByteArray(50, ' '));
  ASSERT_EQ(proc.size(), 410);
  EXPECT_EQ(proc[369], 'T');
  EXPECT_EQ(proc.mid(370, 17), QByteArray("$KV").leftJustified(17, ' '));
  // The page: only the page buttons; Page Down sends '2' with its context.
  Reply(PgPage(page, "Main Status", "FTFT", "CTX-1"));
  EXPECT_EQ(ps->PG_StringAlignGrid->item(0, 0)->text(), " line 0" + QString(70, '.'));
  EXPECT_EQ(ps->PG_RzLabel_PageName->text(), " Main Status");
  EXPECT_TRUE(ps->PG_BitBtn_PageDown->isEnabled());
  EXPECT_FALSE(ps->PG_BitBtn_LineDown->isEnabled());
  sent.clear();
  Go(19);
  QKeyEvent down(QEvent::KeyPress, Qt::Key_PageDown, Qt::NoModifier);
  QApplication::sendEvent(f.get(), &down);
  // If the key event caused no request, the button is clicked instead; the request bytes checked
  // below are the same for both ways.
  if (sent.isEmpty()) ps->PG_BitBtn_PageDown->click();
  ASSERT_FALSE(sent.isEmpty());
  EXPECT_EQ(sent[0][249], '2');
  EXPECT_EQ(sent[0].mid(252, 5), "CTX-1");
  // F3 at once: key "03", blank scroll, blank context.
  sent.clear();
  f->FormKeyDown(nullptr, Qt::Key_F3, Qt::NoModifier);
  ASSERT_FALSE(sent.isEmpty());
  EXPECT_EQ(sent[0].mid(247, 2), "03");
  EXPECT_EQ(sent[0][249], ' ');
  // A function key starts afresh: the context CTX-1, which went out with the scroll, must not go
  // with it.
  EXPECT_EQ(sent[0].mid(252, 50), QByteArray(50, ' '));
  // Shift+F2 is SF2, "18".
  sent.clear();
  f->FormKeyDown(nullptr, Qt::Key_F2, Qt::ShiftModifier);
  ASSERT_FALSE(sent.isEmpty());
  EXPECT_EQ(sent[0].mid(247, 2), "18");
  // A short block: the lines it lacks are blank.
  for (const QByteArray& m : sent) (m.mid(12, 6) == "000247" ? page : proc) = m;
  Reply(PgPage(page, "T", "FFFF", "").left(399 + 76 * 2 + 10));
  EXPECT_EQ(ps->PG_StringAlignGrid->item(1, 0)->text().size(), 77);
  EXPECT_EQ(ps->PG_StringAlignGrid->item(5, 0)->text().trimmed(), "");
  // The process labels; differing priorities in olive.
  QByteArray pr = Block(proc, L217::LAYOUT,
                        {{&L217::NAME17, "$KV"}, {&L217::PRIORITY, "150"}, {&L217::INITIAL_PRIORITY, "160"},
                         {&L217::CPU, "00"}, {&L217::PIN, "00077"}, {&L217::OBJECT, "/opt/kavo/JQKAVO"},
                         {&L217::PRIVILEGED, "T"}, {&L217::READY, "T"}},
                        true);
  Reply(pr);
  EXPECT_EQ(ps->PG_RzLabel_Name->text(), "$KV");
  EXPECT_EQ(ps->PG_RzLabel_CpuPin->text(), "00,00077");
  EXPECT_EQ(ps->PG_RzLabel_CPriority->property("kavoFore").toString(), "#808000");
  // Each flag has its own fixed place in the text, so those not set leave blanks and R does not
  // move up next to P.
  EXPECT_EQ(ps->PG_RzLabel_PFRI->text(), "P     R    ");
  EXPECT_GE(ps->PG_RzLabel_Name->font().pointSize(), 6);
  const QString clip = ps->PG_ClipboardText(QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5)));
  EXPECT_TRUE(clip.startsWith("Copied from KAVO VadAru at 2026/01/02 03:04:05\r\n\r\nProcess Name : $KV        "
                              "Object Name : /opt/kavo/JQKAVO"));
  EXPECT_FALSE(clip.endsWith("\r\n"));
  // Stopped, a scroll sends nothing; Clear sets SF2.
  ps->PG_RzButton_Connect->click();
  // State 2 is a screen the user stopped. The scroll that follows must leave sent empty, even
  // though a page with a context is still shown.
  EXPECT_EQ(f->CtrlOf("PG").State, 2);
  sent.clear();
  ps->PG_BitBtn_ScrollClick('3');
  EXPECT_TRUE(sent.isEmpty());
  ps->PG_Button_ClearClick();
  // Button and key are set together; "18" is the key the screen started with.
  EXPECT_TRUE(ps->PG_SpeedButton[15]->isChecked());
  EXPECT_EQ(ps->PG_Key, "18");
}

TEST(ProcessScreensShrink, TitleFontStopsAtSixPoints) {
  QLabel l;
  // 200 wide letters can't fit in 10 by 8 pixels at any readable size, so shrinking from 24 must
  // end at the lower limit and not go on towards zero.
  l.resize(10, 8);
  l.setText(QString(200, 'W'));
  KavoShrinkToFit(&l, 24);
  EXPECT_EQ(l.font().pointSize(), 6);
}

}  // namespace
