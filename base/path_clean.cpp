/*
 * Works on path text alone: CleanPath splits at "/", keeps the surviving elements on a stack and
 * joins them again. JoinPath and ParentPath pass their non-empty results through it.
 */
#include "base/path_clean.h"

#include <vector>

// Not std::filesystem::path::lexically_normal: it keeps a trailing "/" after a final ".."
// and, in libstdc++, leaves "///" as it is.
std::string CleanPath(const std::string& path) {
    if (path.empty()) return ".";
    const bool absolute = path.front() == '/';
    std::vector<std::string> elems;
    size_t pos = 0;
    // At pos == path.size() the last element is empty and skipped; pos then passes the end and the
    // loop stops.
    while (pos <= path.size()) {
        size_t next = path.find('/', pos);
        if (next == std::string::npos) next = path.size();
        std::string elem = path.substr(pos, next - pos);
        pos = next + 1;
        if (elem.empty() || elem == ".") continue;
        if (elem == "..") {
            // "a/../../b" pushes "a", pops it, then keeps the second "..", giving "../b"; "/../b"
            // drops it, giving "/b".
            if (!elems.empty() && elems.back() != "..") {
                elems.pop_back();
            } else if (!absolute) {
                elems.push_back(elem);  // a relative path may climb above its start
            }
            continue;
        }
        elems.push_back(std::move(elem));
    }
    std::string out = absolute ? "/" : "";
    for (size_t i = 0; i < elems.size(); ++i) {
        if (i > 0) out += '/';
        out += elems[i];
    }
    return out.empty() ? "." : out;
}

std::string JoinPath(const std::string& base, const std::string& elem) {
    if (base.empty() && elem.empty()) return "";
    if (base.empty()) return CleanPath(elem);
    if (elem.empty()) return CleanPath(base);
    return CleanPath(base + "/" + elem);
}

std::string ParentPath(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    // Keeping the slash makes the parent of "/a" "/"; an empty string would clean to ".".
    return CleanPath(path.substr(0, slash + 1));
}
