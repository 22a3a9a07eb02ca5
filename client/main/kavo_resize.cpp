// Layout after a resize: what FormResizerPostResize does beyond the form
// resizer's proportional scaling, as one table of rules keyed by control
// name (and a few by class). A rule names the controls it changes, so that
// test builds refuse at start-up a row that names a control the window does
// not have. Rows for screens not built yet act on their placeholders, which
// keep the screens' names.
//
// A group (a, b, c, d) placed on a control sets width round(W * a), height
// round(H * b), left round(W * c) and top round(H * d); round is halves to
// even, truncate drops the fraction.
#include <QComboBox>
#include <QCoreApplication>
#include <QToolButton>
#include <qcustomplot.h>
#include <QDateTimeEdit>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QSlider>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <cmath>

#include "client/grid/kavo_frame.h"
#include "client/main/kavo_errors.h"
#include "client/main/kavo_form.h"
#include "client/main/kavo_fras2.h"
#include "client/views/kavo_kinds.h"

struct KavoRz {
  TForm_KAVO& F;
  QWidget* Control;
  double H, W;
  int S;       // the font size step
  bool Small;  // small fonts (below 97 dpi)
  int R(double v) const { return KavoRound(v); }
  static int T(double v) { return int(v); }
  // The cell font size of the detail grids: (S + 8) with small fonts, else (S + small).
  int CellFont(int normal) const { return std::max(1, T((S + (Small ? 8 : normal)) * H)); }
};

