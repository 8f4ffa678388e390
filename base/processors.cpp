#include "base/processors.h"

#include <sched.h>

#include <thread>

unsigned UsableProcessors() {
    // A mask sized for far more processors than any machine has: the default cpu_set_t
    // holds 1024, and sched_getaffinity fails with a mask smaller than the kernel's.
    constexpr int MASK_PROCESSORS = 8192;
    cpu_set_t* mask = CPU_ALLOC(MASK_PROCESSORS);
    if (mask != nullptr) {
        const size_t bytes = CPU_ALLOC_SIZE(MASK_PROCESSORS);
        CPU_ZERO_S(bytes, mask);
        const int count = sched_getaffinity(0, bytes, mask) == 0 ? CPU_COUNT_S(bytes, mask) : 0;
        CPU_FREE(mask);
        if (count > 0) return static_cast<unsigned>(count);
    }
    const unsigned machine = std::thread::hardware_concurrency();
    return machine > 0 ? machine : 1;
}
