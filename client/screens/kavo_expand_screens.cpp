// The Expand screens (family "Expand").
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
#include "server/wire/layouts/wire_layouts.h"
#include "client/views/kavo_expand_kinds.h"
#include "client/views/kavo_views.h"

// Kind, reply number, record size, tab name and request number. The line types share request 350
// for Info or 356 for Stats and are told apart by the reply number. ELS and the path lists have a
// request to themselves, so their reply number is 0 and unused, and they have no type tab.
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

// Every list reply opens with the Expand frame (the action and the item's
// id) and the line's or path's name; the lines' layout names them for all.
constexpr const WIRE_FIELD& kListAction = L350::ACTION;
// Serves as the key of the grid row: the same id updates or deletes the row it once created.
constexpr const WIRE_FIELD& kListItem = L350::ITEM;
constexpr const WIRE_FIELD& kListName = L350::LINE_NAME;
// The name is read at the offset of the 350 layout for the other lists as well. Should the path or
// line status layout move its name field, the build fails here instead of reading a wrong text.
static_assert(L342::PATH_NAME.offset == kListName.offset && L342::PATH_NAME.width == kListName.width &&
              L347::LINE_NAME.offset == kListName.offset && L347::LINE_NAME.width == kListName.width);

// Returns null for a kind that is not in the table; callers test for it. Entries with an empty
// kind are passed over.
const KavoExpandListDef* ListDef(const QString& kind) {
  for (const KavoExpandListDef& d : kKavoExpandLists)
    if (*d.Kind && kind == d.Kind) return &d;
  return nullptr;
}

// Splits the kinds into lines and everything else, which the callers treat as paths. Used to pick
// the drop-down, the detail page and the wording.
bool IsLine(const QString& kind) { return kind.startsWith("EL"); }

}  // namespace

TKavoExpandScreens::TKavoExpandScreens(TKavoMsgCtrl& msgctrl, QObject* parent) : QObject(parent), mc_(msgctrl) {}

