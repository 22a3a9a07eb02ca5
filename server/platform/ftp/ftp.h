// The node's FTP service (program kavo-ftpd, $SYSTEM.SYSTEM.FTPSERV).
//
// It serves the node's volumes under Guardian names and the node's OSS
// folder (<node>/oss) under OSS path names, to clients on TCP. A logon is
// checked by USER_AUTHENTICATE_ as the client logon is; after it the
// session runs in a child process that has taken the user's Linux identity
// (PROCESS_REQUESTER_BECOME), so the kernel decides what the user may read
// and write. Names reach paths only through the names area
// (PLAT_NAME_TO_PATH) or the OSS mapping below, and every path is checked
// to stay beneath its root once symbolic links are resolved.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

// ------------------------------------------------------------ Guardian names

// A Guardian working directory: "$VOL.SUBVOL", upper case.
struct FTP_GDIR {
  std::string volume;  // "$DATA"
  std::string subvol;  // "KAVO"
  std::string text() const { return volume + "." + subvol; }
};

// Resolves a CWD or LIST argument against the working directory:
// "$VOL.SUBVOL", "SUBVOL" (same volume) or "$VOL" (same subvolume name).
// 0, or an FTP reply text (without its code) of why not. The subvolume
// need not exist; the caller checks the folder.
std::string FTP_GDIR_RESOLVE(const FTP_GDIR& cwd, const std::string& arg, FTP_GDIR& out);

// Resolves a file argument "FILE", "SUBVOL.FILE" or "$VOL.SUBVOL.FILE"
// (upper or lower case) to its full name and path. Empty, or the text of
// why not; a name whose path leads out of the node's volumes once its
// symbolic links are resolved is refused as OSS names are.
std::string FTP_GFILE_RESOLVE(const FTP_GDIR& cwd, const std::string& arg, std::string& full, std::string& path);

// The STOR suffix of a Guardian name: "NAME,code[,pri,sec,max]", empty
// fields allowed. has_code false when the name has no comma.
struct FTP_STOR_SPEC {
  std::string name;
  bool has_code = false;
  int16_t file_code = 0;
  bool has_extents = false;      // a primary extent was given
  int32_t primary = 0, secondary = 0;
  int16_t max_extents = 0;
};
// Empty, or the text of why the suffix is not valid.
std::string FTP_STOR_SPEC_PARSE(const std::string& arg, FTP_STOR_SPEC& out);

// The four security letters of a 12-bit security value ("NUNU").
std::string FTP_SECURITY_TEXT(int16_t security);

// One line of a Guardian listing (without its CR LF):
//   NAME CODE EOF DD-Mon-YYYY HH:MM:SS G,U "RWEP"
// The heading line that comes first is FTP_GLIST_HEADING.
extern const char* const FTP_GLIST_HEADING;
std::string FTP_GLIST_LINE(const std::string& name, int code, int64_t eof, int64_t mtime_s, int owner_group,
                           int owner_user, int16_t security);
// The listing of a subvolume folder (heading and lines, CR LF each);
// files whose names are no disk file names, and entries that lead out of
// the volumes, are left out.
std::string FTP_GLIST(const std::string& dir_path);

// ------------------------------------------------------------ OSS names

// Normalises an OSS path argument against the working directory ("/a/b"):
// ".", ".." and repeated "/" resolved by text, never above "/".
std::string FTP_OSS_NORMAL(const std::string& cwd, const std::string& arg);
// The node path of a normalised OSS path: /G/<vol>/<subvol>/<file> are the
// Guardian volumes (lower case in OSS), anything else lies in <node>/oss.
// Empty, or the text of why not.
std::string FTP_OSS_TO_PATH(const std::string& oss, std::string& path);
// One long listing line of a file or folder (without CR LF).
std::string FTP_OSS_LINE(const std::string& name, mode_t mode, nlink_t links, uid_t uid, gid_t gid, int64_t size,
                         int64_t mtime_s, int64_t now_s);
// The listing of an OSS folder: "total N", then one line per entry.
std::string FTP_OSS_LIST(const std::string& oss, const std::string& path);

// True when path, once its symbolic links are resolved, lies at or beneath
// root (for a path that does not exist yet, its folder is checked).
bool FTP_PATH_BENEATH(const std::string& root, const std::string& path);
// True when what an open descriptor refers to lies at or beneath root.
bool FTP_FD_BENEATH(const std::string& root, int fd);

// ------------------------------------------------------------ the service

// The service's limits, from the node description:
//   SET FTP-IDLE-SECONDS n   a logged-on session idle this long is closed (900)
//   SET FTP-SESSIONS n       logged-on sessions at one time (32)
//   SET FTP-LOGON-SESSIONS n sessions not logged on yet, at one time (16)
//   SET FTP-LOGON-SESSIONS-ADDRESS n  of them from one client address (4)
// A connection past one of them is answered 421 at once and closed; the
// sessions not logged on yet never take a logged-on user's place. A session
// that has not logged on within FTP_LOGON_SECONDS of its connection is
// closed. All of them are seconds of the node's clock.
constexpr int FTP_LOGON_SECONDS = 60;
struct FTP_LIMITS {
  int idle_seconds = 900;
  int sessions = 32;
  int logon_sessions = 16;
  int logon_sessions_address = 4;
};
FTP_LIMITS FTP_LIMITS_GET();

// Serves on the port, one child process per connection: on the address of
// the TCP/IP process $ZTC0 (SET NET-ADDRESS-ZTC0 a.b.c.d, where the monitor
// server's listener binds too), else on every address (IPv4 and IPv6). Returns when stopped (SIGTERM / SIGINT), after stopping its
// sessions. 1 when the listener could not be made.
int FTP_SERVE(uint16_t port);

// One session on a connected control socket (in its own process); when
// logon_fd is not -1 a byte is written there, and it is closed, at the logon.
void FTP_SESSION(int control_fd, int logon_fd = -1);
