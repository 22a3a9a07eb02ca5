// Charts drawn in three dimensions: a surface of several series (each series
// its own sheet of rows of points) and a bar chart of rows of bars, one row per
// series.
#include "client/screens/kavo_chart3d.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QLibrary>
#include <QMouseEvent>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>
#include <algorithm>
#include <cmath>
#include <qcustomplot.h>

#include "client/screens/kavo_chart_replot.h"

// Draws a chart either as an OpenGL window made by a module loaded at run time, or as a flat
// colour map when that is not possible. The base widget holds the series, which keep their figures
// whether or not a drawing exists; setters store first and draw only once the drawing is made.
// MakeDrawing runs once: it asks the subclass for a graph, places it or the flat map in the
// layout, then has the subclass fill in everything stored so far. Mouse events of the 3D window
// come back as signals, which the bar chart turns into clicks and hovers.
const char kKavoChart3DFlatNote[] = "No OpenGL on this display: the 3D chart is shown flat as a colour map";

namespace {

QString& ModuleFileChosen() {
  static QString file;
  return file;
}

// The 3D drawing module's entry points, once it is loaded.
struct TKavo3DModule {
  TKavoNew3DSurface NewSurface = nullptr;
  TKavoNew3DBars NewBars = nullptr;
};

// Loaded once, the first time a chart asks, and kept loaded: the drawings
// it makes live as long as their charts.
TKavo3DModule LoadModule() {
  // Collects the reason each file failed, so that a single warning can tell them all once no file
  // is left to try.
  QStringList why;
  for (const QString& file : KavoChart3DModuleFiles()) {
    if (!QFileInfo(file).isFile()) {
      why << file + ": no such file";
      continue;
    }
    QLibrary lib(file);
    // With every symbol resolved at load, a module that lacks one of its libraries' functions
    // fails here, where the flat map can still take over, and not at its first call.
    lib.setLoadHints(QLibrary::ResolveAllSymbolsHint);
    TKavo3DModule m;
    m.NewSurface = reinterpret_cast<TKavoNew3DSurface>(lib.resolve(kKavoNew3DSurface));
    m.NewBars = reinterpret_cast<TKavoNew3DBars>(lib.resolve(kKavoNew3DBars));
    // Both entry points are needed, or the file is passed over. Returning does not unload the
    // module: a QLibrary going out of scope leaves its library loaded, so the pointers stay good.
    if (m.NewSurface && m.NewBars) return m;
    why << file + ": " + lib.errorString();
    if (lib.isLoaded()) lib.unload();
  }
  qWarning("The 3D charts are drawn flat: their module did not load (%s)", qPrintable(why.join("; ")));
  return {};
}

// The static keeps the first outcome, a failure included: a module that did not load is not tried
// again in this process.
const TKavo3DModule& Module() {
  static const TKavo3DModule m = LoadModule();
  return m;
}

}  // namespace

QStringList KavoChart3DModuleFiles() {
  // A chosen file replaces the whole list, so there is no falling back to the other places when it
  // does not load.
  if (!ModuleFileChosen().isEmpty()) return {ModuleFileChosen()};
  QStringList files{QDir(QCoreApplication::applicationDirPath()).filePath("kavo_chart3d_gl.so")};
#ifdef KAVO_CHART3D_MODULE_BUILT
  if (!files.contains(KAVO_CHART3D_MODULE_BUILT)) files << KAVO_CHART3D_MODULE_BUILT;
#endif
  return files;
}

// Has to come before the first call of Module or KavoChart3DAvailable. Both keep their first
// result, so a later choice changes the list of files but not the module in use.
void KavoChart3DUseModule(const QString& file) { ModuleFileChosen() = file; }

