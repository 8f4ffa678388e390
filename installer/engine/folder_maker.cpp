#include "installer/engine/folder_maker.h"

#include <algorithm>
#include <cstdint>
#include <new>
#include <string_view>
#include <system_error>
#include <unordered_set>

#include "installer/engine/extract_tree.h"
#include "installer/engine/zip_reader.h"

namespace {

// Folders handed to the helpers and not made yet, at most: the reading waits beyond that,
// so that the folders of a huge directory are not all held in memory at once.
constexpr size_t MOST_IN_HAND = 4096;

// What the entries met so far may have made on their way: the parent folders of files and
// of folders made ahead, and the files themselves (a file where a later entry wants a
// folder).
class EntriesSeen {
  public:
    // Room for the entries the directory claims, within reason: the claim is the archive's.
    explicit EntriesSeen(uint64_t entries) { files_.reserve(std::min<uint64_t>(entries, 1 << 18)); }

    void AddFile(const std::string& rel) {
        files_.insert(std::hash<std::string_view>{}(rel));
        AddParentsOf(rel);
    }
    void AddFolder(const std::string& rel) { AddParentsOf(rel); }

    // Whether an earlier entry may stand at rel first, or above it as a file: the folder is
    // then made in its turn. False positives of the hash only leave a folder to its turn.
    bool MayHaveMade(const std::string& rel) const {
        if (parents_.count(rel) != 0) return true;
        for (size_t end = rel.size(); end != std::string::npos && end > 0;
             end = rel.rfind('/', end - 1)) {
            if (files_.count(std::hash<std::string_view>{}(std::string_view(rel).substr(0, end))) !=
                0) {
                return true;
            }
        }
        return false;
    }

  private:
    void AddParentsOf(const std::string& rel) {
        // Neighbouring entries usually share their folder: its parents are known already.
        const std::string_view folder = std::string_view(rel).substr(0, rel.rfind('/'));
        if (folder == rel || folder == lastFolder_) return;
        lastFolder_.assign(folder);
        for (std::string p = lastFolder_; p != "." && parents_.insert(p).second;) {
            p = ExtractTree::ParentOf(p);
        }
    }

    std::unordered_set<std::string> parents_;
    std::unordered_set<size_t> files_;
    std::string lastFolder_ = ".";
};

}  // namespace

FolderMaker::FolderMaker(std::string archivePath, std::string targetFolder, unsigned threads,
                         std::function<void(size_t, bool)> progressed)
    : archivePath_(std::move(archivePath)),
      targetFolder_(std::move(targetFolder)),
      threads_(std::max(1u, threads)),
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

