#include "client/screens/kavo_sqlmp_screens.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QCursor>
#include <QDateTime>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include "client/grid/kavo_frame.h"
#include "client/main/kavo_form.h"
#include "client/net/kavo_lib.h"
#include "client/net/kavo_msgctrl.h"
#include "client/screens/kavo_file_locator.h"
#include "client/screens/kavo_files_screens.h"
#include "client/views/kavo_views.h"

namespace {

const char kStatusHint[] = "This section will display detail about any error that occurs on this page";
const char kAllCatalogs[] = " $*.*";
const char kAllObjects[] = " $*.*.*";

QString Now(TForm_KAVO& f) {
  return QDateTime::fromMSecsSinceEpoch(f.Session().UT_TandemTime()).toString("yyyy/MM/dd hh:mm:ss");
}

// The window's placeholder of the name goes; this control takes its place.
template <class W>
W* Place(TForm_KAVO& f, W* w, const QString& name, int l, int t, int wd, int h) {
  w->setObjectName(name);
  w->setGeometry(l, t, wd, h);
  if (auto* old = qobject_cast<QWidget*>(f.FindControl(name)); old && old != w) old->hide();
  f.RegisterControl(w);
  return w;
}

QLabel* Label(QWidget* parent, const QString& text, int l, int t, int w) {
  auto* x = new QLabel(text, parent);
  x->setGeometry(l, t, w, 22);
  return x;
}

// A combo box with a history whose typed letters become capitals.
QComboBox* UpperCombo(QWidget* parent) {
  auto* c = new QComboBox(parent);
  c->setEditable(true);
  c->setInsertPolicy(QComboBox::NoInsert);
  c->setMaxVisibleItems(10);
  QLineEdit* e = c->lineEdit();
  QObject::connect(e, &QLineEdit::textEdited, e, [e](const QString& t) {
    if (t == t.toUpper()) return;
    const int at = e->cursorPosition();
    e->setText(t.toUpper());
    e->setCursorPosition(at);
  });
  return c;
}

// A group box of the screens: its caption and an inner panel (the grid's parent).
QWidget* Group(TForm_KAVO& f, QWidget* page, const QString& box, const QString& panel, const QString& caption,
               const QRect& at) {
  auto* b = Place(f, new QLabel(caption, page), box, at.x(), at.y(), at.width(), at.height());
  b->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  b->setFrameShape(QFrame::Box);
  return Place(f, new QWidget(b), panel, 4, 16, at.width() - 8, at.height() - 20);
}

// The standard row of a screen's controls: Request, lamp, out, Clear, status.
struct Controls {
  QPushButton *Connect, *Clear;
  QLabel *Lamp, *Out, *Status;
};
Controls MakeControls(TForm_KAVO& f, QWidget* page, const QString& x, int left, int top) {
  Controls c;
  c.Connect = Place(f, new QPushButton("Request", page), x + "_RzButton_Connect", left, top, 70, 22);
  c.Connect->setToolTip("Start Requesting");
  c.Lamp = Place(f, new QLabel(page), x + "_RzPanel_Connect", left + 72, top, 14, 22);
  c.Lamp->setAutoFillBackground(true);
  c.Lamp->setToolTip("Dark Green = currently active / Maroon = currently not active");
  c.Out = Place(f, new QLabel(page), x + "_Panel_Out", left + 90, top, 14, 22);
  c.Out->setFrameShape(QFrame::Panel);
  c.Out->setToolTip("This will display green if any I/O are outstanding");
  c.Clear = Place(f, new QPushButton("Clear", page), x + "_Button_Clear", left + 108, top, 54, 22);
  c.Status = Place(f, new QLabel(page), x + "_Panel_Status", 4, top + 26, 760, 20);
  c.Status->setTextFormat(Qt::PlainText);
  c.Status->setFrameShape(QFrame::Panel);
  c.Status->setFrameShadow(QFrame::Sunken);
  c.Status->setToolTip(kStatusHint);
  return c;
}

void OutIdle(QLabel* out) {
  out->setAutoFillBackground(false);
  out->setPalette(QPalette());
}

// The column id shown in visual column col.
int IdAt(TKavoGrid* g, int col) {
  for (int id = 0; id < g->ColCount(); ++id)
    if (g->OrigCol(id) == col) return id;
  return col;
}

// A catalog or object name as the request carries it: at most 47 characters.
QByteArray Field47(const QString& s) { return s.toLatin1().left(kKavoSqlmpNameWidth); }

// The note for names longer than their request fields ("" when they fit).
QString CutNote(const QStringList& names, int width) {
  for (const QString& n : names)
    if (n.size() > width)
      return QString("a name longer than %1 characters was asked for with its first %1").arg(width);
  return QString();
}

// The hint and cursor of a catalog screen's key column ("" none).
struct HintRule {
  const char* Code;
  const char* Hint;  // %N the name
  const char* Cursor;
};
const HintRule kHints[] = {
    {"SQC", "Catalog %N\n\nLeft-click to display all Base Tables in this catalog\nRight-click to display Actions Menu",
     "HANDPOINTLR"},
    {"SQB", "Table %N\n\nLeft-click to display Table Detail for this Base Table\nRight-click to display Action Menu",
     "HANDPOINTLR"},
    {"SQT", "Table %N\n\nLeft-click to display Table Detail for this Table\nRight-click to display Action Menu",
     "HANDPOINTLR"},
    {"SQF", "Table %N\n\nRight-click to display Action Menu", "HANDPOINTR"},
    {"SQI", "Table %N\n\nRight-click to display Action Menu", "HANDPOINTR"},
    {"SQP", "Partition %N\n\nLeft-click to display Table Detail for this Partition", "HANDPOINTL"},
    {"SQPG", "Program %N\n\nLeft-click to display Objects used by this Program", "HANDPOINTL"},
    {"SQU", "Object %N of catalog %C\n\nRight-click to display Action Menu", "HANDPOINTR"},
};

// The pop-up items of a screen: the item, its caption suffix, its drill-down
// and whether it takes the row's catalog as well (Table Detail).
struct PopupItem {
  const char* Item;
  const char* Suffix;
  const char* Member;
  bool TwoArgs;
};
struct PopupDef {
  const char* Code;
  int NameCol;  // the column named in the captions (-1: the catalog or usage values)
  std::vector<PopupItem> Items;
};
const std::vector<PopupDef>& PopupDefs() {
  static const std::vector<PopupDef> d = {
      {"SQC",
       -1,
       {{"AllBaseTablesinthiscatalog", " - All BASE TABLES in this catalog", "Switch_Page_to_SQB_All", false},
        {"AllTablesinthiscatalog", " - All TABLES in this catalog", "Switch_Page_to_SQT_All", false},
        {"AllFILESinthiscatalog", " - All FILES in this catalog", "Switch_Page_to_SQF_All", false},
        {"AllPARTITIONSinthiscatalog", " - All PARTITIONS in this catalog", "Switch_Page_to_SQP_All", false},
        {"AllINDEXESinthiscatalog", " - All INDEXES in this catalog", "Switch_Page_to_SQI_All", false},
        {"AllPROGRAMSinthiscatalog", " - All PROGRAMS in this catalog", "Switch_Page_to_SQPG", false},
        {"AllUSAGESinthiscatalog", " - All USAGES in this catalog", "Switch_Page_to_SQU", false}}},
      {"SQB",
       1,
       {{"ViewTableDetail", " - View Table Detail", "Switch_Page_to_SQTD", true},
        {"ViewTables", " - View Tables", "Switch_Page_to_SQT_Exact", false},
        {"ViewFiles", " - View Files", "Switch_Page_to_SQF_Exact", false},
        {"ViewPartitions", " - View Partitions", "Switch_Page_to_SQP_Exact", false},
        {"Viewindexes", " - View Indexes", "Switch_Page_to_SQI_Exact", false}}},
      {"SQT",
       1,
       {{"ViewBaseTable", " - View Base Tables", "Switch_Page_to_SQB_Exact", false},
        {"ViewIndex", " - View Indexes", "Switch_Page_to_SQI_Exact", false},
        {"ViewTableDetail", " - View Table Detail", "Switch_Page_to_SQTD", true}}},
      {"SQF",
       2,
       {{"ViewTableDetail", " - View Table Detail", "Switch_Page_to_SQTD", true},
        {"ViewPartitions", " - View Partitions", "Switch_Page_to_SQP_Exact", false},
        {"ViewIndexes", " - View Indexes", "Switch_Page_to_SQI_Exact", false},
        {"ViewUsedBy", " - View Used By", "Switch_Page_to_SQU_Used", false},
        {"ViewUses", " - View Uses", "Switch_Page_to_SQU_Uses", false}}},
      {"SQI",
       1,
       {{"ViewBaseTable", " - View Base Tables", "Switch_Page_to_SQB_Exact", false},
        {"ViewTable", " - View Tables", "Switch_Page_to_SQT_Exact", false},
        {"ViewTableDetail", " - View Table Detail", "Switch_Page_to_SQTD", true}}},
      {"SQU",
       -1,
       {{"GetAllObjectsUsing", "Get All Objects Using ", "", false},
        {"GetAllObjectsUsedBy", "Get All Objects Used By ", "", false}}},
  };
  return d;
}
const PopupDef* PopupOf(const QString& code) {
  for (const PopupDef& p : PopupDefs())
    if (code == p.Code) return &p;
  return nullptr;
}

// The catalog and object of the row a catalog or usage menu was opened for.
QString Popup_Catalog, Popup_Object;

}  // namespace

