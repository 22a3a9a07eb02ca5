// EMS event retrieval.
#include "collect/req_ems.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "wire/wire_context.h"
#include "platform/base/bigendian.h"
#include "platform/base/errors.h"
#include "platform/ems/ems.h"
#include "platform/io/fileio.h"
#include "platform/node/node.h"
#include "platform/proc/proc.h"
#include "platform/time/time.h"
#include "runtime/lb_time.h"
#include "runtime/tds.h"
#include "subsys/ems/emsdist_protocol.h"
#include "wire/layouts/wire_layouts.h"

namespace {

// Error codes of the catalogue the operations set.
constexpr int16_t E_DIST = 1, E_FS = 2, E_CREATE = 4, E_SPI = 5, E_OPEN = 42;

const char kProgram[] = "$SYSTEM.SYSTEM.EMSDIST";

// Starts nothing and reports a create error naming the program, so a start hook has to be
// installed through KAVO_EMS_SET_HOOKS before a new context can get past its setup.
bool default_start(KAVO_EMS_CONTEXT* c) {
  ERRMSG_INFO_SET(&c->error, E_CREATE, 0, 0, c->program, c->program_length);
  return false;
}

// Sends write_count bytes of the context's buffer and receives the answer into the same buffer,
// then waits for completion with a limit in hundredths of a second. Returns 0 or a file-system
// error.
int16_t default_exchange(KAVO_EMS_CONTEXT* c, int32_t write_count, int32_t limit_cs) {
  int16_t error = 0;
  if (WRITEREADX(c->file, c->spi, write_count, KAVO_EMS_SPI_LENGTH) != PLAT_CCE) {
    FILE_GETINFO_(c->file, &error);
    if (error != 0) return error;
  }
  // The wait takes the file number by pointer, so a copy keeps c->file from being changed.
  int16_t f = c->file;
  int32_t count = 0;
  TDS_AWAITIOX(&f, nullptr, &count, nullptr, limit_cs);
  TDS_FILE_GETINFO(f, &error);
  return error;
}

// Closes the file before stopping the process. Setting the file to -1 and nulling the handle makes
// a second call do nothing more.
void default_stop(KAVO_EMS_CONTEXT* c) {
  if (c->file >= 0) TDS_FILE_CLOSE(&c->file);
  c->file = -1;
  if (c->handle[0] != -1) PROCESS_STOP_(c->handle);
  PROCESSHANDLE_NULLIT_(c->handle);
}

void default_mark(CONTEXT_CONTROL*, const char*, int16_t) {}
// Claim returns 0 to admit a context; another value refuses it and becomes the error code of the
// reply.
int16_t default_claim(CONTEXT_CONTROL*, KAVO_EMS_CONTEXT*) { return 0; }

// One table for the whole process, used by the request path and by cleanup alike.
KAVO_EMS_HOOKS g_hooks{default_start, default_exchange, default_stop, default_mark, default_claim};

// A missing key or a value that is not entirely a number gives the fallback, while a number out of
// range is pulled to the nearest bound. For EMS-WAIT, "10x" gives 10 and "5000" gives 3600.
int32_t setting(const char* key, int32_t fallback, int32_t low, int32_t high) {
  const auto& s = NODE_CURRENT().settings;
  auto it = s.find(key);
  if (it == s.end()) return fallback;
  char* end = nullptr;
  long v = std::strtol(it->second.c_str(), &end, 10);
  if (end == it->second.c_str() || *end != 0) return fallback;
  return static_cast<int32_t>(std::clamp<long>(v, low, high));
}

// A text up to its last non-blank character.
int16_t trimmed(const char* p, int32_t n) {
  while (n > 0 && (p[n - 1] == ' ' || p[n - 1] == 0)) --n;
  return static_cast<int16_t>(n);
}

// Pads with blanks and cuts what is too long. No terminating zero is written, so fields can lie
// side by side.
void put_text(char* field, int32_t width, const std::string& s) {
  std::memset(field, ' ', static_cast<size_t>(width));
  std::memcpy(field, s.data(), std::min<size_t>(s.size(), static_cast<size_t>(width)));
}

// Skips blanks, returns the next word and leaves *at just behind it, so repeated calls walk
// through the text. At the end of the text the word is empty.
std::string word_at(const std::string& t, size_t* at) {
  while (*at < t.size() && t[*at] == ' ') ++*at;
  size_t b = *at;
  while (*at < t.size() && t[*at] != ' ') ++*at;
  return t.substr(b, *at - b);
}

// One event split into reply fields, independent of the layout. The character arrays are
// blank-padded or exactly filled and have no terminating zero, so they must be copied by length.
struct FIELDS {
  char date[10], time[8], system[8], process[8];
  std::string subsystem, number, text;
  char kind;
  char action_state;
  int16_t action_id;
  bool have_id;
};

// The formatting both layouts share; false with error 5 when the event or
// its first tokens cannot be read.
bool format_event(KAVO_EMS_CONTEXT* c, FIELDS& f, size_t subsystem_max) {
  std::string ev;
  if (!EMSDIST_REPLY_EVENT(c->spi, ev)) {
    ERRMSG_INFO_SET(&c->error, E_SPI, SPI_TOKEN_NOT_FOUND);
    return false;
  }
  char* e = ev.data();
  int64_t gen = 0, number = 0, emphasis = 0, action = 0, id = 0;
  int16_t st = SSGETTKN_INT(e, EMS_TKN_GENTIME, &gen);
  if (st == SPI_OK) st = SSGETTKN_INT(e, EMS_TKN_EVENT_NUMBER, &number);
  if (st != SPI_OK) {
    ERRMSG_INFO_SET(&c->error, E_SPI, st);
    return false;
  }
  // The status is ignored on purpose of the flow below: emphasis is optional, unlike the
  // generation time and event number, without which the event is refused.
  SSGETTKN_INT(e, EMS_TKN_EMPHASIS, &emphasis);
  SSID ems = EMSDIST_SSID();
  bool has_action = SSGETTKN_INT(e, EMS_TKN_ACTION_NEEDED, &action, 1, &ems) == SPI_OK;
  // A needed action outranks emphasis, so an event with both is '3'.
  f.kind = has_action && action != 0 ? '3' : emphasis != 0 ? '2' : '1';
  f.have_id = has_action && SSGETTKN_INT(e, EMS_TKN_ACTION_ID, &id) == SPI_OK;
  f.action_id = static_cast<int16_t>(id);
  // '0' means no action token, blank a token without an id, '1' an action still needed and '2' an
  // action token whose value is zero. An event with value 0 and id 17 therefore gets '2'.
  f.action_state = !has_action ? '0' : !f.have_id ? ' ' : action != 0 ? '1' : '2';
  // The text: one long line, or, when short, again in lines of 76.
  std::memset(c->control, 0, sizeof c->control);
  int32_t el = static_cast<int32_t>(ev.size());
  EMSTEXT(e, el, c->text, KAVO_EMS_TEXT_LENGTH, 1, c->control);
  int32_t length = c->control[0];
  if (length < 72 && c->control[1] <= 0) {
    EMSTEXT(e, el, c->text, 76, 8, c->control);
    std::memset(c->text + c->control[0], ' ', static_cast<size_t>(608 - c->control[0]));
    length = 608;
  }
  // Replacement is byte for byte, so positions stay the same. It runs before the split into words,
  // which means a tab becomes '~' and does not separate words.
  for (int32_t i = 0; i < length; ++i) {
    unsigned char ch = static_cast<unsigned char>(c->text[i]);
    if (ch < 32 || ch > 126) c->text[i] = '~';
  }
  std::string t(c->text, static_cast<size_t>(length));
  size_t at = 0;
  // The first two words are dropped; the reply's date and time come from the generation time
  // further down.
  word_at(t, &at);
  word_at(t, &at);
  std::string who = word_at(t, &at).substr(0, 47);
  // The third word splits at its first dot: "\A.$B" gives system "\A" and process "$B". Without a
  // dot the whole word is the system and the process stays blank.
  size_t dot = who.find('.');
  std::string node = who.substr(0, dot);
  std::string proc = dot == std::string::npos ? "" : who.substr(dot + 1);
  if (proc.rfind("$:", 0) == 0) {
    // An unnamed process: its $-form up to the sequence number.
    size_t second = proc.find(':', 2);
    // "$:1:23:456" is cut at its third colon to "$:1:23". The npos test matters because npos + 1
    // wraps to 0, and the search would then find the colon right after the "$".
    second = second == std::string::npos ? std::string::npos : proc.find(':', second + 1);
    proc = proc.substr(0, second);
  }
  put_text(f.system, 8, node);
  put_text(f.process, 8, proc);
  f.subsystem = word_at(t, &at).substr(0, subsystem_max);
  f.number = word_at(t, &at).substr(0, 6);
  while (at < t.size() && t[at] == ' ') ++at;
  // Trailing blanks are removed next because the length of this text decides the length of the
  // reply block.
  f.text = t.substr(at, KAVO_EMS_TEXT_MAX);
  while (!f.text.empty() && f.text.back() == ' ') f.text.pop_back();
  // Date and time from the generation time in local civil time.
  int16_t err = 0, v[8] = {};
  INTERPRETTIMESTAMP(CONVERTTIMESTAMP(gen, CT_GMT_TO_LCT, -1, &err), v);
  char tmp[32];
  // The remainders hold the year to four digits and the other parts to two, to fit the fixed
  // widths copied out of tmp.
  std::snprintf(tmp, sizeof tmp, "%04d-%02d-%02d", v[0] < 0 ? 0 : v[0] % 10000, v[1] % 100, v[2] % 100);
  std::memcpy(f.date, tmp, 10);
  std::snprintf(tmp, sizeof tmp, "%02d:%02d:%02d", v[3] % 100, v[4] % 100, v[5] % 100);
  std::memcpy(f.time, tmp, 8);
  return true;
}

void finish_block(char* block, const FIELDS& f) {
  std::string head = "Reading record at " + std::string(f.date, 10) + " " + std::string(f.time, 8);
  put_text(block + HS_ERROR_TEXT, 80, head);
  block[HS_ERROR_INDICATOR] = Const_kavo_ei_info;
}

// Serves both event requests. A new context is first set up with distributor, collector, start
// time and optional filter; after that a call fetches one event. Returns 5 with an event block, 4
// when a later block of a reply finds no event, 3 with an error, and 1 when the header setup ends
// the request or no event came for a first block.
int16_t ems_cmd(CONTEXT_CONTROL* control, const char* request, int32_t request_length, char* block,
                int16_t* block_length, bool v2) {
  const int16_t L = v2 ? L380::LENGTH : L206::LENGTH;
  const int16_t N = v2 ? L380::RESEND : L206::RESEND;
  void* data = nullptr;
  int16_t new_context = 0;
  if (!INIT_HEADER_RESPONSE_STD(control, &data, static_cast<int16_t>(sizeof(KAVO_EMS_CONTEXT)), KAVO_EMS_CLEANUP,
                                &new_context, block, block_length, request, request_length, L, N))
    return 1;
  auto* c = static_cast<KAVO_EMS_CONTEXT*>(data);
  // Puts the context's stored error into the block and shortens the reply to its RESEND length, so
  // the failing step must have set c->error beforehand.
  auto fail = [&] {
    ERRMSG_LOAD_INFO(c->error, block);
    *block_length = N;
    HEADER_STD_SET_MSG_LENGTH(block, N);
    return int16_t{3};
  };
  // Handles requests that end early: for width 47 at offset 214, a 230-byte request yields at most
  // 16 bytes, and a shorter one than the offset yields 0. The returned pointer may be used for *n
  // bytes and no more.
  auto at = [&](int32_t offset, int32_t width, int16_t* n) {
    *n = request_length >= offset ? trimmed(request + offset, std::min(width, request_length - offset)) : 0;
    return request + offset;
  };
  if (new_context == -1) {
    KAVO_EMS_CONTEXT_EMS_INIT(c);
    // The claim comes before the start, so a refused client causes no distributor to be started.
    int16_t refused = g_hooks.claim(control, c);
    if (refused != 0) {
      ERRMSG_INFO_SET(&c->error, refused);
      return fail();
    }
    int16_t n = 0;
    const char* collector = at(214, 47, &n);
    int16_t tn = 0;
    const char* time = at(200, 14, &tn);
    // The order counts: the distributor must be running before the add and set-time commands can
    // be exchanged with it, and a failure skips the remaining steps.
    if (!KAVO_EMS_START_EMSDIST(c) || !KAVO_EMS_ADDCOLLECTOR(c, collector, n) ||
        !KAVO_EMS_COLLECTORSETTIME(c, time, tn))
      return fail();
    if (v2) {
      const char* filter = at(261, 47, &n);
      if (n > 0 && !KAVO_EMS_ADDFILTER(c, filter, n)) return fail();
    }
  }
  // A reply's first block waits for an event, unless the previous reply
  // brought some: then the continuation the client (or the general
  // server's look-ahead) sends at once takes only what is there, and the
  // wait comes with the next one. Later blocks of a reply never wait.
  bool first = control != nullptr && control->first_block == -1;
  // A new context has last_had_event at 0, so its first fetch waits.
  int16_t wait = first && c->last_had_event != -1 ? -1 : 0;
  // The waiting mark spans the one call here that can block for long, and is taken back before the
  // result is examined so that no return path leaves it set.
  g_hooks.mark(control, block, CONTEXT_STATE_WAITING);
  int16_t got = KAVO_EMS_GETEVENTBUF(c, wait);
  g_hooks.mark(control, block, CONTEXT_STATE_IN_USE);
  if (!got) {
    // The distributor's no-event code is an ordinary outcome; other errors end the request.
    if (c->error.code != E_DIST || c->error.num1 != EMSDIST_NO_EVENT) return fail();
    if (!first) return 4;
    // Nothing within the wait (or nothing after a reply with events): an
    // information reply that the client sends again at once. It does not
    // ask the general server for more ('3', not '2').
    c->last_had_event = 0;
    char text[80];
    int n = std::snprintf(text, sizeof text, "No new event (waited %d seconds)", wait ? c->wait_cs / 100 : 0);
    put_text(block + HS_ERROR_TEXT, 80, std::string(text, static_cast<size_t>(n)));
    block[HS_ERROR_INDICATOR] = Const_kavo_ei_info;
    block[HS_FLAG_AIO] = Const_kavo_aio_request_againf;
    *block_length = N;
    HEADER_STD_SET_MSG_LENGTH(block, N);
    return 1;
  }
  // Makes the first block of the next reply poll without waiting.
  c->last_had_event = -1;
  if (!(v2 ? KAVO_EMS_FORMATEVENT2(c, block, block_length) : KAVO_EMS_FORMATEVENT(c, block, block_length)))
    return fail();
  return 5;
}

}  // namespace

