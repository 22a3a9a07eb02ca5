// The File Opener (page 23, request 317) and Cache (page 26, request 318)
// screens of the Files page, both list screens (kavo_list_screen.h) answered
// once.
#include "client/screens/kavo_file_openers.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QEvent>
#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTableWidget>

#include "client/grid/kavo_frame.h"
#include "client/main/kavo_form.h"
#include "client/net/kavo_lib.h"
#include "client/platform/kavo_desktop.h"
#include "client/views/kavo_views.h"

namespace {

constexpr int kBlockLenCol = 35;  // "BlockLen" of the Files grid
// The order is shared. Index k is column k + 1 of the detail table, the k-th group of 14 figures
// in a cache row, and the block size filtered for when that column's header is pressed. Reordering
// the sizes here breaks all three.
const char* const kBlockSizes[4] = {"512", "1024", "2048", "4096"};

// Overwrites in place: the text is cut to width and replaces exactly as many bytes as it has, so
// later offsets do not move. A shorter text is not padded, so the caller has to blank the field
// first.
void Put(QByteArray& m, int off, const QString& text, int width) {
  const QByteArray t = text.toLatin1().left(width);
  m.replace(off, t.size(), t);
}

// Plain text format keeps a value that looks like markup from being rendered as such. The parent
// owns the label. With an empty name the label is neither named nor registered, which suits
// captions that nothing looks up.
QLabel* Label(TForm_KAVO& f, QWidget* parent, const QString& name, const QString& text, const QRect& r) {
  auto* l = new QLabel(text, parent);
  l->setTextFormat(Qt::PlainText);
  l->setGeometry(r);
  if (!name.isEmpty()) {
    l->setObjectName(name);
    f.RegisterControl(l);
  }
  return l;
}

// The detail table's rows: label and the figure's index in a block (-1 a
// separator), and whether "%" follows the value.
struct DetailRow {
  int Row;
  const char* Label;
  int Figure;
  bool Percent;
};
// Rows 5, 9 and 14 are left out because they are the thin spacer rows, and row 0 is the block size
// header. The figures run from 0 to 13 without a gap, which is where the step of 14 cells between
// two block sizes in Show_Cache_Detail comes from.
const DetailRow kDetailRows[] = {
    {1, "Blocks Requested", 0, false},     {2, "Blocks Allocated", 1, false},  {3, "Blocks in Use", 2, false},
    {4, "Blocks Dirty", 3, true},          {6, "Cache Reads", 4, true},        {7, "Cache Read Hits", 5, true},
    {8, "Cache Read Misses", 6, true},     {10, "Cache Writes", 7, true},      {11, "Cache Write Dirties", 8, true},
    {12, "Cache Write Cleans", 9, true},   {13, "Cache Write Misses", 10, true}, {15, "Cache Calls", 11, false},
    {16, "Cache Faults", 12, false},       {17, "Audit Forces", 13, false},
};

}  // namespace

// Built at the first call and kept for the rest of the program. The order matters: the constructor
// of TKavoFileOpenerScreens pairs the definitions by position with its list of combo names.
const std::vector<KavoListScreenDef>& KavoFileOpenerScreenDefs() {
  static const std::vector<KavoListScreenDef> d = [] {
    std::vector<KavoListScreenDef> v = {
        {"FO", "File Opener", 23, 317, 290, " $*", true, 516, "", "Select FileName (Fully Qualified)", "", "",
         "VSF_TabSheet_FileOpener", "", false},
        {"FC", "Cache", 26, 318, 290, " $*", true, 1208, "", "Select Volume", "", "", "VSF_TabSheet_Cache", "", false},
    };
    for (KavoListScreenDef& x : v) {
      x.Refresh = false;
      x.TextOnly = false;
    }
    return v;
  }();
  return d;
}

int KavoCacheHeaderHeight(double logical_dpi) { return logical_dpi <= 96.0 ? 45 : 60; }

