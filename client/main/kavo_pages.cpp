// The tab tree of the main window and the placeholder pages that hold the
// named controls until their screens are built.
#include <QCheckBox>
#include <QDateTimeEdit>
#include <QEvent>
#include <QGroupBox>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QRegularExpression>
#include <QPushButton>
#include <QRadioButton>
#include <QResizeEvent>
#include <QScrollBar>
#include <QSlider>
#include <QSpinBox>
#include <QTabBar>
#include <QTableWidget>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "client/main/kavo_form.h"
#include "client/main/kavo_standins.h"

namespace {

enum class CK { Combo, Spin, Check, Radio, Group, Grid, Frame, Slider, Memo, List, Tree, Date, Edit, Toggle, Button, Panel, Label, Gauge, Scroll, Image, TabBar };

// One named control. The part of Name before the first underscore picks the page it lands on; the
// part after the second underscore becomes its visible text.
struct ControlDef {
  const char* Name;
  CK Kind;
};

// Row order matters: controls fill a page's cells in the order they stand here, so inserting a row
// shifts the later controls of the same page.
const ControlDef kControls[] = {
#include "client/main/kavo_controls_table.inc"
};

// One tab of the tree: its path ("5/0/1"), caption, sheet name and, when it
// has sub-tabs, the name of its tab control.
struct TabDef {
  // Tab indexes from the main tab control down, joined by slashes. Each number must equal the
  // index the tab really gets, because UT_GetPageNbr compares current indexes with page paths.
  const char* Path;
  const char* Caption;
  const char* Sheet;
  // Null makes the tab a leaf with a placeholder page. A name makes it hold a further tab control
  // instead, and such a tab gets no placeholder page.
  const char* SubTabs;
};

// BuildTabTree walks this table once from top to bottom, so a parent must come before its children
// and siblings must stand in index order. The uncaptioned tab 0 takes the first index, which is
// what gives Systems index 1.
const TabDef kTabs[] = {
    {"0", "", "Main_TabSheet_Buttons", nullptr},
    {"1", "Systems", "Main_TabSheet_Systems", "Systems_PageControl"},
    {"1/0", "Basic", "Systems_TabSheet_Basic", nullptr},
    {"1/1", "Detail", "Systems_TabSheet_Detail", nullptr},
    {"1/2", "FTP", "Systems_TabSheet_FTP", nullptr},
    {"1/3", "Emulators", "Systems_TabSheet_Emulators", nullptr},
    {"2", "Overview ", "Main_TabSheet_Overview", nullptr},
    {"3", "CPUs", "Main_TabSheet_Cpus", "Cpus_PageControl"},
    {"3/0", "CPU Summary", "Cpus_TabSheet_CS", nullptr},
    {"3/1", "Memory Detail", "Cpus_TabSheet_MD", nullptr},
    {"3/2", "PCBs/TLEs", "Cpus_TabSheet_PT", nullptr},
    {"3/3", "CPU Info", "Cpus_TabSheet_CI", nullptr},
    {"3/4", "Priority Charts", "Cpus_TabSheet_CPB", "CPB_PageControl"},
    {"3/4/0", "Charts 1", "CPB_TabSheet_Charts1", nullptr},
    {"3/4/1", "Charts 2", "CPB_TabSheet_Charts2", nullptr},
    {"4", "Processes", "Main_TabSheet_Processes", "Process_PageControl"},
    {"4/0", "Top Processes", "Process_TabSheet_TP", nullptr},
    {"4/1", "Last Start/Stop", "Process_TabSheet_LP", nullptr},
    {"4/2", "All Processes", "Process_TabSheet_AP", nullptr},
    {"4/3", "Process Detail", "Process_TabSheet_MP", nullptr},
    {"4/4", "ProcessH Entity", "Process_TabSheet_MH", nullptr},
    {"4/5", "Process Entity", "Process_TabSheet_PE", nullptr},
    {"4/6", "VadAru", "Process_TabSheet_PG", nullptr},
    {"5", "Files", "Main_TabSheet_Files", "File_PageControl"},
    {"5/0", "Enscribe", "File_TabSheet_Enscribe", "VSF_PageControl"},
    {"5/0/0", "Volume", "VSF_TabSheet_Volume", nullptr},
    {"5/0/1", "SubVolume", "VSF_TabSheet_SubVolume", nullptr},
    {"5/0/2", "File", "VSF_TabSheet_Files", nullptr},
    {"5/0/3", "File Opener", "VSF_TabSheet_FileOpener", nullptr},
    {"5/0/4", "File Detail", "VSF_TabSheet_FileDetail", nullptr},
    {"5/0/5", "View File", "VSF_TabSheet_View", nullptr},
    {"5/0/6", "Cache", "VSF_TabSheet_Cache", nullptr},
    {"5/1", "SQL/MP", "File_TabSheet_SQLMP", "SQLMP_PageControl"},
    {"5/1/0", "Catalog", "SQLMP_TabSheet_Catalog", nullptr},
    {"5/1/1", "Base Table", "SQLMP_TabSheet_BaseTable", nullptr},
    {"5/1/2", "Table", "SQLMP_TabSheet_Table", nullptr},
    {"5/1/3", "File", "SQLMP_TabSheet_File", nullptr},
    {"5/1/4", "Partition", "SQLMP_TabSheet_Partitions", nullptr},
    {"5/1/5", "Index", "SQLMP_TabSheet_Indexes", nullptr},
    {"5/1/6", "Table Detail", "SQLMP_TabSheet_TableDetail", nullptr},
    {"5/1/7", "Program", "SQLMP_TabSheet_Programs", nullptr},
    {"5/1/8", "Usage", "SQLMP_TabSheet_Usages", nullptr},
    {"5/1/9", "Statement", "SQLMP_TabSheet_Statement", nullptr},
    {"5/2", "Disk Entity", "File_TabSheet_DE", nullptr},
    {"5/3", "DiskFile Entity", "File_TabSheet_DF", nullptr},
    {"5/4", "DiskOpen Entity", "File_TabSheet_DO", nullptr},
    {"5/5", "File Entity", "File_TabSheet_FE", nullptr},
    {"6", "SubSystems", "Main_TabSheet_SubSystems", "SubSys_PageControl"},
    {"6/0", "EMS Msgs", "SubSys_TabSheet_EMS", nullptr},
    {"6/1", "Spool", "SubSys_TabSheet_Spool", "Spool_PageControl"},
    {"6/1/0", "Spooler", "Spool_TabSheet_SS", nullptr},
    {"6/1/1", "Collector", "Spool_TabSheet_SC", nullptr},
    {"6/1/2", "Device", "Spool_TabSheet_SD", nullptr},
    {"6/1/3", "Job", "Spool_TabSheet_SJ", nullptr},
    {"6/1/4", "Loc", "Spool_TabSheet_SL", nullptr},
    {"6/1/5", "Print", "Spool_TabSheet_SP", nullptr},
    {"6/1/6", "View Job", "Spool_TabSheet_SV", nullptr},
    {"6/2", "TCP/IP", "SubSys_TabSheet_TCPIP", "TCPIP_PageControl"},
    {"6/2/0", "Process Info", "TCPIP_TabSheet_TPI", nullptr},
    {"6/2/1", "Process Status", "TCPIP_TabSheet_TPS", nullptr},
    {"6/2/2", "Subnet", "TCPIP_TabSheet_TSI", nullptr},
    {"6/2/3", "Route", "TCPIP_TabSheet_TR", nullptr},
    {"6/3", "OSS", "SubSys_TabSheet_OSS", "OSS_PageControl"},
    {"6/3/0", "CPU Info", "OSS_TabSheet_OC", nullptr},
    {"6/3/1", "CPU Charts", "OSS_TabSheet_OCH", nullptr},
    {"6/3/2", "Name Servers", "OSS_TabSheet_ON", nullptr},
    {"6/3/3", "Name Server Charts", "OSS_TabSheet_OCN", nullptr},
    {"6/3/4", "VT100", "OSS_TabSheet_VT", nullptr},
    {"6/4", "Expand", "SubSys_TabSheet_Expand", "SubSys_dxPageControl_EC"},
    {"6/4/0", "Diagram", "Expand_TabSheet_Diagram", nullptr},
    {"6/4/1", "Connections", "Expand_TabSheet_Connections", nullptr},
    {"6/4/2", "Overview", "Expand_TabSheet_Overview", nullptr},
    {"6/4/3", "Paths", "Expand_TabSheet_Paths", "SubSys_PageControl_Expand_Paths"},
    {"6/4/3/0", "Detail", "ExpandPath_TabSheet_Detail", nullptr},
    {"6/4/3/1", "Info", "ExpandPath_TabSheet_Info", nullptr},
    {"6/4/3/2", "Status", "ExpandPath_TabSheet_Status", nullptr},
    {"6/4/3/3", "Stats", "ExpandPath_TabSheet_Stats", nullptr},
    {"6/4/4", "Lines", "Expand_TabSheet_Lines", "SubSys_PageControl_Expand_Lines"},
    {"6/4/4/0", "Detail", "ExpandLine_TabSheet_Detail", nullptr},
    {"6/4/4/1", "Info", "ExpandLine_TabSheet_Info", "SubSys_dxPageControl_ELI"},
    {"6/4/4/2", "Status", "ExpandLine_TabSheet_Status", nullptr},
    {"6/4/4/3", "Stats", "ExpandLine_TabSheet_Stats", "SubSys_dxPageControl_ELT"},
    {"6/4/5", "$NCP", "Expand_TabSheet_NCP", nullptr},
    {"6/4/6", "$ZEXP", "Expand_TabSheet_ZEXP", nullptr},
    {"7", "History", "Main_TabSheet_History", "History_PageControl"},
    {"7/0", "Chart", "History_TabSheet_H1", nullptr},
    {"7/1", "CPU Detail", "History_TabSheet_Detail", nullptr},
    {"7/2", "CPU", "History_TabSheet_CPU", nullptr},
    {"7/3", "Process", "History_TabSheet_Process", nullptr},
    {"7/4", "OSS CPU", "History_TabSheet_OssCpu", nullptr},
    {"7/5", "OSS Name Server", "History_TabSheet_OSSNS", nullptr},
    {"7/6", "Process Start/Stop", "History_TabSheet_StartStop", nullptr},
    {"7/7", "Export Data", "History_TabSheet_Export", nullptr},
    {"8", "Alarms", "Main_TabSheet_Alarm", "Alarm_PageControl"},
    {"8/0", "Active Alarms", "Alarm_TabSheet_Active", nullptr},
    {"8/1", "List of Alarms", "Alarm_TabSheet_List", nullptr},
    {"8/2", "LogFile", "Alarm_TabSheet_LogFile", nullptr},
    {"9", "Configure", "Main_TabSheet_Config", "Config_PageControl"},
    {"9/0", "Status", "Config_TabSheet_Status", nullptr},
    {"9/1", "Settings", "Config_TabSheet_Setting", "Config_PageControl_Settings"},
    {"9/1/0", "System Wide", "Config_TabSheet_Settings_System", nullptr},
    {"9/1/1", "Single Screen", "Config_TabSheet_Settings_Single", nullptr},
    {"9/1/2", "Misc. Settings", "Config_TabSheet_Settings_Misc", nullptr},
    {"9/1/3", "Actions", "Config_TabSheet_Settings_Actions", nullptr},
    {"9/2", "Define Systems", "Config_TabSheet_Systems", nullptr},
    {"9/3", "Trace Log", "Config_TabSheet_TraceLog", nullptr},
    {"9/4", "Tools", "Config_TabSheet_Tools", nullptr},
    {"9/5", "Reference", "Config_TabSheet_Reference", "Config_PageControl_Reference"},
    {"9/5/0", "Conversions", "Config_TabSheet_Ref_Conversions", nullptr},
    {"9/5/1", "Error Lookup", "Config_TabSheet_Ref_Errors", nullptr},
};

// Frames of the main tabs 1..9 and the panel each sits on.
struct FrameDef {
  // Index of the main tab, compared with the tab's path read as a number. Each main tab other than
  // 0 needs a row, since BuildTabTree uses the row it finds without testing for none.
  int Tab;
  const char* Name;
  // Null puts the frame straight on the tab's sheet; otherwise a panel of this name is laid
  // between the sheet and the frame.
  const char* Panel;
};
const FrameDef kFrames[] = {
    {1, "FrSystems", nullptr},
    {2, "FrOverview", "MainTab_Panel_Overview"},
    {3, "FrCpus", "MainTab_Panel_Cpus"},
    {4, "FrProcesses", "MainTab_Panel_Processes"},
    {5, "FrFiles", "MainTab_Panel_Files"},
    {6, "FrSubSystems", "MainTab_Panel_SubSystem"},
    {7, "FrHistory", "MainTab_Panel_History"},
    {8, "FrAlarms", "MainTab_Panel_Alarm"},
    {9, "FrConfig", nullptr},
};

// The tab a control of another screen's prefix lives on.
const QHash<QString, QString>& PrefixTabs() {
  // Several prefixes may share a tab, as FC and FCD do. Paths must name leaf tabs, since only
  // those have a placeholder page. A prefix that is not listed gives an empty path, and its
  // control then goes to the top area or the hidden popup holder.
  static const QHash<QString, QString> m = {
      {"AS", "1/0"},    {"FTP", "1/2"},   {"SE", "1/3"},    {"SO", "2"},      {"CS", "3/0"},    {"MD", "3/1"},
      {"PT", "3/2"},    {"CI", "3/3"},    {"CPB", "3/4/0"}, {"TP", "4/0"},    {"LP", "4/1"},    {"AP", "4/2"},
      {"MP", "4/3"},    {"MH", "4/4"},    {"PE", "4/5"},    {"PG", "4/6"},    {"FV", "5/0/0"},  {"FS", "5/0/1"},
      {"FF", "5/0/2"},  {"FO", "5/0/3"},  {"FD", "5/0/4"},  {"FVF", "5/0/5"}, {"FC", "5/0/6"},  {"FCD", "5/0/6"},
      {"SQC", "5/1/0"}, {"SQB", "5/1/1"}, {"SQT", "5/1/2"}, {"SQF", "5/1/3"}, {"SQP", "5/1/4"}, {"SQI", "5/1/5"},
      {"SQTD", "5/1/6"}, {"SQPG", "5/1/7"}, {"SQU", "5/1/8"}, {"SQS", "5/1/9"}, {"DE", "5/2"},  {"DED", "5/2"},
      {"DF", "5/3"},    {"DO", "5/4"},    {"FE", "5/5"},    {"EM", "6/0"},    {"SS", "6/1/0"},  {"SC", "6/1/1"},
      {"SCC", "6/1/1"}, {"SD", "6/1/2"},  {"SJ", "6/1/3"},  {"SL", "6/1/4"},  {"SP", "6/1/5"},  {"SV", "6/1/6"},
      {"TPI", "6/2/0"}, {"TPS", "6/2/1"}, {"TSI", "6/2/2"}, {"TR", "6/2/3"},  {"OC", "6/3/0"},  {"OSSPath", "6/3/0"},
      {"ON", "6/3/2"},  {"OV", "6/3/4"},  {"ED", "6/4/0"},  {"EDD", "6/4/0"}, {"EN", "6/4/0"},  {"EO", "6/4/2"},
      {"EOL", "6/4/2"}, {"EOP", "6/4/2"}, {"EOS", "6/4/2"}, {"EPD", "6/4/3/0"}, {"ELD", "6/4/4/0"}, {"H1", "7/0"},
      {"HD", "7/1"},    {"HC", "7/2"},    {"HP", "7/3"},    {"HOC", "7/4"},   {"HON", "7/5"},   {"HS", "7/6"},
      {"HE", "7/7"},    {"ATO", "8/0"},   {"AC", "8/1"},    {"AMT", "8/1"},   {"AAC", "8/1"},   {"AEL", "8/1"},
      {"AEG", "8/1"},   {"AL", "8/1"},    {"LF", "8/2"},    {"CER", "9/5/1"}, {"Config", "9/4"},
  };
  return m;
}

// Configuration screen controls by the tab that holds them.
QString ConfigTab(const QString& n) {
  // The entries are beginnings of names and are case sensitive, which is why both C_Panel_server
  // and C_Panel_ServerStatus are listed.
  static const char* status[] = {"C_Panel_Client", "C_Panel_Cbuffer", "C_Panel_Path", "C_Panel_Log", "C_Panel_Export",
                                 "C_Panel_Default", "C_Panel_server", "C_Panel_ServerStatus", "C_Panel_ServerInfoOut",
                                 "C_Panel_SysSerial", "C_Panel_Threads", "C_Button_ExportInfo", "C_Button_INI_Export",
                                 "C_CheckBox_Start", "C_Edit_Start", "C_RzPanel_Reg", "C_SpeedButton"};
  static const char* systems[] = {"C_Edit_Collector", "C_StringAlignGrid_Collectors", "C_Edit_ChangeName", "C_Edit_ConfirmName",
                                  "C_RzPanel_ChangeName", "C_RzPanel_ConfirmName", "C_Panel_ChangeAddr", "C_Panel_ConfirmAddr",
                                  "C_Panel_ConfirmDescription", "C_Button_Add", "C_Button_Delete", "C_Button_Default",
                                  "C_RzPanel_Connect", "C_RzButton_Change", "C_RzButton_Confirm", "C_RzButton_All",
                                  "C_RzButton_Update"};
  static const char* trace[] = {"C_StringAlignGrid_Log", "C_RzPanel_ExportTraceLog", "C_RzPanel_Decode", "C_RzLabel_DC",
                                "C_RzButton_DC", "C_RzButton_ExportTraceLog", "C_RzCheckBox_ExportTraceLog",
                                "C_RzSpinEdit_ExportTraceLog", "C_RzButton_SubMsg", "C_RzPanel_SubMsg", "C_Button_DeleteLog",
                                "C_Button_Clear"};
  static const char* tools[] = {"C_Edit_Base", "C_RzButton_Base", "C_StringAlignGrid_Ascii", "C_Memo_6530", "C_dx",
                                "C_RzButton_Timer", "C_ListBox_Conv", "C_Tedit_Conv", "C_UpDown", "C_RzBitBtn_Sort",
                                "C_Panel_Sort", "C_RzSpinEdit_Precision", "C_Label"};
  // The lists are tried in turn and the first match wins, so a short entry claims all longer names
  // that begin with it. C_Edit_Base10 begins with C_Edit_Base, for example, and so lands on 9/4.
  for (auto* p : status)
    if (n.startsWith(p)) return "9/0";
  for (auto* p : systems)
    if (n.startsWith(p)) return "9/2";
  for (auto* p : trace)
    if (n.startsWith(p)) return "9/3";
  for (auto* p : tools)
    if (n.startsWith(p)) return "9/4";
  // Those of the Actions tab and of the server status.
  if (n.startsWith("C_RzButton_User") || n == "C_CheckBox_Minimize") return "9/1/3";
  for (const char* p : {"C_RzGroupBox_History", "C_RzGroupBox_Spooler", "C_RzGroupBox_TCPIP",
                        "C_StringAlignGrid_History", "C_StringAlignGrid_Spooler", "C_StringAlignGrid_TCPIP"})
    if (n.startsWith(p)) return "9/0";
  // Whatever matched nothing goes to the System Wide settings tab. The result is therefore never
  // empty, and each C control finds a page; a new one meant for another tab must be listed above.
  return "9/1/0";
}

// A page that lays its controls out in cells, each value control with a
// small caption of its name, until its screen gives it a real layout.
class PlaceholderPage : public QWidget {
 public:
  explicit PlaceholderPage(QWidget* parent) : QWidget(parent) {}
  // A caption stands beside its control only while the control stays on
  // this page and is not hidden: a screen that builds its own control of
  // the name hides or takes this one, and the caption goes with it.
  void Add(QWidget* w, QLabel* caption) {
    // Items keep the order in which they were added, and PlaceAtDesign turns that order into
    // cells. The caption may be null, in which case the control gets the whole cell and no event
    // filter.
    items_.push_back({w, caption});
    if (caption) {
      captions_.insert(w, caption);
      w->installEventFilter(this);
    }
  }
  // BuildTabTree reads this after handing out the controls, to find the pages that received none.
  int Count() const { return int(items_.size()); }
  // A stand-in that a screen's own control replaced goes, with its caption.
  void Free(QWidget* w) {
    // The item goes first so that the list never holds a deleted widget. The caption is then taken
    // out of the map before the control is deleted, so a hide event sent during the deletion finds
    // no caption to update. The guarded pointer covers a caption that was already destroyed.
    items_.erase(std::remove_if(items_.begin(), items_.end(), [w](const Item& it) { return it.w == w; }), items_.end());
    if (QPointer<QLabel> caption = captions_.take(w)) delete caption.data();
    delete w;
  }

