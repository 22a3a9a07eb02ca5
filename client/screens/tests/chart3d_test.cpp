// The 3D charts drawn with OpenGL (under Xvfb, Mesa's software OpenGL): the
// surface of Charts 2 and the pipe-server bars of CPU Charts hold the
// screens' series in the 3D drawing module's own series (read back through
// its interface), keep drawing while their
// figures are replaced, turn with a right-button drag, and a left press on
// a bar picks that bar (the OpenGL pick, as a user's press), which the OSS
// screen shows in its detail panel, and a resting mouse shows its mark tip; the hook's picture holds the 3D view,
// and the X screen shows the view only while its page is shown.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QScreen>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>
#include <cmath>

#include "client/net/kavo_wire.h"
#include "client/platform/kavo_automation_hook.h"
#include "client/screens/kavo_chart3d.h"
#include "client/screens/tests/mapped_library.h"
#include "client/screens/kavo_oss.h"
#include "client/screens/kavo_screens.h"
#include "testing/fakeserver/kavo_fake_replies.h"
#include "testing/fakeserver/kavo_fake_server.h"

namespace {

// Lets the window system and the 3D views draw for a while.
void Settle(int ms = 300) {
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < ms) {
    QApplication::processEvents(QEventLoop::AllEvents, 20);
    QTest::qWait(10);
  }
}

// With KAVO_SCREENSHOT_DIR: the picture saved there for people to look at.
void Keep(const QImage& img, const char* name) {
  const QString dir = qEnvironmentVariable("KAVO_SCREENSHOT_DIR");
  if (!dir.isEmpty()) img.save(dir + "/" + name + ".png");
}

// The points of the picture inside rect whose colour is near c.
QList<QPoint> PixelsNear(const QImage& img, const QRect& rect, const QColor& c, int tolerance = 60) {
  QList<QPoint> out;
  for (int y = rect.top(); y <= rect.bottom(); y += 2)
    for (int x = rect.left(); x <= rect.right(); x += 2) {
      const QColor p = img.pixelColor(x, y);
      if (std::abs(p.red() - c.red()) + std::abs(p.green() - c.green()) + std::abs(p.blue() - c.blue()) < tolerance)
        out << QPoint(x, y);
    }
  return out;
}

// The middle of the pure green bar in the 3D view's picture, in the view's
// own coordinates ((-1, -1) when no bar is drawn green); with name, the
// picture is kept under that name.
QPoint GreenBarAt(TKavoBars3D* chart, const char* name = nullptr) {
  const QImage pic = chart->KavoPicture();
  if (name) Keep(pic, name);
  const QRect area(chart->Drawing()->geometry());
  const QList<QPoint> green = PixelsNear(pic, area, QColor(0, 255, 0), 150);
  if (green.isEmpty()) return QPoint(-1, -1);
  QPoint mid;
  for (const QPoint& p : green) mid += p;
  mid /= green.size();
  return mid - area.topLeft();
}

// Priority busy rows of a CPU: a ridge of totals rising to `top` at priority 1.
std::vector<double> Totals(int cpu, int top) {
  std::vector<double> v;
  for (int p = 1; p <= 255; ++p) v.push_back(std::max(0, top - p / 4 - cpu));
  return v;
}

std::vector<double> Priorities() {
  std::vector<double> v;
  for (int p = 1; p <= 255; ++p) v.push_back(p);
  return v;
}

}  // namespace

