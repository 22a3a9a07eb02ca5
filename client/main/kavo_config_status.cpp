// The Status page: request 300 on Update, its reply laid out on the two
// inner tabs, the history grid's fill bar and the change of a database's
// maximum extents through the window's change-number panel (request 307).
#include "client/main/kavo_config_status.h"

#include <cmath>

#include <QDateTime>
#include <QFontMetrics>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QSpinBox>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolTip>

#include "client/grid/kavo_frame.h"
#include "client/main/kavo_change_panels.h"
#include "client/main/kavo_config_screens.h"
#include "client/main/kavo_form.h"
#include "client/net/kavo_lib.h"
#include "client/net/kavo_msgctrl.h"
#include "client/net/kavo_util.h"
#include "client/net/kavo_wire.h"

using namespace kavo;

using F = KavoCnfFormat;

namespace {
// A value panel's field of the 300 reply (repetition i of a repeated field).
KavoCnfField CnfField(const char* panel, const char* caption, const char* group, const WIRE_FIELD& f, KavoCnfFormat format,
                 int i = 0) {
  // Only the place of the field is stored, not its content: at(i) is the offset of repetition i,
  // so DEBUG with i = 2 is the third flag. KavoCnfText cuts the text out of each reply when it is
  // shown.
  return {panel, caption, group, f.at(i), f.width, format};
}
}  // namespace

// clang-format off
const std::vector<KavoCnfField> kKavoCnfFields = {
    CnfField("C_Panel_PriHstRead", "HSTxxDB read", "Priorities", L300::PRIORITY_HST_READ, F::TrimZero),
    CnfField("C_Panel_PriBatch", "Batch", "Priorities", L300::PRIORITY_BATCH, F::TrimZero),
    CnfField("C_Panel_PriEMS", "EMS", "Priorities", L300::PRIORITY_EMS, F::TrimZero),
    CnfField("C_Panel_PriHst01", "HST01DB", "Priorities", L300::PRIORITY_HST_WRITE, F::TrimZero),
    CnfField("C_Panel_PriHstDelete", "HSTxxDB delete", "Priorities", L300::PRIORITY_HST_DELETE, F::TrimZero),
    CnfField("C_Panel_PriHstConsol", "HSTxxDB consolidate", "Priorities", L300::PRIORITY_HST_CONSOLIDATE, F::TrimZero),
    CnfField("C_Panel_PriStart", "KAVO Start", "Priorities", L300::PRIORITY_START, F::TrimZero),
    CnfField("C_Panel_PriCurrent", "KAVO Current", "Priorities", L300::PRIORITY_NOW, F::TrimZero),
    CnfField("C_Panel_PriCollector", "Collector Master", "Priorities", L300::PRIORITY_COLLECTOR, F::TrimZero),
    CnfField("C_Panel_PriExpand", "Expand", "Priorities", L300::PRIORITY_EXPAND, F::TrimZero),
    CnfField("C_Panel_Debug1", "Debug1", "Flags", L300::DEBUG, F::Char, 0),
    CnfField("C_Panel_Debug2", "Debug2", "Flags", L300::DEBUG, F::Char, 1),
    CnfField("C_Panel_Debug3", "Debug3", "Flags", L300::DEBUG, F::Char, 2),
    CnfField("C_Panel_Debug4", "Debug4", "Flags", L300::DEBUG, F::Char, 3),
    CnfField("C_Panel_DisableLogons", "Disable Logons", "Flags", L300::DISABLE_LOGONS, F::Char),
    CnfField("C_Panel_D47", "D47 or later", "Flags", L300::D47_OR_LATER, F::Char),
    CnfField("C_Panel_D48", "D48 or later", "Flags", L300::D48_OR_LATER, F::Char),
    CnfField("C_Panel_G0612", "G06.12 or later", "Flags", L300::G0612_OR_LATER, F::Char),
    CnfField("C_Panel_ClientAccel", "Client Accel", "Flags", L300::CLIENT_ACCELERATION, F::Char),
    CnfField("C_Panel_ClientRep", "Client Repetition", "Flags", L300::CLIENT_REPETITION, F::Char),
    CnfField("C_Panel_HistoryActive", "History Active", "Flags", L300::HISTORY_ENABLED, F::Char),
    CnfField("C_Panel_DisableSQL", "Disable SQL stmts", "Flags", L300::DISABLE_SQL, F::Char),
    CnfField("C_Panel_XMemSize", "Pool Size", "Flags", L300::XMEM_SIZE, F::TrimZeroComma),
    CnfField("C_Panel_XMemBytes", "Bytes in use", "Flags", L300::XMEM_BYTES, F::TrimZeroComma),
    CnfField("C_Panel_XMemBlocks", "Blocks in use", "Flags", L300::XMEM_BLOCKS, F::TrimZeroComma),
    CnfField("C_Panel_StartTime", "Start Time", "System", L300::START_TIME, F::DateTime),
    CnfField("C_Panel_Interval", "Interval", "System", L300::INTERVAL, F::TrimZero),
    CnfField("C_Panel_IPLimit", "IP Limit", "System", L300::TCPIP_WRITE_LIMIT, F::TrimZeroComma),
};
// clang-format on

