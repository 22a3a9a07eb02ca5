// The request dispatch: frames cut into requests, unserved and unhandled codes
// always answered, and header lengths normalised.
#include "wire/wire_dispatch.h"

#include "wire/tests/wire_test_util.h"
#include "wire/wire_errmsg.h"
#include "wire/wire_header.h"
#include "wire/wire_pctrl.h"
#include "platform/base/bigendian.h"
#include "util/ut_logon.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using namespace wiretest;

namespace {

// Copies of the table entry's fields and of the request bytes, so a test can look at them after
// the dispatch call has returned.
struct Queued {
  int16_t code;
  int16_t type;
  int8_t key;
  int8_t logon;
  std::string request;
};

// Everything the callbacks saw during one case. Tests clear it with rec = Recorder{}, which keeps
// the object's address, so route.user and g_rec stay valid between cases.
struct Recorder {
  std::vector<std::string> replies;     // reply data, in order
  std::vector<int64_t> reply_ids;
  std::vector<Queued> queued;
  std::vector<std::string> seen;        // requests as the direct handler saw them
  // False makes record_queue refuse requests, as if no server could be started for them.
  bool accept_queue = true;
};

// The direct handlers here ignore their first argument, so echo_handler finds the current test's
// recorder through this pointer. It is set only between SetUp and TearDown.
Recorder* g_rec = nullptr;

// The callback owns the block: it copies the data out first and then frees it. The total length
// has to be the header plus the data for each reply, whichever path built it.
void record_reply(WIRE_ROUTE* route, char* m) {
  auto* rec = static_cast<Recorder*>(route->user);
  rec->replies.emplace_back(PCTRL_MSG_DATA(m), PCTRL_MSG_DATA_LENGTH(m));
  rec->reply_ids.push_back(PCTRL_MSG_CLIENT_ID(m));
  EXPECT_EQ(PCTRL_MSG_TOTAL_LENGTH(m), PCTRL_HEADER_LENGTH + PCTRL_MSG_DATA_LENGTH(m));
  FREE_PCTRL_MSG(m);
}

// Returns -1 when the request is taken and 0 when it is refused; a refusal makes the dispatcher
// send the error reply itself. A refused request is not recorded.
int16_t record_queue(WIRE_ROUTE* route, const DISPATCH_ENTRY* e, const char* request, int32_t length) {
  auto* rec = static_cast<Recorder*>(route->user);
  if (!rec->accept_queue) return 0;
  rec->queued.push_back({e->code, e->pctrl_type, e->key, e->logon, std::string(request, length)});
  return -1;
}

// A direct handler that answers with a 300-byte block (N 240) and keeps the
// request it saw.
void echo_handler(void*, const char* request, int32_t length, char* reply, int16_t* reply_length) {
  g_rec->seen.emplace_back(request, length);
  // The last argument points at the final byte of the 300-byte block, index 299.
  INIT_HEADER_RESPONSE_STD(reply, reply_length, request, length, 300, 240, reply + 299);
}

// A reply length of 0 means the handler produced nothing, which the dispatcher must turn into an
// error reply.
void silent_handler(void*, const char*, int32_t, char*, int16_t* reply_length) { *reply_length = 0; }

// Binds echo_handler to 201 and 202 around each test. Handler bindings outlive the fixture object,
// so TearDown has to take them out again; a test that binds another code must unbind it itself.
class Dispatch : public ::testing::Test {
 protected:
  void SetUp() override {
    g_rec = &rec;
    route.startstop = nullptr;
    // Eight different bytes, so a client id that was cut short or had its bytes swapped would not
    // compare equal.
    route.client_id = 0x0102030405060708LL;
    route.own_queue = 1001;
    route.pctrl_queue = 1002;
    std::memset(&logon, ' ', sizeof logon);
    logon.valid = 0;
    route.logon = &logon;
    route.reply = record_reply;
    route.queue = record_queue;
    route.user = &rec;
    ASSERT_EQ(WIRE_SET_DIRECT_HANDLER(201, echo_handler), -1);
    ASSERT_EQ(WIRE_SET_DIRECT_HANDLER(202, echo_handler), -1);
  }
  void TearDown() override {
    WIRE_SET_DIRECT_HANDLER(201, nullptr);
    WIRE_SET_DIRECT_HANDLER(202, nullptr);
    g_rec = nullptr;
  }
  // Takes a frame body, that is, requests back to back without the six-digit frame length in
  // front. Tests of the framing call TCPIP_RECEIVED_BYTES instead.
  void deblock(const std::string& body) {
    PROCESS_CLIENT_REQUEST_DEBLOCK_R(&route, body.data(), static_cast<int32_t>(body.size()));
  }
  // What each reply is: "201" (a block of that code), "bare12", "full14:<code>".
  std::vector<std::string> outcomes() const {
    // Sorts replies by their bytes alone. Indicator '1' with code 000200 and a blank context is a
    // bare error that does not echo the request; indicator '2' is a full error that keeps the
    // request's code, giving for example "full:207:KAVO feature disabled". What remains counts as
    // a normal reply.
    std::vector<std::string> out;
    for (const std::string& r : rec.replies) {
      std::string code = r.substr(HS_SUB_MSG_NBR, 6);
      if (r.size() == 200 && r[HS_ERROR_INDICATOR] == '1' && code == "000200" &&
          r.substr(HS_REQUEST_CONTEXT, 20) == std::string(20, ' ')) {
        if (error_text(r) == "Element within a message has an invalid length") out.push_back("bare12");
        else if (error_text(r) == "The server did not recognize the request (msgnbr)") out.push_back("bare13");
        else if (error_text(r) == "The server did not recognize the request (submsgnbr)") out.push_back("bare14");
        else out.push_back("bare?" + error_text(r));
      } else if (r.size() == 200 && r[HS_ERROR_INDICATOR] == '2') {
        out.push_back("full:" + std::to_string(std::stoi(code)) + ":" + error_text(r));
      } else {
        // The conversion drops leading zeros, so "000201" becomes "201".
        out.push_back(std::to_string(std::stoi(code)));
      }
    }
    // Queued requests are listed after all replies, so the result shows the order within each
    // group but not between a reply and a queued request.
    for (const Queued& q : rec.queued) out.push_back("queued:" + std::to_string(q.code));
    return out;
  }

