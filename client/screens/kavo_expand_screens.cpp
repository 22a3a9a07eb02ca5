#include "client/screens/kavo_expand_screens.h"

#include <QCursor>
#include <QGridLayout>
#include <QHeaderView>
#include <QMouseEvent>
#include <QSignalBlocker>
#include <optional>
#include <QVBoxLayout>
#include <iterator>

#include "client/grid/kavo_frame.h"
#include "client/net/kavo_lib.h"
#include "client/net/kavo_msgctrl.h"
#include "client/net/kavo_wire.h"
#include "client/views/kavo_expand_kinds.h"
#include "client/views/kavo_views.h"

const KavoExpandListDef kKavoExpandLists[13] = {
    {"ELI_TCP", 351, 1268, "ExpandLine_dxTabSheet_ELI_TCP", 350},
    {"ELI_CSM", 352, 740, "ExpandLine_dxTabSheet_ELI_CSM", 350},
    {"ELI_NAM", 353, 660, "ExpandLine_dxTabSheet_ELI_NAM", 350},
    {"ELI_ATM", 354, 704, "ExpandLine_dxTabSheet_ELI_ATM", 350},
    {"ELS", 0, 802, "", 347},
    {"ELT_TCP", 357, 542, "ExpandLine_dxTabSheet_ELT_TCP", 356},
    {"ELT_CSM", 358, 774, "ExpandLine_dxTabSheet_ELT_CSM", 356},
    {"ELT_ATM", 359, 542, "ExpandLine_dxTabSheet_ELT_ATM", 356},
    {"ELT_NAM", 360, 1032, "ExpandLine_dxTabSheet_ELT_NAM", 356},
    {"ELT_NCSM", 362, 722, "ExpandLine_dxTabSheet_ELT_NCSM", 356},
    {"EPI", 0, 532, "", 342},
    {"EPS", 0, 518, "", 343},
    {"EPT", 0, 1298, "", 344},
};

namespace {

const KavoExpandListDef* ListDef(const QString& kind) {
  for (const KavoExpandListDef& d : kKavoExpandLists)
    if (*d.Kind && kind == d.Kind) return &d;
  return nullptr;
}

bool IsLine(const QString& kind) { return kind.startsWith("EL"); }

QString Field(const QByteArray& r, int off, int w) { return QString::fromLatin1(r.mid(off, w)); }
QString Trim0(const QByteArray& r, int off, int w) { return LB_TrimZero(r.mid(off, w), w); }
QString OnOff(const QByteArray& r, int off) { return r.size() > off && r[off] == 'T' ? "ON " : "OFF "; }

const QColor kOrange(255, 128, 0);

// The $ZEXP resource rows and the fields of a block.
struct EzRow {
  const char* Caption;
  const char* Name;
  int Start;
  bool Pool;
};
const EzRow kEzRows[] = {
    {"TCBS", "Tcbs", 314, false},     {"STACKS", "Stacks", 418, false},  {"CPSTACK", "CpStack", 522, false},
    {"BUFPOOL", "BufPool", 626, true}, {"MSGPOOL", "MsgPool", 934, true}, {"EXTPOOL", "ExtPool", 1242, true},
    {"FCBS", "Fcbs", 1550, false},     {"IOCBS", "Iocbs", 1654, false},   {"RCBS", "Rcbs", 1758, false},
    {"BUFFERS", "Buffers", 1862, false}, {"CPBUF", "CpBuf", 1966, false}, {"SEMAPH", "Semaph", 2070, false},
};
struct EzField {
  int Off;
  const char* Caption;
  const char* Name;
  bool PoolOnly;
};
const EzField kEzFields[] = {
    {0, "Configured", "Configured", false},      {10, "Allocated", "Allocated", false},
    {20, "Max Alloc", "MaxAllocated", false},    {30, "Alloc Tries", "Allocations", false},
    {40, "Total Waits", "Waits", false},         {50, "Curr Waits", "Waiters", false},
    {60, "Max Waits", "MaxWaiters", false},      {70, "Fails", "Fails", false},
    {104, "Curr Alloc", "AllocCurType", true},   {114, "Alloc Ask", "AllocAskType", true},
    {124, "Alloc Given", "AllocGivType", true},  {134, "Alloc Addr", "AllocAddrType", true},
    {144, "Large Ask", "MaxAllocAskType", true}, {154, "Large Given", "MaxAllocGivType", true},
    {164, "Error", "Error", true},               {174, "Pool Check", "PoolCheck", true},
    {184, "Error Detail", "ErrorDet", true},     {194, "Fail Size", "FailSize", true},
    {204, "Curr Frags", "CurFrag", true},        {214, "Max Frags", "MaxFrag", true},
    {224, "Align", "Align", true},               {234, "Tag Info", "TagInf", true},
    {244, "Block", "Block", true},               {254, "Block Size", "BlockSz", true},
    {264, "Corrupt", "Corrupt", true},           {274, "Tag Check", "TagChk", true},
};

// The $NCP labels: field, width, how shown (0 trim zero, 1 trimmed, 2 on/off, 3 trimmed no blank).
struct EnLabel {
  const char* Name;
  const char* Caption;
  int Off, Width, How;
};
const EnLabel kEnLabels[] = {
    {"EN_RzLabel_MaxSystemNbr", "Max System Number", 270, 10, 0},
    {"EN_RzLabel_Algorithm", "Algorithm", 285, 30, 1},
    {"EN_RzLabel_AutoMapTimer", "AutomaticMapTimer", 315, 1, 2},
    {"EN_RzLabel_ConnectTime", "ConnectTime", 326, 11, 1},
    {"EN_RzLabel_FrameSize", "FrameSize", 337, 5, 0},
    {"EN_RzLabel_MaxTimeouts", "MaxTimeouts", 342, 5, 0},
    {"EN_RzLabel_MaxConnects", "MaxConnects", 347, 5, 0},
    {"EN_RzLabel_NetworkDiameter", "NetworkDiameter", 352, 5, 0},
    {"EN_RzLabel_AbortTimer", "AbortTimer", 367, 11, 1},
    {"EN_RzLabel_Msg43", "Message 43 Enabled *", 378, 1, 2},
    {"EN_RzLabel_Msg44", "Message 44 Enabled", 379, 1, 2},
    {"EN_RzLabel_Msg45", "Message 45 Enabled", 380, 1, 2},
    {"EN_RzLabel_Msg46", "Message 46 Enabled *", 381, 1, 2},
    {"EN_RzLabel_Msg47", "Message 47 Enabled", 382, 1, 2},
    {"EN_RzLabel_Msg48", "Message 48 Enabled *", 383, 1, 2},
    {"EN_RzLabel_Msg49", "Message 49 Enabled *", 384, 1, 2},
    {"EN_RzLabel_AutRebal", "AutoReBalance", 395, 1, 2},
    {"EN_RzLabel_AutRebalTime", "AutoReBalanceTime", 396, 13, 1},
    {"EN_RzLabel_NextRebalTime", "Next ReBalance Time", 409, 13, 1},
    {"EN_RzLabel_TraceFile", "Trace File Name", 423, 47, 3},
};

// The overview's labels and their captions; the first three and the error
// text say what they are themselves, the counts stand under their group.
struct EoLabel {
  const char* Name;
  const char* Caption;
};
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

QTableWidget* NotUpList(QWidget* parent, const char* name, const char* third) {
  auto* t = new QTableWidget(1, 4, parent);
  t->setObjectName(name);
  t->setHorizontalHeaderLabels({"Net", "System", third, "State"});
  t->verticalHeader()->hide();
  t->setEditTriggers(QAbstractItemView::NoEditTriggers);
  return t;
}

}  // namespace