bool KavoChart3DAvailable() {
  // Tested once, cheapest check first. The module comes last, so that nothing is loaded on a
  // display that could not use it. A QGuiApplication must exist by then, as the platform's name
  // and the context depend on it.
  static const bool available = [] {
    // The offscreen platform shows no window a 3D view could draw in.
    const QString platform = QGuiApplication::platformName();
    if (platform == "offscreen" || platform == "minimal") return false;
    QOpenGLContext context;
    if (!context.create()) return false;
    QOffscreenSurface surface;
    surface.setFormat(context.format());
    surface.create();
    if (!surface.isValid() || !context.makeCurrent(&surface)) return false;
    context.doneCurrent();
    // The module draws with OpenGL 2.1 or OpenGL ES 2.
    if (!context.isOpenGLES() && context.format().version() < qMakePair(2, 1)) return false;
    // One pointer is enough to test, because LoadModule returns either both entry points or
    // neither.
    return Module().NewSurface != nullptr;
  }();
  return available;
}

namespace {

// Pads to two digits so that names sort in the order of the series: 3 gives "03" and 12 gives
// "12".
QString NN(int n) { return QString::asprintf("%02d", n); }

// Fifteen significant digits keep a decimal figure as it was written: 0.1 gives "0.1", where
// seventeen would show the binary rounding.
QString Number(double v) { return QString::number(v, 'g', 15); }

}  // namespace

// ------------------------------------------------------------ series

QString TKavo3DSeries::Values() const {
  // Rows {1, 2} and {3, 4.5} become "1,2;3,4.5". A series without rows gives an empty string.
  QStringList rows;
  for (const auto& r : Y) {
    QStringList v;
    for (double y : r) v << Number(y);
    rows << v.join(',');
  }
  return rows.join(';');
}

QString TKavo3DSeries::Xs() const {
  QStringList v;
  for (double x : X) v << Number(x);
  return v.join(',');
}

QString TKavo3DSeries::Zs() const {
  QStringList v;
  for (double z : Z) v << Number(z);
  return v.join(',');
}

// ------------------------------------------------------------ shared

TKavoChart3D::TKavoChart3D(QWidget* parent, const QString& name, int series, const QString& prefix)
    : QWidget(parent) {
  setObjectName(name);
  // The series are children of the chart, which deletes them; series_ only points at them. Their
  // number is fixed here, and the index in series_ is the series number used throughout.
  for (int i = 0; i < series; ++i) series_.push_back(new TKavo3DSeries(this, prefix + NN(i)));
  auto* box = new QVBoxLayout(this);
  box->setContentsMargins(0, 0, 0, 0);
  box->setSpacing(2);
  title_ = new QLabel(this);
  title_->setObjectName(name + "_Title");
  title_->setTextFormat(Qt::PlainText);
  title_->setAlignment(Qt::AlignCenter);
  QFont bold = title_->font();
  bold.setBold(true);
  title_->setFont(bold);
  title_->hide();
  box->addWidget(title_);
  setMinimumSize(300, 200);
}

void TKavoChart3D::MakeNowOrWhenShown() {
  // The offscreen platform draws no 3D window: its flat map asks nothing of
  // OpenGL and is made now.
  const QString platform = QGuiApplication::platformName();
  // Called at the end of each subclass's constructor and not in this class's, because MakeDrawing
  // calls the virtual NewGraph and FillDrawing, which reach the subclass only once its own part is
  // being built.
  if (platform == "offscreen" || platform == "minimal" || isVisible()) MakeDrawing();
}

void TKavoChart3D::MakeDrawing() {
  if (made_) return;
  // Set before the drawing is filled: TKavoBars3D::Redraw, which FillDrawing calls, does nothing
  // while made_ is false. It also keeps a show event that arrives meanwhile from making a second
  // drawing.
  made_ = true;
  Place(KavoChart3DAvailable() ? NewGraph() : nullptr);
  FillDrawing();
  emit DrawingMade();
}

void TKavoChart3D::showEvent(QShowEvent* e) {
  MakeDrawing();
  QWidget::showEvent(e);
}

