// What the file select dialog needs of the file system, as plain functions: lexical
// path handling, reading and sorting a folder, file masks, and the existence test of a
// chosen path. Nothing here knows about controls, so each piece can be tested alone.
#pragma once

#include <string>
#include <vector>

#include "base/path_clean.h"
#include "base/working_folder.h"
#include "panekit/consts.h"
#include "panekit/draw/lower_case.h"

namespace panekit {

// Lexical path handling (the file system is not asked) and the working folder, from base/.
using ::CleanPath;
using ::JoinPath;
using ::ParentPath;
using ::WorkingFolder;

// The folder the dialog starts in: the working folder for an empty path; otherwise the
// cleaned path, or its nearest ancestor that can be stat'ed (it may be a file).
std::string DetectStartPath(const std::string& path);

// The masks of a "*.txt,*.md" or "*.txt:*.md" text: split at every "," and ":",
// empty pieces dropped.
std::vector<std::string> SplitFileMasks(const std::string& masks);

// A shell file-name pattern matched against the whole name: "*" any run of characters
// other than "/", "?" one such character, "[...]" a class with ranges and "^" or "!"
// negation, "\" quotes the next character. A malformed mask (an unclosed class, a
// trailing "\") matches nothing.
bool MaskMatches(const std::string& mask, const std::string& name);

struct FolderEntry {
    std::string name;
    bool isDir = false;  // a folder, or a symbolic link to one
};

// Whether the dialog lists the entry: folders always; files only when files are being
// chosen and a mask accepts them (no masks, "*" or "*.*" accept every file).
bool FileFitsMask(const FolderEntry& entry, bool selectDir, const std::vector<std::string>& masks);

// Every entry of a folder except "." and "..". An empty error on success; on failure
// the error text and no entries.
Error ReadFolder(const std::string& path, std::vector<FolderEntry>& entries);

// Folders before files; within each group by lower-cased name, byte by byte.
void SortFolderEntries(std::vector<FolderEntry>& entries);

// The list line of an entry: a folder's name followed by "/", a file's bare name.
std::string EntryListText(const FolderEntry& entry);

// False only when stat says the path does not exist (no such entry, or a part of it is
// not a folder); any other failure, such as a missing permission, counts as existing.
bool PathExists(const std::string& path);

}  // namespace panekit
