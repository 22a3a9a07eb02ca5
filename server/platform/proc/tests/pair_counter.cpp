// A process pair for tests: a counter held by the pair. The primary creates
// its backup in the next CPU, checkpoints the counter at every change and
// makes a new backup when the backup ends; the backup waits in CHECKMONITOR
// and, at the takeover, goes on from the checkpointed value. Data messages:
//   INC     adds one; the answer is the new value
//   GET     "<value> <takeovers> <last takeover reason> <pid>"
//   CHILD ms   creates an echo process ($SYSTEM.SYSTEM.ECHO) bound to this
//              process, waiting ms for the pair's adoption when it ends;
//              the answer is "<pid> <descriptor>"
//   ADOPT d    opens the process of descriptor d and watches its end; the
//              answer is "<open error> <watch error>"
//   ENDS       how many -101 of processes other than the pair's came
// A sender that has not opened this process (an opener of the old primary
// after a takeover) is answered with error 60 until it opens again.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/base/bigendian.h"
#include "platform/base/errors.h"
#include "platform/io/fileio.h"
#include "platform/proc/pair.h"
#include "platform/proc/proc.h"
#include "platform/proc/procinfo.h"
#include "platform/proc/registry.h"

namespace {

char g_counter[4];  // the checkpointed area 1, a big-endian int32
int g_takeovers = 0;
int16_t g_reason = 0;
int g_ends = 0;
std::vector<int16_t> g_adopted;  // opens kept

std::string create_child(int32_t wait_ms) {
  PLAT_PROC_SET_CHILDREN_END_WITH_ME(true);
  PLAT_PROC_SET_CHILDREN_WAIT_FOR_PAIR(wait_ms);
  int16_t h[10], detail = 0, dlen = 0;
  char desc[64];
  int16_t e = PROCESS_CREATE_("$SYSTEM.SYSTEM.ECHO", 19, nullptr, 0, nullptr, 0, nullptr, 0, -1, -1, h, &detail, 0,
                              nullptr, 0, desc, sizeof desc, &dlen);
  if (e != FEOK) return "error " + std::to_string(e) + " " + std::to_string(detail);
  char st[600];
  int sl = PLAT_BUILD_STARTUP_MSG(st, "$DATA.KAVO", "$HOME", "$HOME", "");
  PLAT_SEND_STARTUP_SEQUENCE(desc, dlen, st, sl, nullptr, nullptr, 0, nullptr, 0);
  int32_t pid = static_cast<int32_t>((static_cast<uint32_t>(static_cast<uint16_t>(h[3])) << 16) |
                                     static_cast<uint16_t>(h[4]));
  return std::to_string(pid) + " " + std::string(desc, static_cast<size_t>(dlen));
}

std::string adopt(const std::string& desc) {
  int16_t fn = -1, h[10];
  int16_t e = FILE_OPEN_(desc.data(), static_cast<int16_t>(desc.size()), &fn);
  if (e == FEOK) g_adopted.push_back(fn);
  int16_t w = FILENAME_TO_PROCESSHANDLE_(desc.data(), static_cast<int16_t>(desc.size()), h);
  if (w == FEOK) w = PLAT_PROC_WATCH_END(h);
  return std::to_string(e) + " " + std::to_string(w);
}

bool is_backup() {
  const int16_t attrs[] = {47, 62};
  int16_t vals[4] = {0, 0, 0, 0}, len = 0;
  if (PROCESS_GETINFOLIST_(-1, nullptr, nullptr, 0, nullptr, attrs, 2, vals, 4, &len) != PI_OK) return false;
  return be_get_i16(reinterpret_cast<char*>(vals), 2) != 0 && be_get_i16(reinterpret_cast<char*>(vals), 0) == 0;
}

void create_backup() {
  int16_t n = PI_CPU_COUNT();
  int16_t cpu = static_cast<int16_t>((PLAT_PROC_ME().cpu + 1) % n);
  for (int i = 0; i < n && !(PROCESSORSTATUS() & (0x8000 >> cpu)); ++i) cpu = static_cast<int16_t>((cpu + 1) % n);
  const std::string& prog = PLAT_PROC_ME().program;
  int16_t h[10], detail = 0, dlen = 0;
  char desc[64];
  if (PROCESS_CREATE_(prog.data(), static_cast<int16_t>(prog.size()), nullptr, 0, nullptr, 0, nullptr, 0, -1, cpu,
                      h, &detail, 3, nullptr, 0, desc, sizeof desc, &dlen) != FEOK) {
    std::fprintf(stderr, "pair-counter: no backup (detail %d)\n", detail);
    return;
  }
  char st[600];
  int sl = PLAT_BUILD_STARTUP_MSG(st, "$DATA.KAVO", "$HOME", "$HOME", "BACKUP");
  PLAT_SEND_STARTUP_SEQUENCE(desc, dlen, st, sl, nullptr, nullptr, 0, nullptr, 0);
  CHECKPOINTX(1);
}

}  // namespace

