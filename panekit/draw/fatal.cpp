#include "panekit/draw/fatal.h"

#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <mutex>

namespace panekit {

namespace {
std::mutex cleanupMutex;
std::function<void()>& CleanupSlot() {
    static std::function<void()> cleanup;
    return cleanup;
}
std::atomic<bool> fatalInProgress{false};
}  // namespace

void SetFatalCleanup(std::function<void()> cleanup) {
    std::lock_guard lock(cleanupMutex);
    CleanupSlot() = std::move(cleanup);
}

void Fatal(const std::string& message) {
    // Only the first fatal error restores the terminal and reports; a second task
    // failing at the same time waits here until the process is gone.
    if (fatalInProgress.exchange(true)) {
        for (;;) pause();
    }
    std::function<void()> cleanup;
    {
        std::lock_guard lock(cleanupMutex);
        cleanup = CleanupSlot();
    }
    if (cleanup) cleanup();
    std::string line = message + "\n";
    std::fflush(stdout);
    ssize_t ignored = write(STDERR_FILENO, line.data(), line.size());
    (void)ignored;
    // Other tasks may be blocked or drawing: end without running destructors under them.
    _exit(1);
}

}  // namespace panekit
