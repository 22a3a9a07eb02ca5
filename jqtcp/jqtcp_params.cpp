// JQTCP's PARAMs and its help text.
#include <cstring>
#include <string>

#include "jqtcp/jqtcp.h"
#include "platform/base/bigendian.h"
#include "runtime/lb_logmsg.h"
#include "runtime/lb_number.h"

// Holds the process-wide settings and turns the startup PARAM message into them.
// PARAM_BLOCK_DEFAULTS has to run first, because INITIALIZE_PARAM changes only the fields whose
// keywords arrive with an acceptable value. INITIALIZE makes both calls before the tables are set
// up and the tasks started, which then read the receive depth and the default TCP/IP process name
// from here. The block is also the checkpointed area, so its contents are what the backup is
// given. Flags in it are -1 for on and 0 for off. The help text is kept here too and is handed out
// line by line.
PARAM_BLOCK PARAM_BLOCK_REC;
const char JQ_VERSION_TEXT[] = "Version  3.3     09/04/2003";

namespace {

// The defaults quoted in this text are set separately in PARAM_BLOCK_DEFAULTS, so a change to one
// needs the same change in the other.
const char* const k_help[] = {
    "|-------------------------------------------------------------------------|",
    "| JQTCP - TCP/IP SERVER PROCESS                                           |",
    "|                                                                         |",
    "| RUN JQTCP /NAME $name,TERM $tttt,NOWAIT,CPU ?/                          |",
    "|                                                                         |",
    "| LEGEND                DESCRIPTION             USE                       |",
    "| ------                -----------             ---                       |",
    "| TERM $term            Home Terminal name      Default startup term      |",
    "| NAME $name            Process name            Must be named process     |",
    "| CPU ?                 Primary cpu             Default located by CMON   |",
    "|                                                                         |",
    "| PARAMS                VALUES                  DEFAULTS                  |",
    "| ------                ------                  --------                  |",
    "| ARMTRAP               <ON | OFF>              (Default = on)            |",
    "|   Specifies that the program should enter INSPECT if a program trap     |",
    "|    should occur.  By default, the program calls the GUARDIAN procedure  |",
    "|    ARMTRAP to prevent the program from entering INSPECT.                |",
    "|                                                                         |",
    "| BACKUPCPU             <cpu-number>            (Default = no backup)     |",
    "|   The backup cpu the program should use.                                |",
    "|                                                                         |",
    "| RECEIVE-DEPTH         <value16>               (Default = 4047)          |",
    "|   Specifies the value for the parameter sync-or-receive-depth in the    |",
    "|    open of $receive.  This value will determine the maximum number of   |",
    "|    simultaneous openers of the program.  Each open will need one plus   |",
    "|    the number of concurrent operations (typically one so that each      |",
    "|    opener requires two).                                                |",
    "|                                                                         |",
    "| SETSTOP-ZERO          <ON | OFF>              (Default = off)           |",
    "|   Specifies that the program should call SETSTOP (0) to allow anyone    |",
    "|    to stop program.  By default the normal GUARDIAN rules of stopping   |",
    "|    are in effect.  Intended for development purposes only.              |",
    "|                                                                         |",
    "| TCPIP-PROCESS-NAME    <process-name>          (Default = $ZTC0)         |",
    "|   Specifies the TCPIP process name to be used as the default.           |",
    "|                                                                         |",
    "| NOTE :  This process MUST be named to operate.                          |",
    "|-------------------------------------------------------------------------|",
};

// Only logs; the caller must leave the field untouched for the message to hold. The previous value
// is the default or one from an earlier PARAM of the same message.
void param_refused(const std::string& name, const char* why) {
  std::string text = "PARAM " + name + " REFUSED: " + why + "; THE PREVIOUS VALUE IS KEPT";
  LB_LOGMSG(1, text.c_str());
}

}  // namespace

// Counted from the array, so lines can be added to the help without touching the loop that prints
// it.
int JQ_HELP_LINES() { return static_cast<int>(sizeof k_help / sizeof k_help[0]); }
// The index is not checked: it must be from 0 to JQ_HELP_LINES() - 1.
const char* JQ_HELP_LINE(int index) { return k_help[index]; }

