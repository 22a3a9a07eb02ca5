// The Expand screens of fixed panels: the overview (page 60), $NCP (69)
// with its message switches and $ZEXP (70); their pages, replies and clears.
#include "client/screens/kavo_expand_screens.h"

#include <QFontMetrics>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMouseEvent>
#include <QVBoxLayout>
#include <algorithm>
#include <iterator>

#include "client/grid/kavo_frame.h"
#include "client/net/kavo_lib.h"
#include "client/net/kavo_msgctrl.h"
#include "client/net/kavo_wire.h"
#include "server/wire/layouts/wire_layouts.h"

namespace {

// mid() stops at the end of the record, so a record that is too short gives a short or empty text
// and not a read past its end.
QString Field(const QByteArray& r, int off, int w) { return QString::fromLatin1(r.mid(off, w)); }
QString Trim0(const QByteArray& r, int off, int w) { return LB_TrimZero(r.mid(off, w), w); }
// A flag the server does not know comes blank and stays blank: "OFF" would
// read as a setting of the network.
QString OnOff(const QByteArray& r, int off) {
  // The size test comes first, so a record that ends before the flag counts as blank. After that a
  // 'T' reads as on and any other character as off. The words carry a trailing space, which
  // EN_LabelMouseDown trims before it compares.
  if (r.size() <= off || r[off] == ' ') return QString();
  return r[off] == 'T' ? "ON " : "OFF ";
}

// Marks counts that are degraded or not connected, between the normal text colour and the red of
// counts that are down.
const QColor kOrange(255, 128, 0);

// The $ZEXP resource rows and the fields of a block.
struct EzRow {
  // Caption is the text at the left of the table. Name is the middle part of the label names, so
  // BufPool with Error gives EZ_RzLabel_BufPool_Error. Create_EZ_Page and Display_EZ_Screen both
  // build that name and must agree on it.
  const char* Caption;
  const char* Name;
  // Offset in the reply of the row's first counter; the field offsets of kEzFields are added to
  // it.
  int Start;
  // True for a row whose A run is followed by a B run. The other rows have no labels in the
  // columns marked PoolOnly.
  bool Pool;
};
// The order here is the order on the screen: the captions at the left and the values in the wide
// panel are both laid out from this table, which keeps them on the same line.
const EzRow kEzRows[] = {
    {"TCBS", "Tcbs", L349::A1_COUNTERS.offset, false},
    {"STACKS", "Stacks", L349::A2_COUNTERS.offset, false},
    {"CPSTACK", "CpStack", L349::A3_COUNTERS.offset, false},
    {"BUFPOOL", "BufPool", L349::A4_COUNTERS.offset, true},
    {"MSGPOOL", "MsgPool", L349::A5_COUNTERS.offset, true},
    {"EXTPOOL", "ExtPool", L349::A6_COUNTERS.offset, true},
    {"FCBS", "Fcbs", L349::A7_COUNTERS.offset, false},
    {"IOCBS", "Iocbs", L349::A8_COUNTERS.offset, false},
    {"RCBS", "Rcbs", L349::A9_COUNTERS.offset, false},
    {"BUFFERS", "Buffers", L349::A10_COUNTERS.offset, false},
    {"CPBUF", "CpBuf", L349::A11_COUNTERS.offset, false},
    {"SEMAPH", "Semaph", L349::A12_COUNTERS.offset, false},
};
struct EzField {
  int Off;  // from the row's first counter
  const char* Caption;
  const char* Name;
  // Tested together with EzRow::Pool both when the labels are made and when they are filled. For a
  // row that is no pool the offset would run into the counters of later rows.
  bool PoolOnly;
};
// A field of a row of the statistics, from the row's first counter: an A run
// (every row), or the B run that follows a pool row's A run.
constexpr int EzA(const WIRE_FIELD& f, int i = 0) { return f.at(i) - L349::A1_COUNTERS.offset; }
// Measured from A4, the first pool row. For BUFPOOL, Start is the offset of A4, so Start plus
// EzB(B1) lands on B1 itself; the other pool rows reach their own B run by the same distance.
constexpr int EzB(const WIRE_FIELD& f, int i = 0) { return f.at(i) - L349::A4_COUNTERS.offset; }
// The distances taken from BUFPOOL are used for MSGPOOL and EXTPOOL too. If a layout change moves
// the B run of one pool and not of the others, the build stops here instead of showing figures
// from the wrong place.
static_assert(L349::B2_COUNTERS.offset - L349::A5_COUNTERS.offset == EzB(L349::B1_COUNTERS) &&
              L349::B3_COUNTERS.offset - L349::A6_COUNTERS.offset == EzB(L349::B1_COUNTERS));
// One entry is one column, in this order from left to right. The width of the scrolled panel
// follows from the number of entries, so a new field needs no other change to the layout.
const EzField kEzFields[] = {
    {EzA(L349::A1_COUNTERS, 0), "Configured", "Configured", false},
    {EzA(L349::A1_COUNTERS, 1), "Allocated", "Allocated", false},
    {EzA(L349::A1_COUNTERS, 2), "Max Alloc", "MaxAllocated", false},
    {EzA(L349::A1_COUNTERS, 3), "Alloc Tries", "Allocations", false},
    {EzA(L349::A1_COUNTERS, 4), "Total Waits", "Waits", false},
    {EzA(L349::A1_WORDS, 0), "Curr Waits", "Waiters", false},
    {EzA(L349::A1_WORDS, 1), "Max Waits", "MaxWaiters", false},
    {EzA(L349::A1_LAST), "Fails", "Fails", false},
    {EzB(L349::B1_COUNTERS, 0), "Curr Alloc", "AllocCurType", true},
    {EzB(L349::B1_COUNTERS, 1), "Alloc Ask", "AllocAskType", true},
    {EzB(L349::B1_COUNTERS, 2), "Alloc Given", "AllocGivType", true},
    {EzB(L349::B1_COUNTERS, 3), "Alloc Addr", "AllocAddrType", true},
    {EzB(L349::B1_COUNTERS, 4), "Large Ask", "MaxAllocAskType", true},
    {EzB(L349::B1_COUNTERS, 5), "Large Given", "MaxAllocGivType", true},
    {EzB(L349::B1_WORDS, 0), "Error", "Error", true},
    {EzB(L349::B1_WORDS, 1), "Pool Check", "PoolCheck", true},
    {EzB(L349::B1_WORDS, 2), "Error Detail", "ErrorDet", true},
    {EzB(L349::B1_VALUE), "Fail Size", "FailSize", true},
    {EzB(L349::B1_WORDS2, 0), "Curr Frags", "CurFrag", true},
    {EzB(L349::B1_WORDS2, 1), "Max Frags", "MaxFrag", true},
    {EzB(L349::B1_WORDS2, 2), "Align", "Align", true},
    {EzB(L349::B1_WORDS2, 3), "Tag Info", "TagInf", true},
    {EzB(L349::B1_VALUE2), "Block", "Block", true},
    {EzB(L349::B1_WORD3), "Block Size", "BlockSz", true},
    {EzB(L349::B1_LAST, 0), "Corrupt", "Corrupt", true},
    {EzB(L349::B1_LAST, 1), "Tag Check", "TagChk", true},
};

// The $NCP labels: field, width, how shown (0 trim zero, 1 trimmed, 2 on/off, 3 trimmed no blank).
struct EnLabel {
  // Name is the key in Labels as well as the object name. Create_EN_Page finds the message labels
  // again as EN_RzLabel_Msg followed by the number, so those names must keep that form.
  const char* Name;
  const char* Caption;
  // Off and Width cut the value out of the $NCP reply, and How picks the branch of the switch in
  // Display_EN_Screen. The on/off form reads one character at Off and does not look at Width.
  int Off, Width, How;
};
// The entries fill the left column from top to bottom, then the right one. A caption that ends in
// '*' gets the right-click tooltip, and the messages so marked are the ones for which
// Create_EN_Page builds a menu; keep the two in step.
const EnLabel kEnLabels[] = {
    {"EN_RzLabel_MaxSystemNbr", "Max System Number", L345::NCP_SYSTEM.offset, L345::NCP_SYSTEM.width, 0},
    {"EN_RzLabel_Algorithm", "Algorithm", L345::ROUTING_TEXT.offset, L345::ROUTING_TEXT.width, 1},
    {"EN_RzLabel_AutoMapTimer", "Automatic Map Timer", L345::FLAG4.offset, L345::FLAG4.width, 2},
    {"EN_RzLabel_ConnectTime", "Connect Time", L345::TIMER6.offset, L345::TIMER6.width, 1},
    {"EN_RzLabel_FrameSize", "Frame Size", L345::WORDS10.at(0), L345::WORDS10.width, 0},
    {"EN_RzLabel_MaxTimeouts", "Max Timeouts", L345::WORDS10.at(1), L345::WORDS10.width, 0},
    {"EN_RzLabel_MaxConnects", "Max Connects", L345::WORDS10.at(2), L345::WORDS10.width, 0},
    {"EN_RzLabel_NetworkDiameter", "Network Diameter", L345::WORDS10.at(3), L345::WORDS10.width, 0},
    {"EN_RzLabel_AbortTimer", "Abort Timer", L345::TIMER18.offset, L345::TIMER18.width, 1},
    {"EN_RzLabel_Msg43", "Message 43 Enabled *", L345::FLAGS22.at(0), L345::FLAGS22.width, 2},
    {"EN_RzLabel_Msg44", "Message 44 Enabled", L345::FLAGS22.at(1), L345::FLAGS22.width, 2},
    {"EN_RzLabel_Msg45", "Message 45 Enabled", L345::FLAGS22.at(2), L345::FLAGS22.width, 2},
    {"EN_RzLabel_Msg46", "Message 46 Enabled *", L345::FLAGS22.at(3), L345::FLAGS22.width, 2},
    {"EN_RzLabel_Msg47", "Message 47 Enabled", L345::FLAGS22.at(4), L345::FLAGS22.width, 2},
    {"EN_RzLabel_Msg48", "Message 48 Enabled *", L345::FLAGS22.at(5), L345::FLAGS22.width, 2},
    {"EN_RzLabel_Msg49", "Message 49 Enabled *", L345::FLAGS22.at(6), L345::FLAGS22.width, 2},
    {"EN_RzLabel_AutRebal", "Auto ReBalance", L345::FLAG38.offset, L345::FLAG38.width, 2},
    {"EN_RzLabel_AutRebalTime", "Auto ReBalance Time", L345::ELAPSED40.offset, L345::ELAPSED40.width, 1},
    {"EN_RzLabel_NextRebalTime", "Next ReBalance Time", L345::ELAPSED44.offset, L345::ELAPSED44.width, 1},
    {"EN_RzLabel_TraceFile", "Trace File Name", L345::FILE_NAME.offset, L345::FILE_NAME.width, 3},
};

// The overview's labels and their captions; the first three and the error
// text say what they are themselves, the counts stand under their group.
struct EoLabel {
  // Null marks a group heading, which has no value label; loops over the table must test for it
  // before they use the name.
  const char* Name;
  // An empty caption lets the value label take both columns of its row.
  const char* Caption;
};
// Seventeen entries give seventeen grid rows. The three list boxes beside them start at rows 0, 5
// and 10 and take five rows each, so adding or removing entries shifts the labels against the
// boxes.
const EoLabel kEoLabels[] = {
    {"EO_RzLabel_ExpandAvailabel", ""},   {"EO_RzLabel_ZexpRunning", ""},
    {"EO_RzLabel_NcpRunning", ""},        {"EO_RzLabel_SystemNumber", "System Number"},
    {"EO_RzLabel_SystemName", "System Name"}, {nullptr, "PATHS"},
    {"EO_RzLabel_PathCount", "Count"},    {"EO_RzLabel_PathDown", "Down"},
    {"EO_RzLabel_PathDegraded", "Degraded"}, {nullptr, "LINES"},
    {"EO_RzLabel_LineCount", "Count"},    {"EO_RzLabel_LineDown", "Down"},
    {"EO_RzLabel_LineNotConnected", "Not Connected"}, {nullptr, "SYSTEMS"},
    {"EO_RzLabel_SystemCount", "Count"},  {"EO_RzLabel_SystemDown", "Down"},
    {"EO_RzLabel_ErrorDescription", ""}};

// Builds one of the three lists of the overview; they differ in object name and in the caption of
// the third column. The table starts with the one reserved row that Clear_Screen_EO also restores.
QTableWidget* NotUpList(QWidget* parent, const char* name, const char* third) {
  auto* t = new QTableWidget(1, 4, parent);
  t->setObjectName(name);
  t->setHorizontalHeaderLabels({"Net", "System", third, "State"});
  t->verticalHeader()->hide();
  t->setEditTriggers(QAbstractItemView::NoEditTriggers);
  // Rows as tall as their 8-point texts need, so that the short list shows several.
  QFont small = t->font();
  // The small font is only measured here, to get the row height; it is not set on the table.
  small.setPointSize(8);
  t->verticalHeader()->setDefaultSectionSize(QFontMetrics(small).height() + 6);
  // Its first row is the list's own and stays empty: the listed items
  // follow it, so it is not shown.
  t->setRowHidden(0, true);
  return t;
}

}  // namespace

