// The Disk Entity Detail panel: one Disk Entity row as a card, floating over
// the Disk Entity page until its "X" or a page change hides it.
#include "client/screens/kavo_disk_entity_detail.h"

#include <QFontMetrics>
#include <QHeaderView>
#include <QLabel>
#include <QTableWidget>

#include "client/main/kavo_form.h"

namespace {

// Design pixels of the 800 by 572 window; the form resizer scales them.
constexpr int kWidth = 685, kHeight = 347;
// The cache grid's place (the resizer's rule for the panel uses it too).
constexpr int kGridLeft = 145, kGridTop = 66, kGridWidth = 532, kGridHeight = 275;
constexpr int kRowHeight = 18, kSpacerHeight = 4, kGridRows = 16;

QLabel* Make(TForm_KAVO& f, QWidget* parent, const QString& name, const QString& text, const QRect& r,
             bool panel) {
  auto* l = new QLabel(text, parent);
  l->setTextFormat(Qt::PlainText);
  l->setGeometry(r);
  if (panel) {
    l->setFrameShape(QFrame::Panel);
    l->setFrameShadow(QFrame::Sunken);
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  }
  if (!name.isEmpty()) {
    l->setObjectName(name);
    f.RegisterControl(l);
  }
  return l;
}

int TextWidth(const QWidget* w, const QString& text) { return QFontMetrics(w->font()).horizontalAdvance(text) + 6; }

}  // namespace

QLabel* KavoDiskEntityDetail_Create(TForm_KAVO& f, QWidget* page) {
  // The panel is a label: its text is the caption at its top left.
  auto* p = new QLabel("Disk Entity Detail", page);
  p->setObjectName("DED_RzPanel_Detail");
  p->setTextFormat(Qt::PlainText);
  p->setFrameShape(QFrame::Panel);
  p->setFrameShadow(QFrame::Raised);
  p->setLineWidth(2);
  p->setAutoFillBackground(true);
  p->setAlignment(Qt::AlignTop | Qt::AlignLeft);
  p->setIndent(4);
  p->setGeometry(60, 0, kWidth, kHeight);
  f.RegisterControl(p);
  f.DED_RzPanel_Detail = p;

  // The disk and its device type under the caption.
  QLabel* disk = Make(f, p, "DED_RzPanel_Disk", "", {4, 20, 300, 24}, true);
  disk->setToolTip("Disk Name");
  disk->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  QFont bold = disk->font();
  bold.setBold(true);
  disk->setFont(bold);
  Make(f, p, "DED_RzPanel_DeviceTypeAscii", "", {310, 20, 250, 24}, true)->setAlignment(Qt::AlignLeft |
                                                                                       Qt::AlignVCenter);

  // Over the cache grid: the cache's size and the disk's ServerNet place,
  // each value right of its label.
  int x = kGridLeft;
  QLabel* label = nullptr;
  auto beside = [&](const char* label_name, const char* caption, const char* name, int value_width) {
    QLabel* l = label = Make(f, p, label_name, caption, {x, 45, 0, 18}, false);
    l->resize(TextWidth(l, caption), 18);
    x += l->width() + 2;
    QLabel* v = Make(f, p, name, "", {x, 44, value_width, 20}, true);
    x += value_width + 12;
    return v;
  };
  beside("DED_RzLabel_CacheBytesAllocated", "Cache KBytes Allocated", "DED_RzPanel_CacheBytesAllocated", 90)
      ->setToolTip("Total KBytes allocated to Cache");
  beside("DED_RzLabel_GMS", "ServerNet Group:Mod:Slot", "DED_RzPanel_GMS", 90);
  f.DED_RzLabel_GMS = label;

  // Left of the grid: each figure under its label.
  struct Pair {
    const char *Label, *Caption, *Name;
  };
  static const Pair kPairs[] = {
      {"DED_RzLabel_DiskBusyTime", "Disk Busy Time", "DED_RzPanel_DiskBusyTime"},
      {"DED_RzLabel_RequestBusyTime", "Request Busy Time", "DED_RzPanel_RequestBusyTime"},
      {"DED_RzLabel_ReadBytes", "Read Bytes", "DED_RzPanel_ReadBytes"},
      {"DED_RzLabel_WriteBytes", "Write Bytes", "DED_RzPanel_WriteBytes"},
      {"DED_RzLabel_Requests", "Requests", "DED_RzPanel_Requests"},
      {"DED_RzLabel_Reads", "Reads", "DED_RzPanel_Reads"},
      {"DED_RzLabel_Writes", "Writes", "DED_RzPanel_Writes"},
      {"DED_RzLabel_Swaps", "Swaps", "DED_RzPanel_Swaps"},
  };
  int y = kGridTop;
  for (const Pair& x2 : kPairs) {
    Make(f, p, x2.Label, x2.Caption, {4, y, kGridLeft - 8, 16}, false);
    Make(f, p, x2.Name, "", {4, y + 16, kGridLeft - 8, 18}, true);
    y += 34;
  }

  // The cache figures by block size.
  auto* g = new QTableWidget(kGridRows, 5, p);
  g->setObjectName("DED_StringAlignGrid");
  f.RegisterControl(g);
  f.DED_StringAlignGrid = g;
  g->horizontalHeader()->hide();
  g->verticalHeader()->hide();
  g->setEditTriggers(QAbstractItemView::NoEditTriggers);
  g->setSelectionMode(QAbstractItemView::NoSelection);
  g->verticalHeader()->setMinimumSectionSize(kSpacerHeight);
  g->setColumnWidth(0, 120);
  for (int c = 1; c < 5; ++c) g->setColumnWidth(c, 98);
  for (int r = 0; r < kGridRows; ++r) g->setRowHeight(r, r == 4 || r == 8 || r == 12 ? kSpacerHeight : kRowHeight);
  g->setGeometry(kGridLeft, kGridTop, kGridWidth, kGridHeight);
  auto* head = new QTableWidgetItem("Cache Block Size");
  g->setItem(0, 0, head);
  const char* sizes[] = {"512", "1024", "2048", "4096"};
  for (int c = 1; c <= 4; ++c) {
    auto* it = new QTableWidgetItem(sizes[c - 1]);
    it->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    g->setItem(0, c, it);
  }
  p->hide();
  return p;
}
