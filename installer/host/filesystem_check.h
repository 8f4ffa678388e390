// The move renames the unpacked product from the working folder's "OrvantisTemp" into the
// destination, which works only within one writable file system. Checked before a run
// changes anything, so that a destination elsewhere is refused with what to do instead of
// failing halfway through the move with the system's cross-device or read-only error.
#pragma once

#include <string>

// An error text when the destination (its nearest existing folder) lies on a read-only
// mount or on another file system than the working folder, or when the working folder
// lies on a read-only mount; empty otherwise, and also when a path cannot be examined
// (the move then reports what it meets). Each text names the mounts involved.
std::string CheckMoveFileSystem(const std::string& str_DstPath);