void PARAM_BLOCK_DEFAULTS(PARAM_BLOCK& b) {
  b.backup_requested = 0;
  b.backup_cpu = 0;
  // Besides the depth of $RECEIVE this caps the number of session tasks and sets how far the
  // opener and session tables are extended at the start.
  b.receive_depth = 4047;
  b.armtrap = -1;
  b.setstop = 0;
  // Must equal the number of characters copied below, since readers go by this length and not by
  // the blanks that follow the name.
  b.tcpip_name_len = 5;
  std::memset(b.tcpip_name, ' ', sizeof b.tcpip_name);
  std::memcpy(b.tcpip_name, "$ZTC0", 5);
}

// Walks the entries from byte 4, each a length byte and name followed by a length byte and value.
// A message that ends inside an entry stops the walk, and the entries already applied stay in
// force.
void INITIALIZE_PARAM(const char* msg, int16_t length) {
  if (length < 4) return;
  int16_t count = be_get_i16(msg, 2);
  int32_t at = 4;
  PARAM_BLOCK& b = PARAM_BLOCK_REC;
  for (int16_t k = 0; k < count; ++k) {
    if (at >= length) return;
    // Taken as unsigned, so a length from 128 to 255 does not turn negative.
    int nlen = static_cast<uint8_t>(msg[at]);
    // Uses >= because the value's length byte must still follow the name. With ARMTRAP at 4, the
    // name fills 5 to 11 and that byte is at 12, so the message needs at least 13 bytes.
    if (at + 1 + nlen >= length) return;
    std::string name(msg + at + 1, static_cast<size_t>(nlen));
    at += 1 + nlen;
    int vlen = static_cast<uint8_t>(msg[at]);
    // Uses > because a value may end exactly with the message: OFF after a length byte at 12 fills
    // 13 to 15, which a length of 16 allows.
    if (at + 1 + vlen > length) return;
    std::string value(msg + at + 1, static_cast<size_t>(vlen));
    at += 1 + vlen;
    // The keyword with one blank after it; the value with its NUL.
    std::string key = name + " ";
    const char* v = value.c_str();
    // With the added blank in both texts a keyword matches as a whole: ARMTRAPX does not pass for
    // ARMTRAP. A key shorter than the word compares unequal.
    auto starts = [&](const char* word) { return key.compare(0, std::strlen(word), word) == 0; };
    if (starts("ARMTRAP ")) {
      // The default is already on, so only the exact value OFF has an effect.
      if (std::memcmp(v, "OFF", 4) == 0 && value.size() == 3) b.armtrap = 0;
    } else if (starts("BACKUPCPU ")) {
      int16_t status = 1, cpu = 0;
      LB_NUMIN(v, nullptr, &cpu, nullptr, 10, status);
      // Text that is no number leaves both fields alone. The flag is what makes INITIALIZE pass
      // the cpu to the runtime, so that cpu 0 can be told from no request.
      if (status == 0) {
        b.backup_requested = -1;
        b.backup_cpu = cpu;
      }
    } else if (starts("RECEIVE-DEPTH ")) {
      int16_t status = 1;
      int32_t depth = 0;
      // Read into 32 bits so that 40000 arrives whole and can be refused, instead of wrapping to a
      // negative depth.
      LB_NUMIN(v, nullptr, nullptr, &depth, 10, status);
      // A value that does not fit the 16-bit field (or could not be a
      // depth) is refused; one that is no number is ignored.
      if (status == -1 || (status == 0 && (depth < 1 || depth > 32767)))
        param_refused("RECEIVE-DEPTH", "NOT FROM 1 TO 32767");
      else if (status == 0)
        b.receive_depth = static_cast<int16_t>(depth);
    } else if (starts("SETSTOP-ZERO ")) {
      if (value.size() >= 2 && std::memcmp(v, "ON", 2) == 0) b.setstop = -1;
    } else if (starts("TCPIP-PROCESS-NAME")) {
      // The limit is that of the definition record's name field, into which S_DEFINE_PARSE copies
      // this name when a session gives none.
      if (value.size() > static_cast<size_t>(JQ_FIELD)) {
        param_refused("TCPIP-PROCESS-NAME", "LONGER THAN 20 CHARACTERS");
      } else {
        // Blanked first so that a shorter name keeps no tail of the old one: $ZT over $ZTC0 must
        // not leave C0 behind.
        std::memset(b.tcpip_name, ' ', sizeof b.tcpip_name);
        std::memcpy(b.tcpip_name, value.data(), value.size());
        b.tcpip_name_len = static_cast<int16_t>(value.size());
      }
    }
  }
}

