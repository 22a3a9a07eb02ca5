// kavo-request: sends one request (or a series) to a monitor server over
// TCP, framed as a client frames it, and prints every reply block's header
// fields and data. For people trying a server by hand and for tests.
//
//   kavo-request --port N [--host H] --code C [options]
//
// Output: one "key value" line per field; a frame starts with
// "frame <n> length <L>", each block inside it with "block <n>"; "closed"
// when the server ends the connection, "timeout" when it stops answering.
//
// --logon USER logs on as a node user on the same connection first (request
// 240, user and password in the client's transport form). The password comes
// from the environment variable KAVO_PASSWORD, or with --password-stdin from
// the first line of standard input; never from the command line. No output
// line shows it: the 240 request is not printed and its reply's data is left
// out. A refused logon prints the server's error text and exits with 4.
#include "wire/wire_header.h"
// The logon fields in the client's own transport form.
#include "client/net/kavo_transport.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace {

// Goes to stdout with exit code 0 for --help, and to stderr with exit code 2 when main refuses the
// arguments. The defaults quoted here repeat the initial values in OPTIONS, so a change to one
// needs the other.
const char kUsage[] =
    "usage: kavo-request --port N [--host H] --code C [options]\n"
    "  --code C            request code (sub_msg_nbr)\n"
    "  --type T            message number (msg_nbr), default 44\n"
    "  --context TEXT      request_context (20 characters), default KAVO-REQUEST\n"
    "  --black-box TEXT    black_box of the request (42 characters), default blanks\n"
    "  --single            flag_single_response 'T'\n"
    "  --max-responses N   maximum_nbr_responses\n"
    "  --header-length H   send the header with H bytes (cut or extended by blanks)\n"
    "  --ascii TEXT        request parameters from offset 200, as text\n"
    "  --hex HEX           request parameters from offset 200, as hex digits\n"
    "  --file PATH         request parameters from offset 200, from a file\n"
    "  --no-end            do not end the request with '<'\n"
    "  --raw-hex HEX       send these bytes as they are (no request, no frame)\n"
    "  --repeat N          send the request N times, one after the other's reply\n"
    "  --continue N        re-send the first resend_length bytes of a block that asks\n"
    "                      for it (flag_aio 1, 2, 3), at most N times\n"
    "  --resend N          after each reply, re-send the last block's first resend_length\n"
    "                      bytes (its context reference with them) as a screen does, N times\n"
    "  --pause MS          the pause before each --resend (default 1000)\n"
    "  --logon USER        log on as USER (request 240) before the request; the password\n"
    "                      from KAVO_PASSWORD, or the first line of standard input with\n"
    "  --password-stdin    (never from the command line)\n"
    "  --frames N          stop after N frames (default: one per request sent)\n"
    "  --wait MS           stop when nothing arrives for MS milliseconds (default 3000)\n"
    "  --data-hex          print block data as hex instead of text\n";

// Negative starting values mean "not given": code -1 is refused by main unless --raw-hex is used,
// max_responses -1 leaves its header field blank, and frames at 0 or below lets the read loop work
// out the count from the requests sent.
struct OPTIONS {
  std::string host = "127.0.0.1";
  int port = 0;
  int code = -1;
  int type = 44;
  std::string context = "KAVO-REQUEST";
  std::string black_box;
  bool single = false;
  int max_responses = -1;
  int header_length = 200;
  std::string data;
  bool end_mark = true;
  std::string raw;
  bool have_raw = false;
  int repeat = 1;
  int continues = 0;
  int resends = 0;
  int pause_ms = 1000;
  std::string logon_user;
  bool password_stdin = false;
  int frames = -1;
  int wait_ms = 3000;
  bool data_hex = false;
};

// Spaces and colons are dropped before pairing, so "0a:1B 3c" gives three bytes. An odd number of
// digits fails before out is touched; a bad pair fails later, with the bytes converted so far left
// in out.
bool from_hex(const std::string& hex, std::string* out) {
  std::string h;
  for (char c : hex)
    if (c != ' ' && c != ':') h += c;
  if (h.size() % 2) return false;
  out->clear();
  for (size_t i = 0; i < h.size(); i += 2) {
    char* end = nullptr;
    std::string b = h.substr(i, 2);
    long v = std::strtol(b.c_str(), &end, 16);
    // strtol stops at the first character it cannot use: for "1g" end points at 'g', not at the
    // terminator, and the pair is refused.
    if (*end) return false;
    out->push_back(static_cast<char>(v));
  }
  return true;
}