namespace {

// The panels the handshake fills (their texts come from the session).
struct InfoPanel {
  // Panel is the control's object name, by which the Display methods find it. Group must be one of
  // the four box names in Create, as a panel is put into the box of that name.
  const char* Panel;
  const char* Caption;
  const char* Group;
};
const InfoPanel kInfoPanels[] = {
    {"C_Panel_SysName", "System Name", "System"},     {"C_Panel_SysSerial", "Serial #", "System"},
    {"C_Panel_SysVersion", "OS Version", "System"},   {"C_Panel_SysDescription", "Description", "System"},
    {"C_Panel_Client", "Client Version", "Versions / Info"}, {"C_Panel_server", "Server Version", "Versions / Info"},
    {"C_Panel_Cbuffer", "Client Buffer", "Versions / Info"}, {"C_Panel_Sbuffer", "Server Buffer", "Versions / Info"},
    {"C_Panel_Threads_InUse", "Threads In Use", "Versions / Info"},
    {"C_Panel_Threads_Max", "Threads Max Used", "Versions / Info"},
    {"C_Panel_Threads_Available", "Threads Available", "Versions / Info"},
};

// The index of "Max Ext." among the history grid's headings. The tooltip, the menu and the value
// offered for change all use it, so it must move together with the headings and kHistoryCells.
constexpr int kMaxExtCol = 7;
// Red is the low byte here: 0x00D200 is a green and 0x0000B7 a dark red.
const TColor kConnectActive = 0x00D200, kConnectIdle = 0x0000B7;

// History entry: grid column, its field of the level's display record, format.
struct HistoryCell {
  int Col;
  const WIRE_FIELD& Field;
  KavoCnfFormat Format;
};
// Columns 2 and 3 are not listed because the reply has no field for them. Both come from the sizes
// in columns 4 and 5: the percentage in Display_SC1_Screen, the bar in HistoryBarDelegate.
const HistoryCell kHistoryCells[] = {
    {0, L300::HISTORY_FILE, F::Trim},           {5, L300::HISTORY_MAXIMUM_MB, F::TrimZeroComma},
    {4, L300::HISTORY_CURRENT_MB, F::TrimZeroComma}, {1, L300::HISTORY_WINDOW, F::Trim},
    {10, L300::HISTORY_DELETE_AGE, F::Trim},    {9, L300::HISTORY_OLDEST, F::DateTime},
    {8, L300::HISTORY_NEWEST, F::DateTime},     {7, L300::HISTORY_MAX_EXTENTS, F::TrimZero},
    {6, L300::HISTORY_EXTENTS, F::TrimZero},
};

void Colour(QWidget* w, const QColor& c) {
  // Callers pass controls that the window may not have, so null is ignored.
  if (!w) return;
  // A label does not paint its background by default; without this the palette colour would not
  // show.
  w->setAutoFillBackground(true);
  QPalette p = w->palette();
  p.setColor(QPalette::Window, c);
  w->setPalette(p);
}

QTableWidget* Grid(QWidget* parent, const QString& name, const QStringList& heads, int rows) {
  auto* g = new QTableWidget(rows, int(heads.size()), parent);
  g->setObjectName(name);
  g->setHorizontalHeaderLabels(heads);
  g->verticalHeader()->hide();
  g->setEditTriggers(QAbstractItemView::NoEditTriggers);
  g->setMouseTracking(true);
  return g;
}

void SetCell(QTableWidget* g, int r, int c, const QString& t) {
  // Rows or columns beyond the grid are dropped, so a caller may offer more values than the grid
  // has room for.
  if (!g || r >= g->rowCount() || c >= g->columnCount()) return;
  // An existing item keeps its other properties and only its text changes. A new item becomes the
  // grid's property, which deletes it.
  if (QTableWidgetItem* it = g->item(r, c))
    it->setText(t);
  else
    g->setItem(r, c, new QTableWidgetItem(t));
}

QString CellText(const QTableWidget* g, int r, int c) {
  // A cell never written has no item and reads as empty, the same as a cell with an empty text.
  const QTableWidgetItem* it = g ? g->item(r, c) : nullptr;
  return it ? it->text() : QString();
}

// Draws the fill bar in column 3 after the cell's own drawing.
class HistoryBarDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  // Works out the bar at each painting from the texts in columns 4 and 5, so there is no stored
  // percentage to keep up to date. The delegate's parent must be the grid itself, because the cast
  // does not check it.
  void paint(QPainter* p, const QStyleOptionViewItem& o, const QModelIndex& i) const override {
    QStyledItemDelegate::paint(p, o, i);
    if (i.column() != 3 || i.row() < 0) return;
    const auto* g = static_cast<const QTableWidget*>(parent());
    const int pc = KavoHistoryFullPercent(CellText(g, i.row(), 4), CellText(g, i.row(), 5));
    // No sizes or a maximum of 0 gives -1, and the cell stays without a bar.
    if (pc < 0) return;
    // The width stops at the cell's edge while the colour gets the full percentage: 37 per cent of
    // a 120 pixel cell is 44 pixels, and 130 per cent fills the cell but is coloured as 130.
    const int w = int(std::lround(std::clamp(pc, 0, 100) * o.rect.width() / 100.0));
    p->fillRect(QRect(o.rect.left(), o.rect.top(), w, o.rect.height()), UT_ColorToQColor(UT_GetFileFullColor(pc)));
  }
};

}  // namespace

