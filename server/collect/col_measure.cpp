#include "collect/col_measure.h"

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "platform/base/bigendian.h"
#include "platform/io/fileio.h"
#include "platform/measure/meas.h"
#include "platform/names/names.h"
#include "platform/proc/proc.h"
#include "platform/time/time.h"
#include "util/ut_measure.h"

namespace {

struct CTL {
  char area[200];
  CTL() { std::memset(area, 0xFF, sizeof area); }
};

std::set<std::string>& registered() {
  static std::set<std::string> r;
  return r;
}

bool internal_name(const char* name, uint8_t out[24]) {
  char full[64];
  int16_t fl = 0;
  if (FILENAME_RESOLVE_(name, static_cast<int16_t>(std::strlen(name)), full, sizeof full, &fl) != 0) return false;
  return FILENAME_TO_OLDFILENAME_(full, fl, out) == 0;
}

int16_t start(const UT_MEAS_CBLIST& list, const char* data_file, int16_t& meas_filenum, int16_t& id,
              uint8_t internal[24]) {
  CTL ctl;
  meas_filenum = -1;
  id = -1;
  if (!internal_name(data_file, internal)) return MEAS_E_BADPARAM;
  UT_STOP_MEASUREMENT(internal);
  int16_t e = MEASOPEN(data_file, static_cast<int16_t>(std::strlen(data_file)), &meas_filenum);
  if (e != 0) return e;
  std::vector<uint8_t> buf(UT_MEAS_BLOCK_MAX);
  if (UT_VMEAS_CB_CONSTRUCT(list, -1, buf.data(), static_cast<int32_t>(buf.size())) <= 0) {
    MEASCLOSE(meas_filenum);
    return MEAS_E_BADFORMAT;
  }
  e = MEASCONFIGURE(ctl.area, meas_filenum, &id, reinterpret_cast<const char*>(buf.data()));
  if (e == 0) e = MEASCONTROL(ctl.area, id, CONVERTTIMESTAMP(JULIANTIMESTAMP(0), 0));
  if (e != 0) {
    MEASCLOSE(meas_filenum);
    UT_STOP_MEASUREMENT(internal);
  }
  return e;
}

}  // namespace

MEASURE_VERSION_INFO& MEASURE_VERSION_INFO_RECORD() {
  static MEASURE_VERSION_INFO v;
  return v;
}

int16_t MEASURE_VERSION_INFO_INIT(const char* data_file, const std::function<void(int32_t cs)>& wait) {
  MEASURE_VERSION_INFO& v = MEASURE_VERSION_INFO_RECORD();
  if (v.valid == -1) return -1;
  int16_t handle[10], cpu = 0;
  int32_t pid = 0;
  PROCESSHANDLE_GETMINE_(handle);
  PROCESSHANDLE_DECOMPOSE_(handle, &cpu, &pid);
  int16_t pin = static_cast<int16_t>(pid > 65534 ? 65535 : pid);
  UT_MEAS_CBLIST list;
  UT_VMEAS_CB_INIT(list);
  UT_MEAS_DESCRIBE d;
  d.cpu = &cpu;
  d.pin = &pin;
  UT_VMEAS_CB_DESCRIBE(list, 2, d);
  int16_t fn = -1, id = -1;
  uint8_t internal[24];
  if (start(list, data_file, fn, id, internal) != 0) return 0;
  if (wait) wait(500); else DELAY(500);
  CTL ctl;
  MEASCONTROL(ctl.area, id, -1, CONVERTTIMESTAMP(JULIANTIMESTAMP(0), 0));
  MEASCLOSE(fn);
  char version[2] = {};
  int16_t count = 0;
  int16_t e = MEASGETVERSION(data_file, static_cast<int16_t>(std::strlen(data_file)), version, v.lengths, &count);
  UT_STOP_MEASUREMENT(internal);
  if (e != 0) return 0;
  v.letter = version[0];
  v.number = static_cast<uint8_t>(version[1]);
  v.count = count;
  v.valid = -1;
  UT_VMEAS_SET_VERSION(v.letter, v.number);
  return -1;
}