// The result has exactly width characters, because callers overwrite fixed header fields with it
// and a longer text would shift every later offset. Small values get leading zeros; large ones
// keep only their last digits, so digits(1234567, 6) gives "234567".
std::string digits(long v, int width) {
  char t[32];
  std::snprintf(t, sizeof t, "%0*ld", width, v);
  std::string s = t;
  return s.substr(s.size() - static_cast<size_t>(width));
}

// Cuts as well as extends: "KAVO-REQUEST" gets 8 blanks to reach 20 characters, while a text of 25
// loses its last 5.
std::string padded(std::string s, size_t n) {
  s.resize(n, ' ');
  return s;
}

// The request as the client writes it.
std::string build_request(const OPTIONS& o) {
  // The fields are always written into a full 200-byte header, each replaced by a text of its own
  // width, so the HS_ offsets hold whatever header length was asked for.
  std::string h(200, ' ');
  h.replace(HS_MSG_NBR, 6, digits(o.type, 6));
  h.replace(HS_SUB_MSG_NBR, 6, digits(o.code, 6));
  h.replace(HS_HEADER_LENGTH, 6, digits(o.header_length, 6));
  h[HS_FLAG_SINGLE_RESPONSE] = o.single ? 'T' : 'F';
  if (o.max_responses >= 0) h.replace(HS_MAXIMUM_NBR_RESPONSES, 4, digits(o.max_responses, 4));
  h.replace(HS_REQUEST_CONTEXT, 20, padded(o.context, 20));
  if (!o.black_box.empty()) h.replace(HS_BLACK_BOX, 42, padded(o.black_box, 42));
  // Resizing comes after the fields are set, so a short header loses whatever lies beyond H. The
  // parameters follow the header directly: with H = 100 they start at offset 100, not 200.
  if (o.header_length < 200) h.resize(static_cast<size_t>(o.header_length));
  else h += std::string(static_cast<size_t>(o.header_length - 200), ' ');
  std::string r = h + o.data + (o.end_mark ? "<" : "");
  // Written last because msg_length counts the whole request, parameters and end mark included: a
  // plain header with '<' is 201 bytes and gets "000201". A header cut to almost nothing may leave
  // no room for six digits, and is then sent without a length.
  if (r.size() >= 6) r.replace(0, 6, digits(static_cast<long>(r.size()), 6));
  return r;
}

// The length prefix counts its own six bytes, so a 201-byte request travels behind "000207".
// read_frame relies on the same rule when it takes 6 off again.
std::string frame(const std::string& body) { return digits(static_cast<long>(body.size()) + 6, 6) + body; }

// Backslash is escaped along with control and non-ASCII bytes, so an escape in the output cannot
// be confused with data and a newline in a field cannot break the one-line-per-field format. The
// loop variable is unsigned so that byte 0xff prints as \xff instead of a sign-extended value.
std::string printable(const std::string& s) {
  std::string out;
  for (unsigned char c : s) {
    if (c >= 32 && c < 127 && c != '\\') {
      out += static_cast<char>(c);
    } else {
      char t[8];
      std::snprintf(t, sizeof t, "\\x%02x", c);
      out += t;
    }
  }
  return out;
}

std::string hex(const std::string& s) {
  std::string out;
  char t[4];
  for (unsigned char c : s) {
    std::snprintf(t, sizeof t, "%02x", c);
    out += t;
  }
  return out;
}

void field(const char* name, const std::string& value) { std::printf("%s %s\n", name, printable(value).c_str()); }

// The 23-byte minimum covers both comparisons and byte 22, which print_block shows for this form.
// Both conditions are needed: "0000" at 18 and one of the two codes at 12.
bool is_old_header(const std::string& b) {
  return b.size() >= 23 && b.compare(18, 4, "0000") == 0 && (b.compare(12, 6, "000002") == 0 || b.compare(12, 6, "000017") == 0);
}