QString KavoCnfText(const QByteArray& r, int offset, int width, KavoCnfFormat format) {
  // A field that does not lie wholly within the reply gives an empty text, so a short reply shows
  // blank panels.
  if (offset < 0 || offset + width > r.size()) return QString();
  const QByteArray f = r.mid(offset, width);
  switch (format) {
    case F::Trim: return QString::fromLatin1(f).trimmed();
    // Both number formats end in a space. Where it is not wanted, as in the history grid, the
    // caller cuts it off.
    case F::TrimZero: return LB_TrimZero(f, width) + " ";
    case F::TrimZeroComma: return LB_TrimZeroComma(f, width) + " ";
    // Shows the first byte only, whatever the field's width.
    case F::Char: return QString(QChar::fromLatin1(f[0]));
    case F::DateTime: return LB_BBDateTimeToDateTimeDisplay(f);
  }
  return QString();
}

// Returns the whole per cent of max in use, or -1 when there is nothing to show. The two texts may
// hold commas: "1,500" of "2,000" gives 150000 / 2000 = 75.
int KavoHistoryFullPercent(const QString& current, const QString& max) {
  if (current.trimmed().isEmpty() || max.trimmed().isEmpty()) return -1;
  const long long cur = LB_StrCommaToInt(current, int(current.size()));
  const long long mx = LB_StrCommaToInt(max, int(max.size()));
  // A database of no size has no fill to show.
  if (mx <= 0) return -1;
  // The division drops the fraction, so 999 of 1000 is 99 and not 100. The product is made in 64
  // bits, as 32 bits would overflow from a size of 21,474,837 on. More than 100 is a valid result,
  // up to the limit of 1000.
  return int(std::clamp<long long>(cur * 100 / mx, 0, 1000));
}

// Builds the message that sets a file's maximum extents. The id goes into the request context, the
// field that Request_SC1 fills in the same way for its own request. The length of 723 and the
// closing '<' at 722 belong together.
QByteArray KavoRequest307(const QString& id, const QString& file, int extents) {
  QByteArray m = UT_Init_Msg(723, 307);
  PutText(m, kHdrRequestContext, 20, id.toLatin1());
  QString name = file.trimmed();
  // One full stop at the end of the name is dropped before the name goes into its 47 byte field.
  if (name.endsWith('.')) name.chop(1);
  PutText(m, 200, 47, name.toLatin1());
  m[336] = 'T';
  // The same limits as in the change panel, applied again so that they hold for other callers too:
  // 5 is sent as 16 and 2000 as 978.
  PutNum(m, 337, 5, std::clamp(extents, 16, 978));
  m[722] = '<';
  return m;
}

TKavoConfigStatusScreen::TKavoConfigStatusScreen(TForm_KAVO& f)
    : OriginalShortDate(QLocale::system().dateFormat(QLocale::ShortFormat)), f_(f) {}

// Searches the value panels laid out by Create and gives null for another name, so callers test
// the result.
QLabel* TKavoConfigStatusScreen::Panel(const QString& name) const {
  for (QLabel* l : panels_)
    if (l->objectName() == name) return l;
  return nullptr;
}