void FolderMaker::Stop() {
    // Under the lock: the reading thread may still be adding helpers to the list.
    std::lock_guard lock(mutex_);
    stop_ = true;
    made_.notify_all();
    for (const auto& helper : helpers_) helper->handed.notify_all();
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

void FolderMaker::Run() {
    StartHelpers();
    try {
        MakeFolders();
    } catch (const std::bad_alloc&) {
        // The folders not made yet are made by the workers, in their turn.
    }
    {
        std::lock_guard lock(mutex_);
        reading_ = false;  // the helpers make what they hold, then end
    }
    for (const auto& helper : helpers_) {
        helper->handed.notify_all();
        helper->thread.join();
    }
    ended_ = true;
    progressed_(madeBefore_.load(), true);
}

void FolderMaker::StartHelpers() {
    // Under the lock: Stop walks the list from another thread.
    std::lock_guard lock(mutex_);
    for (unsigned i = 1; i < threads_; ++i) {
        try {
            auto helper = std::make_unique<Helper>();
            Helper& h = *helper;
            helpers_.push_back(std::move(helper));
            h.thread = std::thread([this, &h] { Help(h); });
        } catch (const std::system_error&) {
            helpers_.pop_back();
            break;
        } catch (const std::bad_alloc&) {
            break;
        }
    }
}

void FolderMaker::MakeFolders() {
    // Its own reading of the directory: the workers' reading runs behind, at their pace.
    ZipDirectory directory;
    ExtractTree tree(targetFolder_);
    if (directory.Open(archivePath_).empty()) {
        EntriesSeen seen(directory.Count());
        ZipEntry entry;
        std::string error;
        std::string rel;
        for (size_t index = 0; !stop_ && directory.Next(&entry, &error); ++index) {
            // A name that is refused is reported by the worker that meets it; a folder that
            // cannot be made, by the files inside.
            if (ExtractTree::RelativePath(entry.name, &rel).empty()) {
                if (!entry.isFolder) {
                    seen.AddFile(rel);
                } else if (seen.MayHaveMade(rel)) {
                    LeaveForItsTurn(index);
                } else {
                    seen.AddFolder(rel);
                    Make(tree, index, rel, entry.mode);
                }
            }
            if (entry.isFolder && entry.mode != ExtractTree::CREATED_PARENT_MODE) {
                foldersAsMadeOnTheWay_ = false;
            }
            ReadTo(index + 1);
        }
    }
}

void FolderMaker::Make(ExtractTree& tree, size_t index, const std::string& rel, mode_t mode) {
    if (helpers_.empty()) {
        tree.MakeFolder(rel, mode);
        return;
    }
    // Made first, a folder makes the folders above it with the mode of a folder made on the
    // way; their entries then find them made. That is the tree that archive order gives as
    // long as those entries ask for that mode, and no helper then sits idle while another
    // has a folder above its next one in hand (waiting so, three helpers made the reference
    // product's 1,072 folders by the 83rd ms instead of the 40th).
    Folder folder{index, rel, mode, foldersAsMadeOnTheWay_ ? NO_ENTRY : HandedAbove(rel)};
    Helper& helper = *helpers_[std::hash<std::string_view>{}(PartOf(rel)) % helpers_.size()];
    {
        std::unique_lock lock(mutex_);
        made_.wait(lock, [&] { return inHand_.size() < MOST_IN_HAND || stop_; });
        if (handed_.size() >= 2 * MOST_IN_HAND) ForgetMadeHanded();
        inHand_.insert(index);
        helper.folders.push_back(std::move(folder));
    }
    handed_[rel] = index;
    helper.handed.notify_one();
}

std::string_view FolderMaker::PartOf(const std::string& rel) {
    if (partFolders_.size() >= MOST_PARTS) partFolders_.clear();
    // A part ends at the second '/', or at a later one while the part before it is full.
    size_t end = rel.find('/');
    while (end != std::string::npos && (end = rel.find('/', end + 1)) != std::string::npos) {
        const std::string_view part(rel.data(), end);
        size_t& handed = partFolders_[std::string(part)];
        if (handed < PART_FOLDERS) {
            ++handed;
            return part;
        }
    }
    return rel;
}

size_t FolderMaker::HandedAbove(const std::string& rel) const {
    for (std::string p = ExtractTree::ParentOf(rel); p != "."; p = ExtractTree::ParentOf(p)) {
        const auto it = handed_.find(p);
        if (it != handed_.end()) return it->second;
    }
    return NO_ENTRY;
}

void FolderMaker::ForgetMadeHanded() {
    // A folder made has had every folder above it made first: forgetting it leaves nothing
    // for a folder inside it to wait for.
    std::erase_if(handed_, [&](const auto& handed) { return inHand_.count(handed.second) == 0; });
}

std::deque<FolderMaker::Folder>::iterator FolderMaker::FirstReady(Helper& helper) {
    auto it = helper.folders.begin();
    for (size_t k = 0; it != helper.folders.end() && k < READY_SCAN; ++it, ++k) {
        if (it->after == NO_ENTRY || inHand_.count(it->after) == 0) return it;
    }
    return helper.folders.end();
}

void FolderMaker::Help(Helper& helper) {
    ExtractTree tree(targetFolder_);
    for (;;) {
        Folder folder;
        {
            std::unique_lock lock(mutex_);
            auto ready = helper.folders.end();
            helper.handed.wait(lock, [&] {
                if (stop_) return true;
                ready = FirstReady(helper);
                return ready != helper.folders.end() || (helper.folders.empty() && !reading_);
            });
            if (stop_ || ready == helper.folders.end()) return;
            folder = std::move(*ready);
            helper.folders.erase(ready);
        }
        tree.MakeFolder(folder.rel, folder.mode);
        {
            std::lock_guard lock(mutex_);
            inHand_.erase(folder.index);
            Publish();
            // Folders in other helpers' hands may wait for this one; a helper with none waits
            // for the next one handed to it.
            for (const auto& other : helpers_) {
                if (other.get() != &helper && !other->folders.empty()) other->handed.notify_one();
            }
        }
        made_.notify_all();
        progressed_(madeBefore_.load(), false);
    }
}

void FolderMaker::ReadTo(size_t readTo) {
    {
        std::lock_guard lock(mutex_);
        readTo_ = readTo;
        Publish();
    }
    progressed_(madeBefore_.load(), false);
}

void FolderMaker::Publish() {
    const size_t lowest = inHand_.empty() ? readTo_ : std::min(*inHand_.begin(), readTo_);
    if (lowest > madeBefore_.load()) madeBefore_ = lowest;
}
