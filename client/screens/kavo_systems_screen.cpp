// The all-systems screen (pages 1 "Systems : Basic" and 2 "Systems : Detail").
#include "client/screens/kavo_systems_screen.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>
#include <cmath>

#include "client/main/kavo_form.h"
#include "client/net/kavo_lib.h"
#include "client/net/kavo_util.h"

// Turns widgets the form already made into the two Systems pages: a grid of systems with mark
// pictures and busy bars, and a clipped panel moved by a scroll bar. Installing creates the
// screen, lays the widgets out once and hands a mark-column callback to the form. Mouse input on
// the grid then splits: a left press in column 0 toggles a system's mark through the event filter,
// while a click in columns 1 or 2 asks the form to switch systems. The grid's cell text and the
// form's Probe_Info rows share one row index, and the mark toggle changes both together.
static void KavoSystemsResources() { Q_INIT_RESOURCE(kavo_systems); }

// The text is cut to a whole percentage first and then scaled: a 60 pixel cell with "37.9" gives
// 37, then 22.2, so 22 pixels. With 50 pixels and "25" the 12.5 becomes 12. Values above 100 fill
// the cell, and text that is no number gives no bar.
int KavoBusyBarWidth(int cell_width, const QString& busy_text) {
  bool ok = false;
  const double busy = std::trunc(busy_text.trimmed().toDouble(&ok));
  if (!ok || !std::isfinite(busy) || busy <= 0 || cell_width <= 0) return 0;
  const double w = std::nearbyint(cell_width * std::min(busy, 100.0) / 100.0);  // halves to even
  return std::clamp(int(w), 0, cell_width);
}

// Walks from the bottom up, because removing a row shifts only the rows below it, which have been
// checked already. With matches in rows 2 and 3, row 3 goes first and row 2 keeps its number. An
// empty prefix matches every row from first_row on.
int KavoDeleteRowsByPrefix(int first_row, int row_count, const QString& prefix,
                           const std::function<QString(int)>& id, const std::function<void(int)>& remove) {
  int n = 0;
  for (int r = row_count - 1; r >= first_row; --r)
    if (id(r).startsWith(prefix)) {
      remove(r);
      ++n;
    }
  return n;
}

namespace {

// Column 0's mark pictures and column 6's busy bar over the cells the grid drew.
class AsCellPainter : public QStyledItemDelegate {
 public:
  AsCellPainter(TForm_KAVO& f, QObject* parent) : QStyledItemDelegate(parent), f_(f) {}
  void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QStyleOptionViewItem o = option;
    // Selected cells in the button face with grey text.
    if (o.state & QStyle::State_Selected) {
      // With the flag cleared, the base delegate does not draw its own highlight over this fill.
      o.state &= ~QStyle::State_Selected;
      p->fillRect(o.rect, o.palette.color(QPalette::Button));
      o.palette.setColor(QPalette::Text, Qt::gray);
    }
    const int col = index.column(), row = index.row();
    if (col == 0) {
      const bool marked = index.data().toString().trimmed() == "X";
      p->drawPixmap(o.rect, TKavoSystemsScreen::Picture(marked));
      // Returning before the base paint keeps the letter "X" itself from being drawn.
      return;
    }
    QStyledItemDelegate::paint(p, o, index);
    // The bar goes on after the base paint, so it lies on top of the cell. Row 0 holds no system,
    // and the kRows limit keeps the Probe_Info index in range.
    if (col == 6 && row > 0 && row < TKavoProber::kRows) {
      const QString busy = f_.Probe_Info[row].Busy;
      const int w = KavoBusyBarWidth(o.rect.width(), busy);
      if (w > 0) {
        // A positive width means the text has already parsed. This number is not capped: "250"
        // fills the cell but reaches the colour choice as 250.
        const int b = int(std::trunc(busy.trimmed().toDouble()));
        p->fillRect(QRect(o.rect.left(), o.rect.top(), w, o.rect.height()), UT_ColorToQColor(UT_GetBusyColor(b)));
      }
    }
  }

 private:
  TForm_KAVO& f_;
};

// Makes a missing item on demand, read-only, and gives it to the table, which then owns it. Text()
// below only reads, so a missing item counts as empty there.
QTableWidgetItem* Cell(QTableWidget* g, int r, int c) {
  QTableWidgetItem* it = g->item(r, c);
  if (!it) {
    it = new QTableWidgetItem;
    it->setFlags(it->flags() & ~Qt::ItemIsEditable);
    g->setItem(r, c, it);
  }
  return it;
}

