// The receive tasks of the run modes, the family check of internal messages
// and what a receive task knows of each message.
#pragma once

#include <cstdint>

// Result codes of a message as the opener table typed it.
enum : int16_t { RC_SYSMSG = 1, RC_OPEN = 3, RC_CLOSE = 4, RC_DATA = 5, RC_RAW = 6, RC_SPECIAL = 8, RC_DATA_SYS = 9,
                 RC_NONE = 0 };

// One message as a receive task got it.
struct CORE_MSG {
  char* buffer;
  int32_t count;
  int16_t error;        // file error of the read (6 a system message)
  int16_t info[17];     // receive information
  int16_t rc;           // result code
  int32_t data_opener;  // 0 none
  char qual1[8];        // first qualifier of the opener, blank-padded
  bool passed_on;       // the buffer went to another task
};

// Types one message by the opener table's result and data-opener number that
// the $RECEIVE task kept with it (call it in the receiving task right after
// the read). Answers go out with UT_REPLYX on info[2], the message tag.
void CORE_MSG_CLASSIFY(CORE_MSG& m);
int16_t CORE_MSG_TAG(const CORE_MSG& m);

// -1 when the sender of the message belongs to the server's own family: the
// process this family's main process is (for a child, its creator), its
// pair member, the processes it created, and its own creator. The sender is
// the process of the connection's credentials where the platform still
// holds them for this message, and its handle must name a live process of
// ours in the node's registry.
int16_t CORE_FAMILY_MEMBER(const int16_t* info17);
// The same by a process record's pid (tests and the receive tasks).
int16_t CORE_FAMILY_MEMBER_PID(int32_t pid);

// The receive tasks.
void TASK_RECEIVE();
void TASK_RECEIVE_COLLECTOR_CPU();
void TASK_RECEIVE_COLLECTOR_MST();
void TASK_RECEIVE_GENERAL_SERVER();

// The known reply queues of 1001 messages (the connection tasks' queues).
void CORE_REPLY_QUEUE_ADD(int16_t queue);
void CORE_REPLY_QUEUE_REMOVE(int16_t queue);
