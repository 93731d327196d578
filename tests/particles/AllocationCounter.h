// Counts the test program's operator new calls while an AllocationCounter
// lives, so a test can show that a call allocates nothing. The replacement
// operators (AllocationCounter.cpp) serve the whole test program.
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

private:
    long start_;
};

} // namespace tqtest
