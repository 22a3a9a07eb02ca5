// kavo-echo: a process for tests. It answers every message on $RECEIVE:
// system messages with an empty reply, data with the data itself, except
//   ?LOG            the messages seen so far, one line each
//   ?STARTUP        the startup message's parameter text
//   ?PARAM NAME     the value of that PARAM
//   ?ASSIGN NAME    the file name of that ASSIGN
//   ?INFO           CPU, PIN, name, priority and nice value
//   ?HANG           no reply at all (the sender waits)
//   ?EXIT           an empty reply, then the process ends
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/base/bigendian.h"
#include "platform/base/errors.h"
#include "platform/io/fileio.h"
#include "platform/proc/proc.h"

namespace {

std::vector<std::string> g_log;

void reply(const std::string& s, int16_t tag) { REPLYX(s.data(), static_cast<int32_t>(s.size()), nullptr, tag); }

std::string smu(int16_t (*fn)(const char*, int16_t, char*, int16_t), const std::string& portion) {
  char b[1100];
  int16_t n = fn(portion.data(), static_cast<int16_t>(portion.size()), b, sizeof b);
  return n < 0 ? "(none " + std::to_string(n) + ")" : std::string(b, static_cast<size_t>(n));
}

}  // namespace

int main() {
  int16_t rcv = -1;
  if (FILE_OPEN_("$RECEIVE", 8, &rcv, 0, 0, 0, 8) != FEOK) {
    std::fprintf(stderr, "kavo-echo: cannot open $RECEIVE\n");
    return 1;
  }
  std::vector<char> buf(57344);
  for (;;) {
    int32_t n = 0;
    int16_t cc = READUPDATEX(rcv, buf.data(), static_cast<int32_t>(buf.size()), &n);
    int16_t err = 0;
    FILE_GETINFO_(rcv, &err);
    int16_t info[17];
    FILE_GETRECEIVEINFO_(info);
    int16_t tag = info[2];
    if (cc != PLAT_CCE && err != FESYSMESS) continue;
    if (err == FESYSMESS) {
      int16_t kind = n >= 2 ? be_get_i16(buf.data(), 0) : 0;
      std::string line = std::to_string(kind);
      if (kind == PLAT_MSG_OPEN && n >= 60) {
        uint16_t ql = be_get_u16(buf.data(), 36);
        int32_t uid = -1, pid = -1;
        PLAT_RECEIVE_PEER(&uid, &pid);
        line += " " + std::string(buf.data() + 60, std::min<size_t>(ql, static_cast<size_t>(n - 60))) + " UID " +
                std::to_string(uid) + " PID " + std::to_string(pid) + " FILE " + std::to_string(info[3]);
      } else if (kind == PLAT_MSG_CLOSE) {
        line += " FILE " + std::to_string(info[3]);
      }
      g_log.push_back(line);
      reply("", tag);
      continue;
    }
    std::string text(buf.data(), static_cast<size_t>(n));
    g_log.push_back("DATA " + text + " SYNC " +
                    std::to_string((static_cast<uint16_t>(info[4]) << 16) | static_cast<uint16_t>(info[5])));
    if (text == "?LOG") {
      std::string all;
      for (const auto& l : g_log) all += l + "\n";
      reply(all, tag);
    } else if (text == "?STARTUP") {
      reply(smu(SMU_STARTUP_GETTEXT_, "STRING"), tag);
    } else if (text.rfind("?PARAM ", 0) == 0) {
      reply(smu(SMU_PARAM_GETTEXT_, text.substr(7)), tag);
    } else if (text.rfind("?ASSIGN ", 0) == 0) {
      std::string name = text.substr(8);
      int16_t no = SMU_ASSIGN_CHECKNAME_(name.data(), static_cast<int16_t>(name.size()));
      char b[128];
      int16_t l = SMU_ASSIGN_GETTEXT_("TANDEMNAME", 10, no, b, sizeof b);
      reply(l < 0 ? "(none)" : std::string(b, static_cast<size_t>(l)), tag);
    } else if (text == "?INFO") {
      int16_t h[10], cpu = 0, prio = 0;
      int32_t pin = 0;
      char name[64];
      int16_t nl = 0;
      PROCESSHANDLE_GETMINE_(h);
      PROCESSHANDLE_DECOMPOSE_(h, &cpu, &pin, nullptr, name, sizeof name, &nl);
      PROCESS_GETINFO_(nullptr, nullptr, 0, nullptr, &prio);
      reply("CPU " + std::to_string(cpu) + " PIN " + std::to_string(pin) + " NAME " +
                std::string(name, static_cast<size_t>(nl)) + " PRIORITY " + std::to_string(prio) + " NICE " +
                std::to_string(getpriority(PRIO_PROCESS, 0)),
            tag);
    } else if (text == "?HANG") {
      // no reply
    } else if (text == "?EXIT") {
      reply("", tag);
      return 0;
    } else {
      reply(text, tag);
    }
  }
}
