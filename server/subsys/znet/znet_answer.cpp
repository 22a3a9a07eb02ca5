// The control point's answer to one command: routing, the conversations of
// continued replies, and the packing of records into the reply buffer.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <cstddef>
#include <deque>
#include <string>

#include "platform/base/bigendian.h"
#include "platform/base/clock.h"
#include "platform/base/errors.h"
#include "platform/files/fileinfo.h"
#include "platform/io/fileio.h"
#include "subsys/znet/znet.h"
#include "subsys/expand/expand_net.h"
#include "util/ut_service.h"
#include "util/ut_spi.h"

ZNET_HOST_READER ZNET_UT_HOST_READER();

namespace {

const std::vector<std::string>* g_names = nullptr;

std::string upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

std::string trim(const char* p, size_t n) {
  std::string s(p, n);
  while (!s.empty() && (s.back() == ' ' || s.back() == 0)) s.pop_back();
  return s;
}

// A conversation whose records did not fit one reply: the records as its
// first reply saw them, kept for its continuations.
struct CONVERSATION {
  int32_t id;
  int64_t last_use;
  std::vector<ZNET_RECORD> records;
};
std::deque<CONVERSATION> g_conversations;
int32_t g_next_id = 1;
constexpr size_t kMaxConversations = 16;
constexpr int64_t kIdleUs = 60LL * 1000000;

int32_t token_size(int32_t value_length) { return 18 + value_length + (value_length & 1); }

// The return code says the buffer was understood; the error is the error
// list's (the requester hands it to its caller).
int16_t error_reply(char* b, int32_t room, const SSID& ssid, int16_t command, int16_t object_type, int16_t err) {
  return SSPUT_ERROR_REPLY(b, room, ssid, command, object_type, err);
}

int32_t used_of(const char* b) { return be_get_i32(b, 8); }

// Packs records from `first` on; a context token {id, last key} when some
// are left.
void pack(char* b, int32_t room, const std::vector<ZNET_RECORD>& records, size_t first, const SPI_MAP& map,
          int16_t version, int32_t conversation) {
  size_t i = first;
  int32_t longest_key = 0;
  for (const ZNET_RECORD& r : records) longest_key = std::max<int32_t>(longest_key, static_cast<int32_t>(r.key.size()));
  const int32_t limit = room - token_size(4 + longest_key);
  SPI_MAP m = map;
  m.version = version;
  while (i < records.size()) {
    const std::string& name = records[i].name;
    auto map_size = [&](size_t k) { return token_size(2 + static_cast<int32_t>(records[k].data.size())); };
    int32_t head = 18 + token_size(static_cast<int32_t>(name.size())) + 18;
    if (used_of(b) + head + map_size(i) > limit) break;
    SSPUTTKN(b, TKN_DATA_LIST);
    SSPUTTKN(b, TKN_OBJECT_NAME, name.data(), static_cast<int16_t>(name.size()));
    while (i < records.size() && records[i].name == name && used_of(b) + map_size(i) + 18 <= limit) {
      m.length = static_cast<int16_t>(records[i].data.size());
      SSPUT(b, m, records[i].data.data());
      ++i;
    }
    SSPUTTKN(b, TKN_END_LIST);
  }
  if (records.empty()) {
    // A reply always holds a data list; without records it names no object.
    SSPUTTKN(b, TKN_DATA_LIST);
    SSPUTTKN(b, TKN_END_LIST);
  }
  if (i < records.size() && i > first) {
    std::string c(4, '\0');
    be_put_i32(c.data(), 0, conversation);
    c += records[i - 1].key;
    be_put_i32(b, 4, room);
    SSPUTTKN(b, TKN_CONTEXT, c.data(), static_cast<int16_t>(c.size()));
  }
}

int parts_of(int16_t command, int16_t object_type) {
  if (object_type == SPI_OBJ_PROCESS) return command == SPI_CMD_STATUS ? ZNET_READ_SOCKETS : ZNET_READ_INFO;
  if (object_type == SPI_OBJ_ROUTE) return ZNET_READ_ROUTES;
  return ZNET_READ_SUBNETS;
}

int16_t answer_tcpip(char* b, int32_t room, const SSID& ssid, int16_t command, int16_t object_type,
                     int16_t max_field_version, const std::string& name, const std::string& context) {
  size_t dot = name.find('.');
  std::string process = upper(name.substr(0, dot));
  std::string object = dot == std::string::npos ? std::string() : name.substr(dot + 1);
  std::vector<std::string> own;
  if (g_names == nullptr) own = PLAT_TCPIP_PROCESS_NAMES();
  const std::vector<std::string>& names = g_names ? *g_names : own;
  if (std::find(names.begin(), names.end(), process) == names.end())
    return error_reply(b, room, ssid, command, object_type, ZNET_ERR_NO_OBJECT);
  const SPI_MAP* map = SPI_UT_MAP(SPI_SUBSYS_TCPIP, command, object_type);
  if (map == nullptr) return error_reply(b, room, ssid, command, object_type, ZNET_ERR_BAD_COMMAND);
  bool older = command == SPI_CMD_INFO && object_type == SPI_OBJ_PROCESS && max_field_version != 0 &&
               max_field_version < map->version;
  const int64_t now = PLAT_MONO_US();
  g_conversations.erase(std::remove_if(g_conversations.begin(), g_conversations.end(),
                                       [&](const CONVERSATION& c) { return now - c.last_use > kIdleUs; }),
                        g_conversations.end());
  // A continuation goes on after the last key its previous reply sent, in
  // the records of its first reply when they are still kept.
  int32_t id = 0;
  std::string after;
  bool continued = context.size() >= 4;
  if (continued) {
    id = be_get_i32(context.data(), 0);
    after = context.substr(4);
  }
  CONVERSATION* conv = nullptr;
  size_t conv_at = 0;
  for (size_t k = 0; k < g_conversations.size(); ++k)
    if (continued && g_conversations[k].id == id) {
      conv = &g_conversations[k];
      conv_at = k;
    }
  std::vector<ZNET_RECORD> fresh;
  if (conv == nullptr) {
    ZNET_HOST host;
    ZNET_UT_HOST_READER()(host, parts_of(command, object_type));
    int16_t err = ZNET_TCPIP_RECORDS(host, command, object_type, process, object, older, fresh);
    if (err != 0) return error_reply(b, room, ssid, command, object_type, err);
  }
  const std::vector<ZNET_RECORD>& records = conv ? conv->records : fresh;
  size_t first = 0;
  if (continued)
    first = static_cast<size_t>(std::upper_bound(records.begin(), records.end(), after,
                                                 [](const std::string& k, const ZNET_RECORD& r) { return k < r.key; }) -
                                records.begin());
  SSINIT(b, room, ssid, 1, command, object_type);
  SSPUTTKN_INT(b, TKN_RETCODE, 0);
  if (conv == nullptr) id = g_next_id++;
  int16_t version = older ? static_cast<int16_t>(map->version - 0x0100) : map->version;
  pack(b, room, records, first, *map, version, id);
  bool more = UT_SPI_CONTEXT_PRESENT(b) != 0;
  if (conv) {
    conv->last_use = now;
    if (!more) g_conversations.erase(g_conversations.begin() + static_cast<std::ptrdiff_t>(conv_at));
  } else if (more) {
    if (g_conversations.size() >= kMaxConversations) g_conversations.pop_front();
    g_conversations.push_back({id, now, std::move(fresh)});
  }
  return 0;
}

}  // namespace

