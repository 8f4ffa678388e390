// Which mount a path lies on, for messages that tell an administrator what to remount or
// where to start from.
#pragma once

#include <string>

// The mount point of the mount that holds realPath (an absolute path without symbolic
// links): the longest mount point in mountsTable (the text of /proc/self/mountinfo) that
// is realPath or a folder above it; the mount listed last wins among equal ones, as it
// covers the ones before. Empty when the table names none.
std::string MountPointFromTable(const std::string& realPath, const std::string& mountsTable);

// The mount point of the mount that holds realPath, from /proc/self/mountinfo; without
// /proc, the highest folder above realPath on the same device. "/" when nothing better is
// known.
std::string MountPointOf(const std::string& realPath);
