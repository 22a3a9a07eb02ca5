// The Expand provider's records and its pass: clean-up, overview, nodes,
// manager statistics, $NCP information and line sets, then every path of a
// line set and every line of a path; each record compared with the copy last
// published, and a notice for every one that changed.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "collect/req_expand.h"
#include "platform/base/bigendian.h"
#include "util/ut_spi.h"
#include "wire/wire_header.h"

namespace {

// Records polled over SPI are held in pairs: slot 0 takes the newest answer, slot 1 the copy last
// published, and a difference copies 0 to 1 and pushes a notice. EXPAND_OBTAININFO drives one pass
// and hands its overview to EXPAND_OBTAININFO2 for each line set, which passes it on with its path
// to EXPAND_OBTAININFO3 for each line. That order matters, since a line's status is adjusted with
// the path's info and its rates use the path's statistics. Nodes, paths and lines live in lists
// inside the context, which EXPAND_CONTEXT_INIT must set up first.
constexpr int16_t kInfoMaps[] = {6, 7, 8, 28, 34};
constexpr int16_t kStatsMaps[] = {10, 11, 29, 35, 36};
constexpr int32_t kMaxLineSets = EXPAND_LINESETS_LENGTH / EXPAND_LINESET_STRIDE;
constexpr int32_t kMaxLinesPerSet = (EXPAND_LINESET_STRIDE - 18) / 6;
// Goes into the published rates of a new line. Computed rates carry marker 0, so the first
// comparison in EXPAND_OBTAININFO3 differs and a rates notice goes out even when all the rates are
// zero.
constexpr int64_t kCreationMarker = static_cast<int64_t>(0xFFFF000000000000ull);

void push(EXPAND_CONTEXT* ctx, int32_t entity, int16_t code, int32_t item = -1, int32_t value = -1) {
  ctx->source.push(ctx->source.user, entity, code, item, value);
}

void delay(EXPAND_CONTEXT* ctx, int32_t d) {
  if (d > 0) ctx->source.delay(d);
}

bool same_name(const char* a, int16_t al, const char* b, int16_t bl) {
  return al == bl && std::memcmp(a, b, static_cast<size_t>(al)) == 0;
}

void set_name(char* field, int16_t* length, const char* name, int16_t n) {
  n = std::clamp<int16_t>(n, 0, EXPAND_NAME_ROOM);
  std::memset(field, 0, EXPAND_NAME_ROOM);
  std::memcpy(field, name, static_cast<size_t>(n));
  *length = n;
}

// Copies current to published when they differ; true when they did.
bool publish(char* current, char* published, size_t n) {
  if (std::memcmp(current, published, n) == 0) return false;
  std::memcpy(published, current, n);
  return true;
}

// The same, with the sample time (bytes 8-15) left out of the comparison.
bool publish_stats(char* current, char* published, size_t n) {
  bool differ = std::memcmp(current, published, 8) != 0 ||
                (n > 16 && std::memcmp(current + 16, published + 16, n - 16) != 0);
  // When only the sample time moved, the published copy keeps its older time and the next rate
  // spans the longer interval: a counter at 100 at 10 s, still 100 at 20 s and 160 at 30 s gives
  // 60 / 20 = 3 per second.
  if (differ) std::memcpy(published, current, n);
  return differ;
}

bool running(EXPAND_CONTEXT* ctx, const char* name, int16_t length, int64_t* sequence = nullptr) {
  int64_t seq = 0;
  bool r = ctx->source.process_running(name, length, &seq) == -1;
  if (sequence) *sequence = seq;
  return r;
}

// Returns 0 on failure with the record, map and length untouched, otherwise the source's own
// result. The scratch buffer is static, so two calls must not run at the same time.
int16_t spi(EXPAND_CONTEXT* ctx, int16_t context, int16_t command, int16_t object_type, const char* object,
            int16_t object_length, char* record, int16_t room, int16_t* error, bool linesets = false,
            const int16_t* maps = nullptr, int16_t map_count = 0, int16_t* map = nullptr, int16_t* length = nullptr) {
  // The answer lands in the record only when the read worked: a record
  // that cannot be read keeps what it held (the last one read), and no
  // other object's bytes ever reach it.
  static char scratch[EXPAND_LINE_RECORD_ROOM > EXPAND_LINESETS_LENGTH ? EXPAND_LINE_RECORD_ROOM
                                                                         : EXPAND_LINESETS_LENGTH];
  room = std::min<int16_t>(room, static_cast<int16_t>(sizeof scratch));
  int16_t m = 0, l = room;
  *error = 0;
  int16_t r = ctx->source.spi(ctx->source.user, context, command, object_type, object, object_length, linesets,
                              ctx->local_node, maps, map_count, &m, &l, scratch, room, error);
  if (r == 0) return 0;
  std::memcpy(record, scratch, static_cast<size_t>(room));
  if (map) *map = m;
  if (length) *length = l;
  return r;
}

// "<text> - Error -#####" with the error right-aligned, blank-filled.
void error_text(EXPAND_OVERVIEW* o, const char* lead, const char* ncp, int16_t error) {
  // publish_overview compares raw bytes, so old text left behind the new one would count as a
  // change. Error 48 is written as three blanks and 48.
  std::memset(o->error_text, 0, sizeof o->error_text);
  std::snprintf(o->error_text, sizeof o->error_text, "%s%s - Error -%5d", lead, ncp, static_cast<int>(error));
}

// ---- Nodes ---------------------------------------------------------------------

void system_type(EXPAND_CONTEXT* ctx, EXPAND_NODE_ENTRY* n) {
  int16_t type = 0;
  const char* text = "Unknown";
  n->type_code = '0';
  n->type_read = 'F';
  // The second lookup runs only when the first fails. If both fail, type_read stays 'F', which
  // makes EXPAND_OBTAININFO try the node again on a later pass. A type of 7 gives K-Series, 8
  // gives S-Series.
  if (ctx->source.processor_type(n->node, 0, &type) == -1 || ctx->source.processor_type(n->node, 1, &type) == -1) {
    n->type_read = 'T';
    n->type_code = type < 8 ? '1' : '2';
    text = type < 8 ? "K-Series" : "S-Series";
  }
  n->type_length = static_cast<int16_t>(std::strlen(text));
  std::memset(n->type_text, ' ', sizeof n->type_text);
  std::memcpy(n->type_text, text, static_cast<size_t>(n->type_length));
}

// ---- Removal -------------------------------------------------------------------

void remove_line(EXPAND_CONTEXT* ctx, int32_t index, const EXPAND_DETAIL_LINE* l) {
  // These are copied out first because the entry must not be read once LB_AMS_DEALLOCATE has run.
  // The two maps travel as the value of the info and statistics notices.
  int32_t item = l->item;
  int16_t info_map = l->info_map, stats_map = l->stats_map;
  LB_AMS_DEALLOCATE(ctx->lines, index);
  push(ctx, EXPAND_E_LINE_STATUS, EXPAND_N_REMOVED, item);
  push(ctx, EXPAND_E_LINE_SUMMARY, EXPAND_N_REMOVED, item);
  push(ctx, EXPAND_E_LINE_INFO, EXPAND_N_REMOVED, item, info_map);
  push(ctx, EXPAND_E_LINE_STATS, EXPAND_N_REMOVED, item, stats_map);
  push(ctx, EXPAND_E_LINE_RATES, EXPAND_N_REMOVED, item);
}

void remove_path(EXPAND_CONTEXT* ctx, int32_t index, const EXPAND_DETAIL_PATH* p) {
  int32_t item = p->item;
  LB_AMS_DEALLOCATE(ctx->paths, index);
  for (int32_t e : {EXPAND_E_PATH_INFO, EXPAND_E_PATH_STATUS, EXPAND_E_PATH_STATS, EXPAND_E_PATH_SUMMARY})
    push(ctx, e, EXPAND_N_REMOVED, item);
}

// A process that is gone, or runs with another sequence number than the one
// stored, removes its entry.
bool gone(EXPAND_CONTEXT* ctx, const char* name, int16_t length, int64_t stored) {
  int64_t seq = 0;
  if (!running(ctx, name, length, &seq)) return true;
  // A stored 0 means no number has been read yet, so running is enough to stay. With 41 stored and
  // 42 now running, the process was restarted and its entry goes.
  return stored != 0 && seq != stored;
}

// Runs before the polls of a pass, so a restarted process can get a fresh entry under a new item
// in the same pass, and its counters are not compared with those of the earlier process.
void EXPAND_OBTAININFO_CLEANUP(EXPAND_CONTEXT* ctx) {
  int32_t i = -1;
  void* a = nullptr;
  while (LB_AMS_GET_NEXT_ELEMENT(ctx->lines, i, a)) {
    auto* l = static_cast<EXPAND_DETAIL_LINE*>(a);
    if (gone(ctx, l->name, l->name_length, l->sequence)) remove_line(ctx, i, l);
  }
  i = -1;
  while (LB_AMS_GET_NEXT_ELEMENT(ctx->paths, i, a)) {
    auto* p = static_cast<EXPAND_DETAIL_PATH*>(a);
    if (gone(ctx, p->name, p->name_length, p->sequence)) remove_path(ctx, i, p);
  }
}

// ---- Paths and lines ---------------------------------------------------------

struct SUMMARY {
  int16_t seen, down, connecting;
};

// Polls one line in the order status, info, statistics, and stops at the first read that fails.
// The path's info and statistics must have been read before. A line that stops before its state is
// known counts as seen, but as neither down nor connecting.
void EXPAND_OBTAININFO3(EXPAND_CONTEXT* ctx, int32_t d, const char* set, int32_t j, EXPAND_DETAIL_PATH* path,
                        EXPAND_OVERVIEW* o, SUMMARY* sum) {
  ++o->lines_seen;
  ++sum->seen;
  char name[EXPAND_NAME_ROOM];
  int16_t nl = 0;
  if (ctx->source.ldev_name(be_get_i16(set, static_cast<size_t>(18 + 6 * j)), name, EXPAND_NAME_ROOM, &nl) != 0 ||
      nl <= 0)
    return;
  EXPAND_DETAIL_LINE* l = EXPAND_UT_DETAIL_LINE_GET(ctx, name, nl);
  if (!l) return;
  set_name(l->path, &l->path_length, path->name, path->name_length);
  if (l->sequence == 0) running(ctx, l->name, l->name_length, &l->sequence);
  int16_t error = 0;
  delay(ctx, d);
  if (!spi(ctx, 1, SPI_CMD_STATUS, SPI_OBJ_LINE, l->name, l->name_length, l->status[0], EXPAND_LINE_STATUS_LENGTH,
           &error))
    return;
  // Must come before the state and the comparison: the state is taken from word 64, which this may
  // rewrite, and the copy published has to be the adjusted one.
  EXPAND_OBTAININFO_ASL(l->status[0], be_get_i16(path->info[0], 20), be_get_i16(path->info[0], 22));
  l->state = EXPAND_LINE_STATE(l->status[0]);
  switch (l->state) {
    // The overview and the path count differently: a connecting line is degraded in the overview,
    // and a degraded one is down in the path's sum. One connecting and one degraded line give
    // lines_degraded 2, but connecting 1 and down 1.
    case EXPAND_CONNECTING: ++o->lines_degraded; ++sum->connecting; break;
    case EXPAND_DEGRADED: ++o->lines_degraded; ++sum->down; break;
    case EXPAND_DOWN: ++o->lines_down; ++sum->down; break;
    default: break;
  }
  bool renamed = !same_name(l->name, l->name_length, l->published_name, l->published_name_length);
  // publish stands first so that its copy is made in either case; behind a true renamed it would
  // be skipped. A new entry has an empty published name, so its first status is announced even if
  // all zero.
  if (publish(l->status[0], l->status[1], EXPAND_LINE_STATUS_LENGTH) || renamed) {
    set_name(l->published_name, &l->published_name_length, l->name, l->name_length);
    push(ctx, EXPAND_E_LINE_STATUS, EXPAND_N_CHANGED, l->item);
    push(ctx, EXPAND_E_LINE_SUMMARY, EXPAND_N_CHANGED, l->item);
  }
  delay(ctx, d);
  int16_t map = 0, length = 0;
  if (!spi(ctx, 1, SPI_CMD_INFO, SPI_OBJ_LINE, l->name, l->name_length, l->info[0], EXPAND_LINE_RECORD_ROOM, &error,
           false, kInfoMaps, 5, &map, &length))
    return;
  l->info_map = map;
  l->info_length = std::clamp<int16_t>(length, 0, EXPAND_LINE_RECORD_ROOM);
  if (publish(l->info[0], l->info[1], static_cast<size_t>(l->info_length)))
    push(ctx, EXPAND_E_LINE_INFO, EXPAND_N_CHANGED, l->item);
  delay(ctx, d);
  if (!spi(ctx, 1, SPI_CMD_STATS, SPI_OBJ_LINE, l->name, l->name_length, l->stats[0], EXPAND_LINE_RECORD_ROOM,
           &error, false, kStatsMaps, 5, &map, &length))
    return;
  l->stats_map = map;
  l->stats_length = std::clamp<int16_t>(length, 0, EXPAND_LINE_RECORD_ROOM);
  // A published sample time of 0 means there is no earlier sample, so no rates are computed. This
  // has to run before publish_stats, which replaces the earlier sample with the new one.
  if (be_get_i64(l->stats[1], 8) != 0)
    EXPAND_OBTAININFO3_UPD_STATS(l->stats_map, l->stats[0], l->stats[1], path->stats[0], &l->rate[0]);
  if (publish_stats(l->stats[0], l->stats[1], static_cast<size_t>(l->stats_length)))
    push(ctx, EXPAND_E_LINE_STATS, EXPAND_N_CHANGED, l->item);
  EXPAND_RATE_BLOCK& cur = l->rate[0];
  EXPAND_RATE_BLOCK& pub = l->rate[1];
  bool rate_changed = cur.marker != pub.marker || cur.a != pub.a || cur.b != pub.b || cur.c != pub.c ||
                      cur.d != pub.d || cur.e != pub.e;
  if (rate_changed) {
    pub = cur;
    push(ctx, EXPAND_E_LINE_RATES, EXPAND_N_CHANGED, l->item);
  } else {
    pub.sample_time = cur.sample_time;
  }
}

// Reads the path's own records first, then its lines, because the lines draw on them and the
// path's state is drawn from the lines' counts. A failed read returns at once: the lines are not
// visited in this pass and the stored state stays.
void EXPAND_OBTAININFO2(EXPAND_CONTEXT* ctx, int32_t d, int32_t i, EXPAND_OVERVIEW* o) {
  ++o->paths_seen;
  const char* set = ctx->linesets[0] + EXPAND_LINESET_STRIDE * i;
  char name[EXPAND_NAME_ROOM];
  int16_t nl = 0;
  if (ctx->source.ldev_name(be_get_i16(set, 10), name, EXPAND_NAME_ROOM, &nl) != 0 || nl <= 0) return;
  EXPAND_DETAIL_PATH* p = EXPAND_UT_DETAIL_PATH_GET(ctx, name, nl);
  if (!p) return;
  if (p->sequence == 0) running(ctx, p->name, p->name_length, &p->sequence);
  bool changed = false;
  int16_t error = 0;
  delay(ctx, d);
  if (!spi(ctx, 0, SPI_CMD_INFO, SPI_OBJ_PATH, p->name, p->name_length, p->info[0], EXPAND_PATH_INFO_LENGTH, &error))
    return;
  // Kept in a variable because the published name is updated just below, while the status
  // comparison further down still needs the answer.
  bool renamed = !same_name(p->name, p->name_length, p->published_name, p->published_name_length);
  if (publish(p->info[0], p->info[1], EXPAND_PATH_INFO_LENGTH) || renamed) {
    set_name(p->published_name, &p->published_name_length, p->name, p->name_length);
    push(ctx, EXPAND_E_PATH_INFO, EXPAND_N_CHANGED, p->item);
    changed = true;
  }
  delay(ctx, d);
  if (!spi(ctx, 0, SPI_CMD_STATUS, SPI_OBJ_PATH, p->name, p->name_length, p->status[0], EXPAND_PATH_STATUS_LENGTH,
           &error))
    return;
  if (publish(p->status[0], p->status[1], EXPAND_PATH_STATUS_LENGTH) || renamed) {
    push(ctx, EXPAND_E_PATH_STATUS, EXPAND_N_CHANGED, p->item);
    changed = true;
  }
  delay(ctx, d);
  if (!spi(ctx, 0, SPI_CMD_STATS, SPI_OBJ_PATH, p->name, p->name_length, p->stats[0], EXPAND_PATH_STATS_LENGTH,
           &error))
    return;
  // changed is left alone here, so new counters by themselves send no summary notice.
  if (publish_stats(p->stats[0], p->stats[1], EXPAND_PATH_STATS_LENGTH))
    push(ctx, EXPAND_E_PATH_STATS, EXPAND_N_CHANGED, p->item);
  SUMMARY sum{0, 0, 0};
  int32_t lines = std::clamp<int32_t>(be_get_i16(set, 16), 0, kMaxLinesPerSet);
  for (int32_t j = 0; j < lines; ++j) EXPAND_OBTAININFO3(ctx, d, set, j, p, o, &sum);
  char state = EXPAND_DOWN;
  if (be_get_i16(p->status[0], 0) == 3) {
    // Tested first so that a path with no lines, where connecting and seen are both 0, is up
    // rather than connecting. Of three lines, three connecting make the path connecting, while one
    // connecting and two up make it degraded.
    if (sum.down == 0 && sum.connecting == 0) {
      state = EXPAND_UP;
    } else if (sum.connecting == sum.seen) {
      state = EXPAND_CONNECTING;
      ++o->paths_down;
    } else {
      state = EXPAND_DEGRADED;
      ++o->paths_degraded;
    }
  } else {
    ++o->paths_down;
  }
  if (state != p->state || sum.seen != p->lines_seen || sum.down != p->lines_down ||
      sum.connecting != p->lines_connecting) {
    p->state = state;
    p->lines_seen = sum.seen;
    p->lines_down = sum.down;
    p->lines_connecting = sum.connecting;
    changed = true;
  }
  if (changed) push(ctx, EXPAND_E_PATH_SUMMARY, EXPAND_N_CHANGED, p->item);
}

void publish_overview(EXPAND_CONTEXT* ctx, const EXPAND_OVERVIEW& o) {
  if (std::memcmp(&o, &ctx->overview, sizeof o) == 0) return;
  ctx->overview = o;
  push(ctx, EXPAND_E_OVERVIEW, EXPAND_N_CHANGED);
}

template <typename T>
T* search(AMS& list, const char* name, int16_t length, int32_t* index = nullptr) {
  int32_t i = -1;
  void* a = nullptr;
  while (LB_AMS_GET_NEXT_ELEMENT(list, i, a)) {
    auto* e = static_cast<T*>(a);
    if (same_name(e->name, e->name_length, name, length)) {
      if (index) *index = i;
      return e;
    }
  }
  return nullptr;
}

template <typename T>
T* get(AMS& list, int32_t* next, const char* name, int16_t length, bool* created = nullptr) {
  if (created) *created = false;
  // Refused before the search, as set_name would cut a longer name and no later search for the
  // full one would match it.
  if (length <= 0 || length > EXPAND_NAME_ROOM) return nullptr;
  if (T* e = search<T>(list, name, length)) return e;
  if (created) *created = true;
  // The number is used up even if the allocation fails, and nothing here counts back, so a removed
  // entry's item does not return for another name.
  int32_t index = (*next)++;
  void* a = nullptr;
  if (!LB_AMS_ALLOCATE(list, index, static_cast<int32_t>(sizeof(T)), a) || !a) return nullptr;
  // The zeros carry meaning: sequence 0 is not read yet, an empty published name forces the first
  // notices, and a sample time of 0 means no earlier statistics.
  std::memset(a, 0, sizeof(T));
  auto* e = static_cast<T*>(a);
  e->item = index;
  set_name(e->name, &e->name_length, name, length);
  return e;
}

template <typename T>
bool put(AMS& list, const char* name, int16_t length, int32_t* item) {
  int32_t index = -1;
  T* e = search<T>(list, name, length, &index);
  if (!e) return false;
  *item = e->item;
  LB_AMS_DEALLOCATE(list, index);
  return true;
}

}  // namespace

