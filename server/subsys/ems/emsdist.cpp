// EMSDIST: the node's event distributor, one process per consumer.
#include "subsys/ems/emsdist.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <sstream>

#include "platform/base/bigendian.h"
#include "platform/base/clock.h"
#include "platform/base/errors.h"
#include "platform/io/fileio.h"
#include "platform/names/names.h"
#include "platform/node/node.h"
#include "subsys/ems/emsdist_protocol.h"

namespace {

// Filter words, owners and event text all pass through here, which is what makes the comparisons
// case-blind. The cast to unsigned char is needed because toupper is undefined for negative char
// values.
std::string upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

bool number_of(const std::string& s, int32_t* v) {
  // Nine digits give at most 999,999,999, which fits int32_t, so stoi below cannot throw. A sign
  // is refused as well, so no rule can spell out the -1 that means "any".
  if (s.empty() || s.size() > 9) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  *v = std::stoi(s);
  return true;
}

// A missing token, a failed read and a zero value all count as 0, so NOEMPHASIS and NOACTION also
// match events that never carried the flag.
int16_t flag_of(char* e, uint32_t code) {
  int64_t v = 0;
  return SSGETTKN_INT(e, code, &v) == SPI_OK && v != 0 ? 1 : 0;
}

bool matches(const EMSDIST_RULE& r, const std::string& event) {
  // The token calls take a non-const buffer, so they work on a copy and the caller's event stays
  // untouched.
  std::string ev = event;
  char* e = ev.data();
  if (!r.owner.empty()) {
    // The owner is an 8-byte field padded with blanks. "JQS" and five blanks must be trimmed
    // before it can equal a rule's "JQS".
    std::string owner(e + 16, 8);
    while (!owner.empty() && owner.back() == ' ') owner.pop_back();
    if (upper(owner) != r.owner) return false;
  }
  if (r.number >= 0 && be_get_i16(e, 24) != r.number) return false;
  // The parser sets first and last together, so testing first is enough to know that the rule has
  // a range.
  if (r.first >= 0) {
    int32_t n = be_get_i16(e, 42);
    if (n < r.first || n > r.last) return false;
  }
  if (r.emphasis >= 0 && flag_of(e, EMS_TKN_EMPHASIS) != r.emphasis) return false;
  if (r.action >= 0 && flag_of(e, EMS_TKN_ACTION_NEEDED) != r.action) return false;
  if (!r.words.empty()) {
    // Collects the values of the tokens whose code has 0x01 in its top byte, with a blank before
    // each. Rule words hold no white space, so a match cannot run across two tokens. A word is
    // searched as a substring, and each word of the rule must be found.
    std::string text;
    int32_t off = 0;
    SPI_TOKEN t;
    while (SPI_NEXT_TOKEN(e, static_cast<int32_t>(ev.size()), &off, t))
      if ((t.code >> 24) == 0x01 && t.length > 0) text += " " + std::string(t.value, static_cast<size_t>(t.length));
    text = upper(text);
    for (const std::string& w : r.words)
      if (text.find(w) == std::string::npos) return false;
  }
  return true;
}

// A filter file of the node's volumes, read through the platform's disk files.
int16_t read_filter(const std::string& name, std::string& text) {
  std::string path;
  // The path is only a check that the name maps to a disk file; the open below uses the name
  // itself. A name that maps but does not open gives EMSDIST_BAD_FILTER instead.
  if (PLAT_NAME_TO_PATH(name, path) != 0) return EMSDIST_BAD_FILE;
  int16_t f = -1;
  if (FILE_OPEN_(name.data(), static_cast<int16_t>(name.size()), &f, 1) != FEOK) return EMSDIST_BAD_FILTER;
  char buf[4096];
  for (;;) {
    int32_t n = 0;
    int16_t cc = READX(f, buf, sizeof buf, &n);
    if (cc != PLAT_CCE || n <= 0) break;
    text.append(buf, static_cast<size_t>(n));
    // Sixteen full reads make exactly 65536 bytes and are accepted; one byte more refuses the
    // whole file instead of using a cut-off rule list.
    if (text.size() > 65536) {
      FILE_CLOSE_(f);
      return EMSDIST_BAD_FILTER;
    }
  }
  FILE_CLOSE_(f);
  return 0;
}

// The reply is built over the request in the same buffer, so callers must take what they need from
// the request first. The result is the used length from the header, or 0 when there is no room for
// a header and a return code.
int32_t reply(char* buffer, int32_t reply_max, int16_t command, int16_t object, int16_t rc,
              const std::string* event = nullptr) {
  int32_t room = std::min<int32_t>(reply_max, EMSDIST_REPLY_LENGTH);
  if (room < SPI_HEADER_LENGTH + 20) return 0;
  SSID ssid = EMSDIST_SSID();
  SSINIT(buffer, room, ssid, 0, command, object);
  SSPUTTKN_INT(buffer, EMSDIST_TKN_RETCODE, rc);
  if (event) {
    // The token value is a 2-byte length followed by the event, the layout that
    // EMSDIST_REPLY_EVENT takes apart.
    std::string v(2, '\0');
    be_put_i16(v.data(), 0, static_cast<int16_t>(event->size()));
    v += *event;
    if (SSPUTTKN(buffer, EMSDIST_TKN_EVENT, v.data(), static_cast<int16_t>(v.size())) != SPI_OK) {
      // Starting again drops the success code already put, so the consumer never sees a return
      // code of 0 without its event.
      SSINIT(buffer, room, ssid, 0, command, object);
      SSPUTTKN_INT(buffer, EMSDIST_TKN_RETCODE, EMSDIST_BAD_COMMAND);
    }
  }
  return be_get_i32(buffer, 8);
}

// The next event from the start time on that the filter passes.
bool next_event(EMSDIST_STATE& s, std::string& event, int32_t room) {
  // The reader moves on with each event it returns, so one skipped below is not offered again
  // until a rewind.
  while (EMS_READER_NEXT(s.reader, event)) {
    int64_t gen = 0;
    // An event without a generation time is skipped too; one generated exactly at the start time
    // passes.
    if (SSGETTKN_INT(event.data(), EMS_TKN_GENTIME, &gen) != SPI_OK || gen < s.start_time) continue;
    // An event too large for a reply cannot be given: it is passed over.
    if (static_cast<int32_t>(event.size()) + 2 + 18 + 20 + SPI_HEADER_LENGTH > room) continue;
    if (s.filtered && !EMSDIST_FILTER_PASS(s.rules, event)) continue;
    return true;
  }
  return false;
}

}  // namespace