// The single way by which values reach the labels of these pages. A name that is not in Labels is
// ignored, so a caller may name a label that was not created.
void TKavoExpandScreens::SetLabel(const QString& name, const QString& text, const QColor& color) {
  QLabel* l = Labels.value(name);
  if (!l) return;
  l->setText(text);
  QPalette p = l->palette();
  // Without a colour the application's own text colour is set again. A label that was red for one
  // reply therefore turns normal with the next plain call, and the clears reset the colour along
  // with the text.
  const QColor c = color.isValid() ? color : QPalette().color(QPalette::WindowText);
  p.setColor(QPalette::WindowText, c);
  l->setPalette(p);
  // Keeps the colour as a name such as "#ff0000" on the label, where it can be read without going
  // through the palette.
  l->setProperty("kavoFore", c.name());
}

// ------------------------------------------------------------ pages

QLabel* TKavoExpandScreens::ValueLabel(QWidget* parent, const QString& name) {
  // Creates the label and enters it in Labels under its object name, which is how SetLabel finds
  // it later. The name must be unique over the pages: a second label of the same name would take
  // the first one's place in the map.
  auto* l = new QLabel(parent);
  l->setObjectName(name);
  l->setTextFormat(Qt::PlainText);  // server texts stay plain
  Labels.insert(name, l);
  return l;
}

