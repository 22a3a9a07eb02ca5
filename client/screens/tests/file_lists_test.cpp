// The Volumes, SubVolumes and Files screens in the window, against reply
// blocks written here: the request bytes (a table of names and limits), the
// answered-once lists, the Files pop-up, the file alter requests (one table
// over every alter code), the confirmation panel, the "Change ALL" chain and
// its faults (an error in the middle, unmarking by name), and the names
// refused before anything is sent.
#include <gtest/gtest.h>

#include <functional>
#include <map>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QTreeWidget>

#include "client/grid/kavo_frame.h"
#include "client/main/kavo_change_panels.h"
#include "client/main/tests/kavo_env.h"
#include "client/net/kavo_msgctrl.h"
#include "client/net/kavo_wire.h"
#include "client/screens/kavo_file_detail.h"
#include "client/screens/kavo_file_lists.h"
#include "client/screens/kavo_file_locator.h"
#include "client/screens/kavo_files_screens.h"
#include "client/views/kavo_views.h"
#include "testing/fakeserver/kavo_fake_server.h"

namespace {

// Request fields that carry nothing are sent as spaces, so the expected bytes below are built from
// runs of them.
QByteArray Blank(int n) { return QByteArray(n, ' '); }

// The fixture closes the message loop inside the test: the sender puts each request into sent
// instead of on a line, and Reply hands a written block straight to the message control. A test
// therefore decides when an answer arrives, and can look at the window between two blocks.
class FileLists : public ::testing::Test {
 protected:
  void SetUp() override {
    f = StartKavo();
    // A fatal failure in SetUp keeps the test body from running, so no test works on a window that
    // did not start.
    ASSERT_TRUE(f->Started());
    KavoFilesScreens_Install(*f);
    // The lists come before the detail screen, which is given the list object as an argument.
    fl = KavoFileListScreens_Install(*f);
    KavoFileDetailScreen_Install(*f, *fl);
    // Returning true reports the message as sent, so the screens go on to wait for the reply that
    // the test will supply.
    f->Session().MsgCtrl().SetSender([this](const QByteArray& m) {
      sent << m;
      return true;
    });
    f->resize(1000, 700);
    // The window has to be shown: Qt reports a child as visible only when its parents are, and the
    // tests check isVisible on panels and click at cell positions.
    f->show();
  }
  TKavoMsgCtrl& Mc() { return f->Session().MsgCtrl(); }
  TKavoChangePanels& P() { return KavoChangePanels(*f); }
  void Go(int page) {
    f->Change_Page(page, 1);
    // Handles the events that the page change left pending, so the page is laid out before a test
    // reads or clicks it.
    QApplication::processEvents();
  }
  QByteArray Press(TKavoListScreen* s) {
    // Clearing first means that the returned message comes from this click. The result is empty
    // when the click sent nothing, which the size checks in the tests then catch.
    sent.clear();
    s->RzButton_Connect->click();
    return sent.isEmpty() ? QByteArray() : sent.last();
  }
  void Reply(const QByteArray& b) { Mc().UT_MsgCtrl_Check(b); }
  // A reply block of the request: its header echoed, fields at their offsets.
  static QByteArray Row(const QByteArray& req, int size, const std::vector<std::pair<int, QByteArray>>& fields,
                        bool first, char stream = '0') {
    QByteArray r = TKavoFakeServer::ReplyBlock(req, size, 200, '0', stream);
    // Byte 37 tells the first block of an answer ('T') from those that follow it ('F').
    r[37] = first ? 'T' : 'F';
    // Each value replaces as many bytes as it is long, so the block keeps its size and the later
    // offsets stay right. A value shorter than its field must be padded by the caller if the rest
    // of the field matters.
    for (const auto& [off, v] : fields) r.replace(off, v.size(), v);
    return r;
  }
  // Sends one block for each row and then an empty block with stream '2', which ends the list.
  // Three rows give four blocks with byte 37 as T, F, F, F; with no rows the end block is also the
  // first one and carries 'T'.
  void Answer(const QByteArray& req, int size, const std::vector<std::vector<std::pair<int, QByteArray>>>& rows) {
    for (size_t i = 0; i < rows.size(); ++i) Reply(Row(req, size, rows[i], i == 0));
    Reply(Row(req, size, {}, rows.empty(), '2'));
  }
  // A file row of 301: name, code, EOF, owner, security, max and allocated extents.
  static std::vector<std::pair<int, QByteArray>> File(const QByteArray& name, const QByteArray& code = "00101",
                                                      const QByteArray& eof = "0000000000000000042") {
    // Pairs of offset and text for Row. The maximum extents (469) and allocated extents (479) are
    // 16 and 2, the numbers that the extent dialogs show later; the "045" at 615 becomes the 45%
    // column. FileDetail adds its own field at 2907 to this list.
    return {{201, name.leftJustified(47, ' ')}, {393, code},
            {282, eof},
            {549, QByteArray("200,1").leftJustified(12, ' ')},
            {564, "NUNU"},
            {469, "0000000016"},
            {479, "0000000002"},
            {615, "045"},
            {637, "00003"},
            {652, "00000"},
            {659, "T"}};
  }
  // Turns a grid row and an original column number into a point in the viewport. Grid rows count
  // from 1 and model rows from 0, so row 3 is model row 2; OrigCol finds where the column stands
  // now.
  QPoint At(TKavoListScreen* s, int row, int id) {
    TKavoGrid* g = s->Grid()->Grid;
    const QModelIndex i = g->model()->index(row - 1, g->OrigCol(id));
    // The scroll must come before visualRect, whose result depends on the scroll position.
    g->scrollTo(i);
    return g->visualRect(i).center();
  }
  void Click(TKavoListScreen* s, int row, int id, Qt::MouseButton b = Qt::LeftButton) {
    // The position is worked out again for the release, so it still hits the cell if the press has
    // moved or scrolled the grid.
    QTest::mousePress(s->Grid()->Grid->viewport(), b, {}, At(s, row, id));
    QTest::mouseRelease(s->Grid()->Grid->viewport(), b, {}, At(s, row, id));
  }
  // The Files screen with three files answered; the request it sent.
  QByteArray ThreeFiles() {
    // Page 22 must be current before the press, since the tests go on to click in its grid.
    Go(22);
    const QByteArray req = Press(fl->FF);
    Answer(req, 2954, {File("$DATA.SUB.A"), File("$DATA.SUB.B"), File("$DATA.SUB.C")});
    return req;
  }
  // Picks the captured requests by the six digit code at offset 12: 307 is looked for as "000307".
  // The order of sending is kept, so index 0 is the first such request since sent was last
  // cleared.
  QList<QByteArray> Sent(int code) const {
    QList<QByteArray> r;
    for (const QByteArray& m : sent)
      if (m.mid(12, 6) == QByteArray::number(code).rightJustified(6, '0')) r << m;
    return r;
  }
  QAction* Action(const char* name) { return f->C<QAction>(name); }

