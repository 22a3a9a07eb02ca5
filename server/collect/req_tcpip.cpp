// The TCP/IP status requests of the general server: 235 process information,
// 236 subnets, 237 routes, 238 process status (the sockets).
#include "collect/req_tcpip.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "collect/req_fields.h"
#include "platform/base/bigendian.h"
#include "platform/base/errors.h"
#include "util/ut_item.h"
#include "wire/layouts/wire_layouts.h"
#include "wire/wire_errmsg.h"

namespace {

// Walks the TCP/IP processes that match a request's pattern, asks them for records over SPI
// through one control point, and answers with one record per block. The public commands differ in
// layout, SPI command, object type, record length and loader; tcpip_cmd() does the rest, taking a
// record from KAVO_TCPIP_CMD_PROCESS() and passing it to the loader, which turns its big-endian
// fields into text. The position in the walk stays in the request context, so the next call goes
// on from there. Opens, closes and process names come from g_hooks, which must be set before
// requests are served.
REQ_TCPIP_HOOKS g_hooks;

// Commands for the different TCP/IP processes all go through this one name; the process meant is
// passed to SPI_TCPIP as item.
const char kControlPoint[] = "$ZNET.#ZSPI";

// The field is blanked first and then takes what fits, so a short text is padded and a long one
// cut: with width 5, LISTEN becomes LISTE. No zero byte is added, because block fields have a
// fixed width.
void text_cut(char* field, int32_t width, const char* text) {
  std::memset(field, ' ', static_cast<size_t>(width));
  size_t n = std::strlen(text);
  std::memcpy(field, text, n < static_cast<size_t>(width) ? n : static_cast<size_t>(width));
}

// Copies exactly two characters and no terminator, so code must have at least two.
void two(char* field, const char* code) { std::memcpy(field, code, 2); }

// A text of a record, up to its first zero byte.
std::string record_text(const char* p, size_t n) {
  // The search is bounded by n, because a text that fills its whole field has no zero byte.
  size_t k = 0;
  while (k < n && p[k] != 0) ++k;
  return std::string(p, k);
}

// A name in the internal form (pieces of 8 bytes, blank-padded): the pieces
// joined by "."; empty when its first byte is 0.
std::string internal_name(const char* p, size_t n) {
  if (p[0] == 0) return {};
  std::string out;
  // Only whole pieces are taken; a rest of fewer than 8 bytes is ignored. The pieces $SYSTEM,
  // ZTRACE and LOG, each padded to 8 bytes, give $SYSTEM.ZTRACE.LOG.
  for (size_t i = 0; i + 8 <= n; i += 8) {
    std::string piece = record_text(p + i, 8);
    while (!piece.empty() && piece.back() == ' ') piece.pop_back();
    // Blank pieces are skipped before a dot is added, so no double or trailing dot can appear.
    if (piece.empty()) continue;
    if (!out.empty()) out += '.';
    out += piece;
  }
  return out;
}

// A flag is a 16-bit number, and any non-zero value is true: 1 and -1 both give 'T'.
char flag(const char* record, size_t offset) { return be_get_i16(record, offset) != 0 ? 'T' : 'F'; }

// A request's pattern: its bytes up to the last non-blank one.
std::string pattern_at(const char* request, int32_t request_length, int32_t offset, int32_t width) {
  // A request that ends before the field gives an empty pattern, and one that ends inside it gives
  // the bytes it has: length 204 with offset 200 and width 8 takes 4. Trailing zero bytes are
  // dropped as well as blanks.
  if (request_length < offset) return {};
  int32_t n = std::min(width, request_length - offset);
  std::string s(request + offset, static_cast<size_t>(n));
  while (!s.empty() && (s.back() == ' ' || s.back() == 0)) s.pop_back();
  return s;
}

// Reads two parallel arrays of the record with one index: 4-byte addresses and 2-byte states. For
// a subnet, 60 addresses from 118 end at 358, where the states begin, and these end at 478. The
// count and both offsets therefore have to be changed together.
void groups(char* block, const WIRE_FIELD& code, const WIRE_FIELD& state, const WIRE_FIELD& address,
            const char* record, size_t address_at, size_t state_at, int count) {
  for (int i = 0; i < count; ++i) {
    uint32_t a = be_get_u32(record, address_at + 4 * static_cast<size_t>(i));
    // The first zero address ends the list; the block's remaining group fields are left as they
    // were.
    if (a == 0) break;
    int16_t st = be_get_i16(record, state_at + 2 * static_cast<size_t>(i));
    KAVO_TCPIP_UT_ASCII_STATE_C(st, REQ_AT(block, code, i));
    KAVO_TCPIP_UT_ASCII_STATE(st, REQ_AT(block, state, i), state.width);
    KAVO_TCPIP_UT_ADDRESS(a, REQ_AT(block, address, i), address.width);
  }
}

// Opens the control point through the request context (kept there and
// reused). It has the exchange's time limit to take the open: a control
// point that does not (a stopped one) is a silent one, skipped like one
// that does not answer a command, without an error reply. Any other
// failure leaves its error in the header.
int16_t open_control_point(CONTEXT_CONTROL* control, char* block, int16_t* file) {
  // The open can write its error into the header, so the copy has to be taken before the call;
  // afterwards there would be nothing clean to put back.
  char header[HEADER_STD_LENGTH];
  std::memcpy(header, block, sizeof header);
  int16_t error = g_hooks.open(control, block, kControlPoint, sizeof kControlPoint - 1, file, SPI_UT_TIME_LIMIT_CS);
  if (error == FETIMEDOUT) std::memcpy(block, header, sizeof header);
  return error;
}

// One call of the walk: 3 a record, 0 no process left, 2 go on with the
// next process.
int16_t cmd_process2(CONTEXT_CONTROL* control, char* block, CONTEXT_TCPIP* context, int16_t subsystem,
                     int16_t command, int16_t object_type, const SPI_TOKEN_PAIR* token1, const SPI_TOKEN_PAIR* token2,
                     const char* manager, int16_t manager_length, const char* object, int16_t object_length,
                     int16_t* error, char* item, int16_t* item_length, char* record_name,
                     int16_t* record_name_length, char* record, int16_t record_length) {
  // The process is asked again from the position before it on every call
  // (its records go on in the held conversation); the position moves on
  // when its records end.
  int32_t position = context->item_index;
  // For TCP/IP the manager is a name pattern, matched to a process through item_name. For another
  // subsystem it is the one process to ask, so its name is copied as it stands. In both cases item
  // must have room for SPI_UT_MAX_NAME bytes.
  if (subsystem == SPI_SUBSYS_TCPIP) {
    int16_t subtype = 0, end = -1;
    int16_t ml = manager_length > SPI_UT_MAX_NAME ? SPI_UT_MAX_NAME : manager_length;
    if (!g_hooks.item_name ||
        !g_hooks.item_name(UT_ITEM_KIND_TCPIP, manager, ml, &position, item, SPI_UT_MAX_NAME, item_length, &subtype,
                           &end))
      return 0;
  } else {
    *item_length = manager_length > SPI_UT_MAX_NAME ? SPI_UT_MAX_NAME : manager_length;
    std::memcpy(item, manager, static_cast<size_t>(*item_length));
  }
  int16_t file = -1;
  if (!g_hooks.open || open_control_point(control, block, &file) != 0) {
    // The open wrote its error into the header; the next process is tried.
    context->count = 0;
    context->item_index = position;
    return subsystem == SPI_SUBSYS_TCPIP ? 2 : 3;
  }
  // This return comes before item_index is stored, which is what keeps the walk on the same
  // process until it has no more records.
  if (SPI_TCPIP(file, subsystem, command, object_type, token1, token2, context, item, *item_length, object,
                object_length, error, record_name, record_name_length, record, record_length))
    return 3;
  // Here 3 does not mean a record: it ends the caller's loop, and the caller has to look at error
  // before it uses the record.
  if (*error == SPI_UT_NAME_TOO_LONG) return 3;
  // A file-system error (a silent or dead control point): the open is
  // closed and made again for the next process.
  if (*error != 0 && g_hooks.close) g_hooks.close(control, block, &file);
  // Reached when the records have ended and after a file-system error alike. Storing the advanced
  // position is what lets the loop finish: without it, the result 2 would have the same process
  // asked again and again.
  context->item_index = position;
  return subsystem == SPI_SUBSYS_TCPIP ? 2 : 3;
}

// The STATUS of one object, in a conversation of its own: -1 with the
// record, 0 none; *error SPI_UT_NAME_TOO_LONG for a name that cannot be sent.
int16_t object_status(CONTEXT_CONTROL* control, char* block, int16_t object_type, const char* item,
                      int16_t item_length, const char* name, int16_t name_length, char* status, int16_t* error) {
  // The walk may still hold its conversation in the request's context, and running this query
  // there would overwrite it. The vector owns the temporary context, so it is released on each
  // return path.
  std::vector<char> mem(CONTEXT_TCPIP_DATA_SIZE);
  auto* c = reinterpret_cast<CONTEXT_TCPIP*>(mem.data());
  INIT_CONTEXT_TCPIP(c);
  int16_t file = -1;
  std::memset(status, ' ', 4);
  *error = 0;
  if (!g_hooks.open || open_control_point(control, block, &file) != 0) return 0;
  char rname[48];
  int16_t rl = 0;
  // Four bytes are enough for the loaders: they read the state at 0 and, for a route, the number
  // of users at 2.
  int16_t got = SPI_TCPIP(file, SPI_SUBSYS_TCPIP, SPI_CMD_STATUS, object_type, nullptr, nullptr, c, item, item_length,
                          name, name_length, error, rname, &rl, status, 4);
  // The open is given up only after a file-system error. A name that cannot be sent says nothing
  // about the open, so it is kept.
  if (!got && *error != 0 && *error != SPI_UT_NAME_TOO_LONG && g_hooks.close) g_hooks.close(control, block, &file);
  return got;
}

// The name error: the request is answered with it and ends.
int16_t name_error(char* block) {
  // The result 3 marks the final block, so the walk is not taken up again after this error.
  ERRMSG_CREATE(block, '2', 2, FEBADNAME);
  return 3;
}

using LOADER_FN = void (*)(char* block, const char* item, int16_t item_length, const char* name, int16_t name_length,
                           const char* record, const char* status);

// The common handler: the header, the walk, the optional STATUS of the
// record's object and the loader.
int16_t tcpip_cmd(CONTEXT_CONTROL* control, const char* request, int32_t request_length, char* block,
                  int16_t* block_length, int16_t block_size, int16_t resend, int16_t command, int16_t object_type,
                  int16_t record_length, bool with_object, bool with_status, LOADER_FN load) {
  void* data = nullptr;
  int16_t new_context = 0;
  // The header routine hands back the request context through data. A new_context of -1 marks one
  // that was just created, and the walk then initialises it; otherwise it continues with the
  // stored position.
  if (!INIT_HEADER_RESPONSE_STD(control, &data, CONTEXT_TCPIP_DATA_SIZE, nullptr, &new_context, block, block_length,
                                request, request_length, block_size, resend, block + block_size - 1))
    return 1;
  auto* context = static_cast<CONTEXT_TCPIP*>(data);
  // The process pattern is the 8 bytes at 200 and the object pattern the 8 bytes after it, at 208.
  // Commands about the process itself pass an empty object pattern.
  std::string process = pattern_at(request, request_length, 200, 8);
  std::string object = with_object ? pattern_at(request, request_length, 208, 8) : std::string();
  char item[48], name[48];
  int16_t item_length = 0, name_length = 0, error = 0;
  // Filled with zeros, so that any part an answer does not write reads as 0 and not as chance
  // bytes.
  std::vector<char> record(static_cast<size_t>(record_length), 0);
  int16_t r = KAVO_TCPIP_CMD_PROCESS(control, block, context, new_context == -1, SPI_SUBSYS_TCPIP, command,
                                     object_type, nullptr, nullptr, process.data(),
                                     static_cast<int16_t>(process.size()), object.data(),
                                     static_cast<int16_t>(object.size()), &error, item, &item_length, name,
                                     &name_length, record.data(), record_length);
  // Must be tested before r: the walk returns 3 for this error too, and the loader would otherwise
  // turn a record that was never received into a reply.
  if (error == SPI_UT_NAME_TOO_LONG) return name_error(block);
  if (r != 3) {
    // The ending block: its data area blank.
    std::memset(block + resend, ' ', static_cast<size_t>(block_size - 1 - resend));
    return 3;
  }
  char status[4];
  bool have_status = false;
  if (with_status) {
    int16_t status_error = 0;
    // A missing STATUS does not hold back the record. The loader then gets a null pointer and
    // shows the state as unknown.
    have_status = object_status(control, block, object_type, item, item_length, name, name_length, status,
                                &status_error) != 0;
    if (status_error == SPI_UT_NAME_TOO_LONG) return name_error(block);
  }
  load(block, item, item_length, name, name_length, record.data(), have_status ? status : nullptr);
  // One record per block. Whether another follows is not known yet; the next call finds out and,
  // if there is none, sends the blank final block.
  return 5;
}

// This adapter and load_socket() drop the name and status arguments, which the two process loaders
// do not take, so that each loader fits LOADER_FN.
void load_process_info(char* block, const char* item, int16_t item_length, const char*, int16_t, const char* record,
                       const char*) {
  KAVO_TCPIP_INFO_PROCESS_LOAD(block, item, item_length, record);
}
void load_socket(char* block, const char* item, int16_t item_length, const char*, int16_t, const char* record,
                 const char*) {
  KAVO_TCPIP_STATUS_PROCESS_LOAD(block, item, item_length, record);
}

}  // namespace

