// The grid frame: its controls, set-up around the grid, count panels and
// resizing; the frame's utility routines.
#include "client/grid/kavo_frame.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDateTime>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <cmath>

#include "client/net/kavo_util.h"
#include "client/platform/kavo_ini.h"

// ---------------------------------------------------------------- utilities

int KavoTag(const QObject* o) { return o ? o->property("Tag").toInt() : 0; }
// A null object is ignored here, and KavoTag gives 0 for a null object or one without the
// property, so callers can treat an untagged control as having every bit off.
void SetKavoTag(QObject* o, int tag) {
  if (o) o->setProperty("Tag", tag);
}
// The bit is given by its number, not its mask: UT_Bit_On(0, 18) gives 262144, and UT_Bit_Off with
// 18 takes that same bit out again while leaving the others alone.
int UT_Bit_On(int v, int b) { return v | (1 << b); }
int UT_Bit_Off(int v, int b) { return v & ~(1 << b); }
// Works in place and swaps character for character, so the length and the positions of the other
// characters stay as they were: a tab, a line break or an accented letter becomes one space.
void UT_Filter_Non_Ascii(QString& s) {
  for (auto& ch : s)
    if (ch < QChar(' ') || ch > QChar('~')) ch = QChar(' ');
}
// Only the family is taken from the given font; size and weight come from the arguments, and other
// attributes such as italic are dropped. The size is held at 1 or more because QFont refuses point
// sizes of 0 and below.
int UT_TextWidth(const QFont& font, int size, bool bold, const QString& text) {
  QFont f(font.family());
  f.setPointSize(std::max(1, size));
  f.setBold(bold);
  return QFontMetrics(f).horizontalAdvance(text);
}
// Replaces each listed character with an underscore, so the length stays the same: "a/b:c" becomes
// "a_b_c". An empty name comes back empty, so the caller has to supply a fallback.
QString UT_ValidFileName(const QString& s) {
  QString r = s;
  for (auto& ch : r)
    if (QStringLiteral("$\\/*?\"<>|:").contains(ch)) ch = QChar('_');
  return r;
}
// Under the default floating-point rounding mode a half goes to the even neighbour: 2.5 gives 2
// and 3.5 gives 4.
int KavoRound(double v) { return int(std::nearbyint(v)); }

namespace {
// Puts a comma before a digit when the digits from there to the end are a multiple of three. For
// 1234567 that happens at index 1 (6 left) and index 4 (3 left), giving "1,234,567". The test for
// i > 0 keeps 123456 from starting with a comma, and the sign is added last so that it does not
// count as a digit.
QString Thousands(qint64 v) {
  QString digits = QString::number(v < 0 ? -v : v);
  QString out;
  for (int i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return (v < 0 ? "-" : "") + out;
}
}  // namespace

// ------------------------------------------------------------------- panels

TKavoPanel::TKavoPanel(QWidget* parent, const QString& name, const QString& caption)
    : QFrame(parent), caption_(caption) {
  setObjectName(name);
  setFrameStyle(QFrame::Panel | QFrame::Raised);
  setLineWidth(2);
  setAutoFillBackground(true);
}
void TKavoPanel::SetCaption(const QString& c) {
  caption_ = c;
  update();
}
// The caption goes on after the base class has drawn the frame, in a band 18 pixels high that
// starts 4 pixels from the top; controls placed there would cover it.
void TKavoPanel::paintEvent(QPaintEvent* e) {
  QFrame::paintEvent(e);
  if (caption_.isEmpty()) return;
  QPainter p(this);
  p.drawText(QRect(0, 4, width(), 18), Qt::AlignHCenter | Qt::AlignTop, caption_);
}
// A press on the panel drags it with the mouse until the button is released.
void TKavoPanel::mousePressEvent(QMouseEvent* e) {
  // The hook runs for every mouse button and before the drag starts; only the left button goes on
  // to drag.
  if (OnMouseDown) OnMouseDown(this);
  if (e->button() == Qt::LeftButton) {
    dragging_ = true;
    // The grabbed point inside the panel is kept, so that the panel follows the mouse from that
    // point instead of jumping its corner to the cursor.
    drag_offset_ = e->position().toPoint();
  }
  QFrame::mousePressEvent(e);
}
void TKavoPanel::mouseMoveEvent(QMouseEvent* e) {
  // The position is relative to the panel, which itself moves, so it is mapped to the parent
  // first. A panel at (100, 50) grabbed at (10, 5) and dragged to the local point (30, 5) gives
  // (130, 55) less (10, 5), so it moves to (120, 50).
  if (dragging_ && parentWidget()) move(mapToParent(e->position().toPoint()) - drag_offset_);
  QFrame::mouseMoveEvent(e);
}
void TKavoPanel::mouseReleaseEvent(QMouseEvent* e) {
  // The release of any button ends the drag, not just that of the left one.
  dragging_ = false;
  QFrame::mouseReleaseEvent(e);
}

// -------------------------------------------------------------------- frame

namespace {
template <class W>
W* Make(std::vector<QPointer<QWidget>>& owned, QWidget* parent, const QString& name) {
  auto* w = new W(parent);
  w->setObjectName(name);
  // The list holds a QPointer, which Qt clears when the widget is deleted along with its parent.
  // That lets the destructor and OwnedControls tell a live control from one already gone.
  owned.emplace_back(w);
  return w;
}
QLabel* MakeLabel(std::vector<QPointer<QWidget>>& owned, QWidget* parent, const QString& name, const QString& text,
                  const QRect& r) {
  auto* l = Make<QLabel>(owned, parent, name);
  l->setText(text);
  // Without this QLabel guesses the format, and a text that looks like markup would be rendered
  // instead of shown as it stands.
  l->setTextFormat(Qt::PlainText);
  l->setGeometry(r);
  return l;
}
QPushButton* MakeButton(std::vector<QPointer<QWidget>>& owned, QWidget* parent, const QString& name,
                        const QString& text, const QRect& r) {
  auto* b = Make<QPushButton>(owned, parent, name);
  b->setText(text);
  b->setGeometry(r);
  return b;
}
// The controls of a bottom-row panel side by side in their order, each as
// wide as its text needs (a button as its text, not a style's minimum).
void RowLayout(QWidget* panel, std::initializer_list<QWidget*> items) {
  // Building the layout with the panel as its parent installs it there, and from its first
  // activation it replaces the positions the controls were given when they were made.
  auto* row = new QHBoxLayout(panel);
  row->setContentsMargins(2, 0, 2, 0);
  row->setSpacing(2);
  for (QWidget* w : items) {
    // As high as the row inside the panel's frame, which the resizer
    // scales: a fixed height ran across the frame of a lower row.
    if (auto* b = qobject_cast<QPushButton*>(w)) {
      b->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Ignored);
      // The 10 extra pixels leave room for the button's border on both sides of the text.
      b->setFixedWidth(b->fontMetrics().horizontalAdvance(b->text()) + 10);
    } else {
      w->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Ignored);
    }
    row->addWidget(w);
  }
}

}  // namespace