  // Declared before the window, so it is built first and destroyed after it.
  KavoHome home;
  std::unique_ptr<TForm_KAVO> f;
  TKavoFileListScreens* fl = nullptr;
  QList<QByteArray> sent;
};

// ------------------------------------------------------------ request bytes

TEST_F(FileLists, VolumeAndSubVolumeRequestsPutTheNameAndOptionsInTheirFields) {
  struct Case {
    const char* Code;
    int Page;
    const char* Typed;
    bool NoDetail;
    const char* Name;  // as sent
  };
  // Typed names and what is sent for them: an empty name becomes "$*", a name without a leading
  // "$" gets one, and a name that starts with "\\" or "$" goes out as typed.
  const Case cases[] = {
      {"FV", 20, "", false, "$*"},
      {"FV", 20, "DATA*", false, "$DATA*"},
      {"FV", 20, "\\REMOTE.$D", false, "\\REMOTE.$D"},
      {"FS", 21, "$DATA.*", false, "$DATA.*"},
      {"FS", 21, "DATA.*", true, "$DATA.*"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.Code) + " " + c.Typed);
    TKavoListScreen* s = fl->Screen(c.Code);
    Go(c.Page);
    // Resets the screen before each case, so nothing typed or requested by the case before it
    // carries over.
    s->Clear_Screen();
    s->RzComboBox_Name->setEditText(c.Typed);
    fl->FS_CheckBox_NoDetail->setChecked(c.NoDetail);
    const QByteArray m = Press(s);
    // An assertion rather than an expectation, because the checks below index up to byte 289 and a
    // shorter message must stop the test here.
    ASSERT_EQ(m.size(), 290);
    // Comparing with a QString compares the text; two plain char pointers would compare addresses.
    EXPECT_EQ(m.mid(12, 6), c.Code == QString("FV") ? "000302" : "000383");
    if (c.Code == QString("FV")) {
      EXPECT_EQ(m[200], '0');
      // The volume request has a leading byte at 200, which moves its name to 201..247. The
      // subvolume request starts its name at 200 and has its two flags right after it, at 247 and
      // 248.
      EXPECT_EQ(m.mid(201, 47), QByteArray(c.Name).leftJustified(47, ' '));
      EXPECT_EQ(m[248], 'T');
      EXPECT_EQ(m.mid(249, 40), Blank(40));
    } else {
      EXPECT_EQ(m.mid(200, 47), QByteArray(c.Name).leftJustified(47, ' '));
      // The flag is the reverse of the check box: a checked "no detail" sends 'F'.
      EXPECT_EQ(m[247], c.NoDetail ? 'F' : 'T');
      EXPECT_EQ(m[248], 'T');
    }
    EXPECT_EQ(m[289], '<');
    // The completed name is also written back to the combo box, so typing "DATA*" leaves "$DATA*"
    // there.
    if (QString(c.Typed).startsWith("DATA")) {
      EXPECT_EQ(s->RzComboBox_Name->currentText(), c.Name);
    }
  }
}