// The hooks are copied and replace the earlier set. Without an item_name hook a TCP/IP walk finds
// no process, and the request gets just the blank final block.
void REQ_TCPIP_SET_HOOKS(const REQ_TCPIP_HOOKS& hooks) { g_hooks = hooks; }

// Repeats the single step until it yields a record or runs out of processes, so callers never see
// the ones that are silent or have nothing to report.
int16_t KAVO_TCPIP_CMD_PROCESS(CONTEXT_CONTROL* control, char* block, CONTEXT_TCPIP* context, bool first_call,
                               int16_t subsystem, int16_t command, int16_t object_type, const SPI_TOKEN_PAIR* token1,
                               const SPI_TOKEN_PAIR* token2, const char* manager, int16_t manager_length,
                               const char* object, int16_t object_length, int16_t* error, char* item,
                               int16_t* item_length, char* record_name, int16_t* record_name_length, char* record,
                               int16_t record_length) {
  std::vector<char> own;
  // A caller without a context gets a temporary one that is freed on return. Each such call starts
  // at the first process again and so cannot step through further records.
  if (context == nullptr) {
    own.resize(CONTEXT_TCPIP_DATA_SIZE);
    context = reinterpret_cast<CONTEXT_TCPIP*>(own.data());
    first_call = true;
  }
  if (first_call) INIT_CONTEXT_TCPIP(context);
  *error = 0;
  int16_t r;
  // Each 2 has moved item_index past one process, so the loop ends once item_name finds no more.
  do {
    r = cmd_process2(control, block, context, subsystem, command, object_type, token1, token2, manager,
                     manager_length, object, object_length, error, item, item_length, record_name,
                     record_name_length, record, record_length);
  } while (r == 2);
  return r;
}

