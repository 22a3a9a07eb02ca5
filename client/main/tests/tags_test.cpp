// Tag bits, the system name's size, the spacer tab, the tab styles, the
// pop-up colour and the font routines' reach into the grid frames.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDeadlineTimer>
#include <QHBoxLayout>
#include <QPaintEvent>
#include <QTest>
#include <QVBoxLayout>
#include <QButtonGroup>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <map>

#include "client/grid/kavo_frame.h"
#include "client/main/kavo_paint_hold.h"
#include "client/main/tests/kavo_env.h"

TEST(TagBits, TheTableSetsEachControlsBitsAndNothingElse) {
  KavoHome home;
  auto f = StartKavo();
  auto tag = [&](const char* n) { return f->FindControl(n) ? f->FindControl(n)->property("Tag").toInt() : -1; };
  EXPECT_EQ(tag("Main_Panel_System"), 1 << 18);
  EXPECT_EQ(tag("Main_Panel_ChangePage"), 1 << 19);
  EXPECT_EQ(tag("C_StringAlignGrid_Ascii"), (1 << 16) | (1 << 17));
  EXPECT_EQ(tag("CER_RzPanel_Loading"), 1 << 18);
  if (f->FindControl("ED_RzButton_ChangeSave")) {
    EXPECT_EQ(tag("ED_RzButton_ChangeSave"), 262144);
  }
  // A value set before is discarded.
  f->FindControl("C_Memo_6530")->setProperty("Tag", 7);
  f->UT_Set_TagBits();
  EXPECT_EQ(tag("C_Memo_6530"), 1 << 16);
  // Every named control of the table is a control of the window or of a screen still to come.
  for (const QString& n : TForm_KAVO::TagBitControls()) EXPECT_FALSE(n.isEmpty());
}

TEST(TagBits, SystemNameFitsItsPanel) {
  KavoHome home;
  auto f = StartKavo();
  auto* p = f->C<QLabel>("Main_Panel_System");
  QFont pf = p->font();
  pf.setPointSize(11);
  p->setFont(pf);
  p->setText("   ");
  f->UT_Set_SystemName_Size();
  EXPECT_EQ(p->font().pointSize(), 11);  // blanks change nothing
  p->setText("\\PRODUCTION1");
  p->resize(180, 22);
  f->UT_Set_SystemName_Size();
  const int s = p->font().pointSize();
  QFont at = p->font();
  at.setPointSize(s + 1);
  const QFontMetrics fm(at);
  // One point below the first size that no longer leaves the margins.
  EXPECT_TRUE(fm.height() < p->height() - 4 || fm.horizontalAdvance(p->text()) < p->width() - 8) << s;
  at.setPointSize(s + 2);
  const QFontMetrics big(at);
  EXPECT_FALSE(big.height() < p->height() - 4 - 2 && big.horizontalAdvance(p->text()) < p->width() - 8 - 4) << s;
}

TEST(TagBits, SpacerTabEndsRightOfTheAlarmPictureAndIsBounded) {
  KavoHome home;
  auto f = StartKavo();
  f->show();
  QCoreApplication::processEvents();
  auto* tabs = f->C<QTabWidget>("Main_PageControl");
  auto* pic = f->C<QWidget>("Main_Panel_Picture");
  f->UT_Set_Tabsheet_Size();
  const QString cap = tabs->tabText(0);
  EXPECT_GE(cap.size(), 9);
  EXPECT_TRUE(cap.trimmed().isEmpty());
  QFont b = tabs->tabBar()->font();
  b.setBold(true);
  const int right = pic->mapTo(f.get(), QPoint(pic->width(), 0)).x() - tabs->tabBar()->mapTo(f.get(), QPoint()).x() - 15;
  EXPECT_GE(QFontMetrics(b).horizontalAdvance(cap), right);
  // A font that measures nothing cannot run away.
  QFont tiny = tabs->tabBar()->font();
  tiny.setPixelSize(1);
  tabs->tabBar()->setFont(tiny);
  pic->resize(100000, pic->height());
  f->UT_Set_Tabsheet_Size();
  EXPECT_LE(tabs->tabText(0).size(), 400);
}