TEST_F(FileLists, EachLimitOfTheConfigPanelSendsItsFieldsAndSetsTheCaption) {
  struct Case {
    const char* What;
    std::function<void(TKavoFileListScreens&)> Set;
    std::vector<std::pair<int, QByteArray>> Bytes;  // 251..264
    const char* Caption;
  };
  // Bytes 251..264 as these cases show them: 'T' and five digits for the file code (101 gives
  // "T00101"), then one byte each at 257..260 for crash open, roll forward, broken and corrupt,
  // then "1" and three digits for the fullness (45 gives "1045"). A limit that is not set leaves
  // spaces.
  const std::vector<Case> cases = {
      {"no limits", [](TKavoFileListScreens&) {}, {{251, Blank(14)}}, "All Files"},
      {"broken and code 101",
       [](TKavoFileListScreens& x) {
         x.FF_RzCheckBox_LimitBroken->setChecked(true);
         x.FF_RzCheckBox_LimitFileCode->setChecked(true);
         x.FF_RzNumericEdit_FileCode->setValue(101);
       },
       {{251, "T00101"}, {257, "  T "}},
       "Broken FileCode=101"},
      {"crash open", [](TKavoFileListScreens& x) { x.FF_RzCheckBox_LimitCrashOpen->setChecked(true); },
       {{251, Blank(6)}, {257, "T"}, {258, "   "}}, "CrashOpen"},
      {"roll forward", [](TKavoFileListScreens& x) { x.FF_RzCheckBox_LimitRollForward->setChecked(true); },
       {{257, " T  "}}, "RollForward"},
      {"corrupt", [](TKavoFileListScreens& x) { x.FF_RzCheckBox_LimitCorrupt->setChecked(true); },
       {{257, "   T"}}, "Corrupt"},
      {"fuller than 45%",
       [](TKavoFileListScreens& x) {
         x.FF_RzCheckBox_LimitFileFull->setChecked(true);
         x.FF_RzNumericEdit_FileFull->setValue(45);
       },
       {{251, Blank(10)}, {261, "1045"}}, "FileFull>45%"},
  };
  Go(22);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    // This also has to drop the limits of the case before: after "T00101" was sent, the crash open
    // case expects spaces at 251 again and a caption with its own limit alone.
    fl->FF->Clear_Screen();
    fl->FF->RzComboBox_Name->setEditText("SYSTEM.SYSTEM.*");
    c.Set(*fl);
    const QByteArray m = Press(fl->FF);
    ASSERT_EQ(m.size(), 1306);
    EXPECT_EQ(m.mid(12, 6), "000301");
    // The 47 byte name field stays blank in this request, because the list's pattern goes into the
    // 1000 byte field at 265. The flags "TFT" fill 248..250.
    EXPECT_EQ(m.mid(200, 51), "0" + Blank(47) + "TFT");
    for (const auto& [off, v] : c.Bytes) EXPECT_EQ(m.mid(off, v.size()), v) << off;
    EXPECT_EQ(m.mid(265, 1000), QByteArray("$SYSTEM.SYSTEM.*").leftJustified(1000, ' '));
    EXPECT_EQ(m[1305], '<');
    EXPECT_EQ(fl->FF_RzPanel_Display->text(), c.Caption);
    // No answer has been given yet, and Config is disabled while the request is open. The test of
    // the answers finds it enabled again after the end block.
    EXPECT_FALSE(fl->FF->Button_Config->isEnabled());
  }
  // "No Limits" unchecks every limit and shows "All Files" again.
  fl->FF_RzCheckBox_LimitNone->setChecked(true);
  // The last case left this limit checked, so it is the one that shows whether "No Limits" took
  // effect.
  EXPECT_FALSE(fl->FF_RzCheckBox_LimitFileFull->isChecked());
  EXPECT_EQ(fl->FF_RzPanel_Display->text(), "All Files");
  EXPECT_FALSE(fl->FF_RzNumericEdit_FileFull->isEnabled());
  // An empty name asks for all files.
  fl->FF->Clear_Screen();
  fl->FF->RzComboBox_Name->setEditText("");
  // The space after "$*" shows that the pattern ends there.
  EXPECT_EQ(Press(fl->FF).mid(265, 3), "$* ");
}

// ------------------------------------------------------------ answers

