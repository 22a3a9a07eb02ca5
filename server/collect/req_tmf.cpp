// The TMF task of the main process and the SPI dialogue with the TMF server,
// and the node's simulated TMF state that the stand-in TMF server
// (tmf/tmfserve_main.cpp, program $SYSTEM.SYSTEM.TMFSERVE) answers from.
#include "collect/req_tmf.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <vector>

#include "platform/base/bigendian.h"
#include "platform/node/node.h"
#include "platform/sim/sim.h"
#include "platform/spi/spi.h"

namespace {

SSID tmf_ssid() { return SSID_MAKE("TANDEM", TMF_SSID_NUMBER, 0); }

// Expects code to hold at least two characters, which are copied without a terminator. The text
// field is blanked first and the text cut to its width, so a shorter text leaves nothing of the
// previous one; the stored length is the length after the cut.
void set_text(REQ_TMF_STATUS& out, const char* code, const std::string& text) {
  std::memcpy(out.state_code, code, 2);
  std::memset(out.state_text, ' ', sizeof out.state_text);
  size_t n = std::min(text.size(), sizeof out.state_text);
  std::memcpy(out.state_text, text.data(), n);
  out.state_text_length = static_cast<int16_t>(n);
}

// The name carries no terminator, so its stored length must be set first; TMF_STATE_SET calls
// TMF_TRAIL_NAME for that before it builds any text.
std::string trail_text(const REQ_TMF_STATUS& s) { return std::string(s.trail_name, static_cast<size_t>(s.trail_name_length)); }

// A negative value gives "00" and larger ones keep their last two digits (115 gives "15"), so the
// result fits the four-byte buffer.
std::string two(int v) {
  char t[4];
  std::snprintf(t, sizeof t, "%02d", v < 0 ? 0 : v % 100);
  return t;
}

// The exchange of one command and object type (S_SPI_IO): 0 when the
// response may be read, else the error or return code.
int16_t spi_io(const TMF_EXCHANGE& exchange, char* buffer, int16_t object_type, int16_t* fs_error) {
  *fs_error = 0;
  SSID ssid = tmf_ssid();
  // The request is built over whatever the last exchange left in the buffer, so a caller must copy
  // out the tokens it needs before it calls again.
  SSINIT(buffer, TMF_SPI_REQUEST_LEN, ssid, 0, TMF_CMD_STATUS, object_type, -1);
  int64_t used = 0;
  SSGETTKN_INT(buffer, TMF_TKN_USED_LENGTH, &used);
  int16_t e = exchange(buffer, static_cast<int32_t>(used), TMF_SPI_BUFFER_LEN);
  // The error goes out both ways: a nonzero fs_error tells the caller that the exchange itself
  // failed, while a nonzero result with fs_error 0 comes from the reply's tokens.
  if (e != 0) {
    *fs_error = e;
    return e;
  }
  // 0 from here on does not promise data. An unusable reply, a nonzero return code or a missing
  // data list also ends in 0, and the caller notices when its own token read fails.
  if (!SPI_BUFFER_VALID(buffer, TMF_SPI_BUFFER_LEN)) return 0;
  int64_t rc = 0;
  if (SSGETTKN_INT(buffer, TMF_TKN_RETCODE, &rc) != SPI_OK || rc != 0) return 0;
  if (SSPUTTKN(buffer, TKN_RESET_BUFFER) != SPI_OK) return 0;
  if (SSGETTKN(buffer, TMF_TKN_DATALIST, nullptr, 0, 1) != SPI_OK) return 0;
  int64_t list_rc = 0;
  int16_t g = SSGETTKN_INT(buffer, TMF_TKN_LIST_RETCODE, &list_rc);
  if (g != SPI_OK) return g;
  return static_cast<int16_t>(list_rc);
}

}  // namespace