void TKavoExpandScreens::Create_Pages(QWidget* overview, QWidget* ncp, QWidget* zexp, QWidget* eli_sheet,
                                      QWidget* elt_sheet) {
  // The pages come first, because the two action menus below are created as children of EO_Page.
  Create_EO_Page(overview);
  Create_EN_Page(ncp);
  Create_EZ_Page(zexp);
  // The line types' tabs on Info and Stats.
  auto types = [this](QWidget* sheet, QTabWidget*& tabs, const char* name, const char* kind_prefix) {
    // A tab control of this name that is already in the sheet is used as it is; otherwise one is
    // created and put into the sheet's layout.
    tabs = sheet ? sheet->findChild<QTabWidget*>(name) : nullptr;
    if (!tabs) {
      tabs = new QTabWidget(sheet);
      tabs->setObjectName(name);
      if (sheet) {
        if (!sheet->layout()) new QVBoxLayout(sheet);
        sheet->layout()->addWidget(tabs);
      }
    }
    // Adding the first tab and hiding tabs change the current tab. With the signals blocked, that
    // is not taken for a choice of the user.
    const QSignalBlocker quiet(tabs);
    for (const KavoExpandListDef& d : kKavoExpandLists) {
      if (!*d.Tab || !QString(d.Kind).startsWith(kind_prefix)) continue;
      auto* page = new QWidget(tabs);
      page->setObjectName(d.Tab);
      // The part after the first underscore: "ELT_NCSM" gives the caption "NCSM". Only "TCP" is
      // spelled out further.
      const QString t = QString(d.Kind).section('_', 1);
      tabs->addTab(page, t == "TCP" ? "TCP/IP" : t);
      TypeTabs.insert(d.Tab, page);
    }
    // The tabs start hidden; Display_Expand_List shows one when the first record of its type comes
    // in.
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
    // 0 opens the detail page and sends no alter request. 66 to 68 start, stop and abort a path,
    // 69 to 71 do the same for a line, and Build_Alter counts on exactly this order.
    int Code;
  };
  // Expand_GridMouseDown renames the actions by position, so the order display, start, stop, abort
  // must match its list of suffixes.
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
      // Last_Expand_Name is read when the action fires, not when the menu is built; it holds the
      // name from the click that opened the menu.
      connect(a, &QAction::triggered, this, [this, line] {
        if (ChangePage) ChangePage(line ? 65 : 61);
        QComboBox* box = line ? ELD_RzComboBox_LineName : EPD_RzComboBox_PathName;
        // For a name that is not in the box findText gives -1, which leaves the box without a
        // selection.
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

// ------------------------------------------------------------ hooks

void TKavoExpandScreens::BeforeTabs(int page) {
  // The grids are built on the first visit to one of the pages 58 to 70, and not at program start.
  // Later visits find G_Expand_Created set and do nothing.
  if (page >= 58 && page <= 70 && !G_Expand_Created) UT_KavoGrid_Expand_Create();
}

// Sends a screen code to its clear method. An unknown code does nothing, and the list of further
// arguments is not used.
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

// The number and network of the former system no longer hold. They stay unknown until Process_EO
// sets them from the next overview.
void TKavoExpandScreens::SystemChanged() {
  G_Expand_CurNbr = -1;
  G_Expand_CurNet.clear();
}

TFrKavoGrid* TKavoExpandScreens::Frame(const QString& kind) const { return Views ? Views->Frame(kind) : nullptr; }

QComboBox* TKavoExpandScreens::DropDown(const QString& kind) const {
  // The lists of all line kinds feed the same box, and a name is added only once. Of the path
  // kinds only EPS fills its box; EPI and EPT get null.
  if (IsLine(kind)) return ELD_RzComboBox_LineName;
  return kind == "EPS" ? EPD_RzComboBox_PathName.data() : nullptr;
}

// ------------------------------------------------------------ the group

void TKavoExpandScreens::UT_KavoGrid_Expand_Create() {
  // Runs once. Without Views there are no grids to build, and the flag stays false so that a later
  // call can try again.
  if (G_Expand_Created || !Views) return;
  if (ShowFirstUsePanel) ShowFirstUsePanel(nullptr);
  for (const QString& kind : KavoExpandKindOrder()) {
    // A CreateGrid hook takes the place of the direct call, so each grid is created by one of the
    // two and not by both.
    if (CreateGrid) CreateGrid(kind);
    else Views->UT_KavoGrid_Create(kind);
    TFrKavoGrid* f = Frame(kind);
    // The detail kinds and ELT_NCSM get no handlers here, so clicks on their names do not open a
    // detail page or a menu through this class.
    if (!f || kind.startsWith("ED") || kind == "ELT_NCSM") continue;
    // The kind is captured by value: the handler outlives the loop and must still know to which
    // list it belongs.
    f->OnMouseDown = [this, kind](TFrKavoGrid* g, Qt::MouseButton b, Qt::MouseButtons, int x, int y) {
      Expand_GridMouseDown(kind, g, b, x, y);
    };
    f->OnMouseMove = [this, kind](TFrKavoGrid* g, Qt::MouseButtons, int x, int y) { Expand_GridMouseMove(kind, g, x, y); };
  }
  // Must be set before the calls below: the list clears and the requests return at once while it
  // is false, and the first load would be skipped.
  G_Expand_Created = true;
  Clear_Screen_EO();
  // The detail screens are not cleared by this class, so that goes through the hook.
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
  // Empties the overview at once, while the lists keep their rows until the replies change them.
  // Then one request goes out for each of the nine screens, without waiting for a reply in
  // between.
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
  // One id for each code. The reference writes the new id back into Ids, where the next request of
  // the same code finds it and deletes the entry first; requests of other codes are not touched.
  QString& id = Ids[code];
  mc_.UT_MsgCtrl_Delete(id);
  id = mc_.UT_MsgCtrl_Add(out, status, false, 0, false, std::move(reply));
  QByteArray m = UT_Init_Msg(length, request);
  // The id must be in the context field before the message goes out, since that ties the request
  // to the entry just added.
  kavo::PutText(m, kavo::kHdrRequestContext, 20, id.toLatin1());
  // The body starts at byte 200 and is cut so that it cannot reach the closing mark. With a length
  // of 282 it has at most 81 bytes, 200 to 280, and '<' stands at 281. A request with a body must
  // therefore be longer than 200 bytes.
  if (!body.isEmpty()) memcpy(m.data() + 200, body.constData(), size_t(std::min<qsizetype>(body.size(), length - 201)));
  m[length - 1] = '<';
  RequestsSent << QString::number(request);
  mc_.UT_MsgCtrl_Send_Msg(m);
}

void TKavoExpandScreens::Request_List(const QString& code, int request) {
  if (!G_Expand_Created) return;
  QObject* out = Control ? Control("Nil_Panel_Out") : nullptr;
  QObject* status = Control ? Control("Nil_Panel_Status") : nullptr;
  // ELI and ELT replies carry one of several line types and go through Process_Typed. For the
  // other codes the code is itself the kind, so Process_List gets it directly.
  std::function<void(const QByteArray&)> reply;
  if (code == "ELI") reply = [this](const QByteArray& r) { Process_ELI(r); };
  else if (code == "ELT") reply = [this](const QByteArray& r) { Process_ELT(r); };
  else reply = [this, code](const QByteArray& r) { Process_List(code, r); };
  Send(code, 282, request, out, status, reply);
}

void TKavoExpandScreens::Request_EO() {
  // Only this request logs that it was not sent; the others return silently while the grids do not
  // exist.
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
  // Reports to the panels of the $NCP page itself, where the other screens use the shared "Nil"
  // panels.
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
  // Loaded at the size of the kind's own record, which is also the size handed to the grid later.
  const QByteArray r = UT_LoadLocalBuffer(reply, d->Size);
  if (r[kavo::kHdrErrorIndicator] == '2' || r[kavo::kHdrFlagStream] == '1') return;
  // Only the latest record of a kind is kept. It is one row's change and not the whole list; the
  // rows collect in the grid.
  Rec[kind] = r;
  Display_Expand_List(kind);
}

// One request brings records of several line types. The sub-message number in the header says
// which type this is, and with the request number it selects the kind.
void TKavoExpandScreens::Process_Typed(const QByteArray& reply, int request) {
  const QByteArray r = UT_LoadLocalBuffer(reply, L350::LENGTH);
  if (r[kavo::kHdrErrorIndicator] == '2' || r[kavo::kHdrFlagStream] == '1') return;
  bool ok = false;
  int code = r.mid(kavo::kHdrSubMsgNbr, 6).trimmed().toInt(&ok);
  // No entry has the reply number -1, so a record with an unreadable number is dropped by the
  // loop.
  if (!ok) code = -1;
  // Request 356 with sub-message 362, for example, finds ELT_NCSM. A number that is not in the
  // table for this request changes nothing.
  for (const KavoExpandListDef& d : kKavoExpandLists)
    if (*d.Kind && d.Request == request && d.Reply == code) {
      // Cut to the size of the type, because the buffer was loaded at a common length and the grid
      // takes the record's size as given.
      Rec[d.Kind] = r.left(d.Size);
      Display_Expand_List(d.Kind);
      return;
    }
}

void TKavoExpandScreens::Process_ELI(const QByteArray& reply) { Process_Typed(reply, L350::CODE); }
void TKavoExpandScreens::Process_ELT(const QByteArray& reply) { Process_Typed(reply, L356::CODE); }

// Applies the last record of the kind to its grid: add or change a row, delete one, or empty the
// list. Then it brings the drop-down, the colours, the detail page and the tab into line with the
// result.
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
  // Kinds without a tab look up an empty name, find nothing and skip the steps for tabs.
  QWidget* tab = TypeTabs.value(d->Tab);
  // The tab switches are no page changes of the window.
  std::optional<QSignalBlocker> quiet;
  if (tabs) quiet.emplace(tabs);
  if (tabs && tab) {
    const int i = tabs->indexOf(tab);
    tabs->setTabVisible(i, true);
    // An active tab that is visible is left alone, so records of another type arriving meanwhile
    // do not take the user away from it.
    if (tabs->currentIndex() < 0 || !tabs->isTabVisible(tabs->currentIndex())) tabs->setCurrentIndex(i);
  }
  // 3. No window messages are let through here: the next reply is handled
  // after this one, and none is lost.
  g->viewport()->setCursor(Qt::WaitCursor);
  f->HideSortFilter();
  f->HideTools();
  // No painting until the row, the colours and the widths are done. The function has no return
  // between here and the line that turns it on again, and a new one would leave the grid frozen.
  g->setUpdatesEnabled(false);
  // 4.
  const QString id = QString::fromLatin1(rec.mid(kListItem.offset, kListItem.width));
  const QString name = QString::fromLatin1(rec.mid(kListName.offset, kListName.width)).trimmed();
  QComboBox* box = DropDown(kind);
  // These two are the lists that decide about the detail page: a deletion or a clear in them can
  // empty it. They also have the state colours.
  const bool keyed = kind == "ELS" || kind == "EPS";
  // The original column in which a row of ELS or EPS holds its id; the delete case searches it.
  const int keyCol = kind == "ELS" ? 51 : 29;
  const QString detailClear = IsLine(kind) ? "Clear_Screen_ELD" : "Clear_Screen_EPD";
  // An empty record counts as a blank action: no row changes, and the steps that follow only
  // refresh the grid.
  switch (rec.size() > kListAction.offset ? rec[kListAction.offset] : ' ') {
    case '0':
      g->IdRowUpdateCreate(id, rec, int(rec.size()));
      // Several lists report the same line, so the name is added only if the box does not have it
      // yet.
      if (box && !name.isEmpty() && box->findText(name) < 0) box->addItem(name);
      break;
    case '1': {
      QString gone = name;
      // For these lists the name is taken from the grid row with the same id, not from the delete
      // record. If no row matches, the name stays empty and the drop-down is left alone.
      if (keyed) {
        gone.clear();
        const int kc = g->OrigCol(keyCol), nc = g->OrigCol(0);
        for (int row = g->FixedRows(); row < g->RowCount(); ++row)
          if (g->Cells(kc, row).trimmed() == id.trimmed()) gone = g->Cells(nc, row).trimmed();
      }
      // Comes after the search above, which needs the row to be still there.
      g->IdRowDelete(id);
      if (box && !gone.isEmpty()) {
        // Noted before the item is removed, since removing the current item changes the text of
        // the box.
        const bool shown = gone == box->currentText().trimmed();
        if (const int i = box->findText(gone); i >= 0) box->removeItem(i);
        if (keyed && shown && DetailScreen) DetailScreen(detailClear);
      }
      break;
    }
    case '2':
      g->ClearData();
      // The list starts over, so the names go too, and for the two status lists the detail page is
      // emptied with them.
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
      // Code "3" keeps the normal colour and the others turn red. The loop goes over the whole
      // grid, so rows from earlier records are set again as well.
      const bool up = g->Cells(g->OrigCol(codeCol), row).trimmed() == "3";
      g->GetFontCellOrig(textCol, row).SetColor(up ? clWindowText : clRed);
      if (kind == "ELS") {
        const QString ds = g->Cells(g->OrigCol(3), row).trimmed();
        // A second state of lines: the code in column 3 colours the text in column 4, with "7" and
        // "e" in the normal colour.
        g->GetFontCellOrig(4, row).SetColor(ds == "7" || ds == "e" ? clWindowText : clRed);
      }
    }
  }
  // 5.
  QComboBox* detail = IsLine(kind) ? ELD_RzComboBox_LineName.data() : EPD_RzComboBox_PathName.data();
  // Draws the detail page again if the record belongs to the line or path selected there. After a
  // deletion the name has left the box, so it normally no longer matches.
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
    // With no tab left there is no current one either. The next record finds an index below 0 and
    // makes its own tab the active one.
    if (!any) tabs->setCurrentIndex(-1);
  }
  // 8.
  g->SetSelectedCellColor(g->GetFilterInUse(0) ? clBtnHighlight : clBtnFace);
  g->viewport()->unsetCursor();
  // Painting goes on again before the repaint, which would have no effect while updates are off.
  g->setUpdatesEnabled(true);
  g->Repaint();
}