// Resets first, so a member left null gets its default and not the hook of an earlier call.
void KAVO_EMS_SET_HOOKS(const KAVO_EMS_HOOKS& h) {
  KAVO_EMS_RESET_HOOKS();
  if (h.start) g_hooks.start = h.start;
  if (h.exchange) g_hooks.exchange = h.exchange;
  if (h.stop) g_hooks.stop = h.stop;
  if (h.mark) g_hooks.mark = h.mark;
  if (h.claim) g_hooks.claim = h.claim;
}

void KAVO_EMS_RESET_HOOKS() { g_hooks = {default_start, default_exchange, default_stop, default_mark, default_claim}; }

// The setting is in seconds and the result in hundredths: the default of 10 gives 1000.
int32_t KAVO_EMS_WAIT_CS() { return setting("EMS-WAIT", 10, 1, 3600) * 100; }
int32_t KAVO_EMS_CONSUMERS_CLIENT() { return setting("EMS-CONSUMERS-CLIENT", 4, 1, 1000); }
int32_t KAVO_EMS_CONSUMERS() { return setting("EMS-CONSUMERS", 32, 1, 10000); }

// Must run before the other functions use the context. Zero could pass for an open file or a held
// claim, so after the clearing these get -1 and the handle its null form, which is what cleanup
// tests.
void KAVO_EMS_CONTEXT_EMS_INIT(KAVO_EMS_CONTEXT* c) {
  std::memset(c, 0, sizeof *c);
  c->file = -1;
  c->program_length = static_cast<int16_t>(sizeof kProgram - 1);
  std::memcpy(c->program, kProgram, sizeof kProgram - 1);
  std::memcpy(c->formatter_ssid, "TANDEM  ", 8);
  be_put_i16(c->formatter_ssid, 8, 60);
  // Packs the letter into the high byte and the number 10 into the low byte, giving 0x440A.
  be_put_i16(c->formatter_ssid, 10, static_cast<int16_t>('D' << 8 | 10));
  c->formatter_token = static_cast<int32_t>(0x0B020064);
  c->formatter_value = 2;
  PROCESSHANDLE_NULLIT_(c->handle);
  c->claim = -1;
  c->wait_cs = KAVO_EMS_WAIT_CS();
}