const std::vector<KavoSqlmpScreenDef>& KavoSqlmpScreenDefs() {
  static const std::vector<KavoSqlmpScreenDef> d = {
      {"SQC", "Catalog", 27, 308, "SQLMP_TabSheet_Catalog", "", "", "", 402, 0},
      {"SQB", "Base Table", 28, 310, "SQLMP_TabSheet_BaseTable", "Table", "Table", "Select Table", 388, 1},
      {"SQT", "Table", 29, 309, "SQLMP_TabSheet_Table", "Table", "Table", "Select Table", 406, 1},
      {"SQF", "File", 30, 311, "SQLMP_TabSheet_File", "FileName", "File", "Select File", 518, 2},
      {"SQP", "Partition", 31, 312, "SQLMP_TabSheet_Partitions", "FileName", "File", "Select File", 3362, 1},
      {"SQI", "Index", 32, 313, "SQLMP_TabSheet_Indexes", "Table", "Table", "Select Table", 432, 1},
      {"SQPG", "Program", 34, 315, "SQLMP_TabSheet_Programs", "Program", "Program", "Select Program", 436, 1},
      {"SQU", "Usage", 35, 316, "SQLMP_TabSheet_Usages", "Object", "", "Select Object", 394, -1},
  };
  return d;
}

QByteArray KavoSqlmpListRequest(int code, const QString& id, const QString& catalog, const QString& object,
                                char usage_type) {
  const bool usage = code == 316;
  QByteArray m = UT_Init_Msg(usage ? 396 : 395, code);
  const QByteArray rid = id.toLatin1().left(20);
  m.replace(45, rid.size(), rid);
  const QByteArray c = Field47(catalog), o = Field47(object);
  m.replace(200, c.size(), c);
  if (usage) m[247] = usage_type;
  m.replace(usage ? 248 : 247, o.size(), o);
  m[m.size() - 1] = '<';
  return m;
}

// ------------------------------------------------------------ catalog screens

TKavoSqlmpScreen::TKavoSqlmpScreen(const KavoSqlmpScreenDef& def, TForm_KAVO& form, QObject* parent)
    : QObject(parent), Def(def), F(form) {
  setObjectName(QString(def.Code) + "_Screen");
}

Ctrl_def& TKavoSqlmpScreen::Ctrl() const { return F.CtrlOf(Def.Code); }

TFrKavoGrid* TKavoSqlmpScreen::Grid() const { return F.Views().Frame(Def.Code == QString("SQC") ? "SQCU" : Def.Code); }
TFrKavoGrid* TKavoSqlmpScreen::SystemGrid() const { return F.Views().Frame("SQCS"); }