TEST_F(FileLists, ListsAreAnsweredOnceAndShowTheirRecords) {
  Go(20);
  const QByteArray v = Press(fl->FV);
  // The same button starts and stops a request: it reads "Stop" until the end block arrives and
  // "Request" after it.
  EXPECT_EQ(fl->FV->RzButton_Connect->text(), "Stop");
  // The volumes are answered in the order $SYSTEM, $DATA, $DOWN, so the sorted rows below cannot
  // come from the order of arrival. The byte at 410 is "1" for a volume that is up and "3" for
  // $DOWN.
  Answer(v, 494, {{{201, QByteArray("$SYSTEM").leftJustified(47, ' ')}, {410, "1"}},
                  {{201, QByteArray("$DATA").leftJustified(47, ' ')}, {410, "1"}},
                  {{201, QByteArray("$DOWN").leftJustified(47, ' ')}, {410, "3"}}});
  EXPECT_EQ(fl->FV->RzButton_Connect->text(), "Request");
  // The grid keeps its sort on the name.
  EXPECT_EQ(fl->FV->CellText(1, 0), "$DATA");
  EXPECT_EQ(fl->FV->CellText(2, 0), "$DOWN");
  EXPECT_EQ(fl->FV->CellText(3, 0), "$SYSTEM");
  // A volume that is not up: its name and type greyed, the other columns not.
  TKavoGrid* vg = fl->FV->Grid()->Grid;
  // Row 1 is $DATA, which is up, and row 2 is $DOWN, because the rows are counted after sorting.
  for (int id : {0, 2}) {
    EXPECT_EQ(vg->GetFontCellOrig(id, 1).color, clWindowText) << id;
    EXPECT_EQ(vg->GetFontCellOrig(id, 2).color, UT_SysColor(17)) << id;
  }
  // Column 3 is compared with the row above instead of with a fixed colour: what matters is that
  // the greying does not reach it.
  EXPECT_EQ(vg->GetFontCellOrig(3, 2).color, vg->GetFontCellOrig(3, 1).color);
  // Either the screen no longer holds a message slot, or the one request made by Press is still
  // the only one sent. Both mean that the finished list was not asked for again.
  EXPECT_TRUE(Mc().SlotIndex(fl->FV->Ctrl().Id) == -1 || sent.size() == 1);

  Go(21);
  const QByteArray s = Press(fl->FS);
  // The count at 311 is zero for the first row and 3 for the second; zero is shown as an empty
  // cell. A "#" subvolume is listed here, while the locator's tree leaves it out.
  Answer(s, 374, {{{201, QByteArray("$DATA.SUB").leftJustified(47, ' ')}, {311, "0000000000000000000"}},
                  {{201, QByteArray("$DATA.#TMP").leftJustified(47, ' ')}, {311, "0000000000000000003"}}});
  EXPECT_EQ(fl->FS->RzButton_Connect->text(), "Request");
  EXPECT_EQ(fl->FS->CellText(1, 0), "$DATA.SUB");
  EXPECT_EQ(fl->FS->CellText(1, 4), "");  // no open files: empty
  EXPECT_EQ(fl->FS->CellText(2, 0), "$DATA.#TMP");

  // Zero volumes: "None Found", idle.
  Go(20);
  const QByteArray none = Press(fl->FV);
  // With no rows the single block is both first and last, which must still take the screen out of
  // its running state.
  Answer(none, 494, {});
  EXPECT_EQ(fl->FV->RzButton_Connect->text(), "Request");
  EXPECT_TRUE(fl->FV->Panel_Status->text().startsWith(" data collected "));

  // Files: the derived columns.
  ThreeFiles();
  TKavoListScreen* ff = fl->FF;
  EXPECT_EQ(ff->RzButton_Connect->text(), "Request");
  EXPECT_EQ(ff->CellText(1, 2), "$DATA.SUB.A");
  EXPECT_EQ(ff->CellText(3, 1), "3");     // the record number
  EXPECT_EQ(ff->CellText(1, 6), "45%");
  EXPECT_EQ(fl->RecordField(1, 16), "F");  // no alternate keys
  EXPECT_EQ(fl->RecordField(1, 17), "T");  // partitions
  EXPECT_EQ(fl->RecordField(1, 63), "O");
  EXPECT_TRUE(ff->Button_Config->isEnabled());
}

// ------------------------------------------------------------ alters

TEST_F(FileLists, EveryAlterCodeSetsItsOwnBytesAndNothingElse) {
  // The loop runs over the program's own table, so a code added there is tested too. One that
  // writes a further field also needs an entry in the value map below, or its bytes show up in the
  // final blank check.
  for (const KavoFileAlter& a : KavoFileAlters()) {
    SCOPED_TRACE(a.Code);
    Ctrl_FFA_def c;
    c.Action_Code = a.Code;
    c.Name = "$DATA.SUB.FILE.";  // the trailing dot goes
    // Code 59 takes a security string and code 60 an owner, so both need a text that fits their
    // field; the other codes get a file name, which counts only where it is sent.
    c.Object_Name = a.Code == 59 ? "NUNU" : a.Code == 60 ? "200,1" : "$DATA.SUB.NEW";
    c.Number = 17;
    QString why;
    const QByteArray m = KavoBuildFileAlter(c, "ID", &why);
    ASSERT_EQ(m.size(), 723) << why.toStdString();
    EXPECT_EQ(m.mid(12, 6), "000307");
    EXPECT_EQ(m.mid(200, 47), QByteArray("$DATA.SUB.FILE").leftJustified(47, ' '));
    EXPECT_EQ(m[a.Flag], 'T');
    // A negative Value means that the code sets its flag and has no second byte with a setting.
    if (a.Value >= 0) {
      EXPECT_EQ(m[a.Value], a.ValueChar);
    }
    // Bytes 247..721, that is what lies between the name and the closing '<' at 722. Each expected
    // byte is checked and then blanked in this copy, so any other byte that was set makes the last
    // comparison fail. Offsets into the copy are the message offsets less 247.
    QByteArray rest = m.mid(247, 475);
    rest[a.Flag - 247] = ' ';
    if (a.Value >= 0) rest[a.Value - 247] = ' ';
    // Code, offset and text of the further fields. Numbers are five digits with leading zeros, so
    // 17 is "00017". Codes 63 and 64 share the field at 367, and 64 sends zero there whatever
    // Number holds.
    const std::map<int, std::pair<int, QByteArray>> value = {
        {58, {374, "$DATA.SUB.NEW"}}, {59, {351, "NUNU"}}, {60, {250, "200,1"}},
        {61, {356, "00017"}},         {62, {337, "00017"}}, {63, {367, "00017"}}, {64, {367, "00000"}}};
    if (auto it = value.find(a.Code); it != value.end()) {
      EXPECT_EQ(m.mid(it->second.first, it->second.second.size()), it->second.second);
      rest.replace(it->second.first - 247, it->second.second.size(), Blank(int(it->second.second.size())));
    }
    EXPECT_EQ(rest, Blank(475));
    EXPECT_EQ(m[722], '<');
  }
  // Names that do not fit their fields are refused, never cut.
  struct Refused {
    int Code;
    QString Name, Object;
  };
  // "$DATA.SUB." has 10 characters, so 38 more make 48, one over the 47 of a name field; "NUNUN"
  // is one over the four of a security string. The last entry has a name that fits, so it is
  // refused for its code, 99.
  const Refused refused[] = {{36, "$DATA.SUB." + QString(38, 'A'), ""},
                             {58, "$DATA.SUB.F", "$DATA.SUB." + QString(38, 'B')},
                             {59, "$DATA.SUB.F", "NUNUN"},
                             {60, "$DATA.SUB.F", QString(81, 'O')},
                             {99, "$DATA.SUB.F", ""}};
  for (const Refused& r : refused) {
    Ctrl_FFA_def c;
    c.Action_Code = r.Code;
    c.Name = r.Name;
    c.Object_Name = r.Object;
    QString why;
    // A refusal is an empty message together with a reason in why, so a caller has to test for the
    // empty result before sending.
    EXPECT_TRUE(KavoBuildFileAlter(c, "ID", &why).isEmpty()) << r.Code;
    EXPECT_TRUE(why.startsWith(' ')) << r.Code;
  }
}