  Recorder rec;
  WIRE_ROUTE route{};
  LOGON_BLOCK logon;
};

// A message with a header of h bytes: the 200-byte header cut or extended
// with 'h' bytes, then data.
std::string with_header_length(int code, int h, const std::string& data) {
  std::string full = request(code, "", "HDR-TEST");
  std::string header = full.substr(0, 200);
  if (h < 200) header.resize(h);
  else header += std::string(h - 200, 'h');
  std::string m = header + data;
  // Both length fields are written last, over the finished message. With h 180 and 21 data bytes
  // they become 000201 and 000180.
  m.replace(0, 6, digits(static_cast<long>(m.size()), 6));
  m.replace(HS_HEADER_LENGTH, 6, digits(h, 6));
  return m;
}

const std::string kUnrecognised = "The server did not recognize the request (submsgnbr)";

}  // namespace

TEST_F(Dispatch, FrameBodiesAreCutIntoRequestsInOrder) {
  // A wrong message number or code leaves the length usable, so cutting goes on with the request
  // behind it. A wrong length does not tell where the next request starts, so the rest of the body
  // is dropped after one bare error: in the "length 10" case the good 202 behind it gets no reply.
  std::string bad_nbr = request(201);
  bad_nbr.replace(HS_MSG_NBR, 6, "000045");
  std::string bad_code = request(201);
  bad_code.replace(HS_SUB_MSG_NBR, 6, "00020X");
  struct Case {
    const char* name;
    std::string body;
    std::vector<std::string> expect;
  } cases[] = {
      {"empty body", "", {}},
      {"two requests", request(201) + request(202), {"201", "202"}},
      {"direct and queued", request(202) + request(217), {"202", "queued:217"}},
      {"second length not numeric", request(201) + "00x300" + std::string(300, ' '), {"201", "bare12"}},
      {"length 10 in the middle", request(201) + "000010abcd" + request(202), {"201", "bare12"}},
      {"length below 24", "000023" + std::string(17, ' '), {"bare12"}},
      {"length past the body", request(201) + "000500" + std::string(100, ' '), {"201", "bare12"}},
      {"five bytes left", request(201) + "00020", {"201", "bare12"}},
      {"msgnbr 45 then a good one", bad_nbr + request(202), {"bare13", "202"}},
      {"submsgnbr not numeric then a good one", bad_code + request(201), {"bare14", "201"}},
      {"header 300 in a message of 250", with_header_length(201, 300, "").substr(0, 250).replace(0, 6, "000250"),
       {"bare12"}},
      {"plain message under 200", request(201).substr(0, 150).replace(0, 6, "000150"), {"bare12"}},
  };
  for (const Case& c : cases) {
    rec = Recorder{};
    deblock(c.body);
    EXPECT_EQ(outcomes(), c.expect) << c.name;
    // Bare errors must carry the route's client id too, although their data says nothing about the
    // request.
    for (int64_t id : rec.reply_ids) { EXPECT_EQ(id, route.client_id) << c.name; }
  }
}