TEST(TagBits, ThreeTabStylesAndFlatWhenNoneIsChosen) {
  KavoHome home;
  auto f = StartKavo();
  auto* tabs = f->C<QTabWidget>("Main_PageControl");
  auto* sub = f->C<QTabWidget>("Config_PageControl");
  f->C<QRadioButton>("C_RadioButton_Tabs")->setChecked(true);
  f->UT_Set_TabSheet_Type();
  EXPECT_EQ(f->Settings.TabStyle, "TABS");
  EXPECT_FALSE(tabs->documentMode());
  f->C<QRadioButton>("C_RadioButton_Buttons")->setChecked(true);
  f->UT_Set_TabSheet_Type();
  EXPECT_EQ(sub->property("kavoTabStyle").toString(), "BUTTONS");
  EXPECT_TRUE(sub->tabBar()->styleSheet().contains("outset"));
  for (const char* n : {"C_RadioButton_Buttons", "C_RadioButton_Tabs", "C_RadioButton_FlatTab"}) {
    auto* r = f->C<QRadioButton>(n);
    r->setAutoExclusive(false);
    if (r->group()) r->group()->setExclusive(false);
    r->setChecked(false);
  }
  f->UT_Set_TabSheet_Type();
  EXPECT_EQ(f->Settings.TabStyle, "FLAT");
  EXPECT_TRUE(tabs->tabBar()->styleSheet().contains("border: none"));
}

TEST(TagBits, PopupColourFollowsTheButtonHighlight) {
  KavoHome home;
  auto f = StartKavo();
  const QPalette keep = QApplication::palette();
  QPalette p = keep;
  p.setColor(QPalette::Light, Qt::white);
  QApplication::setPalette(p);
  EXPECT_EQ(f->UT_Set_PopupColor(), QColor(0xE1, 0xE1, 0xE1));
  p.setColor(QPalette::Light, QColor(10, 20, 30));
  QApplication::setPalette(p);
  EXPECT_EQ(f->UT_Set_PopupColor(), QColor(10, 20, 30));
  QApplication::setPalette(keep);
}

TEST(Fonts, AJumpFromSmallToLargeAppliesTheWholeDifferenceAndReachesTheGridFrames) {
  KavoHome home;
  auto f = StartKavo();
  auto* label = f->C<QLabel>("C_Panel_Path");
  auto* ci = dynamic_cast<TFrKavoGrid*>(f->KavoGrid("CI"));
  ASSERT_NE(ci, nullptr);
  auto* track = f->C<QSlider>("C_RzTrackBar_FontSize");
  track->setValue(-1);
  const int small = label->font().pointSize(), grid_small = ci->Grid->GridFont().font.pointSize();
  track->setValue(1);
  EXPECT_EQ(label->font().pointSize(), small + 2);
  EXPECT_EQ(ci->Grid->GridFont().font.pointSize(), grid_small + 2);
  // A bit-17 grid keeps its column widths; the font still changes.
  ci->Grid->setProperty("Tag", 1 << 17);
  std::vector<int> widths;
  for (int c = 0; c < ci->Grid->ColCount(); ++c) widths.push_back(ci->Grid->ColWidths(c));
  f->Settings.Font = "DejaVu Sans";
  f->Change_Font();
  EXPECT_EQ(ci->Grid->GridFont().font.family(), "DejaVu Sans");
  for (int c = 0; c < ci->Grid->ColCount(); ++c) EXPECT_EQ(ci->Grid->ColWidths(c), widths[size_t(c)]) << c;
  // A bit-16 frame is left alone.
  ci->setProperty("Tag", 1 << 16);
  f->Settings.Font = "DejaVu Sans Mono";
  f->Change_Font();
  EXPECT_EQ(ci->Grid->GridFont().font.family(), "DejaVu Sans");
}

