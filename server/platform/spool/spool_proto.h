// The messages between the spooler's callers and its processes (inside the
// platform). Big-endian.
//
// Request: 0 op, 2 the user named (PLAT_SPOOL_SET_USER; -1 none), 4 a, 6 b,
// 8 c (int32), 12 d (int32), data from 16.
// Reply: 0 the error (0 or a spooler error), data from 2.
//
//   op              a        b       c          d     data in / data out
//   1 STATUS        command  scan                      512 buffer / 512 buffer
//   2 COMMAND       kind     command parameter  job   32 object, 80 text /
//   3 REQUEST                                   job   / 256 request buffer
//   4 READ                            offset hi  job   offset lo in c..d? see below
//   5 START         page sz  flags   owner      copies 16 location, 16 form, 16 report / int32 job
//   6 WRITE         length                      job   the line
//   7 CONTROL       op       param              job
//   8 SETMODE       function p1      p2         job
//   9 END                                       job
// READ: c the offset (int32; a job is far smaller than 2 GB), d the job;
// out: int32 the next offset, then the record (empty data and error 5120
// at the end).
#pragma once

#include <cstdint>

enum : int16_t {
  SPOOL_OP_STATUS = 1,
  SPOOL_OP_COMMAND = 2,
  SPOOL_OP_REQUEST = 3,
  SPOOL_OP_READ = 4,
  SPOOL_OP_START = 5,
  SPOOL_OP_WRITE = 6,
  SPOOL_OP_CONTROL = 7,
  SPOOL_OP_SETMODE = 8,
  SPOOL_OP_END = 9,
};
constexpr int SPOOL_MSG_HDR = 16;
constexpr int SPOOL_REPLY_HDR = 2;
constexpr int SPOOL_MSG_MAX = 2048;
constexpr int SPOOL_LINE_MAX = 1024;  // longest record of a job