// Lays out the page from controls the window already has and some made here, then connects the
// buttons, the session's signals and the change panel. If the sheet is absent, nothing is made and
// the pointers stay null.
void TKavoConfigStatusScreen::Create(QWidget*) {
  QWidget* sheet = f_.C("Config_TabSheet_Status");
  if (!sheet) return;
  QWidget* page = KavoConfigOwnPage(sheet, "C_Page_Status");
  C_PageControl_ServerInfo = new QTabWidget(page);
  C_PageControl_ServerInfo->setObjectName("C_PageControl_ServerInfo");
  C_PageControl_ServerInfo->setGeometry(0, 0, 790, 420);
  auto* info1 = new QWidget;
  info1->setObjectName("C_TabSheet_ServerInfo1");
  auto* info2 = new QWidget;
  info2->setObjectName("C_TabSheet_ServerInfo2");
  C_PageControl_ServerInfo->addTab(info1, "Server Info 1");
  C_PageControl_ServerInfo->addTab(info2, "Server Info 2");
  // Server Info 1: four groups of value panels.
  struct GroupPlace {
    const char* Name;
    int X, Y, W, H;
  };
  const GroupPlace groups[] = {{"Priorities", 4, 4, 250, 270}, {"Flags", 260, 4, 260, 380},
                               {"System", 526, 4, 258, 200}, {"Versions / Info", 526, 208, 258, 176}};
  QHash<QString, QGroupBox*> boxes;
  // The next free row in each group. It starts at 18, below the box's title, and addPanel moves it
  // on by 22.
  QHash<QString, int> next;
  for (const GroupPlace& g : groups) {
    auto* b = new QGroupBox(g.Name, info1);
    b->setGeometry(g.X, g.Y, g.W, g.H);
    boxes.insert(g.Name, b);
    next.insert(g.Name, 18);
  }
  QHash<QString, int> captionWidth;
  auto addPanel = [&](const QString& name, const QString& caption, const QString& group) {
    QGroupBox* b = boxes.value(group);
    const int y = next.value(group);
    next[group] = y + 22;
    auto* c = new QLabel(caption, b);
    // The captions of a group as wide as the widest of them needs.
    const int cw = std::max(110, captionWidth.value(group));
    c->setGeometry(6, y, cw, 20);
    // A label the window already has is used again, so that other code holding it goes on working.
    // If there is none, or the control of that name is not a label, a new one is made and
    // registered.
    auto* p = qobject_cast<QLabel*>(f_.FindControl(name));
    if (!p) {
      p = new QLabel(b);
      p->setObjectName(name);
      p->setFrameShape(QFrame::Panel);
      p->setFrameShadow(QFrame::Sunken);
      f_.RegisterControl(p);
    }
    // setParent hides a widget, which is why show() follows below.
    p->setParent(b);
    p->setTextFormat(Qt::PlainText);
    p->setGeometry(8 + cw, y, b->width() - cw - 14, 20);
    p->show();
    // Panel() and Clear_Screen_C go through this list, so a label left out of it would be neither
    // filled nor emptied.
    panels_.push_back(p);
  };
  // The System group in its own order; the other groups as their tables list them.
  static const QStringList systemOrder = {"C_Panel_SysName",   "C_Panel_SysSerial",      "C_Panel_SysVersion",
                                          "C_Panel_StartTime", "C_Panel_SysDescription", "C_Panel_Interval",
                                          "C_Panel_IPLimit"};
  std::vector<InfoPanel> all;
  for (const KavoCnfField& fd : kKavoCnfFields) all.push_back({fd.Panel, fd.Caption, fd.Group});
  for (const InfoPanel& ip : kInfoPanels) all.push_back(ip);
  // Names not in systemOrder have index -1. They compare as equal and come first, and the stable
  // sort keeps them in table order, which a plain sort need not do. The listed ones follow in
  // their order, so Start Time, which comes from the other table, lands between OS Version and
  // Description.
  std::stable_sort(all.begin(), all.end(), [](const InfoPanel& a, const InfoPanel& b) {
    return systemOrder.indexOf(a.Panel) < systemOrder.indexOf(b.Panel);
  });
  // A first pass over all panels, before one is placed, so that every value in a group starts at
  // the same x.
  for (const InfoPanel& ip : all)
    if (QGroupBox* b = boxes.value(ip.Group))
      captionWidth[ip.Group] =
          std::max(captionWidth.value(ip.Group), QFontMetrics(b->font()).horizontalAdvance(ip.Caption) + 4);
  for (const InfoPanel& ip : all) addPanel(ip.Panel, ip.Caption, ip.Group);
  // Server Info 2: the listeners, the spooler supervisors, the history databases.
  auto* tcp = f_.C<QGroupBox>("C_RzGroupBox_TCPIP");
  auto* spool = f_.C<QGroupBox>("C_RzGroupBox_Spooler");
  C_RzGroupBox_History = f_.C<QGroupBox>("C_RzGroupBox_History");
  if (!tcp || !spool || !C_RzGroupBox_History) return;
  auto placeBox = [&](QGroupBox* b, const QString& title, int x, int y, int w, int h) {
    b->setParent(info2);
    b->setTitle(title);
    b->setGeometry(x, y, w, h);
    b->show();
  };
  placeBox(tcp, "TCP/IP", 4, 4, 300, 200);
  placeBox(spool, "Spooler / SpoolerPlus", 310, 4, 470, 200);
  placeBox(C_RzGroupBox_History, "History", 4, 208, 776, 170);
  (new QLabel("JQMTCP Name", tcp))->setGeometry(6, 18, 90, 20);
  C_Panel_JQTCPName = new QLabel(tcp);
  C_Panel_JQTCPName->setObjectName("C_Panel_JQTCPName");
  C_Panel_JQTCPName->setFrameShape(QFrame::Panel);
  C_Panel_JQTCPName->setGeometry(100, 18, 194, 20);
  panels_.push_back(C_Panel_JQTCPName);
  f_.RegisterControl(C_Panel_JQTCPName);
  auto adopt = [&](const char* name, QWidget* parent, const QStringList& heads, int rows, QRect at) {
    // The grid is one the window already has. When it is absent the result is null, and the code
    // that fills the grids tests for that.
    QTableWidget* g = f_.C<QTableWidget>(name);
    if (!g) return g;
    g->setParent(parent);
    g->setRowCount(rows);
    g->setColumnCount(int(heads.size()));
    g->setHorizontalHeaderLabels(heads);
    g->verticalHeader()->hide();
    g->setEditTriggers(QAbstractItemView::NoEditTriggers);
    g->setGeometry(at);
    g->show();
    return g;
  };
  C_StringAlignGrid_TCPIP = adopt("C_StringAlignGrid_TCPIP", tcp, {"TCP/IP Process Name", "Port"}, 20, {6, 42, 288, 150});
  C_StringAlignGrid_Spooler = adopt("C_StringAlignGrid_Spooler", spool, {"Spooler", "Found"}, 9, {6, 18, 225, 174});
  // Made here and not adopted, so it must also be registered with the window.
  C_StringAlignGrid_SpoolerPlus = Grid(spool, "C_StringAlignGrid_SpoolerPlus", {"SpoolerPlus", "Found"}, 9);
  C_StringAlignGrid_SpoolerPlus->setGeometry(238, 18, 225, 174);
  f_.RegisterControl(C_StringAlignGrid_SpoolerPlus);
  C_StringAlignGrid_History =
      adopt("C_StringAlignGrid_History", C_RzGroupBox_History,
            {"History Database FileName", "History Window Size", "Full %", "Percent Full", "Current Size", "Max Size",
             "Ext. Alloc", "Max Ext.", "Newest Data", "Oldest Data", "Delete Time"},
            4, {6, 18, 764, 146});
  if (C_StringAlignGrid_History) {
    // The grid does not own its delegate; the grid as parent both deletes it in the end and gives
    // paint its way back to the cells.
    C_StringAlignGrid_History->setItemDelegate(new HistoryBarDelegate(C_StringAlignGrid_History));
    C_StringAlignGrid_History->setMouseTracking(true);
    // Without tracking, move events come only while a button is held, and the tooltip and the
    // cursor would not follow the mouse.
    C_StringAlignGrid_History->viewport()->setMouseTracking(true);
    // The viewport receives the mouse events of a table, not the table itself.
    C_StringAlignGrid_History->viewport()->installEventFilter(this);
  }
  // Below the inner tabs.
  C_Button_ExportInfo = f_.C<QPushButton>("C_Button_ExportInfo");
  C_RzButton_Update = f_.C<QPushButton>("C_RzButton_Update");
  C_RzPanel_Connect = f_.C<QLabel>("C_RzPanel_Connect");
  C_Panel_ServerInfoOut = f_.C<QLabel>("C_Panel_ServerInfoOut");
  C_Panel_ServerStatus = f_.C<QLabel>("C_Panel_ServerStatus");
  auto put = [page](QWidget* w, int x, int y, int wd, int h) {
    if (!w) return;
    w->setParent(page);
    w->setGeometry(x, y, wd, h);
    w->show();
  };
  put(C_Button_ExportInfo, 4, 424, 180, 26);
  put(C_RzButton_Update, 190, 424, 90, 26);
  put(C_RzPanel_Connect, 286, 424, 26, 26);
  put(C_Panel_ServerInfoOut, 318, 424, 26, 26);
  put(C_Panel_ServerStatus, 350, 424, 434, 26);
  if (C_Button_ExportInfo) {
    C_Button_ExportInfo->setText("Save Config Info to File");
    connect(C_Button_ExportInfo, &QPushButton::clicked, this, &TKavoConfigStatusScreen::C_Button_ExportInfoClick);
  }
  if (C_RzButton_Update) {
    C_RzButton_Update->setText("Update");
    connect(C_RzButton_Update, &QPushButton::clicked, this, &TKavoConfigStatusScreen::Request_SC1);
  }
  if (C_RzPanel_Connect) {
    C_RzPanel_Connect->setToolTip("Dark Green = currently active / Maroon = currently not active");
    // A label has no clicked signal, so the press is caught in eventFilter, where it acts like the
    // Update button.
    C_RzPanel_Connect->installEventFilter(this);
    Colour(C_RzPanel_Connect, UT_ColorToQColor(kConnectIdle));
  }
  C_PopupMenu = new QMenu(page);
  C_PopupMenu->setObjectName("C_PopupMenu");
  C_PopupItem_SetMaxExtents = C_PopupMenu->addAction("Set File Max Extents ...");
  C_PopupItem_SetMaxExtents->setObjectName("C_PopupItem_SetMaxExtents");
  connect(C_PopupItem_SetMaxExtents, &QAction::triggered, this, &TKavoConfigStatusScreen::C_PopupItem_SetMaxExtentsClick);
  f_.RegisterControl(C_PopupMenu);
  f_.RegisterControl(C_PopupItem_SetMaxExtents);
  // Picks up what has a C_ name on the page but was not registered above, such as the inner tab
  // control and its two sheets. The test leaves names the window already knows alone.
  for (QObject* o : page->findChildren<QObject*>())
    if (o->objectName().startsWith("C_") && !f_.FindControl(o->objectName())) f_.RegisterControl(o);
  // The handshake fills the system panels at every connection, and each
  // 207 reply the threads panels.
  connect(&f_.Session(), &TKavoSession::SystemInfoReceived, this, [this] { Display_System_Info(); });
  connect(&f_.Session(), &TKavoSession::SystemInfoDynReceived, this, [this] { Display_Threads(); });
  // Action 65 of the change-number panel: the maximum extents.
  KavoChangePanels(f_).AddHandler({65, 65, [this] { Request_FFAH(); }, nullptr, nullptr, nullptr});
}

