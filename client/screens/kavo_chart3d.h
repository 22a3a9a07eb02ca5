// Charts drawn in three dimensions: a surface of several series (each series
// its own sheet of rows of points) and a bar chart of rows of bars, one row
// per series. They are drawn by Qt's 3D chart module in an OpenGL window
// (the desktop's OpenGL, or Mesa's software one), through the 3D drawing
// module kavo_chart3d_gl (kavo_chart3d_graph.h) loaded when the first chart
// is drawn; where no OpenGL context can be had, or the module does not load,
// they are drawn flat as a colour map (series by x), and the chart says so.
// Either way the series keep their figures, which the automation hook reads
// from the series objects (named as the series).
#pragma once

#include <QColor>
#include <QImage>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <memory>
#include <vector>

#include "client/screens/kavo_chart3d_graph.h"

class QCPColorMap;
class QCustomPlot;
class QLabel;
class QTimer;
class QWindow;

// Whether the charts are drawn in 3D here: an OpenGL context can be made,
// the platform shows windows (not the offscreen platform of the tests
// without a display) and the 3D drawing module loads. Asked once per
// process; the module is loaded then, not before.
bool KavoChart3DAvailable();

// The 3D drawing module's file: kavo_chart3d_gl.so beside the program, else
// the one of the build tree it was built in.
QStringList KavoChart3DModuleFiles();
// The module looked for at `file` only (before the first chart asks).
void KavoChart3DUseModule(const QString& file);

// The note a flat chart shows.
extern const char kKavoChart3DFlatNote[];

// The figures of one series, as drawn: rows of values over the x positions,
// each row at its depth z. The hook reads its properties.
class TKavo3DSeries : public QObject {
  Q_OBJECT
  Q_PROPERTY(int rows READ Rows)
  Q_PROPERTY(int columns READ Columns)
  Q_PROPERTY(QString values READ Values)  // rows joined by ';', a row's values by ','
  Q_PROPERTY(QString xs READ Xs)
  Q_PROPERTY(QString zs READ Zs)
  Q_PROPERTY(QString color READ ColorName)
  Q_PROPERTY(bool drawn READ Drawn)
 public:
  TKavo3DSeries(QObject* parent, const QString& name) : QObject(parent) { setObjectName(name); }
  int Rows() const { return int(Z.size()); }
  int Columns() const { return int(X.size()); }
  QString Values() const;
  QString Xs() const;
  QString Zs() const;
  QString ColorName() const { return Color.isValid() ? Color.name() : QString(); }
  bool Drawn() const { return Rows() > 0 && Columns() > 0; }
  std::vector<double> X, Z;
  std::vector<std::vector<double>> Y;  // [row][column]
  QColor Color;
};

// What the surface and the bars share: the title line, the 3D window or the
// flat map, the series, the view's rotation. The drawing (the 3D window with
// its OpenGL context, or the flat map) is made when the chart first shows;
// until then the chart keeps its figures only. Without a display to ask
// for OpenGL (the offscreen platform) the flat map is made at once.
class TKavoChart3D : public QWidget {
  Q_OBJECT
  Q_PROPERTY(bool kavo3D READ Is3D)
  Q_PROPERTY(double kavoXRotation READ XRotation WRITE SetXRotation)
  Q_PROPERTY(double kavoYRotation READ YRotation WRITE SetYRotation)
  Q_PROPERTY(QString kavoTitle READ Title)
 public:
  // Whether the chart draws (or, not shown yet, will draw) in 3D.
  bool Is3D() const { return made_ ? graph_ != nullptr : KavoChart3DAvailable(); }
  bool Made() const { return made_; }
  void SetTitle(const QString& title);
  QString Title() const;
  // The view's rotation in degrees (about the vertical axis, and up from
  // the floor), as a user's drag with the right button turns it.
  double XRotation() const;
  void SetXRotation(double degrees);
  double YRotation() const;
  void SetYRotation(double degrees);
  // The chart as it shows (the 3D view drawn into the picture).
  Q_INVOKABLE QImage KavoPicture();
  QWindow* GraphWindow() const;
  // The flat map (only where the chart is not drawn in 3D).
  QCustomPlot* Flat() const { return flat_; }
  QCPColorMap* FlatMap() const { return map_; }
  // Where the chart draws: the 3D view or the flat map.
  QWidget* Drawing() const;
  TKavo3DSeries* Series(int i) const;
  int SeriesCount() const { return int(series_.size()); }

 signals:
  // A button pressed and released on the 3D view (position in the view).
  void Pressed(Qt::MouseButton button, const QPointF& pos);
  void Released(Qt::MouseButton button);
  // The mouse moved over the 3D view with the buttons given held, or left it.
  void Moved(const QPointF& pos, Qt::MouseButtons buttons);
  void Left();
  // The drawing was made (the 3D view or the flat map).
  void DrawingMade();

