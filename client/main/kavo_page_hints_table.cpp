// The page hint table: for every page its title, explanation lines and
// clickable items (screen item, left-click action, right-click action).
#include "client/main/kavo_page_hints.h"

namespace {

using Item = KavoHintItem;

// Holds the help texts as data and finds the entry of a page by its number. The constants and
// small functions at the top supply rows and sentences that many pages share, so their wording is
// kept in one place. KavoPageHints() builds the table on its first call and hands out the same one
// afterwards; KavoPageHintOf() searches it. The hint panel puts an entry's lines into its memo,
// one row each, and its items into a list of three columns, so the number of lines and items here
// decides how tall the panel gets.
const Item kCol{"Column label", "Move column", "Sort or Filter column data"};
// This and the other constants are set up when the program starts, while the table copies them on
// the first call of KavoPageHints(). That call must therefore not come from the start-up code of a
// global object in another file, where these could still be unset.
const QString kRefresh = "This screen will automatically update every 5 seconds(Screen Refresh Rate)";
const QString kDataChanges = "This screen will automatically update whenever the Data changes";
// An empty action stays in its place as an empty text, because the position tells left click from
// right click. Here the middle column is blank and the menu belongs to the right click.
const Item kAnyRow{"Any Item in Row", "", "Display Action Menu"};

// Adds the word itself, so callers pass the bare name: Drop("Volume Name") gives the row "Volume
// Name DropBox" with nothing for the left click.
Item Drop(const QString& box) { return {box + " DropBox", "", "Display Action Menu to clear list"}; }
// Unlike Drop(), this takes the full wording of the first column, since pages call the place
// "Chart background", "Any Chart background" or name a certain chart.
Item Chart(const QString& chart) { return {chart, "", "Send Chart to Clipboard"}; }

// The note of the emulator pages: the emulation control is another firm's
// limited edition; its contact lines (example addresses).
QStringList EmulatorNote() {
  // Gives a new list of ten lines at each call, which pages 4 and 5 append to their own
  // introductions. The leading blanks do the indenting, as the memo shows plain text and keeps
  // them.
  return {"NOTE: The 6530 emulation control is a limited edition from CAIL, another firm.",
          "      It lacks file transfer, scripting, keyboard mapping and printing to a local printer.",
          "      For the full product contact:",
          "        CAIL (example contact)",
          "        1 Example Street",
          "        Example City, EX 00000",
          "        Telephone: +1 555 0100",
          "        Fax: +1 555 0101",
          "        E-mail: sales@example.com",
          "        Web: www.example.com"};
}

}  // namespace