TKavoExpandScreens::TKavoExpandScreens(TKavoMsgCtrl& msgctrl, QObject* parent) : QObject(parent), mc_(msgctrl) {}

// ------------------------------------------------------------ pages

void TKavoExpandScreens::SetLabel(const QString& name, const QString& text, const QColor& color) {
  QLabel* l = Labels.value(name);
  if (!l) return;
  l->setText(text);
  QPalette p = l->palette();
  const QColor c = color.isValid() ? color : QPalette().color(QPalette::WindowText);
  p.setColor(QPalette::WindowText, c);
  l->setPalette(p);
  l->setProperty("kavoFore", c.name());
}

void TKavoExpandScreens::Create_Pages(QWidget* overview, QWidget* ncp, QWidget* zexp, QWidget* eli_sheet,
                                      QWidget* elt_sheet) {
  auto value = [this](QWidget* parent, const QString& name) {
    auto* l = new QLabel(parent);
    l->setObjectName(name);
    l->setTextFormat(Qt::PlainText);  // server texts stay plain
    Labels.insert(name, l);
    return l;
  };
  // Overview.
  EO_Page = new QWidget(overview);
  EO_Page->setObjectName("EO_RzPanel_Page");
  {
    auto* grid = new QGridLayout(EO_Page);
    int row = 0;
    for (const EoLabel& e : kEoLabels) {
      auto* caption = new QLabel(e.Caption, EO_Page);
      if (!e.Name) {
        // A group's heading over its counts.
        QFont bold = caption->font();
        bold.setBold(true);
        caption->setFont(bold);
        grid->addWidget(caption, row++, 0, 1, 2);
        continue;
      }
      if (*e.Caption) {
        grid->addWidget(caption, row, 0);
        grid->addWidget(value(EO_Page, e.Name), row, 1);
      } else {
        delete caption;
        grid->addWidget(value(EO_Page, e.Name), row, 0, 1, 2);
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
      grid->addWidget(g, at, 2, 5, 1);
      return t;
    };
    EOP_StringAlignGrid = list("EO_RzGroupBox_PathDown", "Paths NOT Up", "EOP_StringAlignGrid", "Path", 0);
    EOL_StringAlignGrid = list("EO_RzGroupBox_LineDown", "Lines NOT Up", "EOL_StringAlignGrid", "Line", 5);
    EOS_StringAlignGrid = list("EO_RzGroupBox_SystemDown", "Systems NOT Accessible", "EOS_StringAlignGrid", "Nbr", 10);
    grid->setColumnStretch(2, 1);
  }
  // $NCP.
  EN_Page = new QWidget(ncp);
  EN_Page->setObjectName("EN_RzPanel_Page");
  {
    // Two columns of caption and value, so that every row has its height
    // at the first-use size.
    auto* grid = new QGridLayout(EN_Page);
    const int half = int((std::size(kEnLabels) + 1) / 2);
    int n = 0, row = 0;
    for (const EnLabel& e : kEnLabels) {
      row = n % half;
      const int col = n / half * 2;
      ++n;
      grid->addWidget(new QLabel(e.Caption, EN_Page), row, col);
      QLabel* l = value(EN_Page, e.Name);
      if (QString(e.Caption).endsWith('*')) {
        l->setToolTip("Right-Click to Alter setting");
        l->setContextMenuPolicy(Qt::PreventContextMenu);
      }
      grid->addWidget(l, row, col + 1);
    }
    row = half;
    EN_Panel_Out = value(EN_Page, "EN_Panel_Out");
    EN_Panel_Status = value(EN_Page, "EN_Panel_Status");
    grid->addWidget(EN_Panel_Out, row, 0);
    grid->addWidget(EN_Panel_Status, row, 1, 1, 3);
    grid->setRowStretch(row + 1, 1);
    for (int msg : {43, 46, 48, 49}) {
      auto* menu = new QMenu(EN_Page);
      menu->setObjectName(QString("EN_PopupMenu_%1").arg(msg));
      const int base = 72 + 2 * (msg == 43 ? 0 : msg == 46 ? 1 : msg == 48 ? 2 : 3);
      for (int i = 0; i < 2; ++i) {
        const QString word = i == 0 ? "Enable" : "Disable";
        QAction* a = menu->addAction(QString("%1 Message %2").arg(word).arg(msg));
        a->setObjectName(QString("EN_PopupItem_%1Message%2").arg(word).arg(msg));
        const int type = base + i;
        connect(a, &QAction::triggered, this, [this, type] { Request_ENA(type); });
      }
      EN_PopupMenu.insert(msg, menu);
      QLabel* l = Labels.value(QString("EN_RzLabel_Msg%1").arg(msg));
      l->installEventFilter(this);
      l->setProperty("kavoMsg", msg);
    }
  }
  // $ZEXP: the captions at the left, the values on a wide panel scrolled sideways.
  EZ_Page = new QWidget(zexp);
  EZ_Page->setObjectName("EZ_RzPanel_Page");
  {
    auto* top = new QGridLayout(EZ_Page);
    int row = 0;
    const std::pair<const char*, const char*> heads[] = {
        {"EZ_RzLabel_ResetTime", "Reset Time"}, {"EZ_RzLabel_SampleTime", "Sample Time"},
        {"EZ_RzLabel_PPID", "Primary PID"},     {"EZ_RzLabel_BPID", "Backup PID"},
        {"EZ_RzLabel_Requests", "REQUESTS"},    {"EZ_RzLabel_Replies", "REPLIES"},
        {"EZ_RzLabel_TimeLastTask", "Time Last Task"}};
    for (const auto& [n, caption] : heads) {
      top->addWidget(new QLabel(caption, EZ_Page), row, 0);
      top->addWidget(value(EZ_Page, n), row, 1);
      ++row;
    }
    EZ_RzPanel_Base = new QWidget(EZ_Page);
    EZ_RzPanel_Base->setObjectName("EZ_RzPanel_Base");
    EZ_RzPanel_Base->setMinimumHeight(14 * 18);
    EZ_RzPanel_Scroll = new QWidget(EZ_RzPanel_Base);
    EZ_RzPanel_Scroll->setObjectName("EZ_RzPanel_Scroll");
    EZ_RzPanel_Scroll->setGeometry(0, 0, 2600, 14 * 18);
    int r = 1;
    for (const EzRow& er : kEzRows) {
      auto* cap = new QLabel(er.Caption, EZ_RzPanel_Scroll);
      cap->setGeometry(0, r * 18, 100, 18);
      int c = 1;
      for (const EzField& f : kEzFields) {
        if (r == 1) {
          auto* h = new QLabel(f.Caption, EZ_RzPanel_Scroll);
          h->setGeometry(c * 100, 0, 100, 18);
        }
        if (!f.PoolOnly || er.Pool) {
          QLabel* l = value(EZ_RzPanel_Scroll, QString("EZ_RzLabel_%1_%2").arg(er.Name, f.Name));
          l->setGeometry(c * 100, r * 18, 100, 18);
          l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        }
        ++c;
      }
      ++r;
    }
    EZ_ScrollBar = new QScrollBar(Qt::Horizontal, EZ_Page);
    EZ_ScrollBar->setObjectName("EZ_ScrollBar");
    connect(EZ_ScrollBar, &QScrollBar::valueChanged, this,
            [this](int pos) { EZ_RzPanel_Scroll->move(-pos, EZ_RzPanel_Scroll->y()); });
    connect(EZ_ScrollBar, &QScrollBar::sliderPressed, this, [this] {
      EZ_ScrollBar->setMaximum(std::max(0, EZ_RzPanel_Scroll->width() - EZ_RzPanel_Base->width()));
    });
    EZ_ScrollBar->setMaximum(2600);
    top->addWidget(EZ_RzPanel_Base, row, 0, 1, 2);
    top->addWidget(EZ_ScrollBar, row + 1, 0, 1, 2);
  }
  for (QWidget* p : {EO_Page, EN_Page, EZ_Page}) {
    QWidget* host = p->parentWidget();
    if (!host) continue;
    if (!host->layout()) new QVBoxLayout(host);
    host->layout()->addWidget(p);
  }
  // The line types' tabs on Info and Stats.
  auto types = [this](QWidget* sheet, QTabWidget*& tabs, const char* name, const char* kind_prefix) {
    tabs = sheet ? sheet->findChild<QTabWidget*>(name) : nullptr;
    if (!tabs) {
      tabs = new QTabWidget(sheet);
      tabs->setObjectName(name);
      if (sheet) {
        if (!sheet->layout()) new QVBoxLayout(sheet);
        sheet->layout()->addWidget(tabs);
      }
    }
    const QSignalBlocker quiet(tabs);
    for (const KavoExpandListDef& d : kKavoExpandLists) {
      if (!*d.Tab || !QString(d.Kind).startsWith(kind_prefix)) continue;
      auto* page = new QWidget(tabs);
      page->setObjectName(d.Tab);
      const QString t = QString(d.Kind).section('_', 1);
      tabs->addTab(page, t == "TCP" ? "TCP/IP" : t);
      TypeTabs.insert(d.Tab, page);
    }
    for (int i = 0; i < tabs->count(); ++i) tabs->setTabVisible(i, false);
  };
  types(eli_sheet, SubSys_dxPageControl_ELI, "SubSys_dxPageControl_ELI", "ELI");
  types(elt_sheet, SubSys_dxPageControl_ELT, "SubSys_dxPageControl_ELT", "ELT");
  // The action menus.
  EL_PopupMenu = new QMenu(EO_Page);
  EL_PopupMenu->setObjectName("EL_PopupMenu");
  EP_PopupMenu = new QMenu(EO_Page);
  EP_PopupMenu->setObjectName("EP_PopupMenu");
  struct Item {
    QMenu* Menu;
    const char* Name;
    const char* Caption;
    int Code;
  };
  const Item items[] = {
      {EL_PopupMenu, "EL_PopupItem_DisplayLineDetail", "Display Line Detail", 0},
      {EL_PopupMenu, "EL_PopupItem_StartLine", "Start Line", 69},
      {EL_PopupMenu, "EL_PopupItem_StopLine", "Stop Line", 70},
      {EL_PopupMenu, "EL_PopupItem_AbortLine", "Abort Line", 71},
      {EP_PopupMenu, "EP_PopupItem_DisplayPathDetail", "Display Path Detail", 0},
      {EP_PopupMenu, "EP_PopupItem_StartPath", "Start Path", 66},
      {EP_PopupMenu, "EP_PopupItem_StopPath", "Stop Path", 67},
      {EP_PopupMenu, "EP_PopupItem_AbortPath", "Abort Path", 68},
  };
  for (const Item& it : items) {
    QAction* a = it.Menu->addAction(it.Caption);
    a->setObjectName(it.Name);
    const bool line = it.Menu == EL_PopupMenu;
    const int code = it.Code;
    if (code == 0) {
      it.Menu->setDefaultAction(a);
      connect(a, &QAction::triggered, this, [this, line] {
        if (ChangePage) ChangePage(line ? 65 : 61);
        QComboBox* box = line ? ELD_RzComboBox_LineName : EPD_RzComboBox_PathName;
        if (box) box->setCurrentIndex(box->findText(Last_Expand_Name));
        if (DetailScreen) DetailScreen(line ? "Display_ELD_Screen" : "Display_EPD_Screen");
      });
    } else {
      connect(a, &QAction::triggered, this, [this, line, code] {
        if (line) EL_PopupItem_AlterLineClick(code);
        else EP_PopupItem_AlterPathClick(code);
      });
    }
  }
}

bool TKavoExpandScreens::eventFilter(QObject* o, QEvent* e) {
  if (e->type() == QEvent::MouseButtonPress && o->property("kavoMsg").isValid())
    EN_LabelMouseDown(o->property("kavoMsg").toInt(), static_cast<QMouseEvent*>(e)->button());
  return QObject::eventFilter(o, e);
}

// ------------------------------------------------------------ hooks

void TKavoExpandScreens::BeforeTabs(int page) {
  if (page >= 58 && page <= 70 && !G_Expand_Created) UT_KavoGrid_Expand_Create();
}

void TKavoExpandScreens::Clear(const QString& code, const QStringList&) {
  if (code == "EO") Clear_Screen_EO();
  else if (code == "EN") Clear_Screen_EN();
  else if (code == "EZ") Clear_Screen_EZ();
  else if (code == "ELI") Clear_Screen_ELI();
  else if (code == "ELS") Clear_Screen_ELS();
  else if (code == "ELT") Clear_Screen_ELT();
  else if (code == "EPI") Clear_Screen_EPI();
  else if (code == "EPS") Clear_Screen_EPS();
  else if (code == "EPT") Clear_Screen_EPT();
}

void TKavoExpandScreens::SystemChanged() {
  G_Expand_CurNbr = -1;
  G_Expand_CurNet.clear();
}

TFrKavoGrid* TKavoExpandScreens::Frame(const QString& kind) const { return Views ? Views->Frame(kind) : nullptr; }

QComboBox* TKavoExpandScreens::DropDown(const QString& kind) const {
  if (IsLine(kind)) return ELD_RzComboBox_LineName;
  return kind == "EPS" ? EPD_RzComboBox_PathName.data() : nullptr;
}

// ------------------------------------------------------------ the group

void TKavoExpandScreens::UT_KavoGrid_Expand_Create() {
  if (G_Expand_Created || !Views) return;
  if (ShowFirstUsePanel) ShowFirstUsePanel(nullptr);
  for (const QString& kind : KavoExpandKindOrder()) {
    if (CreateGrid) CreateGrid(kind);
    else Views->UT_KavoGrid_Create(kind);
    TFrKavoGrid* f = Frame(kind);
    if (!f || kind.startsWith("ED") || kind == "ELT_NCSM") continue;
    f->OnMouseDown = [this, kind](TFrKavoGrid* g, Qt::MouseButton b, Qt::MouseButtons, int x, int y) {
      Expand_GridMouseDown(kind, g, b, x, y);
    };
    f->OnMouseMove = [this, kind](TFrKavoGrid* g, Qt::MouseButtons, int x, int y) { Expand_GridMouseMove(kind, g, x, y); };
  }
  G_Expand_Created = true;
  Clear_Screen_EO();
  if (ClearOther) ClearOther("ED");
  Clear_Screen_ELI();
  Clear_Screen_ELS();
  Clear_Screen_ELT();
  Clear_Screen_EPI();
  Clear_Screen_EPS();
  Clear_Screen_EPT();
  Request_Expand();
}

void TKavoExpandScreens::Request_Expand() {
  if (!G_Expand_Created) return;
  Clear_Screen_EO();
  Request_EO();
  Request_EPI();
  Request_EPS();
  Request_EPT();
  Request_ELS();
  Request_ELI();
  Request_ELT();
  Request_EN();
  Request_EZ();
}

// ------------------------------------------------------------ requests

void TKavoExpandScreens::Send(const QString& code, int length, int request, QObject* out, QObject* status,
                              std::function<void(const QByteArray&)> reply, QByteArray body) {
  QString& id = Ids[code];
  mc_.UT_MsgCtrl_Delete(id);
  id = mc_.UT_MsgCtrl_Add(out, status, false, 0, false, std::move(reply));
  QByteArray m = UT_Init_Msg(length, request);
  kavo::PutText(m, kavo::kHdrRequestContext, 20, id.toLatin1());
  if (!body.isEmpty()) memcpy(m.data() + 200, body.constData(), size_t(std::min<qsizetype>(body.size(), length - 201)));
  m[length - 1] = '<';
  RequestsSent << QString::number(request);
  mc_.UT_MsgCtrl_Send_Msg(m);
}

void TKavoExpandScreens::Request_List(const QString& code, int request) {
  if (!G_Expand_Created) return;
  QObject* out = Control ? Control("Nil_Panel_Out") : nullptr;
  QObject* status = Control ? Control("Nil_Panel_Status") : nullptr;
  std::function<void(const QByteArray&)> reply;
  if (code == "ELI") reply = [this](const QByteArray& r) { Process_ELI(r); };
  else if (code == "ELT") reply = [this](const QByteArray& r) { Process_ELT(r); };
  else reply = [this, code](const QByteArray& r) { Process_List(code, r); };
  Send(code, 282, request, out, status, reply);
}

void TKavoExpandScreens::Request_EO() {
  if (!G_Expand_Created) {
    if (ActionsLog) ActionsLog("Expand-Overview: Request_EO: Expand not yet loaded");
    return;
  }
  if (ActionsLog) ActionsLog("Expand-Overview: Request_EO: Expand Overview requested");
  Send("EO", 282, 346, Control ? Control("Nil_Panel_Out") : nullptr, Control ? Control("Nil_Panel_Status") : nullptr,
       [this](const QByteArray& r) { Process_EO(r); });
}

void TKavoExpandScreens::Request_EN() {
  if (!G_Expand_Created) return;
  Send("EN", 282, 345, EN_Panel_Out, EN_Panel_Status, [this](const QByteArray& r) { Process_EN(r); });
}

void TKavoExpandScreens::Request_EZ() {
  if (!G_Expand_Created) return;
  Send("EZ", 282, 349, Control ? Control("Nil_Panel_Out") : nullptr, Control ? Control("Nil_Panel_Status") : nullptr,
       [this](const QByteArray& r) { Process_EZ(r); });
}

// ------------------------------------------------------------ list replies

void TKavoExpandScreens::Process_List(const QString& kind, const QByteArray& reply) {
  const KavoExpandListDef* d = ListDef(kind);
  if (!d) return;
  const QByteArray r = UT_LoadLocalBuffer(reply, d->Size);
  if (r[kavo::kHdrErrorIndicator] == '2' || r[kavo::kHdrFlagStream] == '1') return;
  Rec[kind] = r;
  Display_Expand_List(kind);
}

void TKavoExpandScreens::Process_Typed(const QByteArray& reply, int request) {
  const QByteArray r = UT_LoadLocalBuffer(reply, 1472);
  if (r[kavo::kHdrErrorIndicator] == '2' || r[kavo::kHdrFlagStream] == '1') return;
  bool ok = false;
  int code = r.mid(12, 6).trimmed().toInt(&ok);
  if (!ok) code = -1;
  for (const KavoExpandListDef& d : kKavoExpandLists)
    if (*d.Kind && d.Request == request && d.Reply == code) {
      Rec[d.Kind] = r.left(d.Size);
      Display_Expand_List(d.Kind);
      return;
    }
}

void TKavoExpandScreens::Process_ELI(const QByteArray& reply) { Process_Typed(reply, 350); }
void TKavoExpandScreens::Process_ELT(const QByteArray& reply) { Process_Typed(reply, 356); }

void TKavoExpandScreens::Display_Expand_List(const QString& kind) {
  // 1.
  if (!DynamicReady() || !G_Expand_Created) return;
  TFrKavoGrid* f = Frame(kind);
  const KavoExpandListDef* d = ListDef(kind);
  if (!f || !d) return;
  const QByteArray rec = Rec.value(kind);
  TKavoGrid* g = f->Grid;
  // 2. The type's tab shows (and becomes the active one when none is).
  QTabWidget* tabs = kind.startsWith("ELI") ? SubSys_dxPageControl_ELI
                     : kind.startsWith("ELT") ? SubSys_dxPageControl_ELT
                                              : nullptr;
  QWidget* tab = TypeTabs.value(d->Tab);
  // The tab switches are no page changes of the window.
  std::optional<QSignalBlocker> quiet;
  if (tabs) quiet.emplace(tabs);
  if (tabs && tab) {
    const int i = tabs->indexOf(tab);
    tabs->setTabVisible(i, true);
    if (tabs->currentIndex() < 0 || !tabs->isTabVisible(tabs->currentIndex())) tabs->setCurrentIndex(i);
  }
  // 3. No window messages are let through here: the next reply is handled
  // after this one, and none is lost.
  g->viewport()->setCursor(Qt::WaitCursor);
  f->HideSortFilter();
  f->HideTools();
  g->setUpdatesEnabled(false);
  // 4.
  const QString id = QString::fromLatin1(rec.mid(242, 10));
  const QString name = QString::fromLatin1(rec.mid(252, 8)).trimmed();
  QComboBox* box = DropDown(kind);
  const bool keyed = kind == "ELS" || kind == "EPS";
  const int keyCol = kind == "ELS" ? 51 : 29;
  const QString detailClear = IsLine(kind) ? "Clear_Screen_ELD" : "Clear_Screen_EPD";
  switch (rec.size() > 241 ? rec[241] : ' ') {
    case '0':
      g->IdRowUpdateCreate(id, rec, int(rec.size()));
      if (box && !name.isEmpty() && box->findText(name) < 0) box->addItem(name);
      break;
    case '1': {
      QString gone = name;
      if (keyed) {
        gone.clear();
        const int kc = g->OrigCol(keyCol), nc = g->OrigCol(0);
        for (int row = g->FixedRows(); row < g->RowCount(); ++row)
          if (g->Cells(kc, row).trimmed() == id.trimmed()) gone = g->Cells(nc, row).trimmed();
      }
      g->IdRowDelete(id);
      if (box && !gone.isEmpty()) {
        const bool shown = gone == box->currentText().trimmed();
        if (const int i = box->findText(gone); i >= 0) box->removeItem(i);
        if (keyed && shown && DetailScreen) DetailScreen(detailClear);
      }
      break;
    }
    case '2':
      g->ClearData();
      if (box) box->clear();
      if (keyed && DetailScreen) DetailScreen(detailClear);
      break;
    default:
      break;
  }
  if (keyed) {
    // The state texts by their codes in the hidden columns.
    const int textCol = kind == "ELS" ? 2 : 1, codeCol = kind == "ELS" ? 1 : 2;
    for (int row = g->FixedRows(); row < g->RowCount(); ++row) {
      if (g->RowIsEmpty(row)) continue;
      const bool up = g->Cells(g->OrigCol(codeCol), row).trimmed() == "3";
      g->GetFontCellOrig(textCol, row).SetColor(up ? clWindowText : clRed);
      if (kind == "ELS") {
        const QString ds = g->Cells(g->OrigCol(3), row).trimmed();
        g->GetFontCellOrig(4, row).SetColor(ds == "7" || ds == "e" ? clWindowText : clRed);
      }
    }
  }
  // 5.
  QComboBox* detail = IsLine(kind) ? ELD_RzComboBox_LineName.data() : EPD_RzComboBox_PathName.data();
  if (!name.isEmpty() && detail && name == detail->currentText().trimmed() && DetailScreen)
    DetailScreen(IsLine(kind) ? "Display_ELD_Screen" : "Display_EPD_Screen");
  // 6.
  g->AdjustColumnWides();
  g->AdjustRowHeights();
  g->UpdateSortFilter();
  // 7. A line type without lines shows no tab.
  if (tabs && tab && g->RowCount() == 2 && g->RowIsEmpty(1)) {
    tabs->setTabVisible(tabs->indexOf(tab), false);
    bool any = false;
    for (int i = 0; i < tabs->count(); ++i) any = any || tabs->isTabVisible(i);
    if (!any) tabs->setCurrentIndex(-1);
  }
  // 8.
  g->SetSelectedCellColor(g->GetFilterInUse(0) ? clBtnHighlight : clBtnFace);
  g->viewport()->unsetCursor();
  g->setUpdatesEnabled(true);
  g->Repaint();
}

void TKavoExpandScreens::Clear_Kinds(const QStringList& kinds) {
  if (!G_Expand_Created) return;
  for (const QString& k : kinds) {
    if (TFrKavoGrid* f = Frame(k)) f->Grid_ClearData();
    const KavoExpandListDef* d = ListDef(k);
    QWidget* tab = d ? TypeTabs.value(d->Tab) : nullptr;
    QTabWidget* tabs = k.startsWith("ELI") ? SubSys_dxPageControl_ELI : SubSys_dxPageControl_ELT;
    if (tab && tabs) {
      const QSignalBlocker quiet(tabs);
      tabs->setTabVisible(tabs->indexOf(tab), false);
    }
  }
}

void TKavoExpandScreens::Clear_Screen_ELI() { Clear_Kinds({"ELI_TCP", "ELI_NAM", "ELI_CSM", "ELI_ATM"}); }
void TKavoExpandScreens::Clear_Screen_ELS() { Clear_Kinds({"ELS"}); }
void TKavoExpandScreens::Clear_Screen_ELT() {
  Clear_Kinds({"ELT_TCP", "ELT_NAM", "ELT_CSM", "ELT_NCSM", "ELT_ATM"});
}

// ------------------------------------------------------------ overview, $NCP, $ZEXP

void TKavoExpandScreens::Process_EO(const QByteArray& reply) {
  const QByteArray r = UT_LoadLocalBuffer(reply, 456);
  if (Control)
    if (auto* w = qobject_cast<QWidget*>(Control("ED_RzCheckBox_ConnectedOnly"))) w->setEnabled(true);
  if (r[kavo::kHdrErrorIndicator] == '2') {
    if (ActionsLog) ActionsLog("Expand-Overview: Process_EO: Nonfatal error indicator");
    return;
  }
  if (r[kavo::kHdrFlagStream] == '1') {
    if (ActionsLog) ActionsLog("Expand-Overview: Process_EO: EOF Phase received");
    return;
  }
  Rec["EO"] = r;
  bool ok = false;
  const int nbr = r.mid(275, 10).trimmed().toInt(&ok);
  G_Expand_CurNbr = ok ? nbr : -1;
  G_Expand_CurNet = QString::fromLatin1(r.mid(323, 8)).trimmed();
  if (ActionsLog) ActionsLog("Expand-Overview: Process_EO: Expand Overview received");
  Display_EO_Screen();
}

void TKavoExpandScreens::Display_EO_Screen() {
  if (!G_Expand_Created) {
    if (ActionsLog) ActionsLog("Expand-Overview: Display_EO_Screen: Expand Not yet loaded");
    return;
  }
  const QByteArray r = Rec.value("EO");
  if (r.size() < 456) return;
  const QColor red(Qt::red);
  const bool exp = r[252] == 'T', zexp = r[253] == 'T', ncp = r[254] == 'T';
  SetLabel("EO_RzLabel_ExpandAvailabel", exp ? "Expand is Available" : "Expand is NOT Available",
           exp ? QColor() : red);
  SetLabel("EO_RzLabel_ZexpRunning", zexp ? "$ZEXP is Running" : "$ZEXP is NOT Running", zexp ? QColor() : red);
  SetLabel("EO_RzLabel_NcpRunning", ncp ? "$NCP is Running" : "$NCP is NOT Running", ncp ? QColor() : red);
  SetLabel("EO_RzLabel_SystemNumber", Trim0(r, 275, 10));
  SetLabel("EO_RzLabel_SystemName", Field(r, 285, 8).trimmed());
  struct Count {
    const char* Name;
    int Off;
    QColor Alarm;
  };
  const Count counts[] = {{"EO_RzLabel_PathCount", 293, QColor()},  {"EO_RzLabel_PathDown", 298, red},
                          {"EO_RzLabel_PathDegraded", 303, kOrange}, {"EO_RzLabel_LineCount", 308, QColor()},
                          {"EO_RzLabel_LineDown", 313, red},         {"EO_RzLabel_LineNotConnected", 318, kOrange}};
  for (const Count& c : counts) {
    const QString v = Trim0(r, c.Off, 5);
    SetLabel(c.Name, v + " ", v.trimmed() != "0" ? c.Alarm : QColor());
  }
  SetLabel("EO_RzLabel_ErrorDescription", Field(r, 331, 80).trimmed());
}

void TKavoExpandScreens::Clear_Screen_EO() {
  for (const EoLabel& e : kEoLabels)
    if (e.Name) SetLabel(e.Name, QString());
  for (QTableWidget* t : {EOP_StringAlignGrid, EOL_StringAlignGrid, EOS_StringAlignGrid})
    if (t) {
      t->clearContents();
      t->setRowCount(1);
    }
  Rec.remove("EO");
  if (ActionsLog) ActionsLog("Expand-Overview: Clear_Screen_EO");
}

void TKavoExpandScreens::Process_EN(const QByteArray& reply) {
  const QByteArray r = UT_LoadLocalBuffer(reply, 514);
  if (r[kavo::kHdrErrorIndicator] == '2' || r[kavo::kHdrFlagStream] == '1' || r[241] != '0') return;
  Rec["EN"] = r;
  Display_EN_Screen();
}

void TKavoExpandScreens::Display_EN_Screen() {
  if (!G_Expand_Created) return;
  const QByteArray r = Rec.value("EN");
  if (r.size() < 514) return;
  for (const EnLabel& e : kEnLabels) {
    QString v;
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
  if (EN_Panel_Status) EN_Panel_Status->clear();
  Rec.remove("EN");
}

void TKavoExpandScreens::Process_EZ(const QByteArray& reply) {
  const QByteArray r = UT_LoadLocalBuffer(reply, 2258);
  if (r[kavo::kHdrErrorIndicator] == '2' || r[kavo::kHdrFlagStream] == '1') return;
  Rec["EZ"] = r;
  Display_EZ_Screen();
}

void TKavoExpandScreens::Display_EZ_Screen() {
  if (!G_Expand_Created) return;
  const QByteArray r = Rec.value("EZ");
  if (r.size() < 2258) return;
  SetLabel("EZ_RzLabel_ResetTime", LB_BBDateTimeToDateTimeDisplay(r.mid(260, 20)));
  SetLabel("EZ_RzLabel_SampleTime", LB_BBDateTimeToDateTimeDisplay(r.mid(280, 20)));
  // CPU and PIN, empty when the CPU is blank (no such process: no backup).
  auto pid = [&](int at) { return Trim0(r, at, 2).isEmpty() ? QString() : Trim0(r, at, 2) + "," + Trim0(r, at + 2, 5); };
  SetLabel("EZ_RzLabel_PPID", pid(300));
  SetLabel("EZ_RzLabel_BPID", pid(307));
  for (const EzRow& er : kEzRows)
    for (const EzField& f : kEzFields)
      if (!f.PoolOnly || er.Pool)
        SetLabel(QString("EZ_RzLabel_%1_%2").arg(er.Name, f.Name),
                 LB_TrimZeroComma(r.mid(er.Start + f.Off, 10), 10) + " ");
  SetLabel("EZ_RzLabel_Requests", LB_TrimZeroComma(r.mid(2174, 10), 10) + " ");
  SetLabel("EZ_RzLabel_Replies", LB_TrimZeroComma(r.mid(2184, 10), 10) + " ");
  SetLabel("EZ_RzLabel_TimeLastTask", LB_BBDateTimeToDateTimeDisplay(r.mid(2194, 20)));
}

void TKavoExpandScreens::Clear_Screen_EZ() {
  for (auto it = Labels.cbegin(); it != Labels.cend(); ++it)
    if (it.key().startsWith("EZ_RzLabel_")) SetLabel(it.key(), QString());
  Rec.remove("EZ");
}

// ------------------------------------------------------------ mouse

void TKavoExpandScreens::Expand_GridMouseDown(const QString& kind, TFrKavoGrid* f, Qt::MouseButton button, int x,
                                              int y) {
  if ((kind == "ELS" || !IsLine(kind)) && HidePopups) HidePopups();
  const QPoint cell = f->CellAt(x, y);
  TKavoGrid* g = f->Grid;
  if (cell.x() < 0 || cell.y() < g->FixedRows() || cell.y() >= g->RowCount() || g->IdColGet(cell.x()) != 0) return;
  const QString name = g->Cells(cell.x(), cell.y()).trimmed();
  if (name.isEmpty()) return;
  const bool line = IsLine(kind);
  if (button == Qt::LeftButton) {
    if (ChangePage) ChangePage(line ? 65 : 61);
    QComboBox* box = line ? ELD_RzComboBox_LineName.data() : EPD_RzComboBox_PathName.data();
    if (box) box->setCurrentIndex(box->findText(name));
    if (DetailScreen) DetailScreen(line ? "Display_ELD_Screen" : "Display_EPD_Screen");
    return;
  }
  Last_Expand_Name = name;
  QMenu* menu = line ? EL_PopupMenu : EP_PopupMenu;
  if (!menu) return;
  const QString word = line ? "Line" : "Path";
  const QStringList suffix = {" - Display " + word + " Detail", " - Start " + word, " - Stop " + word,
                              " - Abort " + word};
  const QList<QAction*> acts = menu->actions();
  for (int i = 0; i < acts.size() && i < suffix.size(); ++i) acts[i]->setText(name + suffix[i]);
  menu->setProperty("kavoPopups", menu->property("kavoPopups").toInt() + 1);
  menu->popup(QCursor::pos());
}

void TKavoExpandScreens::Expand_GridMouseMove(const QString& kind, TFrKavoGrid* f, int x, int y) {
  const QPoint cell = f->CellAt(x, y);
  TKavoGrid* g = f->Grid;
  if (cell.x() < 0 || cell.y() < g->FixedRows() || cell.y() >= g->RowCount()) return;
  const QString name = g->Cells(g->OrigCol(0), cell.y()).trimmed();
  if (name.isEmpty()) return;
  g->viewport()->unsetCursor();
  if (g->IdColGet(cell.x()) != 0) return;
  g->viewport()->setCursor(Qt::PointingHandCursor);
  g->viewport()->setProperty("KavoCursor", 5);
  const QString word = IsLine(kind) ? "Line" : "Path";
  g->SetHintCell(cell.x(), cell.y(),
                 word + " " + name + "\r\n\r\nLeft-click to display " + word + " Detail for this " + word +
                     "\r\nRight-click to display Action Menu");
}

// ------------------------------------------------------------ alters

namespace {
const char* const kAlterWord[] = {"Start", "Stop", "Abort"};
}

void TKavoExpandScreens::EL_PopupItem_AlterLineClick(int code) {
  if (code < 69 || code > 71) return;
  const QString name = Last_Expand_Name.trimmed();
  if (!LoggedOn()) {
    if (OpenSecurity)
      OpenSecurity(" Logon required to " + QString(kAlterWord[code - 69]) + " the Expand Line " + name +
                   " (secure function): nothing was sent");
    return;
  }
  EL_Alter_Code = code;
  EL_Alter_Name = name;
  const QString w = kAlterWord[code - 69];
  if (OpenAction) OpenAction(code, w + " Expand Line " + name, w + " the Expand Line " + name);
}

void TKavoExpandScreens::EP_PopupItem_AlterPathClick(int code) {
  if (code < 66 || code > 68) return;
  const QString name = Last_Expand_Name.trimmed();
  if (!LoggedOn()) {
    if (OpenSecurity)
      OpenSecurity(" Logon required to " + QString(kAlterWord[code - 66]) + " the Expand Path " + name +
                   " (secure function): nothing was sent");
    return;
  }
  EP_Alter_Code = code;
  EP_Alter_Name = name;
  const QString w = kAlterWord[code - 66];
  if (OpenAction) OpenAction(code, w + " Expand Path " + name, w + " the Expand Path " + name);
}

QByteArray TKavoExpandScreens::Build_Alter(int code, const QString& name) {
  const QByteArray n = name.trimmed().toLatin1();
  // The request's field holds 47 characters: a cut name could address
  // another line or path, so a longer one is not sent.
  if (code < 66 || code > 71 || n.isEmpty() || n.size() > 47) return QByteArray();
  QByteArray m = UT_Init_Msg(592, code <= 68 ? 370 : 371);
  kavo::PutText(m, 200, 47, n);
  const int what = (code - 66) % 3;  // 0 start, 1 stop, 2 abort
  m[what == 1 ? 287 : what == 2 ? 288 : 289] = 'T';
  m[591] = '<';
  return m;
}

bool TKavoExpandScreens::PA_Doit(int code) {
  if (code < 66 || code > 71) return false;
  const bool line = code >= 69;
  if ((line ? EL_Alter_Name : EP_Alter_Name).isEmpty()) return true;
  if (!LoggedOn()) {
    if (OpenSecurity) OpenSecurity(" Logon required for this secure function: nothing was sent");
    return true;
  }
  Request_Alter(line);
  return true;
}

void TKavoExpandScreens::Request_Alter(bool line) {
  if (!G_Expand_Created) return;
  const int code = line ? EL_Alter_Code : EP_Alter_Code;
  const QString name = line ? EL_Alter_Name : EP_Alter_Name;
  QByteArray m = Build_Alter(code, name);
  if (m.isEmpty()) {
    if (ActionStatus)
      ActionStatus(" " + QString(line ? "Line" : "Path") + " name \"" + name +
                       "\" does not fit the 47 characters of the request: nothing was sent",
                   true);
    return;
  }
  const QString key = line ? "EL_Alter" : "EP_Alter";
  QString& id = Ids[key];
  mc_.UT_MsgCtrl_Delete(id);
  id = mc_.UT_MsgCtrl_Add(PA_Panel_Out, PA_Panel_Status, false, 0, false,
                          [this](const QByteArray& r) { Process_Alter(r); });
  kavo::PutText(m, kavo::kHdrRequestContext, 20, id.toLatin1());
  RequestsSent << QString::number(line ? 371 : 370);
  mc_.UT_MsgCtrl_Send_Msg(m);
}

void TKavoExpandScreens::Process_Alter(const QByteArray& reply) {
  const QByteArray r = UT_LoadLocalBuffer(reply, 596);
  if (r[kavo::kHdrErrorIndicator] != '2') {
    if (ActionDone) ActionDone();
    return;
  }
  // The server's text, plain and red, also where the request layer shows none.
  if (ActionStatus) ActionStatus(" " + QString::fromLatin1(r.mid(kavo::kHdrErrorText, 80)).trimmed(), true);
}

void TKavoExpandScreens::EN_LabelMouseDown(int msg, Qt::MouseButton button) {
  if (button != Qt::RightButton) return;
  QMenu* menu = EN_PopupMenu.value(msg);
  QLabel* l = Labels.value(QString("EN_RzLabel_Msg%1").arg(msg));
  if (!menu || !l) return;
  const bool off = l->text().trimmed().toUpper() == "OFF";
  menu->setDefaultAction(menu->actions().value(off ? 0 : 1));
  menu->setProperty("kavoPopups", menu->property("kavoPopups").toInt() + 1);
  menu->popup(QCursor::pos());
}

QByteArray TKavoExpandScreens::Build_372(int type) {
  if (type < 72 || type > 79) return QByteArray();
  QByteArray m = UT_Init_Msg(550, 372);
  const int at = 240 + 2 * ((type - 72) / 2);
  m[at] = 'T';
  m[at + 1] = (type - 72) % 2 == 0 ? 'T' : 'F';
  m[549] = '<';
  return m;
}

void TKavoExpandScreens::Request_ENA(int type) {
  if (!G_Expand_Created) return;
  if (!LoggedOn()) {
    if (OpenSecurity) OpenSecurity(" Logon required to alter the $NCP messages (secure function): nothing was sent");
    return;
  }
  QByteArray m = Build_372(type);
  if (m.isEmpty()) return;
  QString& id = Ids["ENA"];
  mc_.UT_MsgCtrl_Delete(id);
  id = mc_.UT_MsgCtrl_Add(EN_Panel_Out, EN_Panel_Status, false, 0, false,
                          [this](const QByteArray& r) { Process_EN_Alter(r); });
  kavo::PutText(m, kavo::kHdrRequestContext, 20, id.toLatin1());
  RequestsSent << "372";
  mc_.UT_MsgCtrl_Send_Msg(m);
}

void TKavoExpandScreens::Process_EN_Alter(const QByteArray& reply) {
  const QByteArray r = UT_LoadLocalBuffer(reply, 200);
  if (r[kavo::kHdrErrorIndicator] != '2' && EN_Panel_Status) EN_Panel_Status->clear();
}
