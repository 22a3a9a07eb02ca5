// What each page does when it is shown for the first time, entered and left;
// Change_Page, the tab handlers and the page history.
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>

#include <QLabel>
#include <algorithm>

#include "client/grid/kavo_frame.h"
#include "client/main/kavo_change_panels.h"
#include "client/main/kavo_job_panels.h"
#include "client/main/kavo_form.h"
#include "client/main/kavo_cursor_table.h"
#include "client/main/kavo_standins.h"
#include "client/grid/kavo_resizer.h"
#include "client/views/kavo_views.h"

namespace {

// Splits on blanks and drops empty parts, so an empty table column gives an empty list and the
// loops over it do nothing.
QStringList Words(const char* s) { return QString(s).split(' ', Qt::SkipEmptyParts); }

// Grids that the page frames hold from the start.
const char* kDesignGrids[] = {"AL", "CI", "LF", "OC", "ON"};

}  // namespace

// ------------------------------------------------------------ controls, screens

namespace {
// The handler sits in a function-local static, so it is constructed on first use, whatever order
// other static objects are initialised in.
std::function<void(const QString&)>& FaultHandler() {
  static std::function<void(const QString&)> h;
  return h;
}
}  // namespace

// Passing an empty function takes the handler away again; faults then go to qWarning.
void KavoSetControlFaultHandler(std::function<void(const QString& message)> handler) {
  FaultHandler() = std::move(handler);
}

void KavoControlFault(const QString& message) {
  if (FaultHandler())
    FaultHandler()(message);
  else
    qWarning("KAVO: %s", qPrintable(message));
}

// For callers that expect the control to exist: a miss is reported as a fault but still returns
// null. FindControl is the quiet lookup.
QObject* TForm_KAVO::Control(const QString& name) const {
  QObject* o = FindControl(name);
  if (!o) KavoControlFault("no control named " + name);
  return o;
}

QObject* TForm_KAVO::FindControl(const QString& name) const {
  QObject* o = controls_.value(name);
  // Whoever looks a stand-in up may keep it: it stays when it is replaced.
  if (o && o->isWidgetType() && KavoStandIn(name) == o) standins_read_.insert(name);
  return o;
}

void TForm_KAVO::FreeStandIn(const QString& name) {
  QWidget* standin = KavoStandIn(name);
  if (!standin || !isAncestorOf(standin) || controls_.value(name) == standin || standins_read_.contains(name)) return;
  KavoStandIn_Free(standin);
}

void TForm_KAVO::FreeReplacedStandIns() {
  free_standins_ = true;
  for (const QString& name : controls_.keys()) FreeStandIn(name);
}

// Registers one screen for each page whose Screen column names the family. Pages are entered by
// number, and also by code when they have one, because ScreenOfPage looks coded pages up by code
// alone.
void TForm_KAVO::InstallScreen(const QString& family, TKavoScreen* screen) {
  if (!screen) return;
  for (const KavoPage& p : kKavoPages)
    if (family == p.Screen) {
      page_screens_.insert(p.Nbr, screen);
      if (!p.Code.isEmpty()) screens_.insert(p.Code, screen);
    }
  // A screen may be installed for several families or codes but is listed once.
  if (!screen_list_.contains(screen)) screen_list_.push_back(screen);
}

// A null screen removes the code's entry, after which ScreenFor answers with placeholder_. The
// removed screen stays in screen_list_ and page_screens_.
void TForm_KAVO::SetScreen(const QString& code, TKavoScreen* screen) {
  if (screen) {
    screens_.insert(code, screen);
    if (!screen_list_.contains(screen)) screen_list_.push_back(screen);
  } else {
    screens_.remove(code);
  }
}

// Returns a reference in every case, so callers such as PageLeave and PageEnter can call the
// screen without a null test.
TKavoScreen& TForm_KAVO::ScreenFor(const QString& code) const {
  TKavoScreen* s = screens_.value(code);
  return s ? *s : placeholder_;
}

