/*
 * Finds the mount that holds a path by comparing the path with the mount points the kernel lists.
 * MountPointOf passes the text of /proc/self/mountinfo to MountPointFromTable, which unescapes
 * each mount point and keeps the longest one covering the path. If that yields nothing,
 * TopOfSameDevice climbs the parent folders by device number instead.
 */
#include "base/mount_point.h"

#include <sys/stat.h>

#include <fstream>
#include <sstream>

#include "base/path_clean.h"

namespace {

// mountinfo writes blanks, tabs, line feeds and backslashes in paths as "\" and three
// octal digits.
std::string UnescapeMountPath(const std::string& field) {
    std::string out;
    for (size_t i = 0; i < field.size(); ++i) {
        // i + 1 is at most field.size(), so substr cannot throw; near the end it gives fewer than
        // three characters and the backslash is copied unchanged.
        const std::string digits = field.substr(i + 1, 3);
        if (field[i] == '\\' && digits.size() == 3 &&
            digits.find_first_not_of("01234567") == std::string::npos) {
            // "\040" becomes octal 40, which is 32, a blank.
            out += static_cast<char>(std::stoi(digits, nullptr, 8));
            i += 3;
        } else {
            out += field[i];
        }
    }
    return out;
}

bool IsAtOrAbove(const std::string& folder, const std::string& path) {
    if (folder == "/") return true;
    // The added "/" keeps "/opt" from counting as above "/optional".
    return path == folder || path.starts_with(folder + "/");
}

// The highest folder above realPath that is on the same device as realPath.
std::string TopOfSameDevice(const std::string& realPath) {
    struct stat st {};
    if (stat(realPath.c_str(), &st) != 0) return "/";
    std::string top = realPath;
    for (;;) {
        const std::string parent = ParentPath(top);
        struct stat above {};
        // ParentPath("/") is "/" again, which ends the climb at the root.
        if (parent == top || stat(parent.c_str(), &above) != 0 || above.st_dev != st.st_dev) {
            return top;
        }
        top = parent;
    }
}

}  // namespace

std::string MountPointFromTable(const std::string& realPath, const std::string& mountsTable) {
    std::istringstream lines(mountsTable);
    std::string line, best;
    while (std::getline(lines, line)) {
        // mount ID, parent ID, major:minor, root, mount point, ...
        std::istringstream fields(line);
        std::string id, parent, device, root, point;
        if (!(fields >> id >> parent >> device >> root >> point)) continue;
        point = UnescapeMountPath(point);
        if (IsAtOrAbove(point, realPath) && point.size() >= best.size()) best = point;
    }
    return best;
}

std::string MountPointOf(const std::string& realPath) {
    std::ifstream table("/proc/self/mountinfo");
    if (table) {
        std::ostringstream text;
        text << table.rdbuf();
        const std::string point = MountPointFromTable(realPath, text.str());
        if (!point.empty()) return point;
    }
    return TopOfSameDevice(realPath);
}