void ZNET_SET_PROCESS_NAMES(const std::vector<std::string>* names) { g_names = names; }

namespace {

// The Expand manager's answer: the command written to $ZEXP and its reply
// read back, each within the exchange's limit. -1 when $ZEXP is not there
// or does not answer in time.
// The open is kept for the next command (a collection interval sends
// several, and an open and a close each cost the manager a message of
// their own): a kept open that fails at once or finds the manager gone (a
// new $ZEXP) is closed and the command sent once more on a new open; one
// that times out is closed and not tried again, as before.
struct KEPT_OPEN {
  std::string manager;
  int16_t file = -1;
};
KEPT_OPEN g_kept;

void drop_kept() {
  if (g_kept.file >= 0) FILE_CLOSE_(g_kept.file);
  g_kept.file = -1;
  g_kept.manager.clear();
}

// One write-read on the open file: the reply's length, or -1 with the
// file's error in *error.
int32_t exchange(int16_t f, char* b, int32_t length, int32_t read_max, int16_t* error) {
  *error = 0;
  if (WRITEREADX(f, b, length, read_max, nullptr, 0) != 0) {
    FILE_GETINFO_(f, error);
    if (*error == 0) *error = FEPATHDOWN;
    return -1;
  }
  int32_t count = 0;
  int16_t w = f;
  if (AWAITIOX(&w, nullptr, &count, nullptr, SPI_UT_TIME_LIMIT_CS) != 0) {
    FILE_GETINFO_(f, error);
    if (*error == 0) *error = FETIMEDOUT;
    return -1;
  }
  return count;
}

int32_t forward_default(const char* manager, char* b, int32_t length, int32_t read_max) {
  if (g_kept.file >= 0 && g_kept.manager != manager) drop_kept();
  const bool reused = g_kept.file >= 0;
  // The command as it came, for a second try on a new open (the reply is
  // read into the same buffer).
  std::string sent;
  if (reused) sent.assign(b, static_cast<size_t>(std::max<int32_t>(0, length)));
  int16_t error = 0;
  if (reused) {
    int32_t n = exchange(g_kept.file, b, length, read_max, &error);
    if (n >= 0) return n;
    drop_kept();
    if (error == FETIMEDOUT) return -1;
    std::memcpy(b, sent.data(), sent.size());
  }
  int16_t f = -1;
  if (FILE_OPEN_(manager, static_cast<int16_t>(std::strlen(manager)), &f, 0, 0, 1, 0, PLAT_OPEN_NOWAIT) != 0) return -1;
  int16_t w = f;
  if (AWAITIOX(&w, nullptr, nullptr, nullptr, SPI_UT_TIME_LIMIT_CS) != 0) {
    FILE_CLOSE_(f);
    return -1;
  }
  int32_t n = exchange(f, b, length, read_max, &error);
  if (n < 0) {
    FILE_CLOSE_(f);
    return -1;
  }
  g_kept.file = f;
  g_kept.manager = manager;
  return n;
}
ZNET_FORWARD_FN g_forward = forward_default;

}  // namespace

