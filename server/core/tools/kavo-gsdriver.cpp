// kavo-gsdriver: stands in for the main process of the server in front of
// one general server. It reads a configuration file, starts JQKAVO as a
// "SERVER-GENERAL" child (which asks it for the configuration, message
// 1004, and for item counts, 1002), then sends the child the process-control
// messages of a script, one write-read each, and writes every reply's data
// (its reply blocks) to <outdir>/R<n>.bin. Replies the child sends on its own
// (message 1001) go to <outdir>/F<n>.bin. At the end it writes
// <outdir>/DONE and stops (the child stops with it). Like the main process
// it makes the missing history files of the configured levels.
//
// Startup text: <configuration file> <outdir> <script>
// Script lines:
//   SEND code [maximum_nbr_responses]   a new request of that code
//   AGAIN                               the last reply's last block, as the client re-sends it
//   DISCONNECT                          message type 12 for the client
//   ACTION a type key1 key2 data        KAVO_ACCESS_UT_ACTION on the configuration
//                                       database ("-" empty, "_" in key1 a blank);
//                                       R<n>.bin: the return code, the 200-byte
//                                       block, the record read
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "core/core.h"
#include "core/core_cnf.h"
#include "core/core_collect.h"
#include "core/core_receive.h"
#include "wire/wire_header.h"
#include "wire/wire_pctrl.h"
#include "platform/proc/proc.h"
#include "platform/time/time.h"
#include "runtime/lb_logmsg.h"
#include "runtime/lb_xmem.h"
#include "runtime/tds.h"

namespace {

std::string g_out;
int g_forwarded = 0;
int16_t g_queue = -1;

void write_file(const std::string& name, const char* data, int32_t n) {
  std::ofstream f(g_out + "/" + name, std::ios::binary);
  f.write(data, n);
}

// Takes what the child forwarded through this process's receive task.
void drain_forwarded(int32_t wait_cs) {
  for (;;) {
    TDS_ITASK_READ_PTR();
    int16_t q = g_queue;
    char* b = nullptr;
    int32_t n = 0;
    int16_t cc = TDS_AWAITIOX(&q, &b, &n, nullptr, wait_cs);
    if (cc != 0 || b == nullptr) return;
    write_file("F" + std::to_string(++g_forwarded) + ".bin", PCTRL_MSG_DATA(b), PCTRL_MSG_DATA_LENGTH(b));
    FREE_PCTRL_MSG(b);
  }
}

}  // namespace

