// Error texts for failed system calls: the operation, the path(s) and the system's reason,
// e.g. "rename OrvantisTemp/bin /opt/bin: Invalid cross-device link".
#pragma once

#include <string>

std::string FsError(const std::string& op, const std::string& path, int err);
std::string FsError(const std::string& op, const std::string& from, const std::string& to, int err);
