// The reply blocks of the entity requests, by request code: how long a
// request the client sends, its parameters, and the reply block's length and
// resend length. The unit test of the handlers and the test of the whole
// family over TCP check the same table.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct REQ_BLOCK_CASE {
  int16_t code;
  int request_length;  // the request's bytes, its '<' included
  std::string params;  // from offset 200
  int block, n;        // reply block length and resend length
};

// Answered with a block of their own (flags "02 TF", '<' last).
inline const std::vector<REQ_BLOCK_CASE>& REQ_BLOCK_CASES() {
  static const std::vector<REQ_BLOCK_CASE> cases = {
      {201, 241, "", 786, 240},     {202, 243, "01", 1986, 242},   {204, 247, "FF0100", 8290, 246},
      {205, 241, "", 21706, 240},   {207, 241, "", 4362, 240},     {208, 241, "", 416, 240},
      {209, 243, "02", 316, 242},   {213, 243, "00", 17226, 242},  {215, 241, "", 396, 240},
      {328, 314, "", 1610, 250},    {330, 306, "03", 9426, 242},   {381, 248, "FF0100", 22214, 247},
      {326, 294, "9", 294, 201},  // a selector that names no list: the ending reply
  };
  return cases;
}

// The process requests: 249 in the main process, 217, 203 and 212 in a
// general server (their parameters name a process: none here).
inline const std::vector<REQ_BLOCK_CASE>& REQ_PROCESS_BLOCK_CASES() {
  static const std::vector<REQ_BLOCK_CASE> cases = {
      {249, 249, "", 518, 248}, {217, 410, "", 2310, 409}, {203, 259, "", 8976, 258}, {212, 259, "", 4306, 258}};
  return cases;
}

// The measurement-window requests (general server): the name list at 200,
// the sort code at 400, 40 bytes echoed.
inline const std::vector<REQ_BLOCK_CASE>& REQ_MWINDOW_BLOCK_CASES() {
  static const std::vector<REQ_BLOCK_CASE> cases = {
      {216, 443, "", 20636, 442}, {214, 443, "", 16486, 442}, {210, 443, "", 16886, 442}};
  return cases;
}

// The requests that run in a general server for a logged-on user.
inline const std::vector<REQ_BLOCK_CASE>& REQ_LOGON_BLOCK_CASES() {
  static const std::vector<REQ_BLOCK_CASE> cases = {{240, 561, "", 582, 560}, {265, 300, "", 562, 560}};
  return cases;
}

// The spooler requests (general server): the status requests with "*" for
// supervisor and object (their first block), and the commands for a
// logged-on user (their one block). The params are the fields from 200; a
// request is N + 1 bytes, its '<' last. 230's block is variable (its
// closing block 301 bytes, REQ_SPOOL_DISP_LARGEST at most).
inline const std::vector<REQ_BLOCK_CASE>& REQ_SPOOL_BLOCK_CASES() {
  static const std::vector<REQ_BLOCK_CASE> cases = {
      {224, 249, "*", 352, 248},          {225, 257, "*       *", 454, 256}, {226, 296, "*       *", 492, 295},
      {227, 303, "*       *", 636, 302},  {228, 266, "*       *", 376, 265}, {229, 257, "*       *", 374, 256},
      {231, 677, "$SPLS   00001", 678, 676}, {232, 558, "$SPLS   $LP1", 560, 557},
      {233, 519, "$SPLS   $SPRT", 520, 518}, {234, 519, "$SPLS   $S", 520, 518},
      {239, 644, "$SPLS   00001 SUPER.SUPER", 754, 643},
  };
  return cases;
}

// The history requests that read a database (queued, no logon): the first
// reply block of a read from the oldest data of HST01DB, forward, every CPU
// or CPU 0. The params are the fields from offset 200 up to the '<'.
inline const std::vector<REQ_BLOCK_CASE>& REQ_HISTORY_BLOCK_CASES() {
  static const std::string oldest = "20000000000000000000";
  static const std::vector<REQ_BLOCK_CASE> cases = {
      {243, 300, oldest + "2 100002" + "0" + std::string(70, ' '), 422, 300},
      {244, 262, oldest + "21" + std::string(39, ' '), 366, 262},
      {245, 264, oldest + "21* " + std::string(39, ' '), 696, 264},
      {246, 287, oldest + "F21" + std::string(20, ' ') + "* FF" + std::string(39, ' '), 820, 287},
      {327, 274, "* " + std::string(49, ' ') + oldest + "21", 1610, 250},
      {329, 266, "* " + std::string(41, ' ') + oldest + "21", 9426, 242},
  };
  return cases;
}

