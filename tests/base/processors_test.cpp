#include "base/processors.h"

#include <gtest/gtest.h>
#include <sched.h>

#include <thread>

// The count follows the affinity mask of the calling task, as taskset or a container set it.
TEST(UsableProcessors, FollowsTheAffinityMask) {
    cpu_set_t original;
    ASSERT_EQ(sched_getaffinity(0, sizeof original, &original), 0);
    const int allowed = CPU_COUNT(&original);
    EXPECT_EQ(UsableProcessors(), static_cast<unsigned>(allowed));

    for (const int wanted : {1, 2}) {
        if (wanted > allowed) {
            std::printf("skip: %d processors wanted, %d allowed\n", wanted, allowed);
            continue;
        }
        cpu_set_t narrowed;
        CPU_ZERO(&narrowed);
        for (int cpu = 0, taken = 0; cpu < CPU_SETSIZE && taken < wanted; ++cpu) {
            if (CPU_ISSET(cpu, &original)) {
                CPU_SET(cpu, &narrowed);
                ++taken;
            }
        }
        // A thread of its own, so that the test's own mask is never changed.
        unsigned seen = 0;
        std::thread probe([&] {
            if (sched_setaffinity(0, sizeof narrowed, &narrowed) == 0) seen = UsableProcessors();
        });
        probe.join();
        EXPECT_EQ(seen, static_cast<unsigned>(wanted));
    }
}
