/*
 * Creates folders and files below one root folder, stepping down a path one component at a time
 * through directory descriptors and refusing a symbolic link at each step. Callers first turn an
 * entry name into a relative path with RelativePath, then pass it to MakeFolder or CreateFile.
 * Both go through OpenFolder, which keeps the folders of the last path open in chain_, so
 * neighbouring entries reuse them. That state has no lock, so an object belongs to one thread at a
 * time.
 */
#include "installer/engine/extract_tree.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "base/fs_error.h"
#include "base/path_clean.h"

namespace {

std::string QuotedEntry(const std::string& name) { return "entry \"" + name + "\""; }

// Used only to word the error after an open has failed; the refusal itself comes from O_NOFOLLOW.
// A failing fstatat counts as no link, so the caller reports its own errno.
bool IsSymlinkAt(int dirFd, const std::string& name) {
    struct stat st {};
    return fstatat(dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode);
}

}  // namespace

ExtractTree::ExtractTree(std::string rootName) : rootName_(std::move(rootName)) {}

std::string ExtractTree::RelativePath(const std::string& entryName, std::string* rel) {
    if (entryName.empty()) return "an entry has an empty name";
    if (entryName.front() == '/') {
        return QuotedEntry(entryName) + " has an absolute path; refusing to extract it";
    }
    std::string cleaned = CleanPath(entryName);
    // Tested on the cleaned path, and only at its start: "../b" is refused, while "..b" is an
    // ordinary name.
    if (cleaned == ".." || cleaned.rfind("../", 0) == 0) {
        return QuotedEntry(entryName) +
               " points outside the extraction folder; refusing to "
               "extract it";
    }
    *rel = std::move(cleaned);
    return "";
}

// "a/b/c" gives "a/b"; "c" gives ".", which OpenFolder takes as the root.
std::string ExtractTree::ParentOf(const std::string& rel) {
    const size_t slash = rel.rfind('/');
    return slash == std::string::npos ? "." : rel.substr(0, slash);
}

std::string ExtractTree::DisplayPath(const std::string& rel) const {
    return rel == "." ? rootName_ : rootName_ + "/" + rel;
}

std::string ExtractTree::OpenRoot() {
    if (root_.IsOpen()) return "";
    if (mkdir(rootName_.c_str(), CREATED_PARENT_MODE) != 0 && errno != EEXIST) {
        return FsError("mkdir", rootName_, errno);
    }
    root_.Reset(open(rootName_.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (root_.IsOpen()) return "";
    const int err = errno;
    if (IsSymlinkAt(AT_FDCWD, rootName_)) {
        return rootName_ + " is a symbolic link; refusing to extract through it";
    }
    return FsError("open", rootName_, err);
}

std::string ExtractTree::OpenChild(int parentFd, const std::string& name, const std::string& rel,
                                   mode_t mode, Expect expect, FileDescriptor* out) {
    const int flags = O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
    // Trying the likely case first saves a failing system call per folder.
    if (expect == Expect::Existing) out->Reset(openat(parentFd, name.c_str(), flags));
    if (!out->IsOpen() && (expect == Expect::New || errno == ENOENT)) {
        // EEXIST is no error, since another worker may have made the same parent just before; the
        // open below then decides whether it is a usable folder. An existing folder keeps its
        // mode.
        if (mkdirat(parentFd, name.c_str(), mode) != 0 && errno != EEXIST) {
            return FsError("mkdir", DisplayPath(rel), errno);
        }
        out->Reset(openat(parentFd, name.c_str(), flags));
    }
    if (out->IsOpen()) return "";
    // Saved first, because the link check makes a system call that can overwrite errno.
    const int err = errno;
    if (IsSymlinkAt(parentFd, name)) {
        return DisplayPath(rel) + " is a symbolic link; refusing to extract through it";
    }
    return FsError("open", DisplayPath(rel), err);
}

// The descriptor put in *fd still belongs to root_ or chain_: use it before the next call and do
// not close it.
std::string ExtractTree::OpenFolder(const std::string& rel, mode_t lastMode, Expect last, int* fd) {
    std::string err = OpenRoot();
    if (!err.empty()) return err;
    std::vector<std::string> names;
    if (rel != ".") {
        for (size_t start = 0; start <= rel.size();) {
            size_t slash = rel.find('/', start);
            if (slash == std::string::npos) slash = rel.size();
            names.push_back(rel.substr(start, slash - start));
            start = slash + 1;
        }
    }
    // With a/b/c open and a/d wanted, kept is 1: b and c are dropped, and only d is opened, below
    // a.
    size_t kept = 0;
    while (kept < chain_.size() && kept < names.size() && chain_[kept].name == names[kept]) {
        ++kept;
    }
    chain_.resize(kept);

    std::string path;
    for (size_t k = 0; k < names.size(); ++k) {
        path += (k == 0 ? "" : "/") + names[k];
        // Skipped only after path has grown, so that error messages show the full path.
        if (k < kept) continue;
        const int parentFd = k == 0 ? root_.Get() : chain_.back().fd.Get();
        FileDescriptor child;
        const bool isLast = k + 1 == names.size();
        err = OpenChild(parentFd, names[k], path, isLast ? lastMode : CREATED_PARENT_MODE,
                        isLast ? last : Expect::Existing, &child);
        if (!err.empty()) {
            chain_.clear();
            return err;
        }
        chain_.push_back({names[k], std::move(child)});
    }
    *fd = names.empty() ? root_.Get() : chain_.back().fd.Get();
    return "";
}

std::string ExtractTree::MakeFolder(const std::string& rel, mode_t mode) {
    int fd = -1;
    return OpenFolder(rel, mode, Expect::New, &fd);
}

std::string ExtractTree::CreateFile(const std::string& rel, mode_t mode, FileDescriptor* out) {
    if (rel == ".") return DisplayPath(rel) + " is the extraction folder itself, not a file";
    const std::string parent = ParentOf(rel);
    const std::string name = parent == "." ? rel : rel.substr(parent.size() + 1);
    int parentFd = -1;
    std::string err = OpenFolder(parent, CREATED_PARENT_MODE, Expect::Existing, &parentFd);
    if (!err.empty()) return err;

    // O_TRUNC lets a later entry of the same name replace the contents; mode applies only when the
    // file is new.
    out->Reset(openat(parentFd, name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC,
                      mode));
    if (out->IsOpen()) return "";
    const int openErr = errno;
    if (IsSymlinkAt(parentFd, name)) {
        return "a symbolic link stands at " + DisplayPath(rel) + "; refusing to write through it";
    }
    return FsError("open", DisplayPath(rel), openErr);
}