TKavoScreen& TForm_KAVO::ScreenOfPage(int page) const {
  const KavoPage* p = KavoPageOf(page);
  if (!p) return placeholder_;
  // A page with a code never falls back to page_screens_; a replacement or removal made through
  // SetScreen therefore takes effect for the page as well.
  if (!p->Code.isEmpty()) return ScreenFor(p->Code);
  TKavoScreen* s = page_screens_.value(page);
  return s ? *s : placeholder_;
}

// ------------------------------------------------------------ grids

QWidget* TForm_KAVO::GridHost(const QString& sheet) const {
  // Uses the quiet lookup, since a missing sheet is an accepted case here: the result is null and
  // the caller decides.
  QObject* o = FindControl(sheet);
  auto* w = qobject_cast<QWidget*>(o);
  if (!w) return nullptr;
  // The sheet's page (its placeholder contents) holds the grid beside the
  // page's own controls.
  if (auto* page = w->findChild<QWidget*>(sheet + "_Page")) return page;
  return w;
}

namespace {
const char kNotAvailable[] = "This screen is not available in this build.";

// The tab sheet of a page whose first-use grids name the kind.
QString SheetOfKind(const QString& code, const QHash<QString, QWidget*>& sheets_by_path) {
  // The first page that lists the kind among its first-use grids, or has it as its own code,
  // decides. If that page has no usable sheet the answer is empty; later pages are not tried.
  for (const KavoPage& p : kKavoPages) {
    if (!Words(p.FirstUse).contains(code) && p.Code != code) continue;
    QStringList parts;
    // The path becomes the key of sheets_by_path: a path of 2, 1 gives "2/1".
    for (int i : p.Path) parts << QString::number(i);
    if (QWidget* host = sheets_by_path.value(parts.join('/')))
      for (QWidget* c : host->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (c->objectName().endsWith("_Page")) return c->objectName().chopped(5);
    return QString();
  }
  return QString();
}
}  // namespace

// Builds the views on the first call and hands them their surroundings as callbacks into this
// form. The callbacks capture this, so the views must not be used after the form is gone.
TKavoViews& TForm_KAVO::Views() {
  if (!views_) {
    KavoViewEnv env;
    env.Owner = this;
    env.Sheet = [this](const QString& sheet) -> QWidget* {
      QWidget* host = GridHost(sheet);
      // A grid of its own on the page: its placeholder notice goes.
      if (host)
        for (QLabel* l : host->findChildren<QLabel*>(Qt::FindDirectChildrenOnly))
          if (l->text() == kNotAvailable) l->hide();
      return host;
    };
    env.ShowFirstUsePanel = [this](int top, int height) {
      auto* p = Main_Panel_ChangePage;
      if (!p) return;
      // Top and height are given unscaled and follow the form's height ratio: at a ratio of 1.5, a
      // top of 100 becomes 150. Left edge and width stay as they are.
      p->setGeometry(p->x(), int(top * G_Resizer_Height_Ratio), p->width(), int(height * G_Resizer_Height_Ratio));
      p->setText("Initializing Screen for First Time use");
      p->show();
      p->raise();
      // repaint() draws at once. update() would wait for the event loop, which does not run while
      // the grid is being built.
      p->repaint();
    };
    env.RegisterResizer = [this](QWidget* f) {
      // Until the resizer has taken in the form, single frames are not registered; Init_Grids
      // calls InitializeForm after its grids exist.
      if (FormResizer && FormResizer->FormInitialized) FormResizer->InitializeControl(f);
    };
    env.SystemName = [this] { return MainName; };
    env.ExportPath = [this] { return G_Export_Path; };
    env.ExportChar = [this] {
      return KavoGridGetExportTDFChar(C_RzComboBox_ExportChar);
    };
    env.ClearScreen = [this](const QString& kind) { ScreenFor(kind).Clear(kind, {}); };
    env.isChanging = G_Main_Socket().isChangingPtr();
    views_ = std::make_unique<TKavoViews>(env);
  }
  // Set on every call, not just the first, so that the views follow ini_ if it is created or
  // replaced after them.
  views_->Env.Ini = ini_.get();
  return *views_;
}

// The grids come first, so that they are already part of the form when the resizer initialises it.
void TForm_KAVO::Init_Grids() {
  for (const KavoKindRow& k : KavoKindRows())
    if (k.DesignTime && !grids_.value(k.Code)) UT_KavoGrid_Create(k.Code);
  if (FormResizer && !FormResizer->FormInitialized) FormResizer->InitializeForm();
}

// Returns the one widget for a kind, making it if needed. A kind the views cannot build gets a
// label with the notice, which is stored the same way, so later calls return the label and do not
// try again.
QWidget* TForm_KAVO::UT_KavoGrid_Create(const QString& code) {
  if (QWidget* g = grids_.value(code)) return g;
  TFrKavoGrid* frame = Views().UT_KavoGrid_Create(code);
  QWidget* g = frame;
  if (frame) {
    // Stored before the hook runs, so a hook that asks for this kind again gets this frame instead
    // of starting a second one.
    grids_.insert(code, g);
    if (auto hook = GridCreated.value(code)) hook(frame);
  } else {
    // A kind that has no row yet: its page says so.
    const QString sheet = SheetOfKind(code, sheets_by_path_);
    QWidget* host = sheet.isEmpty() ? nullptr : GridHost(sheet);
    // Without a host page the label is parented to the form and kept hidden, so that callers still
    // receive a widget.
    auto* l = new QLabel(kNotAvailable, host ? host : static_cast<QWidget*>(this));
    l->setObjectName(code + "_KavoGrid");
    l->setProperty("kavoGridPlaceholder", true);
    l->setGeometry(8, 8, 400, 20);
    l->setAutoFillBackground(true);
    if (host) {
      l->show();
      l->raise();
    } else {
      l->hide();
    }
    g = l;
  }
  grids_.insert(code, g);
  return g;
}

// Works in either order: the hook is kept for a frame made later, and runs at once if the frame
// already exists. A notice label fails the cast and does not trigger it. A second hook for the
// same kind replaces the first.
void TForm_KAVO::OnGridCreated(const QString& code, std::function<void(TFrKavoGrid*)> hook) {
  GridCreated.insert(code, hook);
  if (auto* frame = dynamic_cast<TFrKavoGrid*>(grids_.value(code).data())) hook(frame);
}

void TForm_KAVO::EnsureGrids(const QStringList& codes) {
  for (const QString& c : codes) UT_KavoGrid_Create(c);
}

// Touches existing frames only; kinds not yet made and notice labels are skipped, so hiding never
// creates a grid.
void TForm_KAVO::HideGrids(const QStringList& codes) {
  for (const QString& c : codes)
    if (auto* f = dynamic_cast<TFrKavoGrid*>(grids_.value(c).data())) {
      f->HideSortFilter();
      f->HideTools();
    }
}

void TForm_KAVO::UT_HideSortFilter() {
  // The grid frames the page frames own; the ones made at run time belong to
  // the main window and are closed by the page table's leave column.
  QStringList design;
  for (const char* c : kDesignGrids) design << c;
  HideGrids(design);
}

void TForm_KAVO::UT_HidePopups() {
  for (const char* n : {"Main_RzPanel_ChangeNbr", "Main_RzPanel_ChangeOne", "Main_RzPanel_Confirm",
                        "Main_RzPanel_CopyJob", "Main_RzPanel_Location", "PA_RzPanel_Action"})
    if (QWidget* w = C(n)) w->hide();
}

// Empties the texts but keeps the items, and with them their formatting and the row and column
// counts. Cells without an item are passed over.
void TForm_KAVO::Clear_Grid(QTableWidget* grid) {
  if (!grid) return;
  for (int r = 0; r < grid->rowCount(); ++r)
    for (int c = 0; c < grid->columnCount(); ++c)
      if (QTableWidgetItem* it = grid->item(r, c)) it->setText(QString());
  grid->viewport()->update();
}

// Gives focus to the named control only if it can take it at this moment; isVisible() is also
// false when a parent is hidden. Otherwise the Help button gets it. LastFocusTarget records which
// of the two was chosen.
void TForm_KAVO::FocusOrHelp(const QString& name) {
  QWidget* w = name.isEmpty() ? nullptr : C(name);
  if (w && w->isVisible() && w->isEnabled() && w->focusPolicy() != Qt::NoFocus) {
    w->setFocus();
    LastFocusTarget = name;
    return;
  }
  Main_Button_Help->setFocus();
  LastFocusTarget = "Main_Button_Help";
}

void TForm_KAVO::SetSpinMaxFromCpu(const QString& name) {
  int m = session_->MaxCpu();
  // A negative count falls back to 15, while 0 is taken as it is: -1 gives a maximum of 15, 7
  // gives 7. Lowering the maximum also pulls down a spin box value above it.
  if (auto* s = C<QSpinBox>(name)) s->setMaximum(m < 0 ? 15 : m);
}

// ------------------------------------------------------------ leave, enter

void TForm_KAVO::PageLeave(int page) {
  const KavoPage* a = KavoPageOf(page);
  if (!a) return;
  // The screen's own Leave runs before the table's columns are applied, so it still sees the
  // controls as the page had them.
  ScreenOfPage(page).Leave(page);
  for (const QString& n : Words(a->LeaveEnable))
    if (QWidget* w = C(n)) w->setEnabled(true);
  for (const QString& n : Words(a->LeaveClear))
    if (auto* p = C<QLabel>(n)) p->clear();
  for (const QString& n : Words(a->LeaveHide))
    if (QWidget* w = C(n)) w->hide();
  HideGrids(Words(a->LeaveGrids));
}

void TForm_KAVO::PageBeforeTabs(int page) {
  ScreenOfPage(page).BeforeTabs(page);
}

void TForm_KAVO::PageEnter(int page, bool first_use_panel) {
  // A number that is not in the page table is ignored, as in PageLeave.
  const KavoPage* a = KavoPageOf(page);
  if (!a) return;
  // First use: the page's first grid does not exist yet (the Expand group's
  // grids are built together, once).
  QStringList first = Words(a->FirstUse);
  const bool expand = a->FirstUse == kKavoExpandGrids;
  // Only the first grid of the list is tested. A notice label counts as existing too, so a kind
  // without a frame does not bring up the first-use panel on each visit.
  bool first_use = expand ? !G_Expand_Loaded : !first.isEmpty() && !grids_.value(first[0]);
  if (first_use) {
    if (first_use_panel)
      if (auto* p = Main_Panel_ChangePage) {
        p->setText("Initializing Screen for First Time use");
        p->show();
        p->raise();
      }
    if (expand && ExpandGroupCreate) ExpandGroupCreate();
    else EnsureGrids(first);
    if (expand) G_Expand_Loaded = true;
  }
  if (main_tabs_->currentWidget()) main_tabs_->currentWidget()->update();
  for (const QString& n : Words(a->EnterShow))
    if (QWidget* w = C(n)) w->show();
  for (const QString& n : Words(a->CpuSpins)) SetSpinMaxFromCpu(n);
  // A "-" leaves the focus where it is; an empty entry sends it to the Help button.
  if (QString(a->Focus) != "-") FocusOrHelp(a->Focus);
  // Runs last, when the grids exist and the table's controls are shown, so Enter can rely on both.
  ScreenOfPage(page).Enter(page);
}

// ------------------------------------------------------------ Change_Page

void TForm_KAVO::Change_Page(int page, int record) {
  // Asking for the page already shown does nothing at all: no leave, no enter and no history
  // entry.
  if (page == G_Current_Page) return;
  // 2. Panels of the page being left.
  Main_Button_Help->setEnabled(true);
  for (const char* n : {"Main_RzPanel_Hint", "Main_RzPanel_Working", "DED_RzPanel_Detail", "FL_RzPanel_LocateFile",
                        "FN_RzPanel_Select", "AS_RzButton_Connect", "AS_RzPanel_Connect"})
    if (QWidget* w = C(n)) w->hide();
  UT_HideSortFilter();
  // Must come before G_Current_Page changes, because the save writes that value into the current
  // history slot.
  if (record == 1 && page != 5) History_Save_Page(false);
  // Leaves the old page while G_Current_Page still names it; everything from here on sees the new
  // number.
  PageLeave(G_Current_Page);
  G_Current_Page = page;
  // The pop-up panels of the title area (their parts make them at first use).
  if (ChangePanels)
    for (TKavoPanel* p :
         {ChangePanels->Main_RzPanel_Confirm, ChangePanels->Main_RzPanel_ChangeOne, ChangePanels->Main_RzPanel_ChangeNbr})
      if (p) p->hide();
  if (JobPanels)
    for (TKavoPanel* p : {JobPanels->Main_RzPanel_CopyJob, JobPanels->Main_RzPanel_Location})
      if (p) p->hide();
  if (QWidget* chart = Main_Chart_Top) {
    QAbstractButton* cpu = SO_SpeedButton_CpuBusy;
    QCheckBox* small = C_CheckBox_SmallChart;
    // On page 6 a pressed CpuBusy button hides the top chart; in all other cases the small-chart
    // check box decides.
    if (page == 6 && cpu && cpu->isChecked())
      chart->hide();
    else
      chart->setVisible(small && small->isChecked());
  }
  PageBeforeTabs(page);
  // A page reached while its tab is hidden (an optional screen that is off,
  // reached through a drill-down such as the overview's "View VadAru
  // Screen") shows its tab while it is shown: a tab row draws a piece of
  // its hidden current tab over its first tab ("dATop Processes"). The main
  // row keeps its hidden tabs (the Alarms). Those shown for the page left
  // are hidden again unless this page lies under them too.
  auto was_revealed = [this](QTabWidget* t, int i) {
    return std::find(revealed_tabs_.begin(), revealed_tabs_.end(), std::pair{QPointer<QTabWidget>(t), i}) !=
           revealed_tabs_.end();
  };
  // Walks the page's path from the outermost tab row inwards. For a path of 2, 1 it selects tab 2
  // in the main row, then looks up the row under it and selects tab 1 there.
  std::vector<std::pair<QPointer<QTabWidget>, int>> revealed;
  if (const KavoPage* p = KavoPageOf(page)) {
    std::vector<int> prefix;
    for (int idx : p->Path) {
      QTabWidget* t = TabsAt(prefix);
      if (!t) break;
      // Selecting a tab from code must not run the tab handlers, which would call Change_Page
      // again in the middle of this change.
      QSignalBlocker block(t);
      // A tab revealed for the previous page is visible by now, so visibility alone would miss it.
      // It is carried over here, or the loop below would hide it under the new page.
      if (!prefix.empty() && idx < t->count() && (!t->isTabVisible(idx) || was_revealed(t, idx))) {
        t->setTabVisible(idx, true);
        revealed.push_back({t, idx});
      }
      t->setCurrentIndex(idx);
      prefix.push_back(idx);
    }
  }
  for (const auto& [t, i] : revealed_tabs_)
    if (t && std::find(revealed.begin(), revealed.end(), std::pair{t, i}) == revealed.end()) {
      // Hiding a current tab makes Qt select another one; the blocker keeps that from looking like
      // a user's choice.
      QSignalBlocker block(t.data());
      t->setTabVisible(i, false);
    }
  revealed_tabs_ = std::move(revealed);
  PageEnter(page, true);
  // The hands of controls a screen made on this first visit.
  UT_Set_Cursors(*this);
  Main_Panel_ChangePage->hide();
  // Adds the new page as a fresh history entry. Back and Forward pass record 0 and so move through
  // the history without changing its length.
  if (record == 1) History_Save_Page(true);
}

void TForm_KAVO::OnMainTabChanged(int index) {
  // There is no "changing" signal: the page being left is saved here, while
  // G_Current_Page still names it.
  History_Save_Page(false);
  if (index == 0) {
    QSignalBlocker block(main_tabs_);
    // Tab 0 of the main row is never kept as the selection: it is turned into tab 2 before the
    // page number is read from the tabs. The blocker prevents a second call of this handler.
    main_tabs_->setCurrentIndex(2);
  }
  Change_Page(UT_GetPageNbr(), 1);
}

void TForm_KAVO::OnSubTabChanged() {
  // Tab changes while the form is being set up are not the user's and must not reach the history.
  if (G_Initializing) return;
  Main_BitBtn_Back->setEnabled(true);
  History_Save_Page(false);
  Change_Page(UT_GetPageNbr(), 1);
}

// Brings up a sheet as if its tab had been clicked: selects every tab above it silently, then runs
// the matching handler once. Returns false if the sheet lies in no tab widget.
bool TForm_KAVO::SelectSheetByUser(QWidget* sheet) {
  std::vector<std::pair<QTabWidget*, QWidget*>> chain;
  for (QWidget* w = sheet; w; w = w->parentWidget()) {
    QWidget* stack = w->parentWidget();
    // A QTabWidget keeps its pages in an inner stacked widget, so the tab widget is the page's
    // grandparent, not its parent.
    if (auto* t = stack ? qobject_cast<QTabWidget*>(stack->parentWidget()) : nullptr)
      if (t->indexOf(w) >= 0) chain.push_back({t, w});
  }
  if (chain.empty()) return false;
  // The chain was collected from the inside out; going through it backwards selects the outer tabs
  // first.
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    QSignalBlocker block(it->first);
    it->first->setCurrentWidget(it->second);
  }
  // One link means that the sheet sits directly in the main row; a longer chain means a sub-tab.
  if (chain.size() == 1)
    OnMainTabChanged(main_tabs_->currentIndex());
  else
    OnSubTabChanged();
  return true;
}

