// The SQL/MP catalog screens (catalogs, tables, files, partitions, indexes,
// programs, usages): their requests, replies, grids and pop-up menus.
#include "client/screens/kavo_sqlmp_screens.h"
#include "client/net/kavo_wire.h"
#include "client/screens/kavo_sqlmp_parts.h"
#include "server/wire/layouts/wire_layouts.h"

using namespace kavo_sqlmp_parts;

// Runs the eight SQL/MP catalog screens with one class, driven by the table below. Create builds a
// screen's controls and wires its grid. A press of Request goes through PrepareRequest, which
// takes the names out of the combos, to Request, which opens a reply slot and sends. Process
// stores the rows block by block and has Display_KavoGrid fill the grid at the end block. Mouse
// presses drill down or open the pop-up menu, whose items later read the clicked row from
// variables the screens share, so these must be set before the menu shows.
const std::vector<KavoSqlmpScreenDef>& KavoSqlmpScreenDefs() {
  // PopupDefs and kHints are searched by the first field, so a code changed here must change there
  // too. Request code 316 also selects the longer usage message in KavoSqlmpListRequest. The last
  // value is the column id that gets the hint and hand cursor; -1 makes KavoGridGridMouseMove take
  // columns 1 and 4 instead.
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

// Fills a fixed-offset message: the id at 45, the catalog at 200 and the object right behind the
// catalog's 47 bytes. The usage request has one byte more, the usage type at 247, which moves its
// object from 247 to 248. The last byte is the closing '<'.
QByteArray KavoSqlmpListRequest(int code, const QString& id, const QString& catalog, const QString& object,
                                char usage_type) {
  const bool usage = code == 316;
  QByteArray m = UT_Init_Msg(usage ? 396 : 395, code);
  const QByteArray rid = id.toLatin1().left(20);
  // Replacing exactly as many bytes as are written keeps the message length, so the later offsets
  // still hold. A shorter value leaves the rest of its field as UT_Init_Msg made it.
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

// The catalog screen has two grids, and this one stands for the user catalogs. The answer's
// records, those of the system catalog included, are stored under it; Display_KavoGrid splits them
// up.
TFrKavoGrid* TKavoSqlmpScreen::Grid() const { return F.Views().Frame(Def.Code == QString("SQC") ? "SQCU" : Def.Code); }
TFrKavoGrid* TKavoSqlmpScreen::SystemGrid() const { return F.Views().Frame("SQCS"); }

// Must run once before any other method, since the handlers use the controls made here without
// checking them. On the catalog screen both combos stay null, and the type combo exists on the
// usage screen alone; code that serves several screens tests for that.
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
    // The object's label as wide as its caption needs, its box the rest.
    int label = 44;
    if (*Def.ObjectLabel) {
      QLabel* l = Label(Page, Def.ObjectLabel, left, top, label);
      label = std::max(label, l->fontMetrics().horizontalAdvance(l->text()) + 4);
      l->resize(label, l->height());
    }
    // What the label takes beyond 44 pixels comes off the box, so its right edge stays at left +
    // 246. A label 60 wide gives a box of 200 - 16 = 184 that starts at left + 62.
    RzComboBox_Object = Place(F, UpperCombo(Page), x + "_RzComboBox_" + Def.ObjectBox, left + label + 2, top,
                              200 - (label - 44), 22);
    RzComboBox_Object->setToolTip(Def.ObjectHint);
    RzComboBox_Object->addItem(kAllObjects);
    RzComboBox_Object->setEditText(kAllObjects);
    left += 250;
    if (x == "SQU") {
      RzComboBox_Type = Place(F, new QComboBox(Page), "SQU_RzComboBox_Type", left, top, 96, 22);
      RzComboBox_Type->addItems({"All Objects", "Used By", "Using"});
      RzComboBox_Type->setCurrentIndex(0);
      connect(RzComboBox_Type, &QComboBox::currentIndexChanged, this, [this] { RzComboBox_TypeChange(); });
      // Index 0 was set before the signal was connected, so the handler is called by hand to start
      // with the object box disabled under "All Objects".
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
  // SQP and SQPG have no entry in PopupDefs, so their menu stays empty and is not opened by
  // KavoGridGridMouseDown.
  if (const PopupDef* p = PopupOf(x))
    for (size_t i = 0; i < p->Items.size(); ++i) {
      const PopupItem& it = p->Items[i];
      QAction* a = PopupMenu->addAction(it.Item);
      a->setObjectName(x + "_PopupItem_" + it.Item);
      F.RegisterControl(a);
      // Capturing the pointer p is sound because PopupDefs returns a static table that outlives
      // the menu. The row is looked up when the item is chosen, not when the menu is built.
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
          // Popup_Row was set by the mouse press that opened the menu. Items with two arguments
          // pass the catalog before the name; SQF has its catalog in column 1 and its name in
          // column 2, the other such screens have them in 0 and 1.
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
    // A grid may exist already or be made later, for instance by the first Request, so both cases
    // are covered. WireGrid marks the frames it has done, and a second pass over one does nothing.
    F.OnGridCreated(kind, [this](TFrKavoGrid* frame) { WireGrid(frame); });
    if (TFrKavoGrid* g = F.Views().Frame(kind)) WireGrid(g);
  }
  Connect_Button_State(0);
}

// The mark on the frame matters for the hint handler: without it a second call would wrap the
// handler that the first call installed.
void TKavoSqlmpScreen::WireGrid(TFrKavoGrid* frame) {
  if (!frame || frame->property("kavoSqlmpWired").toBool()) return;
  frame->setProperty("kavoSqlmpWired", true);
  frame->OnMouseDown = [this](TFrKavoGrid* f, Qt::MouseButton b, Qt::MouseButtons, int x, int y) {
    KavoGridGridMouseDown(f, b, x, y);
  };
  frame->OnMouseMove = [this](TFrKavoGrid* f, Qt::MouseButtons, int x, int y) { KavoGridGridMouseMove(f, x, y); };
  auto prev = frame->Grid->OnShowHintCell;
  // The handler found on the grid runs first, then its text goes through KavoPlainTip. Row 0 keeps
  // its hint as it came.
  frame->Grid->OnShowHintCell = [prev](TKavoGrid* g, int col, int row, QString& hint, bool& can) {
    if (prev) prev(g, col, row, hint, can);
    if (row > 0) hint = KavoPlainTip(hint);
  };
}

// The lamp is a label and has no clicked signal, so a press on it is caught here and treated as a
// press of Request.
bool TKavoSqlmpScreen::eventFilter(QObject* o, QEvent* e) {
  if (o == RzPanel_Connect && e->type() == QEvent::MouseButtonPress && RzPanel_Connect->isEnabled()) {
    RzButton_ConnectClick();
    return true;
  }
  return QObject::eventFilter(o, e);
}

void TKavoSqlmpScreen::Connect_Button_State(int state) { F.Connect_Button_State(Def.Code, state); }

// Only indexes 1 and 2 ask about a particular object. "All Objects" puts the wild card back before
// the box is disabled, so a name typed earlier cannot go out with the next request. Needs the type
// combo, so callers on other screens must check for it first.
void TKavoSqlmpScreen::RzComboBox_TypeChange() {
  const int i = RzComboBox_Type->currentIndex();
  const bool on = i == 1 || i == 2;
  if (!on) RzComboBox_Object->setEditText(kAllObjects);
  RzComboBox_Object->setEnabled(on);
  QPalette pal = RzComboBox_Object->palette();
  pal.setColor(QPalette::Base, on ? QColor(Qt::white) : QPalette().color(QPalette::Button));
  RzComboBox_Object->setPalette(pal);
}

// Takes the request's names out of the combos without sending anything; the family's DrillDown
// calls it for that too. The catalog screen has no combos and returns at once. An object typed as
// "*" turns into " $*.*.*" in the box and is kept in Object_Name as "$*.*.*", without the leading
// blank.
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
    // The list order gives the type byte: "Used By" is index 1 and sends '1', "Using" is index 2
    // and sends '2', and anything else sends '0'.
    const int i = RzComboBox_Type->currentIndex();
    Usage_Type = i == 1 ? '1' : i == 2 ? '2' : '0';
  }
  // 6.
  for (QComboBox* box : {RzComboBox_Catalog, RzComboBox_Object}) {
    // The text is kept and put back around UT_Save_Item_Wild, so the box still shows the name
    // being asked for whatever that call does to the edit field.
    const QString t = box->currentText();
    F.UT_Save_Item_Wild(box, true);
    box->setEditText(t);
  }
}

