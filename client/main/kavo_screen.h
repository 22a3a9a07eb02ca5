// The screen interface: the hooks the main window calls on the screen that
// owns a page. The page registry (kKavoPages) names the owner of every page;
// a page whose screen is not built yet is owned by the placeholder screen,
// whose hooks do nothing.
#pragma once

#include <QString>
#include <QStringList>

class QWidget;

class TKavoScreen {
 public:
  virtual ~TKavoScreen() = default;

  // Creates the screen's controls in its page frame, once, when it is installed.
  virtual void Create(QWidget* page_frame) {}
  // Called before the tab sheets switch to the page: layout the page needs when it shows.
  virtual void BeforeTabs(int page) {}
  // The page has been shown: the screen starts what runs while it is shown.
  virtual void Enter(int page) {}
  // The page is being left: the screen stops its page's requests and closes its panels.
  virtual void Leave(int page) {}
  // A fresh request of the screen (its Request button, a return through the page history).
  virtual void Request(const QString& code) {}
  // Empties the screen of code; its own request slots go (args: the screen's clear options).
  virtual void Clear(const QString& code, const QStringList& args) {}
  // One tick of the main window's timer of that name.
  virtual void TimerTick(const QString& timer) {}
  // The monitored system changes: the screen resets its data tables (before the screens are cleared).
  virtual void SystemChanged() {}
  // A drill-down from another screen has filled this screen's fields (member: the switch routine).
  virtual void DrillDown(const QString& member, const QStringList& args) {}
  // The window has been resized: the screen runs its layout routine of that
  // name ("Set_LP_Split", "MP_RzCheckBox_SimpleClick", "EM_Load_Labels" ...).
  virtual void Resized(const QString& routine) {}
  // Brings what waits for the screen's pages to show up to date (the
  // automation hook reads the controls of hidden pages).
  virtual void Settle() {}
};

// The owner of every page whose screen is not built yet: it shows the page's
// placeholder and records nothing.
class TKavoPlaceholderScreen final : public TKavoScreen {};