int main() {
  be_put_i32(g_counter, 0, 0);
  PLAT_CHECKPOINT_AREA(1, g_counter, sizeof g_counter);
  if (is_backup()) {
    g_reason = CHECKMONITOR();
    ++g_takeovers;
  }
  int16_t rcv = -1;
  if (FILE_OPEN_("$RECEIVE", 8, &rcv, 0, 0, 0, 8) != FEOK) return 1;
  create_backup();
  std::set<std::pair<std::string, int16_t>> openers;
  std::vector<char> buf(4096);
  for (;;) {
    int32_t n = 0;
    READUPDATEX(rcv, buf.data(), static_cast<int32_t>(buf.size()), &n);
    int16_t err = 0;
    FILE_GETINFO_(rcv, &err);
    int16_t info[17];
    FILE_GETRECEIVEINFO_(info);
    int16_t tag = info[2];
    std::string sender(reinterpret_cast<const char*>(info + 6), 20);
    if (err == FESYSMESS) {
      int16_t kind = n >= 2 ? be_get_i16(buf.data(), 0) : 0;
      if (kind == PLAT_MSG_OPEN) openers.insert({sender, info[3]});
      if (kind == PLAT_MSG_CLOSE) openers.erase({sender, info[3]});
      REPLYX(nullptr, 0, nullptr, tag);
      if (kind == PLAT_MSG_DELETION && n >= 22) {
        int16_t gone[10], me[10];
        for (int i = 0; i < 10; ++i) gone[i] = be_get_i16(buf.data(), 2 + 2 * static_cast<size_t>(i));
        PROCESSHANDLE_GETMINE_(me);
        if (PROCESSHANDLE_COMPARE_(me, gone) == 1) create_backup();
        else ++g_ends;
      }
      continue;
    }
    if (!openers.count({sender, info[3]})) {
      REPLYX(nullptr, 0, nullptr, tag, 60);
      continue;
    }
    std::string text(buf.data(), static_cast<size_t>(std::max(n, 0)));
    std::string answer;
    if (text == "INC") {
      be_put_i32(g_counter, 0, be_get_i32(g_counter, 0) + 1);
      CHECKPOINTX(1);
      answer = std::to_string(be_get_i32(g_counter, 0));
    } else if (text == "GET") {
      answer = std::to_string(be_get_i32(g_counter, 0)) + " " + std::to_string(g_takeovers) + " " +
               std::to_string(g_reason) + " " + std::to_string(getpid());
    } else if (text.rfind("CHILD ", 0) == 0) {
      answer = create_child(std::atoi(text.c_str() + 6));
    } else if (text.rfind("ADOPT ", 0) == 0) {
      answer = adopt(text.substr(6));
    } else if (text == "ENDS") {
      answer = std::to_string(g_ends);
    } else {
      answer = "?";
    }
    REPLYX(answer.data(), static_cast<int32_t>(answer.size()), nullptr, tag);
  }
}