// Empties the grids of the named kinds and hides their type tabs, with the signals blocked so that
// no page change follows. ELS has no tab, and for it only the grid is cleared.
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

// ------------------------------------------------------------ mouse

void TKavoExpandScreens::Expand_GridMouseDown(const QString& kind, TFrKavoGrid* f, Qt::MouseButton button, int x,
                                              int y) {
  if ((kind == "ELS" || !IsLine(kind)) && HidePopups) HidePopups();
  const QPoint cell = f->CellAt(x, y);
  TKavoGrid* g = f->Grid;
  // Accepts data rows only, and of these only cells of original column 0, which holds the name.
  // The test uses the column's id and not its place on the screen.
  if (cell.x() < 0 || cell.y() < g->FixedRows() || cell.y() >= g->RowCount() || g->IdColGet(cell.x()) != 0) return;
  const QString name = g->Cells(cell.x(), cell.y()).trimmed();
  if (name.isEmpty()) return;
  const bool line = IsLine(kind);
  // The left button goes straight to the detail page: switch the page, select the name, then draw.
  // The drawing comes last because it depends on the page and the name chosen before it.
  if (button == Qt::LeftButton) {
    if (ChangePage) ChangePage(line ? 65 : 61);
    QComboBox* box = line ? ELD_RzComboBox_LineName.data() : EPD_RzComboBox_PathName.data();
    if (box) box->setCurrentIndex(box->findText(name));
    if (DetailScreen) DetailScreen(line ? "Display_ELD_Screen" : "Display_EPD_Screen");
    return;
  }
  // Kept for the menu, whose actions run after this method has returned.
  Last_Expand_Name = name;
  QMenu* menu = line ? EL_PopupMenu : EP_PopupMenu;
  if (!menu) return;
  const QString word = line ? "Line" : "Path";
  const QStringList suffix = {" - Display " + word + " Detail", " - Start " + word, " - Stop " + word,
                              " - Abort " + word};
  const QList<QAction*> acts = menu->actions();
  // Sets the full text each time, so "L1" gives "L1 - Start Line" and the name of an earlier click
  // is gone. The suffixes go by position in the menu.
  for (int i = 0; i < acts.size() && i < suffix.size(); ++i) acts[i]->setText(name + suffix[i]);
  menu->setProperty("kavoPopups", menu->property("kavoPopups").toInt() + 1);
  menu->popup(QCursor::pos());
}

