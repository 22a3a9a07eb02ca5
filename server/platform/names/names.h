// File and process names.
//
// External form (at most 47 characters, not case sensitive):
//
//   [\NODE.]$VOLUME[.SUBVOL[.FILEID]]        a disk file, subvolume or volume
//   [\NODE.]$VOLUME.#1234567                 a temporary file
//   [\NODE.]$PROC[:seq][.#QUAL1[.QUAL2]]     a named process with qualifiers
//   [\NODE.]$:cpu:pin[:seq][.#QUAL1[.QUAL2]] an unnamed process
//   \NODE                                    a node alone
//   SUBVOL.FILEID, FILEID                    partial names (completed from the
//                                            process defaults)
//
// Levels: -1 is the node ("\NODE"), 0 the volume or process ("$DATA",
// "$KAVO:12"), 1 the subvolume or first qualifier, 2 the file identifier or
// second qualifier. A node is '\' and 1-7 letters and digits, first a letter;
// a volume '$' and 1-6, a process name '$' and 1-5 (first a letter); a
// subvolume or file identifier 1-8 (first a letter); a qualifier '#' and 1-7
// letters and digits. Patterns may hold '*' (any run of characters) and '?'
// (one character) in any piece.
//
// Subparts of level 0: 0 the whole piece, 1 the CPU and 2 the PIN of an
// unnamed process, 3 the sequence number (digits, without ':'), 4 the process
// or volume name with its '$' (empty for an unnamed process).
//
// Every procedure returns a file-system error (platform/base/errors.h): 13 for
// a text that is not a valid name, 22 for a name longer than 47 characters,
// 563 for an output buffer that is too small (the output is then untouched),
// 590 for a bad level, subpart or option, 11 for a node that is not known.
// Output texts are not blank-padded; their lengths are returned.
#pragma once

#include <cstdint>
#include <string>

// Longest external name.
constexpr int16_t FILENAME_MAXLEN = 47;

// FILENAME_SCAN_ options.
constexpr int16_t FILENAME_SCAN_PATTERNS = 1;  // '*' and '?' are allowed
constexpr int16_t FILENAME_SCAN_SUBVOL = 2;    // a one-piece partial name is a subvolume

// FILENAME_DECOMPOSE_ options.
constexpr int16_t FILENAME_DECOMPOSE_PREFIX = 2;       // the piece and every piece to its left
constexpr int16_t FILENAME_DECOMPOSE_NODEFAULTS = 4;   // missing pieces stay empty

// FILENAME_EDIT_ options.
constexpr int16_t FILENAME_EDIT_PATTERNS = 1;  // the piece (and result) may be a pattern
constexpr int16_t FILENAME_EDIT_PREFIX = 2;    // the piece holds the levels up to and including level

// FILENAME_RESOLVE_ options.
constexpr int16_t FILENAME_RESOLVE_PATTERNS = 1;  // accepted; patterns always resolve
constexpr int16_t FILENAME_RESOLVE_SUBVOL = 2;    // a one-piece partial name is a subvolume

// Subparts of level 0.
constexpr int16_t FILENAME_SUBPART_ALL = 0;
constexpr int16_t FILENAME_SUBPART_CPU = 1;
constexpr int16_t FILENAME_SUBPART_PIN = 2;
constexpr int16_t FILENAME_SUBPART_SEQNO = 3;
constexpr int16_t FILENAME_SUBPART_NAME = 4;

// Scans the name at the start of the text: *count receives the number of
// characters it takes (it stops at the first character that cannot continue
// a name, such as a blank or a comma), *kind 0 for a name, 1 for a pattern,
// *entity_level the level of its last piece (-1 for a node alone; a partial
// name counts from the right, so "SUB.F" ends at level 2).
int16_t FILENAME_SCAN_(const char* text, int16_t length, int16_t* count, int16_t* kind = nullptr,
                       int16_t* entity_level = nullptr, int16_t options = 0);

// Completes a partial name to a full name with its node: missing leading
// pieces come from the defaults text ("[\NODE.]$VOL.SUBVOL") when given, else
// from the process defaults; a missing node is the defaults' node or this
// node. The result is in upper case. The whole text must be one name.
int16_t FILENAME_RESOLVE_(const char* partial, int16_t length, char* full, int16_t maxlen, int16_t* full_length,
                          int16_t options = 0, const char* defaults = nullptr, int16_t defaults_length = 0);

// One piece of a name (level -1 to 2). Without FILENAME_DECOMPOSE_NODEFAULTS
// the missing node and missing leading pieces come from the defaults as in
// FILENAME_RESOLVE_. A piece the name does not have is empty (length 0).
int16_t FILENAME_DECOMPOSE_(const char* name, int16_t length, char* piece, int16_t maxlen, int16_t* piece_length,
                            int16_t level, int16_t options = 0, int16_t subpart = 0);

// Replaces the piece at a level (or a subpart of level 0) of the name in the
// buffer; an empty piece removes it. With FILENAME_EDIT_PREFIX the piece is a
// name whose last piece is at the level ("$VOL.SUBVOL" for level 1), and its
// pieces replace those levels. The result must be a valid name; on any error
// the buffer and length are unchanged.
int16_t FILENAME_EDIT_(char* name, int16_t maxlen, int16_t* length, const char* piece, int16_t piece_length,
                       int16_t level, int16_t options = 0, int16_t subpart = 0);