// ---- Entries -------------------------------------------------------------------

EXPAND_DETAIL_PATH* EXPAND_UT_DETAIL_PATH_SEARCH(EXPAND_CONTEXT* ctx, const char* name, int16_t length) {
  return search<EXPAND_DETAIL_PATH>(ctx->paths, name, length);
}
EXPAND_DETAIL_LINE* EXPAND_UT_DETAIL_LINE_SEARCH(EXPAND_CONTEXT* ctx, const char* name, int16_t length) {
  return search<EXPAND_DETAIL_LINE>(ctx->lines, name, length);
}
EXPAND_DETAIL_PATH* EXPAND_UT_DETAIL_PATH_GET(EXPAND_CONTEXT* ctx, const char* name, int16_t length) {
  return get<EXPAND_DETAIL_PATH>(ctx->paths, &ctx->next_path_item, name, length);
}
EXPAND_DETAIL_LINE* EXPAND_UT_DETAIL_LINE_GET(EXPAND_CONTEXT* ctx, const char* name, int16_t length) {
  bool created = false;
  auto* l = get<EXPAND_DETAIL_LINE>(ctx->lines, &ctx->next_line_item, name, length, &created);
  if (created) l->rate[1].marker = kCreationMarker;
  return l;
}
bool EXPAND_UT_DETAIL_PATH_PUT(EXPAND_CONTEXT* ctx, const char* name, int16_t length, int32_t* item) {
  return put<EXPAND_DETAIL_PATH>(ctx->paths, name, length, item);
}
bool EXPAND_UT_DETAIL_LINE_PUT(EXPAND_CONTEXT* ctx, const char* name, int16_t length, int32_t* item) {
  return put<EXPAND_DETAIL_LINE>(ctx->lines, name, length, item);
}

