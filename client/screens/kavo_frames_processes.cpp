// The Processes page's frame (TFrProcesses): the busiest-process grids with
// their histogram cells and the "None Found" labels.

#include "client/screens/kavo_frames.h"

#include <QButtonGroup>
#include <algorithm>
#include <vector>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QVBoxLayout>
#include <qcustomplot.h>

// ------------------------------------------------------------ processes page

namespace {

// Column 14 of the Top Processes grid: a bar of the busy text in column 13.
class TKavoHistogramDelegate : public QStyledItemDelegate {
 public:
  // The frame is also the delegate's parent, so it deletes the delegate and f_ stays valid for the
  // delegate's life.
  TKavoHistogramDelegate(TFrProcesses* f) : QStyledItemDelegate(f), f_(f) {}
  void paint(QPainter* p, const QStyleOptionViewItem& opt, const QModelIndex& ix) const override {
    // The normal cell is painted first, so the bar lies on top of its background and text.
    QStyledItemDelegate::paint(p, opt, ix);
    if (ix.column() != 14) return;
    // A cell that was never given an item returns null, and such a row gets no bar.
    QTableWidgetItem* busy = f_->TP_StringAlignGrid->item(ix.row(), 13);
    if (!busy) return;
    bool ok = false;
    double d = busy->text().trimmed().toDouble(&ok);
    // Text that is not a number counts as 0 and fractions are cut off, so "47.8" draws as 47 and
    // "0.9" draws nothing.
    int b = ok ? int(d) : 0;
    if (b <= 0) return;
    // The cell's full width stands for 100 percent: busy 45 in a cell 135 wide is 60.75, rounded
    // to 61 pixels.
    int w = int(std::nearbyint(double(b) * opt.rect.width() / 100.0));
    QColor c = f_->BusyColor ? f_->BusyColor(b) : QColor(Qt::green);
    p->fillRect(QRect(opt.rect.left(), opt.rect.top(), w, opt.rect.height()), c);
  }

 private:
  TFrProcesses* f_;
};

QTableWidget* Grid(const QString& name, QWidget* parent, const QStringList& heads, const QList<int>& widths) {
  // The column count comes from the headings. A shorter list of widths leaves the remaining
  // columns at the default width.
  auto* t = new QTableWidget(40, int(heads.size()), parent);
  t->setObjectName(name);
  t->setHorizontalHeaderLabels(heads);
  t->verticalHeader()->hide();
  t->verticalHeader()->setDefaultSectionSize(18);
  t->setEditTriggers(QAbstractItemView::NoEditTriggers);
  t->setSelectionMode(QAbstractItemView::NoSelection);
  for (int i = 0; i < widths.size(); ++i) t->setColumnWidth(i, widths[i]);
  return t;
}

// The label is a child of the grid but in no layout, so it floats over the rows and the caller has
// to set its geometry. It starts hidden.
QLabel* NotFound(const QString& name, QWidget* parent) {
  auto* l = new QLabel("None Found", parent);
  l->setObjectName(name);
  l->setToolTip("No records found that match the selection criteria");
  l->setAlignment(Qt::AlignCenter);
  l->setFrameShape(QFrame::Box);
  l->hide();
  return l;
}

}  // namespace