QString Text(QTableWidget* g, int r, int c) {
  QTableWidgetItem* it = g->item(r, c);
  return it ? it->text() : QString();
}

}  // namespace

TKavoSystemsScreen::TKavoSystemsScreen(TForm_KAVO& form, QObject* parent) : QObject(parent), f_(form) {
  setObjectName("KavoSystemsScreen");
  // The pictures must be registered before the first call of Picture(), whose static pixmaps load
  // once and would stay empty.
  KavoSystemsResources();
}

QPixmap TKavoSystemsScreen::Picture(bool selected) {
  static const QPixmap on(":/kavo/systems/SELECTED.xpm"), off(":/kavo/systems/CLEARED.xpm");
  return selected ? on : off;
}

// Does nothing to the layout unless each required widget exists. The pointers are stored before
// that check, so the handlers still test the ones they use.
void TKavoSystemsScreen::Create(QWidget*) {
  AS_StringAlignGrid = f_.AS_StringAlignGrid;
  AS_RzPanel_Systems = f_.AS_RzPanel_Systems;
  AS_Panel_Movable = f_.AS_Panel_Movable;
  AS_ScrollBar = f_.AS_ScrollBar;
  AS_Panel_TProc = f_.AS_Panel_TProc;
  AS_RzButton_Connect = f_.AS_RzButton_Connect;
  AS_RzPanel_Connect = f_.AS_RzPanel_Connect;
  Main_TabSheet_Systems = f_.Main_TabSheet_Systems;
  QWidget* basic = f_.Systems_TabSheet_Basic;
  QWidget* detail = f_.Systems_TabSheet_Detail;
  QTabWidget* pc = f_.Systems_PageControl;
  if (!AS_StringAlignGrid || !AS_RzPanel_Systems || !AS_Panel_Movable || !AS_ScrollBar || !AS_Panel_TProc ||
      !AS_RzButton_Connect || !AS_RzPanel_Connect || !basic || !detail || !pc)
    return;

  // The pages' own contents in place of the placeholder lists.
  auto page = [](QWidget* sheet, const QString& name) {
    // Runs before the new page is made, so the page is not hidden with the old children. They are
    // hidden, not deleted.
    for (QWidget* w : sheet->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) w->hide();
    auto* p = new QWidget(sheet);
    p->setObjectName(name);
    QLayout* l = sheet->layout();
    if (!l) l = new QVBoxLayout(sheet);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(p);
    p->show();
    return p;
  };
  QWidget* basic_page = page(basic, "AS_Page_Basic");
  QWidget* detail_page = page(detail, "AS_Page_Detail");

  // Basic: the grid, placed by the window's layout rules.
  QTableWidget* g = AS_StringAlignGrid;
  // setParent hides a widget, which is why the grid and the other moved widgets get an explicit
  // show() afterwards.
  g->setParent(basic_page);
  g->setGeometry(0, 0, 769, 378);
  g->horizontalHeader()->hide();
  g->verticalHeader()->hide();
  g->verticalHeader()->setDefaultSectionSize(18);
  g->setEditTriggers(QAbstractItemView::NoEditTriggers);
  g->setSelectionMode(QAbstractItemView::SingleSelection);
  g->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  g->setToolTip(QString());
  g->setItemDelegate(new AsCellPainter(f_, g));
  g->viewport()->setMouseTracking(true);
  // An item view receives its mouse events on the viewport, so a filter on the grid itself would
  // miss them.
  g->viewport()->installEventFilter(this);
  g->setEnabled(false);  // until the monitored system's first figures
  g->show();
  connect(g, &QTableWidget::cellClicked, this, [this] { AS_StringAlignGridClick(); });

  // Detail: the movable panel of frames in its clipping panel, the scroll bar beside it.
  AS_RzPanel_Systems->setParent(detail_page);
  AS_RzPanel_Systems->setGeometry(0, 0, 769, 378);
  if (auto* l = qobject_cast<QLabel*>(AS_RzPanel_Systems)) l->setFrameShape(QFrame::NoFrame);
  AS_Panel_Movable->setParent(AS_RzPanel_Systems);
  if (auto* l = qobject_cast<QLabel*>(AS_Panel_Movable)) l->setFrameShape(QFrame::NoFrame);
  // 753 is the 769 pixel panel less the 16 pixel scroll bar.
  AS_Panel_Movable->setGeometry(0, 0, 753, AS_Panel_Movable->height());
  AS_ScrollBar->setParent(AS_RzPanel_Systems);
  AS_ScrollBar->setGeometry(753, 0, 16, 378);
  AS_ScrollBar->setRange(0, 96);
  AS_ScrollBar->setPageStep(96);
  AS_ScrollBar->setToolTip(QString());
  connect(AS_ScrollBar, &QScrollBar::valueChanged, this, [this](int v) { AS_ScrollBarChange(v); });
  for (QWidget* w : {AS_RzPanel_Systems, AS_Panel_Movable, static_cast<QWidget*>(AS_ScrollBar)}) w->show();

  // The top-process panel: a title line and six lines of CPU,PIN, process,
  // object, busy and priority, shown over the frames while a bar is held.
  AS_Panel_TProc->setParent(AS_RzPanel_Systems);
  AS_Panel_TProc->setToolTip(QString());
  AS_Panel_TProc->setAutoFillBackground(true);
  AS_Panel_TProc->resize(380, 150);
  QLabel* title = f_.AS_Panel_TProc_CPU;
  if (title) {
    title->setParent(AS_Panel_TProc);
    title->setGeometry(4, 4, 372, 18);
    title->setFrameShape(QFrame::NoFrame);
    title->setToolTip(QString());
    title->show();
  }
  const char* const columns[] = {"CpuPin", "Process", "Object", "Busy", "Pri"};
  const int widths[] = {70, 90, 90, 60, 50};
  for (int k = 0; k < 6; ++k) {
    int x = 4;
    for (int c = 0; c < 5; ++c) {
      auto* l = f_.C<QLabel>(QString("AS_Panel_TProc%1%2").arg(columns[c]).arg(k, 2, 10, QChar('0')));
      if (!l) continue;
      l->setParent(AS_Panel_TProc);
      // Columns start at x 4, 74, 164, 254 and 314 when each label exists. The last line, k = 5,
      // starts at y 126 and ends at 144, inside the 150 pixel panel.
      l->setGeometry(x, 26 + k * 20, widths[c] - 2, 18);
      l->setToolTip(QString());
      l->setText(QString());
      l->show();
      x += widths[c];
    }
  }
  AS_Panel_TProc->hide();

  // The Request button and its lamp beside the Systems tabs, for both pages.
  auto* corner = new QWidget(pc);
  corner->setObjectName("AS_Panel_Request");
  auto* cl = new QHBoxLayout(corner);
  cl->setContentsMargins(2, 0, 2, 0);
  AS_RzButton_Connect->setParent(corner);
  AS_RzPanel_Connect->setParent(corner);
  AS_RzPanel_Connect->setFixedSize(14, 14);
  AS_RzPanel_Connect->setToolTip("Dark Green = currently active / Maroon = currently not active");
  cl->addWidget(AS_RzButton_Connect);
  cl->addWidget(AS_RzPanel_Connect);
  pc->setCornerWidget(corner, Qt::TopRightCorner);
  corner->show();
  AS_RzButton_Connect->hide();
  AS_RzPanel_Connect->hide();
}