// The lamp and the usage menu call this directly, past the button's own disabled state, hence the
// check. The names are taken before the form gets Request as a callback, because Request reads
// Name, Object_Name and Usage_Type rather than the combos.
void TKavoSqlmpScreen::RzButton_ConnectClick() {
  if (!RzButton_Connect->isEnabled()) return;
  PrepareRequest();
  KavoStatusText(Panel_Status, QString(), false);
  F.RzButton_ConnectClick(Ctrl(), [this] { Request(); }, [this](int s) { Connect_Button_State(s); });
}

// Asks for the SQL version in a slot of its own, apart from the catalog request sent next. The
// slot is given the hidden Nil panels that the TKavoSqlmpScreens constructor makes, not the
// screen's own out and status panels.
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

// An error answer leaves the version text as it was.
void TKavoSqlmpScreen::Process_SQInfo(const QByteArray& block) {
  const QByteArray rec = UT_LoadLocalBuffer(block, L314::LENGTH);
  if (rec[kavo::kHdrErrorIndicator] == '2' || !Panel_Version) return;
  const QByteArray v = rec.mid(L314::VERSION.offset, L314::VERSION.width);
  if (v.trimmed().isEmpty()) return;  // an end block without the version
  Panel_Version->setText(LB_TrimZero(v, L314::VERSION.width));
}

