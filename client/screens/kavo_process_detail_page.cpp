// The Process Detail page's controls and their places: the header group
// (each value under its caption), the process entity pages, the files page
// control with its sub-grids and the row below each, the process label's
// pop-up menu, and the sizes of the full and simple views (Set_MP_Sizing,
// the large-view toggle).
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QFontMetrics>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <algorithm>
#include <cmath>
#include <functional>

#include "client/grid/kavo_frame.h"
#include "client/grid/kavo_resizer.h"
#include "client/main/kavo_form.h"
#include "client/net/kavo_msgctrl.h"
#include "client/screens/kavo_list_screen.h"
#include "client/screens/kavo_process_detail.h"
#include "client/screens/kavo_process_detail_texts.h"
#include "client/screens/kavo_process_actions.h"
#include "client/screens/kavo_process_common.h"
#include "client/screens/kavo_screen_controls.h"
#include "client/screens/kavo_side_tabs.h"
#include "client/screens/kavo_std_requests.h"
#include "server/wire/layouts/wire_layouts.h"

using namespace kavo_mp_texts;
using kavo_screens::Named;

namespace {

// The header group: a line of captions in a small font above each line of values.
constexpr int kCaptionHeight = 12, kValueHeight = 16;
// The first line of captions starts at 15, below the group's title, and the second at 15 + 12 + 16
// + 1 = 44.
constexpr int kHeaderLine1 = 15, kHeaderLine2 = kHeaderLine1 + kCaptionHeight + kValueHeight + 1;
// Comes to 44 + 12 + 16 + 3 = 75. CreateEntity starts the counters from this height, so a taller
// header takes its room from them.
constexpr int kHeaderHeight = kHeaderLine2 + kCaptionHeight + kValueHeight + 3;

// A caption in a smaller font when its text is wider than its place.
void FitCaption(QLabel* l) {
  // The label needs its text and geometry before this call, since its width is the limit, less 2
  // pixels. The font shrinks by half a point at a time while it is above 6, so it may end just
  // under that (6.3 goes to 5.8), and a caption still too wide then is cut off.
  QFont f = l->font();
  while (f.pointSizeF() > 6 && QFontMetrics(f).horizontalAdvance(l->text()) > l->width() - 2)
    f.setPointSizeF(f.pointSizeF() - 0.5);
  l->setFont(f);
}

}  // namespace