  // Watches the captioned controls for being shown, hidden or moved to another parent. The cast to
  // QWidget holds because Add installs this filter on widgets only. The event is passed on to the
  // base class and not swallowed, so the control still handles it.
  bool eventFilter(QObject* o, QEvent* e) override {
    const QEvent::Type t = e->type();
    if (t == QEvent::Show || t == QEvent::Hide || t == QEvent::ParentChange) Follow(static_cast<QWidget*>(o));
    return QWidget::eventFilter(o, e);
  }

 protected:
  // A control hidden while the page was not shown sent no hide event.
  void showEvent(QShowEvent* e) override {
    // Brings the captions up to date in one pass, for changes the event filter could not see while
    // the page was out of sight.
    for (auto it = captions_.begin(); it != captions_.end(); ++it) Follow(it.key());
    QWidget::showEvent(e);
  }

 private:
  // Derives the caption's state afresh from the control each time, so it can be called repeatedly
  // and in any order. It uses isHidden and not the opposite of isVisible, because a control that
  // is out of sight only because its page is must keep its caption. A control without a caption is
  // ignored.
  void Follow(QWidget* w) {
    // A screen that gives the control a caption of its own marks it "kavoOwnCaption".
    if (QLabel* caption = captions_.value(w))
      caption->setHidden(w->isHidden() || w->parentWidget() != this || w->property("kavoOwnCaption").toBool());
  }