const SPI_MAP& EMSDIST_START_MAP() {
  // The six fields fill the 24-byte structure without gaps: 8 + 8 + 2 + 2 + 2 + 2. Both tables are
  // static because the returned reference must outlive the call.
  static const SPI_MAP_FIELD fields[] = {{0, 8, 0}, {8, 8, 0}, {16, 2, 0}, {18, 2, 0xFF}, {20, 2, 0xFF}, {22, 2, 0xFF}};
  static const SPI_MAP map{SPI_MAP_TOKEN(EMSDIST_MAP_START), EMSDIST_MAP_START_LENGTH, EMSDIST_MAP_START_VERSION,
                           fields, 6};
  return map;
}

bool EMSDIST_FILTER_PARSE(const std::string& text, std::vector<EMSDIST_RULE>& rules, std::string* error) {
  rules.clear();
  std::istringstream in(text);
  std::string line;
  int number = 0;
  // Returns false so that a caller can report and leave in one statement. The rules are emptied,
  // so a failed parse leaves no partial filter behind. The line number also counts blank and
  // comment lines, to agree with the file.
  auto bad = [&](const std::string& what) {
    if (error) *error = "line " + std::to_string(number) + ": " + what;
    rules.clear();
    return false;
  };
  while (std::getline(in, line)) {
    ++number;
    size_t hash = line.find('#');
    if (hash != std::string::npos) line.resize(hash);
    std::istringstream w(line);
    std::string word;
    if (!(w >> word)) continue;
    // Each line starts from the "any" defaults, so INCLUDE or EXCLUDE alone matches every event.
    EMSDIST_RULE r;
    word = upper(word);
    if (word == "INCLUDE") r.include = true;
    else if (word == "EXCLUDE") r.include = false;
    else return bad("INCLUDE or EXCLUDE expected");
    while (w >> word) {
      word = upper(word);
      std::string v;
      if (word == "SUBSYSTEM") {
        if (!(w >> v)) return bad("SUBSYSTEM without a name");
        v = upper(v);
        size_t dot = v.find('.');
        // Without a dot, substr takes the whole word and the number stays -1. "tandem.12" gives
        // owner TANDEM and number 12.
        r.owner = v.substr(0, dot);
        if (r.owner.empty() || r.owner.size() > 8) return bad("bad subsystem owner");
        if (dot != std::string::npos && !number_of(v.substr(dot + 1), &r.number)) return bad("bad subsystem number");
      } else if (word == "EVENT") {
        if (!(w >> v)) return bad("EVENT without a number");
        size_t dash = v.find('-');
        if (!number_of(v.substr(0, dash), &r.first)) return bad("bad event number");
        // "7" becomes the range 7 to 7, while "6-9" has its end replaced below.
        r.last = r.first;
        if (dash != std::string::npos && !number_of(v.substr(dash + 1), &r.last)) return bad("bad event number");
        if (r.last < r.first) return bad("bad event range");
      } else if (word == "EMPHASIS" || word == "NOEMPHASIS") {
        r.emphasis = word == "EMPHASIS" ? 1 : 0;
      } else if (word == "ACTION" || word == "NOACTION") {
        r.action = word == "ACTION" ? 1 : 0;
      } else if (word == "TEXT") {
        if (!(w >> v)) return bad("TEXT without a word");
        r.words.push_back(upper(v));
      } else {
        return bad("unknown condition " + word);
      }
    }
    rules.push_back(r);
  }
  return true;
}

