// The folder an archive is extracted into. Every path is walked one element at a time from
// the folder itself without following symbolic links, so neither an entry name nor a link
// left in the folder by an earlier run can make a write land outside it.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "base/file_descriptor.h"

class ExtractTree {
  public:
    // The mode a folder gets when it is made on the way to another one (before the creation
    // mask).
    static constexpr mode_t CREATED_PARENT_MODE = 0777;

    explicit ExtractTree(std::string rootName);

    // Checks an entry name and gives its path inside the tree, cleaned ("." is the tree
    // itself). Absolute names and names that climb out of the tree are errors.
    static std::string RelativePath(const std::string& entryName, std::string* rel);

    // The folder that holds rel ("." for the tree itself).
    static std::string ParentOf(const std::string& rel);

    // Creates the folder rel (created parents get 0777, the folder itself mode; both before
    // the creation mask). An existing folder is left as it is.
    std::string MakeFolder(const std::string& rel, mode_t mode);

    // Creates (or truncates) the file rel for writing, its missing parents first. The file
    // gets mode when it is created. A symbolic link at its path is an error.
    std::string CreateFile(const std::string& rel, mode_t mode, FileDescriptor* out);

    // The path of rel as the user sees it, e.g. "OrvantisTemp/bin/tool".
    std::string DisplayPath(const std::string& rel) const;

  private:
    std::string OpenRoot();
    // How a folder is most likely found: a folder entry's own folder is usually new, the
    // parents of a file usually exist already. Either way the folder ends up open.
    enum class Expect { Existing, New };
    // Opens (creating when missing) the folder rel; the result stays valid until the next call.
    std::string OpenFolder(const std::string& rel, mode_t lastMode, Expect last, int* fd);
    std::string OpenChild(int parentFd, const std::string& name, const std::string& rel,
                          mode_t mode, Expect expect, FileDescriptor* out);

    std::string rootName_;
    FileDescriptor root_;
    // The folders from the root down to the one opened last, one per path element:
    // archives list neighbouring files together, so most lookups reuse a part of it.
    struct OpenedFolder {
        std::string name;
        FileDescriptor fd;
    };
    std::vector<OpenedFolder> chain_;
};
