// One screen saver at a time per user: a lock on a file in the user's
// runtime folder, held for the life of the process. The kernel drops it when
// the process ends in any way, so a crash never leaves it taken.
#pragma once

#include <QString>

class SsKavoLock {
 public:
  SsKavoLock() = default;
  ~SsKavoLock() { Release(); }
  SsKavoLock(const SsKavoLock&) = delete;
  SsKavoLock& operator=(const SsKavoLock&) = delete;

  static QString DefaultPath();
  // False when another process holds it (or the file cannot be made).
  bool Acquire(const QString& path = DefaultPath());
  void Release();
  bool Held() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};