// The five characters are blank-padded and not terminated: 0 gives "MAT" with length 3, 7 gives
// "AUX07", and a number outside 0 to 15 gives question marks.
void TMF_TRAIL_NAME(int16_t n, char name[5], int16_t* length) {
  std::memset(name, ' ', 5);
  if (n == 0) {
    std::memcpy(name, "MAT", 3);
    *length = 3;
  } else if (n >= 1 && n <= 15) {
    std::string t = "AUX" + two(n);
    std::memcpy(name, t.data(), 5);
    *length = 5;
  } else {
    std::memcpy(name, "?????", 5);
    *length = 5;
  }
}

// Both records are read as big-endian words at byte offsets. trail may be null, which counts as 0
// percent with neither flag set; a started TMF then reads "Started (MAT at 0%)" when the number
// passed is 0.
void TMF_STATE_SET(const uint8_t* st, const uint8_t* trail, int16_t trail_number, REQ_TMF_STATUS& out) {
  TMF_TRAIL_NAME(trail_number, out.trail_name, &out.trail_name_length);
  out.trail_number = trail_number;
  out.fill_percent = trail ? be_get_i16(trail, 2) : 0;
  int16_t state = be_get_i16(st, 20), starting = be_get_i16(st, 22), stopping = be_get_i16(st, 24);
  std::string fill = trail_text(out) + " at " + std::to_string(out.fill_percent) + "%";
  switch (state) {
    case 1: set_text(out, "01", "No configuration"); break;
    case 2: set_text(out, "02", "Config not started"); break;
    case 3: set_text(out, "03", "Stopped"); break;
    case 4:
      // The step word counts only while the state is 4; a step not listed falls back to the plain
      // "Starting".
      switch (starting) {
        case 153: set_text(out, "05", "Starting Services"); break;
        case 154: set_text(out, "06", "Starting Datavols"); break;
        case 155: set_text(out, "07", "Starting Netresolve"); break;
        case 156: set_text(out, "08", "Starting Run Backout"); break;
        default: set_text(out, "04", "Starting"); break;
      }
      break;
    case 5:
      // The order decides when both flags are set: a trail that cannot roll over is reported ahead
      // of one in overflow. A flag is set only when its word is -1.
      if (trail && be_get_i16(trail, 6) == -1) {
        set_text(out, "24", "CANNOT ROLLOVER " + trail_text(out));
      } else if (trail && be_get_i16(trail, 0) == -1) {
        set_text(out, "23", "Overflow (" + fill + ")");
      } else {
        set_text(out, "09", "Started (" + fill + ")");
      }
      break;
    case 6:
      switch (stopping) {
        case 158: set_text(out, "11", "Stopping Trans Finish"); break;
        case 159: set_text(out, "12", "Stopping Datavols"); break;
        case 160: set_text(out, "13", "Stopping Waitfor RDF"); break;
        case 161: set_text(out, "14", "Stopping Services"); break;
        default: set_text(out, "10", "Stopping"); break;
      }
      break;
    case 7: set_text(out, "15", "*Deleting TMF*"); break;
    default: set_text(out, "17", "Unknown"); break;
  }
  // Comes last because it replaces the text of whichever state was chosen. With code 16 in place,
  // TMF_PROCESS also skips the question about disabled transactions.
  if (be_get_i16(st, 28) == -1) set_text(out, "16", "Transaction hung");
}

void TMF_DISABLED_SET(const uint8_t* d, REQ_TMF_STATUS& out) {
  // Word 0 says whether anything is disabled at all; when it is 0 the state already in out stays
  // as it is.
  if (d == nullptr || be_get_i16(d, 0) == 0) return;
  auto word = [&](int i) { return be_get_i16(d, 2 * i) == -1; };
  if (word(1)) return set_text(out, "18", "Trans Disabled: Threadholds");
  if (word(2)) return set_text(out, "19", "Trans Disabled: Operator");
  // The first word found set wins, so one reason is shown even if several hold. Word 7, for
  // example, gives "Audit trail 03".
  for (int t = 0; t < 16; ++t)
    if (word(4 + t)) return set_text(out, "20", "Trans Disabled: Audit trail " + two(t));
  for (int c = 0; c < 16; ++c)
    if (word(20 + c)) return set_text(out, "21", "Trans Disabled: Lib Mem Cpu " + two(c));
  // The last word read is 51, at byte 102, so the record must have its full 104 bytes.
  for (int c = 0; c < 16; ++c)
    if (word(36 + c)) return set_text(out, "22", "Trans Disabled: TMP Mem Cpu " + two(c));
}