void TKavoSqlmpScreen::Create() {
  const QString x = Def.Code;
  Page = F.GridHost(Def.TabSheet);
  if (!Page) Page = &F;
  const bool catalog = x == "SQC";
  const int top = 358;
  int left = 4;
  if (catalog) {
    Group(F, Page, "SQC_RzGroupBox_SystemCatalog", "SQC_Panel_SystemCatalog", "System Catalog", {2, 2, 765, 70});
    Group(F, Page, "SQC_RzGroupBox_UserCatalog", "SQC_Panel_UserCatalog", "User Catalogs", {2, 76, 765, 260});
    Label(Page, "System SQL Version", 540, top, 120);
    Panel_Version = Place(F, new QLabel(Page), "SQC_Panel_Version", 664, top, 60, 22);
    Panel_Version->setTextFormat(Qt::PlainText);
    Panel_Version->setFrameShape(QFrame::Panel);
    Panel_Version->setToolTip("The Version of SQL on the System");
  } else {
    Label(Page, "Catalog", left, top, 50);
    RzComboBox_Catalog = Place(F, UpperCombo(Page), x + "_RzComboBox_Catalog", left + 52, top, 170, 22);
    RzComboBox_Catalog->setToolTip("Select Catalog");
    RzComboBox_Catalog->addItem(kAllCatalogs);
    RzComboBox_Catalog->setEditText(kAllCatalogs);
    left += 226;
    if (*Def.ObjectLabel) Label(Page, Def.ObjectLabel, left, top, 44);
    RzComboBox_Object =
        Place(F, UpperCombo(Page), x + "_RzComboBox_" + Def.ObjectBox, left + 46, top, 200, 22);
    RzComboBox_Object->setToolTip(Def.ObjectHint);
    RzComboBox_Object->addItem(kAllObjects);
    RzComboBox_Object->setEditText(kAllObjects);
    left += 250;
    if (x == "SQU") {
      RzComboBox_Type = Place(F, new QComboBox(Page), "SQU_RzComboBox_Type", left, top, 96, 22);
      RzComboBox_Type->addItems({"All Objects", "Used By", "Using"});
      RzComboBox_Type->setCurrentIndex(0);
      connect(RzComboBox_Type, &QComboBox::currentIndexChanged, this, [this] { RzComboBox_TypeChange(); });
      RzComboBox_TypeChange();
      left += 100;
    }
  }
  const Controls c = MakeControls(F, Page, x, catalog ? 4 : left, top);
  RzButton_Connect = c.Connect;
  RzPanel_Connect = c.Lamp;
  Panel_Out = c.Out;
  Panel_Status = c.Status;
  Button_Clear = c.Clear;
  PopupMenu = new QMenu(Page);
  PopupMenu->setObjectName(x + "_PopupMenu");
  F.RegisterControl(PopupMenu);
  if (const PopupDef* p = PopupOf(x))
    for (size_t i = 0; i < p->Items.size(); ++i) {
      const PopupItem& it = p->Items[i];
      QAction* a = PopupMenu->addAction(it.Item);
      a->setObjectName(x + "_PopupItem_" + it.Item);
      F.RegisterControl(a);
      connect(a, &QAction::triggered, this, [this, p, i] {
        const PopupItem& item = p->Items[i];
        const QString code = Def.Code;
        if (code == "SQC") {
          Drill(item.Member, Popup_Catalog);
        } else if (code == "SQU") {
          // Using (2) or Used By (1) for the clicked object in the row's catalog.
          RzComboBox_Type->setCurrentIndex(i == 0 ? 2 : 1);
          RzComboBox_Catalog->setEditText(Popup_Catalog);
          RzComboBox_Object->setEditText(Popup_Object);
          RzComboBox_Object->setEnabled(true);
          RzButton_ConnectClick();
        } else {
          TFrKavoGrid* g = Grid();
          const QString name = CellText(g, TKavoListScreen::Popup_Row, p->NameCol);
          if (item.TwoArgs)
            Drill(item.Member, CellText(g, TKavoListScreen::Popup_Row, code == "SQF" ? 1 : 0), name);
          else
            Drill(item.Member, name);
        }
      });
    }
  F.RegisterControl(this);
  // The automation hook reads the answers shown so far and the count panel
  // ("get SQC_Screen kavoCount").
  setProperty("kavoDisplays", 0);
  connect(this, &TKavoSqlmpScreen::DisplayDone, this, [this] {
    setProperty("kavoDisplays", Displays);
    if (TFrKavoGrid* g = Grid()) setProperty("kavoCount", g->RzPanel_Display->text().trimmed());
  });
  connect(RzButton_Connect, &QPushButton::clicked, this, [this] { RzButton_ConnectClick(); });
  RzPanel_Connect->installEventFilter(this);
  connect(Button_Clear, &QPushButton::clicked, this, [this] { Clear_Screen(); });
  for (const QString& kind : catalog ? QStringList{"SQCS", "SQCU"} : QStringList{x}) {
    F.OnGridCreated(kind, [this](TFrKavoGrid* frame) { WireGrid(frame); });
    if (TFrKavoGrid* g = F.Views().Frame(kind)) WireGrid(g);
  }
  Connect_Button_State(0);
}

void TKavoSqlmpScreen::WireGrid(TFrKavoGrid* frame) {
  if (!frame || frame->property("kavoSqlmpWired").toBool()) return;
  frame->setProperty("kavoSqlmpWired", true);
  frame->OnMouseDown = [this](TFrKavoGrid* f, Qt::MouseButton b, Qt::MouseButtons, int x, int y) {
    KavoGridGridMouseDown(f, b, x, y);
  };
  frame->OnMouseMove = [this](TFrKavoGrid* f, Qt::MouseButtons, int x, int y) { KavoGridGridMouseMove(f, x, y); };
  auto prev = frame->Grid->OnShowHintCell;
  frame->Grid->OnShowHintCell = [prev](TKavoGrid* g, int col, int row, QString& hint, bool& can) {
    if (prev) prev(g, col, row, hint, can);
    if (row > 0) hint = KavoPlainTip(hint);
  };
}

bool TKavoSqlmpScreen::eventFilter(QObject* o, QEvent* e) {
  if (o == RzPanel_Connect && e->type() == QEvent::MouseButtonPress && RzPanel_Connect->isEnabled()) {
    RzButton_ConnectClick();
    return true;
  }
  return QObject::eventFilter(o, e);
}

void TKavoSqlmpScreen::Connect_Button_State(int state) { F.Connect_Button_State(Def.Code, state); }

void TKavoSqlmpScreen::RzComboBox_TypeChange() {
  const int i = RzComboBox_Type->currentIndex();
  const bool on = i == 1 || i == 2;
  if (!on) RzComboBox_Object->setEditText(kAllObjects);
  RzComboBox_Object->setEnabled(on);
  QPalette pal = RzComboBox_Object->palette();
  pal.setColor(QPalette::Base, on ? QColor(Qt::white) : QPalette().color(QPalette::Button));
  RzComboBox_Object->setPalette(pal);
}

void TKavoSqlmpScreen::PrepareRequest() {
  if (!RzComboBox_Catalog) return;
  // 1-4. Empty and all-names patterns become the catalog and object wild cards.
  const QString c = RzComboBox_Catalog->currentText().trimmed();
  if (c.isEmpty() || c == "*" || c == "$*") RzComboBox_Catalog->setEditText(kAllCatalogs);
  Name = RzComboBox_Catalog->currentText().trimmed();
  const QString o = RzComboBox_Object->currentText().trimmed();
  if (o.isEmpty() || o == "*" || o == "$*" || o == "$*.*") RzComboBox_Object->setEditText(kAllObjects);
  Object_Name = RzComboBox_Object->currentText().trimmed();
  // 5.
  if (RzComboBox_Type) {
    const int i = RzComboBox_Type->currentIndex();
    Usage_Type = i == 1 ? '1' : i == 2 ? '2' : '0';
  }
  // 6.
  for (QComboBox* box : {RzComboBox_Catalog, RzComboBox_Object}) {
    const QString t = box->currentText();
    F.UT_Save_Item_Wild(box, true);
    box->setEditText(t);
  }
}

void TKavoSqlmpScreen::RzButton_ConnectClick() {
  if (!RzButton_Connect->isEnabled()) return;
  PrepareRequest();
  KavoStatusText(Panel_Status, QString(), false);
  F.RzButton_ConnectClick(Ctrl(), [this] { Request(); }, [this](int s) { Connect_Button_State(s); });
}