// Besides the header group this makes the controls row and the Config panel. It has to run before
// CreateSubGrids, which hands MP_Panel_Out and MP_Panel_Status to the simple grid, and before
// PlaceViews, which reads the Simple View box and the place of the name box.
void TKavoProcessDetailScreen::CreateHeader() {
  MP_GroupBox1 = Named(F, new QGroupBox("Process", Page), "MP_GroupBox1", 2, 0, 770, kHeaderHeight);
  struct H {
    const char* Caption;
    const char* Name;
    int L, Line, W;
    const char* CaptionName;  // a caption the page's hints name
  };
  // Two lines of values, each under its caption.
  const H heads[] = {
      {"Process", "MP_RzLabel_Process", 4, 0, 150, nullptr},
      {"CPU,PIN", "MP_RzLabel_CpuPin", 158, 0, 70, nullptr},
      {"Backup", "MP_RzLabel_BUCpuPin", 232, 0, 70, nullptr},
      {"CPri", "MP_RzLabel_Pri", 306, 0, 36, nullptr},
      {"IPri", "MP_RzLabel_IPri", 346, 0, 36, nullptr},
      {"PFR", "MP_RzLabel_PFR", 386, 0, 42, nullptr},
      {"Type", "MP_RzLabel_ProcType", 432, 0, 30, nullptr},
      {"Stop", "MP_RzLabel_StopMode", 466, 0, 30, "MP_Label_Stop"},
      {"Wait", "MP_RzLabel_Wait", 500, 0, 36, "MP_Label_WaitState"},
      {"State", "MP_RzLabel_PState", 540, 0, 96, nullptr},
      // Wide enough for "TNSR - Native RISC".
      {"Code Type", "MP_RzLabel_CodeType", 640, 0, 126, nullptr},
      {"Object", "MP_RzLabel_Obj", 4, 1, 300, nullptr},
      {"User ID", "MP_RzLabel_User", 308, 1, 90, nullptr},
      {"Start", "MP_RzLabel_StartTime", 402, 1, 130, nullptr},
      {"Memory Used", "MP_RzLabel_Memory", 536, 1, 80, nullptr},
      {"PFS in-use", "MP_RzLabel_PFS_Used", 620, 1, 70, nullptr},
      {"PFS Max-used", "MP_RzLabel_PFS_Max", 694, 1, 72, nullptr},
  };
  // A copy of the group's font, two points smaller but never under 6, so the captions alone shrink
  // and the values keep the normal size.
  QFont small = MP_GroupBox1->font();
  small.setPointSizeF(std::max(6.0, small.pointSizeF() - 2));
  for (const H& h : heads) {
    const int top = h.Line == 0 ? kHeaderLine1 : kHeaderLine2;
    auto* cap = new QLabel(h.Caption, MP_GroupBox1);
    cap->setFont(small);
    if (h.CaptionName) Named(F, cap, h.CaptionName, h.L, top, h.W, kCaptionHeight);
    else cap->setGeometry(h.L, top, h.W, kCaptionHeight);
    // The value goes straight below its caption: at 15 + 12 = 27 on the upper line and 44 + 12 =
    // 56 on the lower.
    QLabel* l = MakeLabel(MP_GroupBox1, h.Name, h.L, top + kCaptionHeight, h.W, kValueHeight);
    l->setToolTip(h.Caption);
    l->setFrameShape(QFrame::Panel);
  }
  // These follow the loop because L() finds labels that MakeLabel has already made, and because
  // the loop has given each value its caption as the hint, which is replaced here for three of
  // them.
  L("MP_RzLabel_Process")->setToolTip("Process Name/CPU,PIN under Measurement");
  L("MP_RzLabel_PFR")->setToolTip("Privileged code / page Faulting / Ready list");
  L("MP_RzLabel_StartTime")->setToolTip("Date and Time Process was started (LCT)");
  // A QLabel has no click signal, so mouse presses on this label and on the Object label reach the
  // screen through eventFilter.
  L("MP_RzLabel_Process")->installEventFilter(this);
  // With tracking on, move events arrive even while no mouse button is held down.
  L("MP_RzLabel_Process")->setMouseTracking(true);
  L("MP_RzLabel_Obj")->installEventFilter(this);
  // The hidden labels the Object label and the OSS path panel read.
  for (const char* n : {"MP_RzLabel_Guardian", "MP_RzLabel_oss_pgm_pathname_Short", "MP_RzLabel_oss_program_path_name"})
    MakeLabel(MP_GroupBox1, n, 0, 0, 10, 10)->hide();

  // The controls row.
  const int top = 382;
  // The top of this box is the lower limit for the views: PlaceViews measures their height up to
  // its y, so moving the controls row also resizes the grids.
  MP_RzComboBox_Name = Named(F, new QComboBox(Page), "MP_RzComboBox_Name", 54, top, 176, 22);
  MP_RzComboBox_Name->setEditable(true);
  // Without this, Enter in an editable box would add the typed text to the list.
  MP_RzComboBox_Name->setInsertPolicy(QComboBox::NoInsert);
  MP_RzComboBox_Name->setToolTip("Process Name to measure");
  // Typed names are upper case.
  connect(MP_RzComboBox_Name->lineEdit(), &QLineEdit::textEdited, this, [this](const QString& t) {
    // textEdited is sent for the user's own edits and not for setEditText, so the correction below
    // does not call this handler again. Text already in upper case is left alone.
    if (t != t.toUpper()) {
      // Setting the text sends the cursor to the end, so its position is saved and put back;
      // otherwise typing in the middle of a name would jump after one letter.
      const int pos = MP_RzComboBox_Name->lineEdit()->cursorPosition();
      MP_RzComboBox_Name->setEditText(t.toUpper());
      MP_RzComboBox_Name->lineEdit()->setCursorPosition(pos);
    }
  });
  auto* cap = new QLabel("Process", Page);
  cap->setGeometry(4, top + 3, 48, 16);
  MP_RzButton_Connect = Named(F, new QPushButton("Request", Page), "MP_RzButton_Connect", 234, top, 70, 22);
  MP_RzPanel_Connect = Named(F, new QLabel(Page), "MP_RzPanel_Connect", 306, top, 14, 22);
  MP_RzPanel_Connect->setAutoFillBackground(true);
  MP_RzPanel_Connect->installEventFilter(this);
  MP_Panel_Out = Named(F, new QLabel(Page), "MP_Panel_Out", 324, top, 14, 22);
  MP_Panel_Out->setFrameShape(QFrame::Panel);
  MP_Panel_Out->setToolTip(kOutHint);
  MP_Button_Clear = Named(F, new QPushButton("Clear", Page), "MP_Button_Clear", 342, top, 54, 22);
  MP_Button_Clear->setToolTip("Clear Screen and reset");
  MP_RzCheckBox_Rated = Named(F, new QCheckBox("Rated Values", Page), "MP_RzCheckBox_Rated", 400, top, 100, 22);
  // Ticked before its signal is connected further down, so the starting state does not run
  // MP_RzCheckBox_RatedClick.
  MP_RzCheckBox_Rated->setChecked(true);
  MP_BitBtn_Resize = Named(F, new QPushButton("<>", Page), "MP_BitBtn_Resize", 504, top, 30, 22);
  MP_BitBtn_Resize->setToolTip("Toggle Between small and large File Display");
  MP_Button_Config = Named(F, new QPushButton("Config", Page), "MP_Button_Config", 538, top, 60, 22);
  MP_Panel_Status = Named(F, kavo_process::StatusPanel(Page), "MP_Panel_Status", 4, top + 26, 760, 20);

  // Lies over the counters and the grids as a child of the page. Widgets made later on the same
  // page stack above it, so it has to be raised when it is shown.
  MP_RzPanel_Config = Named(F, new QFrame(Page), "MP_RzPanel_Config", 420, 200, 300, 130);
  MP_RzPanel_Config->setFrameShape(QFrame::Panel);
  MP_RzPanel_Config->setAutoFillBackground(true);
  (new QLabel("Process Detail Config", MP_RzPanel_Config))->setGeometry(6, 4, 240, 18);
  MP_RzCheckBox_Simple =
      Named(F, new QCheckBox("Simple View", MP_RzPanel_Config), "MP_RzCheckBox_Simple", 10, 28, 200, 22);
  MP_RzCheckBox_Simple->setToolTip("When checked will display the simplified-view with only the File Entity" +
                                   QString(kNote));
  MP_RzCheckBox_AllRecs =
      Named(F, new QCheckBox("Display All records", MP_RzPanel_Config), "MP_RzCheckBox_AllRecs", 10, 52, 200, 22);
  MP_RzCheckBox_AllRecs->setToolTip("When checked will show all records (even Idle records)" + QString(kNote));
  MP_RzCheckBox_Continue =
      Named(F, new QCheckBox("Continue on Errors", MP_RzPanel_Config), "MP_RzCheckBox_Continue", 10, 76, 200, 22);
  MP_RzCheckBox_Continue->setToolTip(
      "When checked will continue to get records even if error is returned.\n\nThis will allow using on processes "
      "that are being started and stopped." +
      QString(kNote));
  MP_RzButton_Exit = Named(F, new QPushButton("X", MP_RzPanel_Config), "MP_RzButton_Exit", 272, 2, 24, 20);
  MP_RzButton_Cancel = Named(F, new QPushButton("Close", MP_RzPanel_Config), "MP_RzButton_Cancel", 220, 100, 70, 24);
  MP_RzPanel_Config->hide();

  // editTextChanged comes for typed text, for a picked entry and for text set by the program,
  // including the change to upper case above, so the handler must cope with being called more than
  // once for one key.
  connect(MP_RzComboBox_Name, &QComboBox::editTextChanged, this, [this] { MP_RzComboBox_NameChange(); });
  connect(MP_RzComboBox_Name->lineEdit(), &QLineEdit::returnPressed, this, [this] { MP_RzButton_ConnectClick(); });
  connect(MP_RzButton_Connect, &QPushButton::clicked, this, [this] { MP_RzButton_ConnectClick(); });
  connect(MP_Button_Clear, &QPushButton::clicked, this, [this] { MP_Button_ClearClick(); });
  connect(MP_Button_Config, &QPushButton::clicked, this, [this] { MP_Button_ConfigClick(); });
  // This button and Close do nothing but hide the panel. There is no step that applies or undoes
  // the boxes: a tick counts from the moment it is made.
  connect(MP_RzButton_Exit, &QPushButton::clicked, MP_RzPanel_Config, &QWidget::hide);
  connect(MP_RzButton_Cancel, &QPushButton::clicked, MP_RzPanel_Config, &QWidget::hide);
  // toggled also fires when code changes the box with setChecked, so the view follows the box
  // whichever way it was changed.
  connect(MP_RzCheckBox_Simple, &QCheckBox::toggled, this, [this] { Set_MP_Sizing(); });
  connect(MP_RzCheckBox_Rated, &QCheckBox::toggled, this, [this] { MP_RzCheckBox_RatedClick(); });
  connect(MP_BitBtn_Resize, &QPushButton::clicked, this, [this] { MP_BitBtn_ResizeClick(); });
}

