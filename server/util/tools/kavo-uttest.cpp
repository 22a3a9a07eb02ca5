// The utilities' test program on the task runtime: runs one scenario named by
// its first argument and prints "key value" lines.
//   socket PORT   UT_SOCKET_OPEN on $ZTC0, then a connect to 127.0.0.1:PORT
//                 through the task runtime; the keep-alive timer of the
//                 connection as Linux shows it (/proc/net/tcp, 2 = keep-alive)
//   histdb        the display record of a history database with two records
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/base/bigendian.h"
#include "platform/net/socket.h"
#include "runtime/tds.h"
#include "platform/files/fileinfo.h"
#include "platform/io/fileio.h"
#include "util/ut_field.h"
#include "util/ut_fileinfo.h"
#include "util/ut_service.h"

namespace {

void out(const char* key, const std::string& v) { std::printf("%s %s\n", key, v.c_str()); }

// The timer column ("tr") of the connection whose local port is given.
std::string keepalive_timer(uint16_t port) {
  std::ifstream in("/proc/net/tcp");
  std::string line;
  // The first line of the table holds the column titles.
  std::getline(in, line);
  char want[8];
  // The table shows ports as four upper-case hex digits after a colon, so port 8080 is looked for
  // as ":1F90".
  std::snprintf(want, sizeof want, ":%04X", port);
  while (std::getline(in, line)) {
    std::istringstream ls(line);
    std::string slot, local, remote, state, queues, timer;
    ls >> slot >> local >> remote >> state >> queues >> timer;
    // Only the end of the local address is compared, so the IP part does not matter. State 01 is
    // an established connection, which passes over a listener on the same port.
    if (local.size() >= 5 && local.substr(local.size() - 5) == want && state == "01")
      return timer.substr(0, timer.find(':'));
  }
  return "none";
}

// Runs the steps in order and ends the process itself, so it never returns to the caller.
void socket_scenario(int port) {
  TDS_TASK_START(TDS_TASK_RECEIVE_THROWAWAY);
  int16_t s = 0;
  // The bad name goes first, while s is still 0, so the printed pair shows both the error and what
  // the call left in s.
  int16_t bad = UT_SOCKET_OPEN("no good", &s);
  out("bad_name", std::to_string(bad) + " " + std::to_string(s));
  int16_t err = UT_SOCKET_OPEN("$ZTC0", &s);
  out("error", std::to_string(err));
  int16_t type_info[5] = {};
  out("registered", TDS_FILE_GETINFO(s, nullptr, nullptr, 0, nullptr, type_info) == 0 ? "yes" : "no");
  out("device", std::to_string(type_info[0]));
  char sa[PLAT_SOCKADDR_LEN];
  PLAT_SOCKADDR_MAKE(sa, static_cast<uint16_t>(port), 0x7F000001);
  // This only starts the connect. The wait below completes it, and its result is printed.
  connect_nw(s, sa, PLAT_SOCKADDR_LEN);
  // The wait takes a pointer it may write through, so it gets a copy and s keeps the socket for
  // the later calls.
  int16_t f = s;
  out("connect_cc", std::to_string(TDS_AWAITIOX(&f)));
  char me[PLAT_SOCKADDR_LEN];
  int len = PLAT_SOCKADDR_LEN;
  // The address arrives with the completion, so me may be read only after the second wait.
  getsockname_nw(s, me, &len);
  f = s;
  TDS_AWAITIOX(&f);
  // The local port is a big-endian number at offset 2 of the address. The lookup has to come
  // before the close, while the connection is still in the table.
  out("keepalive_timer", keepalive_timer(be_get_u16(reinterpret_cast<uint8_t*>(me), 2)));
  TDS_FILE_CLOSE(&s);
  std::fflush(stdout);
  std::exit(0);
}

// A history record: int16 kind, the 14-digit GMT time, two bytes, data.
std::string history_record(int16_t kind, const char* time14) {
  // The record stays 40 bytes long only if time14 has exactly 14 characters. Kind 2 gives the
  // leading bytes 00 02, and the bytes from 18 on keep the filler 'd'.
  std::string r(40, 'd');
  r[0] = static_cast<char>(kind >> 8);
  r[1] = static_cast<char>(kind & 0xFF);
  r.replace(2, 14, time14);
  r[16] = r[17] = 0;
  return r;
}

void histdb_scenario() {
  TDS_TASK_START(TDS_TASK_RECEIVE_THROWAWAY);
  const char* name = "$DATA.HIST.HST01DB";
  int16_t len = static_cast<int16_t>(std::strlen(name));
  FILE_CREATE_(name, len, 0, 1200, 1200, 48, 3, 0, 4000, 4096, 18, 0);
  int16_t f = -1;
  FILE_OPEN_(name, len, &f);
  // The length is given because the text starts with zero bytes, which would otherwise end it at
  // once. The literal is split so that the hex escape does not swallow the digits "03" after it.
  std::string version("\0\0\0\x0a" "03.000", 10);
  version.resize(18, '\0');
  WRITEX(f, version.data(), 18);
  // The kind 2 record has the earliest time and is written last, so the printed first and last
  // times show whether it was taken into account.
  for (const std::string& r : {history_record(1, "20240131120000"), history_record(1, "20240201083015"),
                               history_record(2, "20230101000000")})
    WRITEX(f, r.data(), static_cast<int32_t>(r.size()));
  // Closed before the display record is built, so that step works on a finished file.
  FILE_CLOSE_(f);
  UT_HISTORY_DB_ENTRY e;
  e.enabled = -1;
  std::memcpy(e.name, name, static_cast<size_t>(len));
  e.name_length = len;
  e.dump_interval = 300000000;
  e.delete_age = 86400000000LL * 30;
  char rec[UT_CONFIG1_FILE_INFO_LENGTH];
  // The filler makes any position that is not written visible in the output.
  std::memset(rec, '#', sizeof rec);
  UT_SET_KAVO_CONFIG1_FILE_INFO(e, rec);
  // Cuts a field out by position. The fields below follow each other without gaps, from the name
  // at 0 to the last one ending at 187.
  auto part = [&](int at, int n) { return std::string(rec + at, static_cast<size_t>(n)); };
  out("name", "[" + part(0, 47) + "]");
  out("max_mb", part(47, 10));
  out("alloc_mb", part(57, 10));
  char want[30];
  // Blanks go in first because all 30 bytes are compared, so the record's field must be
  // blank-padded in the same way.
  std::memset(want, ' ', sizeof want);
  UT_FORMAT_INTERVAL(e.dump_interval, 1, want, 30);
  out("dump_ok", part(67, 30) == std::string(want, 30) ? "yes" : "no");
  std::memset(want, ' ', sizeof want);
  UT_FORMAT_INTERVAL(e.delete_age, 2, want, 30);
  out("delete_ok", part(97, 30) == std::string(want, 30) ? "yes" : "no");
  out("first", part(127, 20));
  out("last", part(147, 20));
  out("max_ext", part(167, 10));
  out("alloc_ext", part(177, 10));
  UT_HISTORY_DB_ENTRY off = e;
  // Only the enabled flag differs from the entry above, so an untouched record can be due to
  // nothing else.
  off.enabled = 0;
  char untouched[UT_CONFIG1_FILE_INFO_LENGTH];
  std::memset(untouched, '#', sizeof untouched);
  UT_SET_KAVO_CONFIG1_FILE_INFO(off, untouched);
  out("disabled_untouched", std::string(untouched, sizeof untouched) == std::string(sizeof untouched, '#') ? "yes" : "no");
  std::fflush(stdout);
  std::exit(0);
}

}  // namespace

void TDS_USER_MAIN() {
  std::string s = TDS_MAIN_ARGC > 1 ? TDS_MAIN_ARGV[1] : "";
  // A scenario exits by itself. The usage text is reached for an unknown name, no argument, or
  // "socket" without a port.
  if (s == "socket" && TDS_MAIN_ARGC > 2) socket_scenario(std::atoi(TDS_MAIN_ARGV[2]));
  if (s == "histdb") histdb_scenario();
  std::fprintf(stderr, "usage: kavo-uttest socket PORT | histdb\n");
  std::exit(2);
}
