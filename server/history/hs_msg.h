// Message 1008 (KAVO_MSG_REC_HIST): one entity history record behind a
// 24-byte header, as an entry of the collectors' message blocks (entry type
// 1008) or written straight to the batching task's queue (the TMF task).
//
//   0 int16 44        2 int16 1008     4..15 zero
//   16 int16 CPU of the sender          18 int16 record kind
//   20..23 zero       24 the record: packed, or an unpacked raw copy of a
//                        newly seen process (rec_flags 0x8000)
//
// Entry lengths: rec_length + 24 for CPU, OSS CPU and name-server records,
// always 296 for process records, 56 for the system record. The receiver
// takes the record's own rec_length as its size.
#pragma once

#include <cstdint>

#include "util/ut_msgblock.h"

constexpr int16_t KAVO_MSG_REC_HIST_CODE = 1008;
constexpr int HM_HEADER = 24;
constexpr int HM_CPU = 16;
constexpr int HM_KIND = 18;
constexpr int HM_PROCESS_LENGTH = 296;   // 24 + 272
constexpr int HM_SYSTEM_LENGTH = 56;     // 24 + 32
constexpr int HM_MAX_LENGTH = HM_HEADER + 1322;  // an OSS CPU record at worst

// The sender's CPU written into the header (LB_MYCPU() unless set).
void HISTORY_SET_MESSAGE_CPU(int16_t cpu);

void KAVO_MSG_REC_HIST_PROCESS_INIT(uint8_t* message);
void KAVO_MSG_REC_HIST_SYSTEM_INIT(uint8_t* message);

// Packs the running record behind a 1008 header, clears the given part of
// the running record and loads the message into the block (length rec_length
// + 24). -1 loaded, 0 refused by the block.
int16_t KAVO_COLLECTOR_HISTORY_ADD(int16_t kind, uint8_t* running, int16_t clear_offset, int16_t clear_length,
                                   MSG_BLOCK& block);
// mode 0: end of interval (no message for an idle process that neither
// started nor stopped; the record is cleared from 22 either way); mode -1:
// the raw copy of a newly seen process (the running record is untouched).
// -1 when a message was loaded.
int16_t KAVO_COLLECTOR_HISTORY_AP(uint8_t* running, int16_t mode, MSG_BLOCK& block);
// Packs the system record into a message prepared by
// KAVO_MSG_REC_HIST_SYSTEM_INIT (HM_SYSTEM_LENGTH bytes) and clears its
// 20 bytes from offset 10. Sending is the caller's.
void KAVO_COLLECTOR_HISTORY_AS(uint8_t* message, uint8_t* running);