// Runs up to three exchanges through the one buffer: status, trails, and disabled reasons if TMF
// is started. A failure that returns nonzero also sets the count to -1, while the state text may
// still be from an earlier call.
int16_t TMF_PROCESS(const TMF_EXCHANGE& exchange, char* buffer, REQ_TMF_STATUS& out) {
  int16_t fs = 0;
  if (spi_io(exchange, buffer, TMF_OBJ_STATUS, &fs) != 0) {
    out.transaction_count = -1;
    return fs != 0 ? fs : 1;
  }
  uint8_t status[34];
  std::memset(status, 0, sizeof status);
  if (SSGETTKN(buffer, TMF_TKN_STATUS, status, sizeof status, 1) != SPI_OK) {
    out.transaction_count = -1;
    return 1;
  }
  // The audit trails: the first that cannot roll over, else the fullest.
  uint8_t kept[10];
  // -1 means that no trail is kept yet; kept is uninitialised until then, so each test of its
  // bytes checks this number first.
  int16_t kept_number = -1;
  if (spi_io(exchange, buffer, TMF_OBJ_TRAILS, &fs) == 0) {
    for (int16_t n = 1;; ++n) {
      int64_t number = 0;
      uint8_t trail[10];
      if (SSGETTKN_INT(buffer, TMF_TKN_TRAIL_NUMBER, &number, n) != SPI_OK ||
          SSGETTKN(buffer, TMF_TKN_TRAIL_STATUS, trail, sizeof trail, n) != SPI_OK)
        break;
      bool kept_rolls = kept_number < 0 || be_get_i16(kept, 6) != -1;
      bool cannot = be_get_i16(trail, 6) == -1;
      // With trails at 40, 70 and 55 percent, the last unable to roll over, the choice moves from
      // 40 to 70 to 55 and then stays, whatever follows. Between equal percentages the earlier
      // trail stays.
      if (kept_number < 0 || (kept_rolls && (cannot || be_get_i16(trail, 2) > be_get_i16(kept, 2)))) {
        std::memcpy(kept, trail, sizeof kept);
        kept_number = static_cast<int16_t>(number);
      }
    }
  } else if (fs != 0) {
    // Only a failed exchange ends the call here. An error code inside the reply lets it go on
    // without a trail.
    out.transaction_count = -1;
    return fs;
  }
  out.transaction_count = be_get_i32(status, 30);
  TMF_STATE_SET(status, kept_number >= 0 ? kept : nullptr, kept_number >= 0 ? kept_number : 0, out);
  // Only the two started states are asked about, since a disabled reason replaces the state text
  // and would hide a stop or a rollover problem.
  if (std::memcmp(out.state_code, "09", 2) == 0 || std::memcmp(out.state_code, "23", 2) == 0) {
    if (spi_io(exchange, buffer, TMF_OBJ_DISABLED, &fs) == 0) {
      uint8_t disabled[104];
      if (SSGETTKN(buffer, TMF_TKN_DISABLED, disabled, sizeof disabled, 1) == SPI_OK) TMF_DISABLED_SET(disabled, out);
    } else if (fs != 0) {
      out.transaction_count = -1;
      return fs;
    }
  }
  return 0;
}