// ---- Records -------------------------------------------------------------------

int16_t EXPAND_LINE_MAP_LENGTH(int16_t map) {
  switch (map) {
    case 6: case 8: return 122;
    case 7: return 198;
    case 28: return 684;
    case 34: return 206;
    case 10: return 192;
    case 11: return 170;
    case 29: case 35: return 102;
    case 36: return 204;
    default: return 0;
  }
}

// Returns 0 on failure. With maps, one exchange leaves the answer in the context buffer and the
// maps are tried on it in turn until one fits; without, the answer goes straight into record.
int16_t EXPAND_SPI_EXCHANGE(int16_t file, CONTEXT_TCPIP* c, int16_t command, int16_t object_type, const char* object,
                            int16_t object_length, bool linesets, int32_t local_node, const int16_t* maps,
                            int16_t map_count, int16_t* map, int16_t* length, char* record, int16_t room,
                            int16_t* error) {
  *error = 0;
  INIT_CONTEXT_TCPIP(c);
  const char manager[] = "$ZEXP";
  char name[48];
  int16_t nl = 0;
  if (maps) {
    char spi_error[14];
    if (!SPI_TCPIP_DIRECT(file, SPI_SUBSYS_EXPAND, command, object_type, nullptr, nullptr, nullptr, nullptr, c,
                          manager, 5, object, object_length, error, spi_error, name, &nl))
      return 0;
    for (int16_t i = 0; i < map_count; ++i) {
      int16_t n = std::min(EXPAND_LINE_MAP_LENGTH(maps[i]), room);
      if (n <= 0) continue;
      SPI_MAP m{SPI_MAP_TOKEN(maps[i]), n, 0, nullptr, 0};
      // Cleared for each try, so nothing a failed map left stays behind and the bytes after n are
      // zero.
      std::memset(record, 0, static_cast<size_t>(room));
      if (SSGET(SPI_CONTEXT_BUFFER(c), m, record, 1) == SPI_OK) {
        *map = maps[i];
        *length = n;
        return -1;
      }
    }
    return 0;
  }
  SPI_TOKEN_PAIR sets{0x0B020015u, 1};
  SPI_TOKEN_PAIR node{0x02020016u, local_node};
  const SPI_TOKEN_PAIR* t1 = linesets ? &sets : nullptr;
  const SPI_TOKEN_PAIR* t2 = linesets ? &node : nullptr;
  if (!SPI_UT_MAP(SPI_SUBSYS_EXPAND, command, object_type, t1)) return 0;
  *length = room;
  return SPI_TCPIP(file, SPI_SUBSYS_EXPAND, command, object_type, t1, t2, c, manager, 5, object, object_length, error,
                   name, &nl, record, room);
}