TFrProcesses::TFrProcesses(QWidget* parent) : QWidget(parent) {
  setObjectName("FrProcesses_TP");
  auto* v = new QVBoxLayout(this);
  TP_Page = new QWidget(this);
  TP_Page->setObjectName("TP_Page");
  LP_Page = new QWidget(this);
  LP_Page->setObjectName("LP_Page");
  v->addWidget(TP_Page);
  v->addWidget(LP_Page);
  // Top Processes.
  auto* tv = new QVBoxLayout(TP_Page);
  auto* cpus = new QHBoxLayout;
  cpus->setSpacing(0);  // 18 choices and the lamp in the first-use width, each caption whole
  // The CPU and type buttons share the parent TP_Page, and radio buttons under one parent exclude
  // each other by default. Separate groups keep a choice of type from clearing the choice of CPU.
  auto* cpu_group = new QButtonGroup(this);
  for (int i = 0; i < 18; ++i) {
    QString cap = i < 16 ? QString::number(i) : i == 16 ? "ALL" : "Busiest";
    auto* r = new QRadioButton(cap, TP_Page);
    r->setObjectName(i < 16 ? QString::asprintf("TP_RadioButton_%02d", i)
                            : QString(i == 16 ? "TP_RadioButton_All" : "TP_RadioButton_Busiest"));
    r->setToolTip(i < 16 ? QString("CPU %1 only").arg(i) : i == 16 ? "All CPU's" : "Only busiest CPU");
    // The same number serves as array index, group id and Tag: 0 to 15 for a CPU, 16 for ALL, 17
    // for Busiest.
    r->setProperty("Tag", i);
    cpu_group->addButton(r, i);
    TP_RadioButton[size_t(i)] = r;
    cpus->addWidget(r);
  }
  TP_RadioButton[16]->setChecked(true);
  TP_Panel_Out = new QLabel(TP_Page);
  TP_Panel_Out->setObjectName("TP_Panel_Out");
  TP_Panel_Out->setToolTip("This will display green if any Top Process I/O are outstanding");
  TP_Panel_Out->setFixedSize(14, 14);
  TP_Panel_Out->setFrameShape(QFrame::Box);
  cpus->addWidget(TP_Panel_Out);
  tv->addLayout(cpus);
  auto* types = new QHBoxLayout;
  auto* type_group = new QButtonGroup(this);
  // Entry 0 is only a filler, so that the index here, the group id and the position in TP_Type
  // agree from 1 to 7.
  const char* tnames[] = {"", "TP_RadioButton_Type", "TP_RadioButton_ProcessOnly", "TP_RadioButton_DiskOnly",
                          "TP_RadioButton_TapeOnly", "TP_RadioButton_PriChange", "TP_RadioButton_InInspect",
                          "TP_RadioButton_Suspended"};
  const char* tcaps[] = {"", "Everything", "Process Only", "Disk Only", "Tape Only", "Priority Changing", "In Inspect",
                         "Suspended"};
  for (int i = 1; i <= 7; ++i) {
    auto* r = new QRadioButton(tcaps[i], TP_Page);
    r->setObjectName(tnames[i]);
    type_group->addButton(r, i);
    TP_Type[size_t(i)] = r;
    types->addWidget(r);
  }
  tv->addLayout(types);
  // The histogram delegate relies on the order of these columns: it reads column 13 and paints in
  // column 14. A column inserted before them means changing both numbers there.
  TP_StringAlignGrid = Grid("TP_StringAlignGrid", TP_Page,
                            {"Cpu.Pin", "Process", "UserID", "B", "IPri", "CPri", "PT", "P", "F", "R", "I", "Mem",
                             "Object", "Busy%", "Busy Histogram            ", "Home Terminal", "Ancestor", "Login Name"},
                            {59, 68, 50, 12, 30, 30, 18, 12, 12, 12, 12, 40, 198, 45, 135, 115, 110, 150});
  // The delegate serves the whole grid and limits itself to column 14. The view does not take
  // ownership of it, hence the frame as its parent.
  TP_StringAlignGrid->setItemDelegate(new TKavoHistogramDelegate(this));
  tv->addWidget(TP_StringAlignGrid);
  TP_RzPanel_NotFound = NotFound("TP_RzPanel_NotFound", TP_StringAlignGrid);
  TP_RzPanel_NotFound->setGeometry(200, 60, 200, 30);

  // Last Start/Stop.
  const QStringList lp_heads = {"Date/Time", "CPU,Pin", "Process", "B", "Pri", "PT", "Object", "UserID", "Ancestor",
                                "HomeTerm"};
  // LP_Page gets no layout, so the two group boxes do not follow its size by themselves;
  // OnLpResize is the hook for placing them again.
  LP_GroupBox_Start = new QGroupBox("Last Processes STARTED", LP_Page);
  LP_GroupBox_Start->setObjectName("LP_GroupBox_Start");
  LP_GroupBox_Stop = new QGroupBox("Last Processes STOPPED", LP_Page);
  LP_GroupBox_Stop->setObjectName("LP_GroupBox_Stop");
  LP_StringAlignGrid_Start = Grid("LP_StringAlignGrid_Start", LP_GroupBox_Start, lp_heads,
                                  {86, 52, 60, 17, 32, 18, 72, 42, 75, 64});
  LP_StringAlignGrid_Stop = Grid("LP_StringAlignGrid_Stop", LP_GroupBox_Stop, lp_heads,
                                 {86, 52, 60, 17, 32, 16, 72, 42, 75, 64});
  (new QVBoxLayout(LP_GroupBox_Start))->addWidget(LP_StringAlignGrid_Start);
  (new QVBoxLayout(LP_GroupBox_Stop))->addWidget(LP_StringAlignGrid_Stop);
  // The page's resize events go to the page and not to this frame, so a filter is needed to see
  // them.
  LP_Page->installEventFilter(this);
  LP_Start_RzPanel_NotFound = NotFound("LP_Start_RzPanel_NotFound", LP_StringAlignGrid_Start);
  LP_Start_RzPanel_NotFound->setGeometry(100, 40, 200, 30);
  LP_Stop_RzPanel_NotFound = NotFound("LP_Stop_RzPanel_NotFound", LP_StringAlignGrid_Stop);
  LP_Stop_RzPanel_NotFound->setGeometry(100, 40, 200, 30);
  LP_PopupMenu = new QMenu(this);
  LP_PopupMenu->setObjectName("LP_PopupMenu");
}

bool TFrProcesses::eventFilter(QObject* o, QEvent* e) {
  // The handler is told but the event is not consumed, so the page still handles its own resize.
  if (o == LP_Page && e->type() == QEvent::Resize && OnLpResize) OnLpResize();
  return QWidget::eventFilter(o, e);
}
