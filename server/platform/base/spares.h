// Records of one kind that come and go at every send and receive, kept for
// the next one instead of going back to the allocator: a record taken is
// as new (value-initialised), and at most KEEP wait to be taken again.
// One thread only, as the file system and the sockets that use it.
#pragma once

#include <cstddef>
#include <vector>

template <typename T, std::size_t KEEP = 256>
class PLAT_SPARES {
 public:
  T* take() {
    if (kept_.empty()) return new T;
    T* t = kept_.back();
    kept_.pop_back();
    *t = T{};
    return t;
  }
  void give(T* t) {
    if (t == nullptr) return;
    if (kept_.size() < KEEP)
      kept_.push_back(t);
    else
      delete t;
  }

 private:
  std::vector<T*> kept_;
};
