// The NSKCOM task of the Measure collector.
#include "collect/col_nskcom.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

#include "platform/base/bigendian.h"
#include "platform/names/names.h"
#include "util/ut_time.h"

namespace {

// Reads a 32-bit decimal number at s[i] (a digit), moving i past it.
int32_t read_number(const std::string& s, size_t& i) {
  int64_t v = 0;
  while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) {
    v = v * 10 + (s[i] - '0');
    // Capping after each digit keeps the 64-bit value from overflowing however long the digit run
    // is: 9999999999 comes back as 2147483647.
    if (v > 0x7FFFFFFF) v = 0x7FFFFFFF;
    ++i;
  }
  return static_cast<int32_t>(v);
}

// Passes over everything that is not a digit, a minus sign included, so the figures read after it
// are never negative. False means the line ran out.
bool skip_to_digit(const std::string& s, size_t& i) {
  while (i < s.size() && !std::isdigit(static_cast<unsigned char>(s[i]))) ++i;
  return i < s.size();
}

// Adds instead of storing, so several blocks for one CPU sum up: 1000 and then 500 pages give
// 1500.
void add(uint8_t* row, int at, int64_t v) { be_put_i64(row, at, be_get_i64(row, at) + v); }

void log(NSKCOM_TASK& t, const char* text) {
  if (t.hooks.log) t.hooks.log(text);
}

}  // namespace

void NSKCOM_PARSE(const std::vector<std::string>& lines, uint8_t table[NSKCOM_TABLE_LEN]) {
  std::memset(table, 0, NSKCOM_TABLE_LEN);
  for (size_t n = 0; n < lines.size(); ++n) {
    const std::string& l = lines[n];
    // Lines outside a CPU block are passed over. A malformed block ends the whole parse instead,
    // and the rows filled up to then stay in the table.
    if (l.compare(0, 4, "CPU ") != 0) continue;
    size_t i = 4;
    while (i < l.size() && l[i] == ' ') ++i;
    if (i >= l.size() || !std::isdigit(static_cast<unsigned char>(l[i]))) return;
    int32_t cpu = read_number(l, i);
    // The number picks the row, so it must stay within the 16 rows: CPU 3 starts at byte 96, while
    // CPU 16 would start at 512, past the end.
    if (cpu < 0 || cpu > 15) return;
    uint8_t* row = table + NSKCOM_ROW_LEN * cpu;
    // Advancing the loop's own index consumes the detail line, so it is not looked at again as a
    // possible CPU header.
    if (++n >= lines.size()) return;
    const std::string& first = lines[n];
    i = 0;
    if (!skip_to_digit(first, i)) return;
    add(row, 0, read_number(first, i));
    if (!skip_to_digit(first, i)) return;
    add(row, 16, read_number(first, i));
    if (++n >= lines.size()) return;
    const std::string& second = lines[n];
    i = 0;
    if (!skip_to_digit(second, i)) return;
    add(row, 8, read_number(second, i));
    // Taken from the sums, not added up itself, so it stays right when a CPU has several blocks:
    // 1500 allocated less 600 reserved gives 900.
    be_put_i64(row, 24, be_get_i64(row, 0) - be_get_i64(row, 16));
  }
}

int16_t NSKCOM_STARTUP_MESSAGE(const char* own, int16_t length, const char* volsub16, uint8_t out[68]) {
  // The blanks remain as the default subvolume at 2 to 17 when the caller passes none.
  std::memset(out, ' ', 68);
  be_put_i16(out, 0, -1);
  if (volsub16 != nullptr) std::memcpy(out + 2, volsub16, 16);
  std::string name(own, static_cast<size_t>(length));
  name += ".#NSKCOM";
  uint8_t old[24];
  int16_t e = FILENAME_TO_OLDFILENAME_(name.data(), static_cast<int16_t>(name.size()), old);
  if (e != 0) return e;
  std::memcpy(out + 18, old, 24);
  std::memcpy(out + 42, old, 24);
  be_put_i16(out, 66, 0);
  return 0;
}

void NSKCOM_INIT(NSKCOM_TASK& t) {
  std::memset(t.table, 0, sizeof t.table);
  // Differs from the all-zero table on purpose, so the first NSKCOM_PUBLISH below sends the zeros
  // and topic 2 exists before the utility reports.
  std::memset(t.published, 0xFF, sizeof t.published);
  t.lines.clear();
  t.held_tag = -1;
  // Called only to note the current time. Otherwise the first check in the task loop would take it
  // for a change and restart the utility.
  NSKCOM_FILE_TIME_CHANGED(t);
  NSKCOM_PUBLISH(t);
}

bool NSKCOM_PUBLISH(NSKCOM_TASK& t) {
  if (std::memcmp(t.table, t.published, NSKCOM_TABLE_LEN) == 0) return false;
  if (t.hooks.publish) t.hooks.publish(2, t.table, NSKCOM_TABLE_LEN);
  std::memcpy(t.published, t.table, NSKCOM_TABLE_LEN);
  return true;
}

bool NSKCOM_FILE_TIME_CHANGED(NSKCOM_TASK& t) {
  int64_t now = 0;
  if (!t.hooks.config_time || !t.hooks.config_time(&now)) {
    char text[96];
    std::snprintf(text, sizeof text, "Can't obtain file modification time  {File = %s}", NSKCOM_CONFIG_FILE);
    log(t, text);
    // The noted time is left alone, so a failed lookup does not restart the utility and the next
    // good one is compared with the last known time.
    return false;
  }
  bool changed = now != t.config_time;
  t.config_time = now;
  return changed;
}