void TKavoChart3D::Place(TKavo3DGraph* graph) {
  auto* box = static_cast<QVBoxLayout*>(layout());
  // A null graph means the flat map. From here on graph_ decides which of the two is drawn, and
  // map_ and flat_ are set only when it is null.
  graph_.reset(graph);
  if (graph_) {
    // The window is the container's, deleted with the chart after the drawing.
    window_ = graph_->Window();
    window_->setObjectName(objectName() + "_Graph");
    // The window takes its mouse events itself, not through this widget, so a filter is needed to
    // see them.
    window_->installEventFilter(this);
    view_ = QWidget::createWindowContainer(window_, this);
    view_->setObjectName(objectName() + "_View");
    view_->setMinimumSize(200, 150);
    box->addWidget(view_, 1);
    return;
  }
  auto* note = new QLabel(kKavoChart3DFlatNote, this);
  note->setObjectName(objectName() + "_FlatNote");
  note->setTextFormat(Qt::PlainText);
  note->setAlignment(Qt::AlignCenter);
  note->setWordWrap(true);
  box->addWidget(note);
  flat_ = new QCustomPlot(this);
  flat_->setObjectName(objectName() + "_Flat");
  map_ = new QCPColorMap(flat_->xAxis, flat_->yAxis);
  // Each cell stands for one figure, so colours are not blended between neighbouring series or x
  // positions.
  map_->setInterpolate(false);
  QCPColorGradient g(QCPColorGradient::gpJet);
  map_->setGradient(g);
  auto* scale = new QCPColorScale(flat_);
  flat_->plotLayout()->addElement(0, 1, scale);
  scale->setGradient(g);
  map_->setColorScale(scale);
  // Rows of the map are series numbers, so the ticks are kept to whole steps.
  QSharedPointer<QCPAxisTickerFixed> t(new QCPAxisTickerFixed);
  t->setTickStep(1);
  flat_->yAxis->setTicker(t);
  box->addWidget(flat_, 1);
}

void TKavoChart3D::SetTitle(const QString& title) {
  title_->setText(title);
  title_->setVisible(!title.isEmpty());
}

QString TKavoChart3D::Title() const { return title_->text(); }

TKavo3DSeries* TKavoChart3D::Series(int i) const {
  // Gives null for a number out of range, which the setters take as a reason to do nothing.
  return i >= 0 && i < int(series_.size()) ? series_[size_t(i)] : nullptr;
}

QWindow* TKavoChart3D::GraphWindow() const { return window_; }

// Null until the drawing is made, so a caller that needs its size calls MakeDrawing first, as
// SelectBar does.
QWidget* TKavoChart3D::Drawing() const { return flat_ ? static_cast<QWidget*>(flat_) : view_; }

double TKavoChart3D::XRotation() const { return graph_ ? graph_->XRotation() : 0; }

void TKavoChart3D::SetXRotation(double degrees) {
  if (graph_) graph_->SetXRotation(degrees);
}

double TKavoChart3D::YRotation() const { return graph_ ? graph_->YRotation() : 0; }

void TKavoChart3D::SetYRotation(double degrees) {
  if (graph_) graph_->SetYRotation(degrees);
}

QImage TKavoChart3D::KavoPicture() {
  MakeDrawing();
  QImage out = grab().toImage();
  // The 3D view is a native window of its own, which grabbing the widget does not capture. It is
  // rendered separately at the view's size and painted over the place it takes in the chart.
  if (graph_ && view_ && view_->isVisible()) {
    const QImage g = graph_->Render(view_->size());
    QPainter p(&out);
    p.drawImage(view_->geometry().topLeft(), g);
  }
  return out;
}

bool TKavoChart3D::eventFilter(QObject* o, QEvent* e) {
  // The signals go out before the window handles the event itself, so a pick cleared on a press is
  // gone by the time the window looks for the bar under the mouse. The event is then passed on,
  // not swallowed, or the window could neither turn nor pick.
  if (o == window_ && window_) {
    if (e->type() == QEvent::MouseButtonPress) {
      auto* m = static_cast<QMouseEvent*>(e);
      emit Pressed(m->button(), m->position());
    } else if (e->type() == QEvent::MouseButtonRelease) {
      emit Released(static_cast<QMouseEvent*>(e)->button());
    } else if (e->type() == QEvent::MouseMove) {
      auto* m = static_cast<QMouseEvent*>(e);
      emit Moved(m->position(), m->buttons());
    } else if (e->type() == QEvent::Leave) {
      emit Left();
    }
  }
  return QWidget::eventFilter(o, e);
}

