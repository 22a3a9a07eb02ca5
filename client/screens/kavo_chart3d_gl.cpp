// The 3D drawing of the charts on Qt's 3D chart module: the module the
// charts load when the first 3D chart is drawn (kavo_chart3d_graph.h).
#include <QtDataVisualization/Q3DBars>
#include <QtDataVisualization/Q3DCamera>
#include <QtDataVisualization/Q3DScene>
#include <QtDataVisualization/Q3DSurface>
#include <QtDataVisualization/Q3DTheme>
#include <QtDataVisualization/QBar3DSeries>
#include <QtDataVisualization/QBarDataProxy>
#include <QtDataVisualization/QCategory3DAxis>
#include <QtDataVisualization/QSurface3DSeries>
#include <QtDataVisualization/QSurfaceDataProxy>
#include <QtDataVisualization/QValue3DAxis>
#include <QtDataVisualization/QValue3DAxisFormatter>
#include <QPointer>
#include <algorithm>
#include <cmath>

#include "client/screens/kavo_chart3d_graph.h"

namespace {

// An axis labelled at its whole numbers (a CPU axis whose range reaches half
// a unit beyond its first and last CPU).
class TWholeAxisFormatter : public QValue3DAxisFormatter {
 protected:
  // Qt makes its own copy of a formatter for drawing through this call, so it has to return this
  // same class or the labels would follow the default rules.
  QValue3DAxisFormatter* createNewInstance() const override { return new TWholeAxisFormatter; }
  void recalculate() override {
    // Positions are fractions of the axis, 0 at its lower end and 1 at its upper. On an axis from
    // -0.5 to 15.5, the number 0 lies at 0.5 / 16 = 0.03125.
    const double lo = axis()->min(), hi = axis()->max();
    gridPositions().clear();
    subGridPositions().clear();
    labelPositions().clear();
    labelStrings().clear();
    // An axis without length gets no labels, and the division by its length below is avoided.
    if (hi <= lo) return;
    const int first = int(std::ceil(lo)), last = int(std::floor(hi));
    // Keeps the labels to eight at most. From 0 to 15 the step is 15 / 8 + 1 = 2 in whole numbers,
    // giving 0, 2 and so on to 14; from 0 to 7 it is 1.
    const int step = std::max(1, (last - first) / 8 + 1);
    for (int v = first; v <= last; v += step) {
      const float at = float((v - lo) / (hi - lo));
      gridPositions() << at;
      labelPositions() << at;
      labelStrings() << QString::number(v);
    }
  }
};

// The window's theme and camera, and what the two graphs share.
template <class Interface, class Graph>
class TGraphBase : public Interface {
 public:
  // The window is made without a parent. The chart puts it in a window container, which then owns
  // it; graph_ is a QPointer and turns null when the window is deleted first.
  TGraphBase() : graph_(new Graph) {
    graph_->setShadowQuality(QAbstract3DGraph::ShadowQualityNone);
    graph_->activeTheme()->setType(Q3DTheme::ThemeQt);
    graph_->activeTheme()->setLabelBackgroundEnabled(false);
    // Labels drawn large enough to read at the view's distance.
    QFont f = graph_->activeTheme()->font();
    f.setPointSize(std::max(f.pointSize(), 40));
    graph_->activeTheme()->setFont(f);
    // Runs before the subclass's constructor, which then sets its own zoom on the same camera.
    graph_->scene()->activeCamera()->setCameraPreset(Q3DCamera::CameraPresetIsometricRight);
  }
  QWindow* Window() const override { return graph_; }
  double XRotation() const override { return graph_ ? graph_->scene()->activeCamera()->xRotation() : 0; }
  void SetXRotation(double degrees) override {
    if (graph_) graph_->scene()->activeCamera()->setXRotation(float(degrees));
  }
  double YRotation() const override { return graph_ ? graph_->scene()->activeCamera()->yRotation() : 0; }
  void SetYRotation(double degrees) override {
    if (graph_) graph_->scene()->activeCamera()->setYRotation(float(degrees));
  }
  // The 0 asks for no antialiasing samples. A window already gone gives a null image.
  QImage Render(const QSize& size) override { return graph_ ? graph_->renderToImage(0, size) : QImage(); }

 protected:
  // Deleted with the widget the window is placed in.
  QPointer<Graph> graph_;
};

class TSurface final : public TGraphBase<TKavo3DSurfaceGraph, Q3DSurface> {
 public:
  TSurface() {
    // The x and depth axes drawn the same length whatever their ranges, the
    // box as near as leaves its value labels whole at the view's left edge
    // (nearer, they were cut there).
    graph_->setHorizontalAspectRatio(1.0);
    graph_->scene()->activeCamera()->setZoomLevel(100);
    graph_->setSelectionMode(QAbstract3DGraph::SelectionNone);
  }