bool TKavoSystemsScreen::eventFilter(QObject* o, QEvent* e) {
  // A disabled grid (during a change of system) takes no clicks.
  if (AS_StringAlignGrid && o == AS_StringAlignGrid->viewport() && AS_StringAlignGrid->isEnabled()) {
    if (e->type() == QEvent::MouseMove) {
      AS_StringAlignGridMouseMove(static_cast<QMouseEvent*>(e)->position().toPoint());
    } else if (e->type() == QEvent::MouseButtonPress) {
      auto* m = static_cast<QMouseEvent*>(e);
      const QModelIndex i = AS_StringAlignGrid->indexAt(m->position().toPoint());
      if (m->button() == Qt::LeftButton && i.isValid() && i.column() == 0 && i.row() >= 1) {
        AS_StringAlignGridFixedRowClick(i.row());
        return true;  // the fixed column takes no current cell
      }
    }
  }
  return QObject::eventFilter(o, e);
}

// Toggles the mark of one system, from a mouse press or from the form's AS_MarkColumnClick.
// Heading, blank and out-of-range rows are ignored, as is everything while G_Probe_Pos is 0.
void TKavoSystemsScreen::AS_StringAlignGridFixedRowClick(int row) {
  QTableWidget* g = AS_StringAlignGrid;
  TKavoProber& pr = *f_.Prober;
  if (!g || pr.G_Probe_Pos == 0 || row < 1 || row >= g->rowCount() || row >= TKavoProber::kRows) return;
  if (Text(g, row, 1).trimmed().isEmpty()) return;
  Probe_Info_def& p = f_.Probe_Info[row];
  if (Text(g, row, 0) == "X") {
    for (int c : {0, 4, 5, 6, 7}) Cell(g, row, c)->setText(QString());
    for (int c = 1; c < 8; ++c) Cell(g, row, c)->setForeground(Qt::gray);
    p.Probe = false;
    // The painter takes the bar from Probe_Info and not from the cell, so blanking column 6 alone
    // would leave the bar standing.
    p.Busy = "0";
    if (f_.G_Expand_Loaded && !p.Current) {
      // The current system is spared, since its connection is not only a probe. The closing
      // underscore of the key matters: a prefix ending in "_12_" does not match rows of number
      // 123.
      pr.KavoSocket_Probe_Close(row);
      // Its probed rows are keyed by its network and Expand number.
      if (Delete_Expand_Rows && p.ExpNode >= 0)
        Delete_Expand_Rows(p.ExpName1.trimmed() + "_" + QString::number(p.ExpNode) + "_");
    }
  } else {
    Cell(g, row, 0)->setText("X");
    p.Probe = true;
    if (!p.Current) p.ExpSent = p.EDLSent = p.EDPSent = p.EDSSent = p.EMCSent = false;
  }
  // Changes in Probe_Info are not announced by the table's model, so the repaint is asked for
  // here.
  g->viewport()->update();
  UT_Set_AS_Caption();
  f_.Systems_Detail_Build();
}