// Walks kEoLabels once to build the left side, then sets the three lists in column 2 beside it.
// The labels stay empty until Display_EO_Screen fills them.
void TKavoExpandScreens::Create_EO_Page(QWidget* overview) {
  EO_Page = new QWidget(overview);
  EO_Page->setObjectName("EO_RzPanel_Page");
  auto* grid = new QGridLayout(EO_Page);
  int row = 0;
  for (const EoLabel& e : kEoLabels) {
    auto* caption = new QLabel(e.Caption, EO_Page);
    if (!e.Name) {
      // A group's heading over its counts.
      QFont bold = caption->font();
      bold.setBold(true);
      caption->setFont(bold);
      // A heading spans the caption and the value column and moves the row on itself, because the
      // continue skips the increment at the end of the loop.
      grid->addWidget(caption, row++, 0, 1, 2);
      continue;
    }
    if (*e.Caption) {
      grid->addWidget(caption, row, 0);
      grid->addWidget(ValueLabel(EO_Page, e.Name), row, 1);
    } else {
      // The caption is already a child of the page. Left outside the layout it would stay at the
      // page's top left corner, so it is deleted before the value takes the whole row.
      delete caption;
      grid->addWidget(ValueLabel(EO_Page, e.Name), row, 0, 1, 2);
    }
    ++row;
  }
  // The three lists of what is not up, each in its group box.
  auto list = [this, grid](const char* box, const char* title, const char* name, const char* third, int at) {
    auto* g = new QGroupBox(title, EO_Page);
    g->setObjectName(box);
    auto* in = new QVBoxLayout(g);
    QTableWidget* t = NotUpList(g, name, third);
    in->addWidget(t);
    // Column 2, five rows high: the calls with 0, 5 and 10 cover rows 0 to 14 without a gap or an
    // overlap.
    grid->addWidget(g, at, 2, 5, 1);
    return t;
  };
  EOP_StringAlignGrid = list("EO_RzGroupBox_PathDown", "Paths NOT Up", "EOP_StringAlignGrid", "Path", 0);
  EOL_StringAlignGrid = list("EO_RzGroupBox_LineDown", "Lines NOT Up", "EOL_StringAlignGrid", "Line", 5);
  EOS_StringAlignGrid = list("EO_RzGroupBox_SystemDown", "Systems NOT Accessible", "EOS_StringAlignGrid", "Nbr", 10);
  // Extra width goes to the lists; the captions and counts keep the width they need.
  grid->setColumnStretch(2, 1);
  HostPage(EO_Page);
}