 protected:
  TKavoChart3D(QWidget* parent, const QString& name, int series, const QString& prefix);
  // The drawing made now where it asks for no OpenGL, else at the first show.
  void MakeNowOrWhenShown();
  void MakeDrawing();
  // The subclass's 3D drawing (made by the module), and its settings and
  // figures put into the drawing just made (the 3D window or the flat map).
  virtual TKavo3DGraph* NewGraph() = 0;
  virtual void FillDrawing() = 0;
  // The 3D drawing's window (made by the module) or, without OpenGL or the
  // module, the flat map.
  void Place(TKavo3DGraph* graph);
  bool eventFilter(QObject* o, QEvent* e) override;
  void showEvent(QShowEvent* e) override;
  // The flat map of the series: series i's first row over x.
  void FillFlatRow(int i, double x_first, double x_step, int cells);
  std::vector<TKavo3DSeries*> series_;
  std::unique_ptr<TKavo3DGraph> graph_;
  QWindow* window_ = nullptr;
  QWidget* view_ = nullptr;
  QCustomPlot* flat_ = nullptr;
  QCPColorMap* map_ = nullptr;
  QLabel* title_ = nullptr;
  bool made_ = false;
};

// A surface chart: series i drawn as its own sheet in the series' colour.
class TKavoSurface3D : public TKavoChart3D {
  Q_OBJECT
 public:
  TKavoSurface3D(QWidget* parent, const QString& name, int series, const QString& prefix);
  // Axis titles and ranges (x and z fixed, y from 0 to at least y_max).
  void SetAxes(const QString& x, const QString& y, const QString& z, double x_min, double x_max, double y_max,
               double z_min, double z_max);
  // Series i's points: rows of values over xs, row r at depth zs[r]. Rows
  // of another length than xs, fewer than two rows or columns, or points
  // outside the x and z ranges leave the series empty; values that are
  // not numbers are drawn as 0.
  void SetSeries(int i, const std::vector<double>& xs, const std::vector<double>& zs,
                 const std::vector<std::vector<double>>& ys, const QColor& color);
  void ClearSeries(int i) { SetSeries(i, {}, {}, {}, QColor()); }
  // The 3D drawing (none until made, or when drawn flat), and series i as
  // its sheet holds it.
  TKavo3DSurfaceGraph* Graph() const;
  TKavo3DDrawnSheet Drawn(int i) const;

 protected:
  TKavo3DGraph* NewGraph() override;
  void FillDrawing() override;

 private:
  void DrawAxes();
  void DrawSeries(int i);
  bool axes_ = false;
  QString x_title_, y_title_, z_title_;
  double x_min_ = 0, x_max_ = 1, y_max_ = 1, z_min_ = 0, z_max_ = 1;
};

// A bar chart of `series` rows (series s is the row at depth s) and
// `columns` bars each; a row's bars take its series' colour; a bar below 1
// has none (is not drawn). A left press on a bar tells the bar.
class TKavoBars3D : public TKavoChart3D {
  Q_OBJECT
  // "series,column" of the bar picked last while the button is held ("" none);
  // set: a left press on that bar (missed when it is not drawn) and, with
  // "", the release (only in 3D: the flat map takes the presses on itself).
  Q_PROPERTY(QString kavoSelectedBar READ SelectedBar WRITE SelectBar)
 public:
  TKavoBars3D(QWidget* parent, const QString& name, int series, int columns, const QString& prefix);
  void SetAxes(const QString& column_title, const QString& row_title, const QString& value_title);
  void SetRow(int s, const std::vector<double>& values, const QColor& color);
  double Value(int s, int column) const;
  QString SelectedBar() const;
  void SelectBar(const QString& series_column);
  // The 3D drawing (none until made, or when drawn flat), and its bars.
  TKavo3DBarsGraph* Graph() const;
  TKavo3DDrawnBars Drawn() const;

 signals:
  // A bar picked while the left button is held (its series and column).
  void BarClicked(int series, int column, double value);
  // The drawn bar the mouse rests on with no button held; series -1: none
  // (beside the bars, or the mouse left the view).
  void BarHovered(int series, int column, double value);

 protected:
  TKavo3DGraph* NewGraph() override;
  void FillDrawing() override;

 private:
  void DrawAxes();
  void Redraw();
  bool axes_ = false;
  QString column_title_, row_title_, value_title_;
  int columns_;
  bool held_ = false;
  QString selected_;
  // The pick of the bar under a resting mouse waits until it has rested
  // this long: each pick draws the view once more.
  QTimer* rest_ = nullptr;
  QPointF resting_;
};