void TASK_TMF_RUN(const TMF_TASK_HOOKS& h, REQ_TMF_STATUS& status) {
  if (h.delay) h.delay(6000);
  if (!h.start_server) return;
  // While TMF cannot be asked the figures say so (count -1) and the server
  // is started again after 1, 2, 4 ... up to 8 intervals, the wait growing
  // while new servers keep failing and shrinking again with an answer. The
  // first start is no different: a server that ended as it started (killed,
  // or its opens refused on a busy host) is started again an interval later.
  int32_t wait = 0, waited = 0;
  TMF_EXCHANGE exchange;
  if (h.start_server(&exchange) != 0 || !exchange) {
    exchange = nullptr;
    // Without a stop hook there is no restarting, so the first failure ends the task, here and in
    // the loop below.
    if (!h.stop_server) return;
    status.transaction_count = -1;
    wait = 1;
  }
  std::vector<char> buffer(TMF_SPI_BUFFER_LEN);
  for (;;) {
    // Only -1 from go_on keeps the task running; any other value ends it.
    if (h.go_on && h.go_on() != -1) return;
    if (h.delay) h.delay(h.until_interval ? h.until_interval() : 300);
    // Only intervals without a server are counted. If the first start fails and the later ones do
    // too, tries follow after 1, 2, 4, 8 and then every 8 intervals.
    if (!exchange && ++waited >= wait) {
      waited = 0;
      if (h.start_server(&exchange) != 0 || !exchange) {
        exchange = nullptr;
        // wait is at least 1 here, because each path that clears exchange has set it; doubling 0
        // would never lengthen the wait.
        wait = std::min(wait * 2, 8);
      }
    }
    // A server started just above is asked in the same round. Its answer sets wait to 0, so the
    // next failure begins again at one interval.
    if (exchange && TMF_PROCESS(exchange, buffer.data(), status) == 0) {
      wait = 0;
    } else {
      status.transaction_count = -1;
      if (exchange) {
        exchange = nullptr;
        if (!h.stop_server) return;
        h.stop_server();
        wait = wait == 0 ? 1 : std::min(wait * 2, 8);
        waited = 0;
      }
    }
    // Called after failed rounds too, so a gap shows up as a count of -1.
    if (h.history) h.history(status);
  }
}

// --- The simulated state and the stand-in's answers ------------------------

int32_t TMF_SIM_PARSE(const std::string& text, TMF_SIM_STATE& s) {
  std::memset(&s, 0, sizeof s);
  be_put_i16(s.status, 20, 1);
  std::istringstream in(text);
  std::string line;
  int32_t number = 0;
  TMF_SIM_STATE w;
  std::memset(&w, 0, sizeof w);
  be_put_i16(w.status, 20, 1);
  while (std::getline(in, line)) {
    ++number;
    size_t hash = line.find('#');
    if (hash != std::string::npos) line.erase(hash);
    std::istringstream f(line);
    std::string key;
    // Blank and comment-only lines are skipped but still counted, which keeps the returned number
    // true to the text.
    if (!(f >> key)) continue;
    long a = 0, b = 0, c = 0, d = 0;
    bool ok = true;
    // A known key with a missing or out-of-range value matches no branch and ends in the last
    // else, which rejects the line.
    if (key == "STATE" && (f >> a) && a >= 1 && a <= 99) be_put_i16(w.status, 20, static_cast<int16_t>(a));
    else if (key == "STARTING-STEP" && (f >> a)) be_put_i16(w.status, 22, static_cast<int16_t>(a));
    else if (key == "STOPPING-STEP" && (f >> a)) be_put_i16(w.status, 24, static_cast<int16_t>(a));
    else if (key == "HUNG" && (f >> a)) be_put_i16(w.status, 28, a ? -1 : 0);
    else if (key == "TRANSACTIONS" && (f >> a) && a >= 0 && a <= INT32_MAX) be_put_i32(w.status, 30, static_cast<int32_t>(a));
    else if (key == "TRAIL" && (f >> a >> b >> c >> d) && w.trail_count < 16 && a >= 0 && a <= 99 && b >= 0 &&
             b <= 100) {
      // The values are number, percent, overflow flag and cannot-roll flag, stored at the offsets
      // TMF_STATE_SET reads: "TRAIL 2 45 0 1" is trail 2 at 45 percent, unable to roll over. A
      // seventeenth trail is refused.
      int t = w.trail_count++;
      w.trail_number[t] = static_cast<int16_t>(a);
      be_put_i16(w.trail_status[t], 0, c ? -1 : 0);
      be_put_i16(w.trail_status[t], 2, static_cast<int16_t>(b));
      be_put_i16(w.trail_status[t], 6, d ? -1 : 0);
    } else if (key == "DISABLED") {
      std::string why;
      f >> why;
      // The word index matches what TMF_DISABLED_SET tests: LIBMEM 5 sets word 25, read back as
      // "Lib Mem Cpu 05".
      int word = -1;
      if (why == "THRESHOLDS") word = 1;
      else if (why == "OPERATOR") word = 2;
      else if ((why == "TRAIL" || why == "LIBMEM" || why == "TMPMEM") && (f >> a) && a >= 0 && a <= 15)
        word = static_cast<int>((why == "TRAIL" ? 4 : why == "LIBMEM" ? 20 : 36) + a);
      if (word < 0) ok = false;
      else {
        // Without word 0 the reader would ignore the reason. Several DISABLED lines add up.
        be_put_i16(w.disabled, 0, -1);
        be_put_i16(w.disabled, 2 * word, -1);
      }
    } else {
      ok = false;
    }
    if (!ok) return number;
  }
  s = w;
  return 0;
}

