// The NSKCOM task of the Measure collector: it runs the NSKCOM utility with
// the collector process (qualifier #NSKCOM) as the utility's IN and OUT
// file, answers the utility's reads with the command "status swapfile *",
// keeps the output lines, parses the per-CPU swap figures into the
// NSKCOM_TABLE and publishes it as topic 2 when it changed.
//
// NSKCOM_TABLE (512 bytes, big-endian): a 32-byte row per CPU 0 to 15 of
// four int64 page counts: 0 allocated, 8 reserved peak, 16 reserved,
// 24 available (allocated less reserved).
//
// Messages reach the task as 170-byte blocks: 34 bytes receive information
// (int16 I/O type at 0: 1 write, 2 read, 3 write-read; the message tag at 4),
// int16 text length at 34 (at most 132), the text from 36. Only messages of
// the utility process this task created are taken; others are answered at
// once and logged.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "collect/col_sample.h"

constexpr int NSKCOM_BLOCK_LEN = 170;
constexpr int NSKCOM_LINE_MAX = 132;
constexpr const char* NSKCOM_COMMAND = "status swapfile *  ";  // 19 characters
constexpr const char* NSKCOM_PROGRAM = "$SYSTEM.SYSTEM.NSKCOM";
constexpr const char* NSKCOM_CONFIG_FILE = "$SYSTEM.SYSTEM.ZSYSCFG";
// The first wait before a utility that died is started again (15 s).
constexpr int32_t NSKCOM_RESTART_CS = 1500;

// Parses output lines into the table (set to zeros first).
void NSKCOM_PARSE(const std::vector<std::string>& lines, uint8_t table[NSKCOM_TABLE_LEN]);

// The 68-byte startup message of the utility: IN and OUT the collector's
// own process name with the qualifier #NSKCOM. 0 or the name error.
int16_t NSKCOM_STARTUP_MESSAGE(const char* own_process_name, int16_t length, const char* default_volsub16,
                               uint8_t out[68]);

struct NSKCOM_HOOKS {
  // Creates the utility process; returns 0 with its pid and name, or an error.
  std::function<int16_t(int32_t* pid, std::string* name)> create;
  // Writes the startup message to it (open, write, close); 0 or an error.
  std::function<int16_t(const std::string& name, const uint8_t* startup, int16_t length)> start;
  std::function<void(const std::string& name)> stop;
  // Answers a message by its tag with the data (nullptr: empty).
  std::function<void(int16_t tag, const char* data, int16_t length)> reply;
  // The next 170-byte block of the task's queue and its sender's pid; false
  // when the queue is closed or the utility has gone.
  std::function<bool(uint8_t block[NSKCOM_BLOCK_LEN], int32_t* sender_pid)> next;
  // Whether the utility has gone (it is then started again); none: a
  // false from next ends the task.
  std::function<bool()> utility_gone;
  std::function<void(int16_t topic, const uint8_t* data, int16_t length)> publish;
  std::function<void(int32_t cs)> wait;
  // The modification time of the system configuration file; false when it
  // cannot be had.
  std::function<bool(int64_t* time)> config_time;
  std::function<void(const char* text)> log;
};

struct NSKCOM_TASK {
  NSKCOM_HOOKS hooks;
  int32_t interval_cs = 6000;
  std::string own_name;         // this process's name ("$KAVM"), for the utility's IN and OUT
  std::string utility;          // the utility's process name, empty before the first start
  int32_t utility_pid = -1;
  int64_t config_time = 0;
  int16_t held_tag = -1;        // the held read of the utility
  std::vector<std::string> lines;
  uint8_t table[NSKCOM_TABLE_LEN];
  uint8_t published[NSKCOM_TABLE_LEN];
  int64_t ignored = 0;          // messages of other senders
};

void NSKCOM_INIT(NSKCOM_TASK& t);
// Publishes the table as topic 2 when it differs from the one published last.
bool NSKCOM_PUBLISH(NSKCOM_TASK& t);
// True when the configuration file's time changed since it was noted.
bool NSKCOM_FILE_TIME_CHANGED(NSKCOM_TASK& t);
// Stops a running utility (answering its held read) and starts a new one.
// 0, or the error that ends the task.
int16_t NSKCOM_START(NSKCOM_TASK& t);
// Reads the queue until the utility reads (types 2 and 3); the read is held.
// While collecting, written lines are kept; at the read the lines are
// parsed and published. false when the queue ended.
bool NSKCOM_AWAIT_READ(NSKCOM_TASK& t, bool collecting);
// Answers the held read with the command and forgets the lines.
void NSKCOM_ISSUE_COMMAND(NSKCOM_TASK& t);
// The whole task: returns when it ends (the utility could not be started
// at first, or the queue ended). A utility that dies is started again after
// 15 seconds, the wait doubling up to eight times that while new ones keep
// dying before they report.
void TASK_NSKCOM_RUN(NSKCOM_TASK& t);
