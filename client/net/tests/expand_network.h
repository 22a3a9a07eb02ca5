// The Expand network of the real-family tests: two paths from \EXP1, to
// \EXP2 over three lines (two CSM, one NCSM) and to \EXP3 over a NAM, a
// TCP/IP (UIP) and an ATM line, each with its counter rates.
#pragma once

inline constexpr char kExpandTestNetwork[] =
    "PATH $PEX2 LDEV 100 NODE \\EXP2\n"
    "LINE $LEX21 PATH $PEX2 LDEV 101 KIND CSM RATE 120 100\n"
    "LINE $LEX22 PATH $PEX2 LDEV 102 KIND CSM RATE 80 75\n"
    "LINE $LEX23 PATH $PEX2 LDEV 103 KIND NCSM RATE 20 20\n"
    "PATH $PEX3 LDEV 200 NODE \\EXP3\n"
    "LINE $LEX31 PATH $PEX3 LDEV 201 KIND NAM RATE 40 40\n"
    "LINE $LEX32 PATH $PEX3 LDEV 202 KIND UIP RATE 30 30\n"
    "LINE $LEX33 PATH $PEX3 LDEV 203 KIND ATM RATE 50 50\n";

// The node.conf lines those paths need (their remote nodes).
inline constexpr char kExpandTestNodes[] = "REMOTE-NODE 2 \\EXP2\nREMOTE-NODE 3 \\EXP3\n";
