// The 3D drawing of a chart: Qt's 3D chart module's OpenGL window with its
// graph, series, axes and theme. It is made by a module of its own
// (kavo_chart3d_gl, beside the program) that the charts load when the first
// 3D chart is drawn, so that the 3D chart libraries (and the Qt Quick and
// QML libraries they bring) are not loaded while no 3D chart is shown. The
// charts speak to the drawing only through these interfaces: plain Qt Gui
// types, no type of the 3D chart module.
#pragma once

#include <QColor>
#include <QImage>
#include <QList>
#include <QPoint>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QVector3D>
#include <functional>
#include <vector>

class QWindow;

// The axes of a graph: x (the bars' columns), y (the values), z (the bars'
// rows, the surface's depth).
enum class TKavo3DAxis { X, Y, Z };

// What the module's series hold, read back.
struct TKavo3DDrawnSheet {
  QString Name;
  bool Visible = false;
  QColor Color;                                // the sheet's base colour
  std::vector<std::vector<QVector3D>> Points;  // [row][column]
};

struct TKavo3DDrawnBars {
  QString Name;
  std::vector<std::vector<float>> Values;  // [row][column]
  QList<QColor> RowColors;
};

class TKavo3DGraph {
 public:
  virtual ~TKavo3DGraph() = default;
  // The graph's OpenGL window. The graph object does not own it: the
  // window belongs to the widget it is placed in, and outlives the graph.
  virtual QWindow* Window() const = 0;
  // The camera's rotation in degrees (about the vertical axis; up from the floor).
  virtual double XRotation() const = 0;
  virtual void SetXRotation(double degrees) = 0;
  virtual double YRotation() const = 0;
  virtual void SetYRotation(double degrees) = 0;
  // The view drawn into a picture of that size.
  virtual QImage Render(const QSize& size) = 0;
  virtual QString AxisTitle(TKavo3DAxis axis) const = 0;
  virtual double AxisMax(TKavo3DAxis axis) const = 0;
};

// A surface of named sheets.
class TKavo3DSurfaceGraph : public TKavo3DGraph {
 public:
  // The sheets, hidden and empty, one per name (made once).
  virtual void MakeSheets(const QStringList& names) = 0;
  // Titles and ranges (y from 0), labelled at whole numbers.
  virtual void SetAxes(const QString& x, const QString& y, const QString& z, double x_min, double x_max, double y_max,
                       double z_min, double z_max) = 0;
  // Sheet i's points (rows over xs, row r at depth zs[r]), shown when
  // `shown`; a colour not valid keeps the sheet's colour. A value above
  // the y axis's top raises the top to its next whole number.
  virtual void SetSheet(int i, const std::vector<double>& xs, const std::vector<double>& zs,
                        const std::vector<std::vector<double>>& ys, const QColor& color, bool shown) = 0;
  virtual int SheetCount() const = 0;
  virtual TKavo3DDrawnSheet Sheet(int i) const = 0;
};

// Rows of bars in one series, each row in its colour; a bar is picked with
// the mouse.
class TKavo3DBarsGraph : public TKavo3DGraph {
 public:
  // The series named `name` with the rows' and columns' labels (made once).
  virtual void MakeBars(const QString& name, const QStringList& rows, const QStringList& columns) = 0;
  virtual void SetAxes(const QString& column, const QString& row, const QString& value) = 0;
  // The bars (0: not drawn), the rows' colours and the value axis's range.
  virtual void SetBars(const std::vector<std::vector<float>>& values, const QList<QColor>& colors, double top) = 0;
  virtual TKavo3DDrawnBars Bars() const = 0;
  // The bar picked changed: (row, column), or (-1, -1) none.
  virtual void OnPicked(std::function<void(const QPoint&)> picked) = 0;
  // The bar picked is let go (told as (-1, -1) when one was picked).
  virtual void ClearPick() = 0;
  // The bar under that point of the view is picked when the view next draws.
  virtual void PickAt(const QPoint& pos) = 0;
};

// The module's entry points, looked up by name.
extern "C" {
using TKavoNew3DSurface = TKavo3DSurfaceGraph* (*)();
using TKavoNew3DBars = TKavo3DBarsGraph* (*)();
}
inline constexpr char kKavoNew3DSurface[] = "KavoNew3DSurface";
inline constexpr char kKavoNew3DBars[] = "KavoNew3DBars";