int16_t NSKCOM_START(NSKCOM_TASK& t) {
  if (!t.utility.empty()) {
    if (t.hooks.stop) t.hooks.stop(t.utility);
    if (t.held_tag >= 0 && t.hooks.reply) t.hooks.reply(t.held_tag, nullptr, 0);
    // The tag belongs to the stopped utility. Left set, it would get the next command in place of
    // the new utility's read.
    t.held_tag = -1;
  }
  t.utility.clear();
  t.utility_pid = -1;
  int32_t pid = -1;
  std::string name;
  int16_t e = t.hooks.create ? t.hooks.create(&pid, &name) : 14;
  if (e != 0) {
    char text[80];
    std::snprintf(text, sizeof text, "Unable to create %s, error %d", NSKCOM_PROGRAM, e);
    log(t, text);
    return e;
  }
  // Noted before the startup message is sent, so if that fails the next NSKCOM_START still finds
  // this process and stops it.
  t.utility = name;
  t.utility_pid = pid;
  uint8_t startup[68];
  e = NSKCOM_STARTUP_MESSAGE(t.own_name.data(), static_cast<int16_t>(t.own_name.size()), nullptr, startup);
  if (e == 0 && t.hooks.start) e = t.hooks.start(name, startup, 68);
  if (e != 0) {
    char text[80];
    std::snprintf(text, sizeof text, "Unable to open %s, error %d", name.c_str(), e);
    log(t, text);
  }
  return e;
}

bool NSKCOM_AWAIT_READ(NSKCOM_TASK& t, bool collecting) {
  uint8_t b[NSKCOM_BLOCK_LEN];
  int32_t sender = -1;
  while (t.hooks.next && t.hooks.next(b, &sender)) {
    int16_t type = be_get_i16(b, 0), tag = be_get_i16(b, 4);
    // Only the utility this task started may feed the figures.
    if (sender != t.utility_pid) {
      ++t.ignored;
      if (t.hooks.reply) t.hooks.reply(tag, nullptr, 0);
      log(t, "NSKCOM message from another process answered and ignored");
      continue;
    }
    if (type == 1) {
      // Lines written before the first command are answered but not kept, so they never reach the
      // parser.
      if (collecting) {
        int16_t n = be_get_i16(b, 34);
        if (n < 0) n = 0;
        // With the text at 36, at most 132 bytes end at 168, inside the 170-byte block.
        if (n > NSKCOM_LINE_MAX) n = NSKCOM_LINE_MAX;
        t.lines.emplace_back(reinterpret_cast<const char*>(b + 36), static_cast<size_t>(n));
        if (t.hooks.wait) t.hooks.wait(50);
      }
      if (t.hooks.reply) t.hooks.reply(tag, nullptr, 0);
      continue;
    }
    if (type == 2 || type == 3) {
      // The read is deliberately not answered here: the utility stays waiting on it between rounds
      // until NSKCOM_ISSUE_COMMAND replies with the command.
      t.held_tag = tag;
      if (collecting) {
        NSKCOM_PARSE(t.lines, t.table);
        NSKCOM_PUBLISH(t);
      }
      return true;
    }
    if (t.hooks.reply) t.hooks.reply(tag, nullptr, 0);
  }
  return false;
}

void NSKCOM_ISSUE_COMMAND(NSKCOM_TASK& t) {
  if (t.held_tag >= 0 && t.hooks.reply) t.hooks.reply(t.held_tag, NSKCOM_COMMAND, 19);
  t.held_tag = -1;
  // The next parse must see only the output of this command, since NSKCOM_PARSE adds figures up
  // and old lines would count twice.
  t.lines.clear();
}

void TASK_NSKCOM_RUN(NSKCOM_TASK& t) {
  NSKCOM_INIT(t);
  if (t.hooks.wait) t.hooks.wait(100);
  if (NSKCOM_START(t) != 0) return;
  // 6000 centiseconds is the floor: an interval of 3000 still runs once a minute.
  int32_t interval = t.interval_cs > 6000 ? t.interval_cs : 6000;
  int32_t backoff = 0;
  // A utility that has gone is started again (the figures stay as they were
  // until it reports); false when the task ends.
  auto again = [&]() -> bool {
    if (!t.hooks.utility_gone || !t.hooks.utility_gone()) return false;
    // Successive deaths wait 15, 30, 60 and then 120 seconds. Failed starts in the loop below
    // double the wait in the same way.
    backoff = backoff == 0 ? 1 : std::min(backoff * 2, 8);
    log(t, "NSKCOM ended - started again");
    for (;;) {
      if (t.hooks.wait) t.hooks.wait(NSKCOM_RESTART_CS * backoff);
      if (NSKCOM_START(t) == 0) return true;
      backoff = std::min(backoff * 2, 8);
    }
  };
  bool started = true;
  while (true) {
    if (started) {
      started = false;
      // A new utility must first ask for input; only then is there a held read that the command
      // can answer.
      if (!NSKCOM_AWAIT_READ(t, false)) {
        if (!again()) return;
        started = true;
        continue;
      }
    }
    if (NSKCOM_FILE_TIME_CHANGED(t)) {
      // A failed start here ends the task, unlike in again(), which keeps trying.
      if (NSKCOM_START(t) != 0) return;
      started = true;
      continue;
    }
    NSKCOM_ISSUE_COMMAND(t);
    if (!NSKCOM_AWAIT_READ(t, true)) {
      if (!again()) return;
      started = true;
      continue;
    }
    // Reset only after a full report, so a utility that starts but dies before reporting keeps
    // lengthening the wait.
    backoff = 0;
    if (t.hooks.wait) t.hooks.wait(UT_DTIME_UNTIL_INTERVAL(interval, 300));
  }
}