void TKavoProcessDetailScreen::CreateEntity() {
  // With a header of 75 the counters start at 77 and are 123 high. They end at 200, which leaves 2
  // pixels before the files panel that CreateSubGrids puts at 202.
  const int entity_top = kHeaderHeight + 2, entity_height = 200 - entity_top;
  MP_GroupBox_ProcessEntity = Named(F, new QGroupBox("Process Entity", Page), "MP_GroupBox_ProcessEntity", 2,
                                    entity_top, 770, entity_height);
  MP_GroupBox_ProcessEntity->setToolTip(kEntityHint);
  MP_dxPageControl_Process = Named(F, new QTabWidget(MP_GroupBox_ProcessEntity), "MP_dxPageControl_Process", 4, 14,
                                   762, entity_height - 16);
  // Both tables are keyed by the tab's caption, which has to equal the Page text in KavoMpCounters
  // exactly. An unknown caption would give a null page, and its labels would have no parent.
  QHash<QString, QWidget*> pages;
  QHash<QString, int> counts;
  // The order here is the order of the tabs, so Page 3 stands before Page 2.
  const std::pair<const char*, const char*> sheets[] = {{"MP_dxTabSheet_Page1", "Page 1"},
                                                        {"MP_dxTabSheet_Page3", "Page 3"},
                                                        {"MP_dxTabSheet_Page2", "Page 2"},
                                                        {"MP_dxTabSheet_Page_SQL", "SQL Process"},
                                                        {"MP_dxTabSheet_PageOSS", "OSS Info"}};
  for (const auto& [name, caption] : sheets) {
    auto* w = new QWidget;
    w->setObjectName(name);
    F.RegisterControl(w);
    MP_dxPageControl_Process->addTab(w, caption);
    pages.insert(caption, w);
  }
  auto place = [&](const QString& page, const QString& caption, const QString& name) {
    // A page not seen before starts at 0 in the hash, so cells are numbered per page and rows of
    // different pages may be mixed in the table.
    const int i = counts[page]++;
    QWidget* p = pages.value(page);
    // Five rows of four columns, each caption whole before its value.
    const int col = i / 5, row = i % 5;
    auto* c = new QLabel(caption, p);
    // The eighth counter of a page has i = 7, so column 1 and row 2: its caption is at 4 + 190 =
    // 194, its value at 124 + 190 = 314, both at height 1 + 30 = 31.
    c->setGeometry(4 + col * 190, 1 + row * 15, 118, 15);
    FitCaption(c);
    QLabel* v = MakeLabel(p, name, 124 + col * 190, 1 + row * 15, 62, 15);
    v->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    v->setToolTip(caption);
  };
  for (const KavoMpCounter& c : KavoMpCounters())
    place(c.Page, c.Caption, c.Label ? QString(c.Label) : "MP_RzLabel_" + QString(c.Stem));
  // These three follow the table's rows and so take the next free cells: Login-Name is the 17th of
  // Page 2, JobId and Job-Ancestor the 15th and 16th of Page 3. KavoMpHeaderFields fills them, not
  // the counters table.
  place("Page 2", "Login-Name", "MP_RzLabel_login_name");
  place("Page 3", "JobId", "MP_RzLabel_jobid");
  place("Page 3", "Job-Ancestor", "MP_RzLabel_jobancestor");

  // Takes the same place as the full view's group; Set_MP_Sizing shows one and hides the other.
  MP_GroupBox_Simple =
      Named(F, new QGroupBox("Process Entity", Page), "MP_GroupBox_Simple", 2, entity_top, 770, entity_height);
  MP_GroupBox_Simple->setToolTip(kEntityHint);
  int i = 0;
  for (const KavoMpCounter& c : KavoMpCounters()) {
    // Skipped rows do not advance i, so the simple view has no holes. Begin-Trans is the 21st
    // Simple row, i = 20, and goes to column 3, row 2.
    if (!c.Simple) continue;
    const int col = i / 6, row = i % 6;
    ++i;
    auto* cap = new QLabel(c.Caption, MP_GroupBox_Simple);
    cap->setGeometry(4 + col * 190, 15 + row * 17, 118, 16);
    FitCaption(cap);
    // The MPS_ prefix lets a stem have a label in each view without the two names clashing in the
    // lookup by name.
    QLabel* v = MakeLabel(MP_GroupBox_Simple, "MPS_RzLabel_" + QString(c.Stem), 124 + col * 190, 15 + row * 17, 62, 16);
    v->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  }
  // Starts hidden to match the Simple View box, which starts without a tick.
  MP_GroupBox_Simple->hide();
}