void TKavoChart3D::FillFlatRow(int i, double x_first, double x_step, int cells) {
  TKavo3DSeries* s = Series(i);
  if (!map_ || !s) return;
  QCPColorMapData* d = map_->data();
  // The row is first emptied and made transparent, so that x positions without a point show no
  // colour and figures of an earlier call do not remain.
  for (int x = 0; x < cells; ++x) {
    d->setCell(x, i, 0);
    d->setAlpha(x, i, 0);
  }
  if (!s->Drawn()) return;
  for (size_t c = 0; c < s->X.size(); ++c) {
    // The nearest cell is taken: with x_first 10 and x_step 1, an x of 12.4 falls in cell 2.
    // Points outside the map are skipped, and of two points in one cell the later one stays. Only
    // the series' first row is shown.
    const int x = int(std::lround((s->X[c] - x_first) / x_step));
    if (x < 0 || x >= cells) continue;
    d->setCell(x, i, s->Y[0][c]);
    d->setAlpha(x, i, 255);
  }
}

// ------------------------------------------------------------ surface

TKavoSurface3D::TKavoSurface3D(QWidget* parent, const QString& name, int series, const QString& prefix)
    : TKavoChart3D(parent, name, series, prefix) {
  MakeNowOrWhenShown();
}

// Called only after KavoChart3DAvailable has said yes, which means the entry point is not null.
TKavo3DGraph* TKavoSurface3D::NewGraph() { return Module().NewSurface(); }

void TKavoSurface3D::FillDrawing() {
  // The order matters in 3D: SetSheet ignores a number that has no sheet yet, and it may raise the
  // top of the value axis, which setting the axes afterwards would put back.
  if (TKavo3DSurfaceGraph* g = Graph()) {
    QStringList names;
    for (TKavo3DSeries* k : series_) names << k->objectName();
    g->MakeSheets(names);
  }
  if (axes_) DrawAxes();
  for (int i = 0; i < SeriesCount(); ++i)
    if (Series(i)->Drawn()) DrawSeries(i);
}

// The cast holds because graph_ is only ever filled from this class's own NewGraph.
TKavo3DSurfaceGraph* TKavoSurface3D::Graph() const { return static_cast<TKavo3DSurfaceGraph*>(graph_.get()); }

TKavo3DDrawnSheet TKavoSurface3D::Drawn(int i) const { return Graph() ? Graph()->Sheet(i) : TKavo3DDrawnSheet(); }

void TKavoSurface3D::SetAxes(const QString& x, const QString& y, const QString& z, double x_min, double x_max,
                             double y_max, double z_min, double z_max) {
  axes_ = true;
  x_title_ = x;
  y_title_ = y;
  z_title_ = z;
  x_min_ = x_min;
  x_max_ = x_max;
  y_max_ = y_max;
  z_min_ = z_min;
  z_max_ = z_max;
  // Before the drawing is made the titles and ranges are just kept; FillDrawing applies them
  // later.
  if (made_) DrawAxes();
}