void TKavoSqlmpScreen::Request_SQInfo() {
  TKavoMsgCtrl& mc = F.Session().MsgCtrl();
  mc.UT_MsgCtrl_Delete(SqInfoId);
  SqInfoId = mc.UT_MsgCtrl_Add(F.FindControl("Nil_Panel_Out"), F.FindControl("Nil_Panel_Status"), false, 0, false,
                               [this](const QByteArray& b) { Process_SQInfo(b); });
  QByteArray m = UT_Init_Msg(201, 314);
  const QByteArray rid = SqInfoId.toLatin1().left(20);
  m.replace(45, rid.size(), rid);
  m[200] = '<';
  mc.UT_MsgCtrl_Send_Msg(m);
}

void TKavoSqlmpScreen::Process_SQInfo(const QByteArray& block) {
  const QByteArray rec = UT_LoadLocalBuffer(block, 248);
  if (rec[44] == '2' || !Panel_Version) return;
  const QByteArray v = rec.mid(201, 5);
  if (v.trimmed().isEmpty()) return;  // an end block without the version
  Panel_Version->setText(LB_TrimZero(v, 5));
}

void TKavoSqlmpScreen::Request() {
  TKavoMsgCtrl& mc = F.Session().MsgCtrl();
  Ctrl_def& c = Ctrl();
  const bool catalog = Def.Code == QString("SQC");
  if (catalog) {
    for (const char* k : {"SQCS", "SQCU"}) F.UT_KavoGrid_Create(k);
    Request_SQInfo();
  } else if (!Grid()) {
    F.UT_KavoGrid_Create(Def.Code);
  }
  mc.UT_MsgCtrl_Delete(c.Id);
  c.Id = mc.UT_MsgCtrl_Add(Panel_Out, Panel_Status, false, 0, false, [this](const QByteArray& b) { Process(b); });
  QByteArray m;
  if (catalog) {
    m = UT_Init_Msg(301, 308);
    const QByteArray rid = c.Id.toLatin1().left(20);
    m.replace(45, rid.size(), rid);
    m[300] = '<';
  } else {
    m = KavoSqlmpListRequest(Def.RequestCode, c.Id, Name, Object_Name, Usage_Type);
  }
  ++Requests;
  mc.UT_MsgCtrl_Send_Msg(m);
  // The names as sent; a longer one is said, so the user knows what was asked.
  const QString note = catalog ? QString() : CutNote({Name, Object_Name}, kKavoSqlmpNameWidth);
  KavoStatusText(Panel_Status, catalog ? " Collecting new data" : note.isEmpty() ? QString() : " Note: " + note, false);
  Connect_Button_State(1);
}

void TKavoSqlmpScreen::Process(const QByteArray& block) {
  // 1.
  const QByteArray rec = UT_LoadLocalBuffer(block, Def.RecordSize);
  TFrKavoGrid* g = Grid();
  if (!g) return;
  // 2.
  if (rec[44] == '2') {
    g->CountsClear();
    Connect_Button_State(0);
    return;
  }
  const bool dataset = g->Grid->DatasetMode;
  // 3.
  if (rec[37] == 'T') {
    g->CountsCollecting();
    if (dataset)
      g->ClearmData();
    else
      F.Views().Rec_Clear(g->objectName().chopped(9));
    Rec_Count = 0;
  }
  // 4.
  if (rec[35] != '2') {
    if (Def.Code == QString("SQI")) {
      // Rows of key tag 0 (the primary key) are never shown; a tag that is
      // not a number counts as 0.
      bool ok = false;
      const long long tag = rec.mid(324, 5).trimmed().toLongLong(&ok);
      if (!ok || tag == 0) return;
    }
    ++Rec_Count;
    F.Views().UT_KavoGrid_SaveRecord(g, rec);
    return;
  }
  // 5.
  const QString note = Def.Code == QString("SQC") ? QString() : CutNote({Name, Object_Name}, kKavoSqlmpNameWidth);
  KavoStatusText(Panel_Status, " data collected " + Now(F) + (note.isEmpty() ? QString() : " - " + note), false);
  const bool none = dataset ? g->Grid->mData()->RecordCount() <= 0 : Rec_Count <= 0;
  if (none) g->CountsNoneFound();
  Display_KavoGrid();
  Rec_Count = 0;
  Connect_Button_State(0);
}

void TKavoSqlmpScreen::Display_KavoGrid() {
  TFrKavoGrid* frame = Grid();
  auto enable = [this](bool on) {
    Button_Clear->setEnabled(on);
    RzButton_Connect->setEnabled(on);
    RzPanel_Connect->setEnabled(on);
  };
  const QString kind = frame->objectName().chopped(9);
  TKavoGrid* g = frame->Grid;
  const int count = g->DatasetMode ? g->mData()->RecordCount() : F.Views().Rec_Count(kind);
  if (count <= 0) {
    enable(true);
    ++Displays;
    emit DisplayDone();
    return;
  }
  enable(false);
  KavoDisplayState st = KavoDisplayBegin(frame);
  st.Left = g->horizontalScrollBar()->value();
  frame->Grid_ClearData();
  g->setUpdatesEnabled(false);  // the clear draws again when it ends
  if (g->DatasetMode) {
    // The Usage grid: one page of records, the column widths fitted to their texts.
    if (g->PageRows < g->FixedRows() + 1) g->PageRows = std::max(g->FixedRows() + 1, g->height() / 18);
    frame->RefillPage(1);
    g->AdjustColWidths();
    g->AdjustRowHeights();
  } else if (kind == "SQCU") {
    // The system catalog fills the one row of its own grid, the others the
    // user-catalog grid from its first data row.
    TFrKavoGrid* sys = SystemGrid();
    if (sys) sys->Grid_ClearData();
    std::vector<QByteArray> users;
    for (int i = 0; i < count; ++i) {
      const QByteArray rec = F.Views().Rec(kind, i);
      if (rec.mid(280, 1).trimmed() == "S" && sys) {
        sys->Grid->SetRowCount(sys->Grid->FixedRows() + 1);
        sys->Grid->OnLoadRow(sys->Grid, sys->Grid->FixedRows(), rec, Def.RecordSize);
        sys->Grid->AdjustColumnWides();
        sys->Grid->AdjustRowHeights();
      } else {
        users.push_back(rec);
      }
    }
    KavoLoadRecordRows(g, int(users.size()), [&users](int i) { return users[size_t(i)]; }, Def.RecordSize, 1);
  } else {
    KavoLoadRecordRows(g, count, [this, &kind](int i) { return F.Views().Rec(kind, i); }, Def.RecordSize);
  }
  KavoDisplayEnd(frame, st);
  if (kind == "SQCU") frame->SetDisplayVal(count);
  enable(true);
  KavoShowPanelsAgain(frame, st);
  ++Displays;
  emit DisplayDone();
}