// Subs must be filled before this runs and must not grow or be reordered afterwards: the handlers
// connected here keep references to its elements, and a reallocation would leave them dangling.
void TKavoProcessDetailScreen::CreateSubGrids() {
  MP_RzPanel_Complex = Named(F, new QFrame(Page), "MP_RzPanel_Complex", 2, 202, 770, 177);
  MP_RzGroupBox_Files = Named(F, new QGroupBox(MP_RzPanel_Complex), "MP_RzGroupBox_Files", 0, 0, 770, 157);
  MP_RzGroupBox_Files->setToolTip(kFilesHint);
  // The tabs down the left side, their captions written across.
  MP_dxPageControl_Files = Named(F, new TKavoSideTabs(MP_RzGroupBox_Files), "MP_dxPageControl_Files", 2, 10, 766, 145);
  MP_RzPanel_Simple = Named(F, new QFrame(Page), "MP_RzPanel_Simple", 2, 202, 770, 177);
  MP_RzPanel_Simple->hide();
  struct T {
    const char* Sheet;
    const char* Hint;
    const char* GetIt;
  };
  // Matched to Subs by position, so the tabbed sub-grids have to come first in Subs and in this
  // order, with the simple grid after them. That same order makes i the tab index for the hint set
  // below.
  const T tabs[] = {
      {"MP_dxTabSheet_FE", "Display the File Entity records for the Files this process has opened",
       "Get Files this process has Open"},
      {"MP_dxTabSheet_FE2", "Display the File Entity records for the Processes that have this process open",
       "Get what has this process Open"},
      {"MP_dxTabSheet_DO", "Display the DiskOpen Entity records for this Process", "Get DiskOpen Entities"},
      {"MP_dxTabSheet_SQS", "Display the SQL Statement Entity records for this Process", "Get SQL Statements"},
      {"MP_dxTabSheet_DE", "Display the Disk Entity records for this Disk", "Get Disk Entity"},
  };
  for (size_t i = 0; i < Subs.size(); ++i) {
    SubGrid& s = Subs[i];
    const QString code = s.Code;
    const char* sheet = "MP_RzPanel_Simple";
    if (!s.Simple) {
      auto* w = new QWidget;
      w->setObjectName(tabs[i].Sheet);
      w->setToolTip(tabs[i].Hint);
      F.RegisterControl(w);
      MP_dxPageControl_Files->addTab(w, s.Caption);
      MP_dxPageControl_Files->setTabToolTip(int(i), tabs[i].Hint);
      s.Sheet = w;
      sheet = tabs[i].Sheet;
    } else {
      s.Sheet = MP_RzPanel_Simple;
    }
    // The record length follows the request code; whatever is not 320, 322 or 324 gets the length
    // of 323, so a sub-grid with a new code needs its own branch.
    const int size = s.RequestCode == 320 ? L320::LENGTH
                     : s.RequestCode == 322 ? L322::LENGTH
                     : s.RequestCode == 324 ? L324::LENGTH
                                            : L323::LENGTH;
    // Each definition has its own allocation, so the one handed to the list below stays at its
    // address while defs_ grows.
    defs_.push_back(std::make_unique<KavoListScreenDef>(
        KavoListScreenDef{s.Code, s.Caption, 16, s.RequestCode, s.RequestCode == 320 ? 646 : 644, "", false, size, "",
                          "", "", "", sheet, "", false, true, true}));
    auto list = std::make_unique<TKavoListScreen>(*defs_.back(), F, this);
    // lists_ owns the list screen and s.List merely points at it, so the pointer is good for as
    // long as lists_ keeps its entry.
    s.List = list.get();
    lists_.push_back(std::move(list));
    // Has to come before the loop below, which hides controls of the list, and before its panels
    // are moved or replaced.
    s.List->Create();
    // A sub-grid has no name, Request, Clear, Rated or Config of its own.
    for (QWidget* w : std::initializer_list<QWidget*>{s.List->RzComboBox_Name, s.List->RzButton_Name,
                                                       s.List->RzButton_Connect, s.List->RzPanel_Connect,
                                                       s.List->Button_Clear, s.List->CheckBox_Rated,
                                                       s.List->Button_Config, s.List->RzPanel_Config})
      w->hide();
    if (s.Simple) {
      // The list's own panels are hidden before the pointers are switched to the page's; the other
      // way round, the page's output and status panels would vanish. From then on the simple grid
      // reports in the controls row.
      s.List->Panel_Out->hide();
      s.List->Panel_Status->hide();
      s.List->Panel_Out = MP_Panel_Out;
      s.List->Panel_Status = MP_Panel_Status;
    } else {
      // Starting places for the row; LayoutSubRow sets them anew from the real size of the sheet.
      s.List->Panel_Out->setGeometry(300, 133, 14, 12);
      s.List->Panel_Out->setToolTip(kOutHint);
      s.List->Panel_Status->setGeometry(320, 128, 340, 16);
      s.GetIt = Named(F, new QCheckBox(tabs[i].GetIt, s.Sheet), code + "_RzCheckBox_GetIt", 4, 128, 200, 16);
      s.NoFilter = Named(F, new QPushButton("NO Filter", s.Sheet), code + "_Button_No_Filter", 210, 128, 70, 16);
      s.NoFilter->setToolTip("Use NO Filters");
      // Each tabbed grid but the SQL statements starts ticked. This is done before the connection,
      // so building the page does not run GetItClick.
      s.GetIt->setChecked(code != "MPSQS");
      connect(s.GetIt, &QCheckBox::toggled, this, [this, &s] { GetItClick(s); });
      connect(s.NoFilter, &QPushButton::clicked, this, [&s] {
        // The grid is looked up at the time of the click and may be null then, in which case the
        // button does nothing.
        if (TFrKavoGrid* g = s.List->Grid()) g->Button_NoFilterClick();
      });
    }
    WireSub(s);
    if (!s.Simple) s.Sheet->installEventFilter(this);
  }
  // Made after the loop because it needs the MPDE sheet. LayoutSubRow tests this pointer, so it
  // may run for that sheet before the box exists.
  MPDE_CheckBox_VolumeView =
      Named(F, new QCheckBox("Volume View", Sub("MPDE")->Sheet), "MPDE_CheckBox_VolumeView", 670, 128, 90, 16);
  MPDE_CheckBox_VolumeView->setToolTip("When checked will display Single Consolidated View (Single entry per volume)");
  connect(MPDE_CheckBox_VolumeView, &QCheckBox::toggled, this, [this] { MPDE_CheckBox_VolumeViewClick(); });
  // Connected after the tabs were added: adding the first tab to an empty tab widget already sends
  // currentChanged.
  connect(MP_dxPageControl_Files, &QTabWidget::currentChanged, this, [this] { F.UT_HideSortFilter(); });
}

