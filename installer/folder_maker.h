// Makes an archive's folder entries in archive order, on a thread of its own, ahead of the
// workers that write the files. Made up front, a folder has its entry's mode before any
// file is written into it, and the workers never make folders while they hold the
// extraction's lock: with folders made there, a tree of many small folders kept every
// other worker waiting for the one making a folder.
#pragma once

#include <atomic>
#include <cstddef>
#include <functional>
#include <string>
#include <thread>

class FolderMaker {
  public:
    // progressed is called, on the maker's thread, each time MadeBefore grows or the maker
    // ends; it must be cheap.
    FolderMaker(std::string archivePath, std::string targetFolder,
                std::function<void()> progressed);
    // Stops the maker and waits for it.
    ~FolderMaker();
    FolderMaker(const FolderMaker&) = delete;
    FolderMaker& operator=(const FolderMaker&) = delete;

    // Starts the thread; false when none could be started (nothing is made then, and
    // Ended is true).
    bool Start();
    // Stops at the next entry.
    void Stop() { stop_ = true; }

    // Every folder entry with an index below this has been made (or failed to be made: the
    // files inside then report the failure).
    size_t MadeBefore() const { return madeBefore_.load(); }
    // True once the maker is done, all of the archive or only up to MadeBefore (when the
    // directory could not be read further, or it was stopped).
    bool Ended() const { return ended_.load(); }

  private:
    void Run();

    const std::string archivePath_;
    const std::string targetFolder_;
    const std::function<void()> progressed_;
    std::atomic<size_t> madeBefore_{0};
    std::atomic<bool> ended_{false};
    std::atomic<bool> stop_{false};
    std::thread thread_;
};