// Rewrites a line status in place, steered by the word at 62. The caller passes the words at 20
// and 22 of the path's info as a and b. Values other than 2 to 5 at 62 leave the rest of the
// record as read.
void EXPAND_OBTAININFO_ASL(char* st, int16_t a, int16_t b) {
  if (a == 63 && b == 0) be_put_i16(st, 68, 0);
  auto clear_error = [st] {
    be_put_i16(st, 80, 0);
    be_put_i16(st, 82, 0);
    be_put_i32(st, 84, 0);
    be_put_i16(st, 88, 0);
  };
  // Word 0 other than 3 gives 0. With word 0 at 3, a zero at 94 gives 7, which EXPAND_LINE_STATE
  // takes as up, and anything else gives 5, taken as connecting.
  auto detail = [st] {
    int16_t v = 0;
    if (be_get_i16(st, 0) == 3) v = be_get_i16(st, 94) == 0 ? 7 : 5;
    be_put_i16(st, 64, v);
  };
  switch (be_get_i16(st, 62)) {
    case 2:
      be_put_i32(st, 70, 0);
      clear_error();
      detail();
      break;
    case 3:
      be_put_i16(st, 60, -1);
      be_put_i16(st, 66, 0);
      be_put_i32(st, 70, 0);
      std::memset(st + 74, 0, 6);
      clear_error();
      break;
    // Like case 3, except that bytes 80 to 89 keep what was read. Neither case sets word 64, so
    // EXPAND_LINE_STATE goes by the value received.
    case 4:
      be_put_i16(st, 60, -1);
      be_put_i16(st, 66, 0);
      be_put_i32(st, 70, 0);
      std::memset(st + 74, 0, 6);
      break;
    case 5:
      clear_error();
      detail();
      break;
    default: break;
  }
}