// Lays out the labels first and attaches the menus after that, since the menu loop looks up the
// message labels that the first loop has put into Labels.
void TKavoExpandScreens::Create_EN_Page(QWidget* ncp) {
  EN_Page = new QWidget(ncp);
  EN_Page->setObjectName("EN_RzPanel_Page");
  // Two columns of caption and value, so that every row has its height
  // at the first-use size.
  auto* grid = new QGridLayout(EN_Page);
  // Rounded up, so that with an odd number the left column is the longer one. The 20 entries give
  // 10 rows.
  const int half = int((std::size(kEnLabels) + 1) / 2);
  int n = 0, row = 0;
  for (const EnLabel& e : kEnLabels) {
    row = n % half;
    // Each half takes two grid columns, caption and value. Entry 3 goes to row 3, columns 0 and 1;
    // entry 10 goes to row 0, columns 2 and 3.
    const int col = n / half * 2;
    ++n;
    grid->addWidget(new QLabel(e.Caption, EN_Page), row, col);
    QLabel* l = ValueLabel(EN_Page, e.Name);
    if (QString(e.Caption).endsWith('*')) {
      l->setToolTip("Right-Click to Alter setting");
      // Qt then delivers the right button to the label as plain mouse events and passes no context
      // menu request to the parent. The press reaches eventFilter, which opens the menu.
      l->setContextMenuPolicy(Qt::PreventContextMenu);
    }
    grid->addWidget(l, row, col + 1);
  }
  grid->setColumnStretch(1, 1);
  grid->setColumnStretch(3, 1);
  // The first row below both columns, for the two panels that requests 345 and 372 report to.
  row = half;
  EN_Panel_Out = ValueLabel(EN_Page, "EN_Panel_Out");
  EN_Panel_Status = ValueLabel(EN_Page, "EN_Panel_Status");
  grid->addWidget(EN_Panel_Out, row, 0);
  grid->addWidget(EN_Panel_Status, row, 1, 1, 3);
  grid->setRowStretch(row + 1, 1);
  // Only these messages can be altered. Each gets its own menu with Enable first and Disable
  // second, an order EN_LabelMouseDown relies on when it picks the default action.
  for (int msg : {43, 46, 48, 49}) {
    auto* menu = new QMenu(EN_Page);
    menu->setObjectName(QString("EN_PopupMenu_%1").arg(msg));
    // Two request types for each message: 43 has 72 and 73, 46 has 74 and 75, 48 has 76 and 77, 49
    // has 78 and 79. The even one enables and the odd one disables. Build_372 takes the number
    // apart in the same way.
    const int base = 72 + 2 * (msg == 43 ? 0 : msg == 46 ? 1 : msg == 48 ? 2 : 3);
    for (int i = 0; i < 2; ++i) {
      const QString word = i == 0 ? "Enable" : "Disable";
      QAction* a = menu->addAction(QString("%1 Message %2").arg(word).arg(msg));
      a->setObjectName(QString("EN_PopupItem_%1Message%2").arg(word).arg(msg));
      // Held in a variable of its own and captured by value, since the action fires long after the
      // loop has ended.
      const int type = base + i;
      connect(a, &QAction::triggered, this, [this, type] { Request_ENA(type); });
    }
    EN_PopupMenu.insert(msg, menu);
    QLabel* l = Labels.value(QString("EN_RzLabel_Msg%1").arg(msg));
    l->installEventFilter(this);
    // eventFilter recognises a message label by this property and takes the message number from
    // it.
    l->setProperty("kavoMsg", msg);
  }
  HostPage(EN_Page);
}