// Accepts a null context and one whose setup stopped halfway: the stop hook runs if either the
// file or the process handle is set, and the claim is released in both cases.
void KAVO_EMS_CLEANUP(void* data) {
  auto* c = static_cast<KAVO_EMS_CONTEXT*>(data);
  if (c == nullptr) return;
  if (c->file >= 0 || c->handle[0] != -1) g_hooks.stop(c);
  int claim = c->claim;
  EMS_CONSUMER_RELEASE(&claim);
  c->claim = -1;
}

// Returns at once if the file is already open, so a second call starts no second distributor.
int16_t KAVO_EMS_START_EMSDIST(KAVO_EMS_CONTEXT* c) {
  if (c->file >= 0) return -1;
  return g_hooks.start(c) ? -1 : 0;
}

// Exchanges the command in c->spi for its reply. The used length is read first because the reply
// overwrites the buffer. Returns -1 on success, or 0 with c->error telling apart a file error, a
// bad buffer and a distributor return code.
int16_t KAVO_EMS_IO(KAVO_EMS_CONTEXT* c, int32_t limit_cs) {
  int64_t used = 0;
  SSGETTKN_INT(c->spi, TKN_USED_LENGTH, &used);
  int16_t error = g_hooks.exchange(c, static_cast<int32_t>(used), limit_cs);
  if (error != 0) {
    ERRMSG_INFO_SET(&c->error, E_FS, error);
    return 0;
  }
  // The reply arrived in the same buffer, so its length is set again before the validity check and
  // the reading of tokens.
  SSPUTTKN_INT(c->spi, TKN_BUFFER_LENGTH, EMSDIST_REPLY_LENGTH);
  if (!SPI_BUFFER_VALID(c->spi, KAVO_EMS_SPI_LENGTH)) {
    ERRMSG_INFO_SET(&c->error, E_SPI, SPI_BAD_BUFFER);
    return 0;
  }
  int16_t rc = EMSDIST_REPLY_RETCODE(c->spi);
  if (rc != 0) {
    ERRMSG_INFO_SET(&c->error, E_DIST, rc);
    return 0;
  }
  return -1;
}

