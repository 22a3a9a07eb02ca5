// The general server in one process for its tests: a request as the client
// sends it, the blocks of a reply, test handlers on codes 204 to 211 (a
// stream, asking again, repetition, fixed and special return codes), the
// capture of the requests data distribution queues again, and the General
// fixture that runs a request through the dispatcher.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "collect/col_measure.h"
#include "collect/req_expand.h"
#include "core/core.h"
#include "core/core_cnf.h"
#include "core/core_collect.h"
#include "core/core_config.h"
#include "core/core_context.h"
#include "core/core_ddf.h"
#include "core/core_general.h"
#include "core/core_shared_open.h"
#include "core/core_tasks.h"
#include "wire/wire_header.h"
#include "wire/wire_pctrl.h"
#include "platform/files/fileinfo.h"
#include "platform/base/bigendian.h"
#include "runtime/lb_xmem.h"
#include "util/ut_measure.h"
#include "testing/node_fixture.h"

namespace generaltest {

inline int64_t g_now = 1000000000;
inline int64_t fake_clock() { return g_now; }

struct OUT {
  std::vector<std::string> main;
  std::vector<std::string> replies;
  std::vector<int16_t> tags;
};
inline OUT g_out;
inline void capture_reply(char* m, int32_t length, int16_t tag) {
  g_out.replies.emplace_back(m, static_cast<size_t>(length));
  g_out.tags.push_back(tag);
}
inline void capture_main(char* m, int32_t length) { g_out.main.emplace_back(m, static_cast<size_t>(length)); }

inline std::string request(int code, const char* mnr = "    ", char single = 'F', int length = 240) {
  std::string r(static_cast<size_t>(length), ' ');
  WIRE_NUM_OUT(r.data() + HS_MSG_LENGTH, 6, length);
  WIRE_NUM_OUT(r.data() + HS_MSG_NBR, 6, 44);
  WIRE_NUM_OUT(r.data() + HS_SUB_MSG_NBR, 6, code);
  WIRE_NUM_OUT(r.data() + HS_HEADER_LENGTH, 6, 200);
  r[HS_FLAG_SINGLE_RESPONSE] = single;
  std::memcpy(r.data() + HS_MAXIMUM_NBR_RESPONSES, mnr, 4);
  WIRE_NUM_OUT(r.data() + HS_RESEND_LENGTH, 6, length);
  return r;
}

struct BLOCK {
  std::string bytes;
  char aio() const { return bytes[HS_FLAG_AIO]; }
  char stream() const { return bytes[HS_FLAG_STREAM]; }
  char first() const { return bytes[HS_FLAG_FIRST_RESPONSE]; }
  char rep_used() const { return bytes[HS_FLAG_REPETITION_USED]; }
  std::string rep_length() const { return bytes.substr(HS_REPETITION_LENGTH, 5); }
  std::string mnr() const { return bytes.substr(HS_MAXIMUM_NBR_RESPONSES, 4); }
  std::string error_text() const { return bytes.substr(HS_ERROR_TEXT, 80); }
  char error() const { return bytes[HS_ERROR_INDICATOR]; }
};

// The blocks of a reply message, cut by their msg_length.
inline std::vector<BLOCK> blocks_of(const char* reply) {
  std::vector<BLOCK> out;
  int32_t n = PCTRL_MSG_DATA_LENGTH(reply);
  const char* d = PCTRL_MSG_DATA(reply);
  for (int32_t at = 0; at + 6 <= n;) {
    int32_t len = 0;
    if (!HEADER_STD_MSG_LENGTH(d + at, &len) || len <= 0) break;
    out.push_back({std::string(d + at, static_cast<size_t>(len))});
    at += len;
  }
  return out;
}

// --- test handlers ---------------------------------------------------------
// 204: a stream of `total` blocks of 1000 bytes, each returning 5 (the last 1).
inline int g_total = 100;
inline int16_t stream_handler(CONTEXT_CONTROL* gs, const char* rq, char* b, int16_t* len, int16_t* room) {
  void* work = nullptr;
  int16_t is_new = 0;
  if (!INIT_HEADER_RESPONSE_STD(gs, &work, 8, nullptr, &is_new, b, len, rq, gs->request_length, 1000, 240))
    return 1;
  int32_t* k = static_cast<int32_t*>(work);
  ++*k;
  WIRE_NUM_OUT(b + 240, 6, *k);
  *room = 1000;
  return *k < g_total ? 5 : 1;
}

// 205: one block per request; the client asks again (return code 2).
inline int16_t again_handler(CONTEXT_CONTROL* gs, const char* rq, char* b, int16_t* len, int16_t* room) {
  void* work = nullptr;
  int16_t is_new = 0;
  if (!INIT_HEADER_RESPONSE_STD(gs, &work, 8, nullptr, &is_new, b, len, rq, gs->request_length, 300, 240))
    return 1;
  int32_t* k = static_cast<int32_t*>(work);
  ++*k;
  WIRE_NUM_OUT(b + 240, 6, *k);
  return 2;
}

// 207: three blocks of 300 bytes; the second equal to the first up to byte
// g_differ_at (exclusive), then different.
inline int g_differ_at = 144;
inline int16_t repeat_handler(CONTEXT_CONTROL* gs, const char* rq, char* b, int16_t* len, int16_t* room) {
  void* work = nullptr;
  int16_t is_new = 0;
  if (!INIT_HEADER_RESPONSE_STD(gs, &work, 8, nullptr, &is_new, b, len, rq, gs->request_length, 300, 200))
    return 1;
  int32_t* k = static_cast<int32_t*>(work);
  ++*k;
  for (int i = 200; i < 300; ++i) b[i] = static_cast<char>('A' + i % 26);
  if (*k == 2) b[g_differ_at] = b[g_differ_at] == 'x' ? 'y' : 'x';
  *room = 300;
  return *k < 3 ? 5 : 1;
}

inline int16_t g_return_code = 0;
inline int16_t fixed_handler(CONTEXT_CONTROL* gs, const char* rq, char* b, int16_t* len, int16_t* room) {
  INIT_HEADER_RESPONSE_STD(b, len, rq, gs->request_length, 200, 200);
  return g_return_code;
}

// 210: writes nothing and returns 4. 211: one block (5), then the same.
inline int16_t four_handler(CONTEXT_CONTROL*, const char*, char*, int16_t* len, int16_t*) {
  *len = 0;
  return 4;
}
inline int16_t five_then_four_handler(CONTEXT_CONTROL* gs, const char* rq, char* b, int16_t* len, int16_t* room) {
  if (gs->first_block != -1) return four_handler(gs, rq, b, len, room);
  INIT_HEADER_RESPONSE_STD(b, len, rq, gs->request_length, 300, 200);
  *room = 300;
  return 5;
}

// The requests data distribution hands back to the server when a push
// wakes them, as the main process would queue them again.
inline std::vector<std::string> g_requeued;
inline void capture_requeue(DDF_ROOT*, char* m, int32_t length) {
  g_requeued.emplace_back(m, static_cast<size_t>(length));
  LB_XMEM_PUT(m);
}

struct General : ::testing::Test {
  TestNode node;
  CONTEXT_CONTROL gs{};
  DDF_ROOT root{};
  void SetUp() override {
    CONFIG_SET_DEFAULTS();
    SC_PUT16(SC_CLIENT_REP, 0);
    g_now = 1000000000;
    CONTEXT_CONTROL_SET_CLOCK(fake_clock);
    DDF_ROOT_INIT(&root, -1);
    S_INIT(&gs, &root);
    GS_SET_OUTPUT(capture_reply, capture_main);
    g_out = OUT{};
    GS_REGISTER_TEST(204, stream_handler);
    GS_REGISTER_TEST(205, again_handler);
    GS_REGISTER_TEST(207, repeat_handler);
    GS_REGISTER_TEST(208, fixed_handler);
    GS_REGISTER_TEST(209, fixed_handler, -1);
    GS_REGISTER_TEST(210, four_handler);
    GS_REGISTER_TEST(211, five_then_four_handler);
  }
  void TearDown() override {
    CONTEXT_CONTROL_SET_CLOCK(nullptr);
    GS_SET_OUTPUT(nullptr, nullptr);
  }
  // Runs one request (as the client sends it) through the dispatcher.
  std::vector<BLOCK> run(const std::string& rq, int64_t client = 77, char** keep = nullptr) {
    char* m = ALLOCATE_PCTRL_MSG();
    PCTRL_MSG_SET_I16(m, PM_TYPE, PCTRL_TYPE_GENERAL);
    PCTRL_MSG_SET_CLIENT_ID(m, client);
    PCTRL_MSG_SET_DATA(m, rq.data(), static_cast<int32_t>(rq.size()));
    auto* reply = static_cast<char*>(LB_XMEM_GET_TRANSIENT(GS_REPLY_SIZE));
    S_PROCESS_GS_CLIENT(&gs, m, reply);
    std::vector<BLOCK> b = blocks_of(reply);
    FREE_PCTRL_MSG(m);
    if (keep) *keep = reply;
    else LB_XMEM_PUT(reply);
    return b;
  }
  // The request the client sends again: the block's first resend_length bytes.
  static std::string resend(const BLOCK& b) {
    int32_t n = 0;
    HEADER_STD_RESEND_LENGTH(b.bytes.data(), &n);
    std::string r = b.bytes.substr(0, static_cast<size_t>(n));
    WIRE_NUM_OUT(r.data(), 6, n);
    return r;
  }
};

}  // namespace generaltest