void TKavoSqlmpScreen::Clear_Screen() {
  TFrKavoGrid* g = Grid();
  if (!g) return;
  F.Session().MsgCtrl().UT_MsgCtrl_Delete(Ctrl().Id);
  g->Grid_Reset();
  if (g->Grid->DatasetMode)
    g->ClearmData();
  else
    F.Views().Rec_Clear(g->objectName().chopped(9));
  Rec_Count = 0;
  OutIdle(Panel_Out);
  KavoStatusText(Panel_Status, QString(), false);
  if (RzComboBox_Catalog) {
    RzComboBox_Catalog->setEditText(kAllCatalogs);
    RzComboBox_Object->setEditText(kAllObjects);
  }
  if (Def.Code == QString("SQC")) {
    if (TFrKavoGrid* s = SystemGrid()) s->Grid_Reset();
    Panel_Version->clear();
  }
  Connect_Button_State(0);
}

QString TKavoSqlmpScreen::CellText(TFrKavoGrid* f, int row, int id) const {
  if (!f || row < f->Grid->FixedRows() || row >= f->Grid->RowCount()) return QString();
  const int col = f->Grid->OrigCol(id);
  if (col < 0 || col >= f->Grid->ColCount()) return QString();
  return f->Grid->Cells(col, row).trimmed();
}

void TKavoSqlmpScreen::Drill(const char* member, const QString& a, const QString& b) { F.Switch_Page(member, a, b); }

void TKavoSqlmpScreen::Popup(const QStringList& captions, int default_item) {
  const QList<QAction*> actions = PopupMenu->actions();
  for (int i = 0; i < actions.size() && i < captions.size(); ++i) actions[i]->setText(captions[i]);
  PopupMenu->setDefaultAction(default_item >= 0 && default_item < actions.size() ? actions[default_item] : nullptr);
  PopupMenu->popup(QCursor::pos());
}

void TKavoSqlmpScreen::KavoGridGridMouseDown(TFrKavoGrid* f, Qt::MouseButton b, int x, int y) {
  F.UT_HidePopups();
  TKavoGrid* g = f->Grid;
  const QPoint cell = f->CellAt(x, y);
  if (cell.x() < 0 || cell.y() < g->FixedRows() || cell.y() >= g->RowCount()) return;
  if (g->Cells(cell.x(), cell.y()).trimmed().isEmpty()) return;
  const int row = cell.y(), col = IdAt(g, cell.x());
  const QString code = Def.Code;
  const PopupDef* pd = PopupOf(code);
  auto captions = [&](const QString& name) {
    QStringList c;
    for (const PopupItem& it : pd->Items) c << name + it.Suffix;
    return c;
  };
  if (code == "SQC") {
    if (b == Qt::LeftButton) {
      if (col == 0) Drill("Switch_Page_to_SQB_All", g->Cells(cell.x(), row).trimmed());
      return;
    }
    Popup_Catalog = CellText(f, row, 0);
    Popup(captions(Popup_Catalog), f->objectName() == "SQCU_KavoGrid" ? 0 : -1);
    return;
  }
  Row = row;
  const bool left = b == Qt::LeftButton;
  if (code == "SQB" || code == "SQT") {
    if (left) {
      if (col == 1) Drill("Switch_Page_to_SQTD", CellText(f, row, 0), CellText(f, row, 1));
      return;
    }
    TKavoListScreen::Popup_Row = row;
    Popup(captions(CellText(f, row, 1)), code == "SQB" ? 0 : 2);
  } else if (code == "SQF" || code == "SQI") {
    if (left) return;
    TKavoListScreen::Popup_Row = row;
    Popup(captions(CellText(f, row, pd->NameCol)), -1);
  } else if (code == "SQP") {
    if (left && col == 1) Drill("Switch_Page_to_SQTD", CellText(f, row, 0), CellText(f, row, 1));
  } else if (code == "SQPG") {
    if (left && col == 1) Drill("Switch_Page_to_SQU_Uses", CellText(f, row, 1));
  } else if (code == "SQU") {
    if (b != Qt::RightButton || (col != 1 && col != 4)) return;
    Popup_Catalog = CellText(f, row, 0);
    Popup_Object = CellText(f, row, col);
    QStringList c;
    for (const PopupItem& it : pd->Items) c << it.Suffix + Popup_Object;
    Popup(c, -1);
  }
}

void TKavoSqlmpScreen::KavoGridGridMouseMove(TFrKavoGrid* f, int x, int y) {
  TKavoGrid* g = f->Grid;
  const QPoint cell = f->CellAt(x, y);
  if (cell.y() < g->FixedRows() || cell.x() < 0 || cell.y() >= g->RowCount()) return;
  const int row = cell.y(), id = IdAt(g, cell.x());
  const QString name = g->Cells(cell.x(), row).trimmed();
  const bool key = Def.KeyCol >= 0 ? id == Def.KeyCol : (id == 1 || id == 4);
  const HintRule* rule = nullptr;
  for (const HintRule& r : kHints)
    if (Def.Code == QString(r.Code)) rule = &r;
  if (!rule || name.isEmpty() || !key) {
    g->viewport()->setCursor(KavoHandCursor(""));
    g->setProperty("kavoCursor", "");
    return;
  }
  g->viewport()->setCursor(KavoHandCursor(rule->Cursor));
  g->setProperty("kavoCursor", rule->Cursor);
  g->SetHintCell(cell.x(), row, QString(rule->Hint).replace("%N", name).replace("%C", CellText(f, row, 0)));
}

// ------------------------------------------------------------ table detail

namespace {
struct DetailGrid {
  const char *Kind, *Box, *Panel, *Caption;
  QRect At;
};
const DetailGrid kDetailGrids[] = {
    {"SQTDB", "SQTD_RzGroupBox_BaseTable", "SQTDB_Panel_BaseTable", "Base Table", {2, 2, 765, 80}},
    {"SQTDT", "SQTD_RzGroupBox_Table", "SQTD_Panel_Table", "Table", {0, 0, 745, 80}},
    {"SQTDP", "SQTD_RzGroupBox_Partitions", "SQTD_Panel_Partitions", "Partitions", {0, 82, 745, 124}},
    {"SQTDI", "SQTD_RzGroupBox_Indexes", "SQTD_Panel_Indexes", "Indexes", {0, 208, 745, 124}},
    {"SQTDU", "SQTD_RzGroupBox_Usages", "SQTD_Panel_Usages", "Program Usages", {0, 334, 745, 124}},
};
}  // namespace