// The loader copies 190 bytes whatever the form of the record, so the length given here must not
// be smaller.
int16_t KAVO_TCPIP_INFO_PROCESS_CMD(CONTEXT_CONTROL* control, const char* request, int32_t request_length,
                                    char* block, int16_t* block_length) {
  return tcpip_cmd(control, request, request_length, block, block_length, L235::LENGTH, L235::RESEND, SPI_CMD_INFO,
                   SPI_OBJ_PROCESS, 190, false, false, load_process_info);
}

// The 482 bytes reach to the end of the last field the loader reads, the 2 bytes at 480. The state
// is not in this record, which is why a STATUS is asked for as well.
int16_t KAVO_TCPIP_INFO_SUBNET_CMD(CONTEXT_CONTROL* control, const char* request, int32_t request_length,
                                   char* block, int16_t* block_length) {
  return tcpip_cmd(control, request, request_length, block, block_length, L236::LENGTH, L236::RESEND, SPI_CMD_INFO,
                   SPI_OBJ_SUBNET, 482, true, true, KAVO_TCPIP_INFO_SUBNET_LOAD);
}

// The last field read is the 2-byte metric at 26, which makes 28 bytes.
int16_t KAVO_TCPIP_INFO_ROUTE_CMD(CONTEXT_CONTROL* control, const char* request, int32_t request_length,
                                  char* block, int16_t* block_length) {
  return tcpip_cmd(control, request, request_length, block, block_length, L237::LENGTH, L237::RESEND, SPI_CMD_INFO,
                   SPI_OBJ_ROUTE, 28, true, true, KAVO_TCPIP_INFO_ROUTE_LOAD);
}