bool EMSDIST_FILTER_PASS(const std::vector<EMSDIST_RULE>& rules, const std::string& event) {
  // Only used when no rule matched, and by then the loop has seen them all. With just EXCLUDE
  // SUBSYSTEM OTHER.3 a JQS event passes; with just INCLUDE SUBSYSTEM JQS an OTHER event does not.
  bool any_include = false;
  for (const EMSDIST_RULE& r : rules) {
    if (matches(r, event)) return r.include;
    any_include = any_include || r.include;
  }
  return !any_include;
}

int16_t EMSDIST_LOG_OF(const std::string& name, std::string& path) {
  std::string n = upper(name);
  const std::string& node = NODE_CURRENT().node_name;
  if (n == "$0" || n == node + ".$0") {
    path = EMS_LOG_PATH();
    return 0;
  }
  // Only a disk file of the node's own volumes is an alternate log.
  if (n.empty() || n.find_first_of("*?") != std::string::npos) return EMSDIST_BAD_NAME;
  if (PLAT_NAME_TO_PATH(n, path) != 0) return EMSDIST_BAD_NAME;
  return 0;
}

void EMSDIST_CLOSE(EMSDIST_STATE& s) {
  EMS_READER_CLOSE(s.reader);
  // Makes a later get event answer EMSDIST_NO_COLLECTOR instead of reading from the closed reader.
  s.collector = false;
}