void TKavoSurface3D::DrawAxes() {
  const QString &x = x_title_, &y = y_title_, &z = z_title_;
  if (TKavo3DSurfaceGraph* g = Graph()) {
    g->SetAxes(x, y, z, x_min_, x_max_, y_max_, z_min_, z_max_);
    return;
  }
  // Flat: priority (x) by series, one cell per whole x.
  flat_->xAxis->setLabel(x);
  flat_->yAxis->setLabel(z);
  // Both ends count: x from 0 to 99 gives 100 cells. The max keeps at least one cell when the
  // range is reversed.
  const int cells = std::max(1, int(std::lround(x_max_ - x_min_)) + 1);
  map_->data()->setSize(cells, SeriesCount());
  map_->data()->setRange(QCPRange(x_min_, x_max_), QCPRange(0, SeriesCount() - 1));
  // Resizing the map discards its cells, so every series is written again from its stored figures.
  for (int i = 0; i < SeriesCount(); ++i) FillFlatRow(i, x_min_, 1, cells);
  map_->setDataRange(QCPRange(0, y_max_));
  map_->colorScale()->setLabel(y);
  // The map's range runs between the centres of its outer cells, so the view reaches half a unit
  // further on each side to show those cells whole.
  flat_->xAxis->setRange(x_min_ - 0.5, x_max_ + 0.5);
  flat_->yAxis->setRange(-0.5, SeriesCount() - 0.5);
  KavoReplot(flat_);
}

void TKavoSurface3D::SetSeries(int i, const std::vector<double>& xs, const std::vector<double>& zs,
                               const std::vector<std::vector<double>>& ys, const QColor& color) {
  TKavo3DSeries* s = Series(i);
  if (!s) return;
  // The module draws only sheets of at least two rows and two columns whose
  // points lie inside the x and z ranges, in order.
  bool ok = xs.size() >= 2 && zs.size() >= 2 && ys.size() == zs.size();
  for (size_t k = 0; ok && k < xs.size(); ++k)
    ok = std::isfinite(xs[k]) && xs[k] >= x_min_ && xs[k] <= x_max_ && (k == 0 || xs[k] > xs[k - 1]);
  for (size_t k = 0; ok && k < zs.size(); ++k)
    ok = std::isfinite(zs[k]) && zs[k] >= z_min_ && zs[k] <= z_max_ && (k == 0 || zs[k] > zs[k - 1]);
  for (size_t r = 0; ok && r < ys.size(); ++r) ok = ys[r].size() == xs.size();
  // Cleared before the result is looked at, so refused points leave an empty series and not the
  // previous one.
  s->X.clear();
  s->Z.clear();
  s->Y.clear();
  s->Color = QColor();
  if (ok) {
    s->X = xs;
    s->Z = zs;
    s->Y = ys;
    for (auto& r : s->Y)
      for (double& y : r)
        if (!std::isfinite(y)) y = 0;
    s->Color = color;
  }
  if (made_) DrawSeries(i);
}

void TKavoSurface3D::DrawSeries(int i) {
  TKavo3DSeries* s = Series(i);
  if (TKavo3DSurfaceGraph* g = Graph()) {
    g->SetSheet(i, s->X, s->Z, s->Y, s->Color, s->Drawn());
    return;
  }
  if (map_) {
    const int cells = map_->data()->keySize();
    FillFlatRow(i, x_min_, 1, cells);
    KavoReplot(flat_);
  }
}

// ------------------------------------------------------------ bars

TKavoBars3D::TKavoBars3D(QWidget* parent, const QString& name, int series, int columns, const QString& prefix)
    : TKavoChart3D(parent, name, series, prefix), columns_(columns) {
  // Each series gets one row of exactly columns_ values, all 0. SetRow, Value and Redraw index
  // Y[0] by column and rely on that length never changing.
  for (TKavo3DSeries* s : series_) {
    for (int c = 0; c < columns; ++c) s->X.push_back(c);
    s->Y.push_back(std::vector<double>(size_t(columns), 0.0));
  }
  for (int i = 0; i < series; ++i) series_[size_t(i)]->Z = {double(i)};
  connect(this, &TKavoChart3D::Pressed, this, [this](Qt::MouseButton b) {
    // There is no timer while the chart is flat or not yet made, hence the test.
    if (rest_) rest_->stop();
    if (b != Qt::LeftButton) return;
    // Set before the pick is cleared: a report of no bar caused by the clearing then finds the
    // button held and is dropped, instead of going out as a hover.
    held_ = true;
    selected_.clear();
    // The bar a resting mouse picked is let go, so that the press picks it anew.
    if (Graph()) Graph()->ClearPick();
  });
  connect(this, &TKavoChart3D::Released, this, [this] {
    // Set back before the clearing, so that a report of no bar now ends the hover through
    // BarHovered with -1.
    held_ = false;
    selected_.clear();
    // A press on the same bar again tells it again.
    if (Graph()) Graph()->ClearPick();
  });
  MakeNowOrWhenShown();
}

