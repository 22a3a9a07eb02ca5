// Searches of the node's disk names by pattern: FILENAME_FINDSTART_,
// FILENAME_FINDNEXT_ and FILENAME_FINDFINISH_.
//
// A pattern is a Guardian name pattern ("[\NODE.]$V*.SUB?.*"; a partial one
// is completed from the process defaults). Its volume piece is matched
// against the node's VOLUME lines, the other pieces against the entries of
// the volume folders, which are read in name order; an entry that
// PLAT_NAME_IDENTIFIER_VALID refuses (dot files, sidecars, lock files), a
// symbolic link and anything that is neither a file nor a folder is never
// listed, so nothing outside vol/ can be named. How many pieces the pattern
// has says what is listed: one the volumes, two the subvolumes (and with
// FILENAME_FIND_TEMPORARY the volume's temporary files "#nnnn"), three the
// files of the matching subvolumes (with FILENAME_FIND_TEMPORARY also the
// temporary files whose identifier matches the subvolume piece: a
// temporary file takes the subvolume's place in a name).
#pragma once

#include <cstdint>
#include <memory>

// Options.
// A two-piece pattern "$VOL.X" lists the open files of the volume (every
// file of every subvolume, and temporary file, whose subvolume or
// identifier matches X and that some process of the node, or of the host,
// holds open); a volume pattern alone ("$*", "$VOL") is taken as "$VOL.*",
// every open file of the matching volumes; a three-piece pattern lists
// only the open files among its matches.
constexpr int16_t FILENAME_FIND_OPEN_FILES = 16;
// Temporary files are listed.
constexpr int16_t FILENAME_FIND_TEMPORARY = 128;

// Starts a search. resolve_level -1 to 2: the names found begin at that
// level (-1 "\NODE.$VOL.SUB.FILE", 0 "$VOL.SUB.FILE", 1 "SUB.FILE", 2
// "FILE"); device_type -1 any, else only entries of that device type (3
// disks: every entry of a volume). 0 and the search id; 13 a pattern that
// is no valid name pattern, 590 a bad resolve level, 28 too many searches
// open in this process.
int16_t FILENAME_FINDSTART_(int16_t* search_id, const char* pattern, int16_t pattern_length,
                            int16_t resolve_level = 0, int16_t device_type = -1, int16_t device_subtype = -1,
                            int16_t options = 0);

// The next name of the search, with the entry information when asked
// (five words: device type, device subtype, object type, file type, file
// code). 0 a name, 1 no further name, 563 a name that does not fit (the
// search does not move), 16 an unknown search id, and for an open-file
// search 2: the call looked at one file that nobody holds open and moved
// past it, no name (call again; each call is one file's work).
int16_t FILENAME_FINDNEXT_(int16_t search_id, char* name, int16_t maxlen, int16_t* name_length,
                           int16_t* entity_info = nullptr);

// Ends a search (0; 16 for an unknown search id).
int16_t FILENAME_FINDFINISH_(int16_t search_id);

// While one lives, FILE_GETOPENINFO_ in this thread takes the host's
// openers from the reading of the host that the open-file search made at its
// start, not from a reading of its own: a listing of the openers of many
// files reads the host's descriptors once. Without such a search it does
// nothing.
struct FILENAME_FIND_READING_USE {
  explicit FILENAME_FIND_READING_USE(int16_t search_id);
  ~FILENAME_FIND_READING_USE();
  FILENAME_FIND_READING_USE(const FILENAME_FIND_READING_USE&) = delete;
  FILENAME_FIND_READING_USE& operator=(const FILENAME_FIND_READING_USE&) = delete;
  struct IMPL;
  std::unique_ptr<IMPL> impl;
};

// The searches open in this process (tests).
int16_t FILENAME_FIND_OPEN_COUNT();