void TKavoConfigStatusScreen::Clear(const QString&, const QStringList&) {
  // A reply of the system left behind fills nothing any more.
  f_.Session().MsgCtrl().UT_MsgCtrl_Delete(id_sc1_);
  // The id goes with the request it named, and the next Request_SC1 gets a new one.
  id_sc1_.clear();
  Clear_Screen_C();
}

bool TKavoConfigStatusScreen::eventFilter(QObject* o, QEvent* e) {
  if (C_RzPanel_Connect && o == C_RzPanel_Connect && e->type() == QEvent::MouseButtonPress) {
    Request_SC1();
    // The press ends here and does not reach the label. Events of the grid are passed on below, so
    // its own handling still takes place.
    return true;
  }
  if (C_StringAlignGrid_History && o == C_StringAlignGrid_History->viewport()) {
    if (e->type() == QEvent::MouseMove || e->type() == QEvent::MouseButtonPress) {
      auto* m = static_cast<QMouseEvent*>(e);
      const QPoint at = m->position().toPoint();
      // rowAt and columnAt give -1 where there is no cell. Both handlers below refuse such a
      // position.
      const int row = C_StringAlignGrid_History->rowAt(at.y()), col = C_StringAlignGrid_History->columnAt(at.x());
      if (e->type() == QEvent::MouseMove)
        C_StringAlignGrid_HistoryMouseMove(row, col);
      else
        C_StringAlignGrid_HistoryMouseDown(row, col, m->globalPosition().toPoint());
    }
  }
  return QObject::eventFilter(o, e);
}