// Builds all controls as children of the frame at design positions. They are usable from here on,
// but the frame is ready for a page only after Grid_Initialize, which reads the grid's options, so
// those have to be set between the two.
TFrKavoGrid::TFrKavoGrid(QWidget* parent, const QString& name) : QFrame(parent) {
  setObjectName(name);
  setGeometry(0, 0, 760, 220);
  Grid = Make<TKavoGrid>(owned_, this, "Grid");
  // The grid leaves the frame for the page at initialisation; it keeps the
  // name of its frame.
  Grid->setProperty("kavoFrameName", name);
  Grid->setGeometry(0, 0, 757, 170);
  Grid->SetColCount(10);
  Grid->SetRowCount(2);
  Grid->GridFont().font = QFont("Verdana", 8);
  Grid->FixedFont().font = Grid->GridFont().font;
  Grid->setFont(Grid->GridFont().font);
  Grid->SetColor(clBtnFace);
  Grid->Editable = false;
  Grid->SetOptEditing(false);
  Grid->SetDrawSelection(false);
  Grid->RedrawWhileScroll = true;
  Grid->ShowCellHints = true;
  Grid->horizontalHeader()->setSectionsMovable(true);
  // Mouse and wheel events of a scroll area arrive at its viewport, not at the widget itself, so
  // the filter sits on the viewports of both the grid and its header. eventFilter maps the two to
  // one set of grid coordinates.
  Grid->viewport()->installEventFilter(this);
  Grid->horizontalHeader()->viewport()->installEventFilter(this);
  connect(Grid->horizontalScrollBar(), &QScrollBar::valueChanged, this, [this] { GridTopLeftChanged(); });
  connect(Grid->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { GridTopLeftChanged(); });

  BuildCountPanels();
  BuildSortFilterPanel();
  BuildToolPanel();
  SavedRowHeight = Grid->DefaultRowHeight();
  // The clock and the message box are replaceable hooks with working defaults, so code of the
  // frame can call them without testing for an empty function.
  Now = [] { return QDateTime::currentDateTime(); };
  ShowMessage = [this](const QString& text) { QMessageBox::warning(this, QString(), text); };
}

TFrKavoGrid::~TFrKavoGrid() {
  // The grid (perhaps placed on the parent) goes before the frame's base:
  // its destruction reaches no filter of a frame half gone.
  bool grid_there = false;
  // The Grid member is a plain pointer and would still hold the old address if the parent had
  // deleted the grid first. Only a live entry in owned_ equal to it proves that the grid can still
  // be touched.
  for (const auto& w : owned_) grid_there = grid_there || (w && w.data() == Grid);
  if (grid_there) {
    Grid->removeEventFilter(this);
    Grid->viewport()->removeEventFilter(this);
    Grid->horizontalHeader()->viewport()->removeEventFilter(this);
  }
  // The controls moved onto the parent are still the frame's (a control deleted
  // with its panel has its pointer cleared before it is reached).
  for (auto& w : owned_)
    if (w && !isAncestorOf(w)) delete w.data();
}

// Controls that have already been deleted are skipped, so the result can be shorter than owned_,
// and an index into one does not fit the other.
std::vector<QWidget*> TFrKavoGrid::OwnedControls() const {
  std::vector<QWidget*> v;
  for (const auto& w : owned_)
    if (w) v.push_back(w.data());
  return v;
}

