#include "installer/engine/folder_maker.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <new>
#include <string_view>
#include <system_error>
#include <unordered_set>

#include "installer/engine/extract_tree.h"
#include "installer/engine/zip_reader.h"

FolderMaker::FolderMaker(std::string archivePath, std::string targetFolder,
                         std::function<void(size_t, bool)> progressed)
    : archivePath_(std::move(archivePath)),
      targetFolder_(std::move(targetFolder)),
      progressed_(std::move(progressed)) {}

FolderMaker::~FolderMaker() {
    Stop();
    if (thread_.joinable()) thread_.join();
}

bool FolderMaker::Start() {
    try {
        thread_ = std::thread([this] { Run(); });
        return true;
    } catch (const std::system_error&) {
        ended_ = true;
        return false;
    }
}

bool FolderMaker::MadeAhead(size_t index) const {
    if (index >= madeBefore_.load()) return false;
    std::lock_guard lock(leftMutex_);
    return !std::binary_search(leftForTheirTurn_.begin(), leftForTheirTurn_.end(), index);
}

void FolderMaker::LeaveForItsTurn(size_t index) {
    std::lock_guard lock(leftMutex_);
    leftForTheirTurn_.push_back(index);  // in order: the list stays sorted
}

namespace {

// What the files met so far may have made on their own: their parent folders, and
// themselves (a file where a later entry wants a folder).
class FilesSeen {
  public:
    // Room for the entries the directory claims, within reason: the claim is the archive's.
    explicit FilesSeen(uint64_t entries) { files_.reserve(std::min<uint64_t>(entries, 1 << 18)); }

    void Add(const std::string& rel) {
        files_.insert(std::hash<std::string>{}(rel));
        // Neighbouring files usually share their folder: its parents are known already.
        const size_t slash = rel.rfind('/');
        const std::string_view folder =
            slash == std::string::npos ? std::string_view(".") : std::string_view(rel).substr(0, slash);
        if (folder == lastFolder_) return;
        lastFolder_.assign(folder);
        for (std::string p = lastFolder_; p != "." && parents_.insert(p).second;) {
            p = ExtractTree::ParentOf(p);
        }
    }
    // False positives of the hash only leave a folder to its turn.
    bool MayHaveMade(const std::string& rel) const {
        return parents_.count(rel) != 0 || files_.count(std::hash<std::string>{}(rel)) != 0;
    }

  private:
    std::unordered_set<std::string> parents_;
    std::unordered_set<size_t> files_;
    std::string lastFolder_ = ".";
};

}  // namespace

void FolderMaker::Run() {
    try {
        MakeFolders();
    } catch (const std::bad_alloc&) {
        // The folders not made yet are made by the workers, in their turn.
    }
    ended_ = true;
    progressed_(madeBefore_.load(), true);
}

void FolderMaker::MakeFolders() {
    // Its own reading of the directory: the workers' reading runs behind, at their pace.
    ZipDirectory directory;
    ExtractTree tree(targetFolder_);
    if (directory.Open(archivePath_).empty()) {
        FilesSeen files(directory.Count());
        ZipEntry entry;
        std::string error;
        std::string rel;
        for (size_t index = 0; !stop_ && directory.Next(&entry, &error); ++index) {
            // A name that is refused is reported by the worker that meets it; a folder that
            // cannot be made, by the files inside.
            if (ExtractTree::RelativePath(entry.name, &rel).empty()) {
                if (!entry.isFolder) {
                    files.Add(rel);
                } else if (files.MayHaveMade(rel)) {
                    LeaveForItsTurn(index);
                } else {
                    tree.MakeFolder(rel, entry.mode);
                }
            }
            madeBefore_ = index + 1;
            progressed_(index + 1, false);
        }
    }
}
