// The 3D charts where the 3D drawing module does not load (a damaged or
// foreign file in its place), on a display with OpenGL: the charts are drawn
// flat with the flat note, keep their figures, and take presses and the
// hook's picks as the flat charts do.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QOpenGLContext>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <qcustomplot.h>

#include "client/screens/kavo_chart3d.h"
#include "client/screens/tests/mapped_library.h"

TEST(Chart3DFlat, ChartsWhoseModuleDoesNotLoadAreDrawnFlatWithTheirFigures) {
  QTemporaryDir dir;
  const QString file = dir.filePath("kavo_chart3d_gl.so");
  {
    QFile junk(file);
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("not a library\n");
  }
  // The display has OpenGL: the charts are flat for the module alone.
  QOpenGLContext gl;
  ASSERT_TRUE(gl.create()) << "no OpenGL context under Xvfb";
  KavoChart3DUseModule(file);
  QWidget w;
  w.resize(900, 600);
  auto* bars = new TKavoBars3D(&w, "Bars", 4, 5, "Row");
  auto* surface = new TKavoSurface3D(&w, "Surface", 2, "Sheet");
  bars->setGeometry(0, 0, 440, 600);
  surface->setGeometry(450, 0, 440, 600);
  bars->SetAxes("from", "to", "count");
  bars->SetRow(2, {0, 7, 0, 0, 3}, Qt::green);
  surface->SetAxes("Priority", "Busy", "CPU", 1, 4, 100, -0.5, 1.5);
  surface->SetSeries(1, {1, 2, 3, 4}, {0.7, 1.3}, {{5, 6, 7, 8}, {5, 6, 7, 8}}, Qt::red);
  w.show();
  QTest::qWait(200);

  EXPECT_FALSE(KavoChart3DAvailable());
  EXPECT_FALSE(Mapped("libQt6DataVisualization"));
  for (TKavoChart3D* c : std::initializer_list<TKavoChart3D*>{bars, surface}) {
    const std::string name = c->objectName().toStdString();
    ASSERT_TRUE(c->Made()) << name;
    EXPECT_FALSE(c->Is3D()) << name;
    EXPECT_EQ(c->GraphWindow(), nullptr) << name;
    ASSERT_NE(c->Flat(), nullptr) << name;
    EXPECT_EQ(c->Drawing(), c->Flat()) << name;
    auto* note = c->findChild<QLabel*>(c->objectName() + "_FlatNote");
    ASSERT_NE(note, nullptr) << name;
    EXPECT_EQ(note->text(), kKavoChart3DFlatNote);
    EXPECT_TRUE(note->isVisible()) << name;
    EXPECT_FALSE(c->KavoPicture().isNull()) << name;
  }
  EXPECT_EQ(bars->Graph(), nullptr);
  EXPECT_TRUE(bars->Drawn().Values.empty());
  EXPECT_EQ(surface->Graph(), nullptr);
  EXPECT_TRUE(surface->Drawn(1).Points.empty());
  // The figures, in the series and in the flat maps.
  EXPECT_EQ(bars->Series(2)->Values(), "0,7,0,0,3");
  EXPECT_EQ(bars->FlatMap()->data()->cell(1, 2), 7);
  EXPECT_EQ(bars->Flat()->xAxis->label(), "from");
  EXPECT_EQ(surface->Series(1)->Values(), "5,6,7,8;5,6,7,8");
  EXPECT_EQ(surface->FlatMap()->data()->cell(2, 1), 7);
  EXPECT_EQ(surface->FlatMap()->data()->alpha(2, 0), 0);
  // The hook's pick of a bar, as on any flat chart.
  QSignalSpy picked(bars, &TKavoBars3D::BarClicked);
  EXPECT_TRUE(bars->setProperty("kavoSelectedBar", "2,1"));
  ASSERT_EQ(picked.size(), 1);
  EXPECT_EQ(picked.front().at(2).toDouble(), 7);
  EXPECT_EQ(bars->SelectedBar(), "2,1");
  bars->setProperty("kavoSelectedBar", "");
  EXPECT_EQ(bars->SelectedBar(), "");
}