namespace {

using Rz = KavoRz;

template <class T = QWidget>
T* Ctl(const Rz& x, const char* name) {
  return qobject_cast<T*>(x.F.FindControl(name));
}

void Place(const Rz& x, const char* name, int a, int b, int c, int d) {
  if (QWidget* w = Ctl(x, name)) w->setGeometry(x.R(x.W * c), x.R(x.H * d), x.R(x.W * a), x.R(x.H * b));
}

// The tab row's sizes, kept as properties so that a height rule and a width
// rule of the same bar do not undo each other.
void TabSize(QTabBar* bar, int height, int width) {
  if (!bar) return;
  const bool same = (height < 0 || bar->property("kavoTabHeight").toInt() == height) &&
                    (width < 0 || bar->property("kavoTabWidth").toInt() == width);
  if (height >= 0) bar->setProperty("kavoTabHeight", height);
  if (width >= 0) bar->setProperty("kavoTabWidth", width);
  // A bar that sizes its tabs itself from these two (the side tabs, whose
  // captions are written across) lays them out again; a sheet would place
  // its captions by the sheet's sizes instead of the tabs'.
  if (bar->property("kavoSizesOwnTabs").toBool()) {
    if (same) return;
    QEvent e(QEvent::StyleChange);
    QCoreApplication::sendEvent(bar, &e);
    return;
  }
  KavoApplyTabBarSheet(bar);
}
QTabBar* BarOf(QWidget* w) {
  if (auto* t = qobject_cast<QTabWidget*>(w)) return t->tabBar();
  return qobject_cast<QTabBar*>(w);
}

void SetPointSize(QWidget* w, int size) {
  QFont f = w->font();
  f.setPointSize(std::max(1, size));
  w->setFont(f);
}

// The cell fonts of a grid (every item, or one column's).
void CellFonts(QTableWidget* g, int size, int onlyCol = -1) {
  for (int r = 0; r < g->rowCount(); ++r)
    for (int c = 0; c < g->columnCount(); ++c)
      if (onlyCol < 0 || c == onlyCol)
        if (QTableWidgetItem* it = g->item(r, c)) {
          QFont f = it->font();
          f.setPointSize(std::max(1, size));
          it->setFont(f);
        }
}

void ColWidths(QTableWidget* g, std::initializer_list<std::pair<int, int>> cols) {
  for (auto [c, w] : cols)
    if (c < g->columnCount()) g->setColumnWidth(c, w);
}

// The heading rows of a plain grid read whole: a column whose heading text
// needs more room than the rule gives it takes it from column `giver` (the
// widest), the heading rows are as high as the lines they hold, and the other
// rows one line high.
void FitHeadings(QTableWidget* g, int headingRows, int giver) {
  const QFontMetrics fm(g->font());
  const int pad = 2 * fm.horizontalAdvance(' ') + 6;
  int spare = giver < g->columnCount() ? g->columnWidth(giver) - fm.horizontalAdvance(QString(12, 'x')) : 0;
  for (int c = 0; c < g->columnCount(); ++c) {
    if (c == giver) continue;
    int need = 0;
    for (int r = 0; r < std::min(headingRows, g->rowCount()); ++r)
      if (const QTableWidgetItem* it = g->item(r, c))
        for (const QString& line : it->text().split('\n')) need = std::max(need, fm.horizontalAdvance(line) + pad);
    const int more = std::min(std::max(0, need - g->columnWidth(c)), std::max(0, spare));
    if (more <= 0) continue;
    g->setColumnWidth(c, g->columnWidth(c) + more);
    g->setColumnWidth(giver, g->columnWidth(giver) - more);
    spare -= more;
  }
  g->verticalHeader()->setDefaultSectionSize(fm.height() + 6);
  for (int r = 0; r < std::min(headingRows, g->rowCount()); ++r) {
    int lines = 1;
    for (int c = 0; c < g->columnCount(); ++c)
      if (const QTableWidgetItem* it = g->item(r, c)) lines = std::max(lines, int(it->text().count('\n')) + 1);
    g->setRowHeight(r, lines * fm.lineSpacing() + 6);
  }
  for (int r = headingRows; r < g->rowCount(); ++r) g->setRowHeight(r, fm.height() + 6);
}

// The detail grids of the Expand line and file pages: default row height,
// separator rows, column widths and cell fonts.
void DetailGrid(const Rz& x, const char* name, std::initializer_list<int> separators) {
  auto* g = Ctl<QTableWidget>(x, name);
  if (!g) return;
  g->verticalHeader()->setDefaultSectionSize(x.R(x.H * 18));
  for (int r : separators)
    if (r < g->rowCount()) g->setRowHeight(r, x.R(x.W * 4));
  ColWidths(g, {{0, x.R(x.W * 120)}, {1, x.R(x.W * 98)}, {2, x.R(x.W * 98)}, {3, x.R(x.W * 98)}, {4, x.R(x.W * 98)}});
  CellFonts(g, x.CellFont(7));
}

// A screen's own layout routine, when its screen is there (the placeholder does nothing).
void ScreenRoutine(const Rz& x, const char* code, const char* routine) { x.F.ScreenFor(code).Resized(routine); }

// Text fitted to a panel: lowered one point at a time while it is wider, in bold, than the panel less 2.
void FitText(QLabel* p, int size) {
  QFont f = p->font();
  f.setPointSize(std::max(1, size));
  for (;;) {
    QFont b = f;
    b.setBold(true);
    if (f.pointSize() <= 1 || QFontMetrics(b).horizontalAdvance(p->text()) <= p->width() - 2) break;
    f.setPointSize(f.pointSize() - 1);
  }
  p->setFont(f);
}

// ---- the all-systems panels and the EMS message group ----

void AllSystems(const Rz& x) {
  auto* movable = Ctl(x, "AS_Panel_Movable");
  auto* systems = Ctl(x, "AS_RzPanel_Systems");
  if (!movable || !systems) return;
  movable->resize(x.R(x.W * 753), movable->height());
  if (auto* sb = Ctl<QScrollBar>(x, "AS_ScrollBar")) sb->setMaximum(std::max(0, movable->height() - systems->height()));
  const int half = x.R(movable->width() / 2.0);
  int k = 0;
  for (int i = 0; i < x.F.G_SysFrames.size(); ++i) {
    TFrAS2* fr = x.F.G_SysFrames[i];
    const int frameH = 96;
    fr->resize(half - 4, frameH);
    fr->RzPanel->resize(half - 8, fr->RzPanel->height());
    for (QWidget* w : {static_cast<QWidget*>(fr->Chart), static_cast<QWidget*>(fr->RzPanel_Comment),
                       static_cast<QWidget*>(fr->RzPanel_Overall)})
      w->resize(half - 125, w->height());
    fr->SpeedButton_System->resize(100, fr->SpeedButton_System->height());
    fr->hide();
    if (!x.F.Probe_Info[i + 1].Probe) continue;
    const int line = k / 2 + 1;
    movable->resize(movable->width(), line * frameH);
    fr->move(k % 2 == 0 ? 0 : x.R(movable->width() / 2.0), movable->height() - frameH);
    fr->show();
    ++k;
  }
}

void EmsGroup(const Rz& x) {
  auto* group = Ctl(x, "EM_GroupBox_Msg");
  auto* colors = Ctl(x, "EM_Panel_Colors");
  auto* grid = Ctl<QTableWidget>(x, "EM_StringAlignGrid");
  if (!group || !colors || !grid) return;
  const int ch = x.R(x.W * 42);
  colors->setGeometry(0, group->height() - ch - 2, x.R(x.W * 769), ch);
  const int top = x.R(x.H * 8);
  const int h = x.F.Settings.EmsColors ? group->height() - ch - top - 4 : group->height() - top - 4;
  grid->setGeometry(x.R(x.W * 5), top, x.R(x.W * 740), h);
  ScreenRoutine(x, "EM", "Set_Width_EM");
  ScreenRoutine(x, "EM", "EM_CheckBox_ColorsClick");
  if (auto* sb = Ctl<QScrollBar>(x, "EM_ScrollBar_Vertical")) {
    sb->setGeometry(grid->x() + grid->width() + 2, grid->y(), 18, grid->height());
    const int rowH = std::max(1, grid->verticalHeader()->defaultSectionSize());
    const int visible = std::max(0, grid->viewport()->height() / rowH);
    const int messages = std::max(0, grid->rowCount() - 1);  // the grid's rows less its header
    sb->setMaximum(std::max(messages - visible, visible));
    sb->setPageStep(visible);
  }
}

// ---- the rules ----

bool IsTabWidget(QWidget* w) { return qobject_cast<QTabWidget*>(w); }
bool IsTabBar(QWidget* w) { return qobject_cast<QTabBar*>(w) && !qobject_cast<QTabWidget*>(w->parentWidget()); }
bool IsColorCombo(QWidget* w) {
  auto* c = qobject_cast<QComboBox*>(w);
  return c && w->objectName().contains("Color");
}
bool IsDateTime(QWidget* w) { return qobject_cast<QDateTimeEdit*>(w); }

// A colour box's list rows take their height from a style sheet, which gives
// the box a style, caches and its list at once (tens of KB a box): a box
// not shown (the pages' boxes at start, a stand-in a screen's own box
// replaced) takes its sheet when it shows, before it is first drawn.
class TKavoItemHeightSheet : public QObject {
 public:
  static void Set(QComboBox* box, int height) {
    box->setProperty("kavoItemHeight", height);
    if (box->isVisible()) {
      Apply(box);
    } else if (!box->property("kavoItemHeightDue").toBool()) {
      // The box's own filter, which goes with it.
      box->setProperty("kavoItemHeightDue", true);
      box->installEventFilter(new TKavoItemHeightSheet(box));
    }
  }

