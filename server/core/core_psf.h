// Publish and subscribe between the server's processes. Every process runs
// a master, a publish task and a subscribe task; the master of the main
// process is the broker. Messages (big-endian):
//   1010 publication: 0 44, 2 1010, 4 int16 total length (data + 14), 6 0,
//        8 int32 topic, 12 int16 data length (0 to 10000), 14 the data
//   1011 registration of a publisher, 1012 subscription: 72 bytes,
//        0 44, 2 code, 8 int32 topic
//   1013 a subscriber came, 1014 a subscriber went: 72 bytes, 0 44, 2 code,
//        8 int32 topic, 12 int16 name length, 14 48 bytes the subscriber's
//        link name ("$NAME.#KAVO")
#pragma once

#include <cstdint>

#include "core/core_receive.h"

constexpr int32_t PSF_MAX_DATA = 10000;
constexpr int32_t PSF_HEADER = 14;
constexpr int32_t PSF_MSG_LEN = 72;
// Time limit of a send to another process, centiseconds.
constexpr int32_t PSF_SEND_LIMIT_CS = 3000;

extern int16_t PSF_MASTER_QUEUE, PSF_PUBLISH_QUEUE, PSF_SUBSCRIBE_QUEUE;

void TASK_PSF_MASTER();
void TASK_PSF_PUBLISH();
void TASK_PSF_SUBSCRIBE();

// Publishes a value (cut to 10000 bytes); never waits.
void PSF_PUBLISH(int32_t topic, const char* data, int16_t length);
// Waits until the topic has a value in this process; the address stays
// valid for the process's life and the value is updated in place (a block
// of the largest size, so it never moves).
void PSF_SUBSCRIBE(int32_t topic, const char** value, int16_t* length = nullptr);

// Offered every message by the receive tasks: -1 when it took the message.
int16_t PSF_COMMON_MESSAGE(CORE_MSG& m);

// Counters (status pages and tests).
struct PSF_COUNTERS {
  int64_t published, sent, send_failures, received, notifications_sent, notifications_held;
};
const PSF_COUNTERS* PSF_STATS();