void TKavoProcessDetailScreen::LayoutSubRow(SubGrid& s) {
  // The row at the foot of a sub-grid's sheet, left to right after the
  // grid's tools button: the "Get" box and "NO Filter" at their own widths,
  // the out panel, and the status panel up to the sheet's edge (the Disk
  // Entity's "Volume View" last); the grid fills the sheet above the row.
  if (!s.GetIt || !s.NoFilter || !s.Sheet) return;
  // The taller of the two controls sets the height of the row, so a larger font or another style
  // does not cut them off.
  const int h = std::max(s.GetIt->sizeHint().height(), s.NoFilter->sizeHint().height());
  // With a sheet 130 high and h = 20 the row is at 108, and a grid that starts at 0 gets 108 - 2 =
  // 106 pixels.
  const int y = std::max(0, s.Sheet->height() - h - 2);
  int x = 4;
  if (TFrKavoGrid* g = s.List->Grid()) {
    // The sizes are in the sheet's coordinates, so a grid that has another parent at the moment is
    // left alone.
    if (g->Grid && g->Grid->parentWidget() == s.Sheet)
      g->Grid->setGeometry(g->Grid->x(), g->Grid->y(), std::max(20, s.Sheet->width() - g->Grid->x()),
                           std::max(20, y - 2 - g->Grid->y()));
    // isVisible is also false while the sheet's tab is not the current one; the row then starts at
    // 4, without room for the tools button, and needs another pass once the sheet is shown.
    if (QWidget* t = g->KavoGrid_RzBitBtn_Tools; t && t->isVisible() && t->parentWidget() == s.Sheet) {
      t->move(t->x(), y + (h - t->height()) / 2);
      x = t->geometry().right() + 4;
    }
  }
  // Each call moves x past the control it placed, so the order of the calls is the order on the
  // screen. The out panel keeps its own height and is centred: 12 high in a row of 20, it sits 4
  // lower.
  auto put = [&](QWidget* w, int width) {
    const int wh = w == s.List->Panel_Out ? w->height() : h;
    w->setGeometry(x, y + (h - wh) / 2, width, wh);
    x += width + 4;
  };
  put(s.GetIt, s.GetIt->sizeHint().width());
  put(s.NoFilter, std::max(s.NoFilter->sizeHint().width(), 60));
  put(s.List->Panel_Out, s.List->Panel_Out->width());
  // The right end is fixed before the status panel gets what is left. On a sheet 700 wide it is
  // 696; a Volume View box 90 wide lowers it to 602 and stands at 606 to 696.
  int right = s.Sheet->width() - 4;
  if (QString(s.Code) == "MPDE" && MPDE_CheckBox_VolumeView) {
    const int vw = MPDE_CheckBox_VolumeView->sizeHint().width();
    right -= vw + 4;
    MPDE_CheckBox_VolumeView->setGeometry(right + 4, y, vw, h);
  }
  s.List->Panel_Status->setGeometry(x, y, std::max(20, right - x), h);
}