  bool eventFilter(QObject* o, QEvent* e) override {
    if (e->type() == QEvent::Show) Apply(static_cast<QComboBox*>(o));
    return false;
  }

 private:
  using QObject::QObject;
  static void Apply(QComboBox* box) {
    const QString sheet =
        QString("QComboBox QAbstractItemView::item { height: %1px; }").arg(box->property("kavoItemHeight").toInt());
    if (box->styleSheet() != sheet) box->setStyleSheet(sheet);
  }
};

bool IsExpandSystem(QWidget* w) { return w->objectName().startsWith("ED_Sys_"); }

}  // namespace

// The rows of step 2 (by class) come first and all run; then the one row of
// the control's name. The "*" row runs for every control, in its place.
// clang-format off
const std::vector<KavoResizeRule> kKavoResizeRules = {
  // By class (Control: a label for the class; Is: the test).
  {"<page control>", "", [](const Rz& x) {
     auto* t = static_cast<QTabWidget*>(x.Control);
     if (t->objectName() == "History_PageControl_Chart") TabSize(t->tabBar(), x.R(x.H * 16), -1);
     else if (KavoTag(t) != 9999) TabSize(t->tabBar(), x.R(x.H * 20), -1);
   }, IsTabWidget},
  {"<tab control>", "", [](const Rz& x) {
     auto* b = static_cast<QTabBar*>(x.Control);
     QFont f = b->font();
     f.setBold(true);
     f.setPointSize(std::max(1, Rz::T((x.S + 8) * x.H)));
     b->setFont(f);
     TabSize(b, x.R(x.H * 20), -1);
   }, IsTabBar},
  {"<colour combo box>", "", [](const Rz& x) {
     TKavoItemHeightSheet::Set(static_cast<QComboBox*>(x.Control), x.R(x.H * 19));
   }, IsColorCombo},
  {"<date-time picker>", "", [](const Rz& x) { SetPointSize(x.Control, Rz::T((x.S + (x.Small ? 8 : 6)) * x.H)); },
   IsDateTime},
  {"<Expand system panel>", "", [](const Rz& x) {
     QWidget* w = x.Control;
     int l = w->x() - w->x() % 10, t = w->y() - w->y() % 10;
     l = std::max(l, 10);
     t = std::max(t, 10);
     if (QWidget* p = w->parentWidget()) {
       if (l + w->width() + 10 > p->width()) l = p->width() - w->width() - 10;
       if (t + w->height() + 10 > p->height()) t = p->height() - w->height() - 10;
     }
     w->move(l, t);
   }, IsExpandSystem},
  // By name.
  {"KavoGrid_RzBitBtn_Tools", "", [](const Rz& x) { x.Control->resize(26, 20); }},
  {"KavoGrid_ScrollBar", "", [](const Rz& x) {
     x.Control->resize(x.Control->style()->pixelMetric(QStyle::PM_ScrollBarExtent), x.Control->height());
   }},
  {"Main_RzComboBox_System", "Main_Panel_System", [](const Rz& x) {
     auto* combo = static_cast<QComboBox*>(x.Control);
     const int sbw = combo->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
     if (QWidget* p = Ctl(x, "Main_Panel_System")) {
       p->setGeometry(combo->x() + 1, combo->y() + 1, combo->width() - sbw - 1, combo->height() - 2);
       // Laid over the box's own text, which it hides: the name shows once,
       // in the panel's font.
       QPalette pal = p->palette();
       pal.setColor(QPalette::Window, combo->palette().color(QPalette::Base));
       p->setPalette(pal);
       p->setAutoFillBackground(true);
       p->raise();
     }
     combo->setProperty("kavoDropDownWidth", x.R(x.W * 350));
     combo->view()->setMinimumWidth(x.R(x.W * 350));
     x.F.UT_Set_SystemName_Size();
   }},
  {"Main_PageControl", "", [](const Rz& x) { x.F.UT_Set_Tabsheet_Size(); }},
  {"DED_RzPanel_Detail", "DED_StringAlignGrid", [](const Rz& x) {
     Place(x, "DED_StringAlignGrid", 532, 275, 145, 66);
     DetailGrid(x, "DED_StringAlignGrid", {4, 8, 12});
   }},
  {"SE_RzPanel", "Systems_PageControl", [](const Rz& x) {
     auto* pc = Ctl<QTabWidget>(x, "Systems_PageControl");
     if (!pc) return;
     const int side = Rz::T(x.H * 20);
     // Only the "X" of each emulator page (mark 65535); the buttons of the
     // pages themselves keep their places.
     for (int i = 0; i < pc->count(); ++i) {
       QWidget* page = pc->widget(i);
       if (page->property("Tag").toInt() != 0xFFFF) continue;
       for (QAbstractButton* b : page->findChildren<QAbstractButton*>("SE_RzButton_Free", Qt::FindDirectChildrenOnly))
         b->setGeometry(x.Control->width() - side, b->y(), side, side);
     }
   }},
  {"Main_TabSheet_Systems", "AS_StringAlignGrid", [](const Rz& x) {
     Place(x, "AS_StringAlignGrid", 769, 378, 0, 0);
     x.F.Set_Width_AS();
   }},
  {"AS_RzPanel_Systems", "AS_Panel_Movable AS_ScrollBar", AllSystems},
  // The Process Detail screen's simple view follows every resize.
  {"*", "", [](const Rz& x) { ScreenRoutine(x, "MP", "MP_RzCheckBox_SimpleClick"); }},
  {"Process_TabSheet_TP", "TP_StringAlignGrid", [](const Rz& x) { Place(x, "TP_StringAlignGrid", 771, 340, 0, 0); }},
  {"Process_TabSheet_LP", "", [](const Rz& x) { ScreenRoutine(x, "LP", "Set_LP_Split"); }},
  {"MP_GroupBox_ProcessEntity", "MP_dxPageControl_Files", [](const Rz& x) {
     TabSize(BarOf(Ctl(x, "MP_dxPageControl_Files")), -1, x.R(x.W * 217));
   }},
  {"MP_dxPageControl_Files", "MP_dxPageControl_Process", [](const Rz& x) {
     TabSize(BarOf(Ctl(x, "MP_dxPageControl_Process")), -1, x.R(x.H * 90));
     TabSize(BarOf(x.Control), -1, x.R(x.H * 137));
   }},
  {"Process_TabSheet_MH", "MH_StringAlignGrid", [](const Rz& x) {
     Place(x, "MH_StringAlignGrid", 514, 375, 260, 4);
     if (auto* g = Ctl<QTableWidget>(x, "MH_StringAlignGrid")) {
       ColWidths(g, {{0, x.R(x.W * 40)}, {1, x.R(x.W * 244)}, {2, x.R(x.W * 82)}, {3, x.R(x.W * 57)},
                     {4, x.R(x.W * 64)}});
       // Its three heading rows (the captions, the whole process, the measured code).
       FitHeadings(g, 3, 1);
     }
   }},
  {"Process_TabSheet_PG", "PG_StringAlignGrid", [](const Rz& x) {
     Place(x, "PG_StringAlignGrid", 555, 310, 210, 13);
     if (auto* g = Ctl<QTableWidget>(x, "PG_StringAlignGrid")) {
       ColWidths(g, {{0, Rz::T(x.W * 617)}});
       g->verticalHeader()->setDefaultSectionSize(Rz::T(x.H * 17));
       CellFonts(g, x.CellFont(7), 0);
     }
   }},
  {"DF_RzComboBox_Name", "", [](const Rz& x) {
     static_cast<QComboBox*>(x.Control)->view()->setMinimumWidth(x.R(x.W * 362));
   }},
  {"FE_RzComboBox_Name", "", [](const Rz& x) {
     static_cast<QComboBox*>(x.Control)->view()->setMinimumWidth(x.R(x.W * 362));
   }},
  {"VSF_TabSheet_Files", "FVF_StringAlignGrid FCD_StringAlignGrid", [](const Rz& x) {
     Place(x, "FVF_StringAlignGrid", 765, 321, 0, 0);
     Place(x, "FCD_StringAlignGrid", 532, 312, 145, 32);
     DetailGrid(x, "FCD_StringAlignGrid", {5, 9, 14});
   }},
  {"EM_GroupBox_Msg", "EM_Panel_Colors EM_StringAlignGrid EM_ScrollBar_Vertical", EmsGroup},
  {"EM_Panel_Yellow EM_Panel_YellowB EM_Panel_Orange EM_Panel_OrangeB EM_Panel_Green EM_Panel_GreenB EM_Panel_Blue "
   "EM_Panel_BlueB EM_Panel_Red EM_Panel_RedB EM_Panel_Purple EM_Panel_PurpleB", "",
   [](const Rz& x) { ScreenRoutine(x, "EM", "EM_Load_Labels"); }},
  {"Main_RzPanel_CopyJob", "SCC_StringAlignGrid", [](const Rz& x) {
     auto* g = Ctl<QTableWidget>(x, "SCC_StringAlignGrid");
     if (!g) return;
     g->setGeometry(x.R(x.W * 264), g->y(), x.R(x.W * 375), x.R(x.W * 121));
     if (g->columnCount() > 3)
       g->setColumnWidth(3, g->width() - g->columnWidth(0) - 25 - g->columnWidth(1) - g->columnWidth(2));
   }},
  {"Spool_TabSheet_SV", "SV_StringAlignGrid", [](const Rz& x) { Place(x, "SV_StringAlignGrid", 765, 317, 0, 0); }},
  {"ED_RzPanel_Base", "ED_RzPanel_Resize ED_ScrollBar_Vertical ED_ScrollBar_Horizontal", [](const Rz& x) {
     QWidget* outer = Ctl(x, "ED_RzPanel_Resize");
     if (!outer) return;
     if (auto* v = Ctl<QScrollBar>(x, "ED_ScrollBar_Vertical")) v->setMaximum(outer->height() - x.Control->height());
     if (auto* h = Ctl<QScrollBar>(x, "ED_ScrollBar_Horizontal")) h->setMaximum(outer->width() - x.Control->width());
   }},
  {"ED_RzPanel_Resize", "ED_RzPanel_Base ED_ScrollBar_Vertical ED_ScrollBar_Horizontal ED_RzPanel_DetailCon "
   "ED_RzPanel_DetailSys", [](const Rz& x) {
     QWidget* base = Ctl(x, "ED_RzPanel_Base");
     if (base) {
       if (auto* v = Ctl<QScrollBar>(x, "ED_ScrollBar_Vertical")) v->setMaximum(x.Control->height() - base->height());
       if (auto* h = Ctl<QScrollBar>(x, "ED_ScrollBar_Horizontal")) h->setMaximum(x.Control->width() - base->width());
     }
     for (const char* n : {"ED_RzPanel_DetailCon", "ED_RzPanel_DetailSys"})
       if (QWidget* w = Ctl(x, n)) w->hide();
   }},
  {"EO_RzGroupBox_PathDown", "EOP_StringAlignGrid", [](const Rz& x) { Place(x, "EOP_StringAlignGrid", 240, 217, 8, 16); }},
  {"EO_RzGroupBox_LineDown", "EOL_StringAlignGrid", [](const Rz& x) { Place(x, "EOL_StringAlignGrid", 240, 217, 8, 16); }},
  {"EO_RzGroupBox_SystemDown", "EOS_StringAlignGrid", [](const Rz& x) {
     Place(x, "EOS_StringAlignGrid", 180, 217, 8, 16);
   }},
  {"EM_TrackBar_Speed", "", [](const Rz& x) { x.Control->setProperty("kavoThumbLength", Rz::T(x.H * 15)); }},
  {"ED_TrackBar", "", [](const Rz& x) { x.Control->setProperty("kavoThumbLength", x.R(x.H * 17)); }},
  {"H1_RzTrackBar_Speed", "H1_Panel_Center H1_Panel_Scroll", [](const Rz& x) {
     const int top = x.Control->y();
     if (QWidget* c = Ctl(x, "H1_Panel_Center")) c->setGeometry(x.R(x.W * 380), top, x.R(x.W * 7), x.R(x.H * 6));
     if (QWidget* s = Ctl(x, "H1_Panel_Scroll")) {
       const int h = x.R(x.H * 13);
       s->setGeometry(x.R(x.W * 260), top - h + x.R(x.H * 3), x.R(x.W * 248), h);
     }
     x.Control->setProperty("kavoTrackWidth", x.R(x.H * 8));
   }},
  // The Process Start/Stop history page (its tab sheet is History_TabSheet_StartStop here).
  {"History_TabSheet_StartStop", "", [](const Rz& x) { ScreenRoutine(x, "HS", "Set_HS_Split"); }},
  {"H1_Panel_Title", "H1_Edit_Title", [](const Rz& x) {
     auto* p = qobject_cast<QLabel*>(x.Control);
     auto* e = Ctl<QLineEdit>(x, "H1_Edit_Title");
     if (!p || !e) return;
     p->setText(e->text().trimmed());
     FitText(p, Rz::T((x.S + 8) * x.H));
   }},
  {"AMT_RzPanel_MonitorTimes", "AMT_StringAlignGrid_MonitorTimes", [](const Rz& x) {
     Place(x, "AMT_StringAlignGrid_MonitorTimes", 701, 208, 16, 100);
     auto* g = Ctl<QTableWidget>(x, "AMT_StringAlignGrid_MonitorTimes");
     if (!g) return;
     for (int r = 0; r < g->rowCount(); ++r) g->setRowHeight(r, Rz::T(x.H * (r < 2 ? 20 : 23)));
     for (int c = 0; c < g->columnCount(); ++c) g->setColumnWidth(c, Rz::T(x.W * (c == 0 ? 70 : 12)));
   }},
  {"AEG_RzPanel_EmailGroup", "AEG_StringAlignGrid_Users", [](const Rz& x) {
     Place(x, "AEG_StringAlignGrid_Users", 685, 181, 8, 48);
   }},
  {"Main_TabSheet_Config", "C_StringAlignGrid_Collectors C_StringAlignGrid_Log C_StringAlignGrid_Ascii", [](const Rz& x) {
     Place(x, "C_StringAlignGrid_Collectors", 555, 345, 96, 36);
     if (auto* g = Ctl<QTableWidget>(x, "C_StringAlignGrid_Collectors"))
       ColWidths(g, {{0, x.R(x.W * 203)}, {1, x.R(x.W * 346)}});
     Place(x, "C_StringAlignGrid_Log", 773, 405, 0, 0);
     // Its place on the Tools page, right of the calculator and the converters.
     Place(x, "C_StringAlignGrid_Ascii", 463, 314, 320, 4);
     if (auto* g = Ctl<QTableWidget>(x, "C_StringAlignGrid_Ascii"))
       for (int c = 0; c < 8; ++c) ColWidths(g, {{c, x.R(x.W * (c < 3 ? 45 : c == 3 ? 50 : 60))}});
   }},
  {"C_dxfFontNameComboBox", "", [](const Rz& x) {
     static_cast<QComboBox*>(x.Control)->view()->setMinimumWidth(x.Control->width());
   }},
  // The grid of the error lookup's frame, once the frame exists.
  {"CER_KavoGrid.Grid", "", [](const Rz& x) {
     // Below the lookup's edits and buttons (the frame's own place is the
     // tab sheet's top), as the lookup placed it when the frame was made.
     x.Control->move(x.Control->x(), x.R(x.H * 78));
     if (x.F.ErrorLookup) x.F.ErrorLookup->Set_Width_CER();
   }},
  {"C_RzGroupBox_TCPIP", "C_StringAlignGrid_TCPIP", [](const Rz& x) {
     Place(x, "C_StringAlignGrid_TCPIP", 340, 157, 12, 36);
   }},
  {"C_RzGroupBox_Spooler", "C_StringAlignGrid_Spooler C_StringAlignGrid_SpoolerPlus", [](const Rz& x) {
     Place(x, "C_StringAlignGrid_Spooler", 340, 85, 12, 16);
     Place(x, "C_StringAlignGrid_SpoolerPlus", 340, 85, 12, 109);
   }},
  {"C_RzGroupBox_History", "C_StringAlignGrid_History", [](const Rz& x) {
     Place(x, "C_StringAlignGrid_History", 733, 121, 12, 16);
   }},
  {"C_Panel_Default", "", [](const Rz& x) {
     auto* p = qobject_cast<QLabel*>(x.Control);
     if (!p || x.F.MainName.isEmpty()) return;
     p->setText(x.F.MainName + " - " + x.F.MainAddr + ":" + QString::number(x.F.MainPort));
     FitText(p, 12);
   }},
};
// clang-format on

