// The connection watchdog: a silent server trips it, on the test clock and on
// the running timers' real clock.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>

#include "client/main/tests/kavo_env.h"
#include "testing/fakeserver/kavo_fake_server.h"

namespace {

bool WaitFor(const std::function<bool()>& cond, int ms = 5000) {
  QDeadlineTimer d(ms);
  while (!cond()) {
    if (d.hasExpired()) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QThread::msleep(1);
  }
  return true;
}

// A silent server trips the watchdog; the 1-second clock opens the
// connection again once the server answers.
TEST(Watchdog, SilentServerTripsItAndTheClockReconnects) {
  KavoHome home;
  TKavoFakeServer server;
  ASSERT_TRUE(server.Listen(0));
  server.SetSilent(true);
  auto f = StartKavo();
  TKavoManualClock clock;
  f->SetClock(clock.Fn());
  TKavoSession& s = f->Session();
  s.SetRefreshRate(1);
  s.SetConnectionTimeout(1);
  s.SetSystem("\\FAKE1", "127.0.0.1", server.Port());
  s.KavoSocket_Main_Open();
  ASSERT_TRUE(WaitFor([&] { return s.Socket().IsActive() && server.CountOf(201) == 1; }));
  EXPECT_EQ(s.WatchdogInterval(), 2000);
  EXPECT_EQ(f->Main_Timer_Socket->Interval(), 1000);
  // Paused or with the debug box ticked, the watchdog waits.
  clock.Advance(5000);
  f->G_No_Connection_Timer = true;
  f->Main_Timer_Socket->Fire();
  EXPECT_TRUE(s.Socket().IsOpen());
  f->G_No_Connection_Timer = false;
  s.UT_Set_MainSocketTimer();
  clock.Advance(1999);
  f->Main_Timer_Socket->Fire();
  EXPECT_TRUE(s.Socket().IsOpen());
  clock.Advance(1);
  f->Main_Timer_Socket->Fire();
  EXPECT_EQ(f->C<QLabel>("Main_Panel_Status")->text(), " TCP/IP protection timer has expired");
  EXPECT_EQ(f->Main_Timer_Socket->Interval(), 0);
  ASSERT_TRUE(WaitFor([&] { return !s.Socket().IsOpen() && s.Socket().IsReadyToStop(); }));
  bool traced = false;
  for (int i = 0; i < s.TraceLog().RowCount(); ++i)
    traced |= s.TraceLog().Row(i).contains("Error> TCP/IP protection timer has expired");
  EXPECT_TRUE(traced);
  // The server answers again: a few ticks of the clock bring the session back.
  server.SetSilent(false);
  int before = server.Connections();
  for (int tick = 0; tick < 8 && server.Connections() == before; ++tick) {
    clock.Advance(1000);
    f->Main_Timer_1_second->Fire();
    WaitFor([&] { return server.Connections() > before; }, 100);
  }
  EXPECT_GT(server.Connections(), before);
  ASSERT_TRUE(WaitFor([&] { return s.Handshaken(); }));
  EXPECT_EQ(f->Main_Timer_Socket->Interval(), 1000);
}

// The window's own running timers, on the real clock: the 1-second timer
// sets the watchdog poll's interval on every tick, and the poll still comes
// round and trips the watchdog of a silent server.
TEST(Watchdog, TheRunningTimersTripItOnTheRealClock) {
  KavoHome home;
  TKavoFakeServer server;
  ASSERT_TRUE(server.Listen(0));
  server.SetSilent(true);
  auto f = StartKavo();
  TKavoSession& s = f->Session();
  s.SetRefreshRate(1);
  s.SetConnectionTimeout(1);
  s.SetSystem("\\FAKE1", "127.0.0.1", server.Port());
  s.KavoSocket_Main_Open();
  ASSERT_TRUE(WaitFor([&] { return s.Socket().IsActive() && server.CountOf(201) == 1; }, 30000));
  ASSERT_TRUE(f->Main_Timer_1_second->Running());
  ASSERT_TRUE(f->Main_Timer_Socket->Running());
  auto tripped = [&] {
    for (int i = 0; i < s.TraceLog().RowCount(); ++i)
      if (s.TraceLog().Row(i).contains("Error> TCP/IP protection timer has expired")) return true;
    return false;
  };
  // Two seconds of silence and a poll; the deadline is for a busy host.
  EXPECT_TRUE(WaitFor(tripped, 60000));
}

}  // namespace
