// The Emulators page in the main window: the create dialog and its checks,
// the instance buttons, internal starts against the telnet peer, external
// starts, deletes that keep positions dense, the restore at start-up and the
// focus given on activation.
#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

#include "client/main/tests/kavo_env.h"
#include "client/platform/kavo_cail_host.h"
#include "client/platform/kavo_ini.h"
#include "client/platform/kavo_tnemulvt.h"
#include "client/screens/kavo_emulator_files.h"
#include "client/screens/kavo_emulators_screen.h"
#include "testing/telnet_peer.h"

namespace {

// Upper bound in milliseconds for one wait. qWaitFor returns as soon as its condition holds, so
// only a failing wait takes this long.
constexpr int kWaitMs = 15000;

// The window, its Emulators screen and the warnings the screen raised. The constructor's handlers
// capture this object or its window by address, so an instance has to stay where it was built and
// must not be moved. The screen pointer is used only while the window lives.
struct EmulatorsPage {
  std::unique_ptr<TForm_KAVO> f;
  TKavoEmulatorsScreen* se = nullptr;
  QStringList warnings;
  // The window with the screen installed before its start-up, as the program has it.
  EmulatorsPage() {
    f = std::make_unique<TForm_KAVO>(QStringList{});
    f->ShowMessage = [p = f.get()](const QString&, const QString& t) { p->setProperty("kavoShown", t); };
    se = KavoEmulatorsScreen_Install(*f);
    // Title and text are kept as one "title|text" string, so a test can match the title by its
    // prefix. The third argument is dropped.
    se->ShowMessage = [this](const QString& a, const QString& b, const QString&) { warnings << a + "|" + b; };
    se->ControlFolder = "/opt/kavo/Cail/";
    // Stands in for the viewer: it starts like any program and exits at once, so an external start
    // gets a process id and leaves nothing running.
    se->ViewerProgram = "/bin/true";
    f->G_Activated = true;
    f->Main();
    f->Change_Page(4, 0);
  }
  // New, the fields, Create: the dialog's message ("" when it closed).
  QString Create(const QString& name, const QString& address, int port, bool external = false,
                 const QString& desc = {}) {
    // A refused Create leaves the dialog open, so this click may come while it still shows the
    // previous message. All fields are set again on each call, so nothing typed for an earlier
    // instance carries over.
    se->SE_RzButton_New->click();
    (external ? se->SE_RzRadioButton_External : se->SE_RzRadioButton_Internal)->setChecked(true);
    se->SE_RzComboBox_Address->setEditText(address);
    se->SE_RzNumericEdit_Port->setValue(port);
    se->SE_RzEdit_Name->setText(name);  // as a paste puts it there
    se->SE_RzEdit_Comment->setText(desc);
    se->SE_RzButton_Create->click();
    // isHidden() asks about the panel's own state. isVisible() would be false for any child of a
    // window that is not shown, and most tests here never show the window.
    return se->SE_RzPanel_Create->isHidden() ? QString() : se->SE_RzPanel_Error->text();
  }
  // Looks in the screen's own list, not among the window's children. Returns null when no button
  // has the key, which is the name and type joined by "_", as in "MY_SYS_INTERNAL".
  QPushButton* ButtonOf(const QString& key) const {
    for (QPushButton* b : se->Buttons())
      if (b->objectName() == "SE_RzBitBtn_" + key) return b;
    return nullptr;
  }
  QString Data(const QString& file) const { return se->DataFolder() + file; }
  QString Ini(const QString& sec, const QString& key) const { return f->Ini()->ReadString(sec, key); }
  QTabWidget* Tabs() const { return f->C<QTabWidget>("Systems_PageControl"); }
};

// The expected corner of position n, counted from 1. The rule hands back top before left, while a
// point takes x first, so the two are swapped here: position 4 has top 90 and left 14 and gives
// (14, 90).
QPoint Place(int n) {
  int top = 0, left = 0;
  UT_Position_Emulator_Button(n, top, left);
  return {left, top};
}

TEST(EmulatorsPage, TheNameFilterReplacesOtherKeysAndCreateFollowsTheName) {
  // Declared before the page so that it is destroyed after it, here and in the tests below.
  KavoHome home;
  EmulatorsPage p;
  EXPECT_EQ(&p.f->ScreenOfPage(4), static_cast<TKavoScreen*>(p.se));
  EXPECT_TRUE(p.se->SE_RzPanel_Create->isHidden());
  p.se->SE_RzButton_New->click();
  EXPECT_FALSE(p.se->SE_RzPanel_Create->isHidden());
  EXPECT_TRUE(p.se->SE_RzRadioButton_Internal->isChecked());
  EXPECT_EQ(p.se->SE_RzNumericEdit_Port->value(), 23);
  EXPECT_FALSE(p.se->SE_RzButton_Create->isEnabled());
  QTest::keyClicks(p.se->SE_RzEdit_Name, "a");
  EXPECT_TRUE(p.se->SE_RzButton_Create->isEnabled());
  // "#" and the blank are each replaced by "_" with one beep, while "Z" and "9" pass. After the
  // "a" already typed this gives "a_Z9_" and two beeps, and the five characters need the five
  // Backspaces below.
  QTest::keyClicks(p.se->SE_RzEdit_Name, "#Z9 ");
  EXPECT_EQ(p.se->SE_RzEdit_Name->text(), "a_Z9_");
  EXPECT_EQ(p.se->Beeps(), 2);
  for (int i = 0; i < 5; ++i) QTest::keyClick(p.se->SE_RzEdit_Name, Qt::Key_Backspace);
  EXPECT_EQ(p.se->SE_RzEdit_Name->text(), "");
  EXPECT_FALSE(p.se->SE_RzButton_Create->isEnabled());
  // Still two: an editing key such as Backspace is not taken for a refused character.
  EXPECT_EQ(p.se->Beeps(), 2);
  p.se->SE_RzButton_Cancel->click();
  EXPECT_TRUE(p.se->SE_RzPanel_Create->isHidden());
}

TEST(EmulatorsPage, CreateWritesTheFilesTheSectionAndTheButtonAndRefusesWhatItMust) {
  KavoHome home;
  EmulatorsPage p;
  // The blanks around the description are there to be trimmed; the ones inside it have to stay.
  EXPECT_EQ(p.Create("MY_SYS", "kavo-host.example", 2323, false, "  first one "), "");
  const QString sec = "Cail-Emulator-MY-SYS-INTERNAL";
  EXPECT_EQ(p.f->Ini()->Sections().filter(sec).size(), 1);
  EXPECT_EQ(p.Ini(sec, "Type"), "INTERNAL");
  EXPECT_EQ(p.Ini(sec, "BtnLocation"), "1");
  EXPECT_EQ(p.Ini(sec, "SysName"), "MY_SYS");
  EXPECT_EQ(p.Ini(sec, "Description"), "first one");
  EXPECT_TRUE(QFile::exists(p.Data("CAIL_MY_SYS_INTERNAL.ini")));
  EXPECT_TRUE(QFile::exists(p.Data("KAVO_MY_SYS_INTERNAL.htm")));
  QPushButton* b = p.ButtonOf("MY_SYS_INTERNAL");
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->text(), "MY_SYS\nINTERNAL\nfirst one");  // three lines, no carriage return drawn
  EXPECT_EQ(b->geometry(), QRect(Place(1), QSize(242, 50)));
  EXPECT_EQ(p.f->findChild<QPushButton*>("SE_RzBitBtn_MY_SYS_INTERNAL"), b);
  EXPECT_EQ(p.se->SE_RzComboBox_Address->findText("kavo-host.example"), 0);