  void MakeSheets(const QStringList& names) override {
    // The sheets are made once; another call changes nothing, so the numbers SetSheet and Sheet
    // use stay the same.
    if (!sheets_.empty()) return;
    for (const QString& name : names) {
      auto* s = new QSurface3DSeries;
      s->setObjectName(name);
      s->setName(name);
      s->setDrawMode(QSurface3DSeries::DrawSurface);
      s->setFlatShadingEnabled(true);
      // Hidden until SetSheet brings figures and says that they are to be shown.
      s->setVisible(false);
      // The graph takes ownership of the series, and sheets_ only keeps pointers in the order of
      // the names.
      graph_->addSeries(s);
      sheets_.push_back(s);
    }
  }

  void SetAxes(const QString& x, const QString& y, const QString& z, double x_min, double x_max, double y_max,
               double z_min, double z_max) override {
    const struct {
      QValue3DAxis* Axis;
      const QString& Title;
      double Min, Max;
      int Segments;
    } axes[] = {{graph_->axisX(), x, x_min, x_max, 5},
                {graph_->axisY(), y, 0, y_max, 5},
                {graph_->axisZ(), z, z_min, z_max, 4}};
    for (const auto& a : axes) {
      a.Axis->setTitle(a.Title);
      a.Axis->setTitleVisible(true);
      a.Axis->setRange(float(a.Min), float(a.Max));
      a.Axis->setSegmentCount(a.Segments);
      a.Axis->setLabelFormat("%d");
    }
    // The depth axis counts whole things, so it is labelled by the formatter above and not at
    // equal segments: four segments from -0.5 to 15.5 would put a label at 3.5. The axis owns the
    // formatter it is given.
    graph_->axisZ()->setFormatter(new TWholeAxisFormatter);
  }

  void SetSheet(int i, const std::vector<double>& xs, const std::vector<double>& zs,
                const std::vector<std::vector<double>>& ys, const QColor& color, bool shown) override {
    if (i < 0 || i >= int(sheets_.size())) return;
    QSurface3DSeries* d = sheets_[size_t(i)];
    auto* data = new QSurfaceDataArray;
    data->reserve(qsizetype(zs.size()));
    // The highest value put into the sheet, compared with the axis at the end: 100.2 on an axis up
    // to 100 raises it to 101.
    double top = 0;
    // Both loops also stop at the end of ys, so rows or values that are missing there are left out
    // and not read past the end.
    for (size_t r = 0; r < zs.size() && r < ys.size(); ++r) {
      auto* row = new QSurfaceDataRow;
      row->reserve(qsizetype(xs.size()));
      for (size_t c = 0; c < xs.size() && c < ys[r].size(); ++c) {
        row->append(QSurfaceDataItem(QVector3D(float(xs[c]), float(ys[r][c]), float(zs[r]))));
        top = std::max(top, ys[r][c]);
      }
      data->append(row);
    }
    // An invalid colour, as an emptied series has, leaves the sheet its earlier one.
    if (color.isValid()) d->setBaseColor(color);
    // The proxy takes ownership of the new array and deletes the old one, so data must not be
    // deleted or kept here.
    d->dataProxy()->resetArray(data);
    d->setVisible(shown);
    // A busy above the axis's top (rounding) raises it rather than cut the sheet.
    if (top > graph_->axisY()->max()) graph_->axisY()->setMax(float(std::ceil(top)));
  }

  int SheetCount() const override { return int(sheets_.size()); }

  TKavo3DDrawnSheet Sheet(int i) const override {
    TKavo3DDrawnSheet out;
    if (i < 0 || i >= int(sheets_.size())) return out;
    const QSurface3DSeries* d = sheets_[size_t(i)];
    out.Name = d->objectName();
    out.Visible = d->isVisible();
    out.Color = d->baseColor();
    // Read back from the graph's own data and not from what SetSheet was given, so the answer is
    // what the sheet really holds, in float precision.
    const QSurfaceDataProxy* p = d->dataProxy();
    for (int r = 0; r < p->rowCount(); ++r) {
      std::vector<QVector3D> row;
      for (int c = 0; c < p->columnCount(); ++c) row.push_back(p->itemAt(r, c)->position());
      out.Points.push_back(std::move(row));
    }
    return out;
  }

  QString AxisTitle(TKavo3DAxis axis) const override { return Axis(axis)->title(); }
  double AxisMax(TKavo3DAxis axis) const override { return Axis(axis)->max(); }

 private:
  QValue3DAxis* Axis(TKavo3DAxis a) const {
    return a == TKavo3DAxis::X ? graph_->axisX() : a == TKavo3DAxis::Y ? graph_->axisY() : graph_->axisZ();
  }
  std::vector<QSurface3DSeries*> sheets_;
};

class TBars final : public TGraphBase<TKavo3DBarsGraph, Q3DBars> {
 public:
  TBars() {
    graph_->setMultiSeriesUniform(true);
    graph_->setBarThickness(1.0f);
    graph_->setBarSpacing(QSizeF(0.3, 0.3));
    // Single bars can be picked, which is what the selectedBarChanged signal in MakeBars depends
    // on.
    graph_->setSelectionMode(QAbstract3DGraph::SelectionItem);
    // Far enough that the 16 rows fit a page-wide view.
    graph_->scene()->activeCamera()->setZoomLevel(80);
    graph_->valueAxis()->setLabelFormat("%d");
  }
  // The window and its series can outlive this object, as the container deletes them later.
  // Without the disconnect, a change of selection in between would call into a destroyed object.
  ~TBars() override { QObject::disconnect(picked_connection_); }

