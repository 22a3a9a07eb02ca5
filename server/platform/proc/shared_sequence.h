// A reading shared between the node's processes in a mapped file, guarded
// by a 64-bit state word whose high half is a sequence number, odd while
// one process writes it. Those that find it odd wait on that half (a
// futex) for the writer to publish, and the writer wakes them.
#pragma once

#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <bit>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <ctime>

// The sequence half of the state word.
inline uint32_t* SHARED_SEQUENCE_WORD(std::atomic<uint64_t>* state) {
  static_assert(sizeof(std::atomic<uint64_t>) == sizeof(uint64_t));
  return reinterpret_cast<uint32_t*>(state) + (std::endian::native == std::endian::little ? 1 : 0);
}

// Waits up to us for the sequence to move on from seq (one wake-up; where
// there is no futex, a look half a millisecond later).
inline void SHARED_SEQUENCE_WAIT(std::atomic<uint64_t>* state, uint32_t seq, int64_t us) {
  if (us <= 0) return;
  timespec t{static_cast<time_t>(us / 1000000), static_cast<long>(us % 1000000) * 1000};
  if (syscall(SYS_futex, SHARED_SEQUENCE_WORD(state), FUTEX_WAIT, seq, &t, nullptr, 0) == 0 || errno == EAGAIN ||
      errno == EINTR || errno == ETIMEDOUT)
    return;
  timespec pause{0, 500000};
  nanosleep(&pause, nullptr);
}

// Wakes every process waiting for the sequence to move on.
inline void SHARED_SEQUENCE_WAKE(std::atomic<uint64_t>* state) {
  syscall(SYS_futex, SHARED_SEQUENCE_WORD(state), FUTEX_WAKE, INT_MAX, nullptr, nullptr, 0);
}
