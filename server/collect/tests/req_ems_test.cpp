// Requests 206 and 380 against the distributor's answer in this process, on
// a test node's event log: the blocks' fields and lengths through the reply
// layouts, the wait of a first block, filters and names, errors and the
// clean-up that stops the distributor.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "collect/req_ems.h"
#include "core/core_context.h"
#include "platform/base/bigendian.h"
#include "platform/ems/ems.h"
#include "platform/node/node.h"
#include <chrono>
#include "platform/time/time.h"
#include "subsys/ems/emsdist.h"
#include "subsys/ems/emsdist_protocol.h"
#include "testing/node_fixture.h"
#include "wire/layouts/wire_layouts.h"
#include "wire/wire_header.h"

namespace {

// Runs the two EMS request handlers inside the test process. SetUp installs hooks whose exchange
// answers straight from a distributor state, and those capture-free hooks share their counts,
// marks and refusal code through these globals. A test logs events, builds a request, passes it to
// call() and reads the block by layout fields. While g_new is false the next call continues the
// last context, so a test must set it before an unrelated request.
EMSDIST_STATE* g_dist = nullptr;
int g_starts = 0, g_stops = 0, g_exchanges = 0;
std::vector<int16_t> g_marks;
int16_t g_refuse = 0;

// Context storage that outlives a call, so a continuation finds the state the previous call left
// in it.
std::vector<char> g_context;
bool g_new = true;
CONTEXT_CLEANUP_FN g_cleanup = nullptr;
int16_t context_hook(CONTEXT_CONTROL*, void** data, int16_t size, CONTEXT_CLEANUP_FN cleanup, int16_t* new_context,
                     char*, const char*, void*) {
  // Zeroed when new, as the handler must not see values of an earlier request.
  if (g_new) g_context.assign(static_cast<size_t>(size), 0);
  g_cleanup = cleanup;
  *data = g_context.data();
  *new_context = g_new ? -1 : 0;
  // Clears itself, so one setting of g_new gives exactly one fresh context and later calls
  // continue it.
  g_new = false;
  return -1;
}

int32_t log_event(const std::string& text, const char* owner = "JQS", int16_t number = 0, int16_t event = 0,
                  bool emphasis = false, bool action = false) {
  char buf[4024];
  // The version word 0x4706 holds the letter 0x47, 'G', and the number 06, which is why the blocks
  // are expected to show "G06".
  SSID own = SSID_MAKE(owner, number, 0x4706);
  SSID ems = EMSDIST_SSID();
  EMSINIT(buf, sizeof buf, own, event, TKN_TEXT, nullptr, 0);
  // The emphasis and action tokens go in under the EMS subsystem id, not under the event owner's
  // id.
  if (emphasis) SSPUTTKN_INT(buf, EMS_TKN_EMPHASIS, -1, &ems);
  if (action) {
    SSPUTTKN_INT(buf, EMS_TKN_ACTION_NEEDED, -1, &ems);
    SSPUTTKN_INT(buf, EMS_TKN_ACTION_ID, 7, &ems);
  }
  EMSADDTOKENS(buf, ems, TKN_TEXT, text.data(), static_cast<int16_t>(text.size()));
  // The length to send is read from the buffer at offset 8, so this must come after the last token
  // is added.
  return EMS_COLLECTOR_SEND(buf, be_get_i32(buf, 8));
}

// A block shorter than the field's offset gives an empty string, where substr would throw.
std::string field(const std::string& b, const WIRE_FIELD& f) {
  return b.size() >= static_cast<size_t>(f.offset) ? b.substr(static_cast<size_t>(f.offset), static_cast<size_t>(f.width)) : "";
}
std::string rtrim(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

class EmsRequests : public ::testing::Test {
 protected:
  // The wait is set to 1 second, which the test of the quiet collector measures and finds in the
  // reply text.
  TestNode node{"SET EMS-WAIT 1\n"};
  EMSDIST_STATE dist;
  CONTEXT_CONTROL control{};
  void SetUp() override {
    g_dist = &dist;
    g_starts = g_stops = g_exchanges = 0;
    g_marks.clear();
    g_refuse = 0;
    g_new = true;
    INIT_HEADER_SET_CONTEXT_HOOK(context_hook);
    KAVO_EMS_HOOKS h;
    // File 5 and handle word 1 merely make the context look started; exchange below uses neither.
    h.start = [](KAVO_EMS_CONTEXT* c) {
      ++g_starts;
      c->file = 5;
      c->handle[0] = 1;
      return true;
    };
    // Returns 0 whatever the distributor answered, so an error can reach the handler only inside
    // the answer buffer.
    h.exchange = [](KAVO_EMS_CONTEXT* c, int32_t write_count, int32_t) -> int16_t {
      ++g_exchanges;
      EMSDIST_ANSWER(*g_dist, c->spi, write_count, KAVO_EMS_SPI_LENGTH);
      return 0;
    };
    h.stop = [](KAVO_EMS_CONTEXT* c) {
      ++g_stops;
      c->file = -1;
      c->handle[0] = -1;
    };
    // Keeps the states in the order they were set, so a test can check that waiting came before in
    // use.
    h.mark = [](CONTEXT_CONTROL*, const char*, int16_t state) { g_marks.push_back(state); };
    h.claim = [](CONTEXT_CONTROL*, KAVO_EMS_CONTEXT*) { return g_refuse; };
    KAVO_EMS_SET_HOOKS(h);
  }
  // The hooks must go together with dist, since g_dist points into this fixture object.
  void TearDown() override {
    EMSDIST_CLOSE(dist);
    INIT_HEADER_SET_CONTEXT_HOOK(nullptr);
    KAVO_EMS_RESET_HOOKS();
  }
  // Blank-pads the parameters to fixed widths: a 206 request has 200 + 14 + 47 + 1 = 262 bytes, a
  // 380 request 47 more, 309. The time may have at most 14 characters and each name 47, or the
  // padding count wraps and the string constructor throws.
  std::string request(int code, const std::string& time, const std::string& collector, const std::string& filter = "") {
    std::string q(200, ' ');
    auto num = [&](int at, int w, long v) {
      std::string d = std::to_string(v);
      q.replace(static_cast<size_t>(at), static_cast<size_t>(w), std::string(static_cast<size_t>(w) - d.size(), '0') + d);
    };
    std::string params = time + std::string(14 - time.size(), ' ') + collector + std::string(47 - collector.size(), ' ');
    if (code == 380) params += filter + std::string(47 - filter.size(), ' ');
    q += params + "<";
    // Set after the parameters are appended, because the field counts the whole request with its
    // '<'.
    num(0, 6, static_cast<long>(q.size()));
    num(6, 6, 44);
    num(12, 6, code);
    num(18, 6, 200);
    return q;
  }
  // One handler call as the general server makes it.
  int16_t call(int code, const std::string& req, std::string* block, bool first = true) {
    control.first_block = first ? -1 : 0;
    // The handler is not told the buffer's size, so 1100 must stay above the longest block; the
    // longest expected here is 1003 bytes.
    std::vector<char> b(1100, 0);
    int16_t len = 0;
    int16_t rc = (code == 206 ? KAVO_EMS_CMD : KAVO_EMS2_CMD)(&control, req.data(), static_cast<int32_t>(req.size()),
                                                            b.data(), &len);
    *block = std::string(b.data(), static_cast<size_t>(std::max<int16_t>(len, 0)));
    // The tests expect 5 for a block with an event, 4 when a later block finds none, 1 for the
    // information reply and 3 for an error.
    return rc;
  }
  // Plays the end of the context by running the cleanup that the handler registered through the
  // hook.
  void release() {
    if (g_cleanup && !g_context.empty()) g_cleanup(g_context.data());
  }
};

TEST_F(EmsRequests, EventsOneBlockEachWithTheirFieldsIn380) {
  ASSERT_EQ(0, log_event("disk $DATA1 down\x07 now", "TANDEM", 12, 42, true, true));
  ASSERT_EQ(0, log_event("plain", "JQS", 0, 5));
  std::string q = request(380, "19700101000000", "$0"), b;
  ASSERT_EQ(5, call(380, q, &b));
  EXPECT_EQ(1, g_starts);
  EXPECT_EQ((std::vector<int16_t>{CONTEXT_STATE_WAITING, CONTEXT_STATE_IN_USE}), g_marks);
  ASSERT_GE(b.size(), 316u);
  // The text has 21 bytes, so 316 + 21 = 337 is odd and the block needs a trailing blank, which
  // rtrim drops below.
  EXPECT_EQ(0u, b.size() % 2);
  EXPECT_EQ(std::to_string(b.size()), std::to_string(std::stol(b.substr(0, 6))));
  EXPECT_EQ('3', b[HS_ERROR_INDICATOR]);
  EXPECT_EQ("Reading record at " + field(b, L380::DATE) + " " + field(b, L380::TIME), rtrim(b.substr(113, 80)));
  EXPECT_EQ('-', field(b, L380::DATE)[4]);
  EXPECT_EQ(':', field(b, L380::TIME)[2]);
  EXPECT_EQ(NODE_CURRENT().node_name, rtrim(field(b, L380::SYSTEM)));
  // This test process is unnamed: its $-form up to the sequence number, cut to 8.
  EXPECT_EQ(("$:" + std::to_string(0)).substr(0, 2), field(b, L380::PROCESS).substr(0, 2));
  EXPECT_EQ("TANDEM.12.G06", rtrim(field(b, L380::SUBSYSTEM)));
  EXPECT_EQ("000042", field(b, L380::EVENT_NUMBER));
  EXPECT_EQ("3", field(b, L380::KIND));
  EXPECT_EQ("1", field(b, L380::ACTION_STATE));
  EXPECT_EQ("000007", field(b, L380::ACTION_ID));
  // The control byte arrives as "~"; the text ends the block.
  EXPECT_EQ("disk $DATA1 down~ now", rtrim(b.substr(316)));
  // The next block of the same reply takes the next event, without waiting.
  ASSERT_EQ(5, call(380, b, &b, false));
  EXPECT_EQ("JQS.0.G06", rtrim(field(b, L380::SUBSYSTEM)));
  EXPECT_EQ("1", field(b, L380::KIND));
  EXPECT_EQ("0", field(b, L380::ACTION_STATE));
  EXPECT_EQ("plain", rtrim(b.substr(316)));
  // Nothing more: a later block ends the reply (more to come) ...
  std::string none;
  EXPECT_EQ(4, call(380, b, &none, false));
  // ... and the continuation right after a reply with events does not wait:
  // an information reply the client sends again at once, asking the general
  // server for nothing more.
  ASSERT_EQ(1, call(380, b.substr(0, 200), &none, true));
  EXPECT_EQ(200u, none.size());
  EXPECT_EQ('3', none[HS_ERROR_INDICATOR]);
  EXPECT_EQ(Const_kavo_aio_request_againf, none[HS_FLAG_AIO]);
  // Four calls have used one context, so the distributor was started once and is stopped only by
  // the release below.
  EXPECT_EQ(1, g_starts);
  EXPECT_EQ(0, g_stops);
  release();
  EXPECT_EQ(1, g_stops);
}

TEST_F(EmsRequests, AQuietCollectorAnswersWithinTheBoundedWait) {
  std::string b;
  auto t0 = std::chrono::steady_clock::now();
  ASSERT_EQ(1, call(206, request(206, "", "$0"), &b));
  double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  // The lower bound lies a little under the configured second to leave room for timer inaccuracy.
  EXPECT_GE(s, 0.8);
  EXPECT_LT(s, 30);
  EXPECT_EQ('3', b[HS_ERROR_INDICATOR]);
  EXPECT_NE(std::string::npos, b.find("No new event (waited 1 seconds)"));
  EXPECT_EQ(static_cast<size_t>(L206::RESEND), b.size());
  // An event logged meanwhile comes with the next request.
  ASSERT_EQ(0, log_event("later"));
  // The information reply itself is sent back as the next request, as a client resends the header
  // it received.
  ASSERT_EQ(5, call(206, b, &b));
  EXPECT_EQ("later", b.substr(L206::TEXT.offset));
  EXPECT_EQ(static_cast<size_t>(363 + 5), b.size());
  EXPECT_EQ("000368", b.substr(0, 6));
  EXPECT_EQ(NODE_CURRENT().node_name, rtrim(field(b, L206::SYSTEM)));
  EXPECT_EQ("JQS.0.G06", rtrim(field(b, L206::SUBSYSTEM)));
  EXPECT_EQ("000000", field(b, L206::EVENT_NUMBER));
  release();
}

TEST_F(EmsRequests, LongTextsAreCutAndFiltersPassTheirEvents) {
  std::string lng(900, 'x');
  // One control byte and one byte above 127; both are expected as "~".
  lng[5] = '\x01';
  lng[6] = static_cast<char>(0xE9);
  ASSERT_EQ(0, log_event(lng, "OTHER", 3, 1));
  ASSERT_EQ(0, log_event("wanted", "TANDEM", 12, 2));
  node.write_file("vol/DATA/EMS/ONLY12", "INCLUDE SUBSYSTEM TANDEM.12\n");
  std::string b;
  ASSERT_EQ(5, call(380, request(380, "1970", "$0"), &b));
  // The 900 bytes are cut to 640 (5 + 2 + 633), and 316 + 640 = 956.
  EXPECT_EQ(956u, b.size());
  EXPECT_EQ(std::string(5, 'x') + "~~" + std::string(633, 'x'), b.substr(316));
  release();
  // Without a fresh context the 206 request would continue the 380 context instead of reading the
  // log from its start.
  g_new = true;
  ASSERT_EQ(5, call(206, request(206, "", "$0"), &b));
  // 363 + 640 = 1003: unlike 380, the 206 block is not raised to an even length.
  EXPECT_EQ(1003u, b.size());
  release();
  g_new = true;
  ASSERT_EQ(5, call(380, request(380, "", "$0", "$DATA.EMS.ONLY12"), &b));
  // The event of OTHER was logged first, so getting "wanted" in the first block shows that the
  // filter skipped it.
  EXPECT_EQ("wanted", rtrim(b.substr(316)));
  std::string none;
  EXPECT_EQ(4, call(380, b, &none, false));
  release();
}

TEST_F(EmsRequests, BadNamesAndCapsGetAnErrorReplyAndStopTheDistributor) {
  struct Case {
    int code;
    std::string collector, filter, text;
  } cases[] = {
      {206, "/etc/passwd", "", "Error accessing collector"},
      {206, "$KAVO", "", "Error accessing collector"},
      {380, "$0", "/etc/passwd", "Invalid file/device"},
      {380, "$0", "$DATA.NO.SUCH", "Error loading filter"},
  };
  for (const Case& c : cases) {
    g_new = true;
    std::string b;
    EXPECT_EQ(3, call(c.code, request(c.code, "", c.collector, c.filter), &b)) << c.collector << c.filter;
    EXPECT_EQ('2', b[HS_ERROR_INDICATOR]);
    EXPECT_NE(std::string::npos, b.find("EMS Distributor error")) << b.substr(113, 80);
    EXPECT_NE(std::string::npos, b.find(c.text)) << b.substr(113, 80);
    release();
  }
  EXPECT_EQ(4, g_starts);
  // One stop for each start, counted after release() has also run the cleanup for each case.
  EXPECT_EQ(4, g_stops);
  // Past a cap: the error reply and no distributor.
  g_new = true;
  // The refusal comes from the claim hook, and the unchanged start count below shows that it takes
  // effect before a distributor is started.
  g_refuse = ERRMSG_MAX_ENTITIES;
  std::string b;
  EXPECT_EQ(3, call(206, request(206, "", "$0"), &b));
  EXPECT_NE(std::string::npos, b.find("Maximum entities allowed has been exceeded"));
  EXPECT_EQ(4, g_starts);
}

TEST(EmsStartTime, LocalCivilDigitsAreSentAsGmt) {
  TestNode node;
  EMSDIST_STATE dist;
  // Static, so that the capture-free lambda can use it.
  static EMSDIST_STATE* d = &dist;
  KAVO_EMS_HOOKS h;
  h.exchange = [](KAVO_EMS_CONTEXT* c, int32_t n, int32_t) -> int16_t {
    EMSDIST_ANSWER(*d, c->spi, n, KAVO_EMS_SPI_LENGTH);
    return 0;
  };
  KAVO_EMS_SET_HOOKS(h);
  KAVO_EMS_CONTEXT c;
  KAVO_EMS_CONTEXT_EMS_INIT(&c);
  ASSERT_TRUE(KAVO_EMS_COLLECTORSETTIME(&c, "20240315103000", 14));
  int16_t f[8] = {2024, 3, 15, 10, 30, 0, 0, 0}, e = 0;
  int64_t local = COMPUTETIMESTAMP(f, &e);
  // The expected value goes through the same local-to-GMT conversion, so the test holds in
  // whatever time zone it runs.
  EXPECT_EQ(CONVERTTIMESTAMP(local, CT_LCT_TO_GMT, -1, &e), dist.start_time);
  ASSERT_TRUE(KAVO_EMS_COLLECTORSETTIME(&c, "2024031510", 10));
  // Ten digits end at the hour, so the start is 10:00, which is 30 * 60000000 microseconds before
  // 10:30.
  EXPECT_EQ(CONVERTTIMESTAMP(local - 30 * 60000000LL, CT_LCT_TO_GMT, -1, &e), dist.start_time);
  ASSERT_TRUE(KAVO_EMS_COLLECTORSETTIME(&c, "2024-03-15", 10));
  // Text with dashes is not taken as a time: the call still succeeds, but the start time is 0.
  EXPECT_EQ(0, dist.start_time);
  EMSDIST_CLOSE(dist);
  KAVO_EMS_RESET_HOOKS();
}

}  // namespace
