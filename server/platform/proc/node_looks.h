// The interval's fixed looks of a node's collectors, made once for the node.
//
// Every CPU collector of a node looks at the same things at the start of
// each interval: the processors' status (the node's down file, the host's
// online cores), the master measurement's control file and its sampler's
// liveness, the rate file, the registry's stamp. The first collector of the
// interval makes them and writes its figures to <node>/proc/looks; the
// others, waking with it, take them from there (each CPU once, within
// kNodeLooksFreshUs of their making) instead of making the same calls.
//
// What the looks see is changed by the node's own processes through this
// code (a CPU marked down or up, a control file made, replaced or removed,
// a registry record written or removed): each such change is announced
// before and after it (PI_NODE_LOOKS_CHANGE), and a reading made before a
// change, or while one was under way, serves nobody after it started. A
// collector that takes a reading gets its token, and asks again with it
// before it uses a look later in its interval (PI_NODE_LOOKS_UNCHANGED).
#pragma once

#include <cstddef>
#include <cstdint>

// The longest a reading serves after its making: the collectors of an
// interval wake together.
constexpr int64_t kNodeLooksFreshUs = 100000;
// The most bytes of figures a reading holds.
constexpr size_t kNodeLooksMax = 3072;

// A reading's token: valid when the reading was made with no change of the
// node's under way, and the node's change count it was made at.
struct PI_LOOKS_TOKEN {
  bool valid = false;
  bool taken = false;  // from another process's reading
  uint64_t changes = 0;
};

// Fills figs (size bytes) for the collector of cpu: from the node's reading
// when one made for this kind of figures (kind) serves it, else with
// make(figs, arg), written for the others when no other process is writing
// a reading. While another process writes one it is waited for, up to 5 ms.
// A process that does not share listings (PI_SHARE_LISTING) always makes
// its own.
PI_LOOKS_TOKEN PI_NODE_LOOKS(int16_t cpu, uint32_t kind, void* figs, size_t size, void (*make)(void* figs, void* arg),
                             void* arg);

// True while no change of the node's has started since the reading of the
// token was made: its figures are those a look would find now.
bool PI_NODE_LOOKS_UNCHANGED(const PI_LOOKS_TOKEN& token);

// Announces a change of what the looks see: begin true before it, false
// after it. A process whose announcement never ends (killed between the
// two) stops the sharing for a second at most.
void PI_NODE_LOOKS_CHANGE(bool begin);
// A change's announcement for the length of a scope.
struct PI_NODE_LOOKS_CHANGING {
  PI_NODE_LOOKS_CHANGING() { PI_NODE_LOOKS_CHANGE(true); }
  ~PI_NODE_LOOKS_CHANGING() { PI_NODE_LOOKS_CHANGE(false); }
  PI_NODE_LOOKS_CHANGING(const PI_NODE_LOOKS_CHANGING&) = delete;
  PI_NODE_LOOKS_CHANGING& operator=(const PI_NODE_LOOKS_CHANGING&) = delete;
};

// For tests: claims the writing of the node's next reading as a collector
// that dies before it publishes leaves it (its process gone, the claim held).
void PI_NODE_LOOKS_CLAIM_FOR_TEST();