TKavoSqlTableDetail::TKavoSqlTableDetail(TForm_KAVO& form, QObject* parent) : QObject(parent), F(form) {
  setObjectName("SQTD_Screen");
  QWidget* page = F.GridHost("SQLMP_TabSheet_TableDetail");
  if (!page) page = &F;
  Group(F, page, kDetailGrids[0].Box, kDetailGrids[0].Panel, kDetailGrids[0].Caption, kDetailGrids[0].At);
  SQTD_ScrollBox = Place(F, new QScrollArea(page), "SQTD_ScrollBox", 2, 84, 765, 250);
  auto* inner = new QWidget;
  inner->setObjectName("SQTD_ScrollBox_Contents");
  inner->setMinimumSize(745, 460);
  for (size_t i = 1; i < std::size(kDetailGrids); ++i) {
    const DetailGrid& d = kDetailGrids[i];
    Group(F, inner, d.Box, d.Panel, d.Caption, d.At);
  }
  SQTD_ScrollBox->setWidget(inner);
  const int top = 358;
  Label(page, "Catalog ", 4, top, 50);
  SQTD_RzComboBox_Catalog = Place(F, UpperCombo(page), "SQTD_RzComboBox_Catalog", 56, top, 170, 22);
  SQTD_RzComboBox_Catalog->setToolTip("Select Catalog");
  Label(page, "Full TableName ", 230, top, 90);
  SQTD_RzComboBox_Table = Place(F, UpperCombo(page), "SQTD_RzComboBox_Table", 322, top, 220, 22);
  SQTD_RzComboBox_Table->setToolTip("Select Table");
  SQTD_RzBmpButton_Locate = Place(F, new QPushButton("...", page), "SQTD_RzBmpButton_Locate", 544, top, 24, 22);
  SQTD_RzBmpButton_Locate->setToolTip("Locate Table");
  connect(SQTD_RzBmpButton_Locate, &QPushButton::clicked, this,
          [this] { KavoFileLocator(F).File_RzBmpButton_LocateClick(); });
  const Controls c = MakeControls(F, page, "SQTD", 572, top);
  SQTD_RzButton_Connect = c.Connect;
  SQTD_RzPanel_Connect = c.Lamp;
  SQTD_Panel_Out = c.Out;
  SQTD_Panel_Status = c.Status;
  SQTD_Button_Clear = c.Clear;
  F.RegisterControl(this);
  connect(SQTD_RzButton_Connect, &QPushButton::clicked, this, [this] { SQTD_RzButton_ConnectClick(); });
  connect(SQTD_Button_Clear, &QPushButton::clicked, this, [this] { Clear_Screen_SQTD(); });
  Connect_Button_State_SQTD(0);
}

bool TKavoSqlTableDetail::Refused(const QString& catalog, const QString& table) {
  static const QStringList kCatalogs{"", "*", "$*", "$*.*"}, kTables{"", "*", "$*", "$*.*", "$*.*.*"};
  return kCatalogs.contains(catalog.trimmed()) || kTables.contains(table.trimmed());
}

void TKavoSqlTableDetail::Connect_Button_State_SQTD(int state) { F.Connect_Button_State("SQTD", state); }

bool TKavoSqlTableDetail::TakeNames() {
  const QString c = SQTD_RzComboBox_Catalog->currentText().trimmed(),
                t = SQTD_RzComboBox_Table->currentText().trimmed();
  if (Refused(c, t)) return false;
  Name = c;
  Object_Name = t;
  return true;
}

void TKavoSqlTableDetail::SQTD_RzButton_ConnectClick() {
  if (!SQTD_RzButton_Connect->isEnabled()) return;
  const QString c = SQTD_RzComboBox_Catalog->currentText().trimmed(),
                t = SQTD_RzComboBox_Table->currentText().trimmed();
  // A pattern that would list everything does nothing at all.
  if (Refused(c, t)) return;
  Clear_Screen_SQTD();
  SQTD_RzComboBox_Catalog->setEditText(c);
  SQTD_RzComboBox_Table->setEditText(t);
  TakeNames();
  for (QComboBox* box : {SQTD_RzComboBox_Catalog, SQTD_RzComboBox_Table}) {
    const QString x = box->currentText();
    F.UT_Save_Item_NoWild(box, true);
    box->setEditText(x);
  }
  SQTD_ScrollBox->verticalScrollBar()->setValue(0);
  F.RzButton_ConnectClick(F.CtrlOf("SQTD"), [this] { Request_SQTDB(); },
                          [this](int s) { Connect_Button_State_SQTD(s); });
}

void TKavoSqlTableDetail::Send(int code, char usage, int size, void (TKavoSqlTableDetail::*reply)(const QByteArray&)) {
  TKavoMsgCtrl& mc = F.Session().MsgCtrl();
  Ctrl_def& c = F.CtrlOf("SQTD");
  // One step outstanding at a time: whatever of the step before still
  // arrives goes with its slot.
  mc.UT_MsgCtrl_Delete(c.Id);
  c.Id = mc.UT_MsgCtrl_Add(SQTD_Panel_Out, SQTD_Panel_Status, false, 0, false,
                           [this, reply, size](const QByteArray& b) { (this->*reply)(UT_LoadLocalBuffer(b, size)); });
  Chain << QString::number(code);
  setProperty("kavoChain", Chain.join(' '));  // the automation hook reads the chain so far
  mc.UT_MsgCtrl_Send_Msg(KavoSqlmpListRequest(code, c.Id, Name, Object_Name, usage));
}

void TKavoSqlTableDetail::Request_SQTDB() {
  if (Name.isEmpty() || Object_Name.isEmpty()) {
    // A drill-down whose names were refused: nothing is asked.
    QTimer::singleShot(0, this, [this] { Connect_Button_State_SQTD(0); });
    return;
  }
  for (const DetailGrid& g : kDetailGrids) F.UT_KavoGrid_Create(g.Kind);
  Chain.clear();
  base_.clear();
  Send(310, '0', 388, &TKavoSqlTableDetail::Process_SQTDB);
}
void TKavoSqlTableDetail::Request_SQTDT() {
  table_.clear();
  Send(309, '0', 406, &TKavoSqlTableDetail::Process_SQTDT);
}
void TKavoSqlTableDetail::Request_SQTDP() {
  F.Views().Rec_Clear("SQTDP");
  Send(312, '0', 3362, &TKavoSqlTableDetail::Process_SQTDP);
}
void TKavoSqlTableDetail::Request_SQTDI() {
  F.Views().Rec_Clear("SQTDI");
  Send(313, '0', 432, &TKavoSqlTableDetail::Process_SQTDI);
}
void TKavoSqlTableDetail::Request_SQTDU() { Send(316, '1', 394, &TKavoSqlTableDetail::Process_SQTDU); }

void TKavoSqlTableDetail::Collected() { KavoStatusText(SQTD_Panel_Status, " data collected " + Now(F), false); }

void TKavoSqlTableDetail::End() {
  F.Session().MsgCtrl().UT_MsgCtrl_Delete(F.CtrlOf("SQTD").Id);
  emit ChainDone();
}

