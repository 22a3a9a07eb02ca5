// Tag bits of the controls that keep their font, their column widths, their
// place or their font size; the system name's size, the spacer tab, the tab
// style of the page controls and the pop-up panels' colour.
#include <QApplication>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QPalette>
#include <QEvent>
#include <QRadioButton>
#include <QStackedWidget>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>

#include "client/main/kavo_form.h"

namespace {

// What a page control's own layout of its tab row and page reads: its size,
// the row's size hints, the corner controls', the tab position. A layout
// request that changes none of it lays out nothing new; the page control
// would still repaint its whole tab row and page for it. The pages' size
// hints (which follow the texts of the shown page's labels) are not read
// by that layout, only by the page control's own size hints: a change of
// them is passed on to the parent, and the page control stays as it is.
class TKavoPageControlQuiet final : public QObject {
 public:
  explicit TKavoPageControlQuiet(QTabWidget* w)
      : QObject(w), w_(w), stack_(w->findChild<QStackedWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
    w->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* o, QEvent* e) override {
    if (o != w_ || e->type() != QEvent::LayoutRequest) return false;
    QList<QSize> own{w_->size(), w_->tabBar()->sizeHint(), w_->tabBar()->minimumSizeHint()};
    for (Qt::Corner c : {Qt::TopLeftCorner, Qt::TopRightCorner, Qt::BottomLeftCorner, Qt::BottomRightCorner})
      if (QWidget* cw = w_->cornerWidget(c)) own << (cw->isVisibleTo(w_) ? cw->sizeHint() : QSize());
    own << QSize(int(w_->tabPosition()), (w_->documentMode() ? 1 : 0) + (w_->tabBar()->isVisibleTo(w_) ? 2 : 0));
    QList<QSize> pages;
    if (stack_) pages << stack_->sizeHint() << stack_->minimumSizeHint();
    if (own != last_own_) {
      last_own_ = own;
      last_pages_ = pages;
      return false;
    }
    if (pages != last_pages_) {
      last_pages_ = pages;
      w_->updateGeometry();
    }
    return true;
  }

 private:
  QTabWidget* w_;
  QStackedWidget* stack_;
  QList<QSize> last_own_, last_pages_;
};

struct TagRow {
  const char* Names;  // controls, blank-separated
  std::initializer_list<int> Bits;
};

// clang-format off
const TagRow kTagRows[] = {
    {"Main_Panel_System", {18}},
    {"Main_Panel_ChangePage", {19}},
    {"DED_StringAlignGrid SCC_StringAlignGrid", {17, 18}},
    {"TZ_RzComboBox_Cities", {16}},
    {"AS_StringAlignGrid", {17, 18}},
    {"AS_Panel_Movable SE_RzButton_New", {18}},
    {"FTP_RzMemo_Log FTP_RzMemo_Errors", {19}},
    {"FVF_StringAlignGrid", {16, 17, 18}},
    {"FCD_StringAlignGrid", {17, 18}},
    {"AP_RzTreeView_Descendant", {16}},
    {"TP_StringAlignGrid MH_StringAlignGrid", {17, 18}},
    {"PG_StringAlignGrid", {16, 17, 18}},
    {"LP_StringAlignGrid_Start LP_StringAlignGrid_Stop LP_GroupBox_Start LP_GroupBox_Stop", {18}},
    {"ED_RzPanel_Resize", {18}},
    {"EM_StringAlignGrid", {16, 17, 18}},
    {"EM_ScrollBar_Vertical EM_Panel_Colors", {18}},
    {"SV_StringAlignGrid", {16, 17, 18}},
    {"ED_RzPanel_DetailCon ED_RzPanel_DetailSys ED_RzPanel_ChangeSys", {18}},
    {"EOP_StringAlignGrid EOL_StringAlignGrid", {18}},
    {"HS_GroupBox_Start HS_GroupBox_Stop H1_Panel_Center H1_Panel_Scroll", {18}},
    {"AMT_StringAlignGrid_MonitorTimes", {16, 17, 18}},
    {"AEG_StringAlignGrid_Users", {19}},
    {"C_StringAlignGrid_Collectors C_StringAlignGrid_TCPIP C_StringAlignGrid_Spooler C_StringAlignGrid_SpoolerPlus "
     "C_StringAlignGrid_History", {17}},
    {"C_StringAlignGrid_Log", {16, 17, 18}},
    {"C_StringAlignGrid_Ascii", {16, 17}},
    {"C_Memo_6530", {16}},
    {"CER_RzPanel_Loading", {18}},
};
// clang-format on

// Copies of the change-system panel's Tag.
const char* const kChangeSysCopies[] = {"ED_RzButton_ChangeExit", "ED_RzButton_ChangeClose", "ED_RzButton_ChangeSave",
                                        "ED_RzRadioGroup_Picture"};

int Tag(const QObject* o) { return o ? o->property("Tag").toInt() : 0; }

}  // namespace

void TForm_KAVO::UT_Set_TagBits() {
  for (const TagRow& r : kTagRows)
    for (const QString& n : QString(r.Names).split(' ', Qt::SkipEmptyParts)) {
      // A control of a screen not built yet keeps its row for when it lands.
      QObject* o = FindControl(n);
      if (!o) continue;
      int tag = 0;
      for (int b : r.Bits) tag |= 1 << b;
      o->setProperty("Tag", tag);
    }
  const int panel = Tag(FindControl("ED_RzPanel_ChangeSys"));
  for (const char* n : kChangeSysCopies)
    if (QObject* o = FindControl(n)) o->setProperty("Tag", panel);
}

QStringList TForm_KAVO::TagBitControls() {
  QStringList names;
  for (const TagRow& r : kTagRows) names << QString(r.Names).split(' ', Qt::SkipEmptyParts);
  for (const char* n : kChangeSysCopies) names << n;
  return names;
}

