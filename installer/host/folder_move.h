// The installer's file-system operations: moving the extracted tree into the destination
// (with the folders an upgrade keeps), existence tests, folder creation and removals.
// Operations that can fail return an error text that is empty on success.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// Called after each top-level entry has been moved: its position in the folder listing,
// the listing's length (excluded entries counted) and the entry's name.
using MoveProgressFunc =
    std::function<void(int64_t i, int64_t i_Len, const std::string& str_FileName)>;

// Moves the contents of source into dest by renaming (folders merged level by level, an
// existing file replaced), skipping every path of sli_Except (full destination paths,
// compared in cleaned form) at any depth where dest already has something at that path
// (where it has nothing, the entry is moved like any other), then removes source with what
// is left in it.
// A missing source moves nothing and succeeds. source and dest must share a file system.
// A folder of source that cannot be listed fails the move before source is removed.
std::string MoveFolder(const std::string& source, const std::string& dest,
                       const MoveProgressFunc& pbf, const std::vector<std::string>& sli_Except);

// The walk behind MoveFolder without the final removal of source.
std::string CopyFolder(const std::string& source, const std::string& dest,
                       const MoveProgressFunc& pbf, const std::vector<std::string>& sli_Except);

// Byte copy of one file; dest gets the permission bits of source. Fails when source cannot
// be opened, dest cannot be created, or the bytes cannot be read or written; a copy that
// failed after dest was created removes dest again.
std::string CopyFile(const std::string& source, const std::string& dest);

// Creates this one folder (0755 before the creation mask) when nothing exists at the path.
// Fails only when the path's status cannot be read for a reason other than its absence.
std::string CreateFolder(const std::string& str_FolderPath);

// False only when the path does not exist; any other status failure counts as present.
// Neither looks at the type: a file is a "directory" here too.
bool IsFileExist(const std::string& url);
bool IsDirectoryExist(const std::string& url);

// Remove one file / a path with everything below it; failures are ignored.
void RemoveFile(const std::string& str_url);
void RemoveFolder(const std::string& dest);
// Removes a large file's name at once, as RemoveFile does, and leaves the freeing of its
// cached pages (8 ms for a 200 MB archive) to a thread of its own.
void RemoveLargeFile(const std::string& path);