void TKavoExpandScreens::Expand_GridMouseMove(const QString& kind, TFrKavoGrid* f, int x, int y) {
  const QPoint cell = f->CellAt(x, y);
  TKavoGrid* g = f->Grid;
  if (cell.x() < 0 || cell.y() < g->FixedRows() || cell.y() >= g->RowCount()) return;
  // The name comes from the row under the mouse, whatever column the mouse is in; blank rows get
  // no hint.
  const QString name = g->Cells(g->OrigCol(0), cell.y()).trimmed();
  if (name.isEmpty()) return;
  // Takes back the hand cursor when the mouse has left the name column, before the test that sets
  // it again.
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
// In the order of the codes, so the word is found by subtracting the first code: 70 - 69 = 1 gives
// "Stop".
const char* const kAlterWord[] = {"Start", "Stop", "Abort"};
}

// Sends nothing itself: it checks the logon, notes what is to be done and opens the action panel.
// The request goes out later through PA_Doit.
void TKavoExpandScreens::EL_PopupItem_AlterLineClick(int code) {
  if (code < 69 || code > 71) return;
  const QString name = Last_Expand_Name.trimmed();
  if (!LoggedOn()) {
    if (OpenSecurity)
      OpenSecurity(" Logon required to " + QString(kAlterWord[code - 69]) + " the Expand Line " + name +
                   " (secure function): nothing was sent");
    return;
  }
  // Code and name are fixed here. Another right-click changes Last_Expand_Name, but the action
  // waiting in the panel still goes to the line it names.
  EL_Alter_Code = code;
  EL_Alter_Name = name;
  const QString w = kAlterWord[code - 69];
  if (OpenAction) OpenAction(code, w + " Expand Line " + name, w + " the Expand Line " + name);
}