namespace {

// The limit of an exchange: the distributor's own wait and time to answer.
int32_t limit_of(int32_t wait_cs) { return wait_cs + 1000; }

// Builds and sends one add command for a collector or a filter. Names are cut to 100 bytes. The
// distributor is not asked to wait here, so the limit is the plain 1000 hundredths, ten seconds.
int16_t add(KAVO_EMS_CONTEXT* c, int16_t object, const char* name, int16_t length) {
  if (length > 100) length = 100;
  int16_t st = EMSDIST_BUILD_ADD(c->spi, EMSDIST_REPLY_LENGTH, object, name, length);
  if (st != SPI_OK) {
    ERRMSG_INFO_SET(&c->error, E_SPI, st);
    return 0;
  }
  return KAVO_EMS_IO(c, limit_of(0));
}

}  // namespace

// Skips the exchange when the name matches the collector already added, compared over at most 47
// bytes. The name is remembered after the add succeeds, so a failed add can be tried again.
int16_t KAVO_EMS_ADDCOLLECTOR(KAVO_EMS_CONTEXT* c, const char* name, int16_t length) {
  if (length > 0 && c->collector_length == std::min<int16_t>(length, 47) &&
      std::memcmp(c->collector, name, static_cast<size_t>(c->collector_length)) == 0)
    return -1;
  if (!add(c, EMSDIST_OBJ_COLLECTOR, name, length)) return 0;
  c->collector_length = std::min<int16_t>(length, 47);
  std::memcpy(c->collector, name, static_cast<size_t>(c->collector_length));
  return -1;
}

