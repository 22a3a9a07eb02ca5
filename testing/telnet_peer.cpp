// A small telnet host on 127.0.0.1 for the client's terminal tests.
#include "testing/telnet_peer.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "testing/tcp_peer.h"

namespace {

// Plays the server side of a telnet session on top of TestTcpListener. Each connection runs Serve
// on a listener thread: it sends the option requests and the prompt, then passes every received
// chunk to Record, which parses it byte by byte. The descriptor, the echo state and the recorded
// data are shared with the test's threads under lock_, and the getters return copies taken under
// it.
constexpr unsigned char IAC = 255, DONT = 254, DO = 253, WONT = 252, WILL = 251, SB = 250, SE = 240;
constexpr unsigned char ECHO_ = 1, SGA = 3, TTYPE = 24, NAWS = 31;

bool SendAll(int fd, const std::string& s) {
  size_t off = 0;
  while (off < s.size()) {
    ssize_t n = ::send(fd, s.data() + off, s.size() - off, MSG_NOSIGNAL);
    if (n <= 0) return false;
    off += size_t(n);
  }
  return true;
}

std::string Cmd(unsigned char verb, unsigned char opt) { return std::string{char(IAC), char(verb), char(opt)}; }

const char* VerbName(unsigned char v) {
  switch (v) {
    case DO: return "DO";
    case DONT: return "DONT";
    case WILL: return "WILL";
    default: return "WONT";
  }
}

}  // namespace

TestTelnetPeer::TestTelnetPeer() : TestTelnetPeer(Options{}) {}

TestTelnetPeer::TestTelnetPeer(Options options) : opts_(std::move(options)) {
  // Created last, because a client may connect at once and Serve then uses the options and the
  // lock.
  listener_ = std::make_unique<TestTcpListener>([this](int fd) { Serve(fd); });
}

// Joins the Serve threads while the lock and the records they write still exist.
TestTelnetPeer::~TestTelnetPeer() { listener_.reset(); }

uint16_t TestTelnetPeer::port() const { return listener_->port(); }
int TestTelnetPeer::connections() const { return listener_->accepted(); }
int TestTelnetPeer::closed() const {
  std::lock_guard<std::mutex> g(lock_);
  return closed_;
}

bool TestTelnetPeer::Send(const std::string& bytes) {
  std::lock_guard<std::mutex> g(lock_);
  // Holding the lock keeps the descriptor open during the send: Serve clears fd_ under the same
  // lock before the listener closes it.
  return fd_ >= 0 && SendAll(fd_, bytes);
}

void TestTelnetPeer::Drop() {
  std::lock_guard<std::mutex> g(lock_);
  // Only shuts down; recv in Serve then ends, and the listener does the closing.
  if (fd_ >= 0) shutdown(fd_, SHUT_RDWR);
}

std::string TestTelnetPeer::Data() const {
  std::lock_guard<std::mutex> g(lock_);
  return data_;
}
std::string TestTelnetPeer::TerminalType() const {
  std::lock_guard<std::mutex> g(lock_);
  return ttype_;
}
std::vector<std::pair<int, int>> TestTelnetPeer::WindowSizes() const {
  std::lock_guard<std::mutex> g(lock_);
  return sizes_;
}
std::vector<std::string> TestTelnetPeer::Commands() const {
  std::lock_guard<std::mutex> g(lock_);
  return commands_;
}
bool TestTelnetPeer::Echoing() const {
  std::lock_guard<std::mutex> g(lock_);
  return echoing_;
}