char EXPAND_LINE_STATE(const char* st) {
  if (be_get_i16(st, 0) != 3) return EXPAND_DOWN;
  int16_t detail = be_get_i16(st, 64);
  if (detail == 5) return EXPAND_CONNECTING;
  if (detail == 7 || detail == 14) return EXPAND_UP;
  return EXPAND_DEGRADED;
}

void EXPAND_OBTAININFO3_UPD_STATS(int16_t map, const char* stats, const char* published, const char* path_stats,
                                  EXPAND_RATE_BLOCK* rate) {
  int64_t us = be_get_i64(stats, 8) - be_get_i64(published, 8);
  // Whole seconds, rounded down: 1999999 microseconds count as 1. Less than a second, or a clock
  // that went back, gives 0, and then the rates are 0 instead of a division by zero.
  int64_t s = us > 0 ? us / 1000000 : 0;
  // A line whose statistics were reset since the published sample has no
  // difference to show for this sample.
  bool reset = be_get_i64(stats, 0) != be_get_i64(published, 0);
  auto delta = [&](size_t at) {
    // Widened to 64 bits so that a wrap shows as a negative difference: from 4294967290 to 10
    // gives -4294967280, and adding 2 to the power 32 makes 16.
    int64_t dx = static_cast<int64_t>(be_get_u32(stats, at)) - static_cast<int64_t>(be_get_u32(published, at));
    if (dx < 0) dx += int64_t{1} << 32;  // the counter wrapped
    return dx;
  };
  auto per_second = [&](int64_t dx) { return s == 0 || reset ? int64_t{0} : dx / s; };
  rate->sample_time = be_get_i64(stats, 8);
  rate->marker = 0;
  switch (map) {
    case 10:
    case 11:
    case 36:
      if (map == 36) {
        rate->a = per_second(delta(56));
        rate->b = per_second(delta(84));
      } else {
        rate->a = per_second(delta(16) + delta(24) + delta(32));
        rate->b = per_second(delta(20) + delta(28) + delta(36));
        rate->e = be_get_i16(stats, 48);  // the line quality (int16, as 358 and 362 show it)
      }
      // Uses the rate already rounded down: 59 in 20 seconds is 2, and a factor of 100 gives 200,
      // not 295.
      rate->c = rate->a * be_get_i32(path_stats, 208);
      rate->d = rate->b * be_get_i32(path_stats, 216);
      break;
    case 29:
    case 35:
      rate->a = per_second(delta(40));
      rate->b = per_second(delta(44));
      rate->c = per_second(delta(48));
      rate->d = per_second(delta(52));
      rate->e = be_get_i16(stats, 100);
      break;
    default: break;
  }
}