int16_t KAVO_TCPIP_STATUS_PROCESS_CMD(CONTEXT_CONTROL* control, const char* request, int32_t request_length,
                                      char* block, int16_t* block_length) {
  return tcpip_cmd(control, request, request_length, block, block_length, L238::LENGTH, L238::RESEND,
                   SPI_CMD_STATUS, SPI_OBJ_PROCESS, 158, false, false, load_socket);
}

// ---- Loaders ------------------------------------------------------------------------

void KAVO_TCPIP_INFO_PROCESS_LOAD(char* block, const char* item, int16_t item_length, const char* in) {
  // The older form has four 16-bit sizes: widened, the rest 8 bytes up.
  char rec[190];
  // Works on a copy, since an older record is rearranged below. All 190 bytes are read before the
  // form is known, so the caller's buffer must be that long for the shorter form too.
  std::memcpy(rec, in, sizeof rec);
  // The first 32 bits tell the forms apart. The newer form has one size there; in the older one
  // two 16-bit sizes run together, so 8192 and 8192 read as 536879104, far over the limit. A first
  // size of 16 is already enough, as 16 * 65536 is 1048576, and one of 32768 or more makes the
  // number negative.
  int32_t first = be_get_i32(rec, 0);
  if (first < 0 || first > 1000000) {
    char older[182];
    std::memcpy(older, in, sizeof older);
    std::memset(rec, 0, sizeof rec);
    for (int k = 0; k < 4; ++k) be_put_u32(rec, 4 * static_cast<size_t>(k), be_get_u16(older, 2 * static_cast<size_t>(k)));
    // The sizes grow from 8 bytes to 16, and the other 174 fill the rest exactly (16 + 174 = 190).
    // From here on one set of offsets serves both forms.
    std::memcpy(rec + 16, older + 8, 174);
  }
  REQ_TEXT(block, L235::PROCESS, item, item_length);
  REQ_NUM(block, L235::TCP_SEND_BUFFER, be_get_u32(rec, 0));
  REQ_NUM(block, L235::TCP_RECEIVE_BUFFER, be_get_u32(rec, 4));
  REQ_NUM(block, L235::UDP_SEND_BUFFER, be_get_u32(rec, 8));
  REQ_NUM(block, L235::UDP_RECEIVE_BUFFER, be_get_u32(rec, 12));
  *REQ_AT(block, L235::DELAY_ACKS) = flag(rec, 16);
  REQ_NUM(block, L235::ACK_DELAY, be_get_i16(rec, 18));
  KAVO_TCPIP_UT_ADDRESS(be_get_u32(rec, 20), REQ_AT(block, L235::HOST_ADDRESS), L235::HOST_ADDRESS.width);
  std::string host = record_text(rec + 24, 50);
  REQ_TEXT(block, L235::HOST_NAME, host.data(), static_cast<int32_t>(host.size()));
  REQ_NUM(block, L235::VALUE_78, be_get_i16(rec, 78));
  REQ_NUM(block, L235::VALUE_80, be_get_i16(rec, 80));
  // A file name in internal form has three pieces of 8 bytes, volume, subvolume and file, hence
  // 24.
  std::string program = internal_name(rec + 82, 24);
  REQ_TEXT(block, L235::PROGRAM_FILE, program.data(), static_cast<int32_t>(program.size()));
  REQ_NUM(block, L235::KEEPALIVE_IDLE, be_get_i16(rec, 114));
  REQ_NUM(block, L235::KEEPALIVE_INTERVAL, be_get_i16(rec, 116));
  REQ_NUM(block, L235::KEEPALIVE_COUNT, be_get_i16(rec, 118));
  REQ_NUM(block, L235::QIO_PERCENT, be_get_i16(rec, 120));
  *REQ_AT(block, L235::DEBUG) = flag(rec, 122);
  *REQ_AT(block, L235::FULL_DUMP) = flag(rec, 124);
  *REQ_AT(block, L235::MSS_1460) = flag(rec, 126);
  *REQ_AT(block, L235::BSD_42) = flag(rec, 128);
  *REQ_AT(block, L235::EXPAND_SECURITY) = flag(rec, 130);
  REQ_NUM(block, L235::CONNECT_WAIT, be_get_i16(rec, 132));
  *REQ_AT(block, L235::PATH_MTU) = flag(rec, 134);
  *REQ_AT(block, L235::TRACE) = flag(rec, 136);
  std::string trace = internal_name(rec + 138, 24);
  REQ_TEXT(block, L235::TRACE_FILE, trace.data(), static_cast<int32_t>(trace.size()));
  *REQ_AT(block, L235::ARP_RESTART) = flag(rec, 170);
  *REQ_AT(block, L235::LARGE_WINDOW) = flag(rec, 172);
  REQ_NUM(block, L235::QIO_MD_LIMIT, be_get_i16(rec, 174));
  REQ_NUM(block, L235::MIN_RETRANSMIT, be_get_i32(rec, 176));
  REQ_NUM(block, L235::INITIAL_RETRANSMIT, be_get_i32(rec, 180));
  REQ_NUM(block, L235::TTL, be_get_i16(rec, 184));
  REQ_NUM(block, L235::MIN_LISTEN_QUEUE, be_get_i16(rec, 186));
  // Read as unsigned, unlike the minimum above, so 40000 does not come out as a negative number.
  REQ_NUM(block, L235::MAX_LISTEN_QUEUE, be_get_u16(rec, 188));
}

