// NSKCOM: the system utility that reports the swap space of each CPU. It
// reads commands from its IN file and writes its report lines to its OUT
// file (both from the startup message; with --stdio standard input and
// output). "status swapfile *" reports for every CPU:
//
//   CPU n
//       Allocated pages: A    Reserved pages: R
//       Reserved peak pages: P
//
// Figures are the host's swap space (the platform's host figures: total and
// free swap, the swap devices), in memory pages; Linux has one swap space
// for all cores, so every CPU shows the host's. The peak is the highest
// reserved figure this utility has seen since it started. A host without
// swap shows zero pages.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iostream>
#include <sstream>
#include <string>

#include "platform/io/fileio.h"
#include "platform/names/names.h"
#include "platform/proc/host.h"
#include "platform/proc/procinfo.h"
#include "platform/proc/proc.h"

namespace {

int64_t g_peak = 0;

int cpu_count() {
  if (std::getenv("KAVO_NODE") != nullptr) {
    int n = PI_CPU_COUNT();
    if (n > 0) return n;
  }
  return std::clamp<int>(PLAT_HOST_ONLINE_CORES(), 1, 16);
}

std::string lower_trimmed(std::string s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\n' || s.back() == '\r' || s.back() == '\0')) s.pop_back();
  size_t b = 0;
  while (b < s.size() && s[b] == ' ') ++b;
  s = s.substr(b);
  for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  std::string out;
  for (char c : s)
    if (!(c == ' ' && !out.empty() && out.back() == ' ')) out += c;
  return out;
}

// Answers one command through the line writer; false for "exit".
bool answer(const std::string& command, const std::function<void(const std::string&)>& line) {
  std::string c = lower_trimmed(command);
  if (c.empty()) return true;
  if (c == "exit") return false;
  if (c == "status swapfile *" || c == "status swapfile") {
    PLAT_HOST_SWAP s = PLAT_HOST_SWAP_READ();
    long page = static_cast<long>(PLAT_HOST_PAGE_SIZE());
    int64_t total = s.total_kb * 1024 / page;
    int64_t used = (s.total_kb - s.free_kb) * 1024 / page;
    if (used < 0) used = 0;
    g_peak = std::max(g_peak, used);
    char buf[132];
    std::snprintf(buf, sizeof buf, "Swap space of the host: %d device(s), page size %ld bytes", s.devices, page);
    line(buf);
    for (int k = 0; k < cpu_count(); ++k) {
      std::snprintf(buf, sizeof buf, "CPU %d", k);
      line(buf);
      std::snprintf(buf, sizeof buf, "    Allocated pages: %lld    Reserved pages: %lld", static_cast<long long>(total),
                    static_cast<long long>(used));
      line(buf);
      std::snprintf(buf, sizeof buf, "    Reserved peak pages: %lld", static_cast<long long>(g_peak));
      line(buf);
    }
    return true;
  }
  line("NSKCOM: unknown command: " + c.substr(0, 100));
  return true;
}

int run_stdio() {
  std::string command;
  std::fputs("% ", stdout);
  std::fflush(stdout);
  while (std::getline(std::cin, command)) {
    if (!answer(command, [](const std::string& l) { std::printf("%s\n", l.c_str()); })) break;
    std::fputs("% ", stdout);
    std::fflush(stdout);
  }
  return 0;
}

int run_file(const std::string& in) {
  int16_t f = -1;
  if (FILE_OPEN_(in.data(), static_cast<int16_t>(in.size()), &f) != 0) {
    std::fprintf(stderr, "NSKCOM: cannot open %s\n", in.c_str());
    return 1;
  }
  char buf[256];
  while (true) {
    buf[0] = '%';
    int32_t got = 0;
    if (WRITEREADX(f, buf, 1, 132, &got) != 0) break;
    std::string command(buf, static_cast<size_t>(std::clamp(got, 0, 132)));
    bool ok = true;
    bool go_on = answer(command, [&](const std::string& l) {
      if (ok && WRITEX(f, l.data(), static_cast<int32_t>(std::min<size_t>(l.size(), 132))) != 0) ok = false;
    });
    if (!ok || !go_on) break;
  }
  FILE_CLOSE_(f);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--stdio") return run_stdio();
    if (a == "--in" && i + 1 < argc) return run_file(argv[++i]);
  }
  char all[600];
  int16_t n = SMU_STARTUP_GETTEXT_("*ALL*", 5, all, sizeof all);
  if (n < 66) return run_stdio();
  uint8_t old[24];
  std::memcpy(old, all + 18, 24);
  char name[64];
  int16_t len = 0;
  if (OLDFILENAME_TO_FILENAME_(old, name, sizeof name, &len) != 0 || len <= 0) {
    std::fprintf(stderr, "NSKCOM: no IN file in the startup message\n");
    return 1;
  }
  return run_file(std::string(name, static_cast<size_t>(len)));
}