int16_t KAVO_EMS_ADDFILTER(KAVO_EMS_CONTEXT* c, const char* name, int16_t length) {
  return add(c, EMSDIST_OBJ_FILTER, name, length);
}

// Pads the local time with zeros to 20 digits, down to microseconds: "20240102" becomes midnight
// of that day. Text with other characters, or a time that cannot be converted, is sent as 0 and
// not reported as an error.
int16_t KAVO_EMS_COLLECTORSETTIME(KAVO_EMS_CONTEXT* c, const char* text, int16_t length) {
  length = std::clamp<int16_t>(length, 0, 20);
  char digits[21];
  std::memset(digits, '0', 20);
  digits[20] = 0;
  std::memcpy(digits, text, static_cast<size_t>(length));
  bool numeric = true;
  for (int i = 0; i < 20; ++i) numeric = numeric && digits[i] >= '0' && digits[i] <= '9';
  int64_t local = 0, gmt = 0;
  if (numeric && LB_YYYYMMDDHHMMSSMMMUUU_JTIME(digits, local)) {
    int16_t err = 0;
    gmt = CONVERTTIMESTAMP(local, CT_LCT_TO_GMT, -1, &err);
    if (err != 0) gmt = 0;
  }
  int16_t st = EMSDIST_BUILD_SET_TIME(c->spi, EMSDIST_REPLY_LENGTH, gmt);
  if (st != SPI_OK) {
    ERRMSG_INFO_SET(&c->error, E_SPI, st);
    return 0;
  }
  if (!KAVO_EMS_IO(c, limit_of(0))) return 0;
  c->start_length = length;
  std::memcpy(c->start, text, static_cast<size_t>(length));
  return -1;
}