 public:

  // Places the controls at their design positions (design pixels of the
  // 800 by 572 form: cells in rows of four); the form resizer scales them
  // with the window from then on.
  void PlaceAtDesign() {
    // Four cells of 196 pixels fill the 800 pixel width: the last one starts at 592 and an
    // uncaptioned control in it ends at 784.
    const int cw = 196, ch = 24, cols = 4;
    int i = 0;
    for (auto& it : items_) {
      // Column is the remainder and row the quotient of the index by four. Item 5 falls in column
      // 1 of row 1, at x 200 and y 28. With a caption, the caption takes 104 pixels from there and
      // the control starts at 306, 86 wide, which leaves 4 pixels before the next cell at 396.
      int x = 4 + (i % cols) * cw, y = 4 + (i / cols) * ch;
      if (it.caption) {
        it.caption->setGeometry(x, y, 104, ch - 2);
        it.w->setGeometry(x + 106, y, cw - 110, ch - 2);
      } else {
        it.w->setGeometry(x, y, cw - 4, ch - 2);
      }
      ++i;
    }
  }

 private:
  struct Item {
    QWidget* w;
    QLabel* caption;
  };
  // Layout order of the controls still on record here. Entries leave only through Free; a control
  // that a screen moved to another parent stays listed.
  std::vector<Item> items_;
  // Looks up the caption by its control. The keys are plain pointers that Follow uses as long as
  // the caption lives, so an entry has to be taken out before its control is deleted, as Free
  // does.
  QHash<QWidget*, QPointer<QLabel>> captions_;
};

QHash<QString, QPointer<QWidget>>& StandIns() {
  static QHash<QString, QPointer<QWidget>> standins;
  return standins;
}

QWidget* MakeControl(CK k, const QString& name, QWidget* parent, bool* wants_caption) {
  // Keeps everything after the second underscore: AS_RzButton_Connect gives Connect, and
  // C_Edit_Collector_Addr gives Collector_Addr. A name with fewer parts, such as C_SpeedButton,
  // gives nothing and is used whole.
  QString shortName = name.section('_', 2);
  if (shortName.isEmpty()) shortName = name;
  *wants_caption = true;
  QWidget* w = nullptr;
  switch (k) {
    case CK::Combo: {
      auto* c = new QComboBox(parent);
      // Combos accept typed text, except those with Color in the name, which only allow a choice
      // from the list.
      c->setEditable(!name.contains("Color"));
      w = c;
      break;
    }
    case CK::Spin: {
      auto* s = new QSpinBox(parent);
      // A new QSpinBox only allows 0 to 99 and silently clamps other values, so the range is
      // widened before anything sets one.
      s->setRange(-99999, 999999);
      w = s;
      break;
    }
    case CK::Check:
      w = new QCheckBox(shortName, parent);
      *wants_caption = false;
      break;
    case CK::Radio:
      w = new QRadioButton(shortName, parent);
      *wants_caption = false;
      break;
    case CK::Group:
      w = new QGroupBox(shortName, parent);
      *wants_caption = false;
      break;
    case CK::Grid:
      w = new QTableWidget(1, 1, parent);
      break;
    case CK::Frame: {
      auto* f = new QLabel("[" + shortName + "]", parent);
      f->setFrameShape(QFrame::Box);
      f->setAlignment(Qt::AlignCenter);
      w = f;
      *wants_caption = false;
      break;
    }
    case CK::Slider:
      w = new QSlider(Qt::Horizontal, parent);
      break;
    case CK::Memo:
      w = new QPlainTextEdit(parent);
      break;
    case CK::List:
      w = new QListWidget(parent);
      break;
    case CK::Tree:
      w = new QTreeWidget(parent);
      break;
    case CK::Date: {
      auto* d = new QDateTimeEdit(parent);
      // The format also decides which parts can be edited: the time is still held by the widget
      // but is neither shown nor reachable.
      d->setDisplayFormat("yyyy/MM/dd");
      w = d;
      break;
    }
    case CK::Edit:
      w = new QLineEdit(parent);
      break;
    case CK::Toggle: {
      auto* b = new QPushButton(shortName, parent);
      b->setCheckable(true);
      w = b;
      *wants_caption = false;
      break;
    }
    case CK::Button:
      w = new QPushButton(shortName, parent);
      *wants_caption = false;
      break;
    case CK::Panel: {
      auto* p = new QLabel(parent);
      p->setFrameShape(QFrame::Panel);
      p->setFrameShadow(QFrame::Sunken);
      // Without this QLabel guesses the format, and text that happens to look like markup would be
      // rendered instead of shown as it is.
      p->setTextFormat(Qt::PlainText);
      w = p;
      break;
    }
    case CK::Label:
    case CK::Image: {
      auto* l = new QLabel(parent);
      l->setTextFormat(Qt::PlainText);
      w = l;
      break;
    }
    case CK::Gauge:
      w = new QProgressBar(parent);
      break;
    case CK::Scroll:
      w = new QScrollBar(Qt::Vertical, parent);
      break;
    case CK::TabBar: {
      auto* t = new QTabBar(parent);
      t->setDrawBase(true);
      w = t;
      *wants_caption = false;
      break;
    }
  }
  // The object name must be set before the widget is returned, because KavoStandIn_Add files the
  // widget under it.
  w->setObjectName(name);
  w->setToolTip(name);
  return w;
}

}  // namespace