// Blocks times block size in KBytes, so 512-byte blocks count a half and 4096-byte blocks count
// four. With 10, 20, 30 and 5 blocks in use: 5 + 20 + 60 + 20 = 105 KBytes.
double KavoCacheInUseKBytes(const QString& b512, const QString& b1024, const QString& b2048, const QString& b4096) {
  return LB_StrToDouble(b512) / 2 + LB_StrToDouble(b1024) + LB_StrToDouble(b2048) * 2 + LB_StrToDouble(b4096) * 4;
}

// The height loop goes on from the size the width loop ended with, so it can make the text smaller
// but never larger again. If the width allows 12 and the height 14, the result is 12. A start at
// or below the floor is returned unchanged.
int KavoFitFontSize(const QString& face, bool bold, const QString& text, int width, int height, int start,
                    int floor) {
  int size = start;
  // Each loop ends at the floor: a text that never fits stops there.
  while (size > floor && LB_TextWidth(face, size, bold, text) > width - 4) --size;
  while (size > floor && LB_TextHeight(face, size, bold, text) > height - 4) --size;
  return size;
}

TKavoFileOpenerScreens::TKavoFileOpenerScreens(TForm_KAVO& form, QObject* parent) : QObject(parent), F(form) {
  setObjectName("KavoFileOpenerScreens");
  // Indexed in step with KavoFileOpenerScreenDefs, FO first and FC second. A definition added
  // there needs a name here too, or the loop reads past this array.
  static const char* kCombo[] = {"FO_RzComboBox_FileName", "FC_RzComboBox_Volume"};
  int i = 0;
  for (const KavoListScreenDef& d : KavoFileOpenerScreenDefs()) {
    // The list screen has two owners, the unique_ptr kept in screens_ and this object as its Qt
    // parent. That works because the members go first: a deleted child takes itself off its
    // parent's list before QObject deletes the remaining children.
    auto s = std::make_unique<TKavoListScreen>(d, F, this);
    s->Create();
    s->RzComboBox_Name->setObjectName(kCombo[i++]);
    F.RegisterControl(s->RzComboBox_Name);
    // The list screen makes these controls for its users in general, and these two screens do
    // without them. They are hidden and not deleted, since WireFO still reads the geometry of
    // CheckBox_Rated.
    for (QWidget* w : std::initializer_list<QWidget*>{s->CheckBox_Rated, s->RzCheckBox_AllRecs, s->RzButton_Name,
                                                       s->Button_Config})
      w->hide();
    screens_.push_back(std::move(s));
  }
  // Borrowed pointers into screens_. They have to be set before the two Wire calls, which
  // dereference them at once.
  FO = Screen("FO");
  FC = Screen("FC");
  WireFO();
  WireFC();
}

TKavoFileOpenerScreens::~TKavoFileOpenerScreens() = default;

// Returns null for a code other than FO and FC. Request, Clear and DrillDown rely on that to
// ignore codes that are not theirs.
TKavoListScreen* TKavoFileOpenerScreens::Screen(const QString& code) const {
  for (const auto& s : screens_)
    if (code == s->Def.Code) return s.get();
  return nullptr;
}

// Closes the cache detail when page 26 is left, so that it does not still cover the grid when the
// user comes back. Leaving page 23 needs nothing.
void TKavoFileOpenerScreens::Leave(int page) {
  if (page == 26) FC_RzButton_ExitClick();
}

void TKavoFileOpenerScreens::Request(const QString& code) {
  if (TKavoListScreen* s = Screen(code)) s->Request();
}

void TKavoFileOpenerScreens::Clear(const QString& code, const QStringList&) {
  if (TKavoListScreen* s = Screen(code)) s->Clear_Screen();
}

// The screen's code is what follows the last underscore, so a member "Switch_Page_to_FO" gives
// "FO". A member without an underscore is taken whole. The arguments are not used.
void TKavoFileOpenerScreens::DrillDown(const QString& member, const QStringList&) {
  if (TKavoListScreen* s = Screen(member.section('_', -1))) s->PrepareRequest();
}