void TKavoProcessDetailScreen::PlaceViews() {
  // The files (or the simple view's grid) take the page from under the
  // counters (under the header in the large view) down to the controls row,
  // at whatever size the window gives the page.
  const bool simple = MP_RzCheckBox_Simple->isChecked();
  QWidget* counters = simple ? static_cast<QWidget*>(MP_GroupBox_Simple) : MP_GroupBox_ProcessEntity;
  // QRect::bottom() is the last row inside, one less than top plus height. The counters (77,
  // height 123) end at 199, giving 202, the place CreateSubGrids used. In the large view the
  // header ends at 74, giving 77.
  const int top = (Large_View ? MP_GroupBox1->geometry().bottom() : counters->geometry().bottom()) + 3;
  // At the created sizes this is 382 - 3 - 202 = 177, or 302 in the large view. The floor of 60
  // keeps a very low window from giving a negative height.
  const int height = std::max(60, MP_RzComboBox_Name->y() - 3 - top);
  // The view that is not showing keeps its old geometry; it is placed when Set_MP_Sizing switches
  // to it.
  if (!simple) {
    // Worked from the outside in: the steps below measure the widget placed before them, and
    // LayoutSubRow reads the height of the sheets inside the tab control.
    MP_RzPanel_Complex->setGeometry(MP_RzPanel_Complex->x(), top, MP_RzPanel_Complex->width(), height);
    MP_RzGroupBox_Files->setGeometry(0, 0, MP_RzPanel_Complex->width(), height);
    MP_dxPageControl_Files->setGeometry(2, 10, MP_RzGroupBox_Files->width() - 4, height - 12);
    // The extent of 120, or 270 in the large view, is scaled by the window's height ratio: at 1.5
    // it is 180 or 405. A ratio not yet set counts as 1.
    if (auto* bar = qobject_cast<TKavoSideTabBar*>(MP_dxPageControl_Files->tabBar()))
      bar->SetTabExtent(KavoRound((ResizeHeightRatio > 0 ? ResizeHeightRatio : 1.0) * (Large_View ? 270 : 120)), -1);
    for (SubGrid& s : Subs)
      if (!s.Simple) LayoutSubRow(s);
  } else {
    MP_RzPanel_Simple->setGeometry(MP_RzPanel_Simple->x(), top, MP_RzPanel_Simple->width(), height);
    if (TFrKavoGrid* g = Sub("MPSFE")->List->Grid(); g && g->Grid)
      g->Grid->setGeometry(g->Grid->x(), g->Grid->y(), g->Grid->width(), std::max(20, height - 4 - g->Grid->y()));
  }
}