// The grid is made before the message goes out, because Process drops a block when it finds no
// grid.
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
  // The previous slot is deleted before its id is overwritten, since the id is the only handle on
  // it here. Ctrl() returns a reference, so the new id is also the one Clear_Screen deletes.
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

// Takes one block of the answer. A first block clears the old records and then goes on, so it can
// also carry a row or be the end. A block whose stream flag is not '2' is stored as a row, and the
// '2' block shows the result. An error block ends the request without a display.
void TKavoSqlmpScreen::Process(const QByteArray& block) {
  // 1.
  const QByteArray rec = UT_LoadLocalBuffer(block, Def.RecordSize);
  TFrKavoGrid* g = Grid();
  if (!g) return;
  // 2.
  if (rec[kavo::kHdrErrorIndicator] == '2') {
    g->CountsClear();
    Connect_Button_State(0);
    return;
  }
  // Records live in one of two places: a dataset grid keeps them in its own mData, while for the
  // other grids the form's Views hold them under the grid's kind. Clearing, counting and loading
  // each have to pick the same place.
  const bool dataset = g->Grid->DatasetMode;
  // 3.
  if (rec[kavo::kHdrFirstResponse] == 'T') {
    g->CountsCollecting();
    if (dataset)
      g->ClearmData();
    else
      F.Views().Rec_Clear(g->objectName().chopped(9));
    Rec_Count = 0;
  }
  // 4.
  if (rec[kavo::kHdrFlagStream] != '2') {
    if (Def.Code == QString("SQI")) {
      // Rows of key tag 0 (the primary key) are never shown; a tag that is
      // not a number counts as 0.
      bool ok = false;
      const long long tag = rec.mid(L313::KEY_TAG.offset, L313::KEY_TAG.width).trimmed().toLongLong(&ok);
      if (!ok || tag == 0) return;
    }
    // Counted after the key tag test, so an index answer made up of primary key rows alone leaves
    // the count at 0 and is reported as none found.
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

// Needs an existing grid, which Process has checked. DisplayDone is emitted with and without
// records, so whoever waits for it hears of an empty answer too.
void TKavoSqlmpScreen::Display_KavoGrid() {
  TFrKavoGrid* frame = Grid();
  auto enable = [this](bool on) {
    Button_Clear->setEnabled(on);
    RzButton_Connect->setEnabled(on);
    RzPanel_Connect->setEnabled(on);
  };
  // Cuts the nine characters of "_KavoGrid" off the frame's name: "SQCU_KavoGrid" gives "SQCU",
  // the key the records are stored under.
  const QString kind = frame->objectName().chopped(9);
  TKavoGrid* g = frame->Grid;
  const int count = g->DatasetMode ? g->mData()->RecordCount() : F.Views().Rec_Count(kind);
  if (count <= 0) {
    enable(true);
    ++Displays;
    emit DisplayDone();
    return;
  }
  // Request, lamp and Clear are off while the rows are loaded; RzButton_ConnectClick also returns
  // early as long as Request is disabled.
  enable(false);
  KavoDisplayState st = KavoDisplayBegin(frame);
  // The horizontal position is read before the grid is cleared and handed to KavoDisplayEnd in st.
  st.Left = g->horizontalScrollBar()->value();
  // The Usage grid's records are sorted and filtered again, which also
  // puts their counts in the count panels.
  if (g->DatasetMode) g->UpdateSortFilter();
  frame->Grid_ClearData();
  g->setUpdatesEnabled(false);  // the clear draws again when it ends
  // If PageRows cannot hold the fixed rows plus one, it is worked out from the height. A grid 360
  // pixels high with one fixed row gets max(2, 360 / 18) = 20.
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
      // A record of class "S" goes to the system grid, which is set to a single data row, so a
      // later one would replace an earlier one. Without a system grid the record is listed with
      // the user catalogs.
      if (rec.mid(L308::CATALOG_CLASS.offset, L308::CATALOG_CLASS.width).trimmed() == "S" && sys) {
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
  // The user-catalog counts are those of its own rows ("Displayed n of m"
  // under the user catalogs); the system catalog has its own grid.
  KavoDisplayEnd(frame, st);
  enable(true);
  KavoShowPanelsAgain(frame, st);
  ++Displays;
  emit DisplayDone();
}

// Does nothing until the grid exists. The reply slot is deleted before the records are cleared, so
// the old request does not fill them again. The names go back to the wild cards, but the usage
// type stays as chosen.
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

// Takes a column id, not a position on screen, and is the counterpart of IdAt. If column 1 has
// been moved to position 3, id 1 reads the cell at position 3. A missing frame, a header row or a
// row past the end gives an empty string.
QString TKavoSqlmpScreen::CellText(TFrKavoGrid* f, int row, int id) const {
  if (!f || row < f->Grid->FixedRows() || row >= f->Grid->RowCount()) return QString();
  const int col = f->Grid->OrigCol(id);
  if (col < 0 || col >= f->Grid->ColCount()) return QString();
  return f->Grid->Cells(col, row).trimmed();
}

// TKavoSqlmpScreens::DrillDown reads the screen code out of names like these:
// "Switch_Page_to_SQB_All" leads to "SQB". A new member name must keep that form.
void TKavoSqlmpScreen::Drill(const char* member, const QString& a, const QString& b) { F.Switch_Page(member, a, b); }

// Captions are matched to the actions by position, so they must come in the order of the screen's
// Items. A default item of -1 clears the default left by an earlier menu. The menu returns at
// once, and the choice arrives later through the handlers connected in Create.
void TKavoSqlmpScreen::Popup(const QStringList& captions, int default_item) {
  const QList<QAction*> actions = PopupMenu->actions();
  for (int i = 0; i < actions.size() && i < captions.size(); ++i) actions[i]->setText(captions[i]);
  PopupMenu->setDefaultAction(default_item >= 0 && default_item < actions.size() ? actions[default_item] : nullptr);
  PopupMenu->popup(QCursor::pos());
}

// Header rows and empty cells are ignored. On most screens a left press in the key column drills
// down directly, while another button opens the menu.
void TKavoSqlmpScreen::KavoGridGridMouseDown(TFrKavoGrid* f, Qt::MouseButton b, int x, int y) {
  F.UT_HidePopups();
  TKavoGrid* g = f->Grid;
  const QPoint cell = f->CellAt(x, y);
  if (cell.x() < 0 || cell.y() < g->FixedRows() || cell.y() >= g->RowCount()) return;
  if (g->Cells(cell.x(), cell.y()).trimmed().isEmpty()) return;
  // The cell's position is turned into a column id, so the tests below still hold after columns
  // have been moved.
  const int row = cell.y(), col = IdAt(g, cell.x());
  const QString code = Def.Code;
  const PopupDef* pd = PopupOf(code);
  // Uses pd unchecked, so it may be called only for screens that have an entry in PopupDefs. The
  // SQP and SQPG branches do without it.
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
    // Item 0, the base tables, is what a left press on a user catalog does, so it is the default
    // there. The system catalog's menu has no default.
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
    // The default is "View Table Detail", the same drill-down as the left press: item 0 in the SQB
    // menu and item 2 in the SQT menu.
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
    // Columns 1 and 4 each name an object, and the one clicked becomes the subject of the menu.
    // Column 0 supplies the catalog in both cases.
    if (b != Qt::RightButton || (col != 1 && col != 4)) return;
    Popup_Catalog = CellText(f, row, 0);
    Popup_Object = CellText(f, row, col);
    QStringList c;
    // On this menu the name follows the text: "Get All Objects Using " plus the object. On the
    // others it comes first.
    for (const PopupItem& it : pd->Items) c << it.Suffix + Popup_Object;
    Popup(c, -1);
  }
}

// Sets the cursor and hint for the cell under the mouse. Outside the key column, or on an empty
// cell, the cursor is reset through an empty name, so the hand does not stay behind.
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
  // SetHintCell gets the position on screen, not the column id. Of the hints, only the SQU one has
  // a %C, which takes the catalog from column 0 of the same row.
  g->SetHintCell(cell.x(), row, QString(rule->Hint).replace("%N", name).replace("%C", CellText(f, row, 0)));
}