TKavo3DGraph* TKavoBars3D::NewGraph() { return Module().NewBars(); }

void TKavoBars3D::FillDrawing() {
  TKavo3DBarsGraph* g = Graph();
  if (!g) {
    const int columns = columns_, series = SeriesCount();
    map_->data()->setSize(columns, series);
    map_->data()->setRange(QCPRange(0, columns - 1), QCPRange(0, series - 1));
    flat_->xAxis->setRange(-0.5, columns - 0.5);
    flat_->yAxis->setRange(-0.5, series - 0.5);
    QSharedPointer<QCPAxisTickerFixed> t(new QCPAxisTickerFixed);
    t->setTickStep(1);
    flat_->xAxis->setTicker(t);
    if (axes_) DrawAxes();
    Redraw();
    return;
  }
  QStringList cols, rows;
  for (int c = 0; c < columns_; ++c) cols << QString::number(c);
  for (int s = 0; s < SeriesCount(); ++s) rows << QString::number(s);
  g->MakeBars(objectName() + "_Bars", rows, cols);
  // The point holds the row in x and the column in y, so x is the series number. A point of (-1,
  // -1) means that no bar is picked.
  g->OnPicked([this](const QPoint& at) {
    const bool none = at == QPoint(-1, -1);
    if (!held_) {
      // Picked with no button held: the bar under the resting mouse (or a
      // press already let go, which the next press picks anew).
      if (none || Value(at.x(), at.y()) < 1)
        emit BarHovered(-1, -1, 0);
      else
        emit BarHovered(at.x(), at.y(), Value(at.x(), at.y()));
      return;
    }
    if (none) return;
    selected_ = QString("%1,%2").arg(at.x()).arg(at.y());
    emit BarClicked(at.x(), at.y(), Value(at.x(), at.y()));
  });
  // Each move without a button restarts this single-shot timer, so the pick happens only after 150
  // ms of stillness. It exists only in 3D, and only once, since FillDrawing runs once.
  rest_ = new QTimer(this);
  rest_->setSingleShot(true);
  rest_->setInterval(150);
  connect(rest_, &QTimer::timeout, this, [this] {
    if (!held_) Graph()->PickAt(resting_.toPoint());
  });
  connect(this, &TKavoChart3D::Moved, this, [this](const QPointF& pos, Qt::MouseButtons buttons) {
    // Moving with a button held is a drag or a turn of the view, so the waiting pick is called
    // off.
    if (buttons != Qt::NoButton) {
      rest_->stop();
      return;
    }
    resting_ = pos;
    rest_->start();
  });
  connect(this, &TKavoChart3D::Left, this, [this] {
    rest_->stop();
    if (!held_) {
      Graph()->ClearPick();
      emit BarHovered(-1, -1, 0);
    }
  });
  if (axes_) DrawAxes();
  Redraw();
}

TKavo3DBarsGraph* TKavoBars3D::Graph() const { return static_cast<TKavo3DBarsGraph*>(graph_.get()); }

TKavo3DDrawnBars TKavoBars3D::Drawn() const { return Graph() ? Graph()->Bars() : TKavo3DDrawnBars(); }

void TKavoBars3D::SetAxes(const QString& column_title, const QString& row_title, const QString& value_title) {
  axes_ = true;
  column_title_ = column_title;
  row_title_ = row_title;
  value_title_ = value_title;
  if (made_) DrawAxes();
}

void TKavoBars3D::DrawAxes() {
  const QString &column_title = column_title_, &row_title = row_title_, &value_title = value_title_;
  if (TKavo3DBarsGraph* g = Graph()) {
    g->SetAxes(column_title, row_title, value_title);
    return;
  }
  flat_->xAxis->setLabel(column_title);
  flat_->yAxis->setLabel(row_title);
  map_->colorScale()->setLabel(value_title.trimmed());
}