void KAVO_TCPIP_INFO_SUBNET_LOAD(char* block, const char* item, int16_t item_length, const char* name,
                                 int16_t name_length, const char* rec, const char* status) {
  REQ_TEXT(block, L236::PROCESS, item, item_length);
  REQ_TEXT(block, L236::SUBNET, name, name_length);
  KAVO_TCPIP_UT_ADDRESS(be_get_u32(rec, 0), REQ_AT(block, L236::ADDRESS), L236::ADDRESS.width);
  // The one mask feeds three fields: hexadecimal and dotted here, and the prefix length near the
  // end.
  uint32_t mask = be_get_u32(rec, 4);
  KAVO_TCPIP_UT_MASK_HEX(mask, REQ_AT(block, L236::MASK_HEX), L236::MASK_HEX.width);
  KAVO_TCPIP_UT_ADDRESS(mask, REQ_AT(block, L236::MASK), L236::MASK.width);
  // At 32 bytes the device name can have four pieces, one more than a file name.
  std::string device = internal_name(rec + 8, 32);
  REQ_TEXT(block, L236::DEVICE, device.data(), static_cast<int32_t>(device.size()));
  int16_t type = be_get_i16(rec, 40);
  KAVO_TCPIP_UT_ASCII_TYPE(type, REQ_AT(block, L236::TYPE), L236::TYPE.width);
  std::string sub = record_text(rec + 42, 8);
  REQ_TEXT(block, L236::SUBDEVICE, sub.data(), static_cast<int32_t>(sub.size()));
  *REQ_AT(block, L236::QIO_FORCED) = flag(rec, 50);
  *REQ_AT(block, L236::ROUTER_DISCOVERY) = flag(rec, 52);
  // 5 is ATM in KAVO_TCPIP_UT_ASCII_TYPE(). For other types the two ATM fields are not written.
  if (type == 5) {
    std::string atm = record_text(rec + 54, 24);
    REQ_TEXT(block, L236::ATM_ADDRESS, atm.data(), static_cast<int32_t>(atm.size()));
    REQ_NUM(block, L236::ATM_SELECTOR, be_get_i16(rec, 80));
  }
  *REQ_AT(block, L236::ARP_SERVER) = flag(rec, 78);
  // The 16-bit MTU holds no more than 65535 (a loop-back interface has
  // 65536): the control point gives the whole figure at 110 as well.
  uint32_t mtu = be_get_u32(rec, 110);
  // A zero at 110 means the wide figure was not given, and the 16-bit one at 82 is used.
  REQ_NUM(block, L236::MTU, mtu != 0 ? mtu : be_get_u16(rec, 82));
  *REQ_AT(block, L236::TRACE) = flag(rec, 84);
  std::string trace = internal_name(rec + 86, 24);
  REQ_TEXT(block, L236::TRACE_FILE, trace.data(), static_cast<int32_t>(trace.size()));
  groups(block, L236::GROUP_STATE_CODE, L236::GROUP_STATE, L236::GROUP_ADDRESS, rec, 118, 358, 60);
  *REQ_AT(block, L236::GATEWAY) = flag(rec, 478);
  REQ_NUM(block, L236::X25_IDLE, be_get_i16(rec, 480));
  KAVO_TCPIP_UT_ASCII_CIDR(mask, REQ_AT(block, L236::PREFIX), L236::PREFIX.width);
  // -32768 lies outside the state table, so a subnet without a STATUS record shows UNKNOWN with
  // code 25.
  int16_t state = status ? be_get_i16(status, 0) : -32768;
  KAVO_TCPIP_UT_ASCII_STATE_C(state, REQ_AT(block, L236::STATE_CODE));
  KAVO_TCPIP_UT_ASCII_STATE(state, REQ_AT(block, L236::STATE), L236::STATE.width);
}