TEST_F(Dispatch, UnservedCodesGetTheFullErrorReply) {
  // A mix of gaps inside the table, such as 355, and codes past its end, from 384 up. Both kinds
  // must get the same reply.
  for (int code : {0, 100, 200, 260, 319, 355, 383 + 1, 399, 400, 413, 65535}) {
    rec = Recorder{};
    std::string req = request(code, "params", "CTX-" + std::to_string(code));
    deblock(req);
    ASSERT_EQ(rec.replies.size(), 1u) << code;
    const std::string& r = rec.replies[0];
    ASSERT_EQ(r.size(), 200u);
    // The request's own first 200 bytes, with the error fields.
    std::string expect = req.substr(0, 200);
    expect.replace(HS_MSG_LENGTH, 6, "000200");
    expect.replace(HS_RESEND_LENGTH, 6, "000200");
    expect[HS_FLAG_AIO] = '0';
    expect[HS_FLAG_STREAM] = '2';
    expect[HS_FLAG_FIRST_RESPONSE] = 'T';
    expect[HS_FLAG_REPETITION_USED] = 'F';
    expect[HS_ERROR_INDICATOR] = '2';
    expect.replace(HS_ERROR_TEXT, kUnrecognised.size(), kUnrecognised);
    // The end mark sits in the last byte of the 200-byte block.
    expect[199] = '<';
    EXPECT_EQ(r, expect) << code;
  }
}

TEST_F(Dispatch, ServedCodesWithoutHandlerOrServerAreAnsweredNeverSilent) {
  // A direct code with no handler bound.
  deblock(request(207));
  // A queued code with nobody to take it.
  rec.accept_queue = false;
  // A callback that refuses and a missing callback have to give the client the same error, so both
  // are tried.
  deblock(request(203));
  route.queue = nullptr;
  deblock(request(300));
  // A handler that writes nothing.
  WIRE_SET_DIRECT_HANDLER(204, silent_handler);
  deblock(request(204));
  // TearDown clears only 201 and 202, so this binding is removed here.
  WIRE_SET_DIRECT_HANDLER(204, nullptr);
  // The recorder was not cleared between the calls, so the four errors appear in the order the
  // requests were sent.
  EXPECT_EQ(outcomes(), (std::vector<std::string>{"full:207:KAVO feature disabled",
                                                  "full:203:KAVO tried to start a general server failed",
                                                  "full:300:KAVO tried to start a general server failed",
                                                  "full:204:Internal error - Unexpected otherwise"}));
}

// Whatever header length the client sends, the handler finds its data at offset 200. A 180-byte
// header is filled up with 20 blanks and a 220-byte one loses its last 20 bytes; with 21 data
// bytes, messages of 201 and 241 bytes both reach the handler as 221.
TEST_F(Dispatch, HeaderLengthsAreNormalisedTo200) {
  struct Case {
    int h;
    std::string header_tail;  // bytes h' .. 199 as the handler sees them
  } cases[] = {{180, std::string(20, ' ')}, {220, ""}, {200, ""}};
  for (const Case& c : cases) {
    rec = Recorder{};
    std::string data = "DATA-AT-200-and-more<";
    std::string m = with_header_length(201, c.h, data);
    deblock(m);
    ASSERT_EQ(rec.seen.size(), 1u) << c.h;
    const std::string& s = rec.seen[0];
    EXPECT_EQ(s.size(), 200 + data.size()) << c.h;
    EXPECT_EQ(field(s, HS_MSG_LENGTH, 6), digits(static_cast<long>(200 + data.size()), 6)) << c.h;
    EXPECT_EQ(field(s, HS_HEADER_LENGTH, 6), "000200") << c.h;
    EXPECT_EQ(s.substr(200), data) << c.h;
    EXPECT_EQ(field(s, HS_REQUEST_CONTEXT, 20), field(m, HS_REQUEST_CONTEXT, 20)) << c.h;
    if (c.h < 200) { EXPECT_EQ(s.substr(c.h, 200 - c.h), c.header_tail); }
    // Works because the context and the data are chosen without a small 'h', so a hit could only
    // come from the extra header bytes.
    EXPECT_EQ(s.find('h'), std::string::npos) << c.h;  // header bytes 200 .. h-1 are gone
    ASSERT_EQ(outcomes(), (std::vector<std::string>{"201"})) << c.h;
  }
}