// Both halves of the table use the same row height and start with a line for the column captions.
// Nothing else ties a resource's caption to its values, so a change to the height or the order
// must reach both.
void TKavoExpandScreens::Create_EZ_Page(QWidget* zexp) {
  // The process's own figures in pairs above; below them the table of
  // resources: the row captions fixed at the left, the values on a wide
  // panel (a column every 100 pixels) scrolled sideways under a window.
  EZ_Page = new QWidget(zexp);
  EZ_Page->setObjectName("EZ_RzPanel_Page");
  auto* top = new QGridLayout(EZ_Page);
  const std::pair<const char*, const char*> heads[] = {
      {"EZ_RzLabel_ResetTime", "Reset Time"}, {"EZ_RzLabel_SampleTime", "Sample Time"},
      {"EZ_RzLabel_PPID", "Primary PID"},     {"EZ_RzLabel_BPID", "Backup PID"},
      {"EZ_RzLabel_Requests", "REQUESTS"},    {"EZ_RzLabel_Replies", "REPLIES"},
      {"EZ_RzLabel_TimeLastTask", "Time Last Task"}};
  int i = 0;
  for (const auto& [n, caption] : heads) {
    // Two pairs to a grid row: the pair with index 4, REQUESTS, goes to row 2, columns 0 and 1,
    // and index 5 goes beside it in columns 2 and 3.
    top->addWidget(new QLabel(caption, EZ_Page), i / 2, (i % 2) * 2);
    top->addWidget(ValueLabel(EZ_Page, n), i / 2, (i % 2) * 2 + 1);
    ++i;
  }
  top->setColumnStretch(1, 1);
  top->setColumnStretch(3, 1);
  // Twelve resources and the caption line make 13 rows.
  const int rows = int(std::size(kEzRows)) + 1;  // the column captions, then the resources
  // A row is at least 18 pixels high and grows with the font of the page. cw is the width of a
  // value column, and also of the caption block at the left.
  const int rh = std::max(18, EZ_Page->fontMetrics().height() + 4), cw = 100;
  auto* table = new QHBoxLayout;
  table->setSpacing(0);
  auto* captions = new QWidget(EZ_Page);
  captions->setObjectName("EZ_RzPanel_Captions");
  auto* cl = new QVBoxLayout(captions);
  cl->setContentsMargins(0, 0, 0, 0);
  cl->setSpacing(0);
  for (int r = 0; r < rows; ++r) {
    // Row 0 stays blank beside the column captions, so the resource for row r is entry r - 1.
    auto* cap = new QLabel(r == 0 ? QString() : QString(kEzRows[r - 1].Caption), captions);
    cap->setFixedHeight(rh);
    cl->addWidget(cap);
  }
  captions->setFixedSize(cw, rows * rh);
  table->addWidget(captions);
  EZ_RzPanel_Base = new QWidget(EZ_Page);
  EZ_RzPanel_Base->setObjectName("EZ_RzPanel_Base");
  EZ_RzPanel_Base->setProperty("kavoScrollView", true);  // the scroll bar moves the panel in it
  EZ_RzPanel_Base->setFixedHeight(rows * rh);
  // The resizes of this window change how far the panel can be scrolled; eventFilter passes them
  // to EZ_ScrollBarScroll.
  EZ_RzPanel_Base->installEventFilter(this);
  table->addWidget(EZ_RzPanel_Base, 1);
  // A child of the window without a layout: it keeps the place it is given, and Qt clips what
  // reaches beyond the window. That is what makes moving it look like scrolling.
  EZ_RzPanel_Scroll = new QWidget(EZ_RzPanel_Base);
  EZ_RzPanel_Scroll->setObjectName("EZ_RzPanel_Scroll");
  // 26 fields at 100 pixels make the panel 2600 pixels wide, whatever the width of the window.
  EZ_RzPanel_Scroll->setGeometry(0, 0, int(std::size(kEzFields)) * cw, rows * rh);
  // Placed here, scrolled by the bar: never moved by the window's resizer.
  SetKavoTag(EZ_RzPanel_Scroll, 1 << kTagNoResize);
  int c = 0;
  for (const EzField& f : kEzFields) {
    auto* h = new QLabel(f.Caption, EZ_RzPanel_Scroll);
    h->setGeometry(c * cw, 0, cw, rh);
    h->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    SetKavoTag(h, 1 << kTagNoResize);
    // Row 0 of the panel holds the column captions.
    int r = 1;
    for (const EzRow& er : kEzRows) {
      // A resource that is no pool gets no label in a pool column. The row counter below still
      // moves on, so the cell stays blank and the rows under it keep their place.
      if (!f.PoolOnly || er.Pool) {
        QLabel* l = ValueLabel(EZ_RzPanel_Scroll, QString("EZ_RzLabel_%1_%2").arg(er.Name, f.Name));
        l->setGeometry(c * cw, r * rh, cw, rh);
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        SetKavoTag(l, 1 << kTagNoResize);
      }
      ++r;
    }
    ++c;
  }
  EZ_ScrollBar = new QScrollBar(Qt::Horizontal, EZ_Page);
  EZ_ScrollBar->setObjectName("EZ_ScrollBar");
  EZ_ScrollBar->setSingleStep(10);
  // A click beside the slider moves the panel by one whole column.
  EZ_ScrollBar->setPageStep(cw);
  connect(EZ_ScrollBar, &QScrollBar::valueChanged, this,
          [this](int pos) { EZ_RzPanel_Scroll->move(-pos, EZ_RzPanel_Scroll->y()); });
  // The end of the range is worked out again when the user takes hold of the slider, besides the
  // update on each resize of the window.
  connect(EZ_ScrollBar, &QScrollBar::sliderPressed, this, [this] { EZ_ScrollBarScroll(); });
  // A first limit of the panel's full width, 2600. It holds until the first resize or slider press
  // subtracts the width of the window.
  EZ_ScrollBar->setMaximum(EZ_RzPanel_Scroll->width());
  auto* bar = new QHBoxLayout;
  bar->setSpacing(0);
  // The bar starts where the value window starts, to the right of the fixed captions.
  bar->addSpacing(cw);
  bar->addWidget(EZ_ScrollBar, 1);
  // Seven pairs take four rows, so the table goes to grid row 4, the bar to row 5, and row 6 takes
  // the spare height.
  const int heads_rows = int(std::size(heads) + 1) / 2;
  top->addLayout(table, heads_rows, 0, 1, 4);
  top->addLayout(bar, heads_rows + 1, 0, 1, 4);
  top->setRowStretch(heads_rows + 2, 1);
  HostPage(EZ_Page);
}