void KAVO_TCPIP_INFO_ROUTE_LOAD(char* block, const char* item, int16_t item_length, const char* name,
                                int16_t name_length, const char* rec, const char* status) {
  REQ_TEXT(block, L237::PROCESS, item, item_length);
  REQ_TEXT(block, L237::ROUTE, name, name_length);
  KAVO_TCPIP_UT_ADDRESS(be_get_u32(rec, 0), REQ_AT(block, L237::DESTINATION), L237::DESTINATION.width);
  KAVO_TCPIP_UT_ADDRESS(be_get_u32(rec, 4), REQ_AT(block, L237::GATEWAY_ADDRESS), L237::GATEWAY_ADDRESS.width);
  *REQ_AT(block, L237::HOST_ROUTE) = flag(rec, 8);
  *REQ_AT(block, L237::GATEWAY) = flag(rec, 10);
  std::string subnet = record_text(rec + 12, 8);
  REQ_TEXT(block, L237::SUBNET, subnet.data(), static_cast<int32_t>(subnet.size()));
  *REQ_AT(block, L237::IRDP) = flag(rec, 20);
  int16_t state = status ? be_get_i16(status, 0) : -32768;
  KAVO_TCPIP_UT_ASCII_STATE_C(state, REQ_AT(block, L237::STATE_CODE));
  KAVO_TCPIP_UT_ASCII_STATE(state, REQ_AT(block, L237::STATE), L237::STATE.width);
  // Without a STATUS record there is no count of users: the field stays blank.
  if (status) REQ_NUM(block, L237::USERS, be_get_u16(status, 2));
  uint32_t mask = be_get_u32(rec, 22);
  KAVO_TCPIP_UT_ASCII_CIDR(mask, REQ_AT(block, L237::PREFIX), L237::PREFIX.width);
  KAVO_TCPIP_UT_MASK_HEX(mask, REQ_AT(block, L237::MASK_HEX), L237::MASK_HEX.width);
  KAVO_TCPIP_UT_ADDRESS(mask, REQ_AT(block, L237::MASK), L237::MASK.width);
  REQ_NUM(block, L237::METRIC, be_get_i16(rec, 26));
}

