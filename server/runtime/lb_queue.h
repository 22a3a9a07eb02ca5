// XQUEUE: a queue of fixed-size elements copied into pool blocks.
// MQUEUE: a queue of pointers in a growing ring.
#pragma once

#include "runtime/lb_link.h"

#include <cstdint>

struct XQUEUE {
  int32_t count;
  LINK elements;        // oldest first
  int32_t element_size;
  int16_t transient_option;
  void* free_elements;  // nullptr when empty
  int32_t peak;
  int64_t peak_time;    // Julian timestamp, GMT
};

void LB_XQUEUE_INIT(XQUEUE& queue, int32_t element_size, int16_t transient_option = 0);
// length -1: the element size. A length above the element size is a broken rule.
void LB_XQUEUE_PUSH(XQUEUE& queue, const void* data = nullptr, int32_t length = -1, void** data_address = nullptr);
// Copies the oldest element's data into buffer (which must hold the element size).
int16_t LB_XQUEUE_PULL(XQUEUE& queue, void* buffer = nullptr, int32_t* length = nullptr);
int16_t LB_XQUEUE_PEEK(const XQUEUE& queue, int32_t position, void*& data_address, int32_t* length = nullptr);
int16_t LB_XQUEUE_PEEK_LIFO(const XQUEUE& queue, int32_t position, void*& data_address, int32_t* length = nullptr);
// Removes the element whose data is at data_address from its queue.
void LB_XQUEUE_REMOVE(void* data_address, int32_t* length = nullptr);
void LB_XQUEUE_RELEASE(XQUEUE& queue);
void LB_XQUEUE_INFO(const XQUEUE& queue, int32_t* count = nullptr, int32_t* peak = nullptr,
                    int64_t* peak_time = nullptr);
int32_t LB_XQUEUE_INFO_QLEN(const XQUEUE& queue);
void LB_XQUEUE_INFO_RESET(XQUEUE& queue);

struct MQUEUE {
  int32_t count;
  int32_t write_pos;
  int32_t read_pos;
  int16_t transient_option;
  int32_t capacity;
  void** ring;          // nullptr before the first push
  int32_t peak;
  int64_t peak_time;
};

void LB_MQUEUE_INIT(MQUEUE& queue, int16_t transient_option = 0);
void LB_MQUEUE_PUSH(MQUEUE& queue, void* pointer);
int16_t LB_MQUEUE_PULL(MQUEUE& queue, void*& pointer);
int16_t LB_MQUEUE_PEEK(const MQUEUE& queue, void*& pointer, int32_t position);
int16_t LB_MQUEUE_PEEK_LIFO(const MQUEUE& queue, void*& pointer, int32_t position);
void LB_MQUEUE_RELEASE(MQUEUE& queue);
void LB_MQUEUE_INFO(const MQUEUE& queue, int32_t* count = nullptr, int32_t* peak = nullptr,
                    int64_t* peak_time = nullptr);
int32_t LB_MQUEUE_INFO_QLEN(const MQUEUE& queue);