// Each step keeps what it receives and starts the next step only at the end
// of its answer. An error block ends the chain: the server's text stays in
// the status panel (the request layer shows it in red) and the grids keep
// what earlier steps filled.
void TKavoSqlTableDetail::Process_SQTDB(const QByteArray& rec) {
  Connect_Button_State_SQTD(0);
  if (rec[44] == '2') {
    End();
    return;
  }
  if (rec[35] != '2') {
    if (base_.isEmpty()) base_ = rec;
    return;
  }
  if (base_.isEmpty()) {
    KavoStatusText(SQTD_Panel_Status, " Base Table Not Found", false);
  } else {
    Collected();
    Display_SQTD_One("SQTDB", base_);
  }
  Request_SQTDT();
}

void TKavoSqlTableDetail::Process_SQTDT(const QByteArray& rec) {
  if (rec[44] == '2') {
    End();
    return;
  }
  if (rec[35] != '2') {
    if (table_.isEmpty()) table_ = rec;
    return;
  }
  if (table_.isEmpty()) {
    // No table: nothing more is asked for.
    if (TFrKavoGrid* g = F.Views().Frame("SQTDT")) g->CountsNoneFound();
    End();
    return;
  }
  Collected();
  Display_SQTD_One("SQTDT", table_);
  Request_SQTDP();
}

void TKavoSqlTableDetail::Process_SQTDP(const QByteArray& rec) { Process_SQTDL("SQTDP", rec); }
void TKavoSqlTableDetail::Process_SQTDI(const QByteArray& rec) { Process_SQTDL("SQTDI", rec); }

void TKavoSqlTableDetail::Process_SQTDL(const QString& kind, const QByteArray& rec) {
  TFrKavoGrid* g = F.Views().Frame(kind);
  if (!g) return;
  if (rec[44] == '2') {
    End();
    return;
  }
  if (rec[37] == 'T') F.Views().Rec_Clear(kind);
  if (rec[35] != '2') {
    if (kind == "SQTDI") {
      bool ok = false;
      const long long tag = rec.mid(324, 5).trimmed().toLongLong(&ok);
      if (!ok || tag == 0) return;
    }
    F.Views().UT_KavoGrid_SaveRecord(g, rec);
    return;
  }
  Collected();
  if (F.Views().Rec_Count(kind) <= 0) g->CountsNoneFound();
  Display_SQTD_List(kind);
  F.Views().Rec_Clear(kind);
  if (kind == "SQTDP")
    Request_SQTDI();
  else
    Request_SQTDU();
}

void TKavoSqlTableDetail::Process_SQTDU(const QByteArray& rec) {
  TFrKavoGrid* g = F.Views().Frame("SQTDU");
  if (!g) return;
  if (rec[44] == '2') {
    End();
    return;
  }
  if (rec[37] == 'T') g->ClearmData();
  if (rec[35] == '2') {
    Collected();
    if (g->Grid->mData()->RecordCount() <= 0) g->CountsNoneFound();
    Display_SQTDU_KavoGrid();
    End();
    return;
  }
  // Only program usages.
  if (rec.mid(298, 2) == "PG") F.Views().UT_KavoGrid_SaveRecord(g, rec);
}

void TKavoSqlTableDetail::Display_SQTD_One(const QString& kind, const QByteArray& rec) {
  TFrKavoGrid* frame = F.Views().Frame(kind);
  if (!frame) return;
  TKavoGrid* g = frame->Grid;
  KavoDisplayState st = KavoDisplayBegin(frame);
  g->SetRowCount(g->FixedRows() + 1);
  g->ClearFirstRow();
  g->OnLoadRow(g, g->FixedRows(), rec, rec.size());
  g->AdjustColumnWides();
  g->AdjustRowHeights();
  g->UpdateSortFilter();
  KavoDisplayEnd(frame, st);
  KavoShowPanelsAgain(frame, st);
}

void TKavoSqlTableDetail::Display_SQTD_List(const QString& kind) {
  TFrKavoGrid* frame = F.Views().Frame(kind);
  if (!frame) return;
  TKavoGrid* g = frame->Grid;
  const int count = F.Views().Rec_Count(kind);
  KavoDisplayState st = KavoDisplayBegin(frame);
  frame->Grid_ClearData();
  g->setUpdatesEnabled(false);
  KavoLoadRecordRows(g, count, [this, &kind](int i) { return F.Views().Rec(kind, i); }, 0, 1);
  KavoDisplayEnd(frame, st);
  KavoShowPanelsAgain(frame, st);
}

void TKavoSqlTableDetail::Display_SQTDU_KavoGrid() {
  TFrKavoGrid* frame = F.Views().Frame("SQTDU");
  if (!frame || frame->Grid->mData()->RecordCount() <= 0) return;
  TKavoGrid* g = frame->Grid;
  KavoDisplayState st = KavoDisplayBegin(frame);
  g->UpdateSortFilter();
  frame->Grid_ClearData();
  g->setUpdatesEnabled(false);
  if (g->PageRows < g->FixedRows() + 1) g->PageRows = std::max(g->FixedRows() + 1, g->height() / 18);
  frame->RefillPage(1);
  g->AdjustColWidths();
  g->AdjustRowHeights();
  KavoDisplayEnd(frame, st);
  KavoShowPanelsAgain(frame, st);
}

void TKavoSqlTableDetail::Clear_Screen_SQTD() {
  if (!F.Views().Frame("SQTDB")) return;
  F.Session().MsgCtrl().UT_MsgCtrl_Delete(F.CtrlOf("SQTD").Id);
  for (const DetailGrid& d : kDetailGrids)
    if (TFrKavoGrid* g = F.Views().Frame(d.Kind)) g->Grid_Reset();
  if (TFrKavoGrid* u = F.Views().Frame("SQTDU")) u->ClearmData();
  F.Views().Rec_Clear("SQTDP");
  F.Views().Rec_Clear("SQTDI");
  base_.clear();
  table_.clear();
  OutIdle(SQTD_Panel_Out);
  KavoStatusText(SQTD_Panel_Status, QString(), false);
  SQTD_RzComboBox_Catalog->setEditText(QString());
  SQTD_RzComboBox_Table->setEditText(QString());
  for (const char* k : {"SQTDI", "SQTDP", "SQTDU"})
    if (TFrKavoGrid* g = F.Views().Frame(k)) g->Grid->verticalScrollBar()->setValue(0);
  Connect_Button_State_SQTD(0);
}

// ------------------------------------------------------------ the family

namespace {
const char kSqsHint[] =
    "List of Processes to measure\nUse the Process Name button to set or get the list\nFormat: $proc1 ! $proc2 ! "
    "$proc3\nAdd extra space-separated objects with \"+\"\nExclude objects with \"-\"\nUp to 20 such signs can be "
    "used";
const KavoListScreenDef kSqsDef = {"SQS", "Statement", 36, 324, 644, "", false, 2162, "Process Name", kSqsHint,
                                   "SQL Statement Config", "", "SQLMP_TabSheet_Statement", "", false};
}  // namespace

