// kavo-psfpeer: a small family of processes on the core's publish/subscribe
// routines, for the integration test. Startup text:
//   MASTER SUBFIRST|PUBFIRST topic text   the broker; starts a subscriber
//                                          and a publisher as its children
//   SUB topic                              subscribes; writes "VALUE topic
//                                          text" on the home terminal
//   PUB topic text                         publishes the text
//   MASTER STEPS topic                     as SUBFIRST, with the children below
//   PUB-STEPS topic                        publishes "hello", 20 s later a
//                                          5000-byte value, 40 s "third", 120 s
//                                          "fourth" (node time)
//   SUB-STEPS topic                        subscribes; when the long value has
//                                          come writes "SECOND same|moved n";
//                                          then holds the whole process 60 s
//                                          (its receive answers nobody, so the
//                                          send of "third" times out); writes
//                                          "FOURTH yes" when "fourth" arrives
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>

#include "core/core.h"
#include "core/core_psf.h"
#include "core/core_receive.h"
#include "platform/io/fileio.h"
#include "platform/proc/proc.h"
#include "runtime/lb_logmsg.h"

namespace {

void common(int16_t mode) {
  CONFIG_SET_DEFAULTS();
  SETTINGS.run_mode = mode;
  INITIALIZE_GSTATS_SYSTEM();
  char out[64];
  int16_t n = SMU_STARTUP_GETTEXT_("OUT", 3, out, 47);
  std::string link = std::string(out, static_cast<size_t>(n > 0 ? n : 0)) + ".#KAVO";
  SETTINGS.main_link_len = static_cast<int16_t>(link.size());
  std::memcpy(SETTINGS.main_link, link.data(), link.size());
  PSF_MASTER_QUEUE = PSF_PUBLISH_QUEUE = PSF_SUBSCRIBE_QUEUE = -1;
  TDS_TASK_START(TASK_PSF_MASTER, &PSF_MASTER_QUEUE, 100);
  TDS_TASK_START(TASK_PSF_PUBLISH, &PSF_PUBLISH_QUEUE, 100);
  TDS_TASK_START(TASK_PSF_SUBSCRIBE, &PSF_SUBSCRIBE_QUEUE, 100);
}

[[noreturn]] void rest() {
  for (;;) TDS_TASK_SUSPEND("REST", 4);
}

}  // namespace

void TDS_USER_MAIN() {
  char text[600];
  int16_t n = SMU_STARTUP_GETTEXT_("STRING", 6, text, sizeof text - 1);
  std::string s(text, static_cast<size_t>(n > 0 ? n : 0));
  std::istringstream in(s);
  std::string word, order, value;
  int32_t topic = 0;
  in >> word;
  if (word == "MASTER") {
    in >> order >> topic >> value;
    common(RUN_KAVO);
    char pf[64];
    int16_t pl = 0;
    PROCESS_GETINFO_(nullptr, nullptr, 0, nullptr, nullptr, nullptr, nullptr, 0, nullptr, nullptr, nullptr, nullptr,
                     nullptr, nullptr, pf, 47, &pl);
    SC_PUT_TEXT(SC_PROGRAM_FILE, pf, pl, 47);
    TDS_TASK_START(TASK_RECEIVE, nullptr, 0, 0, 0, 0, 128000);
    TDS_STARTUP_MSG_WRITE({-1, -1, -1});
    bool steps = order == "STEPS";
    std::string sub = (steps ? "SUB-STEPS " : "SUB ") + std::to_string(topic);
    std::string pub = (steps ? "PUB-STEPS " : "PUB ") + std::to_string(topic) + " " + value;
    int16_t h[10];
    const std::string& first = order == "PUBFIRST" ? pub : sub;
    const std::string& second = order == "PUBFIRST" ? sub : pub;
    if (CORE_CHILD_START(first.c_str(), -1, -1, h) != 0) std::exit(3);
    TDS_DELAY(100);
    if (CORE_CHILD_START(second.c_str(), -1, -1, h) != 0) std::exit(3);
    LB_LOGMSG(2, "MASTER READY");
    rest();
  }
  if (word == "PUB-STEPS") {
    in >> topic;
    common(RUN_COLLECTOR_CPU);
    TDS_TASK_START(TASK_RECEIVE_COLLECTOR_CPU, nullptr, 0, 0, 0, 0, 128000);
    PSF_PUBLISH(topic, "hello", 5);
    TDS_DELAY(2000);
    std::string big(5000, 'L');
    PSF_PUBLISH(topic, big.data(), static_cast<int16_t>(big.size()));
    TDS_DELAY(2000);
    PSF_PUBLISH(topic, "third", 5);
    TDS_DELAY(8000);
    PSF_PUBLISH(topic, "fourth", 6);
    rest();
  }
  if (word == "SUB-STEPS") {
    in >> topic;
    common(RUN_COLLECTOR_CPU);
    TDS_TASK_START(TASK_RECEIVE_COLLECTOR_CPU, nullptr, 0, 0, 0, 0, 128000);
    const char* first = nullptr;
    const char* v = nullptr;
    int16_t len = 0;
    PSF_SUBSCRIBE(topic, &first, &len);
    LB_LOGMSG(2, ("VALUE " + std::to_string(topic) + " " + std::string(first, static_cast<size_t>(len))).c_str());
    // The value is updated in place: a later look gives the same address.
    for (int i = 0; i < 3000 && len != 5000; ++i) {
      TDS_DELAY(10);
      PSF_SUBSCRIBE(topic, &v, &len);
    }
    LB_LOGMSG(2, ("SECOND " + std::string(v == first ? "same " : "moved ") + std::to_string(len)).c_str());
    DELAY(6000);
    for (int i = 0; i < 6000; ++i) {
      PSF_SUBSCRIBE(topic, &v, &len);
      if (std::string(v, static_cast<size_t>(len)) == "fourth") {
        LB_LOGMSG(2, "FOURTH yes");
        break;
      }
      TDS_DELAY(10);
    }
    rest();
  }
  if (word == "SUB" || word == "PUB") {
    in >> topic;
    std::getline(in, value);
    if (!value.empty() && value[0] == ' ') value.erase(0, 1);
    common(RUN_COLLECTOR_CPU);
    TDS_TASK_START(TASK_RECEIVE_COLLECTOR_CPU, nullptr, 0, 0, 0, 0, 128000);
    if (word == "PUB") {
      PSF_PUBLISH(topic, value.data(), static_cast<int16_t>(value.size()));
      rest();
    }
    const char* v = nullptr;
    int16_t len = 0;
    PSF_SUBSCRIBE(topic, &v, &len);
    std::string line = "VALUE " + std::to_string(topic) + " " + std::string(v, static_cast<size_t>(len));
    LB_LOGMSG(2, line.c_str());
    rest();
  }
  std::exit(2);
}