// The positions given here are starting values: the layouts set at the end arrange the panels'
// insides, and Grid_Initialize places the panels under the grid and decides which of them show.
void TFrKavoGrid::BuildCountPanels() {
  KavoGrid_RzBitBtn_Tools = MakeButton(owned_, this, "KavoGrid_RzBitBtn_Tools", "...", QRect(0, 170, 24, 20));
  KavoGrid_RzBitBtn_Tools->setToolTip("Display Grid Tools");
  connect(KavoGrid_RzBitBtn_Tools, &QPushButton::clicked, this, [this] { Button_ToolsClick(); });

  RzPanel_Totals = new TKavoPanel(this, "RzPanel_Totals");
  // These panels are made with their own constructor rather than through Make, so they have to be
  // entered in the owned list by hand; otherwise they would miss the tags, the font changes and
  // the deletion with the frame.
  owned_.emplace_back(RzPanel_Totals);
  RzPanel_Totals->setGeometry(0, 170, 260, 20);
  RzLabel_TotalCaption = MakeLabel(owned_, RzPanel_Totals, "RzLabel_TotalCaption", "", QRect(2, 2, 130, 16));
  RzLabel_TotalCaption->setToolTip("Total of all displayed values");
  RzLabel_TotalCaption->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  RzPanel_TotalCount = MakeLabel(owned_, RzPanel_Totals, "RzPanel_TotalCount", "", QRect(134, 2, 124, 16));
  RzPanel_TotalCount->setToolTip("Total of all displayed values");
  RzPanel_TotalCount->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  RzPanel_TotalCount->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  RzPanel_Totals->hide();

  RzPanel_Counts = new TKavoPanel(this, "RzPanel_Counts");
  owned_.emplace_back(RzPanel_Counts);
  RzPanel_Counts->setGeometry(0, 190, 260, 20);
  RzLabel_Display = MakeLabel(owned_, RzPanel_Counts, "RzLabel_Display", "Displayed ", QRect(2, 2, 56, 16));
  RzPanel_Display = MakeLabel(owned_, RzPanel_Counts, "RzPanel_Display", "", QRect(58, 2, 70, 16));
  RzPanel_Display->setToolTip("Total number of records displayed after Filtering has been applied");
  RzPanel_Display->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  RzPanel_Display->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  RzLabel_Count = MakeLabel(owned_, RzPanel_Counts, "RzLabel_Count", "of ", QRect(130, 2, 18, 16));
  RzPanel_Count = MakeLabel(owned_, RzPanel_Counts, "RzPanel_Count", "", QRect(148, 2, 70, 16));
  RzPanel_Count->setToolTip("Total number of records available");
  RzPanel_Count->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  RzPanel_Count->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  RzButton_NoFilter = MakeButton(owned_, RzPanel_Counts, "RzButton_NoFilter", "No Filter", QRect(220, 2, 38, 16));
  RzButton_NoFilter->setToolTip("Remove ALL Filters from this grid");
  RzButton_NoFilter->setEnabled(false);
  connect(RzButton_NoFilter, &QPushButton::clicked, this, [this] { Button_NoFilterClick(); });
  RzPanel_Counts->hide();
  // The panels keep their controls' order; a layout gives each the room its
  // text needs in the desktop's font (the figures at least their design width).
  for (QLabel* l : {RzPanel_TotalCount, RzPanel_Display, RzPanel_Count}) l->setMinimumWidth(l->width());
  // The minimum widths are taken from the design rectangles before the layouts exist, since a
  // layout changes the widths once it is active.
  RzLabel_TotalCaption->setMinimumWidth(RzLabel_TotalCaption->width());
  RowLayout(RzPanel_Totals, {RzLabel_TotalCaption, RzPanel_TotalCount});
  RowLayout(RzPanel_Counts, {RzLabel_Display, RzPanel_Display, RzLabel_Count, RzPanel_Count, RzButton_NoFilter});

  RzPanel_NotFound = MakeLabel(owned_, this, "RzPanel_NotFound", "None Found", QRect(0, 0, 150, 29));
  RzPanel_NotFound->setToolTip("No records found that match the selection criteria");
  RzPanel_NotFound->setAlignment(Qt::AlignCenter);
  RzPanel_NotFound->setFrameStyle(QFrame::Box | QFrame::Raised);
  RzPanel_NotFound->setLineWidth(5);
  RzPanel_NotFound->setStyleSheet("QLabel { border: 5px outset rgb(128,128,255); background: palette(button); }");
  RzPanel_NotFound->hide();

  // Both notices are built hidden and 200 pixels wide, differing in text, style and height. They
  // become children of the grid in Grid_Initialize, so that they lie over it.
  auto notice = [this](const QString& name, const QString& text, const QString& css, int h) {
    auto* n = MakeLabel(owned_, this, name, text, QRect(0, 0, 200, h));
    n->setAlignment(Qt::AlignCenter);
    n->setStyleSheet(css);
    n->hide();
    return n;
  };
  filter_notice_ = notice("Filter_Notice", "Filtering Data",
                          "QLabel { border: 5px outset rgb(128,128,255); color: blue; font: bold 11pt; "
                          "background: palette(button); }",
                          50);
  filter_notice_->setCursor(Qt::WaitCursor);
  sort_notice_ = notice("Sort_Notice", "Sorting Data",
                        "QLabel { border: 5px outset rgb(255,125,125); color: red; font: bold 12pt; "
                        "background: palette(button); }",
                        40);
}

// ------------------------------------------------------------ initialising