// The scroll bar's end: the wide panel's right edge at the window's.
void TKavoExpandScreens::EZ_ScrollBarScroll() {
  // The event filter is installed on the window before the bar is created, so a resize can come
  // while there is no bar yet.
  if (!EZ_ScrollBar) return;
  // With a window of 700 pixels the range ends at 2600 - 700 = 1900; a window wider than the panel
  // gives 0 and not a negative end. When the range shrinks below the current position, Qt lowers
  // the value and signals it, and the panel moves along.
  EZ_ScrollBar->setMaximum(std::max(0, EZ_RzPanel_Scroll->width() - EZ_RzPanel_Base->width()));
}

// Puts the page into its parent's layout, and makes a vertical one if the parent has none. A page
// without a parent is left as it is.
void TKavoExpandScreens::HostPage(QWidget* page) {
  QWidget* host = page->parentWidget();
  if (!host) return;
  if (!host->layout()) new QVBoxLayout(host);
  host->layout()->addWidget(page);
}


// Watches two things: resizes of the $ZEXP window and mouse presses on the message labels. It
// consumes neither, because the base class returns false and the widget goes on to handle the
// event.
bool TKavoExpandScreens::eventFilter(QObject* o, QEvent* e) {
  if (e->type() == QEvent::Resize && o == EZ_RzPanel_Base) EZ_ScrollBarScroll();
  if (e->type() == QEvent::MouseButtonPress && o->property("kavoMsg").isValid())
    EN_LabelMouseDown(o->property("kavoMsg").toInt(), static_cast<QMouseEvent*>(e)->button());
  return QObject::eventFilter(o, e);
}

// ------------------------------------------------------------ replies

void TKavoExpandScreens::Process_EO(const QByteArray& reply) {
  using namespace L346;
  const QByteArray r = UT_LoadLocalBuffer(reply, LENGTH);
  // Done ahead of the error tests, so the box is enabled again by an error or end reply as well.
  if (Control)
    if (auto* w = qobject_cast<QWidget*>(Control("ED_RzCheckBox_ConnectedOnly"))) w->setEnabled(true);
  // The reply is dropped before it is stored, so the last good record and what the screen shows
  // from it stay.
  if (r[kavo::kHdrErrorIndicator] == '2') {
    if (ActionsLog) ActionsLog("Expand-Overview: Process_EO: Nonfatal error indicator");
    return;
  }
  if (r[kavo::kHdrFlagStream] == '1') {
    if (ActionsLog) ActionsLog("Expand-Overview: Process_EO: EOF Phase received");
    return;
  }
  // The record is stored first because Display_EO_Screen takes no argument and reads it from Rec.
  // The screen can thus be drawn again without a new request.
  Rec["EO"] = r;
  bool ok = false;
  const int nbr = r.mid(LOCAL_SYSTEM.offset, LOCAL_SYSTEM.width).trimmed().toInt(&ok);
  // -1 stands for a system number that is not known, the same value SystemChanged sets.
  G_Expand_CurNbr = ok ? nbr : -1;
  G_Expand_CurNet = QString::fromLatin1(r.mid(NETWORK_NAME.offset, NETWORK_NAME.width)).trimmed();
  if (ActionsLog) ActionsLog("Expand-Overview: Process_EO: Expand Overview received");
  Display_EO_Screen();
}

