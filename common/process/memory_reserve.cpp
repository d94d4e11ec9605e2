#include "common/process/memory_reserve.h"

#include <sys/mman.h>

#include <cstdlib>
#include <new>

namespace vantorel {
namespace {

// Enough for the exception objects, the stdio buffer of the message and the
// destructors that run while unwinding; below malloc's mmap threshold, so it
// is taken from, and given back to, the heap the small allocations use.
constexpr std::size_t RESERVE_BYTES = 64 * 1024;

void* reserve = nullptr;

void giveBackReserve() {
  std::free(reserve);
  reserve = nullptr;
  // Later failures throw at once: the reserve is spent.
  std::set_new_handler(nullptr);
  throw std::bad_alloc();
}

}  // namespace

bool keepMemoryReserve() {
  reserve = std::malloc(RESERVE_BYTES);
  if (reserve == nullptr) return false;
  std::set_new_handler(giveBackReserve);
  return true;
}

bool addressSpaceAvailable(std::size_t bytes) {
  void* const mapped = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE,
                              MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (mapped == MAP_FAILED) return false;
  ::munmap(mapped, bytes);
  return true;
}

}  // namespace vantorel