void TFrKavoGrid::Grid_Initialize() {
  // A frame without a parent serves as its own host, so the moves below still have a widget to go
  // to.
  QWidget* host = parentWidget() ? parentWidget() : this;
  int w = 0;
  // 1. The dataset scroll bar.
  if (Grid->DatasetMode) {
    // The bar's width is cut from the grid, so that grid and bar together fill the place the grid
    // had. Outside dataset mode w stays 0, and the later sums that add it are unchanged.
    w = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    Grid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Grid->setGeometry(Grid->x(), Grid->y(), std::max(1, Grid->width() - w), Grid->height());
    ScrollBar = Make<QScrollBar>(owned_, this, "KavoGrid_ScrollBar");
    ScrollBar->setOrientation(Qt::Vertical);
    ScrollBar->setGeometry(Grid->x() + Grid->width(), Grid->y(), w, Grid->height());
    // The bar's values are record numbers counted from 1. The range stays 1 to 1 until
    // Grid_Display_Counts knows how many records are shown.
    ScrollBar->setMinimum(1);
    ScrollBar->setMaximum(1);
    ScrollBar->setValue(1);
    ScrollBar->show();
    ScrollBar->raise();
    // Qt sends actionTriggered when the user acts on the bar, with sliderPosition already moved
    // but value not yet changed, so the new place is read from sliderPosition. A setValue from
    // code does not send it, so resetting the bar does not page the grid.
    connect(ScrollBar, &QScrollBar::actionTriggered, this, [this](int action) {
      ScrollBarScroll(action, ScrollBar->sliderPosition());
    });
  }
  // The bottom-row panels as wide as their controls need, and the grid's
  // bottom row inside the frame's place: the page's own controls lie below it.
  RzLabel_TotalCaption->setText(Grid->TotalColumnText());
  // The caption's whole advance, and a few pixels for the resizer's rounding.
  RzLabel_TotalCaption->setMinimumWidth(
      std::max(RzLabel_TotalCaption->minimumWidth(),
               RzLabel_TotalCaption->fontMetrics().horizontalAdvance(RzLabel_TotalCaption->text()) + 4));
  int rowWidth = 0;
  for (TKavoPanel* p : {RzPanel_Totals, RzPanel_Counts}) {
    // The caption's text and minimum width have just changed, and the layout would otherwise
    // answer with a size hint it had cached.
    p->layout()->invalidate();
    rowWidth = std::max({rowWidth, p->width(), p->layout()->sizeHint().width() + 4});
  }
  // One above the other, of one width; laid out now, so that the resizer
  // takes these places as the design ones.
  for (TKavoPanel* p : {RzPanel_Totals, RzPanel_Counts}) {
    p->resize(rowWidth, p->height());
    p->layout()->activate();
  }
  // The tools button stands beside the panels, while the totals and the counts are stacked, so the
  // row is as high as the taller of the two. With button and panels each 20 high and both panels
  // in use, that is max(20, 20 + 20) = 40.
  int rowHeight = 0;
  if (Grid->DisplayTools) rowHeight = KavoGrid_RzBitBtn_Tools->height();
  if (Grid->DisplayCounts || Grid->TotalColO() != -1)
    rowHeight = std::max(rowHeight, (Grid->DisplayCounts ? RzPanel_Counts->height() : 0) +
                                        (Grid->TotalColO() != -1 ? RzPanel_Totals->height() : 0));
  // The room for the row is taken from the grid only when more than half of it would remain. With
  // a row of 40, a grid of 170 shrinks to 130, while one of 80 keeps its height and the row goes
  // below it.
  if (rowHeight > 0 && Grid->height() > 2 * rowHeight) {
    Grid->resize(Grid->width(), Grid->height() - rowHeight);
    if (ScrollBar) ScrollBar->resize(ScrollBar->width(), Grid->height());
  }
  // 2, 3.
  RecordsAvailable = 0;
  ColumnTotal = 0;
  // Taken after the scroll bar and the bottom row have had their share, because FrameCanResize and
  // SizeBottomRow scale from these values. Shrinking the grid after this point would make every
  // later ratio wrong.
  DesignTop = Grid->y();
  DesignLeft = Grid->x();
  DesignWidth = Grid->width();
  DesignHeight = Grid->height();
  DesignFontSize = Grid->GridFont().font.pointSize();
  SavedRowHeight = Grid->DefaultRowHeight();
  design_row_[0] = KavoGrid_RzBitBtn_Tools->size();
  design_row_[1] = RzPanel_Totals->size();
  design_row_[2] = RzPanel_Counts->size();
  // 4. The resizer leaves the controls alone unless the grid may be resized.
  resize_mode_ = Grid->AllowResizeGrid ? 1 : 0;
  // The tag goes on every owned control, the grid and the scroll bar included. resize_mode_ keeps
  // the same choice for controls built later, which AdoptBuiltControls tags to match.
  for (QWidget* c : OwnedControls())
    SetKavoTag(c, Grid->AllowResizeGrid ? UT_Bit_Off(KavoTag(c), kTagNoResize) : UT_Bit_On(KavoTag(c), kTagNoResize));
  // 5.
  Grid->OnRowFilter = [this](TKavoGrid*) { Grid_Filter_Display(); };
  // These two assignments replace any handler that a page has put on the hooks before the set-up.
  Grid->OnCountsChanged = [this](TKavoGrid*) { Grid_Display_Counts(); };
  // 6.
  if (!Grid->AllowResizeGrid && Grid->AllowResizeFont) {
    // The font may follow the window only when the grid does too. Clearing the option also makes
    // FrameCanResize return before it scales fonts and columns.
    Grid->AllowResizeFont = false;
    SetKavoTag(Grid, UT_Bit_On(KavoTag(Grid), kTagKeepFont));
  }
  // 7. Everything onto the frame's parent.
  int fx = x(), fy = y();
  // The frame's position is read before this point and used for everything that moves, since the
  // controls were placed relative to the frame and now need coordinates of the host.
  SortFilter_Panel->setParent(host);
  SortFilter_Panel->move(fx, fy);
  SortFilter_Panel->hide();
  DesignParent = this;
  Grid->setParent(host);
  Grid->move(fx, fy);
  // Qt hides a widget when it gets a new parent, so each control that should be seen has to be
  // shown again after its move.
  Grid->show();
  if (ScrollBar) {
    ScrollBar->setParent(host);
    ScrollBar->move(Grid->x() + Grid->width(), fy);
    ScrollBar->show();
    ScrollBar->raise();
  }
  int bottom = Grid->y() + Grid->height();
  // Lines up the panels' right edge with that of the scroll bar. A grid at 0 that is 741 wide,
  // with a bar of 16 and a panel of 260, gives 497, and 497 + 260 is the 757 that grid and bar
  // cover.
  int countsLeft = Grid->x() + Grid->width() - RzPanel_Counts->width() + w;
  // 8.
  RzPanel_Totals->setParent(host);
  RzPanel_Totals->move(countsLeft, bottom);
  RzLabel_TotalCaption->setText(Grid->TotalColumnText());
  RzPanel_Totals->setVisible(Grid->TotalColO() != -1);
  // 9.
  RzPanel_Counts->setParent(host);
  // Without a total column the counts move up into the place of the hidden totals panel, so no gap
  // is left under the grid.
  if (Grid->TotalColO() == -1) RzPanel_Counts->move(countsLeft, bottom);
  else RzPanel_Counts->move(RzPanel_Totals->x(), RzPanel_Totals->y() + RzPanel_Totals->height());
  RzPanel_Counts->setVisible(Grid->DisplayCounts);
  // 10.
  KavoGrid_RzBitBtn_Tools->setParent(host);
  KavoGrid_RzBitBtn_Tools->move(Grid->x() + 1, bottom);
  KavoGrid_RzBitBtn_Tools->setVisible(Grid->DisplayTools);
  Tool_Panel->setParent(host);
  Tool_Panel->hide();
  // 11. The notices lie over the grid.
  RzPanel_NotFound->setParent(Grid);
  RzPanel_NotFound->move(0, Grid->RowHeights(0));
  RzPanel_NotFound->hide();
  sort_notice_->setParent(Grid);
  filter_notice_->setParent(Grid);
  // 12.
  resize(2, 2);
  // Everything worth seeing now lies on the host, so the frame itself goes out of sight; FollowBox
  // is what shows it again.
  hide();
  // Column entries start with every filter field 0 or empty (maximum 0, dates
  // of 1899, exclude); each column begins in the cleared filter state instead,
  // so the panel opens on it as on a column that was never filtered.
  for (int c = 0; c < Grid->ColCount(); ++c) Grid->ClearFilter(c);
  // 13.
  Grid->SetRowHeights(Grid->FixedRows(), 0);
  if (Grid->HasXColumn) Grid->SetColWidths(0, 22);
  // 14. The column lists of the tools panel.
  hide_items_.clear();
  export_items_.clear();
  // The lists are in definition order: entry number id belongs to column id, and OrigCol turns
  // that into the index c used for cells, headers and formats. Mixing up the two numbers goes
  // unnoticed until the columns have been reordered.
  for (int id = 0; id < Grid->ColCount(); ++id) {
    int c = Grid->OrigCol(id);
    QString h = Grid->GetColHeader(c);
    // A header broken over lines becomes one line: the carriage return turns into a space and the
    // line feed is dropped, so "Last\r\nSeen" reads "Last Seen".
    h.replace('\r', ' ');
    h.remove('\n');
    h = h.trimmed();
    ColumnItem hide{h, Qt::ItemIsUserCheckable | Qt::ItemIsEnabled, Qt::Unchecked};
    ColumnItem exp{h, Qt::ItemIsUserCheckable | Qt::ItemIsEnabled, Qt::Checked};
    // A negative format marks a column that is drawn rather than written, so it starts unchecked
    // for export. Leaving out ItemIsEnabled keeps the user from checking it.
    if (Grid->GetColFormat(c) < 0) {
      exp.check = Qt::Unchecked;
      exp.flags = Qt::ItemIsUserCheckable;
      exp.text = h + " (Graphic)";
    }
    // Comes after the graphic case and sets the text anew, so a column that is both reads only
    // "(Internal-Use)". The fixed case below appends instead, and so adds to whichever text is
    // there.
    if (Grid->ColIsInvisibleO(id)) {
      exp.check = Qt::Unchecked;
      exp.flags = Qt::ItemIsUserCheckable;
      exp.text = h + " (Internal-Use)";
      hide.check = Qt::Checked;
      hide.flags = Qt::ItemIsUserCheckable;
      hide.text = h + " (Internal-Use)";
    }
    if (c < Grid->FixedCols()) {
      exp.flags = Qt::ItemIsUserCheckable;
      exp.text += " (Fixed)";
      hide.flags = Qt::ItemIsUserCheckable;
      hide.text += " (Fixed)";
    }
    hide_items_.push_back(hide);
    export_items_.push_back(exp);
  }
  // Until the tools panel has its contents there are no list widgets to fill; the items wait in
  // the two vectors.
  if (tool_built_) FillColumnLists();
  // 15. The saved settings.
  if (IniFile) {
    // The settings are stored under the frame's object name, so two frames with the same name
    // share them, and renaming a frame loses what was saved. An empty string leaves the columns as
    // they are, while the font size and name are applied even when nothing was saved, from the
    // defaults given here.
    const QString n = objectName();
    QString s = IniFile->ReadString("GridColHide", n).trimmed();
    if (!s.isEmpty()) Process_ColHideString(s);
    s = IniFile->ReadString("GridColExport", n).trimmed();
    if (!s.isEmpty()) Process_ColExportString(s);
    s = IniFile->ReadString("GridColOrder", n).trimmed();
    if (!s.isEmpty()) Process_ColOrderString(s);
    Process_FontSize(IniFile->ReadInteger("GridFontSize", n, 8));
    Process_FontName(IniFile->ReadString("GridFontName", n, "Verdana"));
    PrinterFontName = IniFile->ReadString("GridPrinterFont", n, "Courier New");
  }
  // 16.
  Grid->AdjustColumnWides();
  Tool_PageControl->setCurrentWidget(TabSheet_Export);
  Tool_PageControl->setTabVisible(Tool_PageControl->indexOf(TabSheet_Order),
                                  Grid->horizontalHeader()->sectionsMovable());
  Grid->AdjustRowHeights();
  initialized_ = true;
}