int16_t MEASURE_VERSION_INFO_GET(uint8_t out[MEASURE_VERSION_INFO_LEN]) {
  MEASURE_VERSION_INFO& v = MEASURE_VERSION_INFO_RECORD();
  if (v.valid != -1 && MEASURE_VERSION_INFO_INIT() != -1) return 0;
  std::memset(out, 0, MEASURE_VERSION_INFO_LEN);
  be_put_i16(out, 0, v.valid);
  out[2] = static_cast<uint8_t>(v.letter);
  out[3] = v.number;
  be_put_i16(out, 4, v.count);
  for (int i = 0; i < 200; ++i) be_put_i16(out, 8 + 2 * i, v.lengths[i]);
  return -1;
}

int16_t MEASURE_VERSION_INFO_GET_LENGTH(int16_t type, int16_t& length) {
  length = 0;
  MEASURE_VERSION_INFO& v = MEASURE_VERSION_INFO_RECORD();
  if (v.valid != -1 && MEASURE_VERSION_INFO_INIT() != -1) return 0;
  int16_t index = 0;
  if (UT_VMEAS_CTMC_CHECK(type, index) != -1 || index < 0 || index >= 200) return 0;
  length = v.lengths[index];
  return length > 0 ? -1 : 0;
}

void MEASUREMENT_REGISTER(const uint8_t data_file[24], int16_t meas_filenum, int16_t) {
  std::string key(reinterpret_cast<const char*>(data_file), 24);
  if (!registered().insert(key).second) return;
  UT_MEAS_REGISTER(meas_filenum, data_file);
}

int16_t MEASUREMENT_START_MST(int16_t& measurement_id, const char* data_file) {
  UT_MEAS_CBLIST list;
  UT_VMEAS_CB_INIT(list);
  for (int16_t type : {1, 21, 15, 14, 2, 22, 10}) UT_VMEAS_CB_DESCRIBE(list, type, UT_MEAS_DESCRIBE{});
  int16_t fn = -1;
  uint8_t internal[24];
  int16_t e = start(list, data_file, fn, measurement_id, internal);
  UT_VMEAS_CB_RELEASE(list);
  if (e != 0) return e;
  MEASCLOSE(fn);
  MEASUREMENT_REGISTER(internal, -1, -1);
  return 0;
}

void TASK_COLLECTOR_MST_RUN(COLLECTOR_MST& m) {
  auto wait = [&](int32_t cs) {
    if (m.hooks.wait) m.hooks.wait(cs); else DELAY(cs);
  };
  auto publish = [&] {
    if (m.hooks.publish) m.hooks.publish(1, m.topic, 4);
  };
  bool retried = false;
  int16_t id = -1;
  while (MEASUREMENT_START_MST(id, m.data_file.c_str()) != 0) {
    retried = true;
    be_put_i16(m.topic, 0, -1);
    publish();
    wait(500);
  }
  m.measurement_id = id;
  be_put_i16(m.topic, 2, id);
  wait(1000);
  be_put_i16(m.topic, 0, 0);
  publish();
  if (!retried && m.hooks.topic) {
    const uint8_t* back = m.hooks.topic(1);
    if (back == nullptr || std::memcmp(back, m.topic, 4) != 0) {
      if (m.hooks.end) m.hooks.end(true, 0);
      return;
    }
  }
  CTL ctl;
  uint8_t desc[UT_MEAS_ONE_ENTITY_MAX];
  UT_VMEAS_CB_DESCRIBE_Q2(1, desc, sizeof desc, UT_MEAS_DESCRIBE{});
  std::vector<char> buf(2340);
  while (m.max_reads < 0 || m.reads < m.max_reads) {
    int32_t got = 0;
    int16_t e = MEASREADACTIVE(ctl.area, id, reinterpret_cast<const char*>(desc), buf.data(),
                               static_cast<int32_t>(buf.size()), &got);
    ++m.reads;
    if (e != 0) {
      if (m.hooks.end) m.hooks.end(false, e);
      return;
    }
    wait(6000);
  }
}