void print_block(const std::string& b, int n, const OPTIONS& o) {
  std::printf("block %d\n", n);
  // Prints a field only when the block holds all of it. A cut block therefore yields fewer lines,
  // where substr with an offset past the end would throw.
  auto f = [&](const char* name, int offset, int width) {
    if (static_cast<int>(b.size()) >= offset + width) field(name, b.substr(static_cast<size_t>(offset), static_cast<size_t>(width)));
  };
  if (is_old_header(b)) {
    field("form", "old");
    f("msg_length", 0, 6);
    f("msg_nbr", 6, 6);
    f("sub_msg_nbr", 12, 6);
    f("byte_22", 22, 1);
    // The two old forms differ in where their data begins, so the code at offset 12 picks the
    // start. A block that ends before it prints an empty data line.
    int start = b.compare(12, 6, "000017") == 0 ? HEADER_V16_DATA_PROBE : HEADER_V16_DATA_INFO;
    std::string data = static_cast<int>(b.size()) > start ? b.substr(static_cast<size_t>(start)) : "";
    field("data", o.data_hex ? hex(data) : data);
    return;
  }
  f("msg_length", HS_MSG_LENGTH, 6);
  f("msg_nbr", HS_MSG_NBR, 6);
  f("sub_msg_nbr", HS_SUB_MSG_NBR, 6);
  f("header_length", HS_HEADER_LENGTH, 6);
  f("flag_single_response", HS_FLAG_SINGLE_RESPONSE, 1);
  f("maximum_nbr_responses", HS_MAXIMUM_NBR_RESPONSES, 4);
  f("flag_aio", HS_FLAG_AIO, 1);
  f("flag_stream", HS_FLAG_STREAM, 1);
  f("directed_server_indicator", HS_DIRECTED_SERVER_INDICATOR, 1);
  f("flag_first_response", HS_FLAG_FIRST_RESPONSE, 1);
  f("flag_repetition_used", HS_FLAG_REPETITION_USED, 1);
  f("repetition_length", HS_REPETITION_LENGTH, 5);
  f("error_indicator", HS_ERROR_INDICATOR, 1);
  f("request_context", HS_REQUEST_CONTEXT, 20);
  f("black_box", HS_BLACK_BOX, 42);
  f("resend_length", HS_RESEND_LENGTH, 6);
  if (static_cast<int>(b.size()) >= HS_ERROR_TEXT + HS_ERROR_TEXT_LENGTH) {
    std::string t = b.substr(HS_ERROR_TEXT, HS_ERROR_TEXT_LENGTH);
    while (!t.empty() && t.back() == ' ') t.pop_back();
    field("error_text", t);
  }
  f("last_byte", HS_LAST_BYTE, 1);
  // Data is taken from the fixed offset 200, whatever the block's header_length field says.
  std::string data = b.size() > 200 ? b.substr(200) : "";
  field("data", o.data_hex ? hex(data) : data);
}

// Cuts a frame body into blocks, rebuilding blocks that leave out the bytes
// they repeat from the frame's reference block. Answers false when the body
// is broken (the rest is dropped).
bool cut_blocks(const std::string& body, std::vector<std::string>* blocks) {
  // Holds the latest block whose repetition_length is blank. It lives for one call only, so a
  // block cannot refer back to a block in an earlier frame.
  std::string reference;
  size_t p = 0;
  while (p < body.size()) {
    int32_t m = 0;
    // The lower bound on m keeps p moving forward, and the upper bound keeps the block inside the
    // body. On failure the blocks cut so far stay in the vector, and main still prints them.
    if (body.size() - p < 24 || !WIRE_NUM_IN(body.data() + p, 6, &m) || m < 6 || p + static_cast<size_t>(m) > body.size())
      return false;
    std::string b = body.substr(p, static_cast<size_t>(m));
    p += static_cast<size_t>(m);
    // Shorter blocks and old headers are passed on unchanged and never become the reference. This
    // also means a reference has at least 44 bytes, so the subtraction of 44 below cannot wrap.
    if (b.size() >= 44 && !is_old_header(b)) {
      std::string rl = b.substr(HS_REPETITION_LENGTH, 5);
      int32_t r = 0;
      if (rl == "     ") {
        reference = b;
      } else if (WIRE_NUM_IN(rl.data(), 5, &r)) {
        if (reference.empty() || static_cast<size_t>(r) > reference.size() - 44) return false;
        // Keeps the block's own first 39 bytes, takes bytes 39 to 43 + r from the reference, then
        // appends the block's own bytes from 44 on. With m = 100 and r = 156 that is 39 + 161 + 56
        // = 256 bytes, which equals m + r.
        b = b.substr(0, 39) + reference.substr(39, 5 + static_cast<size_t>(r)) + b.substr(44);
        // The rebuilt block must state its new size, here 256 instead of 100. The next line puts
        // back the block's own repetition_length, so the printed header still shows how much was
        // left out.
        b.replace(0, 6, digits(m + r, 6));
        b.replace(HS_REPETITION_LENGTH, 5, digits(r, 5));
      } else {
        return false;
      }
    }
    blocks->push_back(b);
  }
  return true;
}

