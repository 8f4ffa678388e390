#include "installer/folder_maker.h"

#include <system_error>

#include "installer/extract_tree.h"
#include "installer/zip_reader.h"

FolderMaker::FolderMaker(std::string archivePath, std::string targetFolder,
                         std::function<void()> progressed)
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

void FolderMaker::Run() {
    // Its own reading of the directory: the workers' reading runs behind, at their pace.
    ZipDirectory directory;
    ExtractTree tree(targetFolder_);
    if (directory.Open(archivePath_).empty()) {
        ZipEntry entry;
        std::string error;
        std::string rel;
        for (size_t index = 0; !stop_ && directory.Next(&entry, &error); ++index) {
            // A name that is refused is reported by the worker that meets it; a folder that
            // cannot be made, by the files inside.
            if (entry.isFolder && ExtractTree::RelativePath(entry.name, &rel).empty()) {
                tree.MakeFolder(rel, entry.mode);
            }
            madeBefore_ = index + 1;
            progressed_();
        }
    }
    ended_ = true;
    progressed_();
}
