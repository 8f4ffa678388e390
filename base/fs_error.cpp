/*
 * Joins the operation, the path or paths and strerror's text for the given error number into one
 * message.
 */
#include "base/fs_error.h"

#include <cstring>

std::string FsError(const std::string& op, const std::string& path, int err) {
    return op + " " + path + ": " + std::strerror(err);
}

std::string FsError(const std::string& op, const std::string& from, const std::string& to,
                    int err) {
    return op + " " + from + " " + to + ": " + std::strerror(err);
}