// Tries the resolved addresses in order and keeps the first that accepts. Answers -1 when the name
// does not resolve or no address connects; otherwise the caller owns the descriptor and closes it.
int connect_to(const OPTIONS& o) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* res = nullptr;
  std::string port = std::to_string(o.port);
  if (getaddrinfo(o.host.c_str(), port.c_str(), &hints, &res) != 0) return -1;
  int fd = -1;
  for (addrinfo* a = res; a; a = a->ai_next) {
    fd = socket(a->ai_family, a->ai_socktype, a->ai_protocol);
    if (fd < 0) continue;
    if (connect(fd, a->ai_addr, a->ai_addrlen) == 0) break;
    close(fd);
    // Without this reset, a failure on the last address would return the number of a closed
    // descriptor.
    fd = -1;
  }
  freeaddrinfo(res);
  if (fd >= 0) {
    int one = 1;
    // Small requests leave at once instead of being held back to be joined with later data. The
    // result is not checked because the exchange works without the option.
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  }
  return fd;
}

// send may accept only part of the bytes, so the loop continues from where it stopped.
// MSG_NOSIGNAL turns a connection closed by the server into an error return, where SIGPIPE would
// end the program.
bool send_all(int fd, const std::string& s) {
  size_t done = 0;
  while (done < s.size()) {
    ssize_t n = send(fd, s.data() + done, s.size() - done, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

// BROKEN means the length prefix is not a number or is below 6. CLOSED also covers receive errors,
// and TIMEOUT also covers a failing poll.
enum class READ { FRAME, CLOSED, TIMEOUT, BROKEN };

// The next frame from the connection (its body).
READ read_frame(int fd, std::string* pending, std::string* body, int wait_ms) {
  // Bytes already in pending are tried first, so two frames received together are handed out by
  // two calls without a second wait. The caller must pass the same pending string each time, since
  // it carries the start of the next frame.
  for (;;) {
    if (pending->size() >= 7) {
      int32_t l = 0;
      // A length below 6 could not even cover its own prefix, and the subtraction of 6 below would
      // wrap.
      if (!WIRE_NUM_IN(pending->data(), 6, &l) || l < 6) return READ::BROKEN;
      if (pending->size() >= static_cast<size_t>(l)) {
        *body = pending->substr(6, static_cast<size_t>(l) - 6);
        pending->erase(0, static_cast<size_t>(l));
        return READ::FRAME;
      }
    } else if (pending->size() == 6 && pending->compare(0, 6, "000006") == 0) {
      // A frame without a body is complete at exactly six bytes, which the branch above does not
      // look at. Any other six-byte prefix waits for more data.
      body->clear();
      pending->clear();
      return READ::FRAME;
    }
    pollfd p{fd, POLLIN, 0};
    // The limit applies to each wait, not to the whole frame: every arriving piece starts it
    // afresh.
    int r = poll(&p, 1, wait_ms);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return READ::TIMEOUT;
    char buf[65536];
    ssize_t n = recv(fd, buf, sizeof buf, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return READ::CLOSED;
    pending->append(buf, static_cast<size_t>(n));
  }
}

// Writes through a volatile pointer because the compiler may drop plain writes to a buffer that is
// not read again. clear alone would only reset the length and leave the characters in memory.
void wipe(std::string& s) {
  volatile char* p = s.data();
  for (size_t i = 0; i < s.size(); ++i) p[i] = 0;
  s.clear();
}

// Request 240 as the client writes it: 561 bytes, the user at 200 and the
// password at 360, each 80 bytes in the client's transport form (empty when
// a text does not fit: more than 39 characters).
bool logon_request(const OPTIONS& o, std::string& password, std::string* request) {
  std::string user = o.logon_user.size() > 39 ? std::string() : LB_Encrypt(o.logon_user.data(), int(o.logon_user.size()));
  std::string pass = password.size() > 39 ? std::string() : LB_Encrypt(password.data(), int(password.size()));
  // Comes before the check, so the caller's password string is overwritten on refusal as well.
  wipe(password);
  // An empty text marks one that was too long, and an empty result of LB_Encrypt is treated the
  // same way. request is left untouched, and main exits with 4.
  if (user.empty() || pass.empty()) return false;
  std::string h(200, ' ');
  h.replace(HS_MSG_NBR, 6, digits(44, 6));
  h.replace(HS_SUB_MSG_NBR, 6, digits(240, 6));
  h.replace(HS_HEADER_LENGTH, 6, digits(200, 6));
  h[HS_FLAG_SINGLE_RESPONSE] = 'F';
  h.replace(HS_REQUEST_CONTEXT, 20, padded("KAVO-LOGON", 20));
  // 200 + 361 gives the 561 bytes, so the last index is 560, where the end mark goes. Each
  // replacement puts in as many bytes as it takes out, which keeps the later offsets in place.
  std::string r = h + std::string(361, ' ');
  r.replace(200, user.size(), user);
  r.replace(360, pass.size(), pass);
  r[560] = '<';
  r.replace(0, 6, digits(static_cast<long>(r.size()), 6));
  wipe(user);
  wipe(pass);
  *request = std::move(r);
  return true;
}

// Only ever clears ok, so one bad number anywhere makes the whole command line fail. The test for
// an empty string is needed because strtol leaves end at the terminator there, which would look
// like success.
int to_int(const char* s, bool* ok) {
  char* end = nullptr;
  long v = std::strtol(s, &end, 10);
  if (!*s || *end) *ok = false;
  return static_cast<int>(v);
}

}  // namespace

// Parses the options, logs on if asked, sends the first request and then reads frames, each of
// which may trigger one further send. Exit codes: 2 for unusable arguments, 4 for a logon that
// failed, 1 when there is no connection, no frame arrives or the framing breaks, otherwise 0.
int main(int argc, char** argv) {
  OPTIONS o;
  bool ok = true;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    // Advances i, so a value is not taken for the next option. With no argument left it clears ok
    // and still returns a valid empty string for the caller to use.
    auto next = [&]() -> const char* {
      if (i + 1 >= argc) {
        ok = false;
        return "";
      }
      return argv[++i];
    };
    if (a == "--host") o.host = next();
    else if (a == "--port") o.port = to_int(next(), &ok);
    else if (a == "--code") o.code = to_int(next(), &ok);
    else if (a == "--type") o.type = to_int(next(), &ok);
    else if (a == "--context") o.context = next();
    else if (a == "--black-box") o.black_box = next();
    else if (a == "--single") o.single = true;
    else if (a == "--max-responses") o.max_responses = to_int(next(), &ok);
    else if (a == "--header-length") o.header_length = to_int(next(), &ok);
    else if (a == "--ascii") o.data = next();
    else if (a == "--hex") ok = ok && from_hex(next(), &o.data);
    else if (a == "--file") {
      // Binary mode and stream buffer iterators bring the bytes in unchanged, whitespace included.
      std::ifstream f(next(), std::ios::binary);
      if (!f) ok = false;
      o.data.assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
    } else if (a == "--no-end") o.end_mark = false;
    else if (a == "--raw-hex") {
      // A flag of its own, because an empty raw text would otherwise look like no --raw-hex at
      // all.
      o.have_raw = true;
      ok = ok && from_hex(next(), &o.raw);
    } else if (a == "--repeat") o.repeat = to_int(next(), &ok);
    else if (a == "--continue") o.continues = to_int(next(), &ok);
    else if (a == "--resend") o.resends = to_int(next(), &ok);
    else if (a == "--pause") o.pause_ms = to_int(next(), &ok);
    else if (a == "--logon") o.logon_user = next();
    else if (a == "--password-stdin") o.password_stdin = true;
    else if (a == "--frames") o.frames = to_int(next(), &ok);
    else if (a == "--wait") o.wait_ms = to_int(next(), &ok);
    else if (a == "--data-hex") o.data_hex = true;
    else if (a == "--help" || a == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    } else ok = false;
  }
  // A request code is required only when the tool builds the request itself. --password-stdin
  // without --logon is refused, as nothing would use the password.
  if (!ok || o.port <= 0 || o.port > 65535 || (o.code < 0 && !o.have_raw) || o.header_length < 0 ||
      o.header_length > 30000 || o.repeat < 1 || o.resends < 0 || o.pause_ms < 0 ||
      (o.password_stdin && o.logon_user.empty())) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  std::string logon;
  if (!o.logon_user.empty()) {
    std::string password;
    if (o.password_stdin) {
      std::getline(std::cin, password);
      // Input with CRLF line ends leaves a '\r' that getline does not remove and that would
      // otherwise become part of the password.
      if (!password.empty() && password.back() == '\r') password.pop_back();
    } else if (const char* p = std::getenv("KAVO_PASSWORD")) {
      password = p;
    }
    // Built before connecting, so unusable logon data ends the run without opening a connection.
    if (!logon_request(o, password, &logon)) {
      std::fprintf(stderr, "kavo-request: user or password not usable (more than 39 characters)\n");
      return 4;
    }
  }
  int fd = connect_to(o);
  if (fd < 0) {
    wipe(logon);
    std::fprintf(stderr, "kavo-request: cannot connect to %s port %d\n", o.host.c_str(), o.port);
    return 1;
  }
  // Line buffering makes each line visible at once even when the output goes to a pipe, so a
  // reader can follow along while the tool waits for the next frame.
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  if (!logon.empty()) {
    bool sent_logon = send_all(fd, frame(logon));
    wipe(logon);
    std::string pending_logon, body;
    READ r = sent_logon ? read_frame(fd, &pending_logon, &body, o.wait_ms) : READ::CLOSED;
    std::vector<std::string> blocks;
    // Exactly one frame is expected here. Bytes left in pending_logon count as a failure, because
    // nothing else was requested yet and they would not reach the main loop's own buffer.
    if (r != READ::FRAME || !cut_blocks(body, &blocks) || blocks.empty() || !pending_logon.empty()) {
      std::printf("logon: no answer\n");
      close(fd);
      return 4;
    }
    const std::string& b = blocks.back();
    // The last block decides. One shorter than a full header counts as refused too, and if it is
    // too short to hold the error text, an empty text is printed.
    if (b.size() < 200 || b[HS_ERROR_INDICATOR] == '1' || b[HS_ERROR_INDICATOR] == '2') {
      std::string t = b.size() >= HS_ERROR_TEXT + HS_ERROR_TEXT_LENGTH ? b.substr(HS_ERROR_TEXT, HS_ERROR_TEXT_LENGTH)
                                                                        : std::string();
      while (!t.empty() && t.back() == ' ') t.pop_back();
      std::printf("logon refused: %s\n", printable(t).c_str());
      close(fd);
      return 4;
    }
    std::printf("logon: %s (user id %s,%s)\n", printable(o.logon_user).c_str(), printable(b.substr(66, 5)).c_str(),
                printable(b.substr(71, 5)).c_str());
  }

  std::string request = o.have_raw ? o.raw : build_request(o);
  std::string wire = o.have_raw ? o.raw : frame(request);
  int sent = 0, frames = 0, blocks_seen = 0, continues = 0, resends = 0;
  // Frames of a continued listing that the server sends ahead of the next
  // continuation (it may answer one continuation with up to four replies,
  // only the first of which asks for more): while a continued stream has
  // not ended, its next frame is still due.
  int ahead = 0;
  std::string pending;
  int result = 0;
  // Counts only sends that succeeded, since sent determines how many frames the loop waits for.
  auto send_one = [&](const std::string& bytes) {
    if (!send_all(fd, bytes)) return false;
    ++sent;
    return true;
  };
  if (!send_one(wire)) {
    std::printf("closed\n");
    close(fd);
    return 1;
  }
  for (;;) {
    // Worked out afresh on each pass, because continuations, resends and repeats raise sent as the
    // loop runs. A positive --frames replaces this count altogether.
    int wanted = o.frames > 0 ? o.frames : sent + ahead;
    if (frames >= wanted) break;
    std::string body;
    READ r = read_frame(fd, &pending, &body, o.wait_ms);
    if (r == READ::CLOSED) {
      std::printf("closed\n");
      // A server that closes or falls silent after at least one frame still counts as success;
      // only a run without any frame fails.
      result = frames ? 0 : 1;
      break;
    }
    if (r == READ::TIMEOUT) {
      std::printf("timeout\n");
      result = frames ? 0 : 1;
      break;
    }
    if (r == READ::BROKEN) {
      std::printf("broken frame\n");
      result = 1;
      break;
    }
    ++frames;
    std::printf("frame %d length %zu\n", frames, body.size() + 6);
    std::vector<std::string> blocks;
    if (!cut_blocks(body, &blocks)) std::printf("broken block\n");
    std::string resend, again;
    for (const std::string& b : blocks) {
      print_block(b, ++blocks_seen, o);
      int32_t n = 0;
      char aio = b.size() > HS_FLAG_AIO ? b[HS_FLAG_AIO] : '0';
      // The size check comes first, so the field is read only from a full header. n must lie
      // between 200 and the block's size: the bytes sent back then contain the whole header and
      // never run past the block.
      bool has_n = b.size() >= 200 && !is_old_header(b) && HEADER_STD_RESEND_LENGTH(b.data(), &n) && n >= 200 &&
                   static_cast<size_t>(n) <= b.size();
      // Later blocks overwrite earlier ones, so the last one that qualifies in the frame is used.
      // resend needs the block to ask for it, again does not.
      if (has_n && (aio == '1' || aio == '2' || aio == '3')) resend = b.substr(0, static_cast<size_t>(n));
      if (has_n) again = b.substr(0, static_cast<size_t>(n));
    }
    bool more = false;
    // A block that asks for more is left out here because its answer is counted through sent. With
    // --continue 1: frame 1 asks, so sent becomes 2; frame 2 does not ask but its stream goes on,
    // so ahead becomes 1 and three frames are wanted; frame 3 ends the stream and the loop stops.
    if (continues > 0 && resend.empty() && !blocks.empty() && blocks.back().size() > HS_FLAG_STREAM &&
        blocks.back()[HS_FLAG_STREAM] == Const_kavo_stream_more)
      ++ahead;
    if (!resend.empty() && continues < o.continues) {
      // The continuation: the block's first N bytes, msg_length := N.
      resend.replace(0, 6, digits(static_cast<long>(resend.size()), 6));
      ++continues;
      more = true;
      if (!send_one(frame(resend))) {
        std::printf("closed\n");
        break;
      }
    }
    // Waits until every request sent has its frame, and gives way to a continuation sent in this
    // pass.
    if (!more && !again.empty() && resends < o.resends && frames >= sent) {
      // A standing request continued as a screen does: after the pause, the
      // last block's first N bytes with its context reference.
      std::this_thread::sleep_for(std::chrono::milliseconds(o.pause_ms));
      again.replace(0, 6, digits(static_cast<long>(again.size()), 6));
      ++resends;
      more = true;
      std::printf("resend %d length %zu\n", resends, again.size());
      if (!send_one(frame(again))) {
        std::printf("closed\n");
        break;
      }
    }
    // The next repeat leaves only once the replies have caught up: with --repeat 3 and one frame
    // per request, sent goes 1, 2, 3 and the loop ends at frame 3.
    if (!more && sent < o.repeat && frames >= sent) {
      if (!send_one(wire)) {
        std::printf("closed\n");
        break;
      }
    }
  }
  close(fd);
  return result;
}
