// The shares of the connection tasks by peer address: which connection the
// accept task takes while the pool of connection tasks is nearly full, and
// which idle connection of an address over its share is ended to make room
// for an address below it. Every count is process-wide; all of it runs on
// the main process's one thread.
#include <algorithm>
#include <map>
#include <vector>

#include "core/core_tcpip.h"

int64_t TCPIP_PEER_REFUSALS = 0;
int64_t TCPIP_PEER_ROOM_ENDS = 0;

namespace {

struct PEER {
  int16_t held = 0;     // connections now
  int16_t pausing = 0;  // tasks in their pause after a connection of the address
  int16_t cost() const { return static_cast<int16_t>(held + pausing); }
};

struct SHARES {
  std::map<uint32_t, PEER> peers;  // addresses with a cost only
  std::vector<TCPIP_PEER_CONN*> listed;
  int32_t busy = 0;  // the sum of the costs
};
SHARES& shares() {
  static SHARES s;
  return s;
}

int16_t cost_of(uint32_t address) {
  auto& m = shares().peers;
  auto it = m.find(address);
  return it == m.end() ? 0 : it->second.cost();
}

void forget_if_free(uint32_t address) {
  auto& m = shares().peers;
  auto it = m.find(address);
  if (it != m.end() && it->second.cost() <= 0) m.erase(it);
}

// The share of an address among those with a cost (and itself).
int16_t share_of(uint32_t address, int16_t tasks) {
  const auto& m = shares().peers;
  int32_t n = static_cast<int32_t>(m.size()) + (m.count(address) != 0 ? 0 : 1);
  int32_t room = tasks - TCPIP_PEER_RESERVE(tasks);
  return static_cast<int16_t>(std::max<int32_t>(1, room / std::max<int32_t>(1, n)));
}

// The connection to end for room: of an address other than `keep` that is
// over its share, idle long enough; the address furthest over its share
// first, then the longest idle.
TCPIP_PEER_CONN* room_from(uint32_t keep, int16_t tasks, int64_t now_us) {
  TCPIP_PEER_CONN* best = nullptr;
  int32_t best_over = 0;
  for (TCPIP_PEER_CONN* c : shares().listed) {
    if (c->ended || c->peer == keep || now_us - c->last_frame_us < TCPIP_PEER_IDLE_US) continue;
    int32_t over = cost_of(c->peer) - share_of(c->peer, tasks);
    if (over <= 0) continue;
    if (best == nullptr || over > best_over || (over == best_over && c->last_frame_us < best->last_frame_us)) {
      best = c;
      best_over = over;
    }
  }
  return best;
}

}  // namespace

int16_t TCPIP_PEER_RESERVE(int16_t tasks) {
  if (tasks <= 1) return 0;
  int32_t r = std::clamp<int32_t>(tasks / 12, 2, 8);
  return static_cast<int16_t>(std::min<int32_t>(r, tasks / 2));
}

int16_t TCPIP_PEER_SHARE(uint32_t address, int16_t tasks) { return share_of(address, tasks); }

int16_t TCPIP_PEER_ADMIT(uint32_t address, int16_t tasks, int16_t ready, int64_t now_us,
                         TCPIP_PEER_CONN** make_room) {
  *make_room = nullptr;
  SHARES& s = shares();
  int16_t reserve = TCPIP_PEER_RESERVE(tasks);
  // No more are free than are ready, when fewer than the count says: a task
  // whose connection was ended for room, and so holds nothing, may still be
  // on its way back to the listener (held up by a busy process control).
  int32_t free = std::min<int32_t>(tasks - s.busy, ready);
  if (free <= reserve && cost_of(address) >= share_of(address, tasks)) return 0;
  ++s.peers[address].held;
  ++s.busy;
  if (free - 1 < reserve) {
    TCPIP_PEER_CONN* c = room_from(address, tasks, now_us);
    if (c != nullptr) {
      c->ended = true;
      ++TCPIP_PEER_ROOM_ENDS;
      *make_room = c;
    }
  }
  return -1;
}

void TCPIP_PEER_RELEASE(uint32_t address) {
  auto& m = shares().peers;
  auto it = m.find(address);
  if (it == m.end() || it->second.held <= 0) return;
  --it->second.held;
  --shares().busy;
  forget_if_free(address);
}

void TCPIP_PEER_LIST(TCPIP_PEER_CONN* conn) {
  if (conn->listed) return;
  shares().listed.push_back(conn);
  conn->listed = true;
}

void TCPIP_PEER_UNLIST(TCPIP_PEER_CONN* conn) {
  if (!conn->listed) return;
  auto& v = shares().listed;
  v.erase(std::remove(v.begin(), v.end(), conn), v.end());
  conn->listed = false;
}

void TCPIP_PEER_PAUSE(uint32_t address) {
  ++shares().peers[address].pausing;
  ++shares().busy;
}

void TCPIP_PEER_PAUSE_END(uint32_t address) {
  auto& m = shares().peers;
  auto it = m.find(address);
  if (it == m.end() || it->second.pausing <= 0) return;
  --it->second.pausing;
  --shares().busy;
  forget_if_free(address);
}

int16_t TCPIP_PEER_HELD(uint32_t address) {
  auto it = shares().peers.find(address);
  return it == shares().peers.end() ? 0 : it->second.held;
}

int16_t TCPIP_PEER_COST(uint32_t address) { return cost_of(address); }