TEST_F(FileLists, PurgeWithConfirmationShowsTheFileAndEnablesChangeAllOnlyWithMarks) {
  ThreeFiles();
  f->Settings.ConfirmWanted = true;
  // A right click on a row without any marks makes that row's file the target of the pop-up.
  Click(fl->FF, 2, 2, Qt::RightButton);
  EXPECT_EQ(fl->Ctrl_FFA.Name, "$DATA.SUB.B");
  EXPECT_EQ(Action("FF_PopupItem_PurgeFile")->text(), "$DATA.SUB.B - Purge File");
  EXPECT_FALSE(Action("FF_PopupItem_ShowallProcesses")->isVisible());
  // The menu is closed before its action is triggered from code, so that an open pop-up does not
  // take the clicks that follow.
  fl->FF->PopupMenu->hide();
  sent.clear();
  Action("FF_PopupItem_PurgeFile")->trigger();
  EXPECT_TRUE(P().Main_RzPanel_Confirm->isVisible());
  EXPECT_EQ(P().Main_RzButton_ChangeSingle->text(), "Purge ONLY File = $DATA.SUB.B");
  EXPECT_EQ(P().Main_RzButton_ChangeAll->text(), "Purge All Selected Files");
  // Nothing is marked, so there is no selection that "Change ALL" could work through.
  EXPECT_FALSE(P().Main_RzButton_ChangeAll->isEnabled());
  EXPECT_TRUE(sent.isEmpty());
  P().Main_RzButton_ConfirmCancel->click();
  EXPECT_FALSE(P().Main_RzPanel_Confirm->isVisible());
  // With a mark: "Selected Files" and "Change ALL" enabled.
  Click(fl->FF, 3, 0);
  Click(fl->FF, 1, 2, Qt::RightButton);
  EXPECT_EQ(Action("FF_PopupItem_PurgeFile")->text(), "Selected Files - Purge File");
  // A new name can belong to one file only, so renaming is not offered for a selection.
  EXPECT_FALSE(Action("FF_PopupItem_RenameFile")->isEnabled());
  // The click was on row 1, yet the target is $DATA.SUB.C: once there are marks, the marked file
  // is taken and not the one under the pointer.
  EXPECT_EQ(fl->Ctrl_FFA.Name, "$DATA.SUB.C");
  fl->FF->PopupMenu->hide();
  Action("FF_PopupItem_PurgeFile")->trigger();
  EXPECT_TRUE(P().Main_RzButton_ChangeAll->isEnabled());
  // Change ONLY: one 307 for the pop-up file.
  P().Main_RzButton_ChangeSingle->click();
  ASSERT_EQ(Sent(307).size(), 1);
  EXPECT_EQ(Sent(307)[0].mid(200, 11), "$DATA.SUB.C");
  EXPECT_EQ(Sent(307)[0][248], 'T');
  EXPECT_TRUE(P().Main_RzPanel_Working->isVisible());
  // The answer lists the files again.
  const QByteArray purge = Sent(307)[0];
  // Cleared before the answer, so the 301 counted below is one that the answer itself brought
  // about.
  sent.clear();
  Reply(TKavoFakeServer::ReplyBlock(purge, 200, 200, '0', '2'));
  EXPECT_EQ(Sent(301).size(), 1);
  EXPECT_FALSE(P().Main_RzPanel_Working->isVisible());
}

