// Layout after a resize: the named rules' geometry with the window at 1.5
// and 2 times its design size, controls that are not resized, the class
// rules, the EMS group, the screens' layout routines through the registry,
// and the start-up check of the rules' control names.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QHeaderView>
#include <QLabel>
#include <QScrollBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <cmath>

#include "client/grid/kavo_frame.h"
#include "client/grid/kavo_resizer.h"
#include "client/main/tests/kavo_env.h"
#include "client/main/tests/kavo_recording_screen.h"

namespace {

int Rnd(double v) { return int(std::nearbyint(v)); }

// (width, height, left, top) in design pixels.
struct RuleGeometry {
  const char* Name;
  int A, B, C, D;
};
const RuleGeometry kRuleGeometry[] = {
    {"AS_StringAlignGrid", 769, 378, 0, 0},
    {"TP_StringAlignGrid", 771, 340, 0, 0},
    {"MH_StringAlignGrid", 514, 375, 260, 4},
    {"PG_StringAlignGrid", 555, 310, 210, 13},
    {"DED_StringAlignGrid", 532, 275, 145, 66},
    {"FVF_StringAlignGrid", 765, 321, 0, 0},
    {"FCD_StringAlignGrid", 532, 312, 145, 32},
    {"SV_StringAlignGrid", 765, 317, 0, 0},
    {"EOP_StringAlignGrid", 240, 217, 8, 16},
    {"EOL_StringAlignGrid", 240, 217, 8, 16},
    {"EOS_StringAlignGrid", 180, 217, 8, 16},
    {"AMT_StringAlignGrid_MonitorTimes", 701, 208, 16, 100},
    {"AEG_StringAlignGrid_Users", 685, 181, 8, 48},
    {"C_StringAlignGrid_Collectors", 555, 345, 96, 36},
    {"C_StringAlignGrid_Log", 773, 405, 0, 0},
    {"C_StringAlignGrid_Ascii", 463, 314, 320, 4},
    {"C_StringAlignGrid_TCPIP", 340, 157, 12, 36},
    {"C_StringAlignGrid_Spooler", 340, 85, 12, 16},
    {"C_StringAlignGrid_SpoolerPlus", 340, 85, 12, 109},
    {"C_StringAlignGrid_History", 733, 121, 12, 16},
};

// Controls that carry Tag bit 18 and that no rule moves.
const char* const kNotResized[] = {"HS_GroupBox_Start", "HS_GroupBox_Stop", "ED_RzPanel_DetailSys", "CER_RzPanel_Loading",
                                   "LP_GroupBox_Start"};

// Resizes the window so that its central area is k times the design size (800 by 572).
void ResizeTo(TForm_KAVO& f, double k) {
  const QSize extra = f.size() - f.centralWidget()->size();
  f.resize(Rnd(800 * k) + extra.width(), Rnd(572 * k) + extra.height());
  QCoreApplication::processEvents();
}

TEST(Layout, NamedRulesGiveTheirGeometryAtOneAndAHalfAndTwiceTheDesignSize) {
  KavoHome home;
  auto f = StartKavo();
  f->show();
  QCoreApplication::processEvents();
  std::map<QString, QRect> before;
  for (const char* n : kNotResized)
    if (auto* w = qobject_cast<QWidget*>(f->FindControl(n))) before[n] = w->geometry();
  ASSERT_FALSE(before.empty());
  auto* ci = dynamic_cast<TFrKavoGrid*>(f->KavoGrid("CI"));
  ASSERT_NE(ci, nullptr);
  for (double k : {1.5, 2.0}) {
    SCOPED_TRACE(k);
    ResizeTo(*f, k);
    const double W = ResizeWidthRatio, H = ResizeHeightRatio;
    ASSERT_NEAR(W, k, 0.01);
    ASSERT_NEAR(H, k, 0.01);
    for (const RuleGeometry& r : kRuleGeometry) {
      auto* w = qobject_cast<QWidget*>(f->FindControl(r.Name));
      ASSERT_NE(w, nullptr) << r.Name;
      EXPECT_EQ(w->geometry(), QRect(Rnd(W * r.C), Rnd(H * r.D), Rnd(W * r.A), Rnd(H * r.B))) << r.Name;
    }
    // Column widths, row heights and cell fonts of the grids the rules set.
    auto* mh = f->C<QTableWidget>("MH_StringAlignGrid");
    EXPECT_EQ(mh->columnWidth(0), Rnd(W * 40));
    auto* pg = f->C<QTableWidget>("PG_StringAlignGrid");
    EXPECT_EQ(pg->columnWidth(0), int(W * 617));
    EXPECT_EQ(pg->verticalHeader()->defaultSectionSize(), int(H * 17));
    auto* ded = f->C<QTableWidget>("DED_StringAlignGrid");
    EXPECT_EQ(ded->verticalHeader()->defaultSectionSize(), Rnd(H * 18));
    EXPECT_EQ(ded->columnWidth(0), Rnd(W * 120));
    auto* amt = f->C<QTableWidget>("AMT_StringAlignGrid_MonitorTimes");
    EXPECT_EQ(amt->rowHeight(0), int(H * 20));
    EXPECT_EQ(amt->columnWidth(0), int(W * 70));
    // The Process Start/Stop grid's track bar panels follow the track bar.
    auto* track = f->C<QWidget>("H1_RzTrackBar_Speed");
    EXPECT_EQ(f->C<QWidget>("H1_Panel_Center")->geometry(),
              QRect(Rnd(W * 380), track->y(), Rnd(W * 7), Rnd(H * 6)));
    // Tag-18 controls stay where they were.
    for (auto& [n, g] : before) EXPECT_EQ(f->C<QWidget>(n)->geometry(), g) << n.toStdString();
    // The grid frame's tools button keeps its size.
    EXPECT_EQ(ci->KavoGrid_RzBitBtn_Tools->size(), QSize(26, 20));
    // The page controls' tabs follow the height.
    EXPECT_EQ(f->C<QTabWidget>("Process_PageControl")->tabBar()->property("kavoTabHeight").toInt(), Rnd(H * 20));
    // The system name fits its panel, and the spacer tab ends right of the alarm picture.
    auto* sys = f->C<QLabel>("Main_Panel_System");
    if (!sys->text().trimmed().isEmpty()) {
      const QFontMetrics fm(sys->font());
      EXPECT_LE(fm.horizontalAdvance(sys->text()), sys->width()) << sys->font().pointSize();
    }
    auto* tabs = f->C<QTabWidget>("Main_PageControl");
    auto* pic = f->C<QWidget>("Main_Panel_Picture");
    QFont bold = tabs->tabBar()->font();
    bold.setBold(true);
    const int right =
        pic->mapTo(f.get(), QPoint(pic->width(), 0)).x() - tabs->tabBar()->mapTo(f.get(), QPoint()).x() - 15;
    EXPECT_GE(QFontMetrics(bold).horizontalAdvance(tabs->tabText(0)), right);
  }
}

TEST(Layout, ClassRules) {
  KavoHome home;
  auto f = StartKavo();
  QWidget* host = f->centralWidget();
  struct Case {
    double H, W;
    int S;
    int DateSize;  // small fonts; 6 in place of 8 otherwise
    int TabHeight, ChartTabHeight, BarFont;
  } cases[] = {
      {1.0, 1.0, 0, 8, 20, 16, 8},
      {1.5, 1.5, 1, 13, 30, 24, 13},
      {2.0, 1.5, -1, 14, 40, 32, 14},
  };
  auto* date = new QDateTimeEdit(host);
  auto* bar = new QTabBar(host);
  bar->setObjectName("XX_TabControl");
  bar->addTab("one");
  auto* chart = new QTabWidget(host);
  chart->setObjectName("History_PageControl_Chart");
  chart->addTab(new QWidget, "chart");
  auto* kept = new QTabWidget(host);
  kept->addTab(new QWidget, "kept");
  kept->setProperty("Tag", 9999);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.H);
    f->Settings.FontSizeStep = c.S;
    f->G_Small_Fonts = true;
    for (QWidget* w : {static_cast<QWidget*>(date), static_cast<QWidget*>(bar), static_cast<QWidget*>(chart),
                       static_cast<QWidget*>(kept)})
      f->FormResizerPostResize(w, c.H, c.W);
    EXPECT_EQ(date->font().pointSize(), c.DateSize);
    EXPECT_EQ(bar->property("kavoTabHeight").toInt(), c.TabHeight);
    EXPECT_TRUE(bar->font().bold());
    EXPECT_EQ(bar->font().pointSize(), c.BarFont);
    EXPECT_EQ(chart->tabBar()->property("kavoTabHeight").toInt(), c.ChartTabHeight);
    EXPECT_FALSE(kept->tabBar()->property("kavoTabHeight").isValid());
    f->G_Small_Fonts = false;
    f->FormResizerPostResize(date, c.H, c.W);
    EXPECT_EQ(date->font().pointSize(), int((c.S + 6) * c.H));
  }
  // A colour box's rows take their height from a sheet, which a box not
  // shown takes when it shows; a box shown takes it at once.
  f->show();
  auto* colour = new QComboBox(host);
  colour->setObjectName("XX_RzColorComboBox");
  colour->hide();
  f->FormResizerPostResize(colour, 1.5, 1.5);
  EXPECT_EQ(colour->property("kavoItemHeight").toInt(), 28);
  EXPECT_EQ(colour->styleSheet(), "");
  colour->show();
  EXPECT_EQ(colour->styleSheet(), "QComboBox QAbstractItemView::item { height: 28px; }");
  f->FormResizerPostResize(colour, 2.0, 2.0);
  EXPECT_EQ(colour->styleSheet(), "QComboBox QAbstractItemView::item { height: 38px; }");
  // An Expand diagram system panel snaps to tens, at least 10 from the
  // top left and 10 inside its parent's right and bottom edges.
  auto* diagram = new QWidget(host);
  diagram->resize(400, 300);
  auto* sys = new QWidget(diagram);
  sys->setObjectName("ED_Sys_1");
  sys->resize(50, 40);
  struct Snap {
    QPoint from, to;
  } snaps[] = {{{47, 33}, {40, 30}}, {{3, 7}, {10, 10}}, {{375, 255}, {340, 250}}, {{360, 268}, {340, 250}}};
  for (const Snap& s : snaps) {
    sys->move(s.from);
    f->FormResizerPostResize(sys, 1.0, 1.0);
    EXPECT_EQ(sys->pos(), s.to) << s.from.x() << "," << s.from.y();
  }
}