// ------------------------------------------------ panels' contents built late

void TFrKavoGrid::AdoptBuiltControls(size_t from) {
  // The caller passes the length owned_ had before it built the panel's contents, so the entries
  // from there on are the new controls.
  std::vector<QWidget*> built;
  for (size_t i = from; i < owned_.size(); ++i)
    if (owned_[i]) built.push_back(owned_[i].data());
  // As the set-up and the font changes so far left the controls built with the frame.
  if (resize_mode_ >= 0)
    for (QWidget* c : built)
      SetKavoTag(c, resize_mode_ ? UT_Bit_Off(KavoTag(c), kTagNoResize) : UT_Bit_On(KavoTag(c), kTagNoResize));
  // The recorded changes are replayed in the order they were made, since a change may build on the
  // one before it. The choice of controls, with tag bit 16 keeping one out, has to match
  // ChangeControlFonts, or late controls would look different from early ones.
  for (const auto& change : font_changes_)
    for (QWidget* w : built)
      if (!(KavoTag(w) & (1 << 16)) &&
          (qobject_cast<QAbstractButton*>(w) || qobject_cast<QListWidget*>(w) || qobject_cast<QLineEdit*>(w) ||
           qobject_cast<QGroupBox*>(w) || qobject_cast<QLabel*>(w) || qobject_cast<QTabWidget*>(w))) {
        QFont f = w->font();
        change(f);
        w->setFont(f);
      }
  // Built on a panel already shown (shown directly, not opened): the
  // controls show as they would have with it, those hidden stay hidden.
  for (QWidget* w : built)
    if (w->parentWidget() && w->parentWidget()->isVisible() && !w->testAttribute(Qt::WA_WState_ExplicitShowHide))
      w->show();
  // The window's settings for every control: the panels took them with the frame.
  const int tipDuration = Tool_Panel->toolTipDuration();
  // An application property that was never set gives an invalid QVariant, and the date fields then
  // keep their own setting.
  const QVariant calendar = qApp->property("kavoCalendarPopup");
  for (QWidget* w : built) {
    w->setToolTipDuration(tipDuration);
    if (auto* d = qobject_cast<QDateTimeEdit*>(w); d && calendar.isValid()) d->setCalendarPopup(calendar.toBool());
  }
  // Called last, so that the receiver sees the controls with their tags and fonts already in
  // place; the no-resize tag in particular must be set before anyone registers them.
  if (OnControlsBuilt) OnControlsBuilt(this, built);
}

// The change is recorded as well as applied, so the function is kept for the life of the frame and
// may run again much later. It must not capture references to locals of the caller.
void TFrKavoGrid::ChangeControlFonts(const std::function<void(QFont&)>& change) {
  font_changes_.push_back(change);
  for (QWidget* w : OwnedControls())
    if (w != Grid && !(KavoTag(w) & (1 << 16)) &&
        (qobject_cast<QAbstractButton*>(w) || qobject_cast<QListWidget*>(w) || qobject_cast<QLineEdit*>(w) ||
         qobject_cast<QGroupBox*>(w) || qobject_cast<QLabel*>(w) || qobject_cast<QTabWidget*>(w))) {
      QFont f = w->font();
      change(f);
      w->setFont(f);
    }
}