// ------------------------------------------------------------ File Opener

void TKavoFileOpenerScreens::WireFO() {
  // The hooks below hold this screen by reference. They are stored in the same screen, so the
  // reference lives as long as they do.
  TKavoListScreen& s = *FO;
  s.RzComboBox_Name->setToolTip("Select FileName (Fully Qualified)");
  auto* label = Label(F, s.Page, "FO_Label_FileName", "FileName", {4, 340, 100, 16});
  label->setToolTip("Select FileName (or Pattern)");
  FO_CheckBox_DiskOnly = new QCheckBox("Disks Only", s.Page);
  FO_CheckBox_DiskOnly->setObjectName("FO_CheckBox_DiskOnly");
  FO_CheckBox_DiskOnly->setToolTip("When checked will display Disks only");
  // Takes the place of the Rated check box, which the constructor has hidden.
  FO_CheckBox_DiskOnly->setGeometry(s.CheckBox_Rated->geometry());
  FO_CheckBox_DiskOnly->setChecked(true);
  F.RegisterControl(FO_CheckBox_DiskOnly);
  // The check box is copied to Option when a request is prepared, and BodyOptions reads Option,
  // not the box. Ticking the box afterwards therefore changes nothing in the message until the
  // next preparation.
  s.AfterPrepare = [this, &s] {
    s.PatternName("$*");
    s.Option = FO_CheckBox_DiskOnly->isChecked();
  };
  s.BodyOptions = [&s](QByteArray& m) {
    // The 89 bytes from 200 to 288 are blanked first because Put does not pad: a short name would
    // otherwise be followed by old bytes. Then come '0' at 200, the name in 201 to 247 and the
    // disks-only flag at 248; the rest stays blank.
    m.replace(200, 89, QByteArray(89, ' '));
    m[200] = '0';
    Put(m, 201, s.Name, 47);
    m[248] = s.Option ? 'T' : 'F';
  };
  // The first number is a column of the grid. The columns listed are the ones OnCellPress answers
  // to a left click (0, 1, 2, 7 and 9), so a change to one needs the same change in the other.
  s.HintRules = {
      {0, "HANDPOINTLR",
       "File %N\n\nLeft-click to display File Detail for this File\nRight-click to display Actions Menu"},
      {1, "HANDPOINTL", "Process %C\n\nLeft-click to display Process Detail for this Process Name"},
      {2, "HANDPOINTL", "Program %C\n\nLeft-click to display All Processes for this Program Name"},
      {7, "HANDPOINTL", "UserId %C\n\nLeft-click to display All Processes for this User ID"},
      {9, "HANDPOINTL", "HomeTerm %C\n\nLeft-click to display All Processes for this HomeTerminal"},
  };
  // Puts back the starting state: disks only, the pattern for all names and the order by file
  // name. The grid can be null, and then just the sorting is left out.
  s.AfterClear = [this, &s] {
    FO_CheckBox_DiskOnly->setChecked(true);
    s.RzComboBox_Name->setEditText(" $*");
    if (TFrKavoGrid* g = s.Grid()) g->SortAscending(0);
  };
  QMenu* m = s.PopupMenu;
  FO_PopupItem_FileDetailScreen = KavoMenuItem(F, m, "FO_PopupItem_FileDetailScreen", "View File Detail");
  FO_PopupItem_ProcessEntityScreen = KavoMenuItem(F, m, "FO_PopupItem_ProcessEntityScreen", "View Process Entity");
  FO_PopupItem_DisplayAll = s.PopupMenu->addMenu("Display all processes with the same");
  FO_PopupItem_DisplayAll->setObjectName("FO_PopupItem_DisplayAll");
  F.RegisterControl(FO_PopupItem_DisplayAll);
  QMenu* all = FO_PopupItem_DisplayAll;
  FO_PopupItem_SubItem_Objectname = KavoMenuItem(F, all, "FO_PopupItem_SubItem_Objectname", "Object name");
  FO_PopupItem_SubItem_UserId = KavoMenuItem(F, all, "FO_PopupItem_SubItem_UserId", "UserId");
  FO_PopupItem_SubItem_HomeTerm = KavoMenuItem(F, all, "FO_PopupItem_SubItem_HomeTerm", "HomeTerm");
  // Reads the row when a menu action fires, not when the menu is wired. Popup_Row is a static of
  // the list screen class, so it has to be set before each opening of the menu, as FO_Popup does.
  auto cell = [&s](int id) { return s.CellText(TKavoListScreen::Popup_Row, id); };
  // The opener is in column 1, with column 3 standing in when that is empty. FO_Popup makes the
  // same choice for the captions, and the two must agree, or the menu would name one process and
  // open another.
  auto process = [cell] { return cell(1).isEmpty() ? cell(3) : cell(1); };
  connect(FO_PopupItem_FileDetailScreen, &QAction::triggered, this,
          [this, cell] { F.Switch_Page("Switch_Page_to_FD", cell(0)); });
  connect(FO_PopupItem_ProcessEntityScreen, &QAction::triggered, this,
          [this, process] { F.Switch_Page("Switch_Page_to_MP", process()); });
  connect(FO_PopupItem_SubItem_Objectname, &QAction::triggered, this,
          [this, cell] { F.Switch_Page_to_AP(32, cell(2)); });
  connect(FO_PopupItem_SubItem_UserId, &QAction::triggered, this, [this, cell] { F.Switch_Page_to_AP(31, cell(7)); });
  connect(FO_PopupItem_SubItem_HomeTerm, &QAction::triggered, this, [this, cell] { F.Switch_Page_to_AP(30, cell(9)); });
  // An empty cell ends the press at once, for both buttons, so a right click there opens no menu.
  // The page numbers 32, 31 and 30 match those of the menu actions for columns 2, 7 and 9. Each
  // path returns true, also for columns without a drill-down.
  s.OnCellPress = [this, &s](Qt::MouseButton b, int col, int row) {
    const QString text = s.CellText(row, col);
    if (text.isEmpty()) return true;
    s.Row = row;
    if (b == Qt::LeftButton) {
      switch (col) {
        case 0: F.Switch_Page("Switch_Page_to_FD", text); break;
        case 1: F.Switch_Page("Switch_Page_to_MP", text); break;
        case 2: F.Switch_Page_to_AP(32, text); break;
        case 7: F.Switch_Page_to_AP(31, text); break;
        case 9: F.Switch_Page_to_AP(30, text); break;
        default: break;
      }
      return true;
    }
    if (b == Qt::RightButton) FO_Popup(row);
    return true;
  };
}