void TKavoExpandScreens::Display_EO_Screen() {
  if (!G_Expand_Created) {
    if (ActionsLog) ActionsLog("Expand-Overview: Display_EO_Screen: Expand Not yet loaded");
    return;
  }
  using namespace L346;
  const QByteArray r = Rec.value("EO");
  // Rec gives an empty array when nothing was received or the screen was cleared. Stopping here
  // also protects the fixed offsets read below.
  if (r.size() < LENGTH) return;
  const QColor red(Qt::red);
  // Only a 'T' counts as yes; a blank or any other character shows the red "NOT" text.
  const bool exp = r[PASS_OK.offset] == 'T', zexp = r[ZEXP_RUNNING.offset] == 'T', ncp = r[NCP_RUNNING.offset] == 'T';
  SetLabel("EO_RzLabel_ExpandAvailabel", exp ? "Expand is Available" : "Expand is NOT Available",
           exp ? QColor() : red);
  SetLabel("EO_RzLabel_ZexpRunning", zexp ? "$ZEXP is Running" : "$ZEXP is NOT Running", zexp ? QColor() : red);
  SetLabel("EO_RzLabel_NcpRunning", ncp ? "$NCP is Running" : "$NCP is NOT Running", ncp ? QColor() : red);
  SetLabel("EO_RzLabel_SystemNumber", Trim0(r, LOCAL_SYSTEM.offset, LOCAL_SYSTEM.width));
  SetLabel("EO_RzLabel_SystemName", Field(r, LOCAL_NAME.offset, LOCAL_NAME.width).trimmed());
  struct Count {
    const char* Name;
    const WIRE_FIELD& At;
    QColor Alarm;
  };
  // A colour here is the one used when the count is not zero; the plain totals have none.
  const Count counts[] = {{"EO_RzLabel_PathCount", PATHS, QColor()},
                          {"EO_RzLabel_PathDown", PATHS_DOWN, red},
                          {"EO_RzLabel_PathDegraded", PATHS_DEGRADED, kOrange},
                          {"EO_RzLabel_LineCount", LINES, QColor()},
                          {"EO_RzLabel_LineDown", LINES_DOWN, red},
                          {"EO_RzLabel_LineNotConnected", LINES_DEGRADED, kOrange}};
  for (const Count& c : counts) {
    const QString v = Trim0(r, c.At.offset, c.At.width);
    // A PathDown count of 3 shows as "3 " in red, and a count of 0 returns to the normal colour.
    // The comparison needs the zero as "0", with the leading zeros gone.
    SetLabel(c.Name, v + " ", v.trimmed() != "0" ? c.Alarm : QColor());
  }
  SetLabel("EO_RzLabel_ErrorDescription", Field(r, ERROR_TEXT.offset, ERROR_TEXT.width).trimmed());
}

// Empties the labels and the three lists and forgets the record, so a later Display_EO_Screen
// draws nothing until a new reply is in.
void TKavoExpandScreens::Clear_Screen_EO() {
  for (const EoLabel& e : kEoLabels)
    if (e.Name) SetLabel(e.Name, QString());
  for (QTableWidget* t : {EOP_StringAlignGrid, EOL_StringAlignGrid, EOS_StringAlignGrid})
    if (t) {
      // Back to the single reserved row, hidden again so that the list looks empty.
      t->clearContents();
      t->setRowCount(1);
      t->setRowHidden(0, true);
    }
  Rec.remove("EO");
  if (ActionsLog) ActionsLog("Expand-Overview: Clear_Screen_EO");
}

void TKavoExpandScreens::Process_EN(const QByteArray& reply) {
  using namespace L345;
  const QByteArray r = UT_LoadLocalBuffer(reply, LENGTH);
  // Besides error and end replies, a reply whose action is not '0' is dropped too; the screen
  // keeps the last record it accepted.
  if (r[kavo::kHdrErrorIndicator] == '2' || r[kavo::kHdrFlagStream] == '1' || r[ACTION.offset] != '0') return;
  Rec["EN"] = r;
  Display_EN_Screen();
}

void TKavoExpandScreens::Display_EN_Screen() {
  if (!G_Expand_Created) return;
  const QByteArray r = Rec.value("EN");
  if (r.size() < L345::LENGTH) return;
  for (const EnLabel& e : kEnLabels) {
    QString v;
    // The numbers of How from kEnLabels. A flag that is blank gives an empty text here, which
    // EN_LabelMouseDown later treats like "ON".
    switch (e.How) {
      case 0: v = Trim0(r, e.Off, e.Width) + " "; break;
      case 1: v = Field(r, e.Off, e.Width).trimmed() + " "; break;
      case 2: v = OnOff(r, e.Off); break;
      default: v = Field(r, e.Off, e.Width).trimmed(); break;
    }
    SetLabel(e.Name, v);
  }
}

void TKavoExpandScreens::Clear_Screen_EN() {
  for (const EnLabel& e : kEnLabels) SetLabel(e.Name, QString());
  // Removes the text of an earlier request as well, so it does not stand beside empty values.
  if (EN_Panel_Status) EN_Panel_Status->clear();
  Rec.remove("EN");
}

void TKavoExpandScreens::Process_EZ(const QByteArray& reply) {
  const QByteArray r = UT_LoadLocalBuffer(reply, L349::LENGTH);
  // Error and end replies leave the stored statistics and the screen as they are.
  if (r[kavo::kHdrErrorIndicator] == '2' || r[kavo::kHdrFlagStream] == '1') return;
  Rec["EZ"] = r;
  Display_EZ_Screen();
}