void TMF_SIM_LOAD(TMF_SIM_STATE& state) {
  std::string text;
  PLAT_SIM_STATE_READ("tmf", &text);
  // The result is not used: empty text or a bad line simply yields state 1, "No configuration".
  TMF_SIM_PARSE(text, state);
}

int32_t TMF_SERVE_ANSWER(const TMF_SIM_STATE& s, char* buffer, int32_t request_length, int32_t room) {
  SSID ssid = tmf_ssid();
  bool valid = request_length >= SPI_HEADER_LENGTH && SPI_BUFFER_VALID(buffer, request_length);
  // Command and object must be taken out before SSINIT, which builds the reply over the request.
  // An invalid request yields zeros for both.
  int16_t command = valid ? be_get_i16(buffer, 30) : 0;
  int16_t object = valid ? be_get_i16(buffer, 32) : 0;
  SSINIT(buffer, room, ssid, 1, command, object);
  if (!valid || command != TMF_CMD_STATUS ||
      (object != TMF_OBJ_STATUS && object != TMF_OBJ_TRAILS && object != TMF_OBJ_DISABLED)) {
    SSPUTTKN_INT(buffer, TMF_TKN_RETCODE, 1);  // not a request this server knows
  } else {
    SSPUTTKN_INT(buffer, TMF_TKN_RETCODE, 0);
    if (object == TMF_OBJ_STATUS) {
      SSPUTTKN(buffer, TMF_TKN_DATALIST);
      SSPUTTKN_INT(buffer, TMF_TKN_LIST_RETCODE, 0);
      SSPUTTKN(buffer, TMF_TKN_STATUS, s.status, sizeof s.status);
    } else if (object == TMF_OBJ_TRAILS) {
      // Each trail gets its own data list. With no trails the reply holds just the return code 0,
      // and TMF_PROCESS then carries on without a trail.
      for (int t = 0; t < s.trail_count; ++t) {
        SSPUTTKN(buffer, TMF_TKN_DATALIST);
        SSPUTTKN_INT(buffer, TMF_TKN_LIST_RETCODE, 0);
        SSPUTTKN_INT(buffer, TMF_TKN_TRAIL_NUMBER, s.trail_number[t]);
        SSPUTTKN(buffer, TMF_TKN_TRAIL_STATUS, s.trail_status[t], 10);
      }
    } else {
      SSPUTTKN(buffer, TMF_TKN_DATALIST);
      SSPUTTKN_INT(buffer, TMF_TKN_LIST_RETCODE, 0);
      SSPUTTKN(buffer, TMF_TKN_DISABLED, s.disabled, sizeof s.disabled);
    }
  }
  int64_t used = 0;
  SSGETTKN_INT(buffer, TMF_TKN_USED_LENGTH, &used);
  return static_cast<int32_t>(used);
}