void TKavoBars3D::SetRow(int s, const std::vector<double>& values, const QColor& color) {
  TKavo3DSeries* r = Series(s);
  if (!r) return;
  for (int c = 0; c < columns_; ++c) {
    // Missing values count as 0 and surplus ones are ignored. With four columns, {5, -1, NaN} is
    // stored as {5, 0, 0, 0}.
    const double v = c < int(values.size()) ? values[size_t(c)] : 0;
    r->Y[0][size_t(c)] = std::isfinite(v) && v > 0 ? v : 0;
  }
  r->Color = color;
  Redraw();
}

double TKavoBars3D::Value(int s, int column) const {
  const TKavo3DSeries* r = Series(s);
  return r && column >= 0 && column < columns_ ? r->Y[0][size_t(column)] : 0;
}

void TKavoBars3D::Redraw() {
  if (!made_) return;
  // Starting from 1 keeps the value axis from shrinking to nothing when all bars are 0.
  double top = 1;
  for (const TKavo3DSeries* r : series_)
    for (double v : r->Y[0]) top = std::max(top, v);
  if (TKavo3DBarsGraph* g = Graph()) {
    std::vector<std::vector<float>> values;
    values.reserve(series_.size());
    QList<QColor> colors;
    for (const TKavo3DSeries* r : series_) {
      std::vector<float> row(static_cast<size_t>(columns_), 0.0f);
      // A bar below 1 has no colour: not drawn.
      for (int c = 0; c < columns_; ++c) {
        const double v = r->Y[0][size_t(c)];
        row[size_t(c)] = v < 1 ? 0.0f : float(v);
      }
      values.push_back(std::move(row));
      // Grey stands in for a missing colour, so that the list keeps one colour for each row and
      // the later ones do not move up a row.
      colors << (r->Color.isValid() ? r->Color : QColor(Qt::gray));
    }
    // A tenth is left free above the highest bar: a top of 50 gives an axis up to 55.
    g->SetBars(values, colors, top * 1.1);
    return;
  }
  QCPColorMapData* d = map_->data();
  for (int s = 0; s < SeriesCount(); ++s)
    for (int c = 0; c < columns_; ++c) {
      const double v = series_[size_t(s)]->Y[0][size_t(c)];
      d->setCell(c, s, v);
      d->setAlpha(c, s, v < 1 ? 0 : 255);
    }
  // Undrawn bars lie below 1, so the colours start there. The upper end is at least 2, as a top of
  // 1 would leave a range without width.
  map_->setDataRange(QCPRange(1, std::max(2.0, top)));
  KavoReplot(flat_);
}

QString TKavoBars3D::SelectedBar() const { return selected_; }

void TKavoBars3D::SelectBar(const QString& series_column) {
  if (series_column.isEmpty()) {
    emit Released(Qt::LeftButton);
    return;
  }
  bool ok_s = false, ok_c = false;
  // "2,5" means series 2, column 5. Text without a comma has an empty second part, which is no
  // number, and is ignored like a bar out of range.
  const int s = series_column.section(',', 0, 0).toInt(&ok_s), c = series_column.section(',', 1, 1).toInt(&ok_c);
  if (!ok_s || !ok_c || s < 0 || s >= SeriesCount() || c < 0 || c >= columns_) return;
  // As a left press on the bar: the press, then the bar; a bar that is not
  // drawn (below 1) is missed as a press beside the bars is.
  MakeDrawing();
  QWidget* d = Drawing();
  emit Pressed(Qt::LeftButton, QPointF(d->width() / 2.0, d->height() / 2.0));
  if (Value(s, c) < 1) return;
  // Set here directly, after the Pressed handler has emptied it, without asking the module for a
  // pick. This way it works on the flat map too.
  selected_ = QString("%1,%2").arg(s).arg(c);
  emit BarClicked(s, c, Value(s, c));
}