  struct Refusal {
    const char* Name;
    const char* Address;
    bool External;
    const char* Message;
  };
  // The first case differs from the existing instance in its address only, which shows that name
  // and type alone decide a duplicate. The last one is external, so the address rule is checked
  // for both types.
  const Refusal refusals[] = {
      {"MY_SYS", "other", false, "INI File already exists for MY_SYS_INTERNAL"},
      {"a#b", "h", false, "Allowable chars are A-Z , a-z , 0-9 , _"},
      {"X", "h\r\nTCPPort1=1", false, "The address may not hold line breaks or \"=\""},
      {"Y", "h=1", true, "The address may not hold line breaks or \"=\""},
  };
  for (const Refusal& r : refusals) {
    EXPECT_EQ(p.Create(r.Name, r.Address, 23, r.External), r.Message) << r.Name;
    // The count stays at the one button made above, so a refusal neither adds a button nor takes a
    // position.
    EXPECT_EQ(p.se->Buttons().size(), 1) << r.Name;
  }
  EXPECT_FALSE(QFile::exists(p.Data("CAIL_X_INTERNAL.ini")));
  // The same name once of each type; "Basic" is kept upper-cased, "basic" as typed.
  EXPECT_EQ(p.Create("MY_SYS", "kavo-host.example", 23, true), "");
  EXPECT_TRUE(QFile::exists(p.Data("CAIL_MY_SYS_EXTERNAL.htm")));
  // Creating an external instance makes only its CAIL page. The KAVO selection page is written
  // when the instance is started.
  EXPECT_FALSE(QFile::exists(p.Data("KAVO_MY_SYS_EXTERNAL.htm")));
  EXPECT_EQ(p.Create("Basic", "h", 23), "");
  EXPECT_EQ(p.Create("basic", "h", 23), "");
  EXPECT_NE(p.ButtonOf("BASIC_INTERNAL"), nullptr);
  EXPECT_NE(p.ButtonOf("basic_INTERNAL"), nullptr);
  // The internal and external MY_SYS hold positions 1 and 2, so these two follow at 3 and 4. The
  // four refusals in between used up none.
  EXPECT_EQ(p.ButtonOf("BASIC_INTERNAL")->pos(), Place(3));
  EXPECT_EQ(p.ButtonOf("basic_INTERNAL")->pos(), Place(4));
}