// The 3D chart libraries (and the Qt Quick and QML ones they bring) are
// not loaded while no 3D chart has been drawn: a chart made on a page not
// shown loads nothing; its first show loads the drawing module with them.
TEST(Chart3D, TheChartLibrariesLoadWhenTheFirstChartIsDrawn) {
  QTabWidget tabs;
  tabs.resize(900, 650);
  tabs.addTab(new QLabel("first page"), "First");
  auto* bars = new TKavoBars3D(nullptr, "Bars", 4, 4, "Row");
  bars->SetRow(1, {10, 20, 30, 40}, QColor(0, 255, 0));
  tabs.addTab(bars, "3D");
  tabs.show();
  Settle(200);
  for (const char* lib : {"libQt6DataVisualization", "libQt6Quick", "libQt6Qml", "kavo_chart3d_gl"})
    EXPECT_FALSE(Mapped(lib)) << lib << " loaded before a 3D chart was drawn";
  EXPECT_FALSE(bars->Made());
  tabs.setCurrentIndex(1);
  Settle(300);
  ASSERT_TRUE(bars->Is3D());
  ASSERT_NE(bars->GraphWindow(), nullptr);
  EXPECT_TRUE(Mapped("kavo_chart3d_gl.so"));
  EXPECT_TRUE(Mapped("libQt6DataVisualization"));
  EXPECT_FLOAT_EQ(bars->Drawn().Values[1][3], 40);
}

TEST(Chart3D, TheSurfaceKeepsDrawingWhileItsSeriesAreReplacedAndRefusesSheetsItCannotDraw) {
  ASSERT_TRUE(KavoChart3DAvailable()) << "no OpenGL context under Xvfb";
  QWidget w;
  w.resize(900, 600);
  auto* chart = new TKavoSurface3D(&w, "Surface", 16, "Sheet");
  chart->SetAxes("Priority", "Busy at and above", "CPU", 1, 255, 100, -0.5, 15.5);
  chart->resize(900, 600);
  ASSERT_TRUE(chart->Is3D());
  w.show();
  Settle();
  const std::vector<double> xs = Priorities();
  // Round after round the sheets are replaced while the view draws; some
  // CPUs come and go as a check box or a stopped CPU does.
  for (int round = 0; round < 20; ++round) {
    for (int c = 0; c < 16; ++c) {
      if ((c + round) % 5 == 0) {
        chart->ClearSeries(c);
      } else {
        const std::vector<double> ys = Totals(c, 60 + round);
        chart->SetSeries(c, xs, {c - 0.3, c + 0.3}, {ys, ys}, QColor::fromHsv(c * 22, 255, 255));
      }
    }
    Settle(30);
  }
  for (int c = 0; c < 16; ++c) {
    const TKavo3DDrawnSheet d = chart->Drawn(c);
    EXPECT_EQ(d.Name, QString::asprintf("Sheet%02d", c));
    const bool drawn = (c + 19) % 5 != 0;
    EXPECT_EQ(d.Visible, drawn) << c;
    EXPECT_EQ(chart->Series(c)->Drawn(), drawn) << c;
    if (!drawn) continue;
    ASSERT_EQ(d.Points.size(), 2u);
    ASSERT_EQ(d.Points[1].size(), 255u);
    const QVector3D at10 = d.Points[1][9];
    EXPECT_FLOAT_EQ(at10.x(), 10);
    EXPECT_FLOAT_EQ(at10.z(), float(c + 0.3));
    EXPECT_FLOAT_EQ(at10.y(), float(Totals(c, 79)[9]));
  }
  // Sheets the module cannot draw (one row, rows of another length, a row
  // outside the depth axis, points out of order) leave the series empty;
  // a value that is no number is drawn as 0.
  const std::vector<double> ys = Totals(0, 50);
  struct Bad {
    const char* What;
    std::vector<double> Xs, Zs;
    std::vector<std::vector<double>> Ys;
  } bad[] = {
      {"one row", xs, {0.0}, {ys}},
      {"rows of another length", xs, {-0.3, 0.3}, {ys, std::vector<double>(10, 1.0)}},
      {"outside the depth axis", xs, {15.3, 15.9}, {ys, ys}},
      {"out of order", xs, {0.3, -0.3}, {ys, ys}},
      {"no points", {}, {}, {}},
  };
  for (const Bad& b : bad) {
    chart->SetSeries(0, b.Xs, b.Zs, b.Ys, Qt::red);
    Settle(30);
    EXPECT_FALSE(chart->Series(0)->Drawn()) << b.What;
    EXPECT_FALSE(chart->Drawn(0).Visible) << b.What;
  }
  std::vector<double> nan = ys;
  nan[3] = std::nan("");
  chart->SetSeries(0, xs, {-0.3, 0.3}, {nan, nan}, Qt::red);
  Settle(30);
  ASSERT_TRUE(chart->Series(0)->Drawn());
  EXPECT_EQ(chart->Series(0)->Y[0][3], 0);
  // The picture shows the view with the sheets in their colours.
  const QImage pic = chart->KavoPicture();
  EXPECT_FALSE(PixelsNear(pic, pic.rect(), QColor::fromHsv(4 * 22, 255, 255), 120).isEmpty());
}

