// The logon request (240) of a real family on loopback against a burst of
// wrong passwords: the tries after the first few are slowed, growing to the
// cap, while other clients go on being served; the right password gets in
// after its wait and clears the count; every failure is an event of the
// node's event log, and no password is in any file of the node.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <mutex>
#include <thread>
#include <vector>

#include "core/tests/family_fixture.h"
#include "platform/auth/auth.h"
#include "platform/auth/logon_tries.h"
#include "wire/wire_header.h"

using namespace familytest;

namespace {

std::string all_files_of(const std::string& root) {
  std::string all;
  for (const auto& e : std::filesystem::recursive_directory_iterator(root)) {
    if (!e.is_regular_file()) continue;
    all += slurp(e.path().string());
  }
  return all;
}

size_t count_of(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

TEST_F(FamilyRun, ABurstOfWrongPasswordsIsSlowedAndTheRightOneGetsInAfterItsWait) {
  UT_TRANSPORT_TABLE_RELOAD();
  const std::string right = "Guest-Right-5150", wrong = "Guest-Wrong-";
  ASSERT_EQ(0, AUTH_SET_PASSWORD("OPS.GUEST", right.data(), right.size()));
  start();
  using clock = std::chrono::steady_clock;
  auto node_s = [&](clock::time_point a, clock::time_point b) {
    return std::chrono::duration<double>(b - a).count() * scale;
  };
  // Another client, asked again and again while the burst goes on: never
  // held up by the waits.
  std::atomic<bool> stop{false};
  std::mutex answers_lock;
  std::vector<clock::time_point> other_answers;
  std::thread other([&] {
    std::string body;
    while (!stop) {
      // A new connection when the last one has ended (the family may cut
      // its clients off); its set-up does not count.
      int s = serve_once(port, frame(request(384, "", "OTHER")), &body, 30);
      if (s < 0) continue;
      READER r{s, {}};
      while (!stop) {
        if (!send_all(s, frame(request(384, "", "OTHER"))) || r.next(&body, 20000) != GOT) break;
        {
          std::lock_guard<std::mutex> g(answers_lock);
          other_answers.push_back(clock::now());
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
      }
      close(s);
    }
  });

  // The test's connection is served before the burst.
  ASSERT_FALSE(ask(request(384)).empty());
  // Eight wrong passwords one after the other: each refused, the first
  // three at once, then 1, 2, 4, 8 and 15 (the cap) seconds (node clock) apart.
  // A try's wait counts from the try before it.
  constexpr int kWrong = 8;
  std::vector<double> took;
  auto before = clock::now(), long_waits = before;
  for (int i = 0; i < kWrong; ++i) {
    auto t = clock::now();
    if (i == kWrong - 2) long_waits = t;
    std::string r = ask(logon_request("ops.guest", wrong + std::to_string(i)));
    took.push_back(node_s(before, clock::now()));
    before = t;
    ASSERT_EQ(r.size(), 582u) << i;
    EXPECT_EQ(r[HS_ERROR_INDICATOR], '2') << i;
    EXPECT_EQ(r.substr(66, 10), std::string(10, ' ')) << i;
  }
  for (int i = 0; i < kWrong; ++i)
    EXPECT_GE(took[static_cast<size_t>(i)], AUTH_TRY_WAIT_US(i) / 1e6 * 0.95) << "try " << i;
  // The right password waits its turn (the cap by now) and gets in.
  auto t = clock::now();
  std::string ok = ask(logon_request("ops.guest", right));
  double since_try_before = node_s(before, clock::now()), waited = node_s(t, clock::now());
  ASSERT_EQ(ok.size(), 582u);
  EXPECT_EQ(ok[HS_ERROR_INDICATOR], '0') << ok.substr(HS_ERROR_TEXT, 80);
  EXPECT_NE(ok.substr(66, 10), std::string(10, ' '));
  EXPECT_GE(since_try_before, AUTH_TRY_WAIT_US(kWrong) / 1e6 * 0.95);
  EXPECT_LE(waited, AUTH_TRY_WAIT_CAP_US / 1e6 * 2);
  // The success cleared the count: a wrong password now is answered
  // without the cap's wait it would have had.
  t = clock::now();
  std::string again = ask(logon_request("ops.guest", wrong + "after"));
  EXPECT_EQ(again[HS_ERROR_INDICATOR], '2');
  EXPECT_LT(node_s(t, clock::now()), AUTH_TRY_WAIT_CAP_US / 1e6 / 2);

  auto long_waits_end = clock::now();
  stop = true;
  other.join();
  // The other client was answered while the last tries waited their turns
  // (8, 15 and 15 seconds of the node clock).
  int answered_meanwhile = 0;
  for (clock::time_point a : other_answers) answered_meanwhile += a > long_waits && a < long_waits_end;
  EXPECT_GE(answered_meanwhile, 2) << other_answers.size() << " answers in all";

  // Every failure is an event with the name and the address, and no
  // password is in the event log or any other file of the node.
  std::string events = slurp(node.root() + "/ems/collector.log");
  EXPECT_EQ(count_of(events, "Logon failed: user ops.guest from 127.0.0.1 (logon 240)"), kWrong + 1u) << events;
  std::string files = all_files_of(node.root());
  EXPECT_EQ(files.find(wrong), std::string::npos);
  EXPECT_EQ(files.find(right), std::string::npos);
}

}  // namespace