namespace {

struct RuleIndex {
  QHash<QString, int> ByName;
  std::vector<int> ByClass;
  int Every = -1;
};

const RuleIndex& Index() {
  static const RuleIndex ix = [] {
    RuleIndex r;
    for (int i = 0; i < int(kKavoResizeRules.size()); ++i) {
      const KavoResizeRule& k = kKavoResizeRules[size_t(i)];
      if (k.Is) r.ByClass.push_back(i);
      else if (QString(k.Control) == "*") r.Every = i;
      else
        for (const QString& n : QString(k.Control).split(' ', Qt::SkipEmptyParts)) r.ByName.insert(n, i);
    }
    return r;
  }();
  return ix;
}

// The name a rule knows a control by: its own, or "<frame>.Grid" for the grid of a grid frame.
QString RuleName(const QWidget* c) {
  if (dynamic_cast<const TKavoGrid*>(c)) {
    // On its page since the frame's initialisation, or still in its frame.
    const QString frame = c->property("kavoFrameName").toString();
    if (!frame.isEmpty()) return frame + ".Grid";
    if (c->parentWidget()) return c->parentWidget()->objectName() + ".Grid";
  }
  return c->objectName();
}

}  // namespace

void TForm_KAVO::FormResizerPostResize(QWidget* control, double H, double W) {
  // 1.
  if (auto* p = qobject_cast<QWidget*>(FindControl("EDD_RzPanel_Detail"))) p->hide();
  const Rz x{*this, control, H, W, Settings.FontSizeStep, G_Small_Fonts};
  const RuleIndex& ix = Index();
  // 2.
  for (int i : ix.ByClass)
    if (kKavoResizeRules[size_t(i)].Is(control)) kKavoResizeRules[size_t(i)].Do(x);
  // 3, with the every-control row in its place.
  const int own = ix.ByName.value(RuleName(control), -1);
  if (own >= 0 && own < ix.Every) kKavoResizeRules[size_t(own)].Do(x);
  if (ix.Every >= 0) kKavoResizeRules[size_t(ix.Every)].Do(x);
  if (own > ix.Every) kKavoResizeRules[size_t(own)].Do(x);
}

