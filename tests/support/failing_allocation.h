// Makes memory run out on purpose: while a FailingAllocation is alive, the
// chosen allocation through operator new fails with std::bad_alloc, and all
// others succeed. For tests of what the code does when there is no memory.
#pragma once

namespace vantorel::testing {

class FailingAllocation {
 public:
  // nth: the allocation to fail, counted from here (1: the next one).
  explicit FailingAllocation(int nth);
  FailingAllocation(const FailingAllocation&) = delete;
  FailingAllocation& operator=(const FailingAllocation&) = delete;
  ~FailingAllocation();

  // True once the chosen allocation has failed.
  bool failed() const;
};

}  // namespace vantorel::testing