TEST_F(FileLists, ChangeAllAltersTheMarkedFilesOneAfterTheOtherThenListsAgain) {
  ThreeFiles();
  // With confirmation off, triggering the action starts the chain at once, without the panel.
  f->Settings.ConfirmWanted = false;
  Click(fl->FF, 1, 0);
  Click(fl->FF, 3, 0);
  EXPECT_EQ(fl->MarkedCount(), 2);
  // Row 2 is not marked. The pop-up opened on it must still work on A and C, and no request for B
  // may appear.
  Click(fl->FF, 2, 2, Qt::RightButton);
  fl->FF->PopupMenu->hide();
  sent.clear();
  Action("FF_PopupItem_SubItem_Audited")->trigger();
  // One request, then the next only after its answer.
  ASSERT_EQ(Sent(307).size(), 1);
  QByteArray a = Sent(307)[0];
  // The space after the name is part of the check: it shows that the field holds exactly this
  // name.
  EXPECT_EQ(a.mid(200, 12), "$DATA.SUB.A ");
  // The flag at 361 says that the audit setting is to change, and the byte at 362 gives the new
  // setting.
  EXPECT_EQ(a.mid(361, 2), "TT");
  EXPECT_TRUE(P().Change_All_Running);
  sent.clear();
  Reply(TKavoFakeServer::ReplyBlock(a, 200, 200, '0', '2'));
  ASSERT_EQ(Sent(307).size(), 1);
  EXPECT_EQ(Sent(307)[0].mid(200, 12), "$DATA.SUB.C ");
  // A's mark goes when its answer has arrived, so the marks left are the files still to be done,
  // including the one now in progress.
  EXPECT_EQ(fl->MarkedCount(), 1);
  const QByteArray c = Sent(307)[0];
  sent.clear();
  Reply(TKavoFakeServer::ReplyBlock(c, 200, 200, '0', '2'));
  EXPECT_EQ(fl->MarkedCount(), 0);
  EXPECT_FALSE(P().Change_All_Running);
  EXPECT_TRUE(Sent(307).isEmpty());
  ASSERT_EQ(Sent(301).size(), 1);  // listed again
  EXPECT_FALSE(P().Main_RzPanel_Working->isVisible());
}

TEST_F(FileLists, AnErrorInTheChainStopsItAndLeavesTheRemainingMarks) {
  ThreeFiles();
  f->Settings.ConfirmWanted = false;
  // All three files are marked, so the error on B leaves one file done, one failed and one never
  // asked.
  for (int row : {1, 2, 3}) Click(fl->FF, row, 0);
  Click(fl->FF, 1, 2, Qt::RightButton);
  fl->FF->PopupMenu->hide();
  sent.clear();
  Action("FF_PopupItem_PurgeFile")->trigger();
  ASSERT_EQ(Sent(307).size(), 1);
  QByteArray a = Sent(307)[0];
  sent.clear();
  Reply(TKavoFakeServer::ReplyBlock(a, 200, 200, '0', '2'));
  ASSERT_EQ(Sent(307).size(), 1);
  QByteArray b = Sent(307)[0];
  EXPECT_EQ(b.mid(200, 12), "$DATA.SUB.B ");
  sent.clear();
  QByteArray err = TKavoFakeServer::ReplyBlock(b, 200, 200, '0', '2');
  // The '2' at byte 44 with the text at 113 turns an ordinary end block into an error reply.
  err[44] = '2';
  err.replace(113, 20, QByteArray("Security violation").leftJustified(20, ' '));
  Reply(err);
  // Neither the request for C nor a new file list follows the error. Listing again would replace
  // the rows and the marks checked below.
  EXPECT_TRUE(sent.isEmpty());
  EXPECT_FALSE(P().Change_All_Running);
  EXPECT_EQ(fl->MarkedCount(), 2);  // B and C stay marked
  EXPECT_EQ(fl->RecordField(2, 0), "X");
  EXPECT_EQ(fl->RecordField(3, 0), "X");
  EXPECT_FALSE(P().Main_RzPanel_Working->isVisible());
  EXPECT_EQ(fl->FF->RzButton_Connect->text(), "Request");
}

TEST_F(FileLists, DialogsRefuseOverLongNamesAndEnterHonoursTheConfirmation) {
  ThreeFiles();
  f->Settings.ConfirmWanted = true;
  Click(fl->FF, 1, 2, Qt::RightButton);
  fl->FF->PopupMenu->hide();
  Action("FF_PopupItem_RenameFile")->trigger();
  ASSERT_TRUE(P().Main_RzPanel_ChangeOne->isVisible());
  // The edit starts with the present name, so a rename changes the old text instead of starting
  // from an empty field.
  EXPECT_EQ(P().Main_Edit_ChangeOne->text(), "$DATA.SUB.A");
  // Enter with confirmation on: the Confirm panel, nothing sent.
  sent.clear();
  P().Main_Edit_ChangeOne->setText("$DATA.SUB.A2");
  QTest::keyClick(P().Main_Edit_ChangeOne, Qt::Key_Return);
  EXPECT_TRUE(sent.isEmpty());
  EXPECT_TRUE(P().Main_RzPanel_Confirm->isVisible());
  EXPECT_EQ(P().Main_RzButton_ChangeSingle->text(), "Rename File - $DATA.SUB.A to $DATA.SUB.A2");
  EXPECT_FALSE(P().Main_RzButton_ChangeAll->isEnabled());
  // A new name longer than its field: refused with a message, no 307.
  P().Main_Edit_ChangeOne->setText("$DATA.SUB." + QString(38, 'N'));
  // The text was changed after the Confirm panel had opened, so the press must use what the edit
  // holds now. The 48 characters are refused at this point, when the request would be built.
  P().Main_RzButton_ChangeSingle->click();
  EXPECT_TRUE(Sent(307).isEmpty());
  EXPECT_TRUE(fl->FF->Panel_Status->text().contains("longer than 47"));
  // The number dialogs hold their bounds.
  Click(fl->FF, 1, 2, Qt::RightButton);
  fl->FF->PopupMenu->hide();
  Action("FF_PopupItem_SetFileMaxExtents")->trigger();
  ASSERT_TRUE(P().Main_RzPanel_ChangeNbr->isVisible());
  // The 16 is the maximum extents field of the file's record, and it is also the lower bound: the
  // dialog can raise the maximum but not go below the present one.
  EXPECT_EQ(P().Main_RzSpinEdit_ChangeNbr->value(), 16);
  EXPECT_EQ(P().Main_RzSpinEdit_ChangeNbr->minimum(), 16);
  EXPECT_EQ(P().Main_RzSpinEdit_ChangeNbr->maximum(), 978);
  Action("FF_PopupItem_AllocateExtents")->trigger();
  // The dialog starts at the 2 extents already allocated, and its upper bound is the file's own
  // maximum of 16.
  EXPECT_EQ(P().Main_RzSpinEdit_ChangeNbr->value(), 2);
  EXPECT_EQ(P().Main_RzSpinEdit_ChangeNbr->maximum(), 16);
  // Change with confirmation: the Confirm panel; Change ONLY sends the number.
  sent.clear();
  P().Main_RzSpinEdit_ChangeNbr->setValue(5);
  P().Main_RzButton_ChangeNbr->click();
  EXPECT_TRUE(P().Main_RzPanel_Confirm->isVisible());
  P().Main_RzButton_ChangeSingle->click();
  ASSERT_EQ(Sent(307).size(), 1);
  // 'T' at 366 is the flag, and the five digits from 367 are the number in the field that codes 63
  // and 64 share.
  EXPECT_EQ(Sent(307)[0].mid(366, 6), "T00005");
}

