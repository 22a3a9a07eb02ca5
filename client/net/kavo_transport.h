// The transport form of the logon request's user name and password, and the
// substitution table that the client's encoder and the server's decode share.
// Plain C++ so that the server can build the same table.
#pragma once

#include <string>

// The table: entry c is the transport byte of plain character code c
// (positions 0 to 256). Built once at run time.
const unsigned char* KAVO_TRANSPORT_TABLE();

// 80 characters: random printable filler; positions 0 and 1 the length's two
// digits, position 2 + 2i character i, each through the table (a character
// the table maps to a blank travels as it is). Empty when the text is longer
// than 39 characters (it would not fit).
std::string LB_Encrypt(const char* text, int length);

// The reverse, as the server decodes it: true and the plain text, or false
// when the length digits are not digits or the text is too short for them.
// The caller clears the result when done with it.
bool LB_Decrypt(const char* field, int length, std::string* plain);

// Overwrites memory that held a secret (not optimised away).
void LB_SecureZero(void* p, size_t n);