// The reference stays good for the rest of the program, and the vector is not changed after it is
// built. Pointers to its entries, such as those from KavoPageHintOf(), can therefore be kept, and
// callers must not delete them.
const std::vector<KavoPageHint>& KavoPageHints() {
  // A static local is initialised once, when control first reaches it, even if several threads
  // call at the same time. The lambda lets the vector be filled step by step and still be const
  // afterwards.
  static const std::vector<KavoPageHint> table = [] {
    std::vector<KavoPageHint> t;
    // Lines and items come in by value and are moved into the entry, so a caller's named list such
    // as fileRules is left intact. Leaving the items out gives an empty vector, and the panel then
    // hides its list.
    auto add = [&t](int page, const char* title, QStringList lines, std::vector<Item> items = {}) {
      // The braces fill KavoPageHint by position: Page, Title, Lines, Items. Changing the order of
      // the fields in the struct means changing it here too.
      t.push_back({page, title, std::move(lines), std::move(items)});
    };
    // The empty text at the end is a line of its own. It counts as the fourth memo row and so adds
    // 14 pixels of space above the item list.
    add(1, "Systems : Basic",
        {"This screen allows the user to Monitor the health of systems other than the one KAVO is viewing",
         "The user may also switch to the other system using this page",
         "This screen will automatically update 1 system every 5 seconds(Screen Refresh Rate)", ""},
        {{"X column", "Select System to be monitored", ""}, {"System Name column", "Switch to other System", ""}});
    add(2, "Systems : Detail",
        {"This screen displays the CPU busy of every system being monitored, one box per system",
         "This screen will automatically update 1 system every 5 seconds(Screen Refresh Rate)"},
        {{"System button", "Switch to other System", ""}, {"CPU bar", "Display Top processes of that CPU", ""},
         Chart("Chart background")});
    // The memo does not wrap, so the long note is split by hand and its later parts are indented
    // with blanks. Adjacent string literals join into one; the comma is what ends a line. This
    // makes 5 lines here, and a comma left out would merge two of them without any message from
    // the compiler.
    add(3, "Systems : FTP",
        {"This screen allows the user to FTP files between the PC and the Tandem Server.", "",
         "Note: If transfering an ASCII file from PC to the Tandem and the PC File has lines longer than 239 "
         "characters, The line on the",
         "           Tandem will be broken into the first 238 characters and a continuation character(\"&\") and "
         "the rest of the characters",
         "           on the next line."},
        {{"X column", "Select File for Transfer", "Clear File from Transfer"},
         {"File Name column", "Select/Clear File for Transfer", "Action Menu"}});
    {
      // These two lists are put together beforehand because a braced list cannot take in the lines
      // of another list. Page 4 ends up with 2 + 10 = 12 lines, which makes its memo 12 * 14 + 4 =
      // 172 pixels high at ratio 1.
      QStringList l{"This screen lists the defined 6530 emulator sessions and lets the user create new ones", ""};
      l << EmulatorNote();
      add(4, "Systems : Emulators", l,
          {{"Emulator button", "Start emulator", "Action Menu"}, {"Create button", "Define a new emulator", ""}});
      QStringList e{"This screen shows a running 6530 emulator session", ""};
      e << EmulatorNote();
      // Without items the panel ends just below the note.
      add(5, "Systems : Emulator", e);
    }
    // The tallest entry of the table: 8 lines and 12 items. At ratio 1 the memo takes 8 * 14 + 4 =
    // 116, the list starts at 22 + 116 + 10 = 148 and takes 12 * 14 + 26 = 194, and the panel is
    // 148 + 194 + 15 = 357 high. The panel has no scroll bar for the memo, so longer texts need a
    // look at the smallest window.
    add(6, "Overview",
        {"This screen Displays the Basic Health of the System, it shows how busy the CPUs are and the busiest processes",
         "It has several charts that can be displayed in place of the CPU Busy Chart:",
         "  CPU History - shows the CPU Busy for the last 200 updates",
         "  CPU Info - displays a dozen useful stats for each CPU",
         "  Snet I/O - displays ServerNet I/O Rates between CPUs (S-Series only)", "  TMF Rate - displays TMF Rates",
         "  Mem Info - displays several Charts of memory info for each CPU", kRefresh},
        {Chart("Any Chart background"),
         {"CPU Busy Chart bar", "Display Top Processes(Busy) in that CPU", ""},
         {"CPU Busy Chart Busy %", "Display Top Processes(Busy) in that CPU", ""},
         {"CPU Busy Chart CPU que", "Display Top Processes(Ready) in that CPU", ""},
         {"CPU Busy Chart Pressure", "Display Top Processes(Memory) in that CPU", ""},
         {"CPU Busy Chart Disk i/o", "Display Top Disks(Busy) in that CPU", ""},
         {"CPU Hist Chart CPU bar", "Display CPUs 6 busiest processes", ""},
         {"CPU Hist Chart TMF Rate bar", "Display TMF Rate at that time", ""},
         {"CPU Info Chart bar", "Display Details for that CPU", "Send Chart to Clipboard"},
         {"Snet I/O Chart bar (S-Series only)", "Display values for that point on chart", ""},
         {"CPU,Pin", "Display Process Detail/DiskFile Entity", "Display Action Menu"},
         {"Process", "Display Process Detail/DiskFile Entity", "Display Action Menu"}});
    // A shared sentence such as kRefresh is one more element of the line list and takes a row like
    // the others, so this page has 2 lines.
    add(7, "CPUs : CPU Summary",
        {"This screen displays a summary of every CPU: busy, queue, memory pressure, dispatches and swaps", kRefresh},
        {{"CPU column", "Display CPU Detail for that CPU", ""}, Chart("Chart background")});
    add(8, "CPUs : Memory Detail",
        {"This screen displays the memory use of every CPU: physical pages, locked pages, free pages and page faults",
         kRefresh});
    add(9, "CPUs : PCBs/TLEs",
        {"This screen displays the use of Process Control Blocks and Time List Elements of every CPU", kRefresh},
        {{"CPU column", "Display CPU Detail for that CPU", ""}});
    add(10, "CPUs : CPU Info",
        {"This screen displays the hardware and configuration information of every CPU", kRefresh},
        {{"CPU column", "Display Top processes of that CPU", ""}});
    // The title goes into the caption as it stands. Its parts are not taken apart here, so a title
    // may have three levels, as this one, or a single one, as page 6.
    add(11, "CPUs : Priority Charts : Charts 1",
        {"This screen displays, for the first CPUs, how the CPU time is spread over the process priorities",
         "  the Dark Red band shows the priorities typical for system processes", kRefresh},
        {{"CPU Percent Busy Per Priority Chart line", "Display detail", ""},
         Chart("CPU Percent Busy Per Priority Chart back")});
    add(12, "CPUs : Priority Charts : Charts 2",
        {"This screen displays, for the remaining CPUs, how the CPU time is spread over the process priorities",
         kRefresh},
        {{"CPU Percent Busy Per Priority Chart line", "Display detail", ""},
         Chart("CPU Percent Busy Per Priority Chart back")});
    // The column headings of this page choose what is listed, by a left click. They are therefore
    // written out here instead of using kCol, which promises moving the column on the left and
    // sorting or filtering on the right.
    add(13, "Processes : Top Processes",
        {"This screen displays the 40 Top processes on the system based on several selection criteria such as:",
         "  CPU Busy percent, Memory used, Page Faulting and on the Ready List.  It also allows the user to select",
         "  everything, process only, Disk or Tape only, priority changing, processes in Inspect or Suspended.",
         "  You can also select all CPU, a single CPU or the Busiest CPU.", kRefresh},
        {{"CPU,Pin Column", "Display Process Detail/DiskFile Entity", "Display Action Menu"},
         {"Process Column", "Display Process Detail/DiskFile Entity", "Display Action Menu"},
         {"F Column label", "Display only current Page Faulting", ""},
         {"R Column label", "Display only current Ready List", ""},
         {"Mem Column label", "Display Top Memory users", ""},
         {"Busy% Column label", "Display Top CPU users", ""}});
    add(14, "Processes : Last Start/Stop",
        {"This screen displays the processes that were started or stopped most recently", kRefresh},
        {{"Process column", "Display Process Detail", "Display Action Menu"}});
    // Rows appear in the order given here. The special case, the CPU,Pin column with its left
    // click, stands before kAnyRow, which covers the rest of the row with the menu alone.
    add(15, "Processes : All Processes",
        {"This screen displays every process of the system, or of the selected CPUs",
         "  the list may be filtered by name, program, user or priority"},
        {kCol, {"CPU,Pin column", "Display Process Detail", "Display Action Menu"}, kAnyRow});
    // Four grids share this page, so the column label is listed once for each. The actions repeat
    // those of kCol word for word because its first text is fixed; a change in kCol has to be made
    // here as well.
    add(16, "Processes : Process Detail",
        {"This screen displays the detail of one process: its attributes, its open files, the disks it uses",
         "  and its SQL statements"},
        {{"FILE - Column label", "Move column", "Sort or Filter column data"},
         {"DISKOPEN - Column label", "Move column", "Sort or Filter column data"},
         {"SQL STATEMENT - Column label", "Move column", "Sort or Filter column data"},
         {"DISK - Column label", "Move column", "Sort or Filter column data"},
         {"File Name column", "Display File Detail", "Display Action Menu"}, Drop("Process Name")});
    add(17, "Processes : ProcessH Entity",
        {"This screen displays a Measure ProcessH measurement of the given process:",
         "  where in its code the process spends its time"},
        {{"Procedure column", "", "Copy data to Clipboard"}, Drop("Process Name")});
    add(18, "Processes : Process Entity",
        {"This screen displays a Measure Process Entity measurement for the given processes"},
        {kCol, kAnyRow, Drop("Process Name")});
    add(19, "Processes : VadAru",
        {"This screen displays a VadAru page for the given process name.", " ",
         "NOTE: VadAru is ONLY for processes written using the Greymarsh Systems Library.",
         "NOTE: It should not harm any well-written program but just in case, dont use unless program is from "
         "Greymarsh.",
         "NOTE: It will send messages to the process that the process might not discard correctly."},
        {Drop("Process Name"), {"VadAru Screen", "", "Copy data to Clipboard"}});
    // Pages 20 to 22 describe one way down: a left click on a volume leads to its subvolumes, on a
    // subvolume to its files, and on a file to its detail. The texts name the target page, so they
    // have to follow if a click is made to lead elsewhere.
    add(20, "Files : Enscribe : Volumes", {"This screen displays the disk volumes of the system with their use"},
        {kCol, {"Volume column", "Display SubVolumes of that Volume", "Display Action Menu"}, kAnyRow});
    add(21, "Files : Enscribe : SubVolumes", {"This screen displays the subvolumes of the given volume"},
        {kCol, {"SubVolume column", "Display Files of that SubVolume", "Display Action Menu"}, Drop("Volume Name")});
    add(22, "Files : Enscribe : Files",
        {"This screen displays the files of the given subvolume with their attributes"},
        {kCol, {"File Name column", "Display File Detail", "Display Action Menu"}, Drop("File Name")});
    add(23, "Files : Enscribe : File Opener", {"This screen displays the processes that have the given file open"},
        {kCol, {"Process column", "Display Process Detail", "Display Action Menu"}, Drop("File Name")});
    add(24, "Files : Enscribe : File Detail", {"This screen displays every attribute of the given file"},
        {{"Any Item", "", "Copy data to Clipboard"}, Drop("File Name")});
    add(25, "Files : Enscribe : View File", {"This screen displays the records of the given file as text"},
        {{"File contents", "", "Copy data to Clipboard"}, Drop("File Name")});
    add(26, "Files : Enscribe : Cache", {"This screen displays the disk cache statistics of the given volume"},
        {kCol, kAnyRow, Drop("Volume Name")});
    // This page lists the catalogs themselves and has no box to enter one. Pages 28 to 35 work on
    // a given catalog and each end with Drop("Catalog").
    add(27, "Files : SQL/MP : Catalog", {"This screen displays the SQL/MP catalogs of the system"},
        {kCol, {"Catalog column", "Display Base Tables of that Catalog", "Display Action Menu"}});
    add(28, "Files : SQL/MP : Base Table", {"This screen displays the base tables of the given catalog"},
        {kCol, {"Table column", "Display Table", "Display Action Menu"}, Drop("Catalog")});
    add(29, "Files : SQL/MP : Table", {"This screen displays the tables and views of the given catalog"},
        {kCol, {"Table column", "Display Table Detail", "Display Action Menu"}, Drop("Catalog")});
    add(30, "Files : SQL/MP : File", {"This screen displays the files of the SQL/MP objects of the given catalog"},
        {kCol, kAnyRow, Drop("Catalog")});
    add(31, "Files : SQL/MP : Partition", {"This screen displays the partitions of the given table"},
        {kCol, kAnyRow, Drop("Catalog")});
    add(32, "Files : SQL/MP : Index", {"This screen displays the indexes of the given table"},
        {kCol, kAnyRow, Drop("Catalog")});
    add(33, "Files : SQL/MP : Table Detail", {"This screen displays the columns and attributes of the given table"},
        {kCol, kAnyRow, Drop("Catalog")});
    add(34, "Files : SQL/MP : Program", {"This screen displays the SQL programs registered in the given catalog"},
        {kCol, {"Program column", "Display Usage of that Program", "Display Action Menu"}, Drop("Catalog")});
    add(35, "Files : SQL/MP : Usage", {"This screen displays which programs use the given object"},
        {kCol, kAnyRow, Drop("Catalog")});
    add(36, "Files : SQL/MP : Statements",
        {"This screen displays a Measure SQL statement measurement for the given process"},
        {kCol, kAnyRow, Drop("Process Name")});
    // Has its own copy of the selection rules, because its examples name volumes, while those in
    // fileRules below name files in three parts.
    add(37, "Files : Disk Entity",
        {"This screen displays a Measure Disk Entity measurement for the given Disks",
         "  User may add extra (space-separated) objects using \"+\" (ie. \"$system +$dsmscm\" gives both)",
         "  and/or exclude objects using \"-\" (ie. \"$* -$system\" excludes $system vol)",
         "  up to 20 \"+\"s or \"-\"s can be used"},
        {kCol, kAnyRow, {"Disk Name column", "Display DiskFile Entity for this Disk", "Display Action Menu"},
         Drop("Disk Name")});
    // Shared by pages 38 to 40. It is a plain local of this lambda, so it must stand before the
    // first page that uses it. The first of its three lines is made of two literals joined
    // together.
    const QStringList fileRules{
        "  User may add extra (space-separated) objects using \"+\" (ie. \"$system.system.* +$system.sys43.*\" gives "
        "both)",
        "  and/or exclude objects using \"-\" (ie. \"$system.*.* -$system.sys43.*\" excludes sys43 subvol)",
        "  up to 20 \"+\"s or \"-\"s can be used"};
    // The first line is wrapped in a QStringList of its own since a braced list has no + operator.
    // The sum is 1 + 3 = 4 lines, and fileRules itself stays unchanged for the next page.
    add(38, "Files : DiskFile Entity",
        QStringList{"This screen displays a Measure DiskFile Entity measurement for the given Files"} + fileRules,
        {kCol, kAnyRow, Drop("File Name")});
    add(39, "Files : DiskOpen Entity",
        QStringList{"This screen displays a Measure DiskOpen Entity measurement for the given Files"} + fileRules,
        {kCol, kAnyRow, Drop("File Name")});
    add(40, "Files : File Entity",
        QStringList{"This screen displays a Measure File Entity measurement for the given Files"} + fileRules,
        {kCol, kAnyRow, Drop("File Name")});
    // The column label is spelled out because a left click resizes the column here and a right
    // click does nothing, which differs from kCol.
    add(41, "SubSystems : EMS Msgs",
        {"This screen Displays EMS Messages, color-codes them and allows the user to build on-the-fly Filters",
         "The user can build and save Filters for later re-use",
         "This screen will automatically update as messages occur"},
        {{"Column label", "Resize Column", ""}, {"Any EMS Message column", "Display EMS Message Detail", ""},
         {"Color Legend boxes", "", "Display/Set Color Codes"}});
    // On the spooler, collector, device and job pages the left click goes one step further, ending
    // in the text of a job on page 48. The location and print pages offer the menu alone and so
    // use kAnyRow.
    add(42, "SubSystems : Spool : Spooler", {"This screen displays the spoolers of the system and their state"},
        {kCol, {"Spooler column", "Display Collectors of that Spooler", "Display Action Menu"}});
    add(43, "SubSystems : Spool : Collector", {"This screen displays the collectors of the spooler and how full they are"},
        {kCol, {"Collector column", "Display Jobs of that Collector", "Display Action Menu"}});
    add(44, "SubSystems : Spool : Device", {"This screen displays the print devices of the spooler and their state"},
        {kCol, {"Device column", "Display Jobs of that Device", "Display Action Menu"}});
    add(45, "SubSystems : Spool : Job", {"This screen displays the spool jobs with their state, owner and size"},
        {kCol, {"Job column", "View Job", "Display Action Menu"}});
    add(46, "SubSystems : Spool : Loc", {"This screen displays the locations of the spooler and their devices"},
        {kCol, kAnyRow});
    add(47, "SubSystems : Spool : Print", {"This screen displays the print processes of the spooler"},
        {kCol, kAnyRow});
    add(48, "SubSystems : Spool : View Job", {"This screen displays the pages of the selected spool job"},
        {{"Job text", "", "Copy data to Clipboard"}});
    add(49, "SubSystems : TCP/IP : Process Info", {"This screen displays the TCP/IP processes of the system"},
        {kCol, {"Process column", "Display Process Status", "Display Action Menu"}});
    add(50, "SubSystems : TCP/IP : Process Status", {"This screen displays the state and counters of a TCP/IP process"},
        {kCol, kAnyRow});
    add(51, "SubSystems : TCP/IP : Subnet", {"This screen displays the subnets of the TCP/IP process"},
        {kCol, kAnyRow});
    add(52, "SubSystems : TCP/IP : Route", {"This screen displays the routes of the TCP/IP process"},
        {kCol, kAnyRow});
    add(53, "SubSystems : OSS : CPU Info", {"This screen displays the OSS figures of every CPU", kRefresh},
        {kCol, {"CPU column", "Display OSS CPU Chart", ""}});
    add(54, "SubSystems : OSS : Name Servers", {"This screen displays the OSS name servers and their figures", kRefresh},
        {kCol, {"Name Server column", "Display Name Server Chart", ""}});
    add(55, "SubSystems : OSS : CPU Charts", {"This screen displays charts of the OSS figures of every CPU", kRefresh},
        {Chart("Chart background")});
    add(56, "SubSystems : OSS : Name Server Charts", {"This screen displays charts of the OSS name server figures"},
        {Chart("Chart background")});
    // The smallest kind of entry, one line and no items. At ratio 1 the memo is 14 + 4 = 18 high,
    // the hidden list would start at 22 + 18 + 10 = 50, and the panel is 50 + 15 = 65 high.
    add(57, "SubSystems : OSS : VT100", {"This screen is a VT100 terminal to the OSS shell of the system"});
    // From here to page 70 the entries use kDataChanges in place of the 5 second sentence, except
    // page 69, which has its own note on late updates.
    add(58, "SubSystems : Expand : Diagram",
        {"This screen displays a diagram of the Expand System",
         "The System Boxes may be moved around to create the layout wanted", kDataChanges,
         " To see info about the System put mouse cursor over System Box",
         " To see info about the Paths between Systems put mouse cursor over Path Line"},
        {{"System Box", "Move System Box", ""}, {"System Picture", "", "Change Picture and/or Color"},
         {"Connection Line", "Display Detail between systems", ""}});
    add(59, "SubSystems : Expand : Connections",
        {"This screen displays the Expand connections between the systems", kDataChanges},
        {{"Connection row", "Display Path Detail", ""}});
    add(60, "SubSystems : Expand : Overview",
        {"This screen displays an overview of the Expand lines, paths and systems", kDataChanges},
        {{"Line row", "Display Line Detail", ""}, {"Path row", "Display Path Detail", ""}});
    // Written out, this row equals what Drop("Path") returns, and the one of page 65 equals
    // Drop("Line"). A new wording in Drop() has to be repeated in both.
    add(61, "SubSystems : Expand : Paths : Detail", {"This screen displays the detail of one Expand path", kDataChanges},
        {{"Path DropBox", "", "Display Action Menu to clear list"}});
    add(62, "SubSystems : Expand : Paths : Info", {"This screen displays the configuration of the Expand paths",
                                                   kDataChanges},
        {{"Path row", "Display Path Detail", ""}});
    add(63, "SubSystems : Expand : Paths : Status", {"This screen displays the state of the Expand paths", kDataChanges},
        {{"Path row", "Display Path Detail", ""}});
    add(64, "SubSystems : Expand : Paths : Stats", {"This screen displays the statistics of the Expand paths",
                                                    kDataChanges},
        {{"Path row", "Display Path Detail", ""}});
    add(65, "SubSystems : Expand : Lines : Detail", {"This screen displays the detail of one Expand line", kDataChanges},
        {{"Line DropBox", "", "Display Action Menu to clear list"}});
    add(66, "SubSystems : Expand : Lines : Info", {"This screen displays the configuration of the Expand lines",
                                                   kDataChanges},
        {{"Line row", "Display Line Detail", ""}});
    add(67, "SubSystems : Expand : Lines : Status", {"This screen displays the state of the Expand lines", kDataChanges},
        {{"Line row", "Display Line Detail", ""}});
    add(68, "SubSystems : Expand : Lines : Stats", {"This screen displays the statistics of the Expand lines",
                                                    kDataChanges},
        {{"Line row", "Display Line Detail", ""}});
    // The dollar sign has no special meaning in these texts; caption, memo and list show it as it
    // is.
    add(69, "SubSystems : Expand : $NCP",
        {"This screen Displays the $NCP Info", "Note that changes may not be updated on screen right away"},
        {{"Message 43 Enabled", "", "Display Action Menu"}, {"Message 46 Enabled", "", "Display Action Menu"},
         {"Message 48 Enabled", "", "Display Action Menu"}, {"Message 49 Enabled", "", "Display Action Menu"}});
    add(70, "SubSystems : Expand : $ZEXP",
        {"This screen displays the Expand manager process $ZEXP and its figures", kDataChanges,
         "  the figures come from the Expand manager"},
        {{"Any Item", "", "Copy data to Clipboard"}});
    // The figure of 16 elements goes with the 16 element boxes, H1_RzComboBox_IDData00 to 15, that
    // Load_Hints() gives a tip, and the right click on a line is told in the tip of H1_Chart too.
    // The three texts should change together.
    add(71, "History : Chart",
        {"This screen charts history data of up to 16 elements over the chosen time span",
         "  the chart may be played back like a film with the scroll speed bar"},
        {{"Chart line", "Display detail", "Jump to CPU Detail at Time"}, Chart("Chart background")});
    add(72, "History : CPU Detail", {"This screen displays the history of one CPU at the chosen time"},
        {kCol, kAnyRow});
    add(73, "History : CPU", {"This screen displays the history of every CPU over the chosen time span"},
        {kCol, kAnyRow});
    add(74, "History : Process", {"This screen displays the history of the processes over the chosen time span"},
        {kCol, {"Process column", "Display Process History Chart", ""}});
    add(75, "History : OSS CPU", {"This screen displays the OSS history of every CPU over the chosen time span"},
        {kCol, kAnyRow});
    add(76, "History : OSS Name Server", {"This screen displays the history of the OSS name servers"},
        {kCol, kAnyRow});
    add(77, "History : Process Start/Stop",
        {"This screen displays the processes started and stopped during the chosen time span"});
    // Quotes inside the text are escaped, and the explanation of the example is split into a row
    // for each part of the command: program, settings location and script. That makes 9 lines,
    // with the empty second one as a gap.
    add(78, "History : Export Data",
        {"This screen Allows the user to define what History data is to be exported to a Tab-delimited Text-file", "",
         "The Create Export Script button will allow the user to create a History Export Script and save it.",
         "The saved Export Script may be used to cause KAVO to execute the script when KAVO is started then stop KAVO",
         " To use the script add a runtime parameter to the KAVO startup with \"script=<name>\" where <name> is the "
         "script name.",
         "  example:  /opt/kavo/KAVO /home/user/kavo script=Daily",
         "     /opt/kavo/KAVO is the program",
         "     /home/user/kavo is the location of the settings (KAVO.ini)",
         "     script=Daily runs the export script Daily then stops the KAVO client"});
    add(79, "Alarms : Active Alarms", {"This screen displays the alarms that are active now", kDataChanges},
        {{"Alarm row", "Display Alarm Definition", "Display Action Menu"}});
    add(80, "Alarms : List of Alarms", {"This screen displays the defined alarms and lets the user change them",
                                         kDataChanges},
        {kCol, {"Alarm row", "Edit Alarm Definition", "Display Action Menu"}});
    add(81, "Alarms : LogFile", {"This screen displays the log of the alarms that occurred", kDataChanges},
        {{"Log row", "Display Alarm detail", ""}});
    // Pages 82 to 87 give no items, so their panels show the explanation alone.
    add(82, "Configure : Status",
        {"This screen displays the state and settings of the KAVO server and of this client"});
    add(83, "Configure : Define Systems",
        {"This screen allows the user to add, rename, delete and test the systems KAVO can monitor"});
    add(84, "Configure : Settings",
        {"This screen holds the settings of the client: refresh rates, thresholds, fonts and colors",
         "Press Save Configuration to keep them in KAVO.ini"});
    add(85, "Configure : Trace Log",
        {"This screen displays a log of all traffic between the Client and the Server",
         "It is useful only for debugging problems and satisfying user curiosity",
         "NOTE: Sensitive information such as passwords are encrypted"});
    add(86, "Configure : Tools",
        {"This screen offers a calculator, a stopwatch, a number base converter and an ASCII/EBCDIC chart"});
    // A further page is added after this one with a number not used above. KavoPageHintOf() stops
    // at the first match, so a second entry with the same number would never be shown.
    add(87, "Configure : Reference",
        {"This screen offers a unit converter, the 6530 control codes and the error code lookup"});
    return t;
  }();
  return table;
}

// Compares the stored page numbers instead of using the number as an index, so the order of the
// entries does not matter to it. Page 1 is found at the first step and page 87 at the last, which
// is cheap enough for a lookup made when the panel opens.
const KavoPageHint* KavoPageHintOf(int page) {
  // The loop variable has to be a reference: its address is returned, and a copy would be gone
  // when the function ends.
  for (const KavoPageHint& h : KavoPageHints())
    if (h.Page == page) return &h;
  // Numbers outside the table, such as 0 or 88, end here. Callers have to test for null, as
  // Show_Page_Hint() does.
  return nullptr;
}