// Changing the Simple View box always returns to the small view. Large_View is cleared first
// because PlaceViews reads it, and the panels of both views must exist by then.
void TKavoProcessDetailScreen::Set_MP_Sizing() {
  Large_View = false;
  const bool simple = MP_RzCheckBox_Simple->isChecked();
  MP_GroupBox_ProcessEntity->setVisible(!simple);
  MP_RzPanel_Complex->setVisible(!simple);
  MP_GroupBox_Simple->setVisible(simple);
  MP_RzPanel_Simple->setVisible(simple);
  PlaceViews();
}

// Hides or shows the counters of the current view, and PlaceViews then gives their room to the
// grid or takes it back. The sort and filter controls are put away first, since the grid is about
// to change size under them.
void TKavoProcessDetailScreen::MP_BitBtn_ResizeClick() {
  F.UT_HideSortFilter();
  Large_View = !Large_View;
  const bool simple = MP_RzCheckBox_Simple->isChecked();
  (simple ? static_cast<QWidget*>(MP_GroupBox_Simple) : MP_GroupBox_ProcessEntity)->setVisible(!Large_View);
  PlaceViews();
  // The lookup runs in the simple view too, so MPDE must be present in Subs even then; the test of
  // simple comes after it.
  if (TFrKavoGrid* g = Sub("MPDE")->List->Grid(); !simple && g && g->Grid) {
    const int fixed = g->Grid->FixedRows();
    int fixedHeight = 0;
    for (int r = 0; r < fixed; ++r) fixedHeight += g->Grid->rowHeight(r);
    // At least 1, because it is the divisor below.
    const int def = std::max(1, g->Grid->verticalHeader()->defaultSectionSize());
    // The rows that fit under the fixed ones, rounded down: a grid 280 high with two fixed rows of
    // 20 and a default row of 18 gives 240 / 18 = 13. At least one row more than the fixed ones is
    // kept. This follows PlaceViews, as it needs the new height.
    g->Grid->PageRows = std::max(fixed + 1, (g->Grid->height() - fixedHeight) / def);
  }
}

// ---------------------------------------------------------------- process label and object label