// ------------------------------------------------------------ history

QList<int> TForm_KAVO::PageHistory() const {
  QList<int> h;
  for (int i = 0; i <= G_History_Last; ++i) h << G_History_Pages[size_t(i)];
  return h;
}

// -1 marks a slot without a page; History_Save_Page overwrites it straight after advancing.
void TForm_KAVO::History_Init_Current_Item() { G_History_Pages[size_t(G_History_Current)] = -1; }

void TForm_KAVO::History_Next_Ptr() {
  if (G_History_Current < G_History_Last) ++G_History_Current;
}

void TForm_KAVO::History_Prev_Ptr() {
  if (G_History_Current >= 1) --G_History_Current;
}

// Opens a slot after the current one and makes it the last, which drops the forward entries: with
// 3, 7, 9 and the pointer on 7, opening page 4 leaves 3, 7, 4.
void TForm_KAVO::Set_History_Current_Ptr() {
  if (G_History_Current < kHistorySlots - 1) {
    ++G_History_Current;
  } else {
    // When the slots are full, all entries move down by one and the oldest is lost; the pointer
    // stays on the last slot.
    std::copy(G_History_Pages.begin() + 1, G_History_Pages.end(), G_History_Pages.begin());
  }
  History_Init_Current_Item();
  G_History_Last = G_History_Current;
}

