// The reply to a $RECEIVE message, as every server role sends it: through
// the opener table, so a repeated request gets the same reply again.
#pragma once

#include <cstdint>

// Replies to the message of *tag with write_count bytes of buffer (an empty
// reply without a buffer or a count) and the error. A tag below 0 means the
// message was answered already: nothing is sent. After the reply *tag is -1.
// count_written (nullptr: omitted) gets the bytes the opener took.
void UT_REPLYX(const char* buffer, int16_t write_count, int16_t* count_written, int16_t* tag, int16_t error = 0);
