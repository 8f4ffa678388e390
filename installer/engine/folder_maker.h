// Makes an archive's folder entries in archive order, on a thread of its own, ahead of the
// workers that write the files. Made up front, a folder has its entry's mode before any
// file is written into it, and the workers never make folders while they hold the
// extraction's lock: with folders made there, a tree of many small folders kept every
// other worker waiting for the one making a folder.
#pragma once

#include <atomic>
#include <cstddef>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class FolderMaker {
  public:
    // progressed(MadeBefore, Ended) is called, on the maker's thread, each time MadeBefore
    // grows or the maker ends; it must be cheap, and it is given the progress so that it
    // need not reach the maker, which may be going away.
    FolderMaker(std::string archivePath, std::string targetFolder,
                std::function<void(size_t madeBefore, bool ended)> progressed);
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
    // True when the folder entry index (below MadeBefore) was made here. A folder entry
    // that an earlier entry of the archive may meet first (a file inside it, or a file of
    // its own name) is left to be made in its turn, as in archive order.
    bool MadeAhead(size_t index) const;
    // True once the maker is done, all of the archive or only up to MadeBefore (when the
    // directory could not be read further, or it was stopped).
    bool Ended() const { return ended_.load(); }

  private:
    void Run();
    void MakeFolders();
    // Leaves the folder entry index to be made in its turn.
    void LeaveForItsTurn(size_t index);

    const std::string archivePath_;
    const std::string targetFolder_;
    const std::function<void(size_t, bool)> progressed_;
    std::atomic<size_t> madeBefore_{0};
    std::atomic<bool> ended_{false};
    std::atomic<bool> stop_{false};
    mutable std::mutex leftMutex_;
    std::vector<size_t> leftForTheirTurn_;
    std::thread thread_;
};