void KAVO_TCPIP_STATUS_PROCESS_LOAD(char* block, const char* item, int16_t item_length, const char* rec) {
  REQ_TEXT(block, L238::PROCESS, item, item_length);
  KAVO_TCPIP_UT_ADDRESS(be_get_u32(rec, 0), REQ_AT(block, L238::LOCAL_ADDRESS), L238::LOCAL_ADDRESS.width);
  KAVO_TCPIP_UT_ADDRESS(be_get_u32(rec, 4), REQ_AT(block, L238::FOREIGN_ADDRESS), L238::FOREIGN_ADDRESS.width);
  REQ_NUM(block, L238::LOCAL_PORT, be_get_u16(rec, 8));
  REQ_NUM(block, L238::FOREIGN_PORT, be_get_u16(rec, 10));
  int16_t protocol = be_get_i16(rec, 12);
  KAVO_TCPIP_UT_ASCII_PROTO(protocol, REQ_AT(block, L238::PROTOCOL), L238::PROTOCOL.width);
  // 6 is the IP protocol number of TCP. UDP has no connection states, so for other protocols both
  // state fields stay unwritten.
  if (protocol == 6) {
    int16_t st = be_get_i16(rec, 14);
    KAVO_TCPIP_UT_ASCII_TCP_STATE_C(st, REQ_AT(block, L238::TCP_STATE_CODE));
    KAVO_TCPIP_UT_ASCII_TCP_STATE(st, REQ_AT(block, L238::TCP_STATE), L238::TCP_STATE.width);
  }
  REQ_NUM(block, L238::SEND_QUEUE, be_get_u32(rec, 28));
  REQ_NUM(block, L238::RECEIVE_QUEUE, be_get_u32(rec, 32));
  REQ_NUM(block, L238::SOCKET_QUEUE, be_get_i16(rec, 20));
  REQ_NUM(block, L238::SOCKET_QUEUE_LENGTH, be_get_i16(rec, 22));
  REQ_NUM(block, L238::PCB_QUEUE, be_get_i16(rec, 24));
  REQ_NUM(block, L238::PCB_QUEUE_LENGTH, be_get_i16(rec, 26));
  // Here the 20 addresses run from 38 to 118 and their states from 118 to 158, which is the record
  // length the command asks for.
  groups(block, L238::GROUP_STATE_CODE, L238::GROUP_STATE, L238::GROUP_ADDRESS, rec, 38, 118, 20);
}

// ---- Text tables ----------------------------------------------------------------------

