// Inside the measure area: specs of a configuration, the entity sources and
// the data file's blocks.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/measure/meas_layout.h"

// One entity record of a configuration or selection.
struct MEAS_SPEC {
  int16_t table_index = 0;
  bool exclude = false;
  std::vector<uint8_t> rec;  // the record as given (type and length words included)
};

// Parses a configuration buffer (with header and trailer) or a bare
// selection (len bytes; -1: up to a zero or bad type word). Returns 0 or
// MEAS_E_BADFORMAT.
int16_t MEAS_PARSE_CONFIG(const uint8_t* buf, int32_t len, std::vector<MEAS_SPEC>& out);
int16_t MEAS_PARSE_SELECTION(const uint8_t* buf, int32_t len, std::vector<MEAS_SPEC>& out);
// True when the counter record (of its layout) is selected by the specs:
// at least one including spec of its table index matches and no excluding one.
bool MEAS_SELECTED(const std::vector<MEAS_SPEC>& specs, const MEAS_LAYOUT* l, const uint8_t* rec);
// The one CPU the specs of a layout can select (a single including spec that
// names a CPU), else -1.
int16_t MEAS_WANTED_CPU(const std::vector<MEAS_SPEC>& specs, const MEAS_LAYOUT* l);
// The processes and the file a selection can name at most: a read of the
// host's process or file records for it need look at no others. pins empty:
// any process; file_number -1: any file of them.
struct MEAS_SCOPE {
  std::vector<int32_t> pins;
  int16_t file_number = -1;
  // The files named whole (24-byte internal names) by opens of any process
  // (type 5): a read of the host's opens need build the records of their
  // descriptors only. Empty when a spec may select any file.
  std::vector<std::string> file_names;
  // Code-range samples (PROCESSH): per process the CPU it was named in and
  // the range words of its configuration that count user code and system
  // code (-1: none of that class).
  struct CODE_RANGES {
    int16_t cpu = -1;
    int32_t pin = -1;
    int32_t user_word = -1, system_word = -1;
  };
  std::vector<CODE_RANGES> code_ranges;
};
MEAS_SCOPE MEAS_WANTED_SCOPE(const std::vector<MEAS_SPEC>& specs, const MEAS_LAYOUT* l);
// The layout of a table index in the running version, nullptr when none.
const MEAS_LAYOUT* MEAS_LAYOUT_OF_INDEX(int16_t table_index);

// The version: letter and number; true for the layout that has 29 slots.
void MEAS_VERSION(char& letter, int& number);
bool MEAS_VERSION_G0617();

// Builds the records of every entity of a layout at one sample instant.
// node_us is the node time the figures are for (GMT, microseconds since
// 1970); real figures are read now.
struct MEAS_SAMPLE_TIME {
  int64_t node_us = 0;
  int64_t real_us = 0;
};
// start_node_us is the measurement's start: simulated counters count from
// it. only_cpu >= 0 builds only that CPU's records where the layout has one;
// a scope, only the records of its processes and file (real figures).
void MEAS_COLLECT(const MEAS_LAYOUT* l, const MEAS_SAMPLE_TIME& t, int64_t start_node_us,
                  std::vector<std::vector<uint8_t>>& out, int16_t only_cpu = -1, const MEAS_SCOPE* scope = nullptr);
// Whether the layout's figures come from the real backend.
bool MEAS_LAYOUT_REAL(const MEAS_LAYOUT* l);

// Key bytes identifying the entity of a record (for matching samples).
std::string MEAS_ENTITY_KEY(const MEAS_LAYOUT* l, const uint8_t* rec);

// Simulated backend: makes the records of every rate-file entity of the
// layout. since_start_us is the time since the measurement started (counters
// are rate x that time).
// only_cpu >= 0: a reader that takes only that CPU's record (MEAS_WANTED_CPU)
// gets no record of a line that names another CPU.
void MEAS_SIM_ENTITIES(const MEAS_LAYOUT* l, int64_t since_start_us, std::vector<std::vector<uint8_t>>& out,
                       int16_t only_cpu = -1);
// Fills the fields whose source is simulated (or all with all_fields) of a
// record whose identity is set, from the first matching rate-file line;
// with named_only only a line that names the record by at least one
// identity value matches. false when no line matched.
bool MEAS_SIM_FILL(const MEAS_LAYOUT* l, int64_t since_start_us, uint8_t* rec, bool all_fields,
                   bool named_only = false);
// Fills a host record of a node file (its FILE_NAME set) from the first
// rate-file line of the layout whose FILE_NAME pattern ("$DATA.HIST.*")
// matches the file: its counters and gauges (the line's rates scaled by a
// factor of 50 to 150 % fixed by the file and its opener), the identity
// values and texts the line gives, and a control block number (FCB, OCB)
// fixed the same way unless the line gives one. false when none matched.
bool MEAS_SIM_FILL_BY_NAME(const MEAS_LAYOUT* l, int64_t since_start_us, uint8_t* rec);
void MEAS_SIM_RELOAD();
// True when a rate-file line of the layout names the process by its CPU and
// PIN: its records are the rate file's, not the host's.
bool MEAS_SIM_NAMES_PROCESS(const MEAS_LAYOUT* l, int16_t cpu, int32_t pin);

// Real backend: the records of every entity of a real layout (identity and
// the real fields); false when the host lacks the source altogether.
bool MEAS_REAL_ENTITIES(const MEAS_LAYOUT* l, std::vector<std::vector<uint8_t>>& out, int16_t only_cpu = -1,
                        const MEAS_SCOPE* scope = nullptr);
// Real backend: the DISK_OPEN (6) and DISK_FILE (20) records of the node's
// files that processes of the host hold open (meas_real_disk.cpp): what
// Linux has of them, control block -1 and no disk-process counters.
bool MEAS_REAL_DISK_FILES(const MEAS_LAYOUT* l, std::vector<std::vector<uint8_t>>& out);
// Real backend: of a reading's open records (entity type 5), which are
// descriptors of one open file of the host (inherited by a fork, or
// duplicated), which share its one position: same_as[i] is the index of the
// first record of record i's open file when that is another record, else -1.
void MEAS_REAL_SHARED_OPENS(const MEAS_LAYOUT* l, const std::vector<std::vector<uint8_t>>& recs,
                            std::vector<int32_t>& same_as);
// The host's opens this process has read in full (one record built per
// descriptor looked at).
int64_t MEAS_REAL_OPENS_READ();
// The logical CPU count (min(online cores, 16)).
int MEAS_CPU_COUNT();

// Writes an integer of the field's width.
void MEAS_PUT(uint8_t* rec, const MEAS_FIELD& f, int64_t v);
int64_t MEAS_GET(const uint8_t* rec, const MEAS_FIELD& f);
