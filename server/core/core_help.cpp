// The help text of the monitor server: how it is run, its PARAMs and the
// keywords of its configuration files. Every line is 75 characters framed
// by "|".
#include <cstring>
#include <string>
#include <vector>

#include "core/core_config.h"

namespace {

// Holds the help text as plain strings and hands it out one framed line at a time. The table
// carries the bare text. lines() turns it into fixed-width rows on first use and keeps them, and
// the two CONFIG_HELP functions read the count and the single rows from there. S_DISPLAY_HELP
// walks the indexes from 0 to the count less one and writes each row with its length to the home
// terminal, so the order of the entries here is the order on the screen.
const char* const TEXT[] = {
    "JQKAVO - performance and health monitor server",
    "",
    "Run command",
    "  RUN JQKAVO /NAME $KAVO, NOWAIT/ KAVO",
    "",
    "Run mode (first word of the startup text)",
    "  KAVO            the main monitor process (the named process pair)",
    "  COLLECTOR-CPU   a CPU collector (started by the main process)",
    "  COLLECTOR-MST   the Measure collector (started by the main process)",
    "  SERVER-GENERAL  a general server (started by the main process)",
    "  TEST            the internal self-tests, then stop",
    "Role flags (after the mode word, separated by commas)",
    "  DB-HST01DB      general server: the history writer",
    "  DB-HST01DB-DEL  accepted, no effect",
    "  DB-HSTXX-CON    general server: history consolidation",
    "  EXPAND          general server: the Expand network provider",
    "  RESTARTED       a child started again (the Expand provider's first",
    "                  pass then comes at once)",
    "",
    "-------------------------------------------------------------------------",
    "PARAMs",
    "",
    "  ARMTRAP OFF                 accepted, no effect",
    "  BACKUPCPU n                 create the backup of the pair in CPU n",
    "                              default: no backup",
    "  JQTCP-NAME $name            the name of the TCP/IP session server,",
    "  TCPIP-PROCESS-NAME $name    reported only; default: none",
    "  CONFIG-FILE file            read this configuration file at once;",
    "  CONFIG-FILE-n file          several are read in the order given",
    "  DEBUG1 .. DEBUG3 any        switch the debug flag on",
    "  PRIORITY-BATCH n            batch priority 1 to 199, default 90",
    "  PRIORITY-EMS n              EMS priority 1 to 199, default 91",
    "  RECEIVE-DEPTH n             $RECEIVE depth of every receive task,",
    "                              default 750",
    "  SETSTOP-ZERO ON             stop mode 0 (\"Anyone\"): reported only,",
    "                              stops keep the account's rules; default off",
    "  SYSTEM-DESCRIPTION text     a description of the system (30 chars)",
    "  TCPIP-INFO-n $proc port     a TCP/IP listener; OMIT adds none",
    "  TCPIP-THREADS n             most connection tasks, default 100,",
    "                              at most 250",
    "",
    "-------------------------------------------------------------------------",
    "Configuration file keywords (one a line; \"!\", \"comment\" or \"==\"",
    "begin a comment; keywords in any case)",
    "",
    "  client-acc true|false       client acceleration, default true",
    "  client-rep true|false       client repetition, default false",
    "  cnf01db file                configuration database, default CNF01DB",
    "  cpu-limit n                 CPU limit in percent 1-99, default none",
    "  cpu-limit-hstxxdb-consol n  consolidation CPU limit, default 4",
    "  d47-or-later true|false     operating-system release flags,",
    "  d48-or-later true|false     default: from the running system",
    "  debug1 .. debug4            switch the debug flag on",
    "  disable-logon-commands t|f  default false",
    "  disable-meas-sqlstmt t|f    default false",
    "  expand-io-delay n           centiseconds, default 50",
    "  expand-network-name name    default none",
    "  expand-update-interval n    seconds, default 60",
    "  expand-update-interval-err n  seconds, default 30",
    "  fname-spooler-n file        a spooler program (pattern), at most 10;",
    "                              default $SYSTEM.SYSTEM.SPOOL",
    "  fname-spooler-plus-n file   a spooler-plus program, at most 10",
    "  g0612-or-later true|false   release flag, default automatic",
    "  history-dump-hst0ndb n      dump interval of level n in seconds,",
    "                              at least 10; defaults 120 600 3600 86400",
    "  hst0ndb file                history database of level n, default none",
    "  hst0ndb-delete-time n       delete age in days, defaults 14 28 60 600",
    "  interval n                  collection interval in seconds, 5 or",
    "                              10 to 180 in tens, default 10",
    "  log01db file                default LOG01DB",
    "  priority-batch n            1 to 199 (all priorities)",
    "  priority-collector-mst n    default main - 1",
    "  priority-db-hst01db n       history writer, default 95",
    "  priority-db-hstxxdb-r n     history read, default 85",
    "  priority-db-hstxxdb-del n   history delete, default 80",
    "  priority-db-hstxxdb-con n   consolidation, default 80",
    "  priority-ems n              default 91",
    "  priority-expand n           default main - 3",
    "  priority-kavo n             main priority, default as started",
    "  priority-pa n               default main - 2",
    "  system-description text     in quotes when it holds blanks",
    "  tcpip-info $proc port [large-ios]   a TCP/IP listener, at most 20",
    "  tcpip-threads n             most connection tasks, 1 to 199",
    "  tcpip-write-bytes-sec n     write limit, default by processor",
    "",
    "  Example:  interval 10",
    "",
    "The process must be named to run. The help text can be sent elsewhere",
    "with the TERM option of the RUN command.",
};

// The rows are built once, by the lambda that initializes the static, and later calls return the
// same vector. Each entry is cut to 73 characters or filled up with blanks to 73, then gets a bar
// on both sides. "PARAMs", for example, has 6 characters, gets 67 blanks and ends as a row of 75.
// A longer entry loses its tail without any message, so new text must fit in 73. Sizes count
// bytes, so a multi-byte character would upset the right edge.
std::vector<std::string>& lines() {
  static std::vector<std::string> v = [] {
    std::vector<std::string> out;
    for (const char* t : TEXT) {
      std::string s(t);
      if (s.size() > 73) s.resize(73);
      out.push_back("|" + s + std::string(73 - s.size(), ' ') + "|");
    }
    // The finished vector becomes the static v; the lambda does not run again after this.
    return out;
  }();
  // A reference, not a copy: CONFIG_HELP_LINE gives out pointers into these strings, which would
  // dangle if the vector were a temporary. For the same reason the rows must not be changed once
  // built.
  return v;
}

}  // namespace

// One row per table entry, so an entry added to or taken from TEXT changes the count by itself.
int CONFIG_HELP_LINES() { return static_cast<int>(lines().size()); }

// The index counts from 0. The length is written without a null check, so the caller must pass a
// valid pointer.
const char* CONFIG_HELP_LINE(int index, int16_t* length) {
  // at() checks the range: an index at or past the count throws std::out_of_range before the
  // length is set. A negative index becomes a huge size_t in the cast and throws as well.
  const std::string& s = lines().at(static_cast<size_t>(index));
  *length = static_cast<int16_t>(s.size());
  // The pointer stays good until the statics are destroyed at exit, and the caller must not free
  // it. The text ends with a null that the length, 75, does not count.
  return s.c_str();
}
