// The CPU pages' frame (TFrCpus): the value labels of the three CPU pages
// (status, memory, process tables), their columns and headings.

#include "client/screens/kavo_frames.h"
#include "client/screens/kavo_cursors.h"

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

// ------------------------------------------------------------ CPU pages

namespace {
// Stems of the widgets' object names, indexed by slot number. Slots 0 to 16 belong to the status
// page, 17 to 28 to the memory page and 29 to 42 to the process tables. kCpuHeads and the numbers
// in kCpuColumns share this index, so an entry put in the middle shifts them too, along with the
// literal slots used in the constructor (9, 12 to 15, 17, 29).
const char* const kCpuSlots[43] = {
    "CS_RzLabel_Cpu",  "CS_RzLabel_Type",  "CS_RzLabel_Idle",   "CS_RzLabel_Intr",  "CS_RzLabel_Send",
    "CS_RzLabel_Ovhd", "CS_RzLabel_PCreate", "CS_RzLabel_PDelete", "CS_RzLabel_FreeCID", "CS_Gauge",
    "CS_RzLabel_CQ",   "CS_RzLabel_MQ",    "CS_RzLabel_TIO",    "CS_RzLabel_IO",    "CS_RzLabel_Cache",
    "CS_RzLabel_C",    "CS_RzLabel_CQL",   "MD_RzLabel_Cpu",    "MD_RzLabel_Phy",   "MD_RzLabel_Swap",
    "MD_RzLabel_Free", "MD_RzLabel_CL",    "MD_RzLabel_MLD",    "MD_RzLabel_MLA",   "MD_RzLabel_PF",
    "MD_RzLabel_CE",   "MD_RzLabel_UCE",   "MD_RzLabel_MP",     "MD_RzLabel_MQL",   "PT_RzLabel_Cpu",
    "PT_RzLabel_T",    "PT_RzLabel_LC",    "PT_RzLabel_LH",     "PT_RzLabel_LF",    "PT_RzLabel_LFail",
    "PT_RzLabel_HC",   "PT_RzLabel_HH",    "PT_RzLabel_HF",     "PT_RzLabel_HFail", "PT_RzLabel_TC",
    "PT_RzLabel_TH",   "PT_RzLabel_TF",    "PT_RzLabel_TFail"};
}  // namespace

// A slot outside 0 to 42 gives an empty string, not null, so the result can be turned into a
// QString without a check.
const char* TFrCpus::SlotName(int slot) { return slot >= 0 && slot < 43 ? kCpuSlots[slot] : ""; }

namespace {

// The columns of each page in their order (slot numbers) and their headings.
const std::vector<int> kCpuColumns[3] = {{0, 1, 2, 3, 4, 5, 9, 10, 11, 16, 13, 14, 15, 12, 6, 7, 8},
                                         {17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28},
                                         {29, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39, 40, 41, 42}};
// Indexed by slot, not by column: "Busy" is entry 9 although it stands in column 6 of its page.
const char* const kCpuHeads[43] = {
    "CPU",          "Type",          "Idle\n%",       "Intr\n%",       "Send\n%",      "Ovhd\n%",
    "Created",      "Deleted",       "Free\nCIDs",    "Busy",          "CQ",           "MQ",
    "Total\nI/O",   "Phys\nI/O",     "Cache\nI/O",    "Cache\n%",      "CQL",          "CPU",
    "Physical",     "Swap-\nable",   "Free",          "Locked",        "Max\nLocked",  "Lock-\nable",
    "Page\nFaults", "Corr\nErrors",  "Uncorr\nErrors", "Mem\nPressure", "Mem\nQueue",   "CPU",
    "Total\nPCBs",  "Low\nCurrent",  "Low\nHighest",  "Low\nFree",     "Low\nFailed",  "High\nCurrent",
    "High\nHighest", "High\nFree",   "High\nFailed",  "TLE\nCurrent",  "TLE\nHighest", "TLE\nConfig",
    "TLE\nFailed"};

TKavoSteadyLabel* ValueLabel(QWidget* parent, const QString& name) {
  auto* l = new TKavoSteadyLabel(parent);
  l->setObjectName(name);
  // Plain text keeps a value containing markup characters from being parsed as rich text.
  l->setTextFormat(Qt::PlainText);
  l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  // A child widget does not paint its own background by default; with this the label fills it from
  // its palette.
  l->setAutoFillBackground(true);
  l->setMargin(1);
  return l;
}

}  // namespace