// Asks for one event and leaves it in c->spi for the formatting functions. With the default wait
// the distributor gets 1000 hundredths and the exchange 2000, so the distributor can answer "no
// event" before the exchange gives up.
int16_t KAVO_EMS_GETEVENTBUF(KAVO_EMS_CONTEXT* c, int16_t wait) {
  int32_t limit = wait ? c->wait_cs : 0;
  int16_t st = EMSDIST_BUILD_GET_EVENT(c->spi, EMSDIST_REPLY_LENGTH, wait != 0, limit);
  if (st != SPI_OK) {
    ERRMSG_INFO_SET(&c->error, E_SPI, st);
    return 0;
  }
  if (!KAVO_EMS_IO(c, limit_of(limit))) return 0;
  // An error token in the reply is the distributor's error too.
  char err[14];
  int16_t n = 0;
  // Moves the token position back to the start so the search covers the whole reply; the second
  // reset does the same for whoever reads the event next.
  SSPUTTKN(c->spi, TKN_RESET_BUFFER);
  // The error number is the last two of the 14 bytes. A token with number 0 does not count as a
  // failure.
  if (SSGETTKN(c->spi, TKN_ERROR, err, sizeof err, 1, &n) == SPI_OK && n == 14 && be_get_i16(err, 12) != 0) {
    ERRMSG_INFO_SET(&c->error, E_DIST, be_get_i16(err, 12));
    return 0;
  }
  SSPUTTKN(c->spi, TKN_RESET_BUFFER);
  return -1;
}

