#include "support/failing_allocation.h"

#include <cstdlib>
#include <new>

namespace {

// Allocations left before the one that fails; 0 when none is to fail.
thread_local int countdown = 0;
thread_local bool hasFailed = false;

void* allocate(std::size_t size) {
  if (countdown > 0 && --countdown == 0) {
    hasFailed = true;
    throw std::bad_alloc();
  }
  if (void* p = std::malloc(size != 0 ? size : 1)) return p;
  throw std::bad_alloc();
}

}  // namespace

// The test program's global allocation functions, every form that is not
// aligned: malloc and free, with the one chosen failure.
void* operator new(std::size_t size) { return allocate(size); }
void* operator new[](std::size_t size) { return allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return allocate(size);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept {
  return operator new(size, tag);
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace vantorel::testing {

FailingAllocation::FailingAllocation(int nth) {
  countdown = nth;
  hasFailed = false;
}

FailingAllocation::~FailingAllocation() { countdown = 0; }

bool FailingAllocation::failed() const { return hasFailed; }

}  // namespace vantorel::testing