void KAVO_TCPIP_UT_ASCII_STATE(int16_t state, char* field, int32_t width) {
  static const char* const kText[] = {"ABORTING", "DEF",     "DIAG", "STARTED",    "STARTING", "STOPPED",
                                      "STOPPING", "SUSP",    "UNKWN", "SUSPENDING", "SERVICE"};
  // -1 is tested first because it has a text but no place in the table. Otherwise the state is the
  // index, so 3 gives STARTED; the limit 10 must follow the table's eleven entries.
  if (state == -1)
    text_cut(field, width, "TOTAL");
  else
    text_cut(field, width, state >= 0 && state <= 10 ? kText[state] : "UNKNOWN");
}

void KAVO_TCPIP_UT_ASCII_STATE_C(int16_t state, char* field) {
  // These codes share one number range with the TCP states: 01 to 11 for states 0 to 10, 12 for
  // the total, 13 to 24 for the TCP states, and 25 for unknown in both.
  if (state == -1) return two(field, "12");
  if (state < 0 || state > 10) return two(field, "25");
  // Room for two digits and the terminator; the range test above keeps state + 1 between 1 and 11.
  char c[3];
  std::snprintf(c, sizeof c, "%02d", state + 1);
  two(field, c);
}

void KAVO_TCPIP_UT_ASCII_TCP_STATE(int16_t state, char* field, int32_t width) {
  static const char* const kText[] = {"CLOSED",     "LISTEN",  "SYNC-SENT", "SYNC-RECV",  "ESTAB",     "CLOSE-WAIT",
                                      "FIN-WAIT-1", "CLOSING", "LAST-ACK",  "FIN-WAIT-2", "TIME-WAIT", "FAIL-WAIT"};
  // The state is the index into twelve entries, so the order of the table matters: 4 gives ESTAB.
  text_cut(field, width, state >= 0 && state <= 11 ? kText[state] : "UNKNOWN");
}

void KAVO_TCPIP_UT_ASCII_TCP_STATE_C(int16_t state, char* field) {
  if (state < 0 || state > 11) return two(field, "25");
  char c[3];
  // The + 13 continues after the 12 used for the total: CLOSED, state 0, gives 13 and ESTAB, state
  // 4, gives 17.
  std::snprintf(c, sizeof c, "%02d", state + 13);
  two(field, c);
}

void KAVO_TCPIP_UT_ASCII_PROTO(int16_t protocol, char* field, int32_t width) {
  // 6 and 17 are the IP protocol numbers of TCP and UDP.
  text_cut(field, width, protocol == 6 ? "TCP" : protocol == 17 ? "UDP" : "UNKNOWN");
}

void KAVO_TCPIP_UT_ASCII_TYPE(int16_t type, char* field, int32_t width) {
  static const char* const kText[] = {"ETHERNET", "LOOP-BACK", "X.25", "SNAP", "ATM"};
  // Types count from 1, hence the - 1: type 2 gives LOOP-BACK, while 0 and 6 give UNKNOWN.
  text_cut(field, width, type >= 1 && type <= 5 ? kText[type - 1] : "UNKNOWN");
}

void KAVO_TCPIP_UT_ASCII_CIDR(uint32_t mask, char* field, int32_t width) {
  // Counts the one bits from the top: 0xFFFFFF00 gives 24. The test n < 32 comes first, so the
  // shift stays within the 32 bits.
  int n = 0;
  while (n < 32 && (mask & (0x80000000u >> n))) ++n;
  // Rebuilds the mask that n leading ones would make. Zero is handled apart because shifting a
  // 32-bit value by 32 is undefined in C++.
  uint32_t ones = n == 0 ? 0 : 0xFFFFFFFFu << (32 - n);
  // A mask with a gap has no prefix length: 0xFF00FF00 stops at n = 8, ones is 0xFF000000, and the
  // field is left blank. An all-zero mask passes the test and gives /0.
  if (mask != ones) return text_cut(field, width, " ");
  char t[8];
  std::snprintf(t, sizeof t, "/%d", n);
  text_cut(field, width, t);
}

void KAVO_TCPIP_UT_ADDRESS(uint32_t a, char* field, int32_t width) {
  char t[16];
  std::snprintf(t, sizeof t, "%u.%u.%u.%u", a >> 24, (a >> 16) & 0xFF, (a >> 8) & 0xFF, a & 0xFF);
  text_cut(field, width, t);
}

void KAVO_TCPIP_UT_MASK_HEX(uint32_t mask, char* field, int32_t width) {
  // The text has 10 characters plus the terminator: 0xFFFFFF00 gives %hFFFFFF00. The doubled
  // percent sign in the format prints a single one.
  char t[12];
  std::snprintf(t, sizeof t, "%%h%08X", mask);
  text_cut(field, width, t);
}
