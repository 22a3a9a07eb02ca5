// kavo-probe event: gives an event to the collector $0 of the node and shows
// the line the event log got.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "platform/base/bigendian.h"
#include "platform/ems/ems.h"
#include "platform/probe/probe.h"

namespace {

// Builds an event from the command line, sends it to the collector and prints the log's path and
// last line. Options are read first, the remaining words become the text, and tokens are added to
// one buffer that EMSINIT must have set up before. The exit code is 2 for missing text and 1 when
// building or sending fails.
int cmd_event(const std::vector<std::string>& args) {
  bool emphasis = false, action = false;
  std::string owner = "JQS";
  int number = 0;
  size_t i = 0;
  // Options end at the first word that is not a known one. An unknown "--x", or "--ssid" with
  // nothing after it, is therefore taken as the start of the text.
  for (; i < args.size() && args[i].rfind("--", 0) == 0; ++i) {
    if (args[i] == "--emphasis") {
      emphasis = true;
    } else if (args[i] == "--action") {
      action = true;
    } else if (args[i] == "--ssid" && i + 1 < args.size()) {
      std::string v = args[++i];
      size_t dot = v.find('.');
      // "ABC.12" gives owner ABC and number 12. Without a dot the whole word is the owner and the
      // number is 0.
      owner = v.substr(0, dot);
      number = dot == std::string::npos ? 0 : std::atoi(v.c_str() + dot + 1);
    } else {
      break;
    }
  }
  if (i >= args.size()) {
    std::fprintf(stderr, "usage: kavo-probe event [--emphasis] [--action] [--ssid OWNER.NUMBER] TEXT...\n");
    return 2;
  }
  std::string text;
  for (; i < args.size(); ++i) text += (text.empty() ? "" : " ") + args[i];
  if (text.size() > 1024) text.resize(1024);
  char buf[4024];
  SSID own = SSID_MAKE(owner.c_str(), static_cast<int16_t>(number), 0);
  SSID tandem = SSID_MAKE("TANDEM", 12, 0x4706);
  // Token values are passed as raw bytes, high byte first: FF FF is -1 and 00 01 is 1 as 16-bit
  // numbers.
  const char minus_one[2] = {'\xFF', '\xFF'};
  const char one[2] = {0, 1};
  // The || chain stops at the first call that fails, so no token is added to a buffer that could
  // not be prepared.
  if (EMSINIT(buf, sizeof buf, own, 0, TKN_TEXT, nullptr, 0) != SPI_OK ||
      (emphasis && EMSADDTOKENS(buf, tandem, EMS_TKN_EMPHASIS, minus_one, 2) != SPI_OK) ||
      (action && (EMSADDTOKENS(buf, tandem, EMS_TKN_ACTION_NEEDED, minus_one, 2) != SPI_OK ||
                  EMSADDTOKENS(buf, tandem, EMS_TKN_ACTION_ID, one, 2) != SPI_OK)) ||
      EMSADDTOKENS(buf, tandem, TKN_TEXT, text.data(), static_cast<int16_t>(text.size())) != SPI_OK) {
    std::fprintf(stderr, "kavo-probe: cannot build the event\n");
    return 1;
  }
  char used[2];
  EMSGETTKN(buf, TKN_USED_LENGTH, used, 2);
  // The length sent is the one the buffer itself records, not the 4024 bytes of the array.
  int16_t e = EMS_COLLECTOR_SEND(buf, be_get_u16(used, 0));
  if (e != 0) {
    std::fprintf(stderr, "kavo-probe: the collector refused the event: error %d\n", e);
    return 1;
  }
  // Shows the last line of the log, which is another event if one was written in between.
  std::ifstream in(EMS_LOG_PATH());
  std::string line, last;
  while (std::getline(in, line)) last = line;
  std::printf("%s\n%s\n", EMS_LOG_PATH().c_str(), last.c_str());
  return 0;
}

PROBE_COMMAND reg("event", "[--emphasis] [--action] [--ssid OWNER.NUMBER] TEXT...   log an event through the collector $0",
                  cmd_event);

}  // namespace
