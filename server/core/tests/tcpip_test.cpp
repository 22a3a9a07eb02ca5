// The connection task's own rules: the hand-over message, the send-rate
// limit and its window, and the logon capture.
#include <gtest/gtest.h>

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

TEST(TcpipPeers, ABadPeerIsRefusedOnlyWhileItHoldsHalfTheTasks) {
  const uint32_t bad = 0x7F000002, good = 0x7F000001;
  const int64_t t0 = 1000000000;
  // Without a refused frame an address may hold every task.
  for (int i = 0; i < 10; ++i) {
    EXPECT_EQ(TCPIP_PEER_REFUSED(good, t0, 10), 0) << i;
    TCPIP_PEER_HOLD(good);
  }
  EXPECT_EQ(TCPIP_PEER_HELD(good), 10);
  for (int i = 0; i < 10; ++i) TCPIP_PEER_RELEASE(good);
  EXPECT_EQ(TCPIP_PEER_HELD(good), 0);

  // A bad peer gets up to half of the tasks, then is refused.
  TCPIP_PEER_REJECTED(bad, t0);
  struct CASE {
    int held;
    int64_t at;
    int16_t threads;
    int16_t refused;
  };
  const CASE cases[] = {
      {0, t0, 10, 0},  {4, t0, 10, 0},  {5, t0, 10, -1}, {7, t0, 10, -1},
      {1, t0, 3, -1},  {0, t0, 1, 0},   {1, t0, 1, -1},
      // A minute after its last refused frame it is an address like others.
      {7, t0 + TCPIP_BAD_PEER_US - 1, 10, -1}, {7, t0 + TCPIP_BAD_PEER_US, 10, 0},
  };
  for (const CASE& c : cases) {
    while (TCPIP_PEER_HELD(bad) < c.held) TCPIP_PEER_HOLD(bad);
    while (TCPIP_PEER_HELD(bad) > c.held) TCPIP_PEER_RELEASE(bad);
    EXPECT_EQ(TCPIP_PEER_REFUSED(bad, c.at, c.threads), c.refused) << c.held << " of " << c.threads;
    EXPECT_EQ(TCPIP_PEER_REFUSED(good, c.at, c.threads), 0);
  }
  while (TCPIP_PEER_HELD(bad) > 0) TCPIP_PEER_RELEASE(bad);
}

}  // namespace