// Blanks in the header length field are not an error: the handler gets the message byte for byte,
// with the blanks still in the field.
TEST_F(Dispatch, HeaderLengthNotNumericUsesTheMessageAsIs) {
  std::string m = request(201, std::string(30, 'z'));
  m.replace(HS_HEADER_LENGTH, 6, "      ");
  deblock(m);
  ASSERT_EQ(rec.seen.size(), 1u);
  EXPECT_EQ(rec.seen[0], m);
}

TEST_F(Dispatch, QueuedRequestsCarryTypeAndRoutingKey) {
  struct Case {
    int code;
    int16_t type;
    int8_t key;
    int8_t logon;
  } cases[] = {
      {217, 4, DISPATCH_KEY_K2, DISPATCH_LOGON_NONE},      {203, 4, DISPATCH_KEY_K1, DISPATCH_LOGON_NONE},
      {224, 4, DISPATCH_KEY_K3, DISPATCH_LOGON_NONE},      {227, 4, DISPATCH_KEY_K4, DISPATCH_LOGON_USER_ONLY},
      {231, 4, DISPATCH_KEY_K4, DISPATCH_LOGON_CHECK},     {265, 6, DISPATCH_KEY_K4, DISPATCH_LOGON_CHECK},
      {240, 6, DISPATCH_KEY_K3, DISPATCH_LOGON_NONE},      {242, 5, DISPATCH_KEY_NONE, DISPATCH_LOGON_NONE},
      {340, 5, DISPATCH_KEY_NONE, DISPATCH_LOGON_NONE},    {361, 5, DISPATCH_KEY_NONE, DISPATCH_LOGON_NONE},
      {380, 4, DISPATCH_KEY_K1, DISPATCH_LOGON_NONE},      {372, 4, DISPATCH_KEY_K4, DISPATCH_LOGON_CHECK},
  };
  for (const Case& c : cases) {
    rec = Recorder{};
    std::string req = request(c.code);
    deblock(req);
    ASSERT_EQ(rec.queued.size(), 1u) << c.code;
    // Queueing sends nothing to the client from here; the reply is left to whoever takes the
    // request.
    EXPECT_TRUE(rec.replies.empty()) << c.code;
    const Queued& q = rec.queued[0];
    EXPECT_EQ(q.type, c.type) << c.code;
    EXPECT_EQ(q.key, c.key) << c.code;
    EXPECT_EQ(q.logon, c.logon) << c.code;
    EXPECT_EQ(q.request, req) << c.code;
  }
}

TEST_F(Dispatch, KeyPartsByKeyForm) {
  std::string req = request(203, "", "THE-CONTEXT");
  char scratch[32];
  const char* parts[3];
  int32_t lengths[3];
  // Starts at a value the function does not give back in these cases, so the first check for 0
  // proves it was written.
  int16_t with_logon = 7;
  // Joins the parts by their lengths and not as C strings, because the binary code and client id
  // may contain zero bytes.
  auto key = [&](int code) {
    const DISPATCH_ENTRY* e = DISPATCH_LOOKUP(code);
    int16_t n = DISPATCH_KEY_PARTS(e, 0x1122334455667788LL, req.data(), scratch, parts, lengths, &with_logon);
    std::string k;
    for (int16_t i = 0; i < n; ++i) k.append(parts[i], lengths[i]);
    return k;
  };
  const std::string id("\x11\x22\x33\x44\x55\x66\x77\x88", 8);
  // K1 is the client id and the request context, without the code.
  EXPECT_EQ(key(203), id + field(req, HS_REQUEST_CONTEXT, 20));
  EXPECT_EQ(with_logon, 0);
  // K2 is the code alone as two big-endian bytes: 217 is 0x00D9. The explicit length keeps the
  // leading zero byte in the string.
  EXPECT_EQ(key(217), std::string("\x00\xd9", 2));
  // K3 puts the code before the client id. K4, checked next with 231, has the same parts but also
  // sets with_logon to -1.
  EXPECT_EQ(key(224), std::string("\x00\xe0", 2) + id);
  EXPECT_EQ(key(231), std::string("\x00\xe7", 2) + id);
  EXPECT_EQ(with_logon, -1);
  // A code without a key gives no parts, and with_logon must go back to 0 after the -1 left by
  // 231.
  EXPECT_EQ(key(340), "");
  EXPECT_EQ(with_logon, 0);
}