// A chart on a page not shown makes no 3D view (nor its OpenGL context)
// until the page first shows; what was set before is drawn then.
TEST(Chart3D, AChartMakesItsViewWhenItsPageFirstShowsAndDrawsWhatWasSetBefore) {
  ASSERT_TRUE(KavoChart3DAvailable());
  QTabWidget tabs;
  tabs.resize(900, 650);
  tabs.addTab(new QLabel("first page"), "First");
  auto* page = new QWidget;
  auto* bars = new TKavoBars3D(page, "Bars", 4, 4, "Row");
  auto* surface = new TKavoSurface3D(page, "Surface", 2, "Sheet");
  bars->setGeometry(0, 0, 440, 600);
  surface->setGeometry(450, 0, 440, 600);
  tabs.addTab(page, "3D");
  tabs.show();
  Settle(200);
  bars->SetAxes("from", "to", "count");
  for (int s = 0; s < 4; ++s) bars->SetRow(s, {10, 20, 30, double(40 + s)}, QColor(0, 255, 0));
  surface->SetAxes("Priority", "Busy", "CPU", 1, 255, 100, -0.5, 1.5);
  const std::vector<double> ys = Totals(1, 70);
  surface->SetSeries(1, Priorities(), {0.7, 1.3}, {ys, ys}, Qt::red);
  for (TKavoChart3D* c : std::initializer_list<TKavoChart3D*>{bars, surface}) {
    EXPECT_FALSE(c->Made()) << c->objectName().toStdString();
    EXPECT_EQ(c->GraphWindow(), nullptr);
    EXPECT_EQ(c->Drawing(), nullptr);
    EXPECT_TRUE(c->Is3D());
  }
  EXPECT_EQ(bars->Value(3, 3), 43);
  EXPECT_EQ(surface->Series(1)->Rows(), 2);

  tabs.setCurrentIndex(1);
  Settle(500);
  for (TKavoChart3D* c : std::initializer_list<TKavoChart3D*>{bars, surface}) {
    EXPECT_TRUE(c->Made()) << c->objectName().toStdString();
    EXPECT_NE(c->GraphWindow(), nullptr);
  }
  ASSERT_NE(bars->Graph(), nullptr);
  const TKavo3DDrawnBars drawn = bars->Drawn();
  EXPECT_EQ(drawn.Name, "Bars_Bars");
  ASSERT_EQ(drawn.Values.size(), 4u);
  ASSERT_EQ(drawn.Values[3].size(), 4u);
  EXPECT_FLOAT_EQ(drawn.Values[3][3], 43);
  EXPECT_EQ(bars->Graph()->AxisTitle(TKavo3DAxis::Y), "count");
  EXPECT_EQ(bars->Graph()->AxisTitle(TKavo3DAxis::Z), "to");
  EXPECT_FALSE(PixelsNear(bars->KavoPicture(), bars->rect(), QColor(0, 255, 0), 150).isEmpty())
      << "the bars set before the page showed are not drawn";
  const TKavo3DDrawnSheet sheet = surface->Drawn(1);
  EXPECT_TRUE(sheet.Visible);
  EXPECT_FALSE(surface->Drawn(0).Visible);
  ASSERT_EQ(sheet.Points.size(), 2u);
  ASSERT_EQ(sheet.Points[1].size(), 255u);
  EXPECT_FLOAT_EQ(sheet.Points[1][9].y(), float(ys[9]));
  EXPECT_EQ(surface->Graph()->AxisTitle(TKavo3DAxis::X), "Priority");
  EXPECT_FLOAT_EQ(float(surface->Graph()->AxisMax(TKavo3DAxis::Z)), 1.5f);
}