void TKavoProcessDetailScreen::CreatePopup() {
  MP_PopupMenu = new QMenu(Page);
  MP_PopupMenu->setObjectName("MP_PopupMenu");
  F.RegisterControl(MP_PopupMenu);
  auto item = [this](QMenu* m, const QString& name, const QString& caption, const QString& hint,
                     std::function<void()> go) {
    QAction* a = m->addAction(caption);
    a->setObjectName(name);
    a->setToolTip(hint);
    F.RegisterControl(a);
    connect(a, &QAction::triggered, this, std::move(go));
    return a;
  };
  // A reference, not a copy: the menu is built once, and its handlers read whichever process is
  // selected at the time of the click. The selection has to be set before the menu opens, and Std
  // must outlive the menu.
  const Selected_Process_def& p = Std.Selected_Process;
  item(MP_PopupMenu, "MP_PopupItem_ViewProcessHistory", "View Process History",
       "Goto the Measure Process History Screen", [this, &p] {
         // The process-busy history chart of the process, at the monitored system's time.
         F.Change_Page(71, 1);
         // Fourteen digits without separators, the hours running from 00 to 23.
         // fromMSecsSinceEpoch shows the moment in the time zone of the computer the client runs
         // on.
         const QString now =
             QDateTime::fromMSecsSinceEpoch(F.Session().UT_TandemTime()).toString("yyyyMMddhhmmss");
         F.ScreenOfPage(71).DrillDown("Switch_Page_to_H1", {p.Process_Name.trimmed(), "60", "0", now});
       });
  item(MP_PopupMenu, "MP_PopupItem_ViewProcessHEntity", "View ProcessH Entity", "Goto the Measure ProcessH Entity Screen",
       [this, &p] { F.Switch_Page("Switch_Page_to_MH", p.Process_Name.trimmed()); });
  item(MP_PopupMenu, "MP_PopupItem_ViewVadAruScreen", "View VadAru Screen", "Goto the Greymarsh VadAru Screen",
       [this, &p] { F.Switch_Page("Switch_Page_to_PG", p.Process_Name.trimmed()); });
  QMenu* act = MP_PopupMenu->addMenu("Perform Action on Process");
  act->menuAction()->setObjectName("MP_PopupItem_PerformAction");
  F.RegisterControl(act->menuAction());
  const std::pair<const char*, const char*> acts[] = {{"Stop", "Process Stop ..."},
                                                      {"Abend", "Process Abend ..."},
                                                      {"Suspend", "Process Suspend ..."},
                                                      {"Activate", "Process Activate ..."},
                                                      {"AlterPriority", "Process Alter Priority ..."}};
  // The action codes come from the position in acts: Stop is 20, Abend 21, Suspend 22, Activate 23
  // and AlterPriority 24. An entry put in the middle would shift the codes after it and start a
  // different action.
  int code = 20;
  for (const auto& [n, c] : acts) {
    // Copied for each entry, since code has moved on by the time an entry is clicked.
    const int action = code++;
    item(act, QString("MP_PopupItem_SubItem_") + n, c, "", [this, action] {
      // Looked up at the click; while no Actions object is set the entry does nothing.
      if (Std.Actions) Std.Actions->Open_Action(action);
    });
  }
  QMenu* same = MP_PopupMenu->addMenu("Display all processes from the same");
  same->menuAction()->setObjectName("MP_PopupItem_DisplayAllFromSame");
  same->menuAction()->setToolTip("Display all processes from a single entity");
  F.RegisterControl(same->menuAction());
  struct S {
    const char* Name;
    const char* Caption;
    const char* Hint;
    int Kind;
  };
  // The last number of a row selects the field in the handler below and is also passed on to
  // Switch_Page_to_AP, so both have to change together.
  const S sames[] = {{"CPU", "CPU", "Diplay all processes running in the same CPU", 29},
                     {"HomeTerminal", "Home Terminal", "Diplay all processes running from the same Home Terminal", 30},
                     {"UserId", "UserId", "Diplay all processes running with the same User ID", 31},
                     {"ObjectName", "Object Name", "Diplay all processes running with the same Object Name", 32},
                     {"Ancestor", "Ancestor", "Diplay all processes with the same Ancestor", 33}};
  for (const S& s : sames) {
    // Copied because sames is local and is gone once the menu has been built.
    const int kind = s.Kind;
    item(same, QString("MP_PopupItem_SubItem_") + s.Name, s.Caption, s.Hint, [this, kind, &p] {
      // Kind 33 has no test of its own and falls to the last branch, so a kind added to the list
      // without a test here would send the ancestor's name.
      const QString v = kind == 29   ? p.Cpu
                        : kind == 30 ? p.Home_Term
                        : kind == 31 ? p.User_Id
                        : kind == 32 ? p.Object_Name
                                     : p.Ancestor_Name;
      F.Switch_Page_to_AP(kind, v);
    });
  }
  // Kind 35 goes with the selected process's own name, where kind 33 above sends the name of its
  // ancestor.
  item(MP_PopupMenu, "MP_PopupItem_DisplaythisProcessesDescendants", "Display this Processes Descendants", "",
       [this, &p] { F.Switch_Page_to_AP(35, p.Process_Name); });
}