TEST_F(Dispatch, ReceivedBytesAreCutIntoFramesWhateverTheirChunks) {
  std::string stream = frame("") + frame(request(201)) + frame(request(202) + request(201)) + frame(request(9999));
  std::vector<char> buffer(WIRE_FRAME_MAX);
  int32_t buffered = 0;
  // One byte at a time: every frame is seen once, in order.
  for (char c : stream) {
    buffer[buffered++] = c;
    // Must stay 0 through the whole stream, including the frame with code 9999: an unserved code
    // gets an error reply but does not end the connection.
    ASSERT_EQ(TCPIP_RECEIVED_BYTES(&route, buffer.data(), &buffered), 0);
  }
  // The last frame waits for one more byte after it only if it is the
  // 6-byte empty one; here everything is answered.
  EXPECT_EQ(outcomes(), (std::vector<std::string>{"201", "202", "201", "full:9999:" + kUnrecognised}));
  EXPECT_EQ(buffered, 0);
}

TEST_F(Dispatch, BrokenFrameLengthsEndTheConnectionWithoutDispatch) {
  // The frame length counts its own six digits, so 000005 is too small, and 030007 is one above
  // the largest frame. The last value is not numeric.
  for (std::string head : {"000000", "000005", "030007", "00001x"}) {
    rec = Recorder{};
    std::string bytes = head + request(201);
    std::vector<char> buffer(bytes.begin(), bytes.end());
    // The function gets no buffer size, so the tests hand it one of the full WIRE_FRAME_MAX.
    buffer.resize(WIRE_FRAME_MAX);
    int32_t buffered = static_cast<int32_t>(bytes.size());
    EXPECT_EQ(TCPIP_RECEIVED_BYTES(&route, buffer.data(), &buffered), -1) << head;
    // Unlike a bad request inside a frame, a bad frame length is not answered at all.
    EXPECT_TRUE(rec.replies.empty()) << head;
  }
}

TEST_F(Dispatch, AFrameWithARefusedRequestEndsTheConnectionAndNothingAfterItIsLookedAt) {
  std::string bad = request(201);
  bad.replace(6, 6, "000045");
  std::string bytes = frame(request(202) + bad) + frame(request(201));
  std::vector<char> buffer(bytes.begin(), bytes.end());
  buffer.resize(WIRE_FRAME_MAX);
  int32_t buffered = static_cast<int32_t>(bytes.size());
  // The frame is still worked through, so 202 gets its reply and the bad request its bare error,
  // and only then does -1 end the connection. The good 201 in the second frame gives no third
  // outcome.
  EXPECT_EQ(TCPIP_RECEIVED_BYTES(&route, buffer.data(), &buffered), -1);
  ASSERT_EQ(outcomes().size(), 2u);
  EXPECT_EQ(outcomes()[0], "202");
  EXPECT_EQ(outcomes()[1].substr(0, 4), "bare");
}

TEST_F(Dispatch, LargestFrameIsAccepted) {
  // 30006 with 30000 body bytes: one request of 30000 bytes.
  std::string req = request(201, std::string(30000 - 201, 'b'));
  ASSERT_EQ(req.size(), 30000u);
  std::string bytes = frame(req);
  ASSERT_EQ(bytes.substr(0, 6), "030006");
  std::vector<char> buffer(bytes.begin(), bytes.end());
  int32_t buffered = static_cast<int32_t>(bytes.size());
  EXPECT_EQ(TCPIP_RECEIVED_BYTES(&route, buffer.data(), &buffered), 0);
  EXPECT_EQ(outcomes(), (std::vector<std::string>{"201"}));
  ASSERT_EQ(rec.seen.size(), 1u);
  EXPECT_EQ(rec.seen[0].size(), 30000u);
}