void TDS_USER_MAIN() {
  char text[600];
  int16_t n = SMU_STARTUP_GETTEXT_("STRING", 6, text, sizeof text - 1);
  std::istringstream in(std::string(text, static_cast<size_t>(n > 0 ? n : 0)));
  std::string conf, script;
  in >> conf >> g_out >> script;
  CONFIG_SET_DEFAULTS();
  SETTINGS.run_mode = RUN_KAVO;
  INITIALIZE_GSTATS_SYSTEM();
  CONFIG_FILE_READ(conf.data(), static_cast<int16_t>(conf.size()));
  CONFIG_NORMALIZE_INTERVAL();
  CONFIG_NORMALIZE_REST();
  SC_PUT_TEXT(SC_PROGRAM_FILE, "$SYSTEM.SYSTEM.JQKAVO", 21, 47);
  SC_PUT64(SC_MAIN_START_TIME, JULIANTIMESTAMP());
  std::string db = SC_GET_TEXT(SC_CNF01DB);
  CNF01DB_CREATE(db.data(), static_cast<int16_t>(db.size()));
  // The history files of the enabled levels, made as the main process makes them.
  CORE_HISTORY_CONFIG_FROM_SERVER(true);
  TDS_ITASK_INIT(&g_queue, 100);
  CORE_REPLY_QUEUE_ADD(g_queue);
  TDS_TASK_START(TASK_RECEIVE, nullptr, 0, 0, 0, 0, 128000);
  TDS_STARTUP_MSG_WRITE({-1, -1, -1});
  int16_t h[10], dl = 0;
  char desc[64];
  if (CORE_CHILD_START("SERVER-GENERAL", -1, -1, h, desc, 50, &dl) != 0) {
    LB_LOGMSG(2, "GSDRIVER CHILD FAILED");
    PROCESS_STOP_();
  }
  std::string link = std::string(desc, static_cast<size_t>(dl)) + ".#KAVO";
  int16_t f = -1;
  for (int i = 0; i < 100 && f < 0; ++i) {
    if (TDS_FILE_OPEN(link.data(), static_cast<int16_t>(link.size()), &f) != 0) {
      f = -1;
      TDS_DELAY(10);
    }
  }
  int16_t cnf_file = -1, positioned = 0;
  std::ifstream lines(script);
  std::string line, last_block;
  int replies = 0;
  auto* m = static_cast<char*>(LB_XMEM_GET_TRANSIENT(PCTRL_BLOCK_SIZE));
  while (std::getline(lines, line)) {
    std::istringstream w(line);
    std::string word;
    w >> word;
    std::string rq;
    int16_t type = PCTRL_TYPE_GENERAL;
    if (word == "SEND") {
      int code = 0;
      std::string mnr = "    ";
      w >> code >> mnr;
      rq.assign(240, ' ');
      WIRE_NUM_OUT(rq.data(), 6, 240);
      WIRE_NUM_OUT(rq.data() + HS_MSG_NBR, 6, 44);
      WIRE_NUM_OUT(rq.data() + HS_SUB_MSG_NBR, 6, code);
      WIRE_NUM_OUT(rq.data() + HS_HEADER_LENGTH, 6, 200);
      rq[HS_FLAG_SINGLE_RESPONSE] = 'F';
      std::memcpy(rq.data() + HS_MAXIMUM_NBR_RESPONSES, mnr.data(), std::min<size_t>(mnr.size(), 4));
      WIRE_NUM_OUT(rq.data() + HS_RESEND_LENGTH, 6, 240);
    } else if (word == "AGAIN") {
      int32_t resend = 0;
      if (last_block.size() < 200 || !HEADER_STD_RESEND_LENGTH(last_block.data(), &resend)) continue;
      rq = last_block.substr(0, static_cast<size_t>(std::min<int32_t>(resend, static_cast<int32_t>(last_block.size()))));
      WIRE_NUM_OUT(rq.data(), 6, static_cast<int64_t>(rq.size()));
    } else if (word == "DISCONNECT") {
      type = PCTRL_TYPE_DISCONNECT;
    } else if (word == "ACTION") {
      // A record operation on the configuration database, in this process.
      std::string act, key1, key2, data;
      int type_number = 0;
      w >> act >> type_number >> key1 >> key2 >> data;
      for (std::string* t : {&key1, &key2, &data})
        if (*t == "-") t->clear();
      for (char& c : key1)
        if (c == '_') c = ' ';
      if (cnf_file < 0) TDS_FILE_OPEN(db.data(), static_cast<int16_t>(db.size()), &cnf_file);
      KAVO_UT_ACTION_ARGS a;
      a.action = act.empty() ? ' ' : act[0];
      a.type = static_cast<int16_t>(type_number);
      a.key1 = key1.data();
      a.key1_length = static_cast<int16_t>(key1.size());
      a.key2 = key2.data();
      a.key2_length = static_cast<int16_t>(key2.size());
      a.data = data.data();
      a.data_length = static_cast<int16_t>(data.size());
      std::string block(200, ' ');
      block[HS_ERROR_INDICATOR] = '0';
      std::string rec(CNF01_RECORD_MAX, '\0');
      int32_t rec_length = 0;
      int16_t rc = KAVO_ACCESS_UT_ACTION(block.data(), cnf_file, a, rec.data(), &rec_length, &positioned);
      std::string result = std::to_string(rc) + block + rec.substr(0, static_cast<size_t>(rec_length));
      write_file("R" + std::to_string(++replies) + ".bin", result.data(), static_cast<int32_t>(result.size()));
      continue;
    } else {
      continue;
    }
    INIT_PCTRL_MSG(m);
    PCTRL_MSG_SET_LOGON(m, nullptr);
    PCTRL_MSG_SET_I16(m, PM_TYPE, type);
    PCTRL_MSG_SET_I16(m, PM_REPLY_TASK, g_queue);
    PCTRL_MSG_SET_CLIENT_ID(m, 77);
    PCTRL_MSG_SET_DATA(m, rq.data(), static_cast<int32_t>(rq.size()));
    int32_t got = 0;
    TDS_WRITEREADX(f, m, PCTRL_MSG_TOTAL_LENGTH(m), PCTRL_REPLY_READ_COUNT, &got);
    int32_t data = got >= PCTRL_HEADER_LENGTH ? PCTRL_MSG_DATA_LENGTH(m) : 0;
    if (data > got - PCTRL_HEADER_LENGTH) data = got > PCTRL_HEADER_LENGTH ? got - PCTRL_HEADER_LENGTH : 0;
    write_file("R" + std::to_string(++replies) + ".bin", PCTRL_MSG_DATA(m), data);
    if (data >= 200) {
      int32_t at = PCTRL_MSG_REQUEST_OFFSET(m), len = 0;
      if (at >= 0 && at < data && HEADER_STD_MSG_LENGTH(PCTRL_MSG_DATA(m) + at, &len) && at + len <= data)
        last_block.assign(PCTRL_MSG_DATA(m) + at, static_cast<size_t>(len));
    }
    drain_forwarded(5);
  }
  drain_forwarded(50);
  write_file("DONE", "done", 4);
  PROCESS_STOP_();
}