TEST(EmulatorsPage, TwentyOneAtMostDeletesKeepPositionsDenseAndARestartBringsThemBack) {
  KavoHome home;
  {
    // The inner block destroys the first window before a second one opens on the same home, which
    // is what a restart amounts to.
    EmulatorsPage p;
    for (int i = 1; i <= 21; ++i)
      ASSERT_EQ(p.Create(QString("E%1").arg(i), "h", 23, i % 2 == 0), "") << i;
    EXPECT_EQ(p.Create("E22", "h", 23), "Only 21 Emulators allowed");
    EXPECT_FALSE(QFile::exists(p.Data("CAIL_E22_INTERNAL.ini")));
    // Three buttons to a row, 252 apart across and 50 down: number 21 is the third in the seventh
    // row, so x is 14 + 2 * 252 = 518 and y is 40 + 6 * 50 = 340.
    EXPECT_EQ(p.ButtonOf("E21_INTERNAL")->pos(), QPoint(518, 340));
    // Delete the one at position 5 through its action menu.
    p.se->SetMenuOn("SE_RzBitBtn_E5_INTERNAL");
    // The action works on the button named to SetMenuOn, so that call has to come first.
    p.se->SE_PopupItem_DeletethisEmulator->trigger();
    EXPECT_EQ(p.ButtonOf("E5_INTERNAL"), nullptr);
    EXPECT_EQ(p.f->findChild<QPushButton*>("SE_RzBitBtn_E5_INTERNAL"), nullptr);
    EXPECT_FALSE(p.f->Ini()->Sections().contains("Cail-Emulator-E5-INTERNAL"));
    EXPECT_FALSE(QFile::exists(p.Data("CAIL_E5_INTERNAL.ini")));
    EXPECT_FALSE(QFile::exists(p.Data("KAVO_E5_INTERNAL.htm")));
    for (int i = 1; i <= 21; ++i) {
      if (i == 5) continue;
      const QString key = QString("E%1_%2").arg(i).arg(i % 2 == 0 ? "EXTERNAL" : "INTERNAL");
      // Those before the gap stay and those after it move up by one: E6 goes from 6 to 5 and E21
      // from 21 to 20. The button and its stored BtnLocation must agree, since the restart depends
      // on the stored value.
      const int want = i < 5 ? i : i - 1;
      QPushButton* b = p.ButtonOf(key);
      ASSERT_NE(b, nullptr) << key.toStdString();
      EXPECT_EQ(b->pos(), Place(want)) << key.toStdString();
      EXPECT_EQ(p.Ini(KavoEmulatorSection(key.section('_', 0, 0), key.section('_', 1)), "BtnLocation"),
                QString::number(want))
          << key.toStdString();
    }
    // Twenty are left after the delete, so one more fits under the limit and takes the last
    // position.
    EXPECT_EQ(p.Create("LAST", "h", 23), "");
    EXPECT_EQ(p.ButtonOf("LAST_INTERNAL")->pos(), Place(21));
    // A section whose instance files are gone is erased at the next start.
    p.f->Ini()->WriteString("Cail-Emulator-GONE-INTERNAL", "Type", "INTERNAL");
    // Position 3 is already E3's. The checks after the restart expect E3 still there, so the stale
    // section must not push it aside.
    p.f->Ini()->WriteString("Cail-Emulator-GONE-INTERNAL", "BtnLocation", "3");
    p.f->Ini()->WriteString("Cail-Emulator-GONE-INTERNAL", "SysName", "GONE");
  }
  // After a restart every instance is back at its place, the external ones
  // never started included.
  EmulatorsPage again;
  // Twenty of the first set and LAST; a button for GONE would make it 22.
  EXPECT_EQ(again.se->Buttons().size(), 21);
  for (int i = 1; i <= 21; ++i) {
    if (i == 5) continue;
    const QString key = QString("E%1_%2").arg(i).arg(i % 2 == 0 ? "EXTERNAL" : "INTERNAL");
    QPushButton* b = again.ButtonOf(key);
    ASSERT_NE(b, nullptr) << key.toStdString();
    EXPECT_EQ(b->pos(), Place(i < 5 ? i : i - 1)) << key.toStdString();
  }
  EXPECT_EQ(again.ButtonOf("LAST_INTERNAL")->pos(), Place(21));
  EXPECT_FALSE(again.f->Ini()->Sections().contains("Cail-Emulator-GONE-INTERNAL"));
}