// With advance false it only refreshes the current slot; with true it first opens a new one.
// Either way it stores G_Current_Page, so that must already name the page meant.
void TForm_KAVO::History_Save_Page(bool advance) {
  if (advance) {
    Main_BitBtn_Back->setEnabled(true);
    Set_History_Current_Ptr();
  }
  G_History_Pages[size_t(G_History_Current)] = G_Current_Page;
}

void TForm_KAVO::History_Show_Page() {
  int page = G_History_Pages[size_t(G_History_Current)];
  Change_Page(page, 0);
  // Some pages also ask their screen for data when reached through the history. This happens even
  // if Change_Page returned early because the page was already shown.
  if (const KavoPage* p = KavoPageOf(page); p && p->HistoryRequest) ScreenOfPage(page).Request(p->Code);
}

void TForm_KAVO::Main_BitBtn_BackClick() {
  // Saved before the pointer moves, so that Forward can return to the page being left.
  History_Save_Page(false);
  History_Prev_Ptr();
  // Slot 0 is the oldest entry, so there is nothing further back.
  if (G_History_Current <= 0)
    Main_BitBtn_Back->setEnabled(false);
  Main_BitBtn_Forward->setEnabled(true);
  History_Show_Page();
}

void TForm_KAVO::Main_BitBtn_ForwardClick() {
  History_Save_Page(false);
  History_Next_Ptr();
  // History_Next_Ptr stops at G_History_Last; once there, the button is switched off.
  if (G_History_Current >= G_History_Last)
    Main_BitBtn_Forward->setEnabled(false);
  Main_BitBtn_Back->setEnabled(true);
  History_Show_Page();
}