TKavoSqlmpScreens::TKavoSqlmpScreens(TForm_KAVO& form, TKavoFilesScreens* files, QObject* parent)
    : QObject(parent), F(form), Files(files) {
  setObjectName("KavoSqlmpScreens");
  // The SQL version request answers into panels of the window that show nothing.
  for (const char* n : {"Nil_Panel_Out", "Nil_Panel_Status"})
    if (!F.FindControl(n)) {
      auto* l = new QLabel(&F);
      l->setObjectName(n);
      l->hide();
      F.RegisterControl(l);
    }
  // The sheets' placeholder texts go; the screens fill the sheets.
  QStringList sheets{"SQLMP_TabSheet_TableDetail", kSqsDef.TabSheet};
  for (const KavoSqlmpScreenDef& d : KavoSqlmpScreenDefs()) sheets << d.TabSheet;
  for (const QString& sheet : sheets)
    if (QWidget* host = F.GridHost(sheet))
      for (QLabel* l : host->findChildren<QLabel*>(Qt::FindDirectChildrenOnly)) l->hide();
  for (const KavoSqlmpScreenDef& d : KavoSqlmpScreenDefs()) {
    auto s = std::make_unique<TKavoSqlmpScreen>(d, F, this);
    s->Create();
    screens_.push_back(std::move(s));
  }
  SQTD = new TKavoSqlTableDetail(F, this);
  sqs_ = std::make_unique<TKavoListScreen>(kSqsDef, F, this);
  SQS = sqs_.get();
  SQS->Create();
  WireSQS();
}

TKavoSqlmpScreens::~TKavoSqlmpScreens() = default;

TKavoSqlmpScreen* TKavoSqlmpScreens::Screen(const QString& code) const {
  for (const auto& s : screens_)
    if (code == s->Def.Code) return s.get();
  return nullptr;
}

void TKavoSqlmpScreens::Leave(int page) {
  if (page != 36) return;
  SQS->RzPanel_Config->hide();
  if (Files) {
    Files->NameEditor->Hide();
    Files->OSSPath_RzPanel->hide();
  }
}

void TKavoSqlmpScreens::Request(const QString& code) {
  if (TKavoSqlmpScreen* s = Screen(code)) s->Request();
  if (code == "SQTD") SQTD->Request_SQTDB();
  if (code == "SQS") SQS->Request();
}

void TKavoSqlmpScreens::Clear(const QString& code, const QStringList&) {
  if (TKavoSqlmpScreen* s = Screen(code)) s->Clear_Screen();
  if (code == "SQTD") SQTD->Clear_Screen_SQTD();
  if (code == "SQS") SQS->Clear_Screen();
}

void TKavoSqlmpScreens::DrillDown(const QString& member, const QStringList&) {
  // The combos hold the drill-down's names; the request takes them as the
  // Request button does.
  const QString code = member.mid(QString("Switch_Page_to_").size()).section('_', 0, 0);
  if (TKavoSqlmpScreen* s = Screen(code)) {
    if (s->RzComboBox_Type) s->RzComboBox_TypeChange();
    s->PrepareRequest();
    KavoStatusText(s->Panel_Status, QString(), false);
  } else if (code == "SQTD") {
    if (!SQTD->TakeNames()) SQTD->Name.clear();
    SQTD->SQTD_ScrollBox->verticalScrollBar()->setValue(0);
  } else if (code == "SQS") {
    SQS->PrepareRequest();
  }
}

void TKavoSqlmpScreens::WireSQS() {
  TKavoListScreen& s = *SQS;
  // The automation hook reads the measurements shown so far ("get SQS_Screen kavoDisplays").
  s.setProperty("kavoDisplays", 0);
  connect(&s, &TKavoListScreen::DisplayDone, &s, [&s] { s.setProperty("kavoDisplays", s.Displays); });
  s.RzComboBox_Name->setMaxVisibleItems(10);
  s.RzButton_Name->setToolTip("Set/Get List of Processes to measure");
  s.CheckBox_Rated->setToolTip("When checked will display Values Rates in nbr/second");
  s.Button_Config->setToolTip("Display the Config panel");
  s.RzPanel_Config->setToolTip("Get all Records or limited subset");
  if (Files) {
    s.OpenNameEditor = [this](TKavoListScreen& x) { Files->NameEditor->Open(x); };
    s.HideNameEditor = [this] { Files->NameEditor->Hide(); };
  }
  // An empty process list does nothing.
  s.RefuseRequest = [&s] { return s.RzComboBox_Name->currentText().trimmed().isEmpty(); };
  // The Rated box and the Config panel keep their state through a clear.
  auto rated = std::make_shared<bool>(true);
  s.OnClearStart = [&s, rated] { *rated = s.CheckBox_Rated->isChecked(); };
  s.AfterClear = [&s, rated] { s.CheckBox_Rated->setChecked(*rated); };
  // The end of a measurement sets the button back to "Request" while the
  // slot goes on refreshing: the status line says so.
  auto note = [this, &s] {
    if (s.Ctrl().State != 0 || F.Session().MsgCtrl().SlotIndex(s.Ctrl().Id) < 0) return QString();
    QString n = QString(" - refreshing every %1 seconds, Clear stops it").arg(F.Settings.RefreshMs / 1000.0);
    if (s.Name.size() > 400) n += " - the process list was cut to its first 400 characters";
    return n;
  };
  s.StatusNote = note;
  s.AfterEndBlock = [&s, note] {
    s.Connect_Button_State(0);
    s.Panel_Status->setText(s.Panel_Status->text() + note());
  };
  s.HintRules = {
      {0, "HANDPOINTLR",
       "Process %N\n\nLeft-click to display Process Detail for this Process\nRight-click to display Action Menu"},
      {26, "HANDPOINTL", "Process %N\n\nLeft-click to display Fully expanded Path Name"},
  };
  QAction* a = s.PopupMenu->addAction("Process Detail Screen");
  a->setObjectName("SQS_PopupItem_ProcessEntityScreen");
  F.RegisterControl(a);
  connect(a, &QAction::triggered, this,
          [this, &s] { F.Switch_Page("Switch_Page_to_MP", s.CellText(TKavoListScreen::Popup_Row, 0)); });
  s.OnCellPress = [this, &s, a](Qt::MouseButton b, int col, int row) {
    if (b == Qt::LeftButton) {
      if (col == 0) F.Switch_Page("Switch_Page_to_MP", s.CellText(row, 0));
      if (col == 26 && Files) Files->Show_OSSPath(s, row, 26, 22, 28);
      return true;
    }
    TKavoListScreen::Popup_Row = row;
    a->setText(s.CellText(row, 0) + " - Process Detail Screen");
    s.PopupMenu->popup(QCursor::pos());
    return true;
  };
}

TKavoSqlmpScreens* KavoSqlmpScreens_Install(TForm_KAVO& f, TKavoFilesScreens* files) {
  auto* s = new TKavoSqlmpScreens(f, files, &f);
  f.InstallScreen("Sqlmp", s);
  return s;
}
