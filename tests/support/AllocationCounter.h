// Counts the test program's operator new and delete calls while an
// AllocationCounter lives, so a test can show that a call allocates nothing,
// or that destroying an object frees everything it allocated. The replacement
// operators (AllocationCounter.cpp) serve the whole program: link them once,
// through tq_add_test's COUNTS_ALLOCATIONS, never into a library.
#pragma once

namespace tqtest {

class AllocationCounter {
public:
    AllocationCounter();
    ~AllocationCounter();
    AllocationCounter(const AllocationCounter&) = delete;
    AllocationCounter& operator=(const AllocationCounter&) = delete;

    // operator new calls since construction.
    long Count() const;
    // Blocks allocated since construction and not yet freed, less blocks
    // from before it freed since: 0 when all that was made was freed again.
    long Live() const;

private:
    long news_;
    long deletes_;
};

} // namespace tqtest