// Sends request 300; the answer comes later in Process_SC1. While the message control is paused
// nothing is sent and the panels keep their colours.
void TKavoConfigStatusScreen::Request_SC1() {
  TKavoMsgCtrl& mc = f_.Session().MsgCtrl();
  if (mc.Paused()) return;
  // Drops a request still waiting, so that after several clicks only the newest reply fills the
  // page.
  mc.UT_MsgCtrl_Delete(id_sc1_);
  id_sc1_ = mc.UT_MsgCtrl_Add(C_Panel_ServerInfoOut, C_Panel_ServerStatus, false, 0, false,
                              [this](const QByteArray& r) { Process_SC1(r); });
  QByteArray m = UT_Init_Msg(241, 300);
  // The id from UT_MsgCtrl_Add travels in the request, so the callback must be added before the
  // message is built. The '<' goes on the last of the 241 bytes.
  PutText(m, kHdrRequestContext, 20, id_sc1_.toLatin1());
  m[240] = '<';
  mc.UT_MsgCtrl_Send_Msg(m);
  Colour(C_Panel_ServerInfoOut, QColor(0x00, 0xFF, 0x00));
  Colour(C_RzPanel_Connect, UT_ColorToQColor(kConnectActive));
}

void TKavoConfigStatusScreen::Process_SC1(const QByteArray& reply) {
  const QByteArray r = UT_LoadLocalBuffer(reply, kReplyLength);
  // The two signal panels go back to idle before the error test, so a refused request does not
  // leave them lit.
  Colour(C_RzPanel_Connect, UT_ColorToQColor(kConnectIdle));
  if (C_Panel_ServerInfoOut) Colour(C_Panel_ServerInfoOut, C_Panel_ServerInfoOut->palette().color(QPalette::Button));
  // On an error record_ and the page keep the data of the last good reply.
  if (r[kHdrErrorIndicator] == '2') return;
  record_ = r;
  if (C_Panel_ServerStatus) {
    C_Panel_ServerStatus->setStyleSheet(QString());
    C_Panel_ServerStatus->setText(" data collected " +
                                  QDateTime::fromMSecsSinceEpoch(f_.Session().UT_TandemTime()).toString("yyyy/MM/dd hh:mm:ss"));
  }
  Display_SC1_Screen();
  // The bars are painted from the neighbouring cells, so a new size there does not by itself
  // repaint column 3.
  if (C_StringAlignGrid_History) C_StringAlignGrid_History->viewport()->update();
  // A report asked for is written now; an error reply above keeps the ask.
  if (ReportRequested) Export_ServerInfo();
  ReportRequested = false;
  // 'T' in this flag means that logons are disabled, so any other value allows them.
  ShowLogonTabs(r[L300::DISABLE_LOGONS.offset] != 'T');
}

// Shows or hides the tabs that need a logon. The FTP tab simply follows allowed; the emulator tab
// is only ever hidden here, and a tab already hidden for another reason stays so.
void TKavoConfigStatusScreen::ShowLogonTabs(bool allowed) {
  auto tabsOf = [this](const char* sheet) -> std::pair<QTabWidget*, int> {
    QWidget* s = qobject_cast<QWidget*>(f_.FindControl(sheet));
    // Climbs parent by parent, because a tab control keeps its pages in an inner widget and is not
    // their direct parent. The index is -1 when the sheet is not itself a page of the control
    // found.
    for (QWidget* p = s ? s->parentWidget() : nullptr; p; p = p->parentWidget())
      if (auto* t = qobject_cast<QTabWidget*>(p)) return {t, t->indexOf(s)};
    return {nullptr, -1};
  };
  if (auto [t, i] = tabsOf("Systems_TabSheet_FTP"); t && i >= 0) t->setTabVisible(i, allowed);
  auto [t, i] = tabsOf("Systems_TabSheet_Emulators");
  if (!t || i < 0) return;
  // The emulator tab keeps its state while logons are allowed; its
  // instance pages follow it.
  const bool emulators = allowed && t->isTabVisible(i);
  if (!allowed) t->setTabVisible(i, false);
  // A Tag of 0xFFFF marks the instance pages; other tabs of the same control are not touched.
  for (int k = 0; k < t->count(); ++k)
    if (t->widget(k)->property("Tag").toInt() == 0xFFFF) t->setTabVisible(k, emulators);
}