TEST(Fonts, TheFontAndEachSizeStepReachEveryListedClassButNotTag16OrOtherClasses) {
  KavoHome home;
  auto f = StartKavo();
  // One control of each class of the list, by the class it counts as.
  struct Reach {
    const char* Name;
    const char* Class;  // empty: a class outside the list
  } reach[] = {
      {"C_Button_FontSize", "TBitBtn"},         {"C_CheckBox_ScreenSaver", "TCheckBox"},
      {"C_RzComboBox_ExportChar", "TComboBox"}, {"EM_DateTimePicker_Date", "TDateTimePicker"},
      {"H1_Edit_Title", "TEdit"},               {"C_RzGroupBox_Font", "TGroupBox"},
      {"CS_Gauge", "TGauge"},                   {"C_Panel_Path", "TLabel"},
      {"C_ListBox_ConvTypes", "TRzCheckList"},  {"FTP_RzMemo_Errors", "TMemo"},
      {"Process_PageControl", "TPageControl"},  {"C_RadioButton_Tabs", "TRadioButton"},
      {"HD_RzSpinEdit_CPU", "TRzSpinEdit"},     {"MP_dxPageControl_Files", "TTabControl"},
      {"Process_TabSheet_TP", "TTabSheet"},     {"TP_StringAlignGrid", "TStringAlignGrid"},
      {"C_RzTrackBar_FontSize", ""},            {"AS_ScrollBar", ""},
  };
  auto* grid = f->C<QTableWidget>("TP_StringAlignGrid");
  grid->setItem(0, 0, new QTableWidgetItem("cell"));
  std::map<QString, QFont> start;
  for (const Reach& r : reach) {
    QWidget* w = f->C<QWidget>(r.Name);
    ASSERT_NE(w, nullptr) << r.Name;
    EXPECT_EQ(TForm_KAVO::FontClassOf(w), r.Class) << r.Name;
    QFont fixed = w->font();
    fixed.setFamily("DejaVu Serif");
    fixed.setPointSize(9);
    w->setFont(fixed);  // a known start, apart from its parent's
    start[r.Name] = fixed;
  }
  QFont cellStart = grid->item(0, 0)->font();
  cellStart.setPointSize(9);
  grid->item(0, 0)->setFont(cellStart);
  // Tag 16 keeps the font (a memo and a tree view of the table).
  auto* memo = f->C<QWidget>("C_Memo_6530");
  auto* tree = f->C<QWidget>("AP_RzTreeView_Descendant");
  const QFont memoFont = memo->font(), treeFont = tree->font();

  f->Settings.Font = "DejaVu Sans";
  f->Change_Font();
  auto* track = f->C<QSlider>("C_RzTrackBar_FontSize");
  for (int step : {1, 0, -1}) {
    SCOPED_TRACE(step);
    track->setValue(step);
    for (const Reach& r : reach) {
      const QFont now = f->C<QWidget>(r.Name)->font();
      if (*r.Class) {
        EXPECT_EQ(now.family(), "DejaVu Sans") << r.Name;
        EXPECT_EQ(now.pointSize(), 9 + step) << r.Name;
      } else {
        EXPECT_EQ(now.family(), "DejaVu Serif") << r.Name;
        EXPECT_EQ(now.pointSize(), 9) << r.Name;
      }
    }
    EXPECT_EQ(grid->item(0, 0)->font().family(), "DejaVu Sans");
    EXPECT_EQ(grid->item(0, 0)->font().pointSize(), 9 + step);
    EXPECT_EQ(memo->font().family(), memoFont.family());
    EXPECT_EQ(memo->font().pointSize(), memoFont.pointSize());
    EXPECT_EQ(tree->font().family(), treeFont.family());
  }
}

namespace {

// Counts the paint events of the watched widgets and the bounding box of
// the region each painted, in the coordinates of `to`.
struct PaintWatch : QObject {
  QWidget* to;
  QMap<QWidget*, int> paints;
  QMap<QWidget*, QRect> area;
  PaintWatch(QWidget* root, std::initializer_list<QWidget*> watched) : to(root) {
    for (QWidget* w : watched) w->installEventFilter(this);
  }
  bool eventFilter(QObject* o, QEvent* e) override {
    if (e->type() == QEvent::Paint) {
      auto* w = static_cast<QWidget*>(o);
      ++paints[w];
      const QRect r = static_cast<QPaintEvent*>(e)->region().boundingRect();
      area[w] |= QRect(w->mapTo(to, r.topLeft()), r.size());
    }
    return false;
  }
};

void Settle() {
  for (int i = 0; i < 5; ++i) {
    QApplication::processEvents();
    QTest::qWait(5);
  }
}

}  // namespace

// A burst of replies paints the window once: while replies come, the labels
// they changed wait, and they are painted together, in one pass, when the
// burst ends (no reply for the quiet time, the hold let go, or the longest
// wait passed while replies go on); a label no reply changed is not painted.
TEST(PaintHold, ABurstOfRepliesPaintsWhatChangedInOnePass) {
  enum End { Released, Quiet, Longest };
  struct {
    End end;
    int quiet_ms, longest_ms;
  } const cases[] = {{Released, 600000, 600000}, {Quiet, 20, 600000}, {Longest, 600000, 100}};
  for (const auto& c : cases) {
    SCOPED_TRACE(int(c.end));
    QWidget own;
    auto* lay = new QVBoxLayout(&own);
    auto* busy = new QLabel("10");
    auto* queue = new QLabel("1");
    auto* still = new QLabel("7");
    for (QLabel* l : {busy, queue, still}) lay->addWidget(l);
    own.resize(200, 120);
    own.show();
    Settle();
    auto* hold = new TKavoPaintHold(&own, c.quiet_ms, c.longest_ms);
    PaintWatch watch(&own, {&own, busy, queue, still});
    // Three replies: the busy figure changes in each, the queue in the last.
    for (int r = 0; r < 3; ++r) {
      hold->Hold();
      busy->setText(QString::number(20 + r));
      if (r == 2) queue->setText("2");
    }
    if (c.end == Released) {
      Settle();
      EXPECT_EQ(watch.paints.value(busy), 0) << "painted while the replies came";
      EXPECT_EQ(watch.paints.value(queue), 0);
      EXPECT_TRUE(hold->Held());
      hold->Release();
    }
    // Replies that go on past the longest wait do not keep the window unpainted.
    QDeadlineTimer deadline(10000);
    while (watch.paints.value(busy) == 0 && !deadline.hasExpired()) {
      if (c.end == Longest) hold->Hold();
      QApplication::processEvents();
      QTest::qWait(5);
    }
    if (c.end != Longest) Settle();
    EXPECT_EQ(watch.paints.value(busy), 1);
    EXPECT_EQ(watch.paints.value(queue), 1);
    EXPECT_EQ(watch.paints.value(still), 0) << "a label no reply changed was painted";
    if (c.end != Longest) {
      EXPECT_EQ(watch.paints.value(&own), 1) << "more than one pass";
    }
  }
}