// ---- The provider ------------------------------------------------------------

void EXPAND_CONTEXT_INIT(EXPAND_CONTEXT* ctx, const EXPAND_SOURCE& source, int32_t local_node,
                         const char* local_name, const char* network_name) {
  // Later code relies on this clear: pass_state 0 makes the first pass check the processes, and
  // g0612 at 0 leaves out the manager statistics until it is set to -1.
  std::memset(static_cast<void*>(ctx), 0, sizeof *ctx);
  ctx->source = source;
  set_name(ctx->manager, &ctx->manager_length, "$ZEXP", 5);
  set_name(ctx->ncp, &ctx->ncp_length, "$NCP", 4);
  ctx->local_node = local_node;
  size_t n = std::min<size_t>(std::strlen(local_name), sizeof ctx->local_name);
  std::memcpy(ctx->local_name, local_name, n);
  ctx->local_name_length = static_cast<int16_t>(n);
  n = std::min<size_t>(std::strlen(network_name), sizeof ctx->network_name);
  std::memcpy(ctx->network_name, network_name, n);
  LB_AMS_INIT(ctx->nodes, AMS_NO_ABEND | AMS_FREE_MEMORY);
  LB_AMS_INIT(ctx->paths, AMS_NO_ABEND | AMS_FREE_MEMORY);
  LB_AMS_INIT(ctx->lines, AMS_NO_ABEND | AMS_FREE_MEMORY);
  ctx->overview.marker = -1;
  // The formatter is given this address, so the context must stay where it is until
  // EXPAND_CONTEXT_RELEASE replaces it with null.
  EXPAND_FORMATTER_SET_CONTEXT(ctx);
}

