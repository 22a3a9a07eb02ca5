// The server process's own affairs.
#include "util/ut_server.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/base/errors.h"
#include "platform/names/names.h"
#include "platform/proc/proc.h"
#include "runtime/lb_otable.h"
#include "util/ut_measure.h"

namespace {

// Answers questions about the server process from values that start-up and the collector store
// here, and stops the process. The setters fill the four variables below; until they have run, the
// queries find nothing to compare or search and return 0. Names are held as counted strings, cut
// to a maximum length, and compared by length and bytes or through the file-name routines.
std::string g_ancestor;
bool g_debug2 = false;
std::string g_system_location;
UT_INFO_PROCESS_TABLES g_tables;

// A null name or a length of 0 or less gives an empty string, which the queries take as not set; a
// longer name is cut, not refused.
std::string text(const char* name, int16_t length, size_t maximum) {
  if (name == nullptr || length <= 0) return "";
  return std::string(name, std::min<size_t>(static_cast<size_t>(length), maximum));
}

// The volume and subvolume of a name ("$VOL.SUBVOL"); empty when the name has none.
std::string volume_subvol(const std::string& name) {
  char piece[64];
  int16_t n = 0;
  if (FILENAME_DECOMPOSE_(name.data(), static_cast<int16_t>(name.size()), piece, sizeof piece, &n, 1,
                          FILENAME_DECOMPOSE_PREFIX) != FEOK)
    return "";
  return std::string(piece, static_cast<size_t>(std::max<int16_t>(n, 0)));
}

}  // namespace

// The limit of 47 matches the name buffer in UT_ANCESTOR_OTABLE; change both together.
void UT_SERVER_SET_ANCESTOR(const char* name, int16_t length) { g_ancestor = text(name, length, 47); }
void UT_SERVER_SET_DEBUG2(bool on) { g_debug2 = on; }
void UT_SERVER_SET_SYSTEM_LOCATION(const char* name, int16_t length) { g_system_location = text(name, length, 47); }

int16_t UT_ANCESTOR_OTABLE(int32_t data_opener) {
  char name[47];
  int16_t n = 0;
  if (!LB_OTABLE_OPENER_INFO2(data_opener, name, sizeof name, &n)) return 0;
  // The lengths must agree before memcmp, or a name that merely begins with the ancestor's would
  // match.
  if (g_ancestor.empty() || n != static_cast<int16_t>(g_ancestor.size())) return 0;
  return std::memcmp(name, g_ancestor.data(), static_cast<size_t>(n)) == 0 ? -1 : 0;
}

// Both conditions are needed for the abnormal end: a nonzero abend without DEBUG2 still takes the
// normal path.
void UT_STOP_PROGRAM(int16_t abend) {
  if (g_debug2 && abend != 0) {
    // No process pair here: the pair is this process alone.
    PROCESS_STOP_(nullptr, 2, 1);
    PROCESS_STOP_(nullptr, 0, 1);
  } else {
    // Must come before the stop calls, since nothing here runs after them.
    UT_STOP_REGISTERED_MEASUREMENTS();
    PROCESS_STOP_(nullptr, 2, 0);
    PROCESS_STOP_(nullptr, 0, 0);
  }
  std::abort();  // not reached: a stop of this process does not return
}

// Copies the struct but not the tables, which must stay valid as long as lookups are made.
void UT_INFO_PROCESS_SET_TABLES(const UT_INFO_PROCESS_TABLES& tables) { g_tables = tables; }

int16_t UT_INFO_PROCESS(int16_t cpu, int32_t pin, void** record) {
  if (record) *record = nullptr;
  if (g_tables.cpus == nullptr || g_tables.processes == nullptr || cpu < 0 || pin < 0) return 0;
  const void* info_cpu = LB_AMS_ADDRESS(*g_tables.cpus, cpu);
  if (info_cpu == nullptr) return 0;
  const AMS* processes = g_tables.processes(info_cpu);
  if (processes == nullptr) return 0;
  void* p = LB_AMS_ADDRESS(*processes, pin);
  if (p == nullptr) return 0;
  // The flags reader is optional; without it no record is held to be gone. A flag word of 0x1002
  // hides the record, 0x0002 does not.
  if (g_tables.flags && (g_tables.flags(p) & UT_INFO_PROCESS_GONE) != 0) return 0;
  // The caller gets the address found in the table, not a copy of the record.
  if (record) *record = p;
  return -1;
}

int16_t UT_IN_SYSNN(const char* name, int16_t length) {
  if (g_system_location.empty()) return 0;
  std::string a = volume_subvol(text(name, length, 256));
  // The location goes through the same reduction as the file name, so both are compared in the
  // same form.
  std::string b = volume_subvol(g_system_location);
  if (a.empty() || b.empty()) return 0;
  // FILENAME_COMPARE_ gives -1 for equal names; its other results, errors included, count as
  // different.
  return FILENAME_COMPARE_(a.data(), static_cast<int16_t>(a.size()), b.data(), static_cast<int16_t>(b.size())) == -1
             ? -1
             : 0;
}