void TKavoFileOpenerScreens::FO_Popup(int row) {
  TKavoListScreen& s = *FO;
  // Set before the menu opens, because popup() returns at once and the actions read the row later,
  // when one of them is chosen.
  TKavoListScreen::Popup_Row = row;
  const QString file = s.CellText(row, 0);
  const QString process = s.CellText(row, 1).isEmpty() ? s.CellText(row, 3) : s.CellText(row, 1);
  FO_PopupItem_FileDetailScreen->setText(file + " - View File Detail");
  FO_PopupItem_ProcessEntityScreen->setText(process + " - View Process Entity");
  FO_PopupItem_DisplayAll->setTitle(process + " - Display all processes with the same");
  s.PopupMenu->popup(QCursor::pos());
}

// ------------------------------------------------------------ Cache

void TKavoFileOpenerScreens::WireFC() {
  TKavoListScreen& s = *FC;
  auto* label = Label(F, s.Page, "FC_Label_Volumes", "Volume", {4, 340, 100, 16});
  label->setToolTip("Select Volumes");
  // The detail panel shows one row of the previous answer, so it is hidden as soon as a new
  // request is prepared.
  s.AfterPrepare = [this, &s] {
    s.PatternName(" $*");
    FC_RzPanel_Cache->hide();
  };
  // The same layout as the File Opener's body but without the flag: byte 248 stays blank here.
  s.BodyOptions = [&s](QByteArray& m) {
    m.replace(200, 89, QByteArray(89, ' '));
    m[200] = '0';
    Put(m, 201, s.Name, 47);
  };
  s.HintRules = {{0, "HANDPOINTL", "Volume %N\n\nLeft-click to display Cache Detail for this Volume"}};
  s.OnCellPress = [this](Qt::MouseButton b, int col, int row) {
    if (b == Qt::LeftButton && col == 0) Show_Cache_Detail(row);
    return true;
  };
  s.AfterClear = [this, &s] {
    if (TFrKavoGrid* g = s.Grid()) {
      // The header height depends on the screen's resolution. If the page has no screen the
      // primary one is used, and without that 96 dots per inch, which gives the lower height of
      // 45.
      const QScreen* scr = s.Page->screen() ? s.Page->screen() : QGuiApplication::primaryScreen();
      g->SortAscending(0);
      g->Grid->SetRowHeights(0, KavoCacheHeaderHeight(scr ? scr->logicalDotsPerInch() : 96.0));
    }
    FC_RzPanel_Cache->hide();
  };
  // The hooks above read FC_RzPanel_Cache when they run, and those for prepare and clear hide it
  // without a null check. The panel must therefore exist before the first request or clear.
  MakeCachePanel();
}