TEST(Chart3D, ARightButtonDragTurnsTheViewAndTheRotationCanBeSet) {
  ASSERT_TRUE(KavoChart3DAvailable());
  QWidget w;
  w.resize(800, 600);
  auto* chart = new TKavoBars3D(&w, "Bars", 4, 4, "Row");
  chart->resize(800, 600);
  for (int s = 0; s < 4; ++s) chart->SetRow(s, {10, 20, 30, 40}, Qt::blue);
  w.show();
  Settle();
  QWindow* view = chart->GraphWindow();
  ASSERT_NE(view, nullptr);
  const double before = chart->XRotation();
  const QPoint from(view->width() / 2, view->height() / 2);
  QTest::mousePress(view, Qt::RightButton, Qt::NoModifier, from);
  for (int step = 1; step <= 10; ++step) {
    QMouseEvent move(QEvent::MouseMove, QPointF(from + QPoint(step * 15, 0)), QPointF(from + QPoint(step * 15, 0)),
                     Qt::NoButton, Qt::RightButton, Qt::NoModifier);
    QApplication::sendEvent(view, &move);
    Settle(20);
  }
  QTest::mouseRelease(view, Qt::RightButton, Qt::NoModifier, from + QPoint(150, 0));
  Settle(50);
  EXPECT_GT(std::abs(chart->XRotation() - before), 5.0) << "the drag did not turn the view";
  EXPECT_TRUE(chart->setProperty("kavoXRotation", 30.0));
  EXPECT_TRUE(chart->setProperty("kavoYRotation", 20.0));
  EXPECT_NEAR(chart->property("kavoXRotation").toDouble(), 30.0, 0.01);
  EXPECT_NEAR(chart->property("kavoYRotation").toDouble(), 20.0, 0.01);
}

namespace {

struct OssRig {
  TKavoMsgCtrl mc;
  TFrOverview so;
  TFrCpus cpus;
  TFrProcesses procs;
  TKavoScreens s{mc, &so, &cpus, &procs};
  std::unique_ptr<TKavoOssScreen> oss;
  OssRig() {
    mc.SetSender([](const QByteArray&) { return true; });
    s.Std.HighestCpu = [] { return 15; };
    for (int c = 0; c < 16; ++c) s.Std.G_CpuData[size_t(c)].State = 1;
    oss = std::make_unique<TKavoOssScreen>(s.Std);
    // CPU 3's bars in pure green, every other CPU in pure blue.
    oss->ChartColor = [](int cpu) { return cpu == 3 ? TColor(0x00FF00) : TColor(0xFF0000); };
    oss->OCH_Page->resize(1100, 750);
    oss->OCH_Page->show();
  }
};

}  // namespace

