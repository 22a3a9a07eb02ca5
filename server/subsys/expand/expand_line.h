// A simulated line's configuration and statistics as its kind's INFO and
// STATS records hold them (expand_line.cpp). Every figure follows from the
// line's rates and the node clock: the counters from the packets sent and
// received since the reset, so they agree with the packet counters and
// never go back; the gauges (line quality, window, modem signals) from the
// line's state and a step of the clock.
#pragma once

#include <cstdint>

#include "subsys/expand/expand_net.h"

// The configuration of a line of its kind (map: 7 CSM, 8 NAM, 28 UIP, 34
// ATM) over a record whose unknown values are already set: the speed from
// its rates, its timers, sizes, windows, addresses and processes as such a
// line is set up. p: the line's path (nullptr when none), local_node the
// node's number (the IP and ATM addresses).
void EXPAND_LINE_CONFIG(const EXPAND_NET_LINE& l, const EXPAND_NET_PATH* p, int32_t local_node, int16_t map, char* r);

// The counters and gauges of a line's statistics record of its kind (map:
// 10 CSM, 11 NCSM, 36 NAM, 29 UIP, 35 ATM), the header (times, process)
// aside: the counters as of until (now, or when a stopped line stopped),
// the gauges as of now. The packets sent and received are at 16 and 20
// (CSM, NCSM), 56 and 84 (NAM), 40 and 44 (UIP, ATM), EXPAND_NET_COUNTER
// of the line's rates.
void EXPAND_LINE_STATS(const EXPAND_NET_LINE& l, int16_t map, int64_t now, int64_t until, char* r);

// What a line's STATUS record (map 13) tells of its kind and its state
// over the state, handler and path already put: the connection manager (a
// CSM line's is the manager, manager_ldev), the IP address (a UIP line's
// own end; a CSM line's concentrator), the concentrator's track id (CSM),
// the line's current priority, and its last event as type and code at 80
// and 82 (connected to the path's system while up, its quality while
// failing; none while down or connecting).
void EXPAND_LINE_STATUS(const EXPAND_NET_LINE& l, const EXPAND_NET_PATH* p, int32_t local_node, int16_t manager_ldev,
                        int64_t now, char* r);