void TKavoFileOpenerScreens::MakeCachePanel() {
  QWidget* page = FC->Page;
  FC_RzPanel_Cache = new QFrame(page);
  FC_RzPanel_Cache->setObjectName("FC_RzPanel_Cache");
  F.ReplaceControl(FC_RzPanel_Cache);
  FC_RzPanel_Cache->setFrameShape(QFrame::Panel);
  FC_RzPanel_Cache->setAutoFillBackground(true);
  FC_RzPanel_Cache->setGeometry(78, 0, 685, 352);
  QFrame* p = FC_RzPanel_Cache;
  FCD_RzPanel_Volume = Label(F, p, "FCD_RzPanel_Volume", "", {4, 4, 420, 26});
  FCD_RzPanel_Volume->setToolTip("Volume Name");
  FCD_RzPanel_Volume->setFrameShape(QFrame::Panel);
  // Out points at the member that receives the new value label, so one loop can fill all six.
  // Captions without a LabelName stay unregistered.
  struct Pair {
    const char *Caption, *Name, *Hint;
    QLabel** Out;
    const char* LabelName = "";
  };
  const Pair pairs[] = {
      {"Cache Bytes", "FCD_RzPanel_Bytes", "Total KBytes allocated to Cache", &FCD_RzPanel_Bytes},
      {"Cache Bytes in Use", "FCD_RzPanel_InUse",
       "Total KBytes allocated to Cache that are actually in use\n\ncalculated as Blocks-In-Use * Cache-Block-Size",
       &FCD_RzPanel_InUse},
      {"Current Time", "FCD_RzPanel_Time", "Time Stats were obtained", &FCD_RzPanel_Time},
      {"Counter Reset Time", "FCD_RzPanel_Reset", "Time System was loaded or when counters were reset",
       &FCD_RzPanel_Reset},
      {"Elapsed Time", "FCD_RzPanel_Elapsed", "", &FCD_RzPanel_Elapsed, "FCD_RzLabel_Elapsed"},
      {"Writes/Control Point", "FCD_RzPanel_ControlPoint", "Average number of Writes per Control POint",
       &FCD_RzPanel_ControlPoint, "FCD_RzLabel_ControlPoint"},
  };
  // Each value under its caption, left of the table.
  int y = 34;
  // Each pair takes 44 pixels: 16 for the caption, 20 for the value and 8 of space. The sixth
  // starts at 34 + 5 * 44 = 254 and ends at 290, inside the panel's height of 352.
  for (const Pair& x : pairs) {
    Label(F, p, x.LabelName, x.Caption, {4, y, 138, 16});
    *x.Out = Label(F, p, x.Name, "", {4, y + 16, 138, 20});
    (*x.Out)->setFrameShape(QFrame::Panel);
    (*x.Out)->setToolTip(x.Hint);
    y += 44;
  }
  FCD_StringAlignGrid = new QTableWidget(18, 5, p);
  FCD_StringAlignGrid->setObjectName("FCD_StringAlignGrid");
  F.RegisterControl(FCD_StringAlignGrid);
  FCD_StringAlignGrid->horizontalHeader()->hide();
  FCD_StringAlignGrid->verticalHeader()->hide();
  FCD_StringAlignGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
  // Without tracking, Qt sends move events only while a button is held, and eventFilter needs them
  // to change the cursor and the hint over the header cells.
  FCD_StringAlignGrid->setMouseTracking(true);
  FCD_StringAlignGrid->viewport()->setMouseTracking(true);
  FCD_StringAlignGrid->verticalHeader()->setMinimumSectionSize(4);  // the spacer rows
  FCD_StringAlignGrid->setColumnWidth(0, 120);
  for (int c = 1; c < 5; ++c) FCD_StringAlignGrid->setColumnWidth(c, 98);
  // The spacer rows 5, 9 and 14 also appear as gaps in kDetailRows and in the shading of
  // Show_Cache_Detail; all three places have to agree. Fifteen rows of 18 and three of 4 make 282
  // pixels, which fits the table's 312.
  for (int r = 0; r < 18; ++r) FCD_StringAlignGrid->setRowHeight(r, r == 5 || r == 9 || r == 14 ? 4 : 18);
  FCD_StringAlignGrid->setGeometry(145, 32, 532, 312);
  auto set = [this](int r, int c, const QString& t) {
    auto* it = new QTableWidgetItem(t);
    if (c > 0) it->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    FCD_StringAlignGrid->setItem(r, c, it);
  };
  set(0, 0, "Cache Block Size");
  for (int k = 0; k < 4; ++k) set(0, k + 1, kBlockSizes[k]);
  for (const DetailRow& d : kDetailRows) set(d.Row, 0, d.Label);
  // A table's mouse events arrive at its viewport, so the filter goes there and not on the table
  // itself.
  FCD_StringAlignGrid->viewport()->installEventFilter(this);
  FCD_RzButton_ClipBoard = new QPushButton("ClipBoard", p);
  FCD_RzButton_ClipBoard->setObjectName("FCD_RzButton_ClipBoard");
  FCD_RzButton_ClipBoard->setToolTip("Send The Cache Detail to the ClipBoard");
  FCD_RzButton_ClipBoard->setGeometry(p->width() - 120, 4, 86, 22);
  F.RegisterControl(FCD_RzButton_ClipBoard);
  FC_RzButton_Exit = new QPushButton("X", p);
  FC_RzButton_Exit->setObjectName("FC_RzButton_Exit");
  FC_RzButton_Exit->setGeometry(p->width() - 30, 4, 24, 22);
  F.RegisterControl(FC_RzButton_Exit);
  connect(FCD_RzButton_ClipBoard, &QPushButton::clicked, this, [this] { FCD_RzButton_ClipBoardClick(); });
  connect(FC_RzButton_Exit, &QPushButton::clicked, this, [this] { FC_RzButton_ExitClick(); });
  p->hide();
}