TFrCpus::TFrCpus(QWidget* parent) : QWidget(parent) {
  setObjectName("FrCpus_");
  auto* v = new QVBoxLayout(this);
  QWidget* pages[3];
  const char* sheet[3] = {"FrCpus_CS", "FrCpus_MD", "FrCpus_PT"};
  QGridLayout* grids[3];
  for (int p = 0; p < 3; ++p) {
    pages[p] = new QWidget(this);
    pages[p]->setObjectName(sheet[p]);
    // The grid is installed as the page's own layout, which is how the totals code further down
    // gets it back through layout().
    grids[p] = new TKavoSteadyGridLayout(pages[p]);
    grids[p]->setHorizontalSpacing(4);
    grids[p]->setVerticalSpacing(1);
    v->addWidget(pages[p]);
  }
  Cpus_TabSheet_CS = pages[0];
  Cpus_TabSheet_MD = pages[1];
  Cpus_TabSheet_PT = pages[2];
  for (int p = 0; p < 3; ++p) {
    const std::vector<int>& cols = kCpuColumns[p];
    for (int col = 0; col < int(cols.size()); ++col) {
      // Column and slot differ once the order departs from the numbering: on the first page column
      // 6 holds slot 9 and column 13 holds slot 12.
      const int s = cols[size_t(col)];
      // Headings stand right-aligned over right-aligned values (the gauge's centred).
      auto* head = new QLabel(kCpuHeads[s], pages[p]);
      head->setObjectName(QString(kCpuSlots[s]) + "_Head");
      head->setAlignment((s == 9 ? Qt::AlignHCenter : Qt::AlignRight) | Qt::AlignBottom);
      QFont bold = head->font();
      bold.setBold(true);
      head->setFont(bold);
      grids[p]->addWidget(head, 0, col);
      // The gauge gets three shares of spare width, the CPU number columns (slots 0, 17 and 29)
      // one and the other columns two.
      grids[p]->setColumnStretch(col, s == 9 ? 3 : (s == 0 || s == 17 || s == 29) ? 1 : 2);
      for (int c = 0; c < 16; ++c) {
        QWidget* w;
        // The CPU number is padded to two digits, as in CS_RzLabel_TIO07, because eventFilter
        // reads the CPU back from the last two characters of the name.
        QString n = QString(kCpuSlots[s]) + QString::asprintf("%02d", c);
        if (s == 9) {
          auto* g = new QProgressBar(pages[p]);
          g->setRange(0, 100);
          g->setObjectName(n);
          g->setMaximumHeight(18);
          w = g;
        } else {
          QLabel* l = ValueLabel(pages[p], n);
          // The CPU number columns are constant, so their text is set once here.
          if (s == 0 || s == 17 || s == 29) l->setText(QString::number(c));
          w = l;
        }
        // Cells of all sixteen CPUs start hidden while headings and totals do not, so a cell must
        // be shown explicitly before its value can be seen.
        w->hide();
        Slots[size_t(c)][size_t(s)] = w;
        // Row 0 is the heading and CPU c sits in row c + 1, so CPU 15 ends at row 16. That leaves
        // row 17 for the totals and row 18 for the stretch.
        grids[p]->addWidget(w, 1 + c, col);
      }
    }
    // Every row at its own height, the free space below the last.
    grids[p]->setRowStretch(18, 1);
  }
  // The "All" row of the CPU Summary and the totals of the PCBs/TLEs.
  auto total = [this](int page, const QString& name, int slot) {
    // The page must be 0 or 2. With 1 the label would land on the PT sheet while its column came
    // from the memory page's list.
    TKavoSteadyLabel* l = ValueLabel(page == 0 ? Cpus_TabSheet_CS : Cpus_TabSheet_PT, name);
    QFont bold = l->font();
    bold.setBold(true);
    l->setFont(bold);
    const std::vector<int>& cols = kCpuColumns[page];
    // Turns the slot into its column, for example slot 6 on page 0 into column 14. The slot has to
    // be in that page's list, otherwise the result is one column past the last.
    const int col = int(std::find(cols.begin(), cols.end(), slot) - cols.begin());
    static_cast<QGridLayout*>((page == 0 ? Cpus_TabSheet_CS : Cpus_TabSheet_PT)->layout())->addWidget(l, 17, col);
    Totals.insert(name, l);
    return l;
  };
  total(0, "CS_RzLabel_CpuAll", 0)->setText("All");
  total(0, "CS_RzLabel_Idle16", 2);
  total(0, "CS_RzLabel_Intr16", 3);
  total(0, "CS_RzLabel_Send16", 4);
  total(0, "CS_RzLabel_Ovhd16", 5);
  total(0, "CS_RzLabel_PCreate16", 6);
  total(0, "CS_RzLabel_PDelete16", 7);
  CS_Gauge16 = new QProgressBar(Cpus_TabSheet_CS);
  CS_Gauge16->setObjectName("CS_Gauge16");
  CS_Gauge16->setRange(0, 100);
  CS_Gauge16->setValue(0);
  CS_Gauge16->setMaximumHeight(18);
  // Column 6 is where slot 9 stands in kCpuColumns[0]. The number is fixed here, so it has to
  // follow if that order changes.
  static_cast<QGridLayout*>(Cpus_TabSheet_CS->layout())->addWidget(CS_Gauge16, 17, 6);
  total(2, "PT_RzLabel_Total", 29)->setText("Total");
  total(2, "PT_RzLabel_PCB", 30);
  // Slots 31, 35 and 39 are the three "Current" columns, so these totals stand below the current
  // counts.
  total(2, "PT_RzLabel_LoPCB", 31);
  total(2, "PT_RzLabel_HiPCB", 35);
  total(2, "PT_RzLabel_TLE", 39);
  // The I/O labels of the CPU Summary lead to the Disk Entity of their CPU.
  for (int c = 0; c < 16; ++c)
    for (int s : {12, 13, 14, 15}) {
      QWidget* w = Slots[size_t(c)][size_t(s)];
      w->setCursor(KavoHandCursor("HANDPOINTL"));
      // Only these I/O labels are watched, which is why eventFilter does not check which object
      // sent the press.
      w->installEventFilter(this);
    }
}

bool TFrCpus::eventFilter(QObject* o, QEvent* e) {
  if (e->type() == QEvent::MouseButtonPress && OnIoClick) {
    const QString n = o->objectName();
    // The CPU is passed on as text with its leading zero: CS_RzLabel_IO03 gives "03". Any mouse
    // button counts.
    OnIoClick(n.right(2));
    // The press is consumed and does not reach the label. With no handler set it takes the normal
    // way instead.
    return true;
  }
  return QWidget::eventFilter(o, e);
}