namespace {

// The fields both layouts have, by their names in each.
struct EVENT_FIELDS {
  // References to the layout descriptions, which let put_fields serve both replies without knowing
  // which one it fills.
  const WIRE_FIELD &date, &time, &system, &process, &subsystem, &number, &kind, &text;
};
// The initialisers are matched by position, so their order must follow the struct.
const EVENT_FIELDS k206{L206::DATE,      L206::TIME,         L206::SYSTEM, L206::PROCESS,
                        L206::SUBSYSTEM, L206::EVENT_NUMBER, L206::KIND,   L206::TEXT};
const EVENT_FIELDS k380{L380::DATE,      L380::TIME,         L380::SYSTEM, L380::PROCESS,
                        L380::SUBSYSTEM, L380::EVENT_NUMBER, L380::KIND,   L380::TEXT};

// The block's fields; its length (the text's end) in *length.
void put_fields(char* block, const FIELDS& f, const EVENT_FIELDS& l, int16_t* length) {
  std::memcpy(block + l.date.offset, f.date, 10);
  std::memcpy(block + l.time.offset, f.time, 8);
  std::memcpy(block + l.system.offset, f.system, 8);
  std::memcpy(block + l.process.offset, f.process, 8);
  put_text(block + l.subsystem.offset, l.subsystem.width, f.subsystem);
  put_text(block + l.number.offset, l.number.width, f.number);
  block[l.kind.offset] = f.kind;
  // The text is not padded to its field width; the block ends right behind its last character.
  std::memcpy(block + l.text.offset, f.text.data(), f.text.size());
  finish_block(block, f);
  *length = static_cast<int16_t>(l.text.offset + f.text.size());
}

}  // namespace

// Formats the event just fetched in the 206 layout. The length is known once the text is placed,
// so it is written last, as six digits at the start of the block.
int16_t KAVO_EMS_FORMATEVENT(KAVO_EMS_CONTEXT* c, char* block, int16_t* length) {
  FIELDS f;
  if (!format_event(c, f, 20)) return 0;
  put_fields(block, f, k206, length);
  WIRE_NUM_OUT(block, 6, *length);
  return -1;
}

// The 380 counterpart, with room for a subsystem of 26 characters instead of 20 and with the
// action fields. The action id is written only if the event carried one.
int16_t KAVO_EMS_FORMATEVENT2(KAVO_EMS_CONTEXT* c, char* block, int16_t* length) {
  FIELDS f;
  if (!format_event(c, f, 26)) return 0;
  put_fields(block, f, k380, length);
  block[L380::ACTION_STATE.offset] = f.action_state;
  if (f.have_id) WIRE_NUM_OUT(block + L380::ACTION_ID.offset, L380::ACTION_ID.width, f.action_id);
  // A blank byte pads an odd length.
  block[*length] = ' ';
  INIT_HEADER_MSG_LENGTH(block, length);
  return -1;
}

int16_t KAVO_EMS_CMD(CONTEXT_CONTROL* control, const char* request, int32_t request_length, char* block,
                     int16_t* block_length) {
  return ems_cmd(control, request, request_length, block, block_length, false);
}

// Passing true selects the 380 layout and also makes setup read the filter name at offset 261.
int16_t KAVO_EMS2_CMD(CONTEXT_CONTROL* control, const char* request, int32_t request_length, char* block,
                      int16_t* block_length) {
  return ems_cmd(control, request, request_length, block, block_length, true);
}