void TKavoFileOpenerScreens::Show_Cache_Detail(int row) {
  TKavoListScreen& s = *FC;
  TFrKavoGrid* g = s.Grid();
  // Fixed header rows and rows outside the grid are refused, and so is a row without a volume name
  // below. In those cases the panel keeps its contents and its visibility.
  if (!g || row < g->Grid->FixedRows() || row >= g->Grid->RowCount()) return;
  const QString volume = s.CellText(row, 0);
  if (volume.isEmpty()) return;
  // Layout of a cache row: 0 volume, 1 to 3 times, 4 cache size, 5 writes per control point, then
  // four groups of 14 figures from cell 6 on, one for each block size. Blocks in use is figure 2,
  // hence cells 8, 22, 36 and 50.
  auto cell = [&s, row](int id) { return s.CellText(row, id); };
  // 1.
  const double in_use = KavoCacheInUseKBytes(cell(8), cell(22), cell(36), cell(50));
  // 2.
  FCD_RzPanel_Volume->setText(volume);
  QFont font = FCD_RzPanel_Volume->font();
  font.setBold(true);
  // Fitted anew for each volume from the default start size, so a short name after a long one gets
  // its larger type back.
  font.setPointSize(KavoFitFontSize(font.family(), true, volume, FCD_RzPanel_Volume->width(),
                                    FCD_RzPanel_Volume->height()));
  FCD_RzPanel_Volume->setFont(font);
  // 3.
  FCD_RzPanel_Bytes->setText(cell(4) + ".0 KB");
  // The fixed English locale gives the same form on every PC: 1234.5 is shown as "1,234.5 KB"
  // whatever the regional settings are.
  FCD_RzPanel_InUse->setText(QLocale(QLocale::English).toString(in_use, 'f', 1) + " KB");
  FCD_RzPanel_Time->setText(cell(1));
  FCD_RzPanel_Reset->setText(cell(2));
  FCD_RzPanel_Elapsed->setText(cell(3));
  FCD_RzPanel_ControlPoint->setText(cell(5));
  // 4.
  for (const DetailRow& d : kDetailRows)
    for (int k = 0; k < 4; ++k) {
      // For Cache Faults (figure 12) at 4096 bytes (k = 3) this is cell 6 + 42 + 12 = 60. The
      // highest cell read is 61.
      const QString v = cell(6 + 14 * k + d.Figure) + (d.Percent ? "%" : "");
      auto* it = new QTableWidgetItem(v);
      it->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
      // The table takes ownership of the item and deletes the one it replaces, so repeated calls
      // do not pile up items.
      FCD_StringAlignGrid->setItem(d.Row, k + 1, it);
    }
  // 5.
  const QColor face = QApplication::palette().color(QPalette::Button);
  for (int r = 0; r < 18; ++r)
    for (int c = 0; c < 5; ++c) {
      // Skips the plain data cells. What remains is the header row, the caption column and the
      // spacer rows, which get the button colour.
      if (r != 0 && c != 0 && r != 5 && r != 9 && r != 14) continue;
      QTableWidgetItem* it = FCD_StringAlignGrid->item(r, c);
      // The spacer rows have no items until the panel is shown for the first time; later calls
      // reuse the ones made here.
      if (!it) {
        it = new QTableWidgetItem;
        FCD_StringAlignGrid->setItem(r, c, it);
      }
      it->setBackground(face);
    }
  FC_RzPanel_Cache->move(78, 0);
  // Brings the panel in front of its sibling widgets on the page, which it overlaps.
  FC_RzPanel_Cache->raise();
  FC_RzPanel_Cache->show();
}