void TKavoExpandScreens::Display_EZ_Screen() {
  if (!G_Expand_Created) return;
  using namespace L349;
  const QByteArray r = Rec.value("EZ");
  if (r.size() < LENGTH) return;
  SetLabel("EZ_RzLabel_ResetTime", LB_BBDateTimeToDateTimeDisplay(r.mid(STARTED.offset, STARTED.width)));
  SetLabel("EZ_RzLabel_SampleTime", LB_BBDateTimeToDateTimeDisplay(r.mid(SAMPLED.offset, SAMPLED.width)));
  // CPU and PIN, empty when the CPU is blank (no such process: no backup).
  auto pid = [&](const WIRE_FIELD& cpu, const WIRE_FIELD& pin) {
    const QString c = Trim0(r, cpu.offset, cpu.width);
    // CPU 1 and PIN 284 show as "1,284".
    return c.isEmpty() ? QString() : c + "," + Trim0(r, pin.offset, pin.width);
  };
  SetLabel("EZ_RzLabel_PPID", pid(PRIMARY_CPU, PRIMARY_PIN));
  SetLabel("EZ_RzLabel_BPID", pid(BACKUP_CPU, BACKUP_PIN));
  // Every counter of the runs is as wide as the first.
  const int w = A1_COUNTERS.width;
  // The place of a value is the row's start plus the field's distance. For MSGPOOL and a B field
  // that is A5 + (B1 - A4), which the static_assert above makes equal to B2. The condition matches
  // the one in Create_EZ_Page, so the names built here are those of existing labels.
  for (const EzRow& er : kEzRows)
    for (const EzField& f : kEzFields)
      if (!f.PoolOnly || er.Pool)
        SetLabel(QString("EZ_RzLabel_%1_%2").arg(er.Name, f.Name),
                 LB_TrimZeroComma(r.mid(er.Start + f.Off, w), w) + " ");
  // The tail has its own width: its two counters are the requests and the replies of the process.
  const int tw = TAIL_COUNTERS.width;
  SetLabel("EZ_RzLabel_Requests", LB_TrimZeroComma(r.mid(TAIL_COUNTERS.at(0), tw), tw) + " ");
  SetLabel("EZ_RzLabel_Replies", LB_TrimZeroComma(r.mid(TAIL_COUNTERS.at(1), tw), tw) + " ");
  SetLabel("EZ_RzLabel_TimeLastTask", LB_BBDateTimeToDateTimeDisplay(r.mid(TAIL_TIME.offset, TAIL_TIME.width)));
}

void TKavoExpandScreens::Clear_Screen_EZ() {
  // Goes by the name prefix, which covers the table's labels and the figures above it without
  // listing them. SetLabel only reads the map, so the loop's iterators stay valid.
  for (auto it = Labels.cbegin(); it != Labels.cend(); ++it)
    if (it.key().startsWith("EZ_RzLabel_")) SetLabel(it.key(), QString());
  Rec.remove("EZ");
}

void TKavoExpandScreens::EN_LabelMouseDown(int msg, Qt::MouseButton button) {
  if (button != Qt::RightButton) return;
  QMenu* menu = EN_PopupMenu.value(msg);
  QLabel* l = Labels.value(QString("EN_RzLabel_Msg%1").arg(msg));
  if (!menu || !l) return;
  // Decides by the text on the label, not by the record. "OFF" offers Enable as the default; "ON"
  // and a blank both offer Disable.
  const bool off = l->text().trimmed().toUpper() == "OFF";
  menu->setDefaultAction(menu->actions().value(off ? 0 : 1));
  // Counts how often the menu was opened, as a property that can be read from outside.
  menu->setProperty("kavoPopups", menu->property("kavoPopups").toInt() + 1);
  // popup() returns at once and the chosen action arrives later as a signal; event handling is not
  // held up here.
  menu->popup(QCursor::pos());
}

// Turns a type from 72 to 79 into request 372, which changes one message. Another type gives an
// empty array, on which Request_ENA sends nothing.
QByteArray TKavoExpandScreens::Build_372(int type) {
  if (type < 72 || type > 79) return QByteArray();
  QByteArray m = UT_Init_Msg(550, 372);
  // Each message has two bytes, the first to select it and the second for the new setting. Type 77
  // is pair (77 - 72) / 2 = 2, so bytes 244 and 245, and its odd remainder gives 'F', disable
  // message 48.
  const int at = 240 + 2 * ((type - 72) / 2);
  m[at] = 'T';
  m[at + 1] = (type - 72) % 2 == 0 ? 'T' : 'F';
  // The closing mark is the last byte of the 550, as in the requests that Send builds.
  m[549] = '<';
  return m;
}

void TKavoExpandScreens::Request_ENA(int type) {
  if (!G_Expand_Created) return;
  // Changing a setting needs a logon; without one the user is told so and no message is built.
  if (!LoggedOn()) {
    if (OpenSecurity) OpenSecurity(" Logon required to alter the $NCP messages (secure function): nothing was sent");
    return;
  }
  QByteArray m = Build_372(type);
  if (m.isEmpty()) return;
  // A reference into Ids: the id assigned below is kept there, and the next alter can delete this
  // entry before it adds its own.
  QString& id = Ids["ENA"];
  mc_.UT_MsgCtrl_Delete(id);
  id = mc_.UT_MsgCtrl_Add(EN_Panel_Out, EN_Panel_Status, false, 0, false,
                          [this](const QByteArray& r) { Process_EN_Alter(r); });
  // The id travels in the request's context field, so it must be written before the message is
  // sent.
  kavo::PutText(m, kavo::kHdrRequestContext, 20, id.toLatin1());
  RequestsSent << "372";
  mc_.UT_MsgCtrl_Send_Msg(m);
}

void TKavoExpandScreens::Process_EN_Alter(const QByteArray& reply) {
  const QByteArray r = UT_LoadLocalBuffer(reply, kavo::kHeaderSize);
  // A good reply only clears the status text; an error reply leaves it standing. The ON and OFF
  // labels are not changed here, they follow the next $NCP record.
  if (r[kavo::kHdrErrorIndicator] != '2' && EN_Panel_Status) EN_Panel_Status->clear();
}
