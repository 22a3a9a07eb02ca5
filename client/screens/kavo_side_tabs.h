// A page control with its tabs down its left side, each tab's caption
// written across as on a tab at the top: the Process Detail's files pages.
// The tab sizes the window's resize rules give (the bar's "kavoTabHeight"
// and "kavoTabWidth", never a sheet: the bar says "kavoSizesOwnTabs") are
// the least a tab takes; a caption that needs more gets it, so that every
// caption is whole.
#pragma once

#include <QTabBar>
#include <QTabWidget>

class TKavoSideTabBar : public QTabBar {
  Q_OBJECT
 public:
  explicit TKavoSideTabBar(QWidget* parent = nullptr);
  // The least size of every tab; the tabs are laid out again.
  void SetTabExtent(int width, int height);

 protected:
  QSize tabSizeHint(int index) const override;
  QSize minimumTabSizeHint(int index) const override { return tabSizeHint(index); }
  void paintEvent(QPaintEvent* e) override;
  // The page control gives the bar room for its tabs as they are now.
  void tabLayoutChange() override;

 private:
  bool relaying_ = false;
};

class TKavoSideTabs : public QTabWidget {
  Q_OBJECT
 public:
  explicit TKavoSideTabs(QWidget* parent = nullptr);
  TKavoSideTabBar* SideBar() const { return bar_; }

 private:
  TKavoSideTabBar* bar_;
};
