// Makes an archive's folder entries ahead of the workers that write the files. Made up
// front, a folder has its entry's mode before any file is written into it, and the workers
// never make folders while they hold the extraction's lock: with folders made there, a tree
// of many small folders kept every other worker waiting for the one making a folder.
//
// One thread reads the directory in archive order. With more threads, it hands the folders
// to helpers (each part of the tree to one helper, in archive order), and a helper
// makes a folder only once the folder entry that holds it has been made, making the next
// of its folders that it can make meanwhile; a tree of thousands of folders is then not
// made one folder at a time. While every folder entry read so far has the mode that a
// folder made on the way gets, a folder need not wait for the entries above it: made with
// it, they end as their own entries would make them.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

class ExtractTree;

class FolderMaker {
  public:
    // threads: the reading thread and its helpers together (at least 1). progressed(MadeBefore,
    // Ended) is called, on the makers' threads, each time MadeBefore grows or the maker ends;
    // it must be cheap, and it is given the progress so that it need not reach the maker,
    // which may be going away.
    FolderMaker(std::string archivePath, std::string targetFolder, unsigned threads,
                std::function<void(size_t madeBefore, bool ended)> progressed);
    // Stops the maker and waits for it.
    ~FolderMaker();
    FolderMaker(const FolderMaker&) = delete;
    FolderMaker& operator=(const FolderMaker&) = delete;

    // Starts the reading thread; false when none could be started (nothing is made then, and
    // Ended is true). Helpers that cannot be started leave their work to the reading thread.
    bool Start();
    // Stops at the next entry.
    void Stop();

    // Every folder entry with an index below this has been made (or failed to be made: the
    // files inside then report the failure).
    size_t MadeBefore() const { return madeBefore_.load(); }
    // True when the folder entry index (below MadeBefore) was made here. A folder entry
    // that an earlier entry of the archive may meet first (a file inside it, a file of its
    // own name, or a folder inside it) is left to be made in its turn, as in archive order.
    bool MadeAhead(size_t index) const;
    // True once the maker is done, all of the archive or only up to MadeBefore (when the
    // directory could not be read further, or it was stopped).
    bool Ended() const { return ended_.load(); }

  private:
    // A folder entry handed to a helper.
    struct Folder {
        size_t index = 0;
        std::string rel;
        mode_t mode = 0;
        size_t after = 0;  // the folder entry to be made first, or NO_ENTRY
    };
    struct Helper {
        std::deque<Folder> folders;
        // A folder was handed to it, a folder it may wait for was made, or the maker stops.
        std::condition_variable handed;
        std::thread thread;
    };

    void Run();
    void StartHelpers();
    void MakeFolders();
    // Makes the folder entry index, or hands it to its helper.
    void Make(ExtractTree& tree, size_t index, const std::string& rel, mode_t mode);
    // The part of the tree that rel is handed over with: a part's folders go to one helper,
    // in archive order, so that a depth-first listing stays on one helper. A part is a
    // folder's first two path elements; once PART_FOLDERS of its folders are handed over,
    // the rest go by one path element more, and so on: a part of 450 folders, made by one
    // helper, kept the workers waiting for it.
    std::string_view PartOf(const std::string& rel);
    // The nearest folder entry above rel handed to a helper, or NO_ENTRY.
    size_t HandedAbove(const std::string& rel) const;
    // Forgets the handed folders that are made; called with mutex_ held.
    void ForgetMadeHanded();
    void Help(Helper& helper);
    // The first of the helper's folders whose holding folder entry is made: a folder that
    // waits for another helper holds up none of the folders behind it. Looks at the first
    // READY_SCAN only; the folder handed first of all is always ready. Called with mutex_ held.
    std::deque<Folder>::iterator FirstReady(Helper& helper);
    // The entries read so far: every folder entry below readTo is made or handed over.
    void ReadTo(size_t readTo);
    // Moves MadeBefore up to what is made; called with mutex_ held.
    void Publish();
    // Leaves the folder entry index to be made in its turn.
    void LeaveForItsTurn(size_t index);

    static constexpr size_t NO_ENTRY = SIZE_MAX;
    static constexpr size_t READY_SCAN = 64;
    static constexpr size_t PART_FOLDERS = 64;
    // Parts counted at most; the counts start again beyond (only the sharing out changes).
    static constexpr size_t MOST_PARTS = 16384;

    const std::string archivePath_;
    const std::string targetFolder_;
    const unsigned threads_;
    const std::function<void(size_t, bool)> progressed_;
    std::atomic<size_t> madeBefore_{0};
    std::atomic<bool> ended_{false};
    std::thread thread_;
    mutable std::mutex leftMutex_;
    std::vector<size_t> leftForTheirTurn_;

    // The reading thread's own: the folders it handed over and not yet seen made.
    std::unordered_map<std::string, size_t> handed_;
    // The reading thread's own: the folders handed over in each part.
    std::unordered_map<std::string, size_t> partFolders_;
    // The reading thread's own: every folder entry read so far has the mode of a folder
    // made on the way.
    bool foldersAsMadeOnTheWay_ = true;

    std::mutex mutex_;
    // A handed folder was made, or the maker stops: the reading thread waits on it for room.
    std::condition_variable made_;
    std::vector<std::unique_ptr<Helper>> helpers_;
    std::set<size_t> inHand_;  // handed over, not made yet
    size_t readTo_ = 0;
    bool reading_ = true;
    std::atomic<bool> stop_{false};
};