// Meant to be called once the page has set its hooks. It stops at the first one missing, and the
// message carries the frame's object name to show which grid is concerned.
void TFrKavoGrid::Grid_Check() const {
  if (!Grid->OnFormatCell) throw EConfigException((objectName() + ".Grid.OnFormatCell NOT set").toStdString());
  if (!Grid->OnLoadRow) throw EConfigException((objectName() + ".Grid.OnLoadRow NOT set").toStdString());
}

// The numbers and texts are cleared after the filters are removed, so that anything the removal
// writes into the count panels does not remain.
void TFrKavoGrid::Grid_Reset() {
  Grid->ResetGrid();
  RzPanel_NotFound->hide();
  Button_NoFilterClick();
  CountVal = DisplayVal = TotalVal = 0;
  RecordsAvailable = RecordsShown = 0;
  ColumnTotal = 0;
  TotalSum.Clear();
  SetCountText("");
  SetDisplayText("");
  SetTotalText("");
  HideSortFilter();
  HideTools();
}

void TFrKavoGrid::Grid_ClearData() { Grid->ClearData(); }

// Leaves the texts of the count panels as they are; they change with the next call that writes
// them, such as Grid_Display_Counts.
void TFrKavoGrid::ClearmData() {
  Grid->ClearmDataBase();
  RecordsAvailable = RecordsShown = 0;
  ColumnTotal = 0;
  TotalSum.Clear();
  RzPanel_NotFound->hide();
}

// ------------------------------------------------------------- count panels

void TFrKavoGrid::SetCountVal(qint64 v) {
  CountVal = v;
  // The trailing space keeps the right-aligned figure off the label's sunken edge.
  SetCountText(Thousands(v) + " ");
}
void TFrKavoGrid::SetDisplayVal(qint64 v) {
  DisplayVal = v;
  SetDisplayText(Thousands(v) + " ");
}
void TFrKavoGrid::SetTotalVal(qint64 v) {
  TotalVal = v;
  SetTotalText(Thousands(v) + " ");
}
void TFrKavoGrid::SetTotalSum(const TKavoColumnTotal& sum) {
  TotalSum = sum;
  // The three fields are set together because Grid_Display_Counts compares TotalSum with
  // ColumnTotal: while they agree it shows the sum with its decimals, otherwise just the whole
  // units of ColumnTotal.
  ColumnTotal = TotalVal = sum.Value();
  // Rows none of which shows a number in the total column (a size the
  // server could not read) have no total: blank, not a 0 beside them.
  SetTotalText(sum.Numbers() > 0 ? sum.Text() + " " : QString());
}
void TFrKavoGrid::AddToTotal(const QString& cell) {
  TKavoColumnTotal sum = TotalSum;
  sum.Add(cell);
  SetTotalSum(sum);
}
void TFrKavoGrid::SetCountText(const QString& t) {
  RzPanel_Count->setText(t);
  RzPanel_Count->update();
}
void TFrKavoGrid::SetDisplayText(const QString& t) {
  RzPanel_Display->setText(t);
  RzPanel_Display->update();
}
void TFrKavoGrid::SetTotalText(const QString& t) {
  RzPanel_TotalCount->setText(t);
  RzPanel_TotalCount->update();
}

// Changes the texts only: CountVal, DisplayVal and the record numbers keep their last values while
// the panels say "Collecting".
void TFrKavoGrid::CountsCollecting() {
  RzPanel_NotFound->hide();
  SetDisplayText("Collecting ");
  SetCountText("Collecting ");
  SetTotalText("");
}
void TFrKavoGrid::CountsClear() {
  RzPanel_NotFound->hide();
  SetDisplayText("");
  SetCountText("");
  SetTotalText("");
}
void TFrKavoGrid::ShowNoneFound() {
  int h = 0;
  // Puts the notice just under the fixed rows, whose height may have changed with the font since
  // the set-up. A negative row height counts as 0.
  for (int r = 0; r < Grid->FixedRows(); ++r) h += std::max(0, Grid->RowHeights(r));
  RzPanel_NotFound->move(RzPanel_NotFound->x(), h);
  RzPanel_NotFound->show();
  RzPanel_NotFound->raise();
}
// For records that exist but are all filtered out: the count of available records stays on show
// beside "None". CountsNoneFound is for an empty result, so it overwrites that count and clears
// the grid as well.
void TFrKavoGrid::CountsNoneFilter() {
  SetDisplayText("None  ");
  SetTotalText("");
  ShowNoneFound();
}
void TFrKavoGrid::CountsNoneFound() {
  SetDisplayText("None  ");
  SetCountText("Found ");
  SetTotalText("");
  Grid->ClearData();
  Grid->Repaint();
  ShowNoneFound();
}

