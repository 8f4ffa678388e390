// Progress of a long pack, shown as one line that rewrites itself on a terminal.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

class PackProgress {
  public:
    virtual ~PackProgress() = default;
    virtual void Update(uint64_t entriesDone, uint64_t entries, uint64_t bytesDone,
                        uint64_t bytes) = 0;
    // The pack has ended (written or failed).
    virtual void Finish() = 0;
};

// "packing: 4321 of 9858 entries, 120.5 of 385.3 MB"
std::string ProgressLine(uint64_t entriesDone, uint64_t entries, uint64_t bytesDone,
                         uint64_t bytes);

// Writes the line to a terminal on fd, at most ten times a second, each time over the last
// one; Finish shows the final count and ends the line. A descriptor that is not a terminal
// gets nothing, so logs and scripts stay clean.
class TerminalProgress : public PackProgress {
  public:
    explicit TerminalProgress(int fd);
    void Update(uint64_t entriesDone, uint64_t entries, uint64_t bytesDone,
                uint64_t bytes) override;
    void Finish() override;

  private:
    void Show(const std::string& line);

    int fd_;
    bool terminal_;
    std::string last_;
    std::chrono::steady_clock::time_point nextShow_{};
};
