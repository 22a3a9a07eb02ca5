// kavo-net-taker: a connection task in a process of its own, for tests. It
// answers messages on $RECEIVE:
//   "TAKE" + a 16-byte peer address: takes over the connection handed to it
//            for that peer (waiting at most 3 s for the hand-over to arrive),
//            receives what the peer sent and answers "GOT <bytes>" after
//            sending "ANSWER" to the peer; "ERR <socket error>" when it
//            cannot.
//   anything else: an empty reply.
#include <cstring>
#include <string>
#include <vector>

#include "platform/base/clock.h"
#include "platform/base/errors.h"
#include "platform/io/fileio.h"
#include "platform/io/filetable.h"
#include "platform/net/socket.h"

namespace {

std::string take(const char* peer) {
  int s = socket_nw(NW_AF_INET, NW_SOCK_STREAM, NW_IPPROTO_TCP, 0, 0);  // waited calls
  if (s < 0) return "ERR " + std::to_string(get_errno());
  int64_t until = PLAT_REAL_MONO_US() + 3'000'000;
  while (accept_nw2(s, peer) != 0) {
    if (get_errno() != NW_EINVAL || PLAT_REAL_MONO_US() >= until) {
      std::string r = "ERR " + std::to_string(get_errno());
      FILE_CLOSE_(static_cast<int16_t>(s));
      return r;
    }
    PLAT_IO_ROUND(PLAT_MONO_US() + 50'000);  // lets the hand-over frame in
  }
  char buf[256];
  int n = recv_nw(s, buf, sizeof buf);
  if (n < 0) return "ERR " + std::to_string(get_errno());
  if (send_nw2(s, "ANSWER", 6) < 0) return "ERR " + std::to_string(get_errno());
  FILE_CLOSE_(static_cast<int16_t>(s));
  return "GOT " + std::string(buf, static_cast<size_t>(n));
}

}  // namespace

int main() {
  int16_t rcv = -1;
  if (FILE_OPEN_("$RECEIVE", 8, &rcv, 0, 0, 0, 8) != FEOK) return 1;
  std::vector<char> buf(4096);
  for (;;) {
    int32_t n = 0;
    int16_t cc = READUPDATEX(rcv, buf.data(), static_cast<int32_t>(buf.size()), &n);
    int16_t err = 0;
    FILE_GETINFO_(rcv, &err);
    int16_t info[17];
    FILE_GETRECEIVEINFO_(info);
    if (cc != PLAT_CCE && err != FESYSMESS) continue;
    std::string answer;
    if (err != FESYSMESS && n == 4 + PLAT_SOCKADDR_LEN && std::memcmp(buf.data(), "TAKE", 4) == 0)
      answer = take(buf.data() + 4);
    REPLYX(answer.data(), static_cast<int32_t>(answer.size()), nullptr, info[2]);
  }
}