TEST(EmulatorsPage, AnInternalStartOpensAConnectedPageThatXClosesAndDeleteClosesAll) {
  KavoHome home;
  TestTelnetPeer peer;
  EmulatorsPage p;
  p.f->show();
  ASSERT_EQ(p.Create("PEER", "127.0.0.1", peer.port()), "");
  // Taken before any emulator page opens, to show later that "X" leaves no tab behind.
  const int fixed = p.Tabs()->count();
  p.ButtonOf("PEER_INTERNAL")->click();
  ASSERT_EQ(p.se->EmulatorPages().size(), 1);
  QWidget* page = p.se->EmulatorPages()[0];
  EXPECT_EQ(p.Tabs()->currentWidget(), page);
  EXPECT_EQ(p.Tabs()->tabText(p.Tabs()->indexOf(page)), "PEER");
  EXPECT_EQ(p.f->G_Current_Page, 5);
  TKavoCailHost* host = TKavoEmulatorsScreen::HostOf(page);
  ASSERT_NE(host, nullptr);
  EXPECT_EQ(host->ConfigFile(), p.Data("CAIL_PEER_INTERNAL.ini"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return host->Status() == " Connected"; }, kWaitMs)) << host->Status().toStdString();
  EXPECT_TRUE(QTest::qWaitFor([&] { return host->Terminal()->ScreenText().contains("KAVO telnet peer"); }, kWaitMs));
  host->Button("FTEN")->click();
  // The whole of what the peer received is compared, so the connection must not have sent it any
  // other data before F10's sequence.
  EXPECT_TRUE(QTest::qWaitFor([&] { return peer.Data() == "\x1b[21~"; }, kWaitMs)) << peer.Data();
  auto* x = page->findChild<QPushButton*>("SE_RzButton_Free");
  ASSERT_NE(x, nullptr);
  EXPECT_EQ(x->text(), "X");
  const int side = int(20 * p.f->G_Resizer_Height_Ratio);
  EXPECT_EQ(x->size(), QSize(side, side));

  // Activation gives the terminal the keyboard focus (no click is made).
  p.f->C("Main_Button_Help")->setFocus();
  // The focus was put on the Help button first, so the check below cannot pass on focus left over
  // from opening the page.
  p.se->AppOnActivate();
  EXPECT_EQ(p.f->focusWidget(), host->Terminal()->Terminal());

  // Turns null when the page is destroyed. That may happen after the click returns, so it is
  // waited for, while the change back to page 4 is expected at once.
  QPointer<QWidget> gone = page;
  x->click();
  EXPECT_EQ(p.f->G_Current_Page, 4);
  EXPECT_TRUE(QTest::qWaitFor([&] { return gone.isNull(); }, kWaitMs));
  EXPECT_EQ(p.Tabs()->count(), fixed);
  // On another page activation leaves the focus where it is.
  p.f->C("Main_Button_Help")->setFocus();
  p.se->AppOnActivate();
  EXPECT_EQ(p.f->focusWidget(), p.f->C("Main_Button_Help"));

  // Two starts, two pages of the same caption; a delete closes both.
  p.ButtonOf("PEER_INTERNAL")->click();
  // OTHER takes position 2, and its page opens between the two PEER pages. The delete therefore
  // has to pick pages by instance, not by order, and OTHER then moves up to position 1.
  p.Create("OTHER", "127.0.0.1", peer.port());
  p.ButtonOf("OTHER_INTERNAL")->click();
  p.ButtonOf("PEER_INTERNAL")->click();
  EXPECT_EQ(p.se->EmulatorPages().size(), 3);
  p.se->SetMenuOn("SE_RzBitBtn_PEER_INTERNAL");
  p.se->SE_PopupItem_DeletethisEmulator->trigger();
  EXPECT_TRUE(QTest::qWaitFor([&] { return p.se->EmulatorPages().size() == 1; }, kWaitMs));
  EXPECT_EQ(p.Tabs()->tabText(p.Tabs()->indexOf(p.se->EmulatorPages()[0])), "OTHER");
  EXPECT_EQ(p.ButtonOf("OTHER_INTERNAL")->pos(), Place(1));
}