int32_t EMSDIST_ANSWER(EMSDIST_STATE& s, char* buffer, int32_t length, int32_t reply_max) {
  // The header of an invalid buffer cannot be relied on, so the reply carries 0 for command and
  // object.
  if (!SPI_BUFFER_VALID(buffer, length)) return reply(buffer, reply_max, 0, 0, EMSDIST_BAD_COMMAND);
  SSID own = EMSDIST_SSID();
  int16_t command = be_get_i16(buffer, 30);
  int16_t object = be_get_i16(buffer, 32);
  if (std::memcmp(buffer + 16, own.owner, 8) != 0 || be_get_i16(buffer, 24) != own.number)
    return reply(buffer, reply_max, command, object, EMSDIST_BAD_COMMAND);
  std::string name;
  // Takes the object name out of its length-prefixed value. The length must lie in 1 to 100 and
  // within the bytes received; trailing blanks are dropped, and a name of blanks alone fails.
  auto object_name = [&] {
    char v[128];
    int16_t n = 0;
    if (SSGETTKN(buffer, TKN_OBJECT_NAME, v, sizeof v, 1, &n) != SPI_OK || n < 2) return false;
    int16_t l = be_get_i16(v, 0);
    if (l <= 0 || l > 100 || l > n - 2) return false;
    name.assign(v + 2, static_cast<size_t>(l));
    while (!name.empty() && name.back() == ' ') name.pop_back();
    return !name.empty();
  };
  if (command == EMSDIST_CMD_ADD && object == EMSDIST_OBJ_COLLECTOR) {
    std::string path;
    if (!object_name() || EMSDIST_LOG_OF(name, path) != 0)
      return reply(buffer, reply_max, command, object, EMSDIST_BAD_NAME);
    if (EMS_READER_OPEN(s.reader, path) != 0) return reply(buffer, reply_max, command, object, EMSDIST_BAD_NAME);
    s.collector = true;
    return reply(buffer, reply_max, command, object, 0);
  }
  if (command == EMSDIST_CMD_ADD && object == EMSDIST_OBJ_FILTER) {
    std::string text, error;
    std::vector<EMSDIST_RULE> rules;
    if (!object_name()) return reply(buffer, reply_max, command, object, EMSDIST_BAD_FILE);
    int16_t rc = read_filter(upper(name), text);
    if (rc == 0 && !EMSDIST_FILTER_PARSE(text, rules, &error)) rc = EMSDIST_BAD_FILTER;
    if (rc != 0) return reply(buffer, reply_max, command, object, rc);
    // The rules are replaced only after the file was read and parsed, so a bad filter leaves the
    // earlier one in force.
    s.rules = rules;
    s.filtered = true;
    return reply(buffer, reply_max, command, object, 0);
  }
  if (command == EMSDIST_CMD_SET && object == EMSDIST_OBJ_DISTRIBUTOR) {
    char st[EMSDIST_MAP_START_LENGTH];
    if (SSGET(buffer, EMSDIST_START_MAP(), st) != SPI_OK)
      return reply(buffer, reply_max, command, object, EMSDIST_BAD_COMMAND);
    s.start_time = be_get_i64(st, 0);
    // Going back to the beginning lets an earlier start time bring back events already given;
    // next_event skips those before the new time.
    EMS_READER_REWIND(s.reader);
    return reply(buffer, reply_max, command, object, 0);
  }
  if (command == EMSDIST_CMD_GETEVENT) {
    if (!s.collector) return reply(buffer, reply_max, command, object, EMSDIST_NO_COLLECTOR);
    // These initial values serve a request without the tokens: no waiting, and a limit of 1000
    // centiseconds.
    int64_t wait = -1, limit = EMSDIST_DEFAULT_WAIT_CS;
    SSGETTKN_INT(buffer, EMSDIST_TKN_WAIT, &wait);
    SSGETTKN_INT(buffer, EMSDIST_TKN_WAIT_LIMIT, &limit);
    // 360000 centiseconds is one hour, the longest that one command can block the process.
    limit = std::clamp<int64_t>(limit, 0, 360000);
    // The same bound that reply uses, so next_event passes over events that reply could not hold.
    int32_t room = std::min<int32_t>(reply_max, EMSDIST_REPLY_LENGTH);
    std::string event;
    bool got = next_event(s, event, room);
    if (!got && wait == 0) {
      // A centisecond is 10000 microseconds, so a limit of 30 gives 300000. The deadline is fixed
      // once, so events that the filter rejects do not extend the wait.
      int64_t until = PLAT_MONO_US() + limit * 10000;
      while (!got) {
        int64_t left = until - PLAT_MONO_US();
        if (left <= 0) break;
        // Adding 1 rounds up to a whole millisecond, so a short remainder does not turn into a
        // busy loop of zero waits. Longer waits are split at 1000000 ms and the loop takes up the
        // rest.
        EMS_READER_WAIT(s.reader, static_cast<int32_t>(std::min<int64_t>(left / 1000 + 1, 1000000)));
        got = next_event(s, event, room);
      }
    }
    if (!got) return reply(buffer, reply_max, command, object, EMSDIST_NO_EVENT);
    return reply(buffer, reply_max, command, object, 0, &event);
  }
  return reply(buffer, reply_max, command, object, EMSDIST_BAD_COMMAND);
}

