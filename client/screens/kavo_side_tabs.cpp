// A page control with its tabs down its left side, each tab's caption written
// across as on a tab at the top: the Process Detail's files pages.
#include "client/screens/kavo_side_tabs.h"

#include <QCoreApplication>
#include <QEvent>
#include <QResizeEvent>
#include <QFontMetrics>
#include <QStyleOptionTab>
#include <QStylePainter>
#include <algorithm>

namespace {

// Room around a caption inside its tab: the tab rows' own padding, border
// and margin (UT_Set_TabSheet_Type) on both sides, with a little to spare.
constexpr int kAcross = 2 * (8 + 2 + 1) + 4;
constexpr int kDown = 2 * (2 + 2 + 1) + 2;

}  // namespace

TKavoSideTabBar::TKavoSideTabBar(QWidget* parent) : QTabBar(parent) {
  setShape(QTabBar::RoundedWest);
  setElideMode(Qt::ElideNone);
  setUsesScrollButtons(true);
  // The window's resize rules give their sizes as properties, not as a sheet.
  setProperty("kavoSizesOwnTabs", true);
}

void TKavoSideTabBar::SetTabExtent(int width, int height) {
  const bool same = (width < 0 || property("kavoTabWidth").toInt() == width) &&
                    (height < 0 || property("kavoTabHeight").toInt() == height);
  if (same) return;
  if (width >= 0) setProperty("kavoTabWidth", width);
  if (height >= 0) setProperty("kavoTabHeight", height);
  // The bar lays its tabs out again as on a change of its style.
  QEvent e(QEvent::StyleChange);
  changeEvent(&e);
}

QSize TKavoSideTabBar::tabSizeHint(int index) const {
  const QFontMetrics fm(font());
  const int w = fm.horizontalAdvance(tabText(index)) + kAcross;
  const int h = fm.height() + kDown;
  return {std::max(w, property("kavoTabWidth").toInt()), std::max(h, property("kavoTabHeight").toInt())};
}

void TKavoSideTabBar::paintEvent(QPaintEvent*) {
  QStylePainter p(this);
  for (int i = 0; i < count(); ++i) {
    if (!isTabVisible(i)) continue;
    QStyleOptionTab opt;
    initStyleOption(&opt, i);
    p.drawControl(QStyle::CE_TabBarTabShape, opt);
    // The caption across the tab, not turned with the bar.
    opt.shape = QTabBar::RoundedNorth;
    p.drawControl(QStyle::CE_TabBarTabLabel, opt);
  }
}

void TKavoSideTabBar::tabLayoutChange() {
  QTabBar::tabLayoutChange();
  QWidget* w = parentWidget();
  if (!w || relaying_) return;
  // A caption that grew (a "*" before it, a wider font) makes the bar wider:
  // the page control places its bar and pages again at its own size.
  relaying_ = true;
  QResizeEvent e(w->size(), w->size());
  QCoreApplication::sendEvent(w, &e);
  relaying_ = false;
}

TKavoSideTabs::TKavoSideTabs(QWidget* parent) : QTabWidget(parent), bar_(new TKavoSideTabBar) {
  setTabBar(bar_);
  setTabPosition(QTabWidget::West);
}
