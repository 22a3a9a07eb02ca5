// The item lists of the main process as a child process reads them.
#pragma once

#include <cstdint>

// The next item of list `kind` after *position (-1: from the start) whose
// name fully matches the pattern (FILENAME_MATCH_): -1 with the name (cut to
// name_max), its length and subtype and the new position; 0 when no item is
// left (*end_flag -1). The main process reads its own lists; a child asks it
// (message 1003), and a file-system error of that exchange stops the process.
int16_t SERVER_REQUEST_ITEM_NAME(int16_t kind, const char* pattern, int16_t pattern_length, int32_t* position,
                                 char* name, int16_t name_max, int16_t* name_length, int16_t* subtype,
                                 int16_t* end_flag);
