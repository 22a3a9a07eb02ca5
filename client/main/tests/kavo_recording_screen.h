// A screen for the window's tests: stands behind every screen code and
// records each hook the window calls ("Request_FV", "Clear_Screen_DE",
// "Enter_13", "Leave_6", "Tick_Main_Timer_5_second", "SystemChanged", a
// drill-down's switch routine, "BeforeTabs_14").
#pragma once

#include <QStringList>
#include <functional>

#include "client/main/kavo_form.h"

struct TRecordingScreen : TKavoScreen {
  QStringList Calls;
  std::function<void()> OnSystemChanged;
  int Count(const QString& call) const { return int(Calls.count(call)); }

  void BeforeTabs(int page) override { Calls << "BeforeTabs_" + QString::number(page); }
  void Enter(int page) override { Calls << "Enter_" + QString::number(page); }
  void Leave(int page) override { Calls << "Leave_" + QString::number(page); }
  void Request(const QString& code) override { Calls << "Request_" + code; }
  void Clear(const QString& code, const QStringList&) override { Calls << "Clear_Screen_" + code; }
  void TimerTick(const QString& timer) override { Calls << "Tick_" + timer; }
  void SystemChanged() override {
    Calls << "SystemChanged";
    if (OnSystemChanged) OnSystemChanged();
  }
  void DrillDown(const QString& member, const QStringList&) override { Calls << member; }
  void Resized(const QString& routine) override { Calls << "Resized_" + routine; }

  // Behind every screen code of the page registry, of the Request buttons
  // and of the screens a change of system clears.
  void Install(TForm_KAVO& f) {
    QStringList codes = TForm_KAVO::ScreenCodes();
    for (const KavoPage& p : kKavoPages)
      if (!p.Code.isEmpty()) codes << p.Code;
    codes << QStringList{"C", "EN", "EO", "EZ", "FTPNS", "FTPOS", "FTPPC"};
    for (const QString& c : codes) f.SetScreen(c, this);
  }
};
