// kavo-spool: the node's spooler from the shell.
//
//   kavo-spool [--node DIR] status $SUPERVISOR
//       the supervisor's state, its objects' states and its jobs, one a line
//   kavo-spool [--node DIR] [--user G,U] submit $COLLECTOR FILE [--hold]
//                        [--form F] [--report R] [--location #GROUP.DEST]
//       writes the text file as a job to the collector, as a program of the
//       node does (a form feed at a line's start ends the page); prints the
//       new job's number. --user names the job's owner: the collector
//       believes it only from the spooler's own account.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "platform/auth/users.h"
#include "platform/io/fileio.h"
#include "platform/node/node.h"
#include "platform/spool/spool_state.h"
#include "platform/spool/spooler.h"

namespace {

// Returns 2 so that main can hand it straight on as the exit code: 2 for a wrong command line, 1
// for a failed operation, 0 for success.
int usage() {
  std::fprintf(stderr,
               "usage: kavo-spool [--node DIR] [--user G,U] status $SUPERVISOR\n"
               "       kavo-spool [--node DIR] [--user G,U] submit $COLLECTOR FILE [--hold] [--form F] [--report R]"
               " [--location #GROUP.DEST]\n");
  return 2;
}

// Fills a fixed-width field: blanks on the right, no terminating zero, and a longer value cut to
// the width. The field must have room for width bytes.
void pad(char* field, size_t width, const std::string& s) {
  std::memset(field, ' ', width);
  std::memcpy(field, s.data(), std::min(width, s.size()));
}

const char* job_state(int16_t s) {
  switch (s) {
    case SPOOL_JOB_OPEN: return "OPEN";
    case SPOOL_JOB_READY: return "READY";
    case SPOOL_JOB_HOLD: return "HOLD";
    case SPOOL_JOB_PRINTING: return "PRINTING";
    default: return "UNKNOWN";
  }
}

int status(const std::string& sup) {
  std::map<std::string, int16_t> states;
  int16_t e = SPOOL_OBJECT_STATES(sup, states);
  if (e != 0) {
    std::fprintf(stderr, "kavo-spool: no supervisor %s (%d)\n", sup.c_str(), e);
    return 1;
  }
  // The map is ordered by key, so the state lines come out sorted by name.
  for (const auto& [k, v] : states) std::printf("%s %d\n", k.c_str(), v);
  std::vector<SPOOL_JOB> jobs;
  SPOOL_LIST_JOBS(sup, jobs);
  // The owner holds the group in its high byte and the user in its low one: 767 prints as 2,255.
  // An empty form or report prints as "-", so that its place in the line is never blank.
  for (const auto& j : jobs)
    std::printf("JOB %d %s owner %d,%d copies %d priority %d pages %d lines %d collector %s form %s report %s\n",
                j.number, job_state(j.state), j.owner >> 8, j.owner & 0xFF, j.copies, j.priority, j.pages, j.lines,
                j.collector.c_str(), j.form.empty() ? "-" : j.form.c_str(), j.report.empty() ? "-" : j.report.c_str());
  return 0;
}

int submit(const std::string& collector, const std::string& path, int32_t owner, bool hold, const std::string& form,
           const std::string& report, const std::string& location) {
  // Opened before the collector, so an unreadable file ends the command with no job begun.
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "kavo-spool: cannot read %s\n", path.c_str());
    return 1;
  }
  int16_t file = -1;
  int16_t e = FILE_OPEN_(collector.data(), static_cast<int16_t>(collector.size()), &file);
  if (e != 0) {
    std::fprintf(stderr, "kavo-spool: cannot open %s: error %d\n", collector.c_str(), e);
    return 1;
  }
  char loc[16], f[16], r[16];
  // The location is two 8-byte halves, group then destination: "#LP.FRONT" becomes "#LP" and
  // "FRONT", each filled with blanks. Without a dot the second half stays blank; the test is
  // needed because npos + 1 wraps to 0 and would copy the group there again.
  size_t dot = location.find('.');
  pad(loc, 8, location.substr(0, dot));
  pad(loc + 8, 8, dot == std::string::npos ? std::string() : location.substr(dot + 1));
  pad(f, 16, form);
  pad(r, 16, report);
  char l3[PLAT_SPOOL_LEVEL3_LENGTH];
  // l3 carries the job from here on: each later spooler call takes it, so it must outlive them
  // all.
  e = SPOOLSTART(file, l3, loc, f, r, 60, 1, hold ? PLAT_SPOOL_SF_HOLD : 0, owner);
  if (e != 0) {
    std::fprintf(stderr, "kavo-spool: SPOOLSTART: spooler error %d\n", e);
    FILE_CLOSE_(file);
    return 1;
  }
  std::string line;
  // The first spooler error ends the loop and stays in e for the report below.
  while (e == 0 && std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // Each leading form feed becomes one control call: "\f\fTotal" gives two, then writes "Total".
    // One further along the line stays in the text. A line of form feeds alone still writes an
    // empty line after them.
    while (e == 0 && !line.empty() && line[0] == '\f') {
      e = SPOOLCONTROL(l3, 1, 0);
      line.erase(0, 1);
    }
    // At most 1024 bytes of a line are written, which also keeps the length within int16_t.
    if (e == 0) e = SPOOLWRITE(l3, line.data(), static_cast<int16_t>(std::min<size_t>(line.size(), 1024)));
  }
  // Reached with e at 0 only when every line was written; a job that failed midway is not ended
  // here.
  if (e == 0) e = SPOOLEND(l3);
  int32_t job = 0;
  // Asked for after a failure too, so that the error message can name the job.
  SPOOLJOBNUM(l3, &job);
  FILE_CLOSE_(file);
  if (e != 0) {
    std::fprintf(stderr, "kavo-spool: job %d: spooler error %d\n", job, e);
    return 1;
  }
  std::printf("%d\n", job);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> a(argv + 1, argv + argc);
  size_t i = 0;
  // -1 stands for no --user given and goes to SPOOLSTART as it is.
  int32_t owner = -1;
  // Options before the command take effect in the order given, so a --node placed first is already
  // set when a --user name is looked up.
  while (i < a.size() && a[i].rfind("--", 0) == 0) {
    if (a[i] == "--node" && i + 1 < a.size()) {
      std::string error;
      if (NODE_SET_CURRENT(a[i + 1], &error) != 0) {
        std::fprintf(stderr, "kavo-spool: %s\n", error.c_str());
        return 1;
      }
      setenv("KAVO_NODE", a[i + 1].c_str(), 1);
      i += 2;
    } else if (a[i] == "--user" && i + 1 < a.size()) {
      unsigned g = 0, u = 0;
      char sep = 0;
      // Two numbers up to 255 with one character between them are group and user: "2,255" gives 2
      // * 256 + 255 = 767. Anything else is looked up as a user name.
      if (std::sscanf(a[i + 1].c_str(), "%u%c%u", &g, &sep, &u) != 3 || g > 255 || u > 255) {
        uint16_t id = 0;
        if (USER_GETINFO_(a[i + 1].data(), static_cast<int16_t>(a[i + 1].size()), &id) != 0) return usage();
        owner = id;
      } else {
        owner = static_cast<int32_t>(g << 8 | u);
      }
      PLAT_SPOOL_SET_USER(owner);
      i += 2;
    } else {
      return usage();
    }
  }
  if (i >= a.size()) return usage();
  if (a[i] == "status" && i + 2 == a.size()) return status(a[i + 1]);
  if (a[i] == "submit" && i + 3 <= a.size()) {
    std::string collector = a[i + 1], path = a[i + 2], form, report, location = "#DEFAULT";
    bool hold = false;
    // An option with a value moves k past it; one that ends the line without its value falls
    // through to usage.
    for (size_t k = i + 3; k < a.size(); ++k) {
      if (a[k] == "--hold") hold = true;
      else if (a[k] == "--form" && k + 1 < a.size()) form = a[++k];
      else if (a[k] == "--report" && k + 1 < a.size()) report = a[++k];
      else if (a[k] == "--location" && k + 1 < a.size()) location = a[++k];
      else return usage();
    }
    return submit(collector, path, owner, hold, form, report, location);
  }
  return usage();
}