  void MakeBars(const QString& name, const QStringList& rows, const QStringList& columns) override {
    // Made once; SetBars, Bars and ClearPick do nothing useful before this, as they test series_.
    if (series_) return;
    graph_->columnAxis()->setLabels(columns);
    graph_->rowAxis()->setLabels(rows);
    series_ = new QBar3DSeries;
    series_->setObjectName(name);
    series_->setItemLabelFormat("@valueLabel");
    series_->setMesh(QAbstract3DSeries::MeshBar);
    graph_->addSeries(series_);
    picked_connection_ = QObject::connect(series_, &QBar3DSeries::selectedBarChanged, series_, [this](const QPoint& at) {
      // Qt's own mark for no selection is told as (-1, -1), so the listener need not know the 3D
      // module's types.
      if (picked_) picked_(at == QBar3DSeries::invalidSelectionPosition() ? QPoint(-1, -1) : at);
    });
  }

  void SetAxes(const QString& column, const QString& row, const QString& value) override {
    graph_->columnAxis()->setTitle(column);
    graph_->rowAxis()->setTitle(row);
    graph_->valueAxis()->setTitle(value);
    for (QAbstract3DAxis* a : {static_cast<QAbstract3DAxis*>(graph_->columnAxis()),
                               static_cast<QAbstract3DAxis*>(graph_->rowAxis()),
                               static_cast<QAbstract3DAxis*>(graph_->valueAxis())})
      a->setTitleVisible(true);
  }

  void SetBars(const std::vector<std::vector<float>>& values, const QList<QColor>& colors, double top) override {
    if (!series_) return;
    auto* data = new QBarDataArray;
    data->reserve(qsizetype(values.size()));
    for (const auto& r : values) {
      // The row is made at its full length, so each item can be set by its index. The proxy takes
      // over the whole array in resetArray.
      auto* row = new QBarDataRow(qsizetype(r.size()));
      for (size_t c = 0; c < r.size(); ++c) (*row)[qsizetype(c)].setValue(r[c]);
      data->append(row);
    }
    series_->dataProxy()->resetArray(data);
    // Colours go by row number, so the list has to be in the same order as the values.
    series_->setRowColors(colors);
    graph_->valueAxis()->setRange(0, float(top));
  }

  TKavo3DDrawnBars Bars() const override {
    TKavo3DDrawnBars out;
    if (!series_) return out;
    out.Name = series_->objectName();
    const QBarDataProxy* p = series_->dataProxy();
    for (int r = 0; r < p->rowCount(); ++r) {
      std::vector<float> row;
      // A row of the proxy may be null; it is then reported as an empty row, so that the row
      // numbers still match.
      if (const QBarDataRow* d = p->rowAt(r))
        for (const QBarDataItem& b : *d) row.push_back(b.value());
      out.Values.push_back(std::move(row));
    }
    out.RowColors = series_->rowColors();
    return out;
  }

  // There is one listener only: a new one replaces the one before.
  void OnPicked(std::function<void(const QPoint&)> picked) override { picked_ = std::move(picked); }

  void ClearPick() override {
    // When a bar was selected, this makes selectedBarChanged report no bar to the listener. It
    // also lets the same bar be reported again, since a selection that does not change sends no
    // signal.
    if (series_) series_->setSelectedBar(QBar3DSeries::invalidSelectionPosition());
  }

  void PickAt(const QPoint& pos) override {
    // Only places the question. The bar is looked up when the view is next drawn, and the answer
    // comes through the listener and not from this call.
    if (graph_) graph_->scene()->setSelectionQueryPosition(pos);
  }

  QString AxisTitle(TKavo3DAxis axis) const override { return Axis(axis)->title(); }
  double AxisMax(TKavo3DAxis axis) const override {
    // Columns and rows are categories numbered from 0, so their last number is one less than the
    // count of labels: 16 rows give 15.
    return axis == TKavo3DAxis::Y ? graph_->valueAxis()->max() : Axis(axis)->labels().size() - 1;
  }

 private:
  QAbstract3DAxis* Axis(TKavo3DAxis a) const {
    if (a == TKavo3DAxis::X) return graph_->columnAxis();
    if (a == TKavo3DAxis::Y) return graph_->valueAxis();
    return graph_->rowAxis();
  }
  QBar3DSeries* series_ = nullptr;
  std::function<void(const QPoint&)> picked_;
  QMetaObject::Connection picked_connection_;
};

}  // namespace

extern "C" {
// C linkage keeps the name plain so that it can be looked up in the loaded library, and the
// visibility exports it even if the rest is hidden. The caller owns the returned object; its
// window belongs to the container it is put in.
__attribute__((visibility("default"))) TKavo3DSurfaceGraph* KavoNew3DSurface() { return new TSurface; }
__attribute__((visibility("default"))) TKavo3DBarsGraph* KavoNew3DBars() { return new TBars; }
}