// In dataset mode the grid holds only a page of the records, so the counts come from the fields
// kept while records are saved and filtered. Otherwise the rows in the grid are all there is, and
// the fields are worked out afresh from them.
void TFrKavoGrid::Grid_Display_Counts() {
  if (Grid->DatasetMode) {
    if (ScrollBar) {
      // With 20 rows to a page, 15 shown records hide the bar, while 20 or more bring it up with
      // the number of shown records as its maximum.
      if (Grid->PageRows > RecordsShown) {
        ScrollBar->hide();
      } else {
        ScrollBar->setMaximum(std::max(1, RecordsShown));
        ScrollBar->show();
      }
    }
    // With no records at all the panels go blank and the "None Found" notice is hidden; the notice
    // is for records that a filter has hidden.
    if (RecordsAvailable == 0) {
      CountsClear();
      return;
    }
    SetCountVal(RecordsAvailable);
    SetDisplayVal(RecordsShown);
    // The saved records' sum, as the saves and the filter pass keep it.
    if (TotalSum.Value() == ColumnTotal) SetTotalSum(TotalSum);
    else SetTotalVal(ColumnTotal);
    // Runs after the figures are set, because CountsNoneFilter replaces the displayed 0 with
    // "None" and blanks the total.
    if (RecordsShown > 0) RzPanel_NotFound->hide();
    else CountsNoneFilter();
    return;
  }
  RecordsAvailable = RecordsShown = 0;
  ColumnTotal = 0;
  TKavoColumnTotal sum;
  int totalCol = Grid->TotalColO() != -1 ? Grid->OrigCol(Grid->TotalColO()) : -1;
  // Row 0 is the header. A hidden row counts as available but adds nothing to the total, and an
  // empty row is not counted as shown. Five rows, of which two are hidden and one of the others is
  // empty, give 5 available and 2 shown.
  for (int r = 1; r < Grid->RowCount(); ++r) {
    ++RecordsAvailable;
    bool hidden = Grid->RowIsHidden(r);
    if (totalCol >= 0 && !hidden) sum.Add(Grid->Cells(totalCol, r));
    if (!hidden && !Grid->RowIsEmpty(r)) ++RecordsShown;
  }
  ColumnTotal = sum.Value();
  // A single data row whose cells are all blank stands for a grid without records, so it must not
  // be reported as "1". One cell with text is enough to make it a record.
  bool placeholder = RecordsAvailable == 1;
  if (placeholder)
    for (int c = 0; c < Grid->ColCount(); ++c)
      if (!Grid->Cells(c, 1).trimmed().isEmpty()) placeholder = false;
  if (placeholder) {
    RecordsAvailable = 0;
    SetDisplayText("");
    SetCountText("");
    SetTotalText("");
    return;
  }
  SetCountVal(RecordsAvailable);
  SetDisplayVal(RecordsShown);
  SetTotalSum(sum);
  if (RecordsShown > 0) RzPanel_NotFound->hide();
  else CountsNoneFilter();
}

// Counts the rows as Grid_Display_Counts does, but leaves RecordsAvailable, RecordsShown and the
// text of the available count untouched. DisplayVal and the total fields do change, through the
// setters.
void TFrKavoGrid::Grid_Display_NoCount() {
  if (Grid->DatasetMode) return;
  int shown = 0, rows = 0;
  TKavoColumnTotal total;
  int totalCol = Grid->TotalColO() != -1 ? Grid->OrigCol(Grid->TotalColO()) : -1;
  for (int r = 1; r < Grid->RowCount(); ++r) {
    ++rows;
    bool hidden = Grid->RowIsHidden(r);
    if (totalCol >= 0 && !hidden) total.Add(Grid->Cells(totalCol, r));
    if (!hidden && !Grid->RowIsEmpty(r)) ++shown;
  }
  bool placeholder = rows == 1;
  if (placeholder)
    for (int c = 0; c < Grid->ColCount(); ++c)
      if (!Grid->Cells(c, 1).trimmed().isEmpty()) placeholder = false;
  if (placeholder) {
    SetDisplayText("");
    SetTotalText("");
    return;
  }
  SetDisplayVal(shown);
  SetTotalSum(total);
  if (shown > 0) RzPanel_NotFound->hide();
  else CountsNoneFilter();
}

void TFrKavoGrid::HideSortFilter() { SortFilter_Panel->hide(); }
void TFrKavoGrid::HideTools() { Tool_Panel->hide(); }

// ----------------------------------------------------------------- resizing

// The rows a page of the grid holds at a height (at least one below the
// fixed rows); the dataset scroll bar steps by them.
int TFrKavoGrid::PageRowsAt(int height) const {
  // With a height of 170, a header of 18 and rows of 18, (170 - 18) / 18 gives 8 rows. At a height
  // of 30 the division gives 0, and the lower limit of one more than the fixed rows applies, which
  // is 2 for a single header row.
  int h = 0;
  for (int r = 0; r < Grid->FixedRows(); ++r) h += std::max(0, Grid->RowHeights(r));
  // A default row height of 0 would otherwise divide by zero.
  const int drh = std::max(1, Grid->DefaultRowHeight());
  return std::max((height - h) / drh, Grid->FixedRows() + 1);
}

// Also puts the scroll bar back to record 1, so a call made without need loses the user's place;
// eventFilter therefore checks first whether the number of rows really changes.
void TFrKavoGrid::PageRowsFor(int height) {
  Grid->PageRows = PageRowsAt(height);
  if (ScrollBar) {
    ScrollBar->setPageStep(Grid->PageRows - 1);
    ScrollBar->setSingleStep(1);
    ScrollBar->setValue(1);
  }
}

// Never refuses the new size. The floating panels are closed because they were placed for the old
// one. Row height and font size are worked out from the design values on each call, so their
// rounding does not add up, whereas the column widths are scaled from their current values.
void TFrKavoGrid::FrameCanResize(QObject*, int newWidth, int newHeight, bool& resize) {
  resize = true;
  HideSortFilter();
  HideTools();
  // A frame that follows its box pages by the height its grid has; the row
  // below the grid keeps its design size scaled by the window's ratios.
  if (follows_box_ && DesignWidth > 0 && DesignHeight > 0)
    SizeBottomRow(double(newWidth) / DesignWidth, double(newHeight) / DesignHeight);
  PageRowsFor(follows_box_ ? Grid->height() : newHeight);
  const int drh = std::max(1, Grid->DefaultRowHeight());
  if (!Grid->AllowResizeFont || DesignHeight <= 0) return;  // no design height: nothing to scale by
  double r = double(newHeight) / double(DesignHeight);
  // From a design height of 170 to 255 the ratio is 1.5, so a row of 18 becomes 27. A shrinking
  // window does not take the saved height below the default row height.
  SavedRowHeight = std::max(drh, KavoRound(drh * r));
  // A design size of 8 becomes 12 at a ratio of 1.5. At a ratio of 2 it would be 16 and is held at
  // 15, and the next line keeps a tiny window from rounding it to 0.
  int s = std::min(15, KavoRound(DesignFontSize * r));
  s = std::max(1, s);
  static const QString sample = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
  QFont& gf = Grid->GridFont().font;
  // pointSize gives -1 for a font set in pixels, and the design size then stands in for it.
  int cur = gf.pointSize() > 0 ? gf.pointSize() : DesignFontSize;
  // Text does not widen in exact proportion to the point size, so the columns follow the measured
  // widths of a sample in the old and the new size. This has to happen before the new size is set,
  // as the current one is read from the same font.
  int wNew = UT_TextWidth(gf, s, false, sample), wCur = UT_TextWidth(gf, cur, false, sample);
  double q = wCur > 0 ? double(wNew) / double(wCur) : 1.0;
  gf.setPointSize(s);
  Grid->FixedFont().font.setPointSize(s);
  Grid->setFont(gf);
  for (int c = 0; c < Grid->ColCount(); ++c) {
    // A width of -1 is a marker rather than a measure and must survive the scaling. The column's
    // remembered width is scaled in either case, so that it fits the new font when it is used
    // again.
    if (Grid->ColWidths(c) != -1) Grid->SetColWidths(c, KavoRound(Grid->ColWidths(c) * q));
    Grid->ChangeColumnWide(c, KavoRound(Grid->GetColumnWide(c) * q));
  }
  // Rows in sight are measured anew with the new font. The remembered height is scaled for hidden
  // rows too, where 0 means that there is nothing to scale.
  for (int row = 0; row < Grid->RowCount(); ++row) {
    if (!Grid->RowIsHidden(row)) Grid->AdjustRowHeight(row);
    int old = Grid->GetOldRowHeight(row);
    if (old != 0) Grid->SetOldRowHeight(row, KavoRound(old * q));
  }
  Grid->Repaint();
  // The header's height follows the font: a frame that follows its box pages by it.
  if (follows_box_) PageRowsFor(Grid->height());
}