void TKavoFileOpenerScreens::FC_RzButton_ExitClick() {
  if (FC_RzPanel_Cache) FC_RzPanel_Cache->hide();
}

void TKavoFileOpenerScreens::FCD_RzButton_ClipBoardClick() { KavoCopyPanelToClipboard(FC_RzPanel_Cache); }

// Column 3, for example, means block size "2048". The Files page is switched to first, then its
// own filter controls are filled and clicked as a user would do it. The same value as minimum and
// maximum selects exactly that block length.
void TKavoFileOpenerScreens::FCD_StringAlignGridMouseDown(int col) {
  if (col < 1 || col > 4) return;
  const QString size = kBlockSizes[col - 1];
  const QString volume = FCD_RzPanel_Volume->text().trimmed();
  if (volume.isEmpty()) return;
  F.Switch_Page("Switch_Page_To_FF", volume);
  TFrKavoGrid* frame = F.Views().Frame("FF");
  if (!frame) return;
  TKavoGrid* g = frame->Grid;
  const int c = g->OrigCol(kBlockLenCol);
  frame->OpenSortFilter(c);
  frame->Filter_RzEdit_Nbr_Min->setText(size);
  frame->Filter_RzEdit_Nbr_Max->setText(size);
  frame->Filter_RzBitBtn_Nbr_Filter->click();
  frame->HideSortFilter();
  // The block length as the grid's left column, now and again when the
  // answer's display has fitted the column widths.
  auto left = [g, c] {
    QHeaderView* h = g->horizontalHeader();
    // The first scrolling column is looked up by its place on the screen, so moved columns are
    // allowed for. With that column at pixel 100 and the block length at 900, the scroll bar goes
    // to 800. A column inside the fixed part would give a negative distance, which becomes 0.
    const int first = h->sectionPosition(h->logicalIndex(g->FixedCols()));
    g->horizontalScrollBar()->setValue(std::max(0, h->sectionPosition(c) - first));
  };
  left();
  // Single shot, so that a later refresh does not undo the user's own scrolling. With the grid as
  // context, the connection also ends when the grid is destroyed.
  if (auto* ff = qobject_cast<TKavoListScreen*>(F.FindControl("FF_Screen")))
    connect(ff, &TKavoListScreen::DisplayDone, g, left, Qt::SingleShotConnection);
}

