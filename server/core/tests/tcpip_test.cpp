// The connection task's own rules: the hand-over message, the send-rate
// limit and its window, the logon capture, and the shares of the tasks by
// address.
#include <gtest/gtest.h>

#include <vector>

#include <cstring>
#include <string>

#include "core/core_tcpip.h"
#include "wire/wire_pctrl.h"
#include "platform/base/bigendian.h"
#include "util/ut_logon.h"

namespace {

TEST(TcpipHandover, RequestMessageLayout) {
  char m[HANDOVER_MSG_LENGTH];
  ASSERT_EQ(HANDOVER_MSG_BUILD(m, "$ZTC0", 5, "8500", 4), -1);
  EXPECT_EQ(be_get_i16(m, HO_NBR), 44);
  EXPECT_EQ(be_get_i16(m, HO_CODE), 1015);
  EXPECT_EQ(be_get_i16(m, HO_NAME_LENGTH), 5);
  EXPECT_EQ(std::string(m + HO_NAME, 5), "$ZTC0");
  for (int i = HO_NAME + 5; i < HO_ADDRESS; ++i) EXPECT_EQ(m[i], 0) << i;
  EXPECT_EQ(be_get_i32(m, HO_ADDRESS), 0);
  EXPECT_EQ(be_get_u16(m, HO_PORT), 8500);
  for (int i = HO_ERROR; i < HANDOVER_MSG_LENGTH; ++i) EXPECT_EQ(m[i], 0) << i;
  // Ports above 32767 travel as their 16 bits.
  ASSERT_EQ(HANDOVER_MSG_BUILD(m, "$ZTC0", 5, "65000", 5), -1);
  EXPECT_EQ(be_get_u16(m, HO_PORT), 65000);
  // Nothing is sent for a port text that is not a port or a bad name.
  for (const char* bad : {"", "85x0", "0", "65536", "123456"})
    EXPECT_EQ(HANDOVER_MSG_BUILD(m, "$ZTC0", 5, bad, static_cast<int16_t>(std::strlen(bad))), 0) << bad;
  EXPECT_EQ(HANDOVER_MSG_BUILD(m, "", 0, "8500", 4), 0);
  EXPECT_EQ(HANDOVER_MSG_BUILD(m, std::string(48, 'A').c_str(), 48, "8500", 4), 0);
}

TEST(TcpipWriteLimit, DelaysAndWindows) {
  struct CASE {
    int64_t limit, bytes, start, now;
    int32_t send;
    int32_t wait;
  } cases[] = {
      {0, 5000, 0, 300000, 60000, 0},            // no limit
      {10000, 3000, 0, 300000, 6000, 0},         // fits the window
      {10000, 5000, 0, 300000, 6000, 70},        // 30 cs into the window: the rest of the second
      {10000, 5000, 0, 2000000, 6000, 1},        // a window older than a second: 1 cs
      {10000, 0, 0, 10000, 12000, 99},           // one send larger than the limit
  };
  for (const CASE& c : cases)
    EXPECT_EQ(TCPIP_WRITE_LIMIT_DELAY(c.limit, c.bytes, c.start, c.now, c.send), c.wait) << c.bytes << " " << c.now;

  // After the wait the send goes out whole in a new window.
  int64_t bytes = 5000, start = 0, last = 0;
  TCPIP_WRITE_WINDOW_ADD(&bytes, &start, &last, 6000, 1000001);
  EXPECT_EQ(bytes, 6000);
  EXPECT_EQ(start, 1000001);
  EXPECT_EQ(last, 5000);
  TCPIP_WRITE_WINDOW_ADD(&bytes, &start, &last, 100, 1500000);
  EXPECT_EQ(bytes, 6100);
  EXPECT_EQ(last, 5000);
}

std::string logon_reply(char error_indicator) {
  std::string b(582, ' ');
  b.replace(0, 6, "000582");
  b.replace(6, 12, "000044000240");
  b[44] = error_indicator;
  b.replace(66, 10, "0000300012");
  b.replace(200, 160, std::string(160, 'U'));
  b.replace(360, 160, std::string(160, 'P'));
  return b;
}

TEST(TcpipLogon, OnlyAnAcceptedLogonFromProcessControlBecomesTheLogonBlock) {
  LOGON_BLOCK lb;
  TCPIP_LOGON_BLOCK_RESET(&lb);
  EXPECT_EQ(std::string(lb.bytes + 6, 12), "000044000240");
  EXPECT_EQ(lb.valid, 0);
  uint16_t user = 1;
  EXPECT_EQ(UT_BLACK_BOX_USER_ID(lb, &user), 0);

  // A block that only looks like a logon reply (built in the connection
  // task, or by any handler): not taken, its numbers and fields blanked.
  std::string forged = logon_reply('0');
  S_CHECK_KAVO_LOGON(&lb, forged.data(), 582, 0, -1);
  EXPECT_EQ(lb.valid, 0);
  EXPECT_EQ(forged.substr(66, 10), std::string(10, ' '));
  EXPECT_EQ(forged.substr(200, 320), std::string(320, ' '));
  S_CHECK_KAVO_LOGON(&lb, forged.data(), 582, PCTRL_TYPE_GENERAL, 240);
  EXPECT_EQ(lb.valid, 0);

  // The logon handler's accepted reply: kept as the client sent the fields,
  // and the client gets them back blank.
  std::string ok = logon_reply('0');
  S_CHECK_KAVO_LOGON(&lb, ok.data(), 582, PCTRL_TYPE_LOGON_ALTER, 240);
  EXPECT_EQ(lb.valid, -1);
  EXPECT_EQ(std::string(lb.bytes + 200, 160), std::string(160, 'U'));
  EXPECT_EQ(std::string(lb.bytes + 360, 160), std::string(160, 'P'));
  EXPECT_EQ(ok.substr(200, 320), std::string(320, ' '));
  EXPECT_EQ(ok.substr(66, 10), "0000300012");
  EXPECT_EQ(UT_BLACK_BOX_USER_ID(lb, &user), -1);
  EXPECT_EQ(user, (3 << 8) | 12);

  // A refused logon ends the logged-on user.
  std::string refused = logon_reply('2');
  S_CHECK_KAVO_LOGON(&lb, refused.data(), 582, PCTRL_TYPE_LOGON_ALTER, 240);
  EXPECT_EQ(lb.valid, 0);
  EXPECT_EQ(std::string(lb.bytes + 6, 12), "000044000240");
  EXPECT_EQ(std::string(lb.bytes + 200, 320), std::string(320, ' '));

  // Other replies are left alone; a short block is never read past its end.
  std::string other = logon_reply('0');
  other.replace(12, 6, "000241");
  std::string before = other;
  S_CHECK_KAVO_LOGON(&lb, other.data(), 582, PCTRL_TYPE_LOGON_ALTER, 241);
  EXPECT_EQ(other, before);
  std::string shortb = logon_reply('0').substr(0, 100);
  S_CHECK_KAVO_LOGON(&lb, shortb.data(), 100, PCTRL_TYPE_LOGON_ALTER, 240);
  EXPECT_EQ(lb.valid, 0);
}

TEST(TcpipPeers, TheReserveIsAFewTasksOfThePool) {
  const std::pair<int16_t, int16_t> cases[] = {{1, 0}, {2, 1}, {3, 1}, {5, 2}, {10, 2}, {36, 3}, {100, 8}, {250, 8}};
  for (auto [tasks, reserve] : cases) EXPECT_EQ(TCPIP_PEER_RESERVE(tasks), reserve) << tasks;
}

// Admits connections of an address until one is refused: how many were taken.
int take_all(uint32_t address, int16_t tasks, int64_t now, std::vector<TCPIP_PEER_CONN>* conns = nullptr) {
  int taken = 0;
  for (;;) {
    TCPIP_PEER_CONN* room = nullptr;
    if (!TCPIP_PEER_ADMIT(address, tasks, tasks, now, &room)) return taken;
    EXPECT_EQ(room, nullptr);
    ++taken;
    if (conns != nullptr) conns->push_back(TCPIP_PEER_CONN{address, -1, now, false, false});
    if (taken > tasks) return taken;
  }
}

TEST(TcpipPeers, OneAddressLeavesTheReserveAndAnotherFindsIt) {
  const uint32_t hog = 0x7F000002, user = 0x7F000003, third = 0x7F000004;
  const int16_t tasks = 100;
  const int64_t t0 = 1000000000;
  std::vector<TCPIP_PEER_CONN> conns;
  conns.reserve(200);
  // One address alone takes every task but the reserve.
  EXPECT_EQ(take_all(hog, tasks, t0, &conns), 92);
  EXPECT_EQ(TCPIP_PEER_HELD(hog), 92);
  for (TCPIP_PEER_CONN& c : conns) TCPIP_PEER_LIST(&c);
  // A new address is taken; the hog's connections are fresh, so none is
  // ended for room yet.
  TCPIP_PEER_CONN* room = nullptr;
  EXPECT_EQ(TCPIP_PEER_ADMIT(user, tasks, tasks, t0 + 1000, &room), -1);
  EXPECT_EQ(room, nullptr);
  TCPIP_PEER_RELEASE(user);
  // Idle long enough, the hog's longest idle connection makes room.
  conns[40].last_frame_us = t0 - 5000000;
  conns[7].last_frame_us = t0 - 1000000;
  int64_t later = t0 + TCPIP_PEER_IDLE_US + 1000;
  EXPECT_EQ(TCPIP_PEER_ADMIT(user, tasks, tasks, later, &room), -1);
  ASSERT_NE(room, nullptr);
  EXPECT_EQ(room, &conns[40]);
  EXPECT_TRUE(room->ended);
  // The hog is refused while over its share; the user is not, nor a third.
  EXPECT_EQ(TCPIP_PEER_ADMIT(hog, tasks, tasks, later, &room), 0);
  EXPECT_EQ(TCPIP_PEER_ADMIT(third, tasks, tasks, later, &room), -1);
  ASSERT_NE(room, nullptr);
  EXPECT_EQ(room, &conns[7]);  // the next longest idle; never one already ended
  EXPECT_EQ(TCPIP_PEER_ADMIT(user, tasks, tasks, later, &room), -1);
  // The user's own connection is never the one ended for it, and an address
  // within its share gives none: only the hog's connections were chosen.
  for (int i = 0; i < 2; ++i) TCPIP_PEER_RELEASE(user);
  TCPIP_PEER_RELEASE(third);
  for (TCPIP_PEER_CONN& c : conns) {
    TCPIP_PEER_UNLIST(&c);
    TCPIP_PEER_RELEASE(hog);
  }
  EXPECT_EQ(TCPIP_PEER_HELD(hog), 0);
  EXPECT_EQ(TCPIP_PEER_HELD(user), 0);
}

TEST(TcpipPeers, AConnectionEndedFreesItsAddressAndOnlyItsPauseCounts) {
  const uint32_t a = 0x7F000005, b = 0x7F000006;
  const int16_t tasks = 10;  // reserve 2
  const int64_t t0 = 2000000000;
  TCPIP_PEER_CONN* room = nullptr;
  // A connection cut at once (a bad frame) holds nothing when it has ended:
  // the same address is taken again at once.
  ASSERT_EQ(TCPIP_PEER_ADMIT(a, tasks, tasks, t0, &room), -1);
  TCPIP_PEER_RELEASE(a);
  TCPIP_PEER_PAUSE(a);
  EXPECT_EQ(TCPIP_PEER_HELD(a), 0);
  EXPECT_EQ(TCPIP_PEER_COST(a), 1);
  ASSERT_EQ(TCPIP_PEER_ADMIT(a, tasks, tasks, t0, &room), -1);
  TCPIP_PEER_RELEASE(a);
  TCPIP_PEER_PAUSE(a);
  // Opening and closing fast: the pauses count, so the address stops at the
  // pool less the reserve, and another address still gets in.
  int pauses = 2;
  for (;;) {
    if (!TCPIP_PEER_ADMIT(a, tasks, tasks, t0, &room)) break;
    TCPIP_PEER_RELEASE(a);
    TCPIP_PEER_PAUSE(a);
    ASSERT_LT(++pauses, 20);
  }
  EXPECT_EQ(pauses, 8);
  ASSERT_EQ(TCPIP_PEER_ADMIT(b, tasks, tasks, t0, &room), -1);
  EXPECT_EQ(room, nullptr);  // pauses are never ended for room
  // Shares: two addresses with a cost split the eight tasks.
  EXPECT_EQ(TCPIP_PEER_SHARE(a, tasks), 4);
  EXPECT_EQ(TCPIP_PEER_SHARE(0x7F000007, tasks), 2);
  TCPIP_PEER_RELEASE(b);
  while (TCPIP_PEER_COST(a) > 0) TCPIP_PEER_PAUSE_END(a);
  EXPECT_EQ(TCPIP_PEER_COST(a), 0);
  EXPECT_EQ(TCPIP_PEER_COST(b), 0);
}

// The count says many tasks are free, but only a few are ready (the pool
// fully started, and tasks ended for room not back at the listener yet):
// the reserve is kept among those that are, so a new address finds one.
TEST(TcpipPeers, TheReserveIsKeptAmongTheTasksThatWait) {
  const uint32_t hog = 0x7F000008, user = 0x7F000009, fresh = 0x7F00000A;
  const int16_t tasks = 100;  // reserve 8
  const int64_t t0 = 3000000000;
  std::vector<TCPIP_PEER_CONN> conns;
  conns.reserve(100);
  TCPIP_PEER_CONN* room = nullptr;
  ASSERT_EQ(TCPIP_PEER_ADMIT(user, tasks, 50, t0, &room), -1);
  for (int i = 0; i < 60; ++i) {
    ASSERT_EQ(TCPIP_PEER_ADMIT(hog, tasks, 50, t0, &room), -1) << i;
    conns.push_back(TCPIP_PEER_CONN{hog, -1, t0, false, false});
  }
  for (TCPIP_PEER_CONN& c : conns) TCPIP_PEER_LIST(&c);
  // 61 of 100 held, yet only eight wait: the hog, over its share of 46, is
  // refused; the user and a fresh address are not.
  EXPECT_EQ(TCPIP_PEER_SHARE(hog, tasks), 46);
  EXPECT_EQ(TCPIP_PEER_ADMIT(hog, tasks, 8, t0, &room), 0);
  EXPECT_EQ(TCPIP_PEER_ADMIT(hog, tasks, 9, t0, &room), -1);  // more wait than the reserve
  conns.push_back(TCPIP_PEER_CONN{hog, -1, t0, false, false});
  EXPECT_EQ(TCPIP_PEER_ADMIT(user, tasks, 8, t0, &room), -1);
  EXPECT_EQ(room, nullptr);  // the hog's connections are fresh
  // Taking one of the last that wait ends the hog's longest idle connection.
  conns[3].last_frame_us = t0 - 2000000;
  int64_t later = t0 + TCPIP_PEER_IDLE_US + 1000;
  EXPECT_EQ(TCPIP_PEER_ADMIT(fresh, tasks, 7, later, &room), -1);
  ASSERT_NE(room, nullptr);
  EXPECT_EQ(room, &conns[3]);
  for (int i = 0; i < 2; ++i) TCPIP_PEER_RELEASE(user);
  TCPIP_PEER_RELEASE(fresh);
  for (TCPIP_PEER_CONN& c : conns) {
    TCPIP_PEER_UNLIST(&c);
    TCPIP_PEER_RELEASE(hog);
  }
  EXPECT_EQ(TCPIP_PEER_COST(hog), 0);
  EXPECT_EQ(TCPIP_PEER_COST(user), 0);
}

}  // namespace
