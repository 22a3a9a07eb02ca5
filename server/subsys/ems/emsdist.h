// EMSDIST: the node's event distributor, one process per consumer. It
// answers the four commands of its consumer (add collector, add filter, set
// start time, get event; emsdist_protocol.h) on the events of one log:
//   the collector $0 (or \NODE.$0)  the node's event log <node>/ems/collector.log
//   a disk file of the node's volumes  an alternate log in the same line format
// Nothing else is a collector. The log is followed with inotify from the
// start time on; a filter (a disk file of the node's volumes in the rule
// format below) passes the events the consumer wants.
//
// Filter files: one rule a line, "#" starts a comment, words are not case
// sensitive:
//   INCLUDE|EXCLUDE [SUBSYSTEM owner[.number]] [EVENT n[-m]] [EMPHASIS|NOEMPHASIS]
//                   [ACTION|NOACTION] [TEXT word]...
// A rule matches an event when every condition it has holds (TEXT: the word
// is in the event's text, case-blind). The first rule that matches decides;
// an event no rule matches passes only when the filter has no INCLUDE rule.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/ems/ems.h"

struct EMSDIST_RULE {
  bool include = true;
  std::string owner;      // empty: any
  int32_t number = -1;    // subsystem number, -1 any
  int32_t first = -1, last = -1;  // event numbers, -1 any
  int8_t emphasis = -1;   // -1 any, 0 not emphasised, 1 emphasised
  int8_t action = -1;
  std::vector<std::string> words;  // upper case
};

// Reads rules; false with the line number and what is wrong in *error.
bool EMSDIST_FILTER_PARSE(const std::string& text, std::vector<EMSDIST_RULE>& rules, std::string* error);
bool EMSDIST_FILTER_PASS(const std::vector<EMSDIST_RULE>& rules, const std::string& event);

// The log of a collector or log name: 0 with the path, or EMSDIST_BAD_NAME.
int16_t EMSDIST_LOG_OF(const std::string& name, std::string& path);

struct EMSDIST_STATE {
  EMS_LOG_READER reader;
  bool collector = false;
  int64_t start_time = 0;  // GMT Julian; events generated before it are passed over
  bool filtered = false;
  std::vector<EMSDIST_RULE> rules;
};
void EMSDIST_CLOSE(EMSDIST_STATE& state);

// Answers one command in place: the reply's length (at most reply_max). A
// get event that may wait blocks the process up to its limit.
int32_t EMSDIST_ANSWER(EMSDIST_STATE& state, char* buffer, int32_t length, int32_t reply_max);