void ZNET_SET_FORWARD(ZNET_FORWARD_FN fn) {
  drop_kept();
  g_forward = fn ? fn : forward_default;
}

int32_t ZNET_ANSWER(char* b, int32_t length, int32_t read_max) {
  if (!SPI_BUFFER_VALID(b, length)) return 0;
  SSID ssid = SSID_MAKE("", 0, 0);
  std::memcpy(ssid.owner, b + 16, 8);
  ssid.number = be_get_i16(b, 24);
  ssid.version = be_get_i16(b, 26);
  int16_t command = be_get_i16(b, 30), object_type = be_get_i16(b, 32), max_field_version = be_get_i16(b, 34);
  int32_t room = std::min(be_get_i32(b, 4), read_max);
  if (room < 512) room = std::min<int32_t>(read_max, 512);
  SSPUTTKN(b, TKN_RESET_BUFFER);
  char name[64] = {};
  int16_t nl = 0;
  if (SSGETTKN(b, TKN_OBJECT_NAME, name, sizeof name, 1, &nl) != SPI_OK) nl = 0;
  std::string object(name, static_cast<size_t>(std::min<int16_t>(nl, sizeof name)));
  char manager[32];
  std::string manager_name;
  if (SSGETTKN(b, TKN_MANAGER, manager, sizeof manager, 1) == SPI_OK) manager_name = upper(trim(manager + 8, 24));
  std::string context;
  {
    char c[300];
    int16_t cl = 0;
    if (SSGETTKN(b, TKN_CONTEXT, c, sizeof c, 1, &cl) == SPI_OK && cl <= static_cast<int16_t>(sizeof c))
      context.assign(c, static_cast<size_t>(cl));
  }
  if (ssid.number == SPI_SUBSYS_TCPIP) {
    answer_tcpip(b, room, ssid, command, object_type, max_field_version, object, context);
  } else if (ssid.number == 31 && manager_name == "$ZZSTO") {
    // The storage manager: volume statistics, virtual disks and their
    // pools (znet_storage.cpp).
    std::vector<ZNET_RECORD> records;
    const SPI_MAP* map = SPI_UT_MAP(SPI_SUBSYS_STORAGE, command, object_type);
    int16_t err = map ? ZNET_STORAGE_RECORDS(command, object_type, object, records) : ZNET_ERR_BAD_COMMAND;
    if (err != 0) {
      error_reply(b, room, ssid, command, object_type, err);
    } else {
      SSINIT(b, room, ssid, 1, command, object_type);
      SSPUTTKN_INT(b, TKN_RETCODE, 0);
      pack(b, room, records, 0, *map, map->version, 0);
      if (command == SPI_CMD_INFO && object_type == SPI_OBJ_DISK)
        SSPUTTKN_INT(b, ZNET_TKN_POOL_VOLUMES, static_cast<int64_t>(records.size()));
    }
  } else if (ssid.number == SPI_SUBSYS_EXPAND && (manager_name.empty() || manager_name == "$ZEXP")) {
    // The Expand manager answers its own commands; the buffer goes to it
    // as it came, with the sender's account as the connection's
    // credentials give it (the manager lets only its operators alter). A
    // buffer that names a sender itself is refused.
    SSPUTTKN(b, TKN_RESET_BUFFER);
    int64_t named = 0;
    if (SSGETTKN_INT(b, EXPAND_NET_TKN_SENDER_UID, &named) == SPI_OK) {
      error_reply(b, room, ssid, command, object_type, EXPAND_NET_NOT_AUTHORIZED);
      return used_of(b);
    }
    int32_t uid = -1, pid = -1;
    if (PLAT_RECEIVE_PEER(&uid, &pid) != PLAT_CCE) uid = -1;
    SSPUTTKN_INT(b, EXPAND_NET_TKN_SENDER_UID, uid);
    SSPUTTKN(b, TKN_RESET_BUFFER);
    int32_t n = g_forward("$ZEXP", b, used_of(b), read_max);
    if (n > 0) return n;
    error_reply(b, room, ssid, command, object_type, ZNET_ERR_NO_MANAGER);
  } else {
    error_reply(b, room, ssid, command, object_type, ZNET_ERR_NO_MANAGER);
  }
  return used_of(b);
}