TEST(Chart3D, ALeftPressOnAPipeServerBarShowsThePairAndItsValueAndMissesElsewhere) {
  OssRig r;
  TKavoBars3D* chart = r.oss->OC_Chart_OSS3D;
  ASSERT_TRUE(chart->Is3D());
  // One bar: CPU 3 reported 25 proxy reads from CPU 7.
  r.oss->G_OSS_Pipe[3][7][0] = 25;
  for (int c = 0; c < 16; ++c) r.oss->Display_OC_OSS3D(c);
  Settle(500);
  EXPECT_EQ(chart->Title(), "CPU-CPU OSS Pipe Server Proxy Reads");
  // The module's series holds the screen's 16 rows of 16 bars.
  const TKavo3DDrawnBars bars = chart->Drawn();
  ASSERT_EQ(bars.Values.size(), 16u);
  ASSERT_EQ(bars.Values[3].size(), 16u);
  EXPECT_FLOAT_EQ(bars.Values[3][7], 25);
  EXPECT_EQ(bars.RowColors.value(3), QColor(0, 255, 0));
  TKavo3DSeries* s3 = chart->findChild<TKavo3DSeries*>("Series_OSS03");
  ASSERT_NE(s3, nullptr);
  EXPECT_EQ(s3->property("values").toString(), "0,0,0,0,0,0,0,25,0,0,0,0,0,0,0,0");

  // Find the green bar in the view's picture and press on it.
  QWindow* view = chart->GraphWindow();
  const QPoint at = GreenBarAt(chart, "chart3d-oss-bars");
  ASSERT_NE(at, QPoint(-1, -1)) << "the bar is not drawn";
  QSignalSpy picked(chart, &TKavoBars3D::BarClicked);
  QTest::mousePress(view, Qt::LeftButton, Qt::NoModifier, at);
  EXPECT_TRUE(r.oss->OC_Panel_Hint->isVisible());
  ASSERT_TRUE(picked.wait(10000)) << "the press picked no bar";
  EXPECT_EQ(picked.front().at(0).toInt(), 3);
  EXPECT_EQ(picked.front().at(1).toInt(), 7);
  EXPECT_EQ(r.oss->OC_Panel_HintInfo->text(), " From CPU 07 To CPU 03 reported : 25");
  EXPECT_EQ(r.oss->OC_Panel_Hint->property("kavoBack").toString(), "#00ff00");
  EXPECT_EQ(chart->property("kavoSelectedBar").toString(), "3,7");
  QTest::mouseRelease(view, Qt::LeftButton, Qt::NoModifier, at);
  EXPECT_FALSE(r.oss->OC_Panel_Hint->isVisible());
  EXPECT_EQ(r.oss->OC_Panel_HintInfo->text(), "Missed");

  // The same bar again tells it again.
  Settle(100);
  picked.clear();
  QTest::mousePress(view, Qt::LeftButton, Qt::NoModifier, at);
  ASSERT_TRUE(picked.wait(10000)) << "the second press on the bar picked nothing";
  EXPECT_EQ(r.oss->OC_Panel_HintInfo->text(), " From CPU 07 To CPU 03 reported : 25");
  QTest::mouseRelease(view, Qt::LeftButton, Qt::NoModifier, at);

  // A press on the background: "Missed" while the button is held.
  Settle(100);
  picked.clear();
  QTest::mousePress(view, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
  Settle(500);
  EXPECT_TRUE(picked.isEmpty());
  EXPECT_TRUE(r.oss->OC_Panel_Hint->isVisible());
  EXPECT_EQ(r.oss->OC_Panel_HintInfo->text(), "Missed");
  QTest::mouseRelease(view, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
  EXPECT_FALSE(r.oss->OC_Panel_Hint->isVisible());

  // Picked through the hook's property as a press does.
  chart->setProperty("kavoSelectedBar", "3,7");
  EXPECT_TRUE(r.oss->OC_Panel_Hint->isVisible());
  EXPECT_EQ(r.oss->OC_Panel_HintInfo->text(), " From CPU 07 To CPU 03 reported : 25");
  chart->setProperty("kavoSelectedBar", "");
  EXPECT_FALSE(r.oss->OC_Panel_Hint->isVisible());
}

// A mouse resting on a bar with no button held shows the bar's mark tip;
// beside the bars, or off the view, the tip goes; a press on the bar the
// mouse rested on still picks it.
TEST(Chart3D, AMouseRestingOnAPipeServerBarShowsItsMarkTip) {
  OssRig r;
  TKavoBars3D* chart = r.oss->OC_Chart_OSS3D;
  ASSERT_TRUE(chart->Is3D());
  r.oss->G_OSS_Pipe[3][7][0] = 25;
  for (int c = 0; c < 16; ++c) r.oss->Display_OC_OSS3D(c);
  Settle(500);
  QWindow* view = chart->GraphWindow();
  const QPoint at = GreenBarAt(chart);
  ASSERT_NE(at, QPoint(-1, -1)) << "the bar is not drawn";
  auto tip = [&] { return chart->property("kavoTip").toString(); };

  QTest::mouseMove(view, at);
  QTRY_VERIFY_WITH_TIMEOUT(!tip().isEmpty(), 10000);
  EXPECT_EQ(tip(), chart->Title().section('\n', 0, 0).trimmed() +
                       " from this cpu = 25\r\n\r\nLeft-click on Chart Bar to display detail\r\n"
                       "Right-click on background to send to Clipboard");
  EXPECT_FALSE(r.oss->OC_Panel_Hint->isVisible()) << "resting is not a press";

  QTest::mouseMove(view, QPoint(5, 5));
  QTRY_VERIFY_WITH_TIMEOUT(tip().isEmpty(), 10000);

  QTest::mouseMove(view, at);
  QTRY_VERIFY_WITH_TIMEOUT(!tip().isEmpty(), 10000);
  QSignalSpy picked(chart, &TKavoBars3D::BarClicked);
  QTest::mousePress(view, Qt::LeftButton, Qt::NoModifier, at);
  // The view may pick at once, while the press is being delivered.
  ASSERT_TRUE(!picked.isEmpty() || picked.wait(10000)) << "a press on the bar the mouse rested on picked nothing";
  EXPECT_EQ(r.oss->OC_Panel_HintInfo->text(), " From CPU 07 To CPU 03 reported : 25");
  QTest::mouseRelease(view, Qt::LeftButton, Qt::NoModifier, at);
  EXPECT_FALSE(r.oss->OC_Panel_Hint->isVisible());
}

TEST(Chart3D, TheHooksPictureHoldsThe3DViewAndItsSeriesReadBack) {
  OssRig r;
  r.oss->G_OSS_Pipe[3][7][0] = 25;
  r.oss->G_OSS_Pipe[3][2][0] = 12;
  for (int c = 0; c < 16; ++c) r.oss->Display_OC_OSS3D(c);
  Settle(500);
  KavoAutomationHook hook(r.oss->OCH_Page);
  EXPECT_EQ(hook.Handle("get Series_OSS03 values"), "ok 0,0,12,0,0,0,0,25,0,0,0,0,0,0,0,0");
  EXPECT_EQ(hook.Handle("get Series_OSS03 color"), "ok #00ff00");
  EXPECT_EQ(hook.Handle("get OC_Chart_OSS3D kavo3D"), "ok true");
  QTemporaryDir dir;
  const QString file = dir.filePath("oss3d.png");
  ASSERT_EQ(hook.Handle("grab " + file), "ok");
  QImage img(file);
  ASSERT_FALSE(img.isNull());
  const QRect area(r.oss->OC_Chart_OSS3D->Drawing()->mapTo(r.oss->OCH_Page, QPoint(0, 0)),
                   r.oss->OC_Chart_OSS3D->Drawing()->size());
  EXPECT_FALSE(PixelsNear(img, area, QColor(0, 255, 0), 150).isEmpty()) << "no 3D bars in the window's picture";
}

namespace {

// Charts 2 fed by 213 answers, as on the window.
struct CpbRig {
  TKavoMsgCtrl mc;
  TFrOverview so;
  TFrCpus cpus;
  TFrProcesses procs;
  TKavoScreens s{mc, &so, &cpus, &procs};
  QList<QByteArray> sent;
  CpbRig() {
    mc.SetSender([this](const QByteArray& m) {
      sent << m;
      return true;
    });
    s.Std.HighestCpu = [] { return 3; };
    for (int c = 0; c <= 3; ++c) s.Std.G_CpuData[size_t(c)].State = 1;
  }
  QByteArray RequestOf(const QString& key) const {
    const QString id = s.Std.RequestIds->value(key);
    for (auto it = sent.rbegin(); it != sent.rend(); ++it)
      if (QString::fromLatin1(it->mid(kavo::kHdrRequestContext, 20)) == id) return *it;
    return {};
  }
  void Answer(int cpu, const std::map<int, double>& busy) {
    kavo_fake::PriorityBusy p;
    p.cpu = cpu;
    for (auto [pri, b] : busy) p.rows[size_t(pri)].busy = b;
    mc.Route_Msg(kavo_fake::Reply213(RequestOf(QString::asprintf("CPB%02d", cpu)), p));
  }
};

}  // namespace

TEST(Chart3D, ChartsTwoDrawsEachRunningCheckedCpuAsARidgeOfItsTotals) {
  CpbRig r;
  TFrCpb& f = *r.s.CpbFrame;
  f.CPB_TabSheet_Charts2->resize(1200, 700);
  f.CPB_TabSheet_Charts2->show();
  TKavoSurface3D* chart = f.CPB_Chart_All;
  ASSERT_TRUE(chart->Is3D());
  r.s.Priority.Enter(12);
  for (int round = 0; round < 5; ++round) {
    r.Answer(0, {{10, 5 + round}, {200, 20}});
    r.Answer(1, {{100, 30}});
    r.Answer(2, {{50, 10}, {150, 40}});
    r.Answer(3, {{1, 70}});
    Settle(50);
  }
  const TKavo3DDrawnSheet s0 = chart->Drawn(0);
  EXPECT_EQ(s0.Name, "CPB_Series_All00");
  ASSERT_EQ(s0.Points.size(), 2u);
  ASSERT_EQ(s0.Points[0].size(), 255u);
  ASSERT_EQ(s0.Points[1].size(), 255u);
  EXPECT_FLOAT_EQ(s0.Points[0][9].y(), 29);  // priority 10 and above
  EXPECT_FLOAT_EQ(s0.Points[0][9].z(), -0.3f);
  EXPECT_FLOAT_EQ(s0.Points[1][9].z(), 0.3f);
  EXPECT_FLOAT_EQ(s0.Points[0][210].y(), 0);
  EXPECT_EQ(s0.Color, UT_ColorToQColor(r.s.Std.Cpu_Colors[0]));
  EXPECT_TRUE(chart->Drawn(3).Visible);
  Keep(chart->KavoPicture(), "chart3d-charts2-all");
  // A CPU unchecked leaves the surface.
  f.CPB_CheckBox_All->click();
  f.CPB_CheckBox[1]->click();
  Settle(100);
  EXPECT_FALSE(chart->Drawn(0).Visible);
  EXPECT_TRUE(chart->Drawn(1).Visible);
  ASSERT_EQ(chart->Drawn(1).Points.size(), 2u);
  EXPECT_FLOAT_EQ(chart->Drawn(1).Points[1][99].y(), 30);
  const QImage pic = chart->KavoPicture();
  Keep(pic, "chart3d-charts2");
  EXPECT_FALSE(PixelsNear(pic, pic.rect(), UT_ColorToQColor(r.s.Std.Cpu_Colors[1]), 150).isEmpty());
  r.s.Priority.Clear_Screen_CPB();
  Settle(50);
  for (int c = 0; c < 16; ++c) EXPECT_FALSE(chart->Drawn(c).Visible) << c;
}

TEST(Chart3D, TheViewShowsOnTheScreenOnlyWhileItsPageIs) {
  ASSERT_TRUE(KavoChart3DAvailable());
  QTabWidget tabs;
  tabs.resize(900, 650);
  auto* chart = new TKavoBars3D(nullptr, "Bars", 4, 4, "Row");
  for (int s = 0; s < 4; ++s) chart->SetRow(s, {40, 40, 40, 40}, QColor(0, 255, 0));
  tabs.addTab(chart, "3D");
  tabs.addTab(new QLabel("other page"), "Other");
  tabs.move(0, 0);
  tabs.show();
  Settle(800);
  auto screen = [&] {
    return QGuiApplication::primaryScreen()->grabWindow(0, tabs.x(), tabs.y(), tabs.frameGeometry().width(),
                                                         tabs.frameGeometry().height()).toImage();
  };
  // What the X server shows: the bars on their page, ...
  QImage shown = screen();
  Keep(shown, "chart3d-screen-shown");
  EXPECT_FALSE(PixelsNear(shown, shown.rect(), QColor(0, 255, 0), 150).isEmpty()) << "the view is not on the screen";
  // ... and nothing of them over the other page.
  tabs.setCurrentIndex(1);
  Settle(500);
  QImage other = screen();
  Keep(other, "chart3d-screen-other");
  EXPECT_TRUE(PixelsNear(other, other.rect(), QColor(0, 255, 0), 150).isEmpty()) << "the view shows over another page";
}
