// The page hints: every page's panel with its title and lines, the layout,
// the hover and click modes, and the long hints set at start-up.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QTableWidget>
#include <QTest>
#include <cmath>

#include "client/main/kavo_header.h"
#include "client/main/kavo_page_hints.h"
#include "client/main/tests/kavo_env.h"

namespace {

// The titles of pages 1 to 87 as the page list names them.
const char* const kTitles[87] = {
    "Systems : Basic", "Systems : Detail", "Systems : FTP", "Systems : Emulators", "Systems : Emulator", "Overview",
    "CPUs : CPU Summary", "CPUs : Memory Detail", "CPUs : PCBs/TLEs", "CPUs : CPU Info",
    "CPUs : Priority Charts : Charts 1", "CPUs : Priority Charts : Charts 2", "Processes : Top Processes",
    "Processes : Last Start/Stop", "Processes : All Processes", "Processes : Process Detail",
    "Processes : ProcessH Entity", "Processes : Process Entity", "Processes : VadAru", "Files : Enscribe : Volumes",
    "Files : Enscribe : SubVolumes", "Files : Enscribe : Files", "Files : Enscribe : File Opener",
    "Files : Enscribe : File Detail", "Files : Enscribe : View File", "Files : Enscribe : Cache",
    "Files : SQL/MP : Catalog", "Files : SQL/MP : Base Table", "Files : SQL/MP : Table", "Files : SQL/MP : File",
    "Files : SQL/MP : Partition", "Files : SQL/MP : Index", "Files : SQL/MP : Table Detail",
    "Files : SQL/MP : Program", "Files : SQL/MP : Usage", "Files : SQL/MP : Statements", "Files : Disk Entity",
    "Files : DiskFile Entity", "Files : DiskOpen Entity", "Files : File Entity", "SubSystems : EMS Msgs",
    "SubSystems : Spool : Spooler", "SubSystems : Spool : Collector", "SubSystems : Spool : Device",
    "SubSystems : Spool : Job", "SubSystems : Spool : Loc", "SubSystems : Spool : Print",
    "SubSystems : Spool : View Job", "SubSystems : TCP/IP : Process Info", "SubSystems : TCP/IP : Process Status",
    "SubSystems : TCP/IP : Subnet", "SubSystems : TCP/IP : Route", "SubSystems : OSS : CPU Info",
    "SubSystems : OSS : Name Servers", "SubSystems : OSS : CPU Charts", "SubSystems : OSS : Name Server Charts",
    "SubSystems : OSS : VT100", "SubSystems : Expand : Diagram", "SubSystems : Expand : Connections",
    "SubSystems : Expand : Overview", "SubSystems : Expand : Paths : Detail", "SubSystems : Expand : Paths : Info",
    "SubSystems : Expand : Paths : Status", "SubSystems : Expand : Paths : Stats",
    "SubSystems : Expand : Lines : Detail", "SubSystems : Expand : Lines : Info",
    "SubSystems : Expand : Lines : Status", "SubSystems : Expand : Lines : Stats", "SubSystems : Expand : $NCP",
    "SubSystems : Expand : $ZEXP", "History : Chart", "History : CPU Detail", "History : CPU", "History : Process",
    "History : OSS CPU", "History : OSS Name Server", "History : Process Start/Stop", "History : Export Data",
    "Alarms : Active Alarms", "Alarms : List of Alarms", "Alarms : LogFile", "Configure : Status",
    "Configure : Define Systems", "Configure : Settings", "Configure : Trace Log", "Configure : Tools",
    "Configure : Reference"};

// Both ends of a pair count, so {15, 15} names page 15 alone and {20, 23} pages 20 to 23. A page
// in no pair gives false, as 19 does between {18, 18} and {20, 23}.
bool In(int p, std::initializer_list<std::pair<int, int>> ranges) {
  for (auto [a, b] : ranges)
    if (p >= a && p <= b) return true;
  return false;
}

// Reads the hint table directly, without building a window, so a failure here lies in the table's
// data and not in how the panel shows it.
TEST(PageHints, TheTableHasEveryPageWithItsTitleAndTheRecurringPieces) {
  // Checked before the loop because the count ties three things together: the table, the 87
  // entries of kTitles and the loops' upper bound. A new page needs all of them changed.
  ASSERT_EQ(KavoPageHints().size(), 87u);
  const QString col = "Column label";
  // This text and the two below are compared whole, so spacing counts too, such as the missing
  // blank in "seconds(Screen".
  const QString refresh = "This screen will automatically update every 5 seconds(Screen Refresh Rate)";
  const QString data = "This screen will automatically update whenever the Data changes";
  for (int p = 1; p <= 87; ++p) {
    const KavoPageHint* h = KavoPageHintOf(p);
    ASSERT_TRUE(h) << p;
    // Pages count from 1 and the titles from 0: page 87 reads kTitles[86].
    EXPECT_EQ(h->Title, kTitles[p - 1]) << p;
    EXPECT_FALSE(h->Lines.isEmpty()) << p;
    // The movable, sortable columns come first.
    if (In(p, {{15, 15}, {18, 18}, {20, 23}, {26, 40}, {42, 47}, {49, 54}, {72, 76}, {80, 80}})) {
      // An assertion that ends the test, since the next line reads the first item.
      ASSERT_FALSE(h->Items.empty()) << p;
      EXPECT_EQ(h->Items[0], (KavoHintItem{col, "Move column", "Sort or Filter column data"})) << p;
    }
    // Drop boxes: last, except on page 19 where first.
    for (size_t i = 0; i < h->Items.size(); ++i)
      if (h->Items[i][0].endsWith(" DropBox")) {
        EXPECT_EQ(h->Items[i][2], "Display Action Menu to clear list") << p;
        // The subtraction cannot wrap below zero, as the loop body runs only when there is an
        // item. A page with two drop boxes fails here, because both cannot stand at the one index
        // allowed.
        EXPECT_EQ(i, p == 19 ? 0u : h->Items.size() - 1) << p;
      }
    if (In(p, {{6, 14}, {53, 55}})) {
      EXPECT_EQ(h->Lines.last(), refresh) << p;
    }
    if (In(p, {{58, 68}, {70, 70}, {79, 81}})) {
      EXPECT_TRUE(h->Lines.contains(data)) << p;
      // Pages 58 and 70 must hold the line too, but it need not be their last.
      if (p != 58 && p != 70) {
        EXPECT_EQ(h->Lines.last(), data) << p;
      }
    }
  }
  // Page 16 is outside the column ranges above: its column label carries a prefix and is the
  // fourth item.
  EXPECT_EQ(KavoPageHintOf(16)->Items[3][0], "DISK - Column label");
  EXPECT_EQ(KavoPageHintOf(41)->Items[0], (KavoHintItem{col, "Resize Column", ""}));
  EXPECT_EQ(KavoPageHintOf(1)->Lines.size(), 4);
  // The blank line counts as one of page 1's four lines, and so adds to the height of the memo
  // that shows them.
  EXPECT_EQ(KavoPageHintOf(1)->Lines.last(), "");
  EXPECT_TRUE(KavoPageHintOf(69)->Lines.contains("Note that changes may not be updated on screen right away"));
  for (int p : {4, 5}) EXPECT_TRUE(KavoPageHintOf(p)->Lines.join(' ').contains("CAIL")) << p;
  EXPECT_EQ(KavoPageHintOf(6)->Items.size(), 12u);
}

// One window goes through all pages in hover mode, then through both modes' clicks. The steps
// share the panel's state: each relies on the one before having left it shown or hidden.
TEST(PageHints, HoverShowsEveryPagesPanelClickModeTogglesAndAPageSwitchHides) {
  KavoHome home;
  auto f = StartKavo();
  auto* H = TKavoPageHints::Of(*f);
  ASSERT_TRUE(H);
  // Asks whether the widget would show if its parent did. isVisible() would also need every
  // ancestor to be on the screen.
  auto shown = [](QWidget* w) { return w->isVisibleTo(w->parentWidget()); };
  EXPECT_FALSE(shown(H->Main_RzPanel_Hint));
  EXPECT_EQ(H->Main_RzPanel_HintDisplay->toolTip(), "");
  // sendEvent delivers at once and does not take ownership, so these two can live on the stack and
  // serve every page, and the checks after a send already see its effect.
  QEvent enter(QEvent::Enter), leave(QEvent::Leave);
  for (int p = 1; p <= 87; ++p) {
    f->Change_Page(p, 1);
    EXPECT_FALSE(shown(H->Main_RzPanel_Hint)) << p;  // the switch hid it
    QApplication::sendEvent(H->Main_RzPanel_HintDisplay, &enter);
    ASSERT_TRUE(shown(H->Main_RzPanel_Hint)) << p;
    EXPECT_EQ(H->Main_Label_HintCaption->text(), QString(" ") + kTitles[p - 1]) << p;
    const KavoPageHint* h = KavoPageHintOf(p);
    EXPECT_EQ(H->Main_RzMemo_Hint->toPlainText(), h->Lines.join('\n')) << p;
    EXPECT_EQ(H->Main_RzListView_Hint->topLevelItemCount(), int(h->Items.size())) << p;
    EXPECT_EQ(shown(H->Main_RzListView_Hint), !h->Items.empty()) << p;
    // Below the "?" panel, at the left edge, 10 pixels between (or moved
    // up so that it ends inside the window).
    EXPECT_EQ(H->Main_RzPanel_Hint->x(), 4);
    const QWidget* host = H->Main_RzPanel_Hint->parentWidget();
    // bottom() is the last row inside the panel, hence the + 1 before the gap of 10. With "?"
    // ending at row 49 the hint starts at 60; a hint 460 high in a host of 500 moves up to 40, and
    // one higher than the host stays at 0.
    EXPECT_EQ(H->Main_RzPanel_Hint->y(), std::max(0, std::min(H->Main_RzPanel_HintDisplay->geometry().bottom() + 1 + 10,
                                                              host->height() - H->Main_RzPanel_Hint->height())))
        << p;
    const double hR = f->G_Resizer_Height_Ratio;
    // Lines keep 14 pixels at any window size and only the margin scales: 4 lines take 56 + 4 = 60
    // at ratio 1.0 and 56 + 6 = 62 at 1.5.
    EXPECT_EQ(H->Main_RzMemo_Hint->height(), 14 * int(h->Lines.size()) + int(std::lround(4 * hR))) << p;
    if (h->Items.empty()) {
      // Without items the panel ends 15 unscaled pixels below where the list would begin. A memo
      // at 30, 60 high, at ratio 1.0 gives a list top of 100 and a panel height of 115.
      const int list_top = int(std::lround(H->Main_RzMemo_Hint->y() + H->Main_RzMemo_Hint->height() + 10 * hR));
      EXPECT_EQ(H->Main_RzPanel_Hint->height(), list_top + 15) << p;
    } else {
      EXPECT_EQ(H->Main_RzListView_Hint->height(), 14 * int(h->Items.size()) + int(std::lround(26 * hR))) << p;
    }
    QApplication::sendEvent(H->Main_RzPanel_HintDisplay, &leave);
    EXPECT_FALSE(shown(H->Main_RzPanel_Hint)) << p;
  }
  // The loop above only asks that the list agrees with the table; this fixes which pages have no
  // items.
  for (int p : {5, 8, 57, 77, 78, 82, 83, 84, 85, 86, 87}) EXPECT_TRUE(KavoPageHintOf(p)->Items.empty()) << p;
  // At design size: a page of 2 lines and 3 items.
  f->G_Resizer_Height_Ratio = f->G_Resizer_Width_Ratio = 1.0;
  f->Change_Page(1, 1);
  H->Show_Page_Hint();
  EXPECT_EQ(H->Main_RzListView_Hint->columnWidth(0), 255);
  EXPECT_EQ(H->Main_RzListView_Hint->columnWidth(1), 275);
  // The last column takes what the first two leave, less 5 pixels: 255 + 275 + 5 = 535, so a list
  // 800 wide gives it 265.
  EXPECT_EQ(H->Main_RzListView_Hint->columnWidth(2), H->Main_RzListView_Hint->width() - 535);
  // Hover mode: a click does nothing. Click mode: hovering does nothing, clicks toggle.
  H->Main_RzButton_HelpExit->click();
  // The panel is closed first, so a click that wrongly toggled it would show.
  H->Main_RzPanel_HintDisplayClick();
  EXPECT_FALSE(shown(H->Main_RzPanel_Hint));
  f->C<QCheckBox>("C_CheckBox_PageHelp")->setChecked(true);
  EXPECT_EQ(H->Main_RzPanel_HintDisplay->toolTip(), "Click to toggle Page Hint on/off");
  QApplication::sendEvent(H->Main_RzPanel_HintDisplay, &enter);
  EXPECT_FALSE(shown(H->Main_RzPanel_Hint));
  QTest::mouseClick(H->Main_RzPanel_HintDisplay, Qt::LeftButton);
  EXPECT_TRUE(shown(H->Main_RzPanel_Hint));
  QApplication::sendEvent(H->Main_RzPanel_HintDisplay, &leave);
  EXPECT_TRUE(shown(H->Main_RzPanel_Hint));
  QTest::mouseClick(H->Main_RzPanel_HintDisplay, Qt::LeftButton);
  EXPECT_FALSE(shown(H->Main_RzPanel_Hint));
  QTest::mouseClick(H->Main_RzPanel_HintDisplay, Qt::LeftButton);
  // Leaving does not hide the panel in click mode, so only the page switch can have closed it
  // here.
  f->Change_Page(84, 1);
  EXPECT_FALSE(shown(H->Main_RzPanel_Hint));  // switching page hides it
  // The "X" button closes it in either mode.
  QTest::mouseClick(H->Main_RzPanel_HintDisplay, Qt::LeftButton);
  H->Main_RzButton_HelpExit->click();
  EXPECT_FALSE(shown(H->Main_RzPanel_Hint));
}

// No page is visited after the start, so the hints must already be on controls whose pages were
// never opened.
TEST(PageHints, TheStartUpHintsLandOnTheirControls) {
  KavoHome home;
  auto f = StartKavo();
  EXPECT_EQ(f->C("Main_Image_Name")->toolTip(), "Version 3.79 - dated 2004/09/29");
  EXPECT_EQ(f->C("Main_Panel_Date")->toolTip(),
            "Date on Monitored System\nDate Format yyyy/mm/dd\nClick to toggle Calendar display");
  EXPECT_EQ(f->C("TZ_Image_Map")->toolTip(),
            "Map to select approximate Timezone offsets\n Dark Gray countries add 30 minutes to offset");
  // Compared with the header's own button instead of a fixed text, because that hint depends on
  // the print target, clipboard or printer.
  EXPECT_EQ(f->C("Main_Button_Print")->toolTip(), TKavoHeaderAids::Of(*f)->Main_Button_Print->toolTip());
  EXPECT_EQ(f->C("HE_DateTimePicker_ExportStopDate")->toolTip(), "Select the STOP Date\n date format = yyyy/mm/dd");
  EXPECT_EQ(f->C("HE_DateTimePicker_ExportStartDate")->toolTip(), "Select the START Date\n date format = yyyy/mm/dd");
  EXPECT_TRUE(f->C("Main_Image_Greymarsh")->toolTip().contains("greymarsh.example"));
  EXPECT_EQ(f->C<QAbstractButton>("SO_SpeedButton_CpuBusy")->text(), "CPU\nBusy");
  auto* ascii = f->C<QTableWidget>("C_StringAlignGrid_Ascii");
  // This hint belongs to a single cell, the sixth of the first row, and not to the grid as a
  // whole.
  EXPECT_EQ(ascii->item(0, 5)->toolTip(), "EBCDIC Decimal value\n\n Right-Click to sort");
}

}  // namespace
