// Failed logons are slowed: the logon request of the monitor server and the
// node's FTP service both go through here.
//
// Tries are counted per user name and per client address, node-wide, in
// the node's file <node>/logon-tries (mode 0600): a record holds only a
// hash of the name or the address, the number of tries since the last
// success and the node-clock time of the last one; no name, address or
// password is stored. The first AUTH_FREE_TRIES tries go at once; each
// further one waits 1 s after the one before it, then 2, 4, ... up to
// AUTH_TRY_WAIT_CAP_US, the longer of the name's and the address's wait
// (tries that come together queue up, but no try waits more than the cap). A
// successful logon clears both counts; a count with no try for
// AUTH_TRY_FORGET_US is forgotten. The wait is bounded, never a lock-out:
// the real user gets in after it. Every failed logon is logged as an event
// (user name, address and service; never the password).
#pragma once

#include <cstdint>
#include <string>

constexpr int32_t AUTH_FREE_TRIES = 3;
constexpr int64_t AUTH_TRY_WAIT_FIRST_US = 1000000;
constexpr int64_t AUTH_TRY_WAIT_CAP_US = 15 * 1000000LL;
constexpr int64_t AUTH_TRY_FORGET_US = 15 * 60 * 1000000LL;

// The wait before a try when `tries` tries came before it since the last
// success (node-clock microseconds).
int64_t AUTH_TRY_WAIT_US(int32_t tries);

// Takes this try's turn for the user name (as given; case does not matter)
// and the address: the node-clock microseconds the caller waits before it
// checks the password (0 none). Each caller waits in its own task or
// process, never holding other clients up.
int64_t AUTH_LOGON_TRY(const std::string& user, const std::string& address);

// The outcome of a try: a success clears the counts of the name and the
// address; a failure is logged as an event of the service ("logon 240",
// "FTP"), with the name and the address, never the password.
void AUTH_LOGON_RESULT(const std::string& user, const std::string& address, bool accepted, const char* service);

// The text of the event of a failed logon (for tests).
std::string AUTH_LOGON_FAILED_TEXT(const std::string& user, const std::string& address, const char* service);