TEST(EmulatorsPage, AnExternalStartWritesItsSelectionPageAndStartsTheViewer) {
  KavoHome home;
  EmulatorsPage p;
  ASSERT_EQ(p.Create("OUT", "127.0.0.1", 23, true), "");
  p.ButtonOf("OUT_EXTERNAL")->click();
  EXPECT_GT(p.se->LastViewerPid(), 0);
  const QByteArray sel = KavoHome::Read(p.Data("KAVO_OUT_EXTERNAL.htm"));
  // The selection page refers to the instance's CAIL page by bare file name, without a folder.
  EXPECT_TRUE(sel.contains("window.open(\"CAIL_OUT_EXTERNAL.htm\",ChildNames,")) << sel.toStdString();
  EXPECT_TRUE(p.se->EmulatorPages().isEmpty());
  // Checked before the failing start, so the single warning expected below can only come from that
  // one.
  EXPECT_TRUE(p.warnings.isEmpty());
  // A viewer that cannot be started is said.
  p.se->ViewerProgram = home.Path("no-such-viewer");
  p.ButtonOf("OUT_EXTERNAL")->click();
  ASSERT_EQ(p.warnings.size(), 1);
  EXPECT_TRUE(p.warnings[0].startsWith("Cannot start the emulator|")) << p.warnings[0].toStdString();
}

}  // namespace