// File view (306) and alter (307) for a logged-on user, the status page
// (247) and the test request (382). 306's block is 259 + n bytes raised to
// even, with no '<' after its data: the length here is its bare last block.
inline const std::vector<REQ_BLOCK_CASE>& REQ_FILE_PAGE_BLOCK_CASES() {
  static const std::vector<REQ_BLOCK_CASE> cases = {
      {306, 248, "", 259, 200}, {307, 723, "", 724, 722}, {247, 344, "$KAVO", 1768, 343}, {382, 201, "", 246, 200}};
  return cases;
}

// The Expand information replies (queued, standing requests of the data
// distribution): a bare 240-byte header, blocks with no end mark.
inline const std::vector<REQ_BLOCK_CASE>& REQ_EXPAND_BLOCK_CASES() {
  static const std::vector<REQ_BLOCK_CASE> cases = {
      {340, 240, "", 314, 240},  {341, 240, "", 370, 240},  {342, 240, "", 532, 240},  {343, 240, "", 518, 240},
      {344, 240, "", 1298, 240}, {345, 240, "", 514, 240},  {346, 240, "", 456, 240},  {347, 240, "", 802, 240},
      {348, 240, "", 344, 240},  {349, 240, "", 2258, 240}, {350, 240, "", 1472, 240}, {351, 240, "", 1472, 240},
      {352, 240, "", 1472, 240}, {353, 240, "", 1472, 240}, {354, 240, "", 1472, 240}, {356, 240, "", 1472, 240},
      {357, 240, "", 1472, 240}, {358, 240, "", 1472, 240}, {359, 240, "", 1472, 240}, {360, 240, "", 1472, 240},
      {361, 240, "", 454, 240},  {362, 240, "", 1472, 240}};
  return cases;
}

// SQL/MP catalog browsing (general server): the catalog pattern at 200, the
// object pattern at 247 (316: the selector at 247, the pattern at 248); 308
// and 314 have no parameters. Every block of a reply has the code's length.
inline const std::vector<REQ_BLOCK_CASE>& REQ_SQLMP_BLOCK_CASES() {
  static const std::string all = std::string("$*.*") + std::string(43, ' ') + "$*.*.*";
  static const std::vector<REQ_BLOCK_CASE> cases = {
      {308, 201, "", 402, 200},      {309, 295, all, 406, 200},     {310, 295, all, 388, 200},
      {311, 295, all, 518, 200},     {312, 295, all, 3362, 200},    {313, 295, all, 432, 200},
      {314, 201, "", 248, 200},      {315, 295, all, 436, 200},
      {316, 296, std::string("$*.*") + std::string(43, ' ') + "0$*.*.*", 394, 200},
  };
  return cases;
}

// The old header: reply length and reply code of requests 1, 2, 9 and 17.
struct REQ_OLD_CASE {
  int16_t code;
  int length;
  const char* reply_code;
};
inline const std::vector<REQ_OLD_CASE>& REQ_OLD_CASES() {
  static const std::vector<REQ_OLD_CASE> cases = {
      {1, 424, "000002"}, {2, 424, "000002"}, {9, 424, "000002"}, {17, 200, "000017"}};
  return cases;
}

// Answered with an error: the history enumerations with history off (in a
// block of their own length).
struct REQ_ERROR_CASE {
  int16_t code;
  const char* error;
  int block, n;
};
inline const std::vector<REQ_ERROR_CASE>& REQ_ERROR_CASES() {
  static const std::vector<REQ_ERROR_CASE> cases = {{241, "Feature not available - history", 314, 240},
                                                    {242, "Feature not available - history", 346, 240}};
  return cases;
}

// The Measure entity requests of a general server: their first reply is a
// status-only block (row flag "F" at 281) of the code's length. The
// parameters: window class "3", all records "F", then the selection: the
// disks "$*", the files of $DATA.APP for 321 to 323, the server process
// $KAVO's statements for 324; 325 has no "*primary " (202), all records
// "F" (203) and its selection "$*" at 223 (its own measurement).
inline const std::vector<REQ_BLOCK_CASE>& REQ_MEASURE_BLOCK_CASES() {
  static const std::vector<REQ_BLOCK_CASE> cases = {
      {320, 646, " 3F$*", 3924, 200},
      {321, 646, " 3F$DATA.APP.*", 2274, 200},
      {322, 646, " 3F$DATA.APP.*", 1984, 200},
      {323, 646, " 3F$DATA.APP.*", 3542, 200},
      {324, 646, " 3F$KAVO", 2162, 200},
      {325, 666, " 3FF" + std::string(19, ' ') + "$*", 3784, 200}};
  return cases;
}