void TKavoSystemsScreen::UT_Set_AS_Caption() {
  QTableWidget* g = AS_StringAlignGrid;
  if (!g) return;
  bool marked = false;
  // The comparison binds tighter than |=, so one marked row is enough to set the flag.
  for (int r = 1; r < g->rowCount(); ++r) marked |= Text(g, r, 0) == "X";
  if (Main_TabSheet_Systems && Main_TabSheet_Systems->parentWidget())
    if (auto* t = qobject_cast<QTabWidget*>(Main_TabSheet_Systems->parentWidget()->parentWidget()))
      if (int i = t->indexOf(Main_TabSheet_Systems); i >= 0) t->setTabText(i, marked ? "*Systems" : "Systems");
  if (AS_RzButton_Connect) AS_RzButton_Connect->setEnabled(marked);
}

// Switches to the clicked system, using the address text in column 2. The main socket's own host
// and port cause no switch, and a port that is not a number from 1 to 65535 is dropped.
void TKavoSystemsScreen::AS_StringAlignGridClick() {
  QTableWidget* g = AS_StringAlignGrid;
  if (!g) return;
  const int r = g->currentRow(), c = g->currentColumn();
  if (r < 1 || (c != 1 && c != 2)) return;
  const QString ap = Text(g, r, 2).trimmed();
  TKavoSocket& s = f_.G_Main_Socket();
  if (ap == s.HostAddr() + ":" + QString::number(s.HostPort())) return;
  QString addr, port_text;
  LB_Breakdown_AddrPort(ap, &addr, &port_text);
  bool ok = false;
  const int port = port_text.trimmed().toInt(&ok);
  if (!ok || port <= 0 || port > 65535) return;
  f_.Switch_AS_System(Text(g, r, 1).trimmed(), addr, port);
}

void TKavoSystemsScreen::AS_StringAlignGridMouseMove(const QPoint& pos) {
  QTableWidget* g = AS_StringAlignGrid;
  if (!g) return;
  const QModelIndex i = g->indexAt(pos);
  if (!i.isValid()) return;
  const bool hand = i.row() >= 1 && (i.column() == 0 || i.column() == 1);
  g->viewport()->setCursor(hand ? Qt::PointingHandCursor : Qt::ArrowCursor);
  g->setProperty("kavoCursor", hand ? 6 : 0);
}

// Scrolling down moves the panel up inside its clipping parent: position 96 puts its top at -96.
void TKavoSystemsScreen::AS_ScrollBarChange(int position) {
  if (AS_Panel_Movable) AS_Panel_Movable->move(AS_Panel_Movable->x(), 0 - position);
}

// The form is the parent and deletes the screen, so the caller must not. Create runs before the
// form is given the screen.
TKavoSystemsScreen* KavoSystemsScreen_Install(TForm_KAVO& form) {
  auto* s = new TKavoSystemsScreen(form, &form);
  s->Create(nullptr);
  form.InstallScreen("Systems", s);
  // A renamed system leaves the all-systems display through the mark column.
  form.AS_MarkColumnClick = [s](int row) { s->AS_StringAlignGridFixedRowClick(row); };
  return s;
}