TEST(Layout, EmsGroupPlacesColoursGridAndScrollBar) {
  KavoHome home;
  auto f = StartKavo();
  auto* group = f->C<QWidget>("EM_GroupBox_Msg");
  auto* colours = f->C<QWidget>("EM_Panel_Colors");
  auto* grid = f->C<QTableWidget>("EM_StringAlignGrid");
  auto* sb = f->C<QScrollBar>("EM_ScrollBar_Vertical");
  group->resize(1200, 500);
  for (bool highlights : {true, false}) {
    SCOPED_TRACE(highlights);
    f->Settings.EmsColors = highlights;
    // W = 0.5 puts halves on the even side: 5 * 0.5 = 2.5 -> 2.
    const double H = 1.5, W = 0.5;
    f->FormResizerPostResize(group, H, W);
    EXPECT_EQ(colours->geometry(), QRect(0, 500 - 21 - 2, Rnd(W * 769), 21));
    const int top = 12;
    EXPECT_EQ(grid->geometry(), QRect(2, top, 370, highlights ? 500 - 21 - top - 4 : 500 - top - 4));
    EXPECT_EQ(sb->geometry(), QRect(2 + 370 + 2, top, 18, grid->height()));
  }
}

TEST(Layout, ScreensLayoutRoutinesGoThroughTheRegistry) {
  KavoHome home;
  TRecordingScreen rec;
  auto f = StartKavo();
  QWidget* any = f->C<QWidget>("C_Panel_Path");
  // No screen behind the Process Detail page: nothing is called, nothing breaks.
  f->FormResizerPostResize(any, 1.5, 1.5);
  f->SetScreen("MP", &rec);
  f->SetScreen("LP", &rec);
  f->FormResizerPostResize(any, 1.5, 1.5);
  EXPECT_EQ(rec.Calls, QStringList{"Resized_MP_RzCheckBox_SimpleClick"});
  rec.Calls.clear();
  f->FormResizerPostResize(f->C<QWidget>("Process_TabSheet_LP"), 1.5, 1.5);
  EXPECT_EQ(rec.Calls, (QStringList{"Resized_MP_RzCheckBox_SimpleClick", "Resized_Set_LP_Split"}));
  // The all-systems rule runs before the simple view's call.
  rec.Calls.clear();
  f->FormResizerPostResize(f->C<QWidget>("AS_RzPanel_Systems"), 1.5, 1.5);
  EXPECT_EQ(rec.Calls, QStringList{"Resized_MP_RzCheckBox_SimpleClick"});
  f->SetScreen("MP", nullptr);
  f->SetScreen("LP", nullptr);
}

TEST(Layout, RulesThatNameAnUnknownControlAreRefused) {
  KavoHome home;
  auto f = StartKavo();
  ASSERT_TRUE(f->Started());
  EXPECT_EQ(f->ResizeRuleFaults(), QStringList());
  const std::vector<KavoResizeRule> rules = {
      {"TP_StringAlignGrid", "XX_Nowhere", [](const KavoRz&) {}},
      {"YY_Missing", "", [](const KavoRz&) {}},
      {"CER_KavoGrid.Grid", "", [](const KavoRz&) {}},
      {"ZZ_Frame.Grid", "", [](const KavoRz&) {}},
  };
  EXPECT_EQ(KavoResizeRuleFaults(rules, [&](const QString& n) { return f->FindControl(n) != nullptr; }),
            (QStringList{"XX_Nowhere", "YY_Missing", "ZZ_Frame.Grid"}));
}

}  // namespace
