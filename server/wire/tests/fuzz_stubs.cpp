// The pool under the fuzz target: plain heap blocks of exactly the size
// asked for, so the address sanitizer sees every overrun.
#include "runtime/lb_xmem.h"

#include <cstdlib>

void* LB_XMEM_GET_TRANSIENT(int32_t n) { return std::malloc(n > 0 ? static_cast<size_t>(n) : 1); }
void* LB_XMEM_GET_FIXED(int32_t n) { return std::malloc(n > 0 ? static_cast<size_t>(n) : 1); }
void LB_XMEM_PUT(void* address) { std::free(address); }