void TestTelnetPeer::Serve(int fd) {
  {
    std::lock_guard<std::mutex> g(lock_);
    fd_ = fd;
    echoing_ = false;
    // True while a WILL ECHO awaits its answer, so that the client's DO ECHO is not answered
    // again.
    offered_ = opts_.OfferEcho;
  }
  std::string hello = Cmd(DO, TTYPE) + Cmd(DO, NAWS) + Cmd(WILL, SGA);
  if (opts_.OfferEcho) hello += Cmd(WILL, ECHO_);
  {
    std::lock_guard<std::mutex> g(lock_);
    if (!SendAll(fd, hello + opts_.Prompt)) return;
  }
  // The parser state lives outside the loop because a command may be split between two recv calls.
  int state = 0;
  std::string sb;
  unsigned char verb = 0;
  char buf[4096];
  for (;;) {
    ssize_t n = ::recv(fd, buf, sizeof buf, 0);
    if (n <= 0) break;
    std::string in(buf, size_t(n));
    size_t i = 0;
    Record(fd, in, i, state, sb, verb);
  }
  std::lock_guard<std::mutex> g(lock_);
  // A newer connection may have taken over fd_ already; then it stays.
  if (fd_ == fd) fd_ = -1;
  ++closed_;
}

// The client's bytes: data kept (and echoed while echoing), commands
// answered and recorded. state: 0 data, 1 after IAC, 2 after a verb, 3 in a
// subnegotiation, 4 IAC in a subnegotiation.
void TestTelnetPeer::Record(int fd, const std::string& in, size_t& i, int& state, std::string& sb, unsigned char& verb) {
  std::string echo, reply;
  std::lock_guard<std::mutex> g(lock_);
  for (; i < in.size(); ++i) {
    const auto c = static_cast<unsigned char>(in[i]);
    switch (state) {
      case 0:
        if (c == IAC) {
          state = 1;
        } else {
          data_ += char(c);
          if (echoing_) echo += char(c);
        }
        break;
      case 1:
        // A doubled IAC is one data byte of 255, and it is doubled again in the echo.
        if (c == IAC) {
          data_ += char(c);
          if (echoing_) echo += std::string(2, char(IAC));
          state = 0;
        } else if (c >= WILL && c <= DONT) {
          verb = c;
          state = 2;
        } else if (c == SB) {
          sb.clear();
          state = 3;
        } else {
          state = 0;
        }
        break;
      case 2:
        commands_.push_back(std::string(VerbName(verb)) + " " + std::to_string(c));
        // The 1 asks the client to send its type; the answer arrives as a subnegotiation with 0 in
        // that place.
        if (verb == WILL && c == TTYPE) reply += std::string{char(IAC), char(SB), char(TTYPE), 1, char(IAC), char(SE)};
        if (c == ECHO_ && verb == DO) {
          if (!echoing_ && !offered_) reply += Cmd(WILL, ECHO_);  // else the answer to the offer
          offered_ = false;
          echoing_ = true;
        }
        if (c == ECHO_ && verb == DONT) {
          // Replies only when the state changes, so the two sides do not acknowledge each other
          // forever.
          if (echoing_ || offered_) reply += Cmd(WONT, ECHO_);
          offered_ = false;
          echoing_ = false;
        }
        state = 0;
        break;
      case 3:
        if (c == IAC)
          state = 4;
        else
          sb += char(c);
        break;
      case 4:
        if (c == SE) {
          if (sb.size() >= 2 && static_cast<unsigned char>(sb[0]) == TTYPE && sb[1] == 0) ttype_ = sb.substr(2);
          // Two 16-bit numbers, high byte first: 31, 0, 80, 0, 24 gives 80 columns and 24 rows.
          // The unsigned cast keeps bytes above 127 from turning negative.
          if (sb.size() == 5 && static_cast<unsigned char>(sb[0]) == NAWS) {
            auto b = [&](size_t k) { return int(static_cast<unsigned char>(sb[k])); };
            sizes_.emplace_back(b(1) * 256 + b(2), b(3) * 256 + b(4));
          }
          state = 0;
        } else {
          sb += char(c);  // IAC IAC inside
          state = 3;
        }
        break;
    }
  }
  if (!echo.empty() || !reply.empty()) SendAll(fd, reply + echo);
}