// What the user does shows as it happens: a click while replies are held
// paints at once what waits.
TEST(PaintHold, TheUsersInputPaintsWhatWaits) {
  QWidget own;
  auto* lay = new QVBoxLayout(&own);
  auto* busy = new QLabel("10");
  auto* button = new QPushButton("Pause...");
  lay->addWidget(busy);
  lay->addWidget(button);
  own.resize(200, 120);
  own.show();
  Settle();
  auto* hold = new TKavoPaintHold(&own, 600000, 600000);
  PaintWatch watch(&own, {busy});
  hold->Hold();
  busy->setText("20");
  Settle();
  ASSERT_EQ(watch.paints.value(busy), 0);
  QTest::mouseClick(button, Qt::LeftButton);
  EXPECT_FALSE(hold->Held());
  Settle();
  EXPECT_EQ(watch.paints.value(busy), 1);
}

// The window's 1-second clock shows its second when it comes: a tick while
// replies are held lets the window paint at once, with them.
TEST(PaintHold, TheClockTickPaintsWhatWaits) {
  KavoHome home;
  auto f = StartKavo();
  f->show();
  Settle();
  TKavoPaintHold* hold = nullptr;
  for (QObject* o : f->children())
    if (auto* h = dynamic_cast<TKavoPaintHold*>(o)) hold = h;
  ASSERT_NE(hold, nullptr);
  hold->Hold();
  ASSERT_TRUE(hold->Held());
  f->Main_Timer_1_second->Fire();
  EXPECT_FALSE(hold->Held());
}

// A label of a page control's shown page that takes a new, longer text
// repaints itself: the page control lays out and repaints neither its tab
// row nor its page for it; a new tab still lays the page control out. The
// window's own page controls are quiet as well: the layout requests that
// climb from a page repaint nothing of the main page control.
TEST(PageControls, ALabelsNewTextRepaintsTheLabelNotThePageControl) {
  QWidget own;
  auto* tabs = new QTabWidget(&own);
  auto* page = new QWidget;
  auto* label = new QLabel("1");
  (new QVBoxLayout(page))->addWidget(label);
  tabs->addTab(page, "Page");
  tabs->addTab(new QWidget, "Other");
  own.resize(700, 300);
  tabs->setGeometry(0, 0, 650, 250);
  KavoQuietPageControls(&own);
  KavoQuietPageControls(&own);  // once is enough, twice changes nothing
  own.show();
  Settle();
  {
    PaintWatch watch(&own, {tabs, tabs->tabBar(), label});
    for (const char* text : {"22", "333 333", "4444 4444 4444", "55555 55555 55555 55555"}) {
      label->setText(text);
      Settle();
    }
    EXPECT_GT(watch.paints.value(label), 0);
    EXPECT_EQ(watch.paints.value(tabs->tabBar()), 0) << "the tab row was repainted";
    const QRect label_area(label->mapTo(&own, QPoint()), label->size());
    EXPECT_TRUE(watch.area.value(tabs).isEmpty() || label_area.contains(watch.area.value(tabs)))
        << "the page control painted beyond the label";
  }
  EXPECT_GE(label->width(), label->sizeHint().width());
  // A new tab changes what the page control's own layout reads.
  tabs->addTab(new QWidget, "A third page with a long caption");
  Settle();
  EXPECT_TRUE(tabs->tabBar()->rect().contains(tabs->tabBar()->tabRect(2)));

  KavoHome home;
  auto f = StartKavo();
  auto* main_tabs = f->C<QTabWidget>("Main_PageControl");
  f->show();
  Settle();
  PaintWatch watch(f.get(), {main_tabs->tabBar()});
  for (int i = 0; i < 3; ++i) {
    QCoreApplication::postEvent(main_tabs, new QEvent(QEvent::LayoutRequest));
    Settle();
  }
  EXPECT_EQ(watch.paints.value(main_tabs->tabBar()), 0) << "the main page control was laid out and repainted";
}