void EXPAND_CONTEXT_RELEASE(EXPAND_CONTEXT* ctx) {
  LB_AMS_RELEASE(ctx->nodes);
  LB_AMS_RELEASE(ctx->paths);
  LB_AMS_RELEASE(ctx->lines);
  EXPAND_FORMATTER_SET_CONTEXT(nullptr);
}

// Entities held once are registered with 1 and the context, list entities with 2 and their list.
// The loops rely on each group's numbers being consecutive. Nodes are registered by
// EXPAND_LOAD_AMS_NODES, once their list is filled.
void EXPAND_REGISTER_ENTITIES(EXPAND_CONTEXT* ctx) {
  for (int32_t e = EXPAND_E_MGR_STATS; e <= EXPAND_E_OVERVIEW; ++e) ctx->source.register_data(ctx->source.user, e, 1, ctx);
  for (int32_t e = EXPAND_E_PATH_INFO; e <= EXPAND_E_PATH_SUMMARY; ++e)
    ctx->source.register_data(ctx->source.user, e, 2, &ctx->paths);
  for (int32_t e = EXPAND_E_LINE_STATUS; e <= EXPAND_E_LINE_SUMMARY; ++e)
    ctx->source.register_data(ctx->source.user, e, 2, &ctx->lines);
}

// Adds, refreshes or drops one node according to whether it has a name now. The node number is
// also the list index, so no search is needed.
void EXPAND_LOAD_AMS_NODES_UPDATE(EXPAND_CONTEXT* ctx, bool notify, int32_t node) {
  if (node < 0) return;
  char name[48];
  int16_t nl = 0;
  bool named = ctx->source.node_name(node, name, 47, &nl) == 0 && nl > 0;
  void* a = LB_AMS_ADDRESS(ctx->nodes, node);
  if (!named) {
    if (a) {
      LB_AMS_DEALLOCATE(ctx->nodes, node);
      if (notify) push(ctx, EXPAND_E_NODES, EXPAND_N_REMOVED, node);
    }
    return;
  }
  if (!a) {
    int32_t index = node;
    if (!LB_AMS_ALLOCATE(ctx->nodes, index, static_cast<int32_t>(sizeof(EXPAND_NODE_ENTRY)), a) || !a) return;
    std::memset(a, 0, sizeof(EXPAND_NODE_ENTRY));
  }
  auto* n = static_cast<EXPAND_NODE_ENTRY*>(a);
  n->node = node;
  n->name_length = std::min<int16_t>(nl, 47);
  std::memcpy(n->name, name, static_cast<size_t>(n->name_length));
  system_type(ctx, n);
  // Sent even when nothing changed, so a node whose type stays unread brings a notice on each pass
  // that reaches the node walk.
  if (notify) push(ctx, EXPAND_E_NODES, EXPAND_N_CHANGED, node);
}