bool TKavoFileOpenerScreens::eventFilter(QObject* o, QEvent* e) {
  if (FCD_StringAlignGrid && o == FCD_StringAlignGrid->viewport()) {
    if (e->type() == QEvent::MouseMove || e->type() == QEvent::MouseButtonPress) {
      const auto* me = static_cast<QMouseEvent*>(e);
      const QModelIndex i = FCD_StringAlignGrid->indexAt(me->position().toPoint());
      // Row 0 without its caption cell, the same columns that FCD_StringAlignGridMouseDown
      // accepts.
      const bool header = i.isValid() && i.row() == 0 && i.column() >= 1 && i.column() <= 4;
      if (e->type() == QEvent::MouseMove) {
        // Set on each move, in both directions, so the hand and the hint also go away again when
        // the mouse leaves the header cells.
        FCD_StringAlignGrid->viewport()->setCursor(header ? Qt::PointingHandCursor : Qt::ArrowCursor);
        FCD_StringAlignGrid->setToolTip(header ? "Left-click to jump to Files on this Disk with this Block Size"
                                               : QString());
      } else if (header && me->button() == Qt::LeftButton) {
        FCD_StringAlignGridMouseDown(i.column());
        // Consumes the press, so the table does not select the header cell as well. Moves and
        // other presses go on to the table.
        return true;
      }
    }
  }
  return QObject::eventFilter(o, e);
}

// The form is the parent and so deletes the screens object. The caller gets a borrowed pointer.
TKavoFileOpenerScreens* KavoFileOpenerScreens_Install(TForm_KAVO& f) {
  auto* s = new TKavoFileOpenerScreens(f, &f);
  f.InstallScreen("FileOpeners", s);
  // The automation hook reads a screen's displays so far ("get FO_Screen kavoDisplays").
  for (TKavoListScreen* x : {s->FO, s->FC}) {
    // Set to 0 at once, so that a reader gets a number even before the first display.
    x->setProperty("kavoDisplays", 0);
    QObject::connect(x, &TKavoListScreen::DisplayDone, x, [x] { x->setProperty("kavoDisplays", x->Displays); });
  }
  return s;
}