QStringList KavoResizeRuleFaults(const std::vector<KavoResizeRule>& rules,
                                 const std::function<bool(const QString&)>& known) {
  QStringList faults;
  for (const KavoResizeRule& r : rules) {
    if (r.Is || QString(r.Control) == "*") continue;
    QStringList names = QString(r.Control).split(' ', Qt::SkipEmptyParts);
    names << QString(r.Changes).split(' ', Qt::SkipEmptyParts);
    for (const QString& n : names) {
      // The grid frames' own controls, and the grid of a kind's frame.
      if (n.startsWith("KavoGrid_")) continue;
      if (n.endsWith(".Grid") && KavoKindOfFrame(n.chopped(5))) continue;
      if (!known(n)) faults << n;
    }
  }
  return faults;
}

QStringList TForm_KAVO::ResizeRuleFaults() const {
  return KavoResizeRuleFaults(kKavoResizeRules, [this](const QString& n) { return FindControl(n) != nullptr; });
}

void TForm_KAVO::PlaceResizeRuleControls() {
  // The design places of the controls the named rules place: the rules at
  // ratio 1, before the resizer takes the design sizes.
  for (const KavoResizeRule& r : kKavoResizeRules) {
    if (r.Is || QString(r.Control) == "*") continue;
    for (const QString& n : QString(r.Control).split(' ', Qt::SkipEmptyParts))
      if (auto* w = qobject_cast<QWidget*>(FindControl(n))) r.Do(Rz{*this, w, 1.0, 1.0, 0, G_Small_Fonts});
  }
}