void EXPAND_LOAD_AMS_NODES(EXPAND_CONTEXT* ctx) {
  for (int32_t node = 0; node <= 254; ++node) EXPAND_LOAD_AMS_NODES_UPDATE(ctx, false, node);
  ctx->source.register_data(ctx->source.user, EXPAND_E_NODES, 2, &ctx->nodes);
  push(ctx, EXPAND_E_NODES, EXPAND_N_SEND_ALL);
}

void EXPAND_SYSMSG(EXPAND_CONTEXT* ctx, const char* message, int32_t length) {
  if (length < 12) return;
  int16_t code = be_get_i16(message, 0);
  if (code == -110 || code == -111) EXPAND_LOAD_AMS_NODES_UPDATE(ctx, true, be_get_i32(message, 8));
}

bool EXPAND_WAIT_IS_ERROR(const EXPAND_CONTEXT* ctx) {
  const EXPAND_OVERVIEW& o = ctx->overview;
  return o.pass_state == 0 || o.paths_down > 0 || o.paths_degraded > 0 || o.lines_down > 0 || o.lines_degraded > 0;
}

void EXPAND_OBTAININFO(EXPAND_CONTEXT* ctx, int32_t d) {
  EXPAND_OBTAININFO_CLEANUP(ctx);
  EXPAND_OVERVIEW o{};
  o.marker = -1;
  // After a good pass both processes are taken as running without asking. A failed $NCP read sets
  // pass_state to 0, so the next pass asks again.
  if (ctx->overview.pass_state == -1) {
    o.zexp_running = -1;
    o.ncp_running = -1;
  } else {
    o.zexp_running = running(ctx, ctx->manager, ctx->manager_length) ? -1 : 0;
    o.ncp_running = running(ctx, ctx->ncp, ctx->ncp_length) ? -1 : 0;
  }
  if (o.zexp_running == 0 || o.ncp_running == 0) {
    o.pass_state = 0;
    publish_overview(ctx, o);
    return;
  }
  o.pass_state = -1;
  int32_t i = -1;
  void* a = nullptr;
  while (LB_AMS_GET_NEXT_ELEMENT(ctx->nodes, i, a)) {
    auto* n = static_cast<EXPAND_NODE_ENTRY*>(a);
    char name[48];
    int16_t nl = 0;
    // The tests stop at the first that holds, so the name is compared only when the lookup gave
    // one. The update looks the name up again and drops the node if it still has none.
    if (ctx->source.node_name(n->node, name, 47, &nl) != 0 || n->type_read == 'F' ||
        !same_name(name, nl, n->name, n->name_length))
      EXPAND_LOAD_AMS_NODES_UPDATE(ctx, true, n->node);
  }
  int16_t error = 0;
  if (ctx->g0612 == -1) {
    delay(ctx, d);
    if (spi(ctx, 0, SPI_CMD_STATS, SPI_OBJ_PROCESS, ctx->manager, ctx->manager_length, ctx->mgr_stats[0],
            EXPAND_MGR_STATS_LENGTH, &error) &&
        publish(ctx->mgr_stats[0], ctx->mgr_stats[1], EXPAND_MGR_STATS_LENGTH))
      push(ctx, EXPAND_E_MGR_STATS, EXPAND_N_CHANGED);
  }
  delay(ctx, d);
  if (!spi(ctx, 0, SPI_CMD_INFO, SPI_OBJ_PROCESS, ctx->ncp, ctx->ncp_length, ctx->ncp_info[0], EXPAND_NCP_INFO_LENGTH,
           &error)) {
    o.pass_state = 0;
    error_text(&o, "Error obtaining info from ", "$NCP", error);
    publish_overview(ctx, o);
    return;
  }
  if (publish(ctx->ncp_info[0], ctx->ncp_info[1], EXPAND_NCP_INFO_LENGTH))
    push(ctx, EXPAND_E_NCP_INFO, EXPAND_N_CHANGED);
  delay(ctx, d);
  if (!spi(ctx, 0, SPI_CMD_INFO, SPI_OBJ_PROCESS, ctx->ncp, ctx->ncp_length, ctx->linesets[0], EXPAND_LINESETS_LENGTH,
           &error, true)) {
    o.pass_state = 0;
    error_text(&o, "Error obtaining info/lineset from ", "$NCP", error);
    publish_overview(ctx, o);
    return;
  }
  if (publish(ctx->linesets[0], ctx->linesets[1], EXPAND_LINESETS_LENGTH))
    push(ctx, EXPAND_E_LINESETS, EXPAND_N_CHANGED);
  // Held to the number of strides that fit, since EXPAND_OBTAININFO2 computes its offset without a
  // check.
  int32_t sets = std::clamp<int32_t>(be_get_i16(ctx->linesets[0], 2), 0, kMaxLineSets);
  for (int32_t k = 0; k < sets; ++k) EXPAND_OBTAININFO2(ctx, d, k, &o);
  // Published last, when the counts of all paths and lines are in, so no partial totals go out.
  publish_overview(ctx, o);
}
