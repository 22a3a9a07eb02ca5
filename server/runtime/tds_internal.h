// The task runtime's process-wide state, shared by its source files.
#pragma once

#include <string>
#include <vector>

#include "runtime/tds.h"

struct TDS_RESOURCE {
  int32_t owner;
  std::string name;
  struct WAITER {
    int32_t task;
    int16_t queue;
    int32_t tag;
  };
  std::deque<WAITER> waiters;
};

struct TDS_GLOBALS {
  int64_t start_time = 0;
  std::vector<TCB*> ready;  // the ready list: the back is its head
  TCB* current = nullptr;
  std::vector<TCB*> tasks;
  std::vector<FCB*> files;
  std::vector<ITASK*> queues;
  std::vector<TDS_RESOURCE*> resources;
  PLAT_TASK_CONTEXT dispatcher_ctx;
  int64_t switches = 0;
  // $RECEIVE settings
  int32_t recv_buffer = 0;
  int16_t recv_depth = 1;
  int32_t recv_block = 0;
  int16_t recv_queue = -1;
  // server-class sends
  int16_t sc_in_progress = 0, sc_peak_reset = 0, sc_peak = 0;
};
extern TDS_GLOBALS tds_g;

void tds_ready(TCB* t);
FCB* tds_fcb(int16_t file);
void tds_record_error(FCB* f, int16_t error);
int16_t TDS_OPERATING_AWAITIO2(ICB& icb, int32_t time_limit);
void TDS_UT_FINALPROC();
void TDS_UT_GET_STATIC_SPACE(int32_t size, TDS_STACK& s);
// At a wait: delivers the oldest queued message when a read is posted.
bool TDS_LOAD_ICB_ITASK(TCB* t);
// A timer expiry read by the $RECEIVE task (parameter 1 -1: a task's wait;
// -2: a queued message). A tag that no running timer has wakes nobody.
void tds_timer_expired(int16_t param1, intptr_t param2, int32_t tag);
void tds_process_created(const char* msg, int32_t len);
int64_t tds_now();