// --------------------------------------------------------------- grid events

void TFrKavoGrid::FollowBox() {
  // There is no way back from this mode, and a second call would try to put a second layout on the
  // frame.
  if (follows_box_) return;
  follows_box_ = true;
  // Each control keeps whether it was shown (a new parent hides it) and, for
  // those of the bottom row, its size.
  auto take = [this](QWidget* w, bool fixed) {
    // Asks isHidden rather than isVisible, because a control on a page not yet shown is invisible
    // without having been hidden itself, and would otherwise stay hidden for good.
    const bool shown = !w->isHidden();
    w->setParent(this);
    if (fixed) w->setFixedSize(w->size());  // as the resizer has scaled it so far
    w->setVisible(shown);
    return w;
  };
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  auto* top = new QHBoxLayout;
  top->setSpacing(0);
  // The stretch of 1 gives the grid all the spare width, as the one on the row around it does with
  // the height; the bar and the bottom row keep their fixed sizes.
  top->addWidget(take(Grid, false), 1);
  if (ScrollBar) {
    ScrollBar->setFixedWidth(ScrollBar->width());
    top->addWidget(take(ScrollBar, false));
  }
  column->addLayout(top, 1);
  auto* bottom = new QHBoxLayout;
  bottom->setSpacing(0);
  bottom->addWidget(take(KavoGrid_RzBitBtn_Tools, true), 0, Qt::AlignTop);
  bottom->addStretch(1);
  auto* counts = new QVBoxLayout;
  counts->setSpacing(0);
  counts->addWidget(take(RzPanel_Totals, true));
  counts->addWidget(take(RzPanel_Counts, true));
  bottom->addLayout(counts);
  column->addLayout(bottom);
  setFrameStyle(QFrame::NoFrame);
  // The floating panels stay on the page and open over the frame.
  Grid->installEventFilter(this);
  // Grid_Initialize left the frame hidden at 2 x 2, and the controls it has just taken back would
  // stay out of sight with it.
  show();
  // Laid out now, so that each later resize of the frame places the grid at once.
  column->activate();
  // The row count from before was for the old height; now that the layout has run, the grid has
  // the height its box gives it.
  PageRowsFor(Grid->height());
}

// Scales from the sizes kept at the set-up instead of the current ones, so repeated resizes do not
// drift. A panel of 260 x 20 with ratios of 1.5 and 1.25 becomes 390 x 25, and no side falls below
// 1.
void TFrKavoGrid::SizeBottomRow(double wr, double hr) {
  QWidget* row[] = {KavoGrid_RzBitBtn_Tools, RzPanel_Totals, RzPanel_Counts};
  for (int i = 0; i < 3; ++i)
    row[i]->setFixedSize(std::max(1, KavoRound(design_row_[i].width() * wr)),
                         std::max(1, KavoRound(design_row_[i].height() * hr)));
}

bool TFrKavoGrid::eventFilter(QObject* o, QEvent* e) {
  if (follows_box_ && o == Grid && e->type() == QEvent::Resize) {
    // Most steps of a drag leave the number of whole rows unchanged, and PageRowsFor would put the
    // scroll bar back to the first record each time.
    if (PageRowsAt(Grid->height()) != Grid->PageRows) PageRowsFor(Grid->height());
    return QFrame::eventFilter(o, e);
  }
  bool header = o == Grid->horizontalHeader()->viewport();
  if (o != Grid->viewport() && !header) return QFrame::eventFilter(o, e);
  // The header and the cells have viewports with origins of their own. Mapping both to the grid
  // gives the handlers one coordinate system, in which the header row is included.
  auto toGrid = [&](QPointF p) { return static_cast<QWidget*>(o)->mapTo(Grid, p.toPoint()); };
  switch (e->type()) {
    case QEvent::MouseButtonPress: {
      auto* me = static_cast<QMouseEvent*>(e);
      QPoint p = toGrid(me->position());
      // The press is reported and then passed on, so the grid still does its own selecting and the
      // header its own dragging; the same holds for moves.
      GridMouseDown(me->button(), me->buttons(), p.x(), p.y());
      break;
    }
    case QEvent::MouseMove: {
      auto* me = static_cast<QMouseEvent*>(e);
      QPoint p = toGrid(me->position());
      GridMouseMove(me->buttons(), p.x(), p.y());
      break;
    }
    case QEvent::Wheel: {
      auto* we = static_cast<QWheelEvent*>(e);
      bool handled = false;
      QPoint p = toGrid(we->position());
      // A purely sideways turn has a y of 0 and calls neither handler. Returning true when a
      // handler took the event keeps the grid from scrolling a second time by itself.
      if (we->angleDelta().y() < 0) GridMouseWheelDown(we->modifiers(), p, handled);
      else if (we->angleDelta().y() > 0) GridMouseWheelUp(we->modifiers(), p, handled);
      if (handled) return true;
      break;
    }
    default: break;
  }
  return QFrame::eventFilter(o, e);
}