// Joins the first n indexes into a key of the form used by kTabs: the path 5, 0, 3 gives "5/0/3"
// for n of 3 and "5/0" for n of 2. An n beyond the end takes the whole path, and an empty path
// gives an empty key.
static QString PathKey(const std::vector<int>& p, size_t n) {
  QStringList s;
  for (size_t i = 0; i < n && i < p.size(); ++i) s << QString::number(p[i]);
  return s.join('/');
}

void TForm_KAVO::BuildTabTree() {
  main_tabs_ = new QTabWidget(centralWidget());
  main_tabs_->setObjectName("Main_PageControl");
  Register(main_tabs_);
  // Placeholder pages by leaf path, needed only while building; afterwards the pages belong to the
  // widgets that hold them.
  QHash<QString, PlaceholderPage*> pages;
  for (const TabDef& t : kTabs) {
    QString path = t.Path;
    // Drops the last index: "5/0/3" belongs in the tab control of "5/0", while "5" has no slash
    // and goes into the main one. The parent's control is found only if its row has already been
    // handled.
    QString parent_path = path.contains('/') ? path.section('/', 0, -2) : QString();
    QTabWidget* tabs = parent_path.isEmpty() ? main_tabs_ : tabs_by_path_.value(parent_path);
    // Created without a parent; addTab below makes the tab control its owner.
    QWidget* sheet = new QWidget;
    sheet->setObjectName(t.Sheet);
    auto fill_with = [](QWidget* parent, QWidget* child) {
      auto* l = new QVBoxLayout(parent);
      l->setContentsMargins(0, 0, 0, 0);
      l->addWidget(child);
    };
    // The widget that will receive the sub-tabs or the placeholder page: the sheet itself, or for
    // main tabs 1 to 9 the frame placed inside it.
    QWidget* host = sheet;
    if (parent_path.isEmpty() && path != "0") {
      // The main tabs hold the page frames (some on a panel of their own).
      const FrameDef* fd = nullptr;
      for (const FrameDef& f : kFrames)
        if (f.Tab == path.toInt()) fd = &f;
      QWidget* frame_parent = sheet;
      if (fd->Panel) {
        auto* panel = new QWidget;
        panel->setObjectName(fd->Panel);
        Register(panel);
        fill_with(sheet, panel);
        frame_parent = panel;
      }
      auto* frame = new QWidget;
      frame->setObjectName(fd->Name);
      Register(frame);
      fill_with(frame_parent, frame);
      host = frame;
    }
    Register(sheet);
    if (path == "1") Main_TabSheet_Systems = sheet;
    if (path == "1/3") Systems_TabSheet_Emulators = sheet;
    tabs->addTab(sheet, t.Caption);
    // Stores the host and not the sheet, so for a main tab other than 0 a lookup by path returns
    // its frame.
    sheets_by_path_.insert(path, host);
    if (t.SubTabs) {
      auto* sub = new QTabWidget;
      sub->setObjectName(t.SubTabs);
      fill_with(host, sub);
      Register(sub);
      tabs_by_path_.insert(path, sub);
    } else {
      // Starts without a parent; adding it to the host's layout on the next lines gives it one.
      auto* page = new PlaceholderPage(nullptr);
      page->setObjectName(QString(t.Sheet) + "_Page");
      fill_with(host, page);
      pages.insert(path, page);
    }
  }

  // The sub-tabs follow the user once every tab exists (adding a tab
  // changes the current one, which is no page change).
  for (QTabWidget* sub : std::as_const(tabs_by_path_))
    connect(sub, &QTabWidget::currentChanged, this, [this] { OnSubTabChanged(); });

  // The named controls on the pages their prefixes name.
  QWidget* popups = new QWidget(centralWidget());
  popups->setObjectName("Main_Popups");
  popups->hide();
  for (const ControlDef& d : kControls) {
    QString n = d.Name;
    QString prefix = n.section('_', 0, 0);
    QString tab = prefix == "C" ? ConfigTab(n) : PrefixTabs().value(prefix);
    PlaceholderPage* page = pages.value(tab);
    QWidget* parent = page ? static_cast<QWidget*>(page) : (prefix == "Main" ? top_ : popups);
    bool caption = false;
    QWidget* w = MakeControl(d.Kind, n, parent, &caption);
    Register(w);
    if (page) {
      // A stand-in until a screen builds its own control of the name.
      KavoStandIn_Add(w);
      QLabel* cap = nullptr;
      if (caption) {
        // The caption shows the same short name MakeControl would use, and its tooltip gives the
        // full one, since the text may be cut off at 104 pixels.
        cap = new QLabel(n.section('_', 2).isEmpty() ? n : n.section('_', 2), page);
        cap->setToolTip(n);
      }
      page->Add(w, cap);
    } else if (prefix == "Main") {
      w->hide();  // the visible ones are placed by LayoutTop
    }
  }
  // Runs after all controls are handed out, because a control's cell depends only on its place in
  // the page's finished list.
  for (PlaceholderPage* p : pages) p->PlaceAtDesign();
  for (auto it = pages.begin(); it != pages.end(); ++it)
    if (it.value()->Count() == 0) {
      // Reached by leaf tabs that no prefix leads to, such as 1/1. The label is not added as an
      // item, so Count stays 0 for the page.
      auto* l = new QLabel(it.value());
      l->setText("This screen is not available in this build.");
      l->setGeometry(8, 8, 400, 20);
    }
}

