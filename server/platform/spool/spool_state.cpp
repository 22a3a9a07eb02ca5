// The answers of the spooler's processes (supervisor, collector, print process)
// to the messages of the spooler interface, and the configuration they follow.
#include "platform/spool/spool_state.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/auth/users.h"
#include "platform/base/bigendian.h"
#include "platform/names/names.h"
#include "platform/node/node.h"
#include "platform/spool/spool_proto.h"
#include "platform/spool/spooler.h"
#include "platform/spool/spool_store.h"
#include "platform/time/time.h"

namespace {

using namespace spool_store;

// Tests s from index first to its end: one letter, then letters or digits. The limit max counts
// the whole string, the skipped prefix included, so for a process name (first 1, max 6) "$SPLSA"
// passes, while "$SPLSAB", "$" and "$1A" do not.
bool piece_ok(const std::string& s, size_t first, size_t max) {
  if (s.size() <= first || s.size() > max) return false;
  if (!std::isalpha(static_cast<unsigned char>(s[first]))) return false;
  for (size_t i = first + 1; i < s.size(); ++i)
    if (!std::isalnum(static_cast<unsigned char>(s[i]))) return false;
  return true;
}

// ---- Who asks ---------------------------------------------------------------------

struct ASKER {
  // The group number is in the high byte and the number within the group in the low byte.
  uint16_t user = 0;
  const SPOOL_CONF* conf = nullptr;
  // Reads through conf, so conf has to be set before this or may_job is called; asker_of does
  // that.
  bool operator_() const { return (user >> 8) == conf->operator_group; }
  // Operators and the owner pass first. Then 0x05FF, number 255 of group 5, passes for a job of
  // 0x0507 but not for one of 0x0607.
  bool may_job(const SPOOL_JOB& j) const {
    if (operator_() || user == j.owner) return true;
    // The manager of the owner's group (user number 255).
    return (user & 0xFF) == 0xFF && (user >> 8) == (j.owner >> 8);
  }
};

// Settles which user a message acts for. The named user counts when the sender is this process
// itself (a negative uid), uid 0 or our own effective uid; for other senders it is ignored and the
// user follows from the uid.
ASKER asker_of(const SPOOL_CONF& conf, int32_t sender_uid, int16_t named) {
  ASKER a;
  a.conf = &conf;
  bool trusted = sender_uid < 0 || sender_uid == 0 || static_cast<uid_t>(sender_uid) == ::geteuid();
  // A negative named means that no user was named, so even such a sender then acts as the user its
  // uid maps to.
  if (trusted && named >= 0) a.user = static_cast<uint16_t>(named);
  else a.user = AUTH_USER_ID_OF_UID(sender_uid < 0 ? ::geteuid() : static_cast<uid_t>(sender_uid));
  return a;
}

// ---- Status -------------------------------------------------------------------------

const std::vector<SPOOL_CONF_OBJ>& objects_of(const SPOOL_CONF& conf, int16_t command) {
  // The default stands for collectors: SPOOL_ANSWER lets just the four object commands through to
  // here.
  switch (command) {
    case PLAT_SPOOL_ST_DEVICE: return conf.devices;
    case PLAT_SPOOL_ST_LOCATION: return conf.locations;
    case PLAT_SPOOL_ST_PRINT: return conf.prints;
    default: return conf.collectors;
  }
}

// The objects of the supervisor of a command, in name order.
std::vector<const SPOOL_CONF_OBJ*> sorted(const SPOOL_CONF& conf, const std::string& sup, int16_t command) {
  // The pointers lead into conf's own vectors, so conf must outlive the result and stay unchanged
  // while it is used.
  std::vector<const SPOOL_CONF_OBJ*> out;
  for (const auto& o : objects_of(conf, command))
    if (o.supervisor == sup) out.push_back(&o);
  // The scan in status_object takes the first name greater than the one given as the next object,
  // which holds only in this order.
  std::sort(out.begin(), out.end(), [](auto* a, auto* b) { return a->name < b->name; });
  return out;
}

// A group without a destination gets no dot: "#LP" and "" give "#LP", "#LP" and "A" give "#LP.A".
// Status requests and printing both compare this key with the configured names, so the form must
// stay the same for both.
std::string location_key(const std::string& group, const std::string& dest) {
  return dest.empty() ? group : group + "." + dest;
}

// b is request and answer in one: the name asked for is read from it before the found object's
// record replaces it. A scan is continued by sending the last answer back. With $A and $C
// configured, a scan from $A gives $C, and a scan from $C gives NO_MORE.
int16_t status_object(const SPOOL_CONF& conf, const STATE& st, const std::string& sup, int16_t command, bool scan,
                      char* b) {
  std::string given;
  if (command == PLAT_SPOOL_ST_DEVICE) {
    given = get_internal32(b);
  } else if (command == PLAT_SPOOL_ST_LOCATION) {
    // An empty group makes the whole key empty, even with a destination given, so that a scan
    // starts at the first location.
    std::string g = get_text(b, 8), d = get_text(b + 8, 8);
    given = g.empty() ? std::string() : location_key(g, d);
  } else {
    given = get_text(b, 6);
  }
  const SPOOL_CONF_OBJ* found = nullptr;
  for (const SPOOL_CONF_OBJ* o : sorted(conf, sup, command)) {
    // Without scan the name must match exactly; an empty name finds nothing then, while in a scan
    // it matches the first object.
    if (scan ? (given.empty() || o->name > given) : o->name == given) {
      found = o;
      break;
    }
  }
  if (found == nullptr) return scan ? PLAT_SPOOL_E_NO_MORE : PLAT_SPOOL_E_NOT_FOUND;
  // States are kept under the kind and the name, as in "DEVICE $LP1". An object with no entry
  // reports 0.
  auto state_of = [&](const char* kind) {
    auto it = st.objects.find(std::string(kind) + " " + found->name);
    return it == st.objects.end() ? int16_t{0} : it->second;
  };
  // Fields not set below read as zero. On the error returns above, b still holds what the caller
  // sent.
  std::memset(b, 0, PLAT_SPOOL_STATUS_LENGTH);
  switch (command) {
    case PLAT_SPOOL_ST_COLLECTOR: {
      put_text(b, 6, found->name, 0);
      be_put_i16(b, 6, state_of("COLLECTOR"));
      put_internal24(b + 12, "$SYSTEM.SYSTEM.SPOOLCOL");
      be_put_i16(b, 64, 1);
      // The space in use is not stored but added up from the jobs that name this collector, so
      // each such status loads all jobs of the supervisor.
      int32_t allocated = 0;
      for (int32_t n : job_numbers(sup)) {
        SPOOL_JOB j;
        if (load_job(sup, n, j) && j.collector == found->name) allocated += job_units(sup, n);
      }
      be_put_i32(b, 66, allocated);
      be_put_i32(b, 70, found->units);
      be_put_i16(b, 74, PLAT_SPOOL_LINES_PER_PAGE);
      break;
    }
    case PLAT_SPOOL_ST_DEVICE:
      put_internal32(b, found->name);
      be_put_i16(b, 32, state_of("DEVICE"));
      std::memset(b + 38, ' ', 16);
      put_text(b + 60, 6, found->extra, 0);
      be_put_i16(b, 70, 132);
      be_put_i16(b, 80, -1);
      break;
    case PLAT_SPOOL_ST_LOCATION: {
      // When there is no dot, find gives npos and the first substr takes the whole name, leaving
      // the destination blank.
      size_t dot = found->name.find('.');
      put_text(b, 8, found->name.substr(0, dot));
      put_text(b + 8, 8, dot == std::string::npos ? std::string() : found->name.substr(dot + 1));
      // For a location, extra is the name of the device it prints on; for a device (above) it is
      // the print process that drives it.
      put_internal32(b + 18, found->extra);
      std::memset(b + 50, ' ', 16);
      break;
    }
    default:  // print process
      put_text(b, 6, found->name, 0);
      be_put_i16(b, 6, state_of("PRINT"));
      put_internal24(b + 12, "$SYSTEM.SYSTEM.SPOOLPRT");
      break;
  }
  return 0;
}

// Finds one job by number, or in a scan the first one numbered above the given one, that also
// passes the filters. The filters count without a scan too: a job of another owner is then
// reported as not found.
int16_t status_job(const SPOOL_CONF& conf, const std::string& sup, int16_t type, int16_t command, int16_t scan_flags,
                   char* b) {
  bool plus = command == PLAT_SPOOL_ST_JOB_PLUS;
  // Type 2 is a supervisor configured as PLUS; STANDARD ones have type 1 and refuse this layout.
  if (plus && type != 2) return PLAT_SPOOL_E_BAD_COMMAND;
  uint16_t word0 = be_get_u16(b, 0);
  // The standard request packs the filters into the top two bits of the job number's word: 0x8005
  // is job 5, filtered by owner. The plus request has them in the scan flags, and its whole first
  // word is the number.
  uint16_t filters = plus ? static_cast<uint16_t>(scan_flags) : word0;
  bool by_owner = (filters & 0x8000) != 0, by_collector = (filters & 0x4000) != 0;
  bool scan = (scan_flags & 1) != 0;
  // The 14 bits left in the standard form reach 16383, enough for job numbers, which
  // SPOOL_OP_START keeps at 9999 or below.
  int32_t given = plus ? word0 : (word0 & 0x3FFF);
  // Owner and collector are taken out now because the answer is later written over the same
  // buffer. The collector's place differs between the two layouts.
  uint16_t owner = be_get_u16(b, 56);
  std::string collector = get_text(b + (plus ? 104 : 100), 6);
  for (int32_t n : job_numbers(sup)) {
    if (scan ? n <= given : n != given) continue;
    SPOOL_JOB j;
    // A job that cannot be loaded is passed over, so one such job does not end a scan.
    if (!load_job(sup, n, j)) continue;
    if (by_owner && j.owner != owner) continue;
    if (by_collector && j.collector != collector) continue;
    // The record is built in the plus layout for both requests, then copied as it is or converted
    // to the standard one.
    char rec[166];
    job_record_plus(sup, j, rec);
    std::memset(b, 0, PLAT_SPOOL_STATUS_LENGTH);
    if (plus) std::memcpy(b, rec, sizeof rec);
    else plus_to_standard(rec, b);
    (void)conf;
    return 0;
  }
  return scan ? PLAT_SPOOL_E_NO_MORE : PLAT_SPOOL_E_NOT_FOUND;
}

// ---- Commands -------------------------------------------------------------------------

int16_t object_command(const SPOOL_CONF& conf, STATE& st, const std::string& sup, const ASKER& who, int16_t kind,
                       const std::string& object, int16_t command) {
  // Kinds other than device and collector become PRINT here; the caller has already refused the
  // rest. The text must match the first word of the keys in st.objects.
  const char* k = kind == PLAT_SPOOL_K_DEVICE ? "DEVICE" : kind == PLAT_SPOOL_K_COLLECTOR ? "COLLECTOR" : "PRINT";
  auto it = st.objects.find(std::string(k) + " " + object);
  // Looked up before the right is checked, so an unknown name gives NOT_FOUND to non-operators as
  // well.
  if (it == st.objects.end()) return PLAT_SPOOL_E_NOT_FOUND;
  if (!who.operator_()) return PLAT_SPOOL_E_NOT_ALLOWED;
  if (command == PLAT_SPOOL_C_DRAIN) {
    if (kind == PLAT_SPOOL_K_PRINT) return PLAT_SPOOL_E_BAD_COMMAND;
    it->second = kind == PLAT_SPOOL_K_DEVICE ? 5 : 4;  // OFFLINE / DRAIN
  } else if (command == PLAT_SPOOL_C_START) {
    // State 1 is what the others test for: SPOOL_OP_START takes new jobs only while the collector
    // has it, and SPOOL_PRINT_READY needs it for the print process and the device.
    it->second = 1;  // WAITING / ACTIVE
  } else {
    return PLAT_SPOOL_E_BAD_COMMAND;
  }
  (void)conf;
  // Up to here the change exists just in the caller's copy of the state. It has effect for later
  // messages once it is saved.
  return save_state(sup, st) ? 0 : PLAT_SPOOL_E_BUSY;
}

// Accepts the printable ASCII range, blank included. An empty string passes, so a form or report
// name can be blanked.
bool text_ok(const std::string& s) {
  for (char c : s)
    if (static_cast<unsigned char>(c) < 32 || static_cast<unsigned char>(c) > 126) return false;
  return true;
}

// Cuts the padding of a fixed-width field, blanks and zero bytes alike, from the end. Leading
// blanks stay, and a field of nothing but padding becomes empty.
std::string trimmed(const char* p, size_t n) {
  std::string s(p, n);
  while (!s.empty() && (s.back() == ' ' || s.back() == 0)) s.pop_back();
  return s;
}

// Works on a loaded copy of the job and stores it at the end, so a return with an error before
// that leaves the stored job as it was. The exception is DELETE, which acts on the files at once.
int16_t job_command(const SPOOL_CONF& conf, const std::string& sup, const ASKER& who, int32_t number,
                    int16_t command, int32_t parameter, const std::string& text) {
  SPOOL_JOB j;
  if (!load_job(sup, number, j)) return PLAT_SPOOL_E_NOT_FOUND;
  if (!who.may_job(j)) return PLAT_SPOOL_E_NOT_ALLOWED;
  bool held = j.state == SPOOL_JOB_HOLD;
  switch (command) {
    case PLAT_SPOOL_C_START:
      // Starting a job that is not held changes nothing and still succeeds.
      if (held) j.state = SPOOL_JOB_READY;
      break;
    case PLAT_SPOOL_C_HOLD:
      // A job being written has to stay OPEN: append and SPOOL_OP_END refuse it in another state,
      // so a hold now would cut off its writer.
      if (j.state == SPOOL_JOB_OPEN) return PLAT_SPOOL_E_JOB_STATE;
      j.state = SPOOL_JOB_HOLD;
      break;
    case PLAT_SPOOL_C_DELETE:
      if (j.state == SPOOL_JOB_OPEN) return PLAT_SPOOL_E_JOB_STATE;
      ::unlink(job_base(sup, number).c_str());
      // Returns directly, since save_job below would store the deleted job again. The result
      // follows the .meta file, because SPOOL_OP_START takes a number as free when that file is
      // absent.
      return ::unlink((job_base(sup, number) + ".meta").c_str()) == 0 ? 0 : PLAT_SPOOL_E_BUSY;
    case PLAT_SPOOL_C_HOLD_AFTER:
      if (parameter != 0 && parameter != 1) return PLAT_SPOOL_E_BAD_PARAM;
      // Allowed in any state. SPOOL_PRINT_READY looks at it after printing, to keep the job held
      // instead of removing it.
      j.hold_after = parameter == 1;
      break;
    case PLAT_SPOOL_C_OWNER:
      // Who owns a job is no print attribute: it changes in any state but
      // while the job is written. (Were it held for the change, its old
      // owner could not release it afterwards.)
      if (j.state == SPOOL_JOB_OPEN) return PLAT_SPOOL_E_JOB_STATE;
      if (parameter < 0 || parameter > 0xFFFF || AUTH_FIND_USER_ID(static_cast<uint16_t>(parameter)) == nullptr)
        return PLAT_SPOOL_E_BAD_PARAM;
      j.owner = static_cast<uint16_t>(parameter);
      break;
    default: {
      // The changes of a job's fields: only while it is held.
      if (!held) return PLAT_SPOOL_E_JOB_STATE;
      // Because the hold is tested first, an unknown command gives JOB_STATE for a job that is not
      // held and BAD_COMMAND for one that is.
      switch (command) {
        case PLAT_SPOOL_C_COPIES:
          if (parameter < 1 || parameter > 255) return PLAT_SPOOL_E_BAD_PARAM;
          j.copies = static_cast<int16_t>(parameter);
          break;
        case PLAT_SPOOL_C_PRIORITY:
          if (parameter < 0 || parameter > 7) return PLAT_SPOOL_E_BAD_PARAM;
          j.priority = static_cast<int16_t>(parameter);
          break;
        case PLAT_SPOOL_C_FORM:
        case PLAT_SPOOL_C_REPORT: {
          // Only the first 16 bytes of the 80-byte text field belong to the name.
          std::string t = trimmed(text.data(), std::min<size_t>(text.size(), 16));
          if (!text_ok(t)) return PLAT_SPOOL_E_BAD_PARAM;
          (command == PLAT_SPOOL_C_FORM ? j.form : j.report) = upper(t);
          break;
        }
        case PLAT_SPOOL_C_LOCATION: {
          if (text.size() < 16) return PLAT_SPOOL_E_BAD_PARAM;
          std::string g = upper(trimmed(text.data(), 8)), d = upper(trimmed(text.data() + 8, 8));
          // The "X" makes sure the group field holds a group alone. A group of "#A.B" with no
          // destination would pass by itself as group and destination; as "#A.B.X" it fails,
          // because a piece may not contain a dot.
          if (!SPOOL_LOCATION_NAME_OK(location_key(g, d.empty() ? "X" : d))) return PLAT_SPOOL_E_BAD_PARAM;
          j.location_group = g;
          j.location_dest = d;
          break;
        }
        default:
          return PLAT_SPOOL_E_BAD_COMMAND;
      }
    }
  }
  (void)conf;
  return save_job(sup, j) ? 0 : PLAT_SPOOL_E_BUSY;
}

// Links a held job to a batch or takes it out. A batch has no record of its own here: it exists as
// the id and name stored in its jobs.
int16_t batch_command(const std::string& sup, const ASKER& who, int32_t batch, int16_t command, int32_t number) {
  SPOOL_JOB j;
  if (!load_job(sup, number, j)) return PLAT_SPOOL_E_NOT_FOUND;
  if (!who.may_job(j)) return PLAT_SPOOL_E_NOT_ALLOWED;
  if (j.state != SPOOL_JOB_HOLD) return PLAT_SPOOL_E_JOB_STATE;
  if (batch < 1 || batch > 32767) return PLAT_SPOOL_E_BAD_PARAM;
  if (command == PLAT_SPOOL_C_LINK) {
    // The range check above makes this cast exact. A job already in another batch simply moves to
    // the new one.
    j.batch_id = static_cast<int16_t>(batch);
    j.batch_name = "BATCH" + std::to_string(batch);
  } else if (command == PLAT_SPOOL_C_UNLINK) {
    // Unlinking must name the batch the job is in. After it batch_id is 0, which is below the
    // allowed range, so a second unlink gives NOT_LINKED.
    if (j.batch_id != batch) return PLAT_SPOOL_E_NOT_LINKED;
    j.batch_id = 0;
    j.batch_name.clear();
  } else {
    return PLAT_SPOOL_E_BAD_COMMAND;
  }
  return save_job(sup, j) ? 0 : PLAT_SPOOL_E_BUSY;
}

// ---- Reading and writing jobs ---------------------------------------------------

int16_t read_record(const std::string& sup, int32_t number, int32_t offset, char* out, int32_t max, int32_t* n,
                    int32_t* next) {
  // No position is kept between calls: the caller passes the byte offset and gets the next one
  // back. For a file "AB\nC", offset 0 gives "AB" and next 3, offset 3 gives "C" and next 4, and
  // offset 4 gives the end.
  int fd = ::open(job_base(sup, number).c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return PLAT_SPOOL_E_NOT_FOUND;
  // The extra byte lets a record of SPOOL_LINE_MAX bytes arrive together with its line end in one
  // read.
  char buf[SPOOL_LINE_MAX + 1];
  ssize_t got = ::pread(fd, buf, sizeof buf, offset);
  ::close(fd);
  *n = 0;
  *next = offset;
  if (got <= 0) return PLAT_SPOOL_END;
  const char* nl = static_cast<const char*>(std::memchr(buf, '\n', static_cast<size_t>(got)));
  // Without a line end, all the bytes read are the record, as for a last line that lacks one. The
  // next offset is reckoned from this full length and not from the part copied, so a record cut to
  // max does not leave its rest to be read as another record.
  int32_t len = nl ? static_cast<int32_t>(nl - buf) : static_cast<int32_t>(got);
  *next = offset + len + (nl ? 1 : 0);
  *n = std::min(len, max);
  std::memcpy(out, buf, static_cast<size_t>(*n));
  return 0;
}

// Adds one record to a job that is still being written. The job is loaded anew for each record, so
// a change of its owner or state counts from the next record on.
int16_t append(const std::string& sup, const ASKER& who, int32_t number, const std::string& record) {
  SPOOL_JOB j;
  if (!load_job(sup, number, j)) return PLAT_SPOOL_E_NOT_FOUND;
  if (!who.may_job(j)) return PLAT_SPOOL_E_NOT_ALLOWED;
  if (j.state != SPOOL_JOB_OPEN) return PLAT_SPOOL_E_JOB_STATE;
  int fd = ::open(job_base(sup, number).c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0660);
  if (fd < 0) return PLAT_SPOOL_E_BUSY;
  // Record and line end go out in one write, since readers find the records by their line ends.
  std::string line = record + "\n";
  ssize_t w = ::write(fd, line.data(), line.size());
  ::close(fd);
  return w == static_cast<ssize_t>(line.size()) ? 0 : PLAT_SPOOL_E_BUSY;
}

// Self may be a supervisor or one of the collectors; a collector leads to its supervisor. The
// collector string is set in the second case only, and SPOOL_ANSWER uses it to tell which of the
// two was addressed. The result points into conf.
const SPOOL_CONF_SUP* supervisor_of(const SPOOL_CONF& conf, const std::string& self, std::string* collector) {
  for (const auto& s : conf.supervisors)
    if (s.name == self) return &s;
  for (const auto& c : conf.collectors)
    if (c.name == self) {
      if (collector) *collector = c.name;
      for (const auto& s : conf.supervisors)
        if (s.name == c.supervisor) return &s;
    }
  return nullptr;
}

// A job's text as a device prints it: its data lines, a form feed for a
// CONTROL form feed; SETMODE records change nothing on a file.
bool print_job(const std::string& sup, const SPOOL_JOB& j, int out) {
  // Builds the whole text in memory first, so that the copies are repeated from there and the job
  // file is read once.
  std::ifstream in(job_base(sup, j.number), std::ios::binary);
  if (!in) return false;
  std::string text, line;
  while (std::getline(in, line)) {
    if (line.size() >= 2 && line[0] == '\x1b' && line[1] == 'C') {
      // The number after the mark is the operation: "C 1 0" gives a form feed, and other
      // operations print nothing.
      if (std::strtol(line.c_str() + 2, nullptr, 10) == 1) text += '\f';
    } else if (line.size() >= 2 && line[0] == '\x1b' && line[1] == 'S') {
      continue;
    } else {
      // Takes off the mark that SPOOL_OP_WRITE puts before a data line beginning with ESC, so the
      // device gets the line as it was written.
      if (line.size() >= 2 && line[0] == '\x1b' && line[1] == 'D') line.erase(0, 2);
      text += line + "\n";
    }
  }
  for (int16_t c = 0; c < std::max<int16_t>(j.copies, 1); ++c) {
    size_t done = 0;
    while (done < text.size()) {
      // A write may take just part of the text, so the loop goes on from where it stopped.
      ssize_t w = ::write(out, text.data() + done, text.size() - done);
      if (w <= 0) return false;
      done += static_cast<size_t>(w);
    }
  }
  return true;
}

// Makes a reply of the error word alone and gives its length. With error 0 it also serves as the
// plain success reply.
int32_t reply_error(char* buffer, int16_t error) {
  be_put_i16(buffer, 0, error);
  return SPOOL_REPLY_HDR;
}

}  // namespace

bool SPOOL_PROCESS_NAME_OK(const std::string& name) { return name.size() >= 2 && name[0] == '$' && piece_ok(name, 1, 6); }

// The group may have 8 characters with its '#', the destination 8. "#LP" and "#LP.A" pass; "#LP."
// fails on its empty destination and "#A.B.C" on the second dot.
bool SPOOL_LOCATION_NAME_OK(const std::string& name) {
  if (name.size() < 2 || name[0] != '#') return false;
  size_t dot = name.find('.');
  std::string g = name.substr(0, dot);
  if (!piece_ok(g, 1, 8)) return false;
  return dot == std::string::npos || piece_ok(name.substr(dot + 1), 0, 8);
}

// Reads the configuration line by line into conf. A missing file gives 0 and an empty conf; the
// first bad line gives -1. Supervisors must come before the objects that name them, because each
// line is checked against what has been read so far.
int SPOOL_CONF_LOAD(SPOOL_CONF& conf, std::string* error) {
  conf = SPOOL_CONF{};
  std::string path = spool_root() + "/spooler.conf";
  std::ifstream in(path);
  if (!in) return 0;  // a node without a spooler
  std::string line;
  int no = 0;
  // Empties conf again, so a caller does not go on with half a configuration.
  auto fail = [&](const std::string& why) {
    if (error) *error = path + ":" + std::to_string(no) + ": " + why;
    conf = SPOOL_CONF{};
    return -1;
  };
  auto known_sup = [&](const std::string& s) {
    for (const auto& x : conf.supervisors)
      if (x.name == s) return true;
    return false;
  };
  while (std::getline(in, line)) {
    ++no;
    // The last test below decides: the '#' must be the first character that is not blank. In
    // "LOCATION $SPLS #LP $LP1" the line begins with L, so the name stays. Words after a complete
    // entry are therefore not dropped as a comment but counted with the others.
    size_t hash = line.find('#');
    // A '#' starts a comment only at the line's start or after a blank (a
    // location name begins with one).
    if (hash != std::string::npos && (hash == 0 || line[hash - 1] == ' ') && line.find_first_not_of(" \t") == hash)
      line.erase(hash);
    std::istringstream ls(line);
    std::vector<std::string> w;
    // Upper case throughout, so the file may be written in either case. Callers put the names they
    // look up through upper as well.
    for (std::string t; ls >> t;) w.push_back(upper(t));
    if (w.empty()) continue;
    const std::string& k = w[0];
    if (k == "SUPERVISOR") {
      if (w.size() != 3 || !SPOOL_PROCESS_NAME_OK(w[1]) || (w[2] != "STANDARD" && w[2] != "PLUS"))
        return fail("SUPERVISOR $name STANDARD|PLUS");
      if (known_sup(w[1])) return fail("supervisor named twice");
      conf.supervisors.push_back({w[1], static_cast<int16_t>(w[2] == "PLUS" ? 2 : 1)});
    } else if (k == "COLLECTOR" || k == "PRINT" || k == "DEVICE" || k == "LOCATION") {
      // The size is tested first, which makes w[1] and w[2] valid for the rest of this branch.
      if (w.size() < 3 || !known_sup(w[1])) return fail(k + ": a configured supervisor first");
      SPOOL_CONF_OBJ o;
      o.supervisor = w[1];
      o.name = w[2];
      bool name_ok = k == "LOCATION" ? SPOOL_LOCATION_NAME_OK(w[2]) : SPOOL_PROCESS_NAME_OK(w[2]);
      if (!name_ok) return fail("bad name " + w[2]);
      if (k == "COLLECTOR") {
        if (w.size() > 5) return fail("COLLECTOR $sup $name [units] [DORMANT]");
        if (w.size() >= 4) {
          char* end = nullptr;
          long u = std::strtol(w[3].c_str(), &end, 10);
          // The whole word must be a number. DORMANT therefore needs the units before it:
          // "COLLECTOR $SPLS $S DORMANT" fails here as bad units.
          if (*end != 0 || u < 0 || u > 1000000000) return fail("bad units " + w[3]);
          o.units = static_cast<int32_t>(u);
        }
        if (w.size() == 5) {
          if (w[4] != "DORMANT") return fail("COLLECTOR $sup $name [units] [DORMANT]");
          o.extra = "DORMANT";
        }
        conf.collectors.push_back(o);
      } else if (k == "PRINT") {
        if (w.size() != 3) return fail("PRINT $sup $name");
        conf.prints.push_back(o);
      } else {
        if (w.size() != 4 || !SPOOL_PROCESS_NAME_OK(w[3])) return fail(k + " $sup name $process");
        // That the process or device named here exists is not checked. A location whose device is
        // missing still loads, and its jobs stay READY, as SPOOL_PRINT_READY finds no device for
        // them.
        o.extra = w[3];
        (k == "DEVICE" ? conf.devices : conf.locations).push_back(o);
      }
    } else if (k == "OPERATORS") {
      char* end = nullptr;
      long g = w.size() == 2 ? std::strtol(w[1].c_str(), &end, 10) : -1;
      // With a word count other than 2, end is still null; testing the count first keeps it from
      // being read.
      if (w.size() != 2 || *end != 0 || g < 0 || g > 255) return fail("OPERATORS group-number");
      conf.operator_group = static_cast<int16_t>(g);
    } else {
      return fail("unknown keyword " + k);
    }
  }
  return 0;
}

// Answers one message in place: buffer holds the request and then the reply, whose length is
// returned. The checks go from the message's size to the configuration, the process addressed and
// the lock, and then to the operation. The configuration is read for each message, so an edited
// file counts from the next one.
int32_t SPOOL_ANSWER(const std::string& self, int32_t sender_uid, char* buffer, int32_t length, int32_t reply_max) {
  SPOOL_CONF conf;
  if (length < SPOOL_MSG_HDR || reply_max < SPOOL_REPLY_HDR) return reply_error(buffer, PLAT_SPOOL_E_PROTOCOL);
  if (SPOOL_CONF_LOAD(conf) != 0) return reply_error(buffer, PLAT_SPOOL_E_BUSY);
  std::string own_collector;
  const SPOOL_CONF_SUP* sup = supervisor_of(conf, upper(self), &own_collector);
  if (sup == nullptr) return reply_error(buffer, PLAT_SPOOL_E_NOT_FOUND);
  int16_t op = be_get_i16(buffer, 0), named = be_get_i16(buffer, 2), a = be_get_i16(buffer, 4),
          b = be_get_i16(buffer, 6);
  int32_t c = be_get_i32(buffer, 8), d = be_get_i32(buffer, 12);
  const char* data = buffer + SPOOL_MSG_HDR;
  int32_t data_length = length - SPOOL_MSG_HDR;
  ASKER who = asker_of(conf, sender_uid, named);
  // Taken before the state and jobs are loaded, so that loading, changing and saving happen under
  // one lock. It goes by supervisor, so a collector and its supervisor share it.
  LOCK lock(sup->name);
  if (!lock.ok()) return reply_error(buffer, PLAT_SPOOL_E_BUSY);
  STATE st = load_state(conf, sup->name);
  switch (op) {
    case SPOOL_OP_STATUS: {
      if (data_length < PLAT_SPOOL_STATUS_LENGTH || reply_max < SPOOL_REPLY_HDR + PLAT_SPOOL_STATUS_LENGTH)
        return reply_error(buffer, PLAT_SPOOL_E_PROTOCOL);
      char b512[PLAT_SPOOL_STATUS_LENGTH];
      // Works on a copy because the areas overlap in buffer: request data starts at byte 16, reply
      // data at byte 2.
      std::memcpy(b512, data, sizeof b512);
      int16_t e = 0;
      if (a == PLAT_SPOOL_ST_SPOOLER) {
        std::memset(b512, 0, sizeof b512);
        be_put_i16(b512, 0, st.spooler);
      } else if (a == PLAT_SPOOL_ST_JOB || a == PLAT_SPOOL_ST_JOB_PLUS) {
        e = status_job(conf, sup->name, sup->type, a, b, b512);
      } else if (a == PLAT_SPOOL_ST_DEVICE || a == PLAT_SPOOL_ST_LOCATION || a == PLAT_SPOOL_ST_PRINT ||
                 a == PLAT_SPOOL_ST_COLLECTOR) {
        e = status_object(conf, st, sup->name, a, (b & 1) != 0, b512);
      } else {
        e = PLAT_SPOOL_E_BAD_COMMAND;
      }
      std::memcpy(buffer + SPOOL_REPLY_HDR, b512, sizeof b512);
      be_put_i16(buffer, 0, e);
      // The full length is returned with an error too, so the caller gets the block back along
      // with it.
      return SPOOL_REPLY_HDR + PLAT_SPOOL_STATUS_LENGTH;
    }
    case SPOOL_OP_COMMAND: {
      if (data_length < 32 + 80) return reply_error(buffer, PLAT_SPOOL_E_PROTOCOL);
      std::string text(data + 32, 80);
      // For a job command d is the job and c the parameter. For a batch command, on the next line,
      // d is the batch and c the job.
      if (a == PLAT_SPOOL_K_JOB) return reply_error(buffer, job_command(conf, sup->name, who, d, b, c, text));
      if (a == PLAT_SPOOL_K_BATCH) return reply_error(buffer, batch_command(sup->name, who, d, b, c));
      // Devices come in the 32-byte internal form, the other kinds as text in the first 8 bytes.
      std::string object = a == PLAT_SPOOL_K_DEVICE ? get_internal32(data) : upper(trimmed(data, 8));
      if (a != PLAT_SPOOL_K_DEVICE && a != PLAT_SPOOL_K_COLLECTOR && a != PLAT_SPOOL_K_PRINT)
        return reply_error(buffer, PLAT_SPOOL_E_BAD_COMMAND);
      return reply_error(buffer, object_command(conf, st, sup->name, who, a, object, b));
    }
    case SPOOL_OP_REQUEST: {
      SPOOL_JOB j;
      if (!load_job(sup->name, d, j)) return reply_error(buffer, PLAT_SPOOL_E_NOT_FOUND);
      if (!who.may_job(j)) return reply_error(buffer, PLAT_SPOOL_E_NOT_ALLOWED);
      if (reply_max < SPOOL_REPLY_HDR + PLAT_SPOOL_REQUEST_LENGTH) return reply_error(buffer, PLAT_SPOOL_E_PROTOCOL);
      char* r = buffer + SPOOL_REPLY_HDR;
      std::memset(r, 0, PLAT_SPOOL_REQUEST_LENGTH);
      // PRINTSTART2 checks this mark and takes the job number from byte 4, so both must stay in
      // place.
      std::memcpy(r, "SPRQ", 4);
      be_put_i32(r, 4, j.number);
      put_text(r + 8, 8, j.collector);
      put_text(r + 16, 8, j.location_group);
      put_text(r + 24, 8, j.location_dest);
      put_text(r + 32, 16, j.form);
      put_text(r + 48, 16, j.report);
      be_put_i16(r, 64, j.page_size);
      be_put_i16(r, 66, j.state);
      put_text(r + 68, 8, sup->name);
      be_put_i16(buffer, 0, 0);
      return SPOOL_REPLY_HDR + PLAT_SPOOL_REQUEST_LENGTH;
    }
    case SPOOL_OP_READ: {
      SPOOL_JOB j;
      if (!load_job(sup->name, d, j)) return reply_error(buffer, PLAT_SPOOL_E_NOT_FOUND);
      if (!who.may_job(j)) return reply_error(buffer, PLAT_SPOOL_E_NOT_ALLOWED);
      int32_t n = 0, next = 0;
      // The record goes behind the error word and the next offset, at byte 6. At the end of the
      // job n is 0 and the reply is those 6 bytes, with the next offset equal to the one asked
      // for.
      int16_t e = read_record(sup->name, d, c, buffer + SPOOL_REPLY_HDR + 4, reply_max - SPOOL_REPLY_HDR - 4, &n,
                              &next);
      be_put_i16(buffer, 0, e);
      be_put_i32(buffer, SPOOL_REPLY_HDR, next);
      return SPOOL_REPLY_HDR + 4 + n;
    }
    case SPOOL_OP_START: {
      if (own_collector.empty()) return reply_error(buffer, PLAT_SPOOL_E_BAD_COMMAND);  // jobs go to a collector
      if (data_length < 48 || reply_max < SPOOL_REPLY_HDR + 4) return reply_error(buffer, PLAT_SPOOL_E_PROTOCOL);
      auto cst = st.objects.find("COLLECTOR " + own_collector);
      if (cst == st.objects.end() || cst->second != 1) return reply_error(buffer, PLAT_SPOOL_E_BUSY);
      // A negative c makes the asker the owner.
      uint16_t owner = c < 0 ? who.user : static_cast<uint16_t>(c);
      // The test on c catches what the cast hides: 65541 would become user 5. Naming another owner
      // takes an operator, and that refusal comes before the one for an unknown user.
      if (c > 0xFFFF || (owner != who.user && !who.operator_()) || AUTH_FIND_USER_ID(owner) == nullptr)
        return reply_error(buffer, owner != who.user && !who.operator_() ? PLAT_SPOOL_E_NOT_ALLOWED
                                                                          : PLAT_SPOOL_E_BAD_PARAM);
      SPOOL_JOB j;
      j.location_group = upper(trimmed(data, 8));
      j.location_dest = upper(trimmed(data + 8, 8));
      if (j.location_group.empty()) j.location_group = "#DEFAULT";
      if (!SPOOL_LOCATION_NAME_OK(location_key(j.location_group, j.location_dest)))
        return reply_error(buffer, PLAT_SPOOL_E_BAD_PARAM);
      j.form = upper(trimmed(data + 16, 16));
      j.report = upper(trimmed(data + 32, 16));
      if (!text_ok(j.form) || !text_ok(j.report)) return reply_error(buffer, PLAT_SPOOL_E_BAD_PARAM);
      j.page_size = a > 0 ? a : PLAT_SPOOL_LINES_PER_PAGE;
      // A copy count out of range becomes 1 here, whereas the COPIES command refuses it.
      j.copies = d >= 1 && d <= 255 ? static_cast<int16_t>(d) : 1;
      j.owner = owner;
      j.collector = own_collector;
      j.state = SPOOL_JOB_OPEN;
      // Kept with the job until SPOOL_OP_END, which chooses between HOLD and READY by it.
      j.hold_at_close = (b & PLAT_SPOOL_SF_HOLD) != 0;
      j.opened = JULIANTIMESTAMP();
      // The next free number.
      int32_t tries = 0;
      // Tries each number once, from next_job on and back to 1 after 9999. If 9999 is taken and 1
      // is free, the job gets 1 and next_job becomes 2. The loop reaches 9999 tries only when all
      // numbers are taken.
      for (; tries < 9999; ++tries) {
        j.number = st.next_job;
        st.next_job = st.next_job >= 9999 ? 1 : st.next_job + 1;
        struct stat sb;
        if (::stat((job_base(sup->name, j.number) + ".meta").c_str(), &sb) != 0) break;
      }
      if (tries == 9999) return reply_error(buffer, PLAT_SPOOL_E_BUSY);
      // Truncates, so that text left under this number does not come before the new job's records,
      // which are appended.
      int fd = ::open(job_base(sup->name, j.number).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW,
                      0660);
      if (fd < 0) return reply_error(buffer, PLAT_SPOOL_E_BUSY);
      ::close(fd);
      if (!save_job(sup->name, j) || !save_state(sup->name, st)) return reply_error(buffer, PLAT_SPOOL_E_BUSY);
      be_put_i16(buffer, 0, 0);
      be_put_i32(buffer, SPOOL_REPLY_HDR, j.number);
      return SPOOL_REPLY_HDR + 4;
    }
    case SPOOL_OP_WRITE: {
      if (a < 0 || a > data_length || a > SPOOL_LINE_MAX) return reply_error(buffer, PLAT_SPOOL_E_BAD_PARAM);
      std::string line(data, static_cast<size_t>(a));
      // A line end inside the data would split it into two records.
      if (line.find('\n') != std::string::npos) return reply_error(buffer, PLAT_SPOOL_E_BAD_PARAM);
      // A data line that would read as a record of another kind is marked.
      if (!line.empty() && line[0] == '\x1b') line = std::string("\x1b" "D") + line;
      return reply_error(buffer, append(sup->name, who, d, line));
    }
    case SPOOL_OP_CONTROL:
      // The literal is in two parts because C is a hex digit and would be read as part of the
      // escape. Operation 1 with parameter 0 is stored as ESC "C 1 0", the form that print_job and
      // the readers of job files parse.
      return reply_error(buffer, append(sup->name, who, d, "\x1b" "C " + std::to_string(a) + " " + std::to_string(b)));
    case SPOOL_OP_SETMODE:
      return reply_error(buffer, append(sup->name, who, d,
                                        "\x1b" "S " + std::to_string(a) + " " + std::to_string(b) + " " +
                                            std::to_string(c)));
    case SPOOL_OP_END: {
      SPOOL_JOB j;
      if (!load_job(sup->name, d, j)) return reply_error(buffer, PLAT_SPOOL_E_NOT_FOUND);
      if (!who.may_job(j)) return reply_error(buffer, PLAT_SPOOL_E_NOT_ALLOWED);
      // Ending a job twice is refused, since the first time moves it out of OPEN.
      if (j.state != SPOOL_JOB_OPEN) return reply_error(buffer, PLAT_SPOOL_E_JOB_STATE);
      count_job(sup->name, j);
      j.state = j.hold_at_close ? SPOOL_JOB_HOLD : SPOOL_JOB_READY;
      j.closed = JULIANTIMESTAMP();
      if (!save_job(sup->name, j)) return reply_error(buffer, PLAT_SPOOL_E_BUSY);
      return reply_error(buffer, 0);
    }
    default:
      return reply_error(buffer, PLAT_SPOOL_E_PROTOCOL);
  }
}

// Prints the READY jobs whose location leads to a device of this print process, and gives how many
// were printed. -1 means a bad configuration, an unknown process or no lock; 0 is also the answer
// while the process is not started.
int32_t SPOOL_PRINT_READY(const std::string& print_process) {
  SPOOL_CONF conf;
  if (SPOOL_CONF_LOAD(conf) != 0) return -1;
  const std::string me = upper(print_process);
  const SPOOL_CONF_OBJ* self = nullptr;
  for (const auto& p : conf.prints)
    if (p.name == me) self = &p;
  if (self == nullptr) return -1;
  const std::string sup = self->supervisor;
  LOCK lock(sup);
  if (!lock.ok()) return -1;
  STATE st = load_state(conf, sup);
  auto state_of = [&](const std::string& key) {
    auto it = st.objects.find(key);
    return it == st.objects.end() ? int16_t{0} : it->second;
  };
  if (state_of("PRINT " + me) != 1) return 0;
  const std::string devices = spool_root() + "/devices";
  ::mkdir(devices.c_str(), 0770);
  int32_t printed = 0;
  for (int32_t n : job_numbers(sup)) {
    SPOOL_JOB j;
    if (!load_job(sup, n, j) || j.state != SPOOL_JOB_READY) continue;
    // The job's location names its device; this print process drives it.
    const std::string where = location_key(j.location_group, j.location_dest);
    // Follows location to device to process. With "LOCATION $SPLS #LP.A $LP1" and "DEVICE $SPLS
    // $LP1 $SPLP", process $SPLP takes the jobs for #LP.A. The key must match whole: a job for
    // "#LP" does not use that entry.
    const SPOOL_CONF_OBJ* device = nullptr;
    for (const auto& l : conf.locations)
      if (l.supervisor == sup && l.name == where)
        for (const auto& d : conf.devices)
          if (d.supervisor == sup && d.name == l.extra && d.extra == me) device = &d;
    // The job stays READY, for another print process or until the device is started.
    if (device == nullptr || state_of("DEVICE " + device->name) != 1) continue;
    // The device name passed the name check: "$LP1" is the file LP1.out.
    int fd = ::open((devices + "/" + device->name.substr(1) + ".out").c_str(),
                    O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0660);
    if (fd < 0) continue;
    bool ok = print_job(sup, j, fd);
    // close stands first so that it runs after a failed print too; its own failure counts as a
    // failed print.
    ok = ::close(fd) == 0 && ok;
    if (!ok) continue;  // kept READY: printed again when the device can take it
    // A job to be kept must leave READY, or the next call would print it again.
    if (j.hold_after) {
      j.state = SPOOL_JOB_HOLD;
      save_job(sup, j);
    } else {
      ::unlink(job_base(sup, n).c_str());
      ::unlink((job_base(sup, n) + ".meta").c_str());
    }
    ++printed;
  }
  return printed;
}

// Checks the form of the name, not whether it is configured. The list is emptied first, so an
// error returns no jobs, and jobs that fail to load are left out.
int16_t SPOOL_LIST_JOBS(const std::string& supervisor, std::vector<SPOOL_JOB>& jobs) {
  jobs.clear();
  if (!SPOOL_PROCESS_NAME_OK(upper(supervisor))) return PLAT_SPOOL_E_BAD_PARAM;
  for (int32_t n : job_numbers(upper(supervisor))) {
    SPOOL_JOB j;
    if (load_job(upper(supervisor), n, j)) jobs.push_back(j);
  }
  return 0;
}

int16_t SPOOL_OBJECT_STATES(const std::string& supervisor, std::map<std::string, int16_t>& states) {
  SPOOL_CONF conf;
  if (SPOOL_CONF_LOAD(conf) != 0) return PLAT_SPOOL_E_BUSY;
  std::string sup = upper(supervisor);
  if (supervisor_of(conf, sup, nullptr) == nullptr) return PLAT_SPOOL_E_NOT_FOUND;
  STATE st = load_state(conf, sup);
  states = st.objects;
  // The supervisor's own state is kept apart from the objects, so it is added under a key of the
  // same form. On the error returns above, states is left untouched.
  states["SUPERVISOR " + sup] = st.spooler;
  return 0;
}