TEST_F(Dispatch, EmptyFrameIsHandledWhenTheNextByteArrives) {
  std::vector<char> buffer(WIRE_FRAME_MAX);
  std::memcpy(buffer.data(), "000006", 6);
  int32_t buffered = 6;
  EXPECT_EQ(TCPIP_RECEIVED_BYTES(&route, buffer.data(), &buffered), 0);
  // With just the six length digits there, the empty frame stays in the buffer and the call still
  // reports success.
  EXPECT_EQ(buffered, 6);
  buffer[6] = '0';
  buffered = 7;
  EXPECT_EQ(TCPIP_RECEIVED_BYTES(&route, buffer.data(), &buffered), 0);
  // Seven bytes less the six of the empty frame leave one, moved down to the start of the buffer.
  EXPECT_EQ(buffered, 1);  // the next frame's first byte stays
  EXPECT_EQ(buffer[0], '0');
  EXPECT_TRUE(rec.replies.empty());
}

TEST(DispatchTable, SpotChecks) {
  struct Case {
    int code;
    int8_t run;
    int16_t type;
    int8_t key;
    int8_t logon;
    int16_t block;
    int16_t n;
    const char* handler;
  } cases[] = {
      {1, DISPATCH_DIRECT, 0, 0, 0, 424, -1, "KAVO_SYSTEM_INFO_V16_CMD"},
      {17, DISPATCH_DIRECT, 0, 0, 0, 200, -1, "KAVO_PROBE_V16_CMD"},
      {201, DISPATCH_DIRECT, 0, 0, 0, 786, 240, "KAVO_SYSTEM_INFO_CMD"},
      {205, DISPATCH_DIRECT, 0, 0, 0, 21706, 240, "KAVO_PROCESS_STARTSTOP_CMD"},
      {203, DISPATCH_QUEUED, 4, DISPATCH_KEY_K1, 0, 8976, 258, "KAVO_PROCESS_DETAIL_CMD"},
      {217, DISPATCH_QUEUED, 4, DISPATCH_KEY_K2, 0, 2310, 409, "KAVO_PSTATUS_CMD"},
      {227, DISPATCH_QUEUED, 4, DISPATCH_KEY_K4, DISPATCH_LOGON_USER_ONLY, 636, 302, "KAVO_SPOOL_STATUS_JOB_CMD"},
      {230, DISPATCH_QUEUED, 4, DISPATCH_KEY_K4, DISPATCH_LOGON_CHECK, 301, 253, "KAVO_SPOOL_DISP_JOB_CMD"},
      {240, DISPATCH_QUEUED, 6, DISPATCH_KEY_K3, 0, 582, 560, "KAVO_LOGON_CMD"},
      {241, DISPATCH_DIRECT, 0, 0, 0, 314, 240, "KAVO_HIST_DB_ENM_CMD"},
      {242, DISPATCH_QUEUED, 5, DISPATCH_KEY_NONE, 0, 346, 240, "KAVO_HIST_REQ_ENM_CMD"},
      {265, DISPATCH_QUEUED, 6, DISPATCH_KEY_K4, DISPATCH_LOGON_CHECK, 562, 560, "KAVO_PROCESS_ALTER_CMD"},
      {300, DISPATCH_QUEUED, 4, DISPATCH_KEY_K2, 0, 6344, 240, "KAVO_CONFIG_1_CMD"},
      {308, DISPATCH_QUEUED, 4, DISPATCH_KEY_K3, 0, 402, 200, "KAVO_LIST_SQLMP_CATALOG_CMD"},
      {326, DISPATCH_DIRECT, 0, 0, 0, 294, 201, "KAVO_LIST_NAMES_CMD"},
      {327, DISPATCH_QUEUED, 4, DISPATCH_KEY_K2, 0, 1610, 250, "KAVO_HIST_OSSNS_CMD"},
      {330, DISPATCH_DIRECT, 0, 0, 0, 9426, 242, "KAVO_OSSCPU_CMD"},
      {349, DISPATCH_QUEUED, 5, DISPATCH_KEY_NONE, 0, 2258, 240, "DDF_COMMON_CMD"},
      {381, DISPATCH_DIRECT, 0, 0, 0, 22214, 247, "KAVO_TOP_PROCESS_INFO2_CMD"},
      {382, DISPATCH_DIRECT, 0, 0, 0, 246, 200, "KAVO_TEST_FATAL_ERROR_CMD"},
      {383, DISPATCH_QUEUED, 4, DISPATCH_KEY_K3, 0, 374, 200, "KAVO_LIST_SUBVOL_CMD"},
  };
  // The handler column is compared as text: the table holds names, while the functions are bound
  // separately. The resend length n is -1 for the two old codes, 1 and 17.
  for (const Case& c : cases) {
    const DISPATCH_ENTRY* e = DISPATCH_LOOKUP(c.code);
    ASSERT_NE(e, nullptr) << c.code;
    EXPECT_EQ(e->code, c.code);
    EXPECT_EQ(e->run, c.run) << c.code;
    EXPECT_EQ(e->key, c.key) << c.code;
    EXPECT_EQ(e->logon, c.logon) << c.code;
    EXPECT_EQ(e->block_length, c.block) << c.code;
    EXPECT_EQ(e->resend_length, c.n) << c.code;
    EXPECT_STREQ(e->handler, c.handler) << c.code;
    // The type matters only for queued codes; the 0 in the direct rows is a filler and is not
    // compared.
    if (c.run == DISPATCH_QUEUED) { EXPECT_EQ(e->pctrl_type, c.type) << c.code; }
  }
  // The Expand codes and their data-distribution entities.
  struct Ddf {
    int code, entity;
  } ddf[] = {{340, 1}, {341, 9}, {342, 6}, {343, 7}, {344, 8}, {345, 3}, {346, 5}, {347, 10},
             {348, 14}, {349, 2}, {350, 11}, {354, 11}, {356, 12}, {360, 12}, {361, 13}, {362, 12}};
  // Codes may share an entity: 350 and 354 both use 11, and 356, 360 and 362 use 12.
  for (const Ddf& d : ddf) { EXPECT_EQ(DISPATCH_LOOKUP(d.code)->ddf_entity, d.entity) << d.code; }
  // Variable-length replies.
  for (int code : {230, 301, 302, 306, 380}) { EXPECT_EQ(DISPATCH_LOOKUP(code)->variable, -1) << code; }
  // Not served.
  for (int code : {0, 3, 100, 200, 211, 248, 260, 264, 319, 331, 355, 363, 369, 373}) {
    EXPECT_EQ(DISPATCH_SERVED(code), 0) << code;
    EXPECT_EQ(DISPATCH_LOOKUP(code)->handler, nullptr) << code;
  }
  EXPECT_EQ(DISPATCH_LOOKUP(384), nullptr);
  EXPECT_EQ(DISPATCH_LOOKUP(-1), nullptr);
  EXPECT_STREQ(DISPATCH_LOOKUP(202)->name, "cpu_entity");
  EXPECT_EQ(DISPATCH_LOOKUP(355)->name, nullptr);
  EXPECT_STREQ(DISPATCH_LOOKUP(263)->name, "access_monitor_times");
  // Counts by where they run, and every served code has a block length.
  int direct = 0, queued = 0;
  for (int code = 0; code < 384; ++code) {
    const DISPATCH_ENTRY* e = DISPATCH_LOOKUP(code);
    if (e->run == DISPATCH_DIRECT) ++direct;
    if (e->run == DISPATCH_QUEUED) ++queued;
    // A reply starts with a 200-byte header, so a smaller block could not hold even an error.
    if (e->run != DISPATCH_NOT_SERVED) { EXPECT_GE(e->block_length, 200) << code; }
  }
  // Together 105 served codes. Adding, removing or moving a code between the two kinds means
  // changing these totals.
  EXPECT_EQ(direct, 20);
  EXPECT_EQ(queued, 85);
  // Only direct codes take a handler.
  EXPECT_EQ(WIRE_SET_DIRECT_HANDLER(217, echo_handler), 0);
  EXPECT_EQ(WIRE_SET_DIRECT_HANDLER(355, echo_handler), 0);
}
