// kavo-probe event: gives an event to the collector $0 of the node and shows
// the line the event log got.
#include <cstdio>
#include <fstream>
#include <string>

#include "platform/base/bigendian.h"
#include "platform/ems/ems.h"
#include "platform/probe/probe.h"

namespace {

int cmd_event(const std::vector<std::string>& args) {
  if (args.empty()) {
    std::fprintf(stderr, "usage: kavo-probe event TEXT...\n");
    return 2;
  }
  std::string text;
  for (const auto& a : args) text += (text.empty() ? "" : " ") + a;
  if (text.size() > 1024) text.resize(1024);
  char buf[4024];
  SSID jqs = SSID_MAKE("JQS", 0, 0);
  SSID tandem = SSID_MAKE("TANDEM", 12, 0x4706);
  const char minus_one[2] = {'\xFF', '\xFF'};
  if (EMSINIT(buf, sizeof buf, jqs, 0, TKN_TEXT, nullptr, 0) != SPI_OK ||
      EMSADDTOKENS(buf, tandem, 0x0A020066, minus_one, 2) != SPI_OK ||
      EMSADDTOKENS(buf, tandem, TKN_TEXT, text.data(), static_cast<int16_t>(text.size())) != SPI_OK) {
    std::fprintf(stderr, "kavo-probe: cannot build the event\n");
    return 1;
  }
  char used[2];
  EMSGETTKN(buf, TKN_USED_LENGTH, used, 2);
  int16_t e = EMS_COLLECTOR_SEND(buf, be_get_u16(used, 0));
  if (e != 0) {
    std::fprintf(stderr, "kavo-probe: the collector refused the event: error %d\n", e);
    return 1;
  }
  std::ifstream in(EMS_LOG_PATH());
  std::string line, last;
  while (std::getline(in, line)) last = line;
  std::printf("%s\n%s\n", EMS_LOG_PATH().c_str(), last.c_str());
  return 0;
}

PROBE_COMMAND reg("event", "TEXT...           log an event through the collector $0", cmd_event);

}  // namespace
