#include "installer/host/destination_check.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "base/file_descriptor.h"
#include "base/path_clean.h"
#include "base/working_folder.h"
#include "installer/host/work_names.h"

namespace {

struct FolderId {
    dev_t dev = 0;
    ino_t ino = 0;
    bool operator==(const FolderId&) const = default;
};

bool LexicallyInside(const std::string& path, const std::string& folder) {
    return path == folder || path.rfind(folder + "/", 0) == 0;
}

// Opens the longest leading part of path that exists as a folder: elements are dropped
// from the end as long as the path does not exist.
FileDescriptor OpenExistingPart(std::string path) {
    for (;;) {
        FileDescriptor fd(
            open(path.empty() ? "." : path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
        if (fd.IsOpen() || errno != ENOENT) return fd;
        while (path.size() > 1 && path.back() == '/') path.pop_back();
        const size_t slash = path.rfind('/');
        if (slash == std::string::npos) {
            path.clear();
        } else {
            path.resize(slash == 0 ? 1 : slash);
        }
    }
}

// True when folder, or one of the folders above it as the kernel walks "..", is temp.
bool PhysicallyInside(FileDescriptor folder, const FolderId& temp) {
    FolderId previous;
    for (int depth = 0; folder.IsOpen() && depth < 4096; ++depth) {
        struct stat st {};
        if (fstat(folder.Get(), &st) != 0) return false;
        const FolderId id{st.st_dev, st.st_ino};
        if (id == temp) return true;
        if (depth > 0 && id == previous) return false;  // "/": its ".." is itself
        previous = id;
        folder.Reset(openat(folder.Get(), "..", O_PATH | O_DIRECTORY | O_CLOEXEC));
    }
    return false;
}

}  // namespace

std::string CheckDestination(const std::string& str_DstPath) {
    const std::string cwd = WorkingFolder();
    const std::string temp = JoinPath(cwd, TEMP_FOLDER);
    const std::string dst =
        str_DstPath.rfind('/', 0) == 0 ? CleanPath(str_DstPath) : JoinPath(cwd, str_DstPath);
    bool inside = LexicallyInside(dst, temp);

    struct stat st {};
    if (!inside && stat(TEMP_FOLDER, &st) == 0) {
        const FolderId tempId{st.st_dev, st.st_ino};
        inside = PhysicallyInside(OpenExistingPart(str_DstPath), tempId) ||
                 PhysicallyInside(OpenExistingPart(dst), tempId);
    }
    if (!inside) return "";
    return "Destination " + str_DstPath + " is within the installer's temporary folder " + temp +
           ", which each run overwrites and removes. Choose another folder.";
}
