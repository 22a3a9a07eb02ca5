// File-system error numbers of the platform (0 = success). Every area of the
// platform returns these, so the layers above can compare against one table.
#pragma once

#include <cstdint>

enum : int16_t {
  FEOK = 0,
  FEEOF = 1,              // end of file
  FEINVALOP = 2,          // operation not allowed on this file
  FESYSMESS = 6,          // a system message was read from $RECEIVE
  FEDUP = 10,             // file or record already exists
  FENOTFOUND = 11,        // file or record not found
  FEINUSE = 12,           // file in use
  FEBADNAME = 13,         // not a valid name
  FENOSUCHDEV = 14,       // no such device or volume
  FENOTOPEN = 16,         // file not open
  FEBADCOUNT = 21,        // bad count
  FEBOUNDSERR = 22,       // a parameter or buffer out of bounds, or a text too long
  FENONEOUT = 26,         // no outstanding operation to wait for
  FETOOMANY = 28,         // too many outstanding operations
  FEMISSPARM = 29,        // a required parameter is missing
  FETIMEDOUT = 40,        // wait timed out
  FENOSPACE = 43,         // no disk space
  FEFILEFULL = 45,        // file is full
  FESECVIOL = 48,         // security violation
  FELOCKED = 73,          // the record is locked by another open (reject mode)
  FEBADFILE = 59,         // the file is bad (its structure cannot be read)
  FEPATHDOWN = 201,       // the peer process has gone
  FEBUFTOOSMALL = 563,    // buffer too small
  FEBADPARMVALUE = 590,   // a parameter value is not valid
};