void TForm_KAVO::UT_Set_SystemName_Size() {
  auto* panel = Main_Panel_System;
  QLabel* test = Main_Label_SizeTest;
  if (!panel || !test || panel->text().trimmed().isEmpty()) return;
  QFont f = panel->font();
  f.setPointSize(4);
  test->setFont(f);
  test->setText(panel->text());
  test->adjustSize();
  // Bounded: a size no panel needs ends the search.
  while (test->height() < panel->height() - 4 && test->width() < panel->width() - 8 && f.pointSize() < 200) {
    f.setPointSize(f.pointSize() + 1);
    test->setFont(f);
    test->adjustSize();
  }
  QFont pf = panel->font();
  pf.setPointSize(std::max(1, f.pointSize() - 1));
  panel->setFont(pf);
}

void TForm_KAVO::UT_Set_Tabsheet_Size() {
  auto* picture = Main_Panel_Picture;
  if (!main_tabs_ || !picture) return;
  QFont f = main_tabs_->tabBar()->font();
  f.setBold(true);
  const QFontMetrics fm(f);
  // The picture's right edge, where the tab row begins (both in window coordinates).
  QWidget* top = window();
  const int right = picture->parentWidget() ? picture->mapTo(top, QPoint(picture->width(), 0)).x() : picture->width();
  const int row = main_tabs_->tabBar()->mapTo(top, QPoint(0, 0)).x();
  const int target = right - row - 15;
  QString text(9, ' ');
  // Bounded: a font that measures blanks as nothing cannot run away.
  constexpr int kMaxCaption = 400;
  while (fm.horizontalAdvance(text) < target && text.size() < kMaxCaption) text += ' ';
  main_tabs_->setTabText(0, text);
  main_tabs_->update();
}

void TForm_KAVO::UT_Set_TabSheet_Type() {
  QRadioButton* b = C_RadioButton_Buttons;
  QRadioButton* t = C_RadioButton_Tabs;
  Settings.TabStyle = b && b->isChecked() ? "BUTTONS" : t && t->isChecked() ? "TABS" : "FLAT";
  // Three looks of the tab rows: raised buttons, tabs, flat buttons.
  QString sheet;
  if (Settings.TabStyle == "BUTTONS")
    sheet = "QTabBar::tab { border: 2px outset palette(mid); border-radius: 0; padding: 2px 8px; margin: 1px; "
            "background: palette(button); } QTabBar::tab:selected { border-style: inset; background: palette(midlight); }";
  else if (Settings.TabStyle == "FLAT")
    sheet = "QTabBar::tab { border: none; padding: 2px 8px; margin: 1px; background: transparent; } "
            "QTabBar::tab:selected { background: palette(highlight); color: palette(highlighted-text); }";
  // The look sits on the tab rows themselves, beside the resize's size rule:
  // a sheet on a page control would be cascaded to every control on its
  // pages, each of which would then be styled, laid out and painted through
  // the sheet for a rule that only tabs use.
  for (QTabWidget* w : findChildren<QTabWidget*>()) {
    w->setDocumentMode(Settings.TabStyle != "TABS");
    w->tabBar()->setDrawBase(Settings.TabStyle == "TABS");
    w->setProperty("kavoTabStyle", Settings.TabStyle);
  }
  for (QTabBar* bar : findChildren<QTabBar*>()) {
    bool inPageControl = false;
    for (QWidget* p = bar->parentWidget(); p && !inPageControl; p = p->parentWidget())
      inPageControl = qobject_cast<QTabWidget*>(p) != nullptr;
    if (!qobject_cast<QTabWidget*>(bar->parentWidget())) {
      bar->setDrawBase(Settings.TabStyle == "TABS");
      bar->setProperty("kavoTabStyle", Settings.TabStyle);
    }
    // The rows on the page controls' pages took the look from the page
    // control above them, and keep it.
    if (!inPageControl) continue;
    bar->setProperty("kavoTabLook", sheet);
    KavoApplyTabBarSheet(bar);
  }
  if (C_RzGroupBox_Font) C_RzGroupBox_Font->setProperty("title", "Font Selection");
  UT_Set_Tabsheet_Size();
}

QColor TForm_KAVO::UT_Set_PopupColor() const {
  const QColor h = QApplication::palette().color(QPalette::Light);
  if (h.red() == 255 && h.green() == 255 && h.blue() == 255) return QColor(0xE1, 0xE1, 0xE1);
  return h;
}

void KavoQuietPageControls(QWidget* root) {
  if (!root) return;
  // Marked by a property: the filter has no meta-object of its own, so a
  // search for it by type would take any child object for it.
  for (QTabWidget* w : root->findChildren<QTabWidget*>())
    if (!w->property("kavoQuiet").toBool()) {
      w->setProperty("kavoQuiet", true);
      new TKavoPageControlQuiet(w);
    }
}

void KavoApplyTabBarSheet(QTabBar* bar) {
  if (!bar) return;
  QString sheet = bar->property("kavoTabLook").toString();
  // A bar that sizes its tabs itself takes the look only (see TKavoSideTabBar).
  if (!bar->property("kavoSizesOwnTabs").toBool()) {
    QString s;
    if (int h = bar->property("kavoTabHeight").toInt(); h > 0) s += QString(" height: %1px;").arg(h);
    if (int w = bar->property("kavoTabWidth").toInt(); w > 0) s += QString(" width: %1px;").arg(w);
    sheet += (sheet.isEmpty() ? "" : " ") + QString("QTabBar::tab {") + s + " }";
  }
  if (bar->styleSheet() != sheet) bar->setStyleSheet(sheet);
}