// Runs on each new system information and again on each reply to request 300, so the texts return
// after Clear_Screen_C has emptied them. They come from the session, not from record_.
void TKavoConfigStatusScreen::Display_System_Info() {
  const TKavoSystemInfo& si = f_.Session().SystemInfo();
  const std::pair<const char*, QString> info[] = {{"C_Panel_SysName", si.SysName},
                                                   {"C_Panel_SysSerial", si.SerialNumber},
                                                   {"C_Panel_SysVersion", si.OSVersion},
                                                   {"C_Panel_SysDescription", si.Description},
                                                   {"C_Panel_server", si.ServerVersion},
                                                   {"C_Panel_Sbuffer", si.BufferVersion}};
  for (const auto& [name, text] : info)
    if (QLabel* p = Panel(name)) p->setText(text);
}

void TKavoConfigStatusScreen::Display_Threads() {
  const TKavoSystemDyn& d = f_.Session().SystemDyn();
  const std::pair<const char*, QString> threads[] = {{"C_Panel_Threads_InUse", d.ConnectionsNow},
                                                      {"C_Panel_Threads_Max", d.ConnectionsHighest},
                                                      {"C_Panel_Threads_Available", d.ConnectionsConfigured}};
  for (const auto& [name, text] : threads)
    if (QLabel* p = Panel(name)) p->setText(text);
}

// Fills both inner tabs from record_, which must hold a good reply. The history sizes are written
// before the percentage that is worked out from them.
void TKavoConfigStatusScreen::Display_SC1_Screen() {
  const QByteArray& r = record_;
  for (const KavoCnfField& fd : kKavoCnfFields)
    if (QLabel* p = Panel(fd.Panel)) p->setText(KavoCnfText(r, fd.Offset, fd.Width, fd.Format));
  Display_System_Info();
  Display_Threads();
  using namespace L300;
  const auto text = [&r](const WIRE_FIELD& f, int i, KavoCnfFormat format) {
    return KavoCnfText(r, f.at(i), f.width, format);
  };
  if (C_Panel_JQTCPName) C_Panel_JQTCPName->setText(text(JQTCP_NAME, 0, F::Trim));
  if (QTableWidget* g = C_StringAlignGrid_TCPIP)
    for (int i = 0; i < std::min(TCPIP_PROCESS.count, g->rowCount()); ++i) {
      SetCell(g, i, 0, text(TCPIP_PROCESS, i, F::Trim));
      // Calls LB_TrimZero directly, so the port does not get the space that KavoCnfText puts after
      // a number.
      SetCell(g, i, 1, LB_TrimZero(r.mid(TCPIP_PORT.at(i), TCPIP_PORT.width), TCPIP_PORT.width));
    }
  // Both spooler grids have the same form, so one loop serves them. A name and its found flag
  // share the index i.
  for (auto [g, names, found] : {std::tuple{C_StringAlignGrid_Spooler, &SPOOLER, &SPOOLER_FOUND},
                                 std::tuple{C_StringAlignGrid_SpoolerPlus, &SPOOLER_PLUS, &SPOOLER_PLUS_FOUND}})
    for (int i = 0; g && i < std::min(names->count, g->rowCount()); ++i) {
      SetCell(g, i, 0, text(*names, i, F::Trim));
      // A blank flag becomes an empty cell through the trim.
      SetCell(g, i, 1, text(*found, i, F::Char).trimmed());
    }
  if (QTableWidget* g = C_StringAlignGrid_History)
    for (int n = 0; n < std::min(HISTORY_FILE.count, g->rowCount()); ++n) {
      for (const HistoryCell& c : kHistoryCells) {
        QString t = text(c.Field, n, c.Format);
        // Takes off the space KavoCnfText adds. On an empty text chop does nothing, so a field
        // beyond the reply is no special case.
        if (c.Format == F::TrimZero || c.Format == F::TrimZeroComma) t.chop(1);
        SetCell(g, n, c.Col, t);
      }
      // Read back from the cells just written, the same source the bar uses, so number and bar
      // agree: 1,500 of 2,000 gives "75%" and a bar over three quarters of the cell.
      const int pc = KavoHistoryFullPercent(CellText(g, n, 4), CellText(g, n, 5));
      // A database of no size shows 0 per cent and no bar.
      SetCell(g, n, 2, CellText(g, n, 0).isEmpty() ? QString() : QString::number(std::max(pc, 0)) + "%");
      // Kept empty, as the delegate draws the cell's own text first and the bar over it.
      SetCell(g, n, 3, QString());
    }
}

