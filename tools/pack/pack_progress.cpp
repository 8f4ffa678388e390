/*
 * Formats the progress of a pack and redraws it in place on a terminal. Update stores each line in
 * last_ but shows it only when SHOW_EVERY has passed since the last one shown, and Finish shows
 * the stored line once more, so the final count appears even if it was held back.
 */
#include "pack_progress.h"

#include <unistd.h>

#include <cstdio>

#include "base/file_io.h"

namespace {

constexpr auto SHOW_EVERY = std::chrono::milliseconds(100);

}  // namespace

std::string ProgressLine(uint64_t entriesDone, uint64_t entries, uint64_t bytesDone,
                         uint64_t bytes) {
    char text[128];
    // MB means 1,000,000 bytes here: 120,500,000 bytes show as 120.5.
    std::snprintf(text, sizeof text, "packing: %llu of %llu entries, %.1f of %.1f MB",
                  static_cast<unsigned long long>(entriesDone),
                  static_cast<unsigned long long>(entries), static_cast<double>(bytesDone) / 1e6,
                  static_cast<double>(bytes) / 1e6);
    return text;
}

TerminalProgress::TerminalProgress(int fd) : fd_(fd), terminal_(isatty(fd) == 1) {}

void TerminalProgress::Update(uint64_t entriesDone, uint64_t entries, uint64_t bytesDone,
                              uint64_t bytes) {
    if (!terminal_) return;
    last_ = ProgressLine(entriesDone, entries, bytesDone, bytes);
    // A steady clock keeps changes of the system time from freezing or rushing the display.
    const auto now = std::chrono::steady_clock::now();
    if (now < nextShow_) return;
    nextShow_ = now + SHOW_EVERY;
    Show(last_);
}

void TerminalProgress::Finish() {
    // Without any Update there is no line to end, so not even a newline is written.
    if (!terminal_ || last_.empty()) return;
    Show(last_);
    (void)WriteAll(fd_, "\n", 1, "");
}

// Carriage return, the line, and an erase to the end of the line in case it got shorter.
void TerminalProgress::Show(const std::string& line) {
    const std::string text = "\r" + line + "\033[K";
    (void)WriteAll(fd_, text.data(), text.size(), "");
}
