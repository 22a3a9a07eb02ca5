// Users of the node: group.user names, 16-bit user ids and Linux accounts.
//
// The USER lines of node.conf give each user its group and user numbers and
// the Linux account whose identity its actions take. A user id is the group
// number in the high byte and the user number in the low byte.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>

#include "platform/node/node.h"

// The node user of a "GROUP.USER" name (any case); nullptr when none.
const NODE_USER* AUTH_FIND_USER(const std::string& name);
const NODE_USER* AUTH_FIND_USER_ID(uint16_t user_id);

// USER_GETINFO_: the user id of a "GROUP.USER" name. 0, or 11 when the node
// has no such user, 13 for a name that is not GROUP.USER. The outputs are
// written only on success.
int16_t USER_GETINFO_(const char* name, int16_t name_length, uint16_t* user_id,
                      std::string* linux_account = nullptr);

// The user id of a Linux uid: the node user whose account has that uid, else
// group = uid / 256, user = uid % 256 (both cut to 8 bits).
uint16_t AUTH_USER_ID_OF_UID(uid_t uid);
// Whether a uid is the account of one of the node's USER lines.
bool AUTH_UID_IS_NODE_USER(uid_t uid);
// The access id of this process (its effective uid mapped as above).
uint16_t AUTH_PROCESS_ACCESS_ID();
// The Linux uid and gid of a user id's account; false when it has none.
bool AUTH_UID_OF_USER_ID(uint16_t user_id, uid_t& uid, gid_t& gid);