void TKavoConfigStatusScreen::Clear_Screen_C() {
  if (C_Panel_ServerInfoOut) Colour(C_Panel_ServerInfoOut, C_Panel_ServerInfoOut->palette().color(QPalette::Button));
  if (C_Panel_ServerStatus) C_Panel_ServerStatus->clear();
  // The two panels left out, client version and client buffer, are not refilled by the Display
  // methods, so once cleared they would stay empty.
  for (QLabel* p : panels_)
    if (p->objectName() != "C_Panel_Client" && p->objectName() != "C_Panel_Cbuffer") p->clear();
  // With the sizes emptied KavoHistoryFullPercent gives -1, so the bars go as well.
  for (QTableWidget* g : {C_StringAlignGrid_TCPIP, C_StringAlignGrid_Spooler, C_StringAlignGrid_SpoolerPlus,
                          C_StringAlignGrid_History})
    if (g)
      for (int r = 0; r < g->rowCount(); ++r)
        for (int c = 0; c < g->columnCount(); ++c) SetCell(g, r, c, QString());
}

void TKavoConfigStatusScreen::C_StringAlignGrid_HistoryMouseMove(int row, int col) {
  QWidget* vp = C_StringAlignGrid_History->viewport();
  // Reset at each move, so the hand does not stay when the mouse leaves the column.
  vp->unsetCursor();
  if (row < 0 || col != kMaxExtCol || CellText(C_StringAlignGrid_History, row, col).trimmed().isEmpty()) {
    vp->setToolTip(QString());
    return;
  }
  vp->setToolTip("Maximum number of extents\n\nRight-click to display Action Menu");
  vp->setCursor(Qt::PointingHandCursor);
}

void TKavoConfigStatusScreen::C_StringAlignGrid_HistoryMouseDown(int row, int col, const QPoint& global) {
  if (row < 0 || col != kMaxExtCol || CellText(C_StringAlignGrid_History, row, col).trimmed().isEmpty()) return;
  // popup returns at once and the menu item is chosen later, when the mouse may be elsewhere. The
  // file and its row are therefore kept here for the click and for Request_FFAH.
  alter_file_ = CellText(C_StringAlignGrid_History, row, 0).trimmed();
  alter_row_ = row;
  C_PopupItem_SetMaxExtents->setText(alter_file_ + " - Set File Max Extents ...");
  C_PopupMenu->popup(global);
}

void TKavoConfigStatusScreen::C_PopupItem_SetMaxExtentsClick() {
  C_PopupMenu->hide();
  TKavoChangePanels& cp = KavoChangePanels(f_);
  bool ok = false;
  int v = CellText(C_StringAlignGrid_History, alter_row_, kMaxExtCol).trimmed().toInt(&ok);
  // A text that is not a whole number offers the smallest value allowed, 16.
  if (!ok) v = 16;
  cp.ShowNumber("Change File Max Extents", "Max Extents", std::clamp(v, 16, 978), 16, 978, nullptr);
  if (cp.Main_RzButton_ChangeSingle) cp.Main_RzButton_ChangeSingle->setText("Change File Max Extents for File = " + alter_file_);
  // Centred on the window, its foot on the History group's top.
  QWidget* panel = cp.Main_RzPanel_ChangeNbr;
  QWidget* host = panel->parentWidget();
  // With the group at 208, a panel of height 100 goes to 108. A panel higher than that space would
  // get a negative place and is put at 0; without the group it keeps its own height on the window.
  const int top = C_RzGroupBox_History ? C_RzGroupBox_History->geometry().top() - panel->height() : panel->y();
  panel->move(host->width() / 2 - panel->width() / 2, std::max(0, top));
  panel->raise();
  // Marks the open panel as a change of extents, so that its confirmation runs the handler added
  // in Create.
  cp.Pending_Change = 65;
}

void TKavoConfigStatusScreen::Request_FFAH() {
  TKavoMsgCtrl& mc = f_.Session().MsgCtrl();
  // This request has its own id, apart from id_sc1_, so a change of extents does not cancel an
  // update still waiting, nor the other way round.
  mc.UT_MsgCtrl_Delete(id_ffah_);
  id_ffah_ = mc.UT_MsgCtrl_Add(C_Panel_ServerInfoOut, C_Panel_ServerStatus, false, 0, false,
                               [this](const QByteArray& r) { Process_FFAH(r); });
  // The value is read when the handler runs, so it is the one the user left in the panel and not
  // the one first offered.
  const int n = KavoChangePanels(f_).Main_RzSpinEdit_ChangeNbr->value();
  mc.UT_MsgCtrl_Send_Msg(KavoRequest307(id_ffah_, alter_file_, n));
}

void TKavoConfigStatusScreen::Process_FFAH(const QByteArray& reply) {
  const QByteArray r = UT_LoadLocalBuffer(reply, kavo::kHeaderSize);
  // A good reply starts a new request 300, so the grid shows the maximum the server now reports
  // and not the number typed. After an error the grid stays as it was.
  if (r[kHdrErrorIndicator] != '2' && C_RzButton_Update) C_RzButton_Update->click();
}