// The same steps for a path, with codes 66 to 68 and a code and name of its own, so that it does
// not overwrite a noted line action.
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

// Builds the start, stop or abort request for a path (370) or a line (371). An empty array means
// that code or name was not usable, and the caller must not send it.
QByteArray TKavoExpandScreens::Build_Alter(int code, const QString& name) {
  const QByteArray n = name.trimmed().toLatin1();
  // The request's field holds 47 characters: a cut name could address
  // another line or path, so a longer one is not sent.
  if (code < 66 || code > 71 || n.isEmpty() || n.size() > 47) return QByteArray();
  QByteArray m = UT_Init_Msg(592, code <= 68 ? 370 : 371);
  kavo::PutText(m, 200, 47, n);
  const int what = (code - 66) % 3;  // 0 start, 1 stop, 2 abort
  // One of three flag bytes is set, and their order is not that of the codes. Code 70 gives (70 -
  // 66) % 3 = 1, stop, so byte 287; 71 gives abort at 288 and 69 gives start at 289.
  m[what == 1 ? 287 : what == 2 ? 288 : 289] = 'T';
  m[591] = '<';
  return m;
}

// The result tells whether the code belongs to the Expand screens, not whether a request was sent.
// It is true for a missing name or a missing logon as well.
bool TKavoExpandScreens::PA_Doit(int code) {
  if (code < 66 || code > 71) return false;
  const bool line = code >= 69;
  if ((line ? EL_Alter_Name : EP_Alter_Name).isEmpty()) return true;
  // Asked again, because the logon may have ended between opening the panel and confirming the
  // action.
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
  // Tells the user why nothing happens; the noted action reaches this point with a fitting code,
  // so the name is what fails.
  if (m.isEmpty()) {
    if (ActionStatus)
      ActionStatus(" " + QString(line ? "Line" : "Path") + " name \"" + name +
                       "\" does not fit the 47 characters of the request: nothing was sent",
                   true);
    return;
  }
  // Separate keys let a path action and a line action wait for their replies side by side. A
  // second action of the same sort replaces the first one's entry.
  const QString key = line ? "EL_Alter" : "EP_Alter";
  QString& id = Ids[key];
  mc_.UT_MsgCtrl_Delete(id);
  id = mc_.UT_MsgCtrl_Add(PA_Panel_Out, PA_Panel_Status, false, 0, false,
                          [this](const QByteArray& r) { Process_Alter(r); });
  kavo::PutText(m, kavo::kHdrRequestContext, 20, id.toLatin1());
  RequestsSent << QString::number(line ? 371 : 370);
  mc_.UT_MsgCtrl_Send_Msg(m);
}

// Takes the replies to both the path and the line request. Only the error indicator counts:
// without an error the action is reported as done, otherwise the text from the header is shown.
void TKavoExpandScreens::Process_Alter(const QByteArray& reply) {
  const QByteArray r = UT_LoadLocalBuffer(reply, L370::LENGTH);
  if (r[kavo::kHdrErrorIndicator] != '2') {
    if (ActionDone) ActionDone();
    return;
  }
  // The server's text, plain and red, also where the request layer shows none.
  if (ActionStatus) ActionStatus(" " + QString::fromLatin1(r.mid(kavo::kHdrErrorText, 80)).trimmed(), true);
}