// ------------------------------------------------------------ file detail

TEST_F(FileLists, FileDetailAsksPartitionsKeysAndKeyFilesEachAfterThePreviousEnd) {
  auto* fd = f->findChild<TKavoFileDetailScreen*>("FD_Screen");
  ASSERT_NE(fd, nullptr);
  sent.clear();
  // The name comes without its "$", which the screen adds before it asks.
  f->Switch_Page("Switch_Page_to_FD", "DATA.SUB.KS");
  ASSERT_EQ(sent.size(), 1);
  QByteArray m = sent.last();
  EXPECT_EQ(m.mid(12, 6), "000301");
  // Unlike the list request, a request for one file puts the name into the 47 byte field at 201.
  EXPECT_EQ(m.mid(200, 51), "0" + QByteArray("$DATA.SUB.KS").leftJustified(47, ' ') + "TF ");
  auto file = File("$DATA.SUB.KS");
  // "00" at 2907 lets the chain go on to the partitions; the second file below has "01" there and
  // stops.
  file.push_back({2907, "00"});
  Reply(Row(m, 2954, file, true));
  // The partitions only after the file's record.
  ASSERT_EQ(sent.size(), 2);
  m = sent.last();
  EXPECT_EQ(m.size(), 289);
  EXPECT_EQ(m.mid(12, 6), "000303");
  EXPECT_EQ(m.mid(200, 47), QByteArray("$DATA.SUB.KS").leftJustified(47, ' '));
  Reply(Row(m, 566, {{256, "$DATA   "}, {264, "00000"}}, true));
  Reply(Row(m, 566, {{256, "$DATA2  "}, {264, "00001"}}, false));
  // Partition rows alone do not move the chain on. The keys are asked for only after the block
  // with stream '2'.
  EXPECT_EQ(sent.size(), 2);
  Reply(Row(m, 566, {}, false, '2'));
  ASSERT_EQ(sent.size(), 3);
  m = sent.last();
  EXPECT_EQ(m.mid(12, 6), "000305");
  Reply(Row(m, 276, {{201, "AK   "}, {206, "00004"}}, true));
  Reply(Row(m, 276, {}, false, '2'));
  ASSERT_EQ(sent.size(), 4);
  m = sent.last();
  EXPECT_EQ(m.mid(12, 6), "000304");
  // State stays 1 while any step of the chain is open and returns to 0 after the last end block.
  EXPECT_EQ(f->CtrlOf("FD").State, 1);
  Reply(Row(m, 326, {{201, QByteArray("$DATA.SUB.KSALT").leftJustified(47, ' ')}}, true));
  Reply(Row(m, 326, {}, false, '2'));
  EXPECT_EQ(fd->Chain, (QStringList{"301", "303", "305", "304"}));
  EXPECT_EQ(f->CtrlOf("FD").State, 0);
  TFrKavoGrid* part = f->Views().Frame("FDP");
  ASSERT_NE(part, nullptr);
  EXPECT_EQ(part->Grid->RowCount(), part->Grid->FixedRows() + 3);  // two partitions and one empty row
  EXPECT_EQ(part->Grid->Cells(part->Grid->OrigCol(1), 1).trimmed(), "$DATA");
  EXPECT_EQ(part->Grid->Cells(part->Grid->OrigCol(1), 2).trimmed(), "$DATA2");
  TFrKavoGrid* keys = f->Views().Frame("FDAF");
  EXPECT_EQ(keys->Grid->Cells(keys->Grid->OrigCol(0), 1).trimmed(), "$DATA.SUB.KSALT");
  TFrKavoGrid* row = f->Views().Frame("FDF");
  EXPECT_EQ(row->Grid->Cells(row->Grid->OrigCol(2), 1).trimmed(), "$DATA.SUB.KS");

  // Not an Enscribe file: "Enscribe Files Only" below, nothing more asked.
  sent.clear();
  f->Switch_Page("Switch_Page_to_FD", "$DATA.SUB.OSSF");
  ASSERT_EQ(sent.size(), 1);
  auto oss = File("$DATA.SUB.OSSF");
  oss.push_back({2907, "01"});
  Reply(Row(sent.last(), 2954, oss, true));
  // The count is still one, the request for the file itself, so no partitions or keys were asked
  // for.
  EXPECT_EQ(sent.size(), 1);
  EXPECT_EQ(f->CtrlOf("FD").State, 0);
  for (const char* k : {"FDP", "FDA", "FDAF"}) {
    QLabel* none = f->Views().Frame(k)->RzPanel_NotFound;
    EXPECT_EQ(none->text(), "Enscribe Files Only") << k;
    EXPECT_TRUE(none->isVisible()) << k;
  }
}