int16_t EMSDIST_BUILD_ADD(char* b, int32_t length, int16_t object, const char* name, int16_t name_length) {
  // The 100-byte limit fits the 102-byte value below and is the same one that EMSDIST_ANSWER
  // accepts.
  if (name_length < 0 || name_length > 100) return SPI_BAD_PARAM;
  int16_t e = SSINIT(b, length, EMSDIST_SSID(), 0, EMSDIST_CMD_ADD, object);
  if (e != SPI_OK) return e;
  char v[102];
  be_put_i16(v, 0, name_length);
  std::memcpy(v + 2, name, static_cast<size_t>(name_length));
  return SSPUTTKN(b, TKN_OBJECT_NAME, v, static_cast<int16_t>(name_length + 2));
}

int16_t EMSDIST_BUILD_SET_TIME(char* b, int32_t length, int64_t gmt_julian) {
  int16_t e = SSINIT(b, length, EMSDIST_SSID(), 0, EMSDIST_CMD_SET, EMSDIST_OBJ_DISTRIBUTOR);
  if (e != SPI_OK) return e;
  char st[EMSDIST_MAP_START_LENGTH];
  // Nulls the structure first; the field at 18 is the one not set afterwards. The distributor
  // itself reads only the time at offset 0.
  SSNULL(EMSDIST_START_MAP(), st);
  be_put_i64(st, 0, gmt_julian);
  std::memset(st + 8, 0, 10);
  be_put_i16(st, 20, -1);
  be_put_i16(st, 22, -1);
  return SSPUT(b, EMSDIST_START_MAP(), st);
}

int16_t EMSDIST_BUILD_GET_EVENT(char* b, int32_t length, bool wait, int32_t limit_cs) {
  int16_t e = SSINIT(b, length, EMSDIST_SSID(), 0, EMSDIST_CMD_GETEVENT, 0);
  // The token is inverted against the parameter: 0 asks for a wait, -1 for none.
  if (e == SPI_OK) e = SSPUTTKN_INT(b, EMSDIST_TKN_WAIT, wait ? 0 : -1);
  if (e == SPI_OK) e = SSPUTTKN_INT(b, EMSDIST_TKN_WAIT_LIMIT, limit_cs);
  return e;
}

int16_t EMSDIST_REPLY_RETCODE(char* reply) {
  int64_t rc = 0;
  // The reset must come before the first token is read from a received reply. EMSDIST_REPLY_EVENT
  // does none itself, so call this function first.
  SSPUTTKN(reply, TKN_RESET_BUFFER);
  if (SSGETTKN_INT(reply, EMSDIST_TKN_RETCODE, &rc) != SPI_OK) return EMSDIST_BAD_COMMAND;
  return static_cast<int16_t>(rc);
}

bool EMSDIST_REPLY_EVENT(char* reply, std::string& event) {
  std::string v(EMSDIST_REPLY_LENGTH, '\0');
  int16_t n = 0;
  if (SSGETTKN(reply, EMSDIST_TKN_EVENT, v.data(), static_cast<int16_t>(v.size()), 1, &n) != SPI_OK || n < 2)
    return false;
  int16_t l = be_get_i16(v.data(), 0);
  // The inner length must cover at least an SPI header and stay within the bytes the token really
  // returned.
  if (l < SPI_HEADER_LENGTH || l > n - 2) return false;
  event.assign(v.data() + 2, static_cast<size_t>(l));
  return SPI_BUFFER_VALID(event.data(), l);
}
