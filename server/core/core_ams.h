// New elements of AMS arrays as records.
#pragma once

#include <cstdint>
#include <cstring>

#include "runtime/lb_ams.h"

// Allocates a T in slot index of the array (-1: the first free slot, as
// LB_AMS_ALLOCATE takes it), zeroes it and answers it; index is then the
// slot it took.
template <typename T>
T* CORE_AMS_NEW(AMS& array, int32_t& index) {
  void* address = nullptr;
  LB_AMS_ALLOCATE(array, index, sizeof(T), address);
  auto* element = static_cast<T*>(address);
  std::memset(element, 0, sizeof *element);
  return element;
}