void TForm_KAVO::Load_Frames() {
  // Cleared first so that a repeated call does not append the frames twice. They follow in the
  // order of kFrames, the frame of main tab 1 first.
  G_Frames.clear();
  for (const FrameDef& f : kFrames) G_Frames << C(f.Name);
}

// Returns the tab control found at the end of the path, with the empty path meaning the main one.
// Null means the path ends at a leaf or does not exist, and UT_GetPageNbr relies on that to stop
// descending.
QTabWidget* TForm_KAVO::TabsAt(const std::vector<int>& prefix) const {
  if (prefix.empty()) return main_tabs_;
  return tabs_by_path_.value(PathKey(prefix, prefix.size()));
}

// Follows the current tab at each level down to a leaf, then looks for the page with the longest
// path that matches the start of the route. With 9/1/2 open, no page has that full path, so the
// search shortens it to 9/1 and returns 84.
int TForm_KAVO::UT_GetPageNbr() const {
  std::vector<int> path{main_tabs_->currentIndex()};
  while (QTabWidget* t = TabsAt(path)) {
    // A tab control without tabs reports -1. On 6/4/4/1, whose inner control gets no tabs here,
    // the route may end in -1; no page matches that, and the shorter path then finds page 66.
    path.push_back(t->currentIndex());
  }
  // Config "Settings" has inner tabs that do not make pages of their own.
  for (size_t n = path.size(); n > 0; --n)
    for (const KavoPage& p : kKavoPages)
      if (p.Path.size() == n && std::equal(p.Path.begin(), p.Path.end(), path.begin())) return p.Nbr;
  // No page matched at any length. Main tab 0 is such a case, having no row of its own, and it
  // reports 6, the page number of the Overview tab.
  return path[0] == 1 ? 5 : 6;
}

// The widget must already have its object name. A second widget of the same name replaces the
// first in the lookup but does not delete it.
void KavoStandIn_Add(QWidget* w) { StandIns().insert(w->objectName(), w); }

QWidget* KavoStandIn(const QString& name) { return StandIns().value(name).data(); }

bool KavoStandIn_Free(QWidget* w) {
  auto* page = dynamic_cast<PlaceholderPage*>(w->parentWidget());
  if (!page) return false;
  page->Free(w);
  return true;
}
