// Process actions on behalf of a requester: suspend, activate, stop, abend
// and priority change of a process named by its handle.
//
// With a requester (a node user's Linux account), the action runs in a
// short-lived child process that leaves the server's session and takes the
// requester's uid and gid (no other groups, no capabilities) before it
// signals, so the kernel decides what the user may do: an ordinary user acts
// on its own processes only, anything else is 48. The server's own rights are
// never lent: a server that is not root can act only for a requester whose
// uid is its own; for any other, 48 without trying.
//
// The target is pinned with a pidfd, taken and then checked against the
// handle's sequence number (the start time) before the child starts, so a
// pid that was reused after the handle's process ended is never reached:
// the action answers 11 instead.
//
// Without a requester (nullptr) the action is this process's own, with its
// own rights.
//
// specifier 1: both members of a named pair (the backup first when
// stopping); a member that has gone is passed over. 0: the process alone.
#pragma once

#include <sys/types.h>

#include <cstdint>

struct PROCESS_REQUESTER {
  uid_t uid = 0;
  gid_t gid = 0;
};

// The requester of a node user id (group << 8 | user): its account's uid and
// gid. 0, or 48 when the user is not in the node's users table or has no
// Linux account.
int16_t PROCESS_REQUESTER_OF_USER(uint16_t user_id, PROCESS_REQUESTER* requester);

// In a child process made for the purpose: leaves the session and takes the
// requester's identity for good (its uid and gid, no other groups, no
// capabilities). false when any step fails; the child must then not act.
bool PROCESS_REQUESTER_BECOME(const PROCESS_REQUESTER& who);

// Runs make(arg, &fd) in a short-lived child that has taken the requester's
// identity and gives back the descriptor it made, which then refers to what
// the kernel let that account open (its credentials stay the requester's:
// a connected socket's peer sees the requester's uid). 0 and *fd, or make's
// error (no descriptor), 48 when the identity could not be taken, 2 when no
// child could run. A server that is not root can do this only for its own
// account: 48 for any other without a child.
using PROCESS_REQUESTER_MAKE_FD = int16_t (*)(void* arg, int* fd);
int16_t PROCESS_REQUESTER_DESCRIPTOR(const PROCESS_REQUESTER& who, PROCESS_REQUESTER_MAKE_FD make, void* arg,
                                     int* fd);

// The requester whose account makes this process's opens of other processes
// (FILE_OPEN_ of a process name): the connection to the process is made by a
// child with the requester's identity (PROCESS_REQUESTER_DESCRIPTOR), so the
// opened process reads the requester's uid in the connection's credentials
// and decides itself what that user may do. An open the kernel or the target
// refuses is 48. nullptr (the default): the process's own account. The
// requester is copied.
void PROCESS_SET_OPEN_REQUESTER(const PROCESS_REQUESTER* who);
const PROCESS_REQUESTER* PROCESS_OPEN_REQUESTER();

// Sets the open requester for as long as it lives, then restores the one before.
class PROCESS_OPENS_AS {
 public:
  explicit PROCESS_OPENS_AS(const PROCESS_REQUESTER* who);
  ~PROCESS_OPENS_AS();
  PROCESS_OPENS_AS(const PROCESS_OPENS_AS&) = delete;
  PROCESS_OPENS_AS& operator=(const PROCESS_OPENS_AS&) = delete;

 private:
  bool had_ = false;
  uid_t uid_ = 0;
  gid_t gid_ = 0;
};

// Suspends (SIGSTOP) / activates (SIGCONT) the process of a handle. 0; 11 no
// live process has the handle; 48 not the requester's to act on; 590 a null
// or bad handle; 2 the action could not be carried out.
int16_t PROCESS_SUSPEND_(const int16_t* handle, int16_t specifier = 0,
                         const PROCESS_REQUESTER* requester = nullptr);
int16_t PROCESS_ACTIVATE_(const int16_t* handle, int16_t specifier = 0,
                          const PROCESS_REQUESTER* requester = nullptr);

// Sets the current priority (1 to 199) of the process of a handle, for a
// requester: the nice value of PROCESS_SETINFO_ attribute 42, after the
// kernel has agreed that the requester may signal the process. 0, 2 a
// priority out of range, 11, 48 (a user raising a priority too), 590 as
// above. The process must be a real one (a simulated process has no pid to
// pin: 11).
int16_t PROCESS_SET_PRIORITY_(const int16_t* handle, int16_t specifier, int16_t priority,
                              const PROCESS_REQUESTER* requester);