// ------------------------------------------------------------ locator

TEST_F(FileLists, LocatorTreeSortsVolumesHidesHashSubvolumesAndKeepsRepliesOnTheirNodes) {
  Go(22);
  TKavoFileLocator& l = KavoFileLocator(*f);
  sent.clear();
  f->C<QPushButton>("FF_RzBmpButton_Locate")->click();
  ASSERT_TRUE(l.FL_RzPanel_LocateFile->isVisible());
  ASSERT_EQ(sent.size(), 1);
  QByteArray v = sent.last();
  EXPECT_EQ(v.mid(12, 6), "000302");
  // The tree's volume request differs from the one of the Volumes screen in two bytes: '1' instead
  // of '0' at 200 and 'F' instead of 'T' at 248.
  EXPECT_EQ(v.mid(200, 49), "1" + QByteArray("$*").leftJustified(47, ' ') + "F");
  // The tree takes its volume names from the eight byte field at 256; the name field at 201 that
  // the list screen shows is not filled here.
  Answer(v, 494, {{{256, "$SYSTEM "}}, {{256, "$DATA   "}}, {{256, "$AUDIT  "}}});
  QTreeWidget* t = l.FL_RzTreeView_TandemFiles;
  ASSERT_EQ(t->topLevelItemCount(), 3);
  EXPECT_EQ(t->topLevelItem(0)->text(0), "$AUDIT");
  EXPECT_EQ(t->topLevelItem(2)->text(0), "$SYSTEM");

  // A volume's subvolumes, without the "#" ones.
  QTreeWidgetItem* data = t->topLevelItem(1);
  sent.clear();
  // The handler is called with the node itself, so the test needs no mouse position in the tree.
  l.FL_RzTreeView_TandemFilesMouseDown(data);
  ASSERT_EQ(sent.size(), 1);
  QByteArray s = sent.last();
  EXPECT_EQ(s.mid(200, 49), QByteArray("$DATA").leftJustified(47, ' ') + "FT");
  Answer(s, 374, {{{201, QByteArray("$DATA.#TEMP").leftJustified(47, ' ')}, {264, "#TEMP   "}},
                  {{201, QByteArray("$DATA.SUB").leftJustified(47, ' ')}, {264, "SUB     "}}});
  // Two subvolumes were answered and one child is left, since $DATA.#TEMP is hidden.
  ASSERT_EQ(data->childCount(), 1);
  QTreeWidgetItem* sub = data->child(0);
  EXPECT_EQ(sub->text(0), "$DATA.SUB");

  // A subvolume's files are asked; another volume is pressed meanwhile: the
  // files still go under the subvolume they were asked for.
  sent.clear();
  l.FL_RzTreeView_TandemFilesMouseDown(sub);
  ASSERT_EQ(sent.size(), 1);
  const QByteArray ff = sent.last();
  EXPECT_EQ(ff.mid(200, 51), "1" + QByteArray("$DATA.SUB.*").leftJustified(47, ' ') + "TFF");
  EXPECT_TRUE(l.FL_Button_LocateFileUseIt->isEnabled());  // the Files page takes a subvolume
  QTreeWidgetItem* audit = t->topLevelItem(0);
  l.FL_RzTreeView_TandemFilesMouseDown(audit);
  // Each block echoes the header of the request it answers, and that is what ties it to its node.
  // Going by the node pressed last would put these files under $AUDIT.
  Answer(ff, 2954, {File("$DATA.SUB.A"), File("$DATA.SUB.B")});
  EXPECT_EQ(audit->childCount(), 0);
  ASSERT_EQ(sub->childCount(), 2);
  EXPECT_EQ(sub->child(1)->text(0), "$DATA.SUB.B");

  // One file's values, then "Use the located file" fills the Files combo.
  sent.clear();
  l.FL_RzTreeView_TandemFilesMouseDown(sub->child(0));
  ASSERT_EQ(sent.size(), 1);
  // The size field has 19 digits with leading zeros; it is shown without them and with the
  // thousands separated, and the code "00101" is shown as 101.
  Answer(sent.last(), 2954, {File("$DATA.SUB.A", "00101", "0000000000001234567")});
  EXPECT_EQ(l.FL_Panel_LocateFileCode->text(), "101");
  EXPECT_EQ(l.FL_Panel_LocateFileSize->text(), "1,234,567");
  EXPECT_EQ(l.FL_Panel_LocateFileSecurity->text(), "NUNU");
  l.FL_Button_LocateFileUseIt->click();
  EXPECT_EQ(fl->FF->RzComboBox_Name->currentText(), "$DATA.SUB.A");
  EXPECT_FALSE(l.FL_RzPanel_LocateFile->isVisible());
}

}  // namespace