// Matches a name against a pattern: 2 full match, 1 the name matches the
// leading pieces of the pattern (it has fewer pieces), 0 no match, -1 when
// either is not valid. Both are resolved first; a pattern's process name
// without a sequence number matches the name with any.
int16_t FILENAME_MATCH_(const char* name, int16_t length, const char* pattern, int16_t pattern_length);

// Compares two names after resolving them: -1 the same entity, 0 different,
// or an error above 0. Sequence numbers count only when both names have one.
int16_t FILENAME_COMPARE_(const char* name1, int16_t length1, const char* name2, int16_t length2);

// The 12-word (24-byte) internal form: volume, subvolume and file identifier,
// 8 bytes each, blank-padded. A name on another node starts with '\', the
// node number byte, and the volume name without its '$' (up to 6 bytes).
// A named process takes the volume slot and its qualifiers the others; a
// temporary file "#nnnn" takes the subvolume slot. The sequence number of a
// process does not fit and is left out. An unnamed process is word 0 =
// 0x8000 | node number (top two bits 2), word 2 = PIN, word 3 = CPU << 8 |
// PIN, or CPU << 8 | 255 with the PIN in word 2 when the PIN is above 254;
// OLDFILENAME_TO_FILENAME_ refuses that form with 13.
int16_t FILENAME_TO_OLDFILENAME_(const char* name, int16_t length, uint8_t oldname[24]);
int16_t OLDFILENAME_TO_FILENAME_(const uint8_t oldname[24], char* name, int16_t maxlen, int16_t* length);

// The old expand: the name at the start of the text into the 12-word form,
// missing leading pieces from defaults (16 bytes: volume and subvolume, as in
// the 12-word form; nullptr for the process defaults). Returns the number of
// characters taken, 0 for a text that is not a valid name.
int16_t FNAMEEXPAND(const char* text, int16_t length, uint8_t internal[24], const uint8_t* defaults = nullptr);

// The 32-byte internal form: node ("\NODE", blank for this node), volume,
// subvolume and file identifier, 8 bytes each, blank-padded.
// FNAME32EXPAND returns the number of characters taken (0: not a valid name),
// missing leading pieces from defaults (16 bytes; nullptr: blank).
// FNAME32COLLAPSE returns the length of the external text (0: not valid);
// a blank node gives a name without node.
int16_t FNAME32EXPAND(const char* text, int16_t length, uint8_t internal[32], const uint8_t* defaults = nullptr);
int16_t FNAME32COLLAPSE(const uint8_t internal[32], char* text, int16_t maxlen);
// Between the 12-word and the 32-byte forms; a local 12-word name gets this
// node's name. Return an error.
int16_t FNAMETOFNAME32(const uint8_t oldname[24], uint8_t internal[32]);
int16_t FNAME32TOFNAME(const uint8_t internal[32], uint8_t oldname[24]);

// The OSS path form of a disk file name: "/G/vol/subvol/file" in lower case,
// "/E/node/G/..." for another node's file. Process names, temporary files
// and unknown local volumes are refused (13, 13, 14). An OSS resolver set by
// the area that knows OSS files is asked first.
int16_t FILENAME_TO_PATHNAME_(const char* name, int16_t length, char* path, int16_t maxlen, int16_t* path_length);
using PLAT_OSS_RESOLVER = int16_t (*)(const std::string& full_name, std::string& path);
void PLAT_OSS_RESOLVER_SET(PLAT_OSS_RESOLVER fn);

// Nodes of the network from the node description. Node number -1 is this
// node. Names are "\NAME" (the '\' may be left out when looking up).
int16_t NODENUMBER_TO_NODENAME_(int32_t node_number, char* name, int16_t maxlen, int16_t* length);
int16_t NODENAME_TO_NODENUMBER_(const char* name, int16_t length, int32_t* node_number);

// The system serial number of this node, as decimal text.
int16_t GETSYSTEMSERIALNUMBER(char* serial, int16_t maxlen, int16_t* length);

// The process defaults: node (empty for this node), volume and subvolume.
// First use reads the VOLUME attribute of the DEFINE =_DEFAULTS
// ("[\NODE.]$VOL.SUBVOL"); without it, or when it is not valid, they are
// $SYSTEM.SYSTEM.
struct PLAT_DEFAULTS {
  std::string node;       // "\NODE" or empty
  std::string volume;     // "$SYSTEM"
  std::string subvolume;  // "SYSTEM"
};
PLAT_DEFAULTS PLAT_DEFAULTS_GET();
// Sets them from a text "[\NODE.]$VOL.SUBVOL"; 13 when it is not one.
int16_t PLAT_DEFAULTS_SET(const std::string& text);
// Forgets them, so the next use reads the DEFINE again.
void PLAT_DEFAULTS_RESET();

// The node-folder path of a local disk file, subvolume or volume name
// ("$DATA.SUB.FILE" -> <node>/vol/DATA/SUB/FILE, "$DATA.#1234" ->
// <node>/vol/DATA/#1234). A partial name is completed from the defaults.
// 13 for anything that is not a disk name (patterns, processes, qualifiers),
// 14 for a volume the node does not have, 11 for a name on another node.
int16_t PLAT_NAME_TO_PATH(const std::string& name, std::string& path);

// True when the text is a valid subvolume or file identifier (1-8 letters
// and digits, first a letter), or with temporary true also a temporary file
// identifier ("#" and 1-7 digits). For folder entries read from a volume.
bool PLAT_NAME_IDENTIFIER_VALID(const std::string& text, bool temporary = false);
