/*
 * Reads a folder into a list of entries, filters and sorts them, and does the path and name work
 * around that. Paths are normalised as text by CleanPath, which JoinPath and ParentPath go
 * through, while ReadFolder, PathExists and DetectStartPath ask the file system. Masks are split
 * by SplitFileMasks and then tested entry by entry in FileFitsMask. Sorting and EqualFold share
 * LowerText, which decodes UTF-8, lowers each code point and encodes it again. The functions keep
 * no state between calls.
 */
#include "panekit/folder_listing.h"

#include <dirent.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace panekit {

namespace {

// Empty elements are dropped: "/a//b/" gives "a" and "b". The leading slash is lost too, so
// CleanPath tests for it separately.
std::vector<std::string> splitElements(const std::string& path) {
    std::vector<std::string> elements;
    std::string current;
    for (char c : path) {
        if (c == '/') {
            if (!current.empty()) elements.push_back(std::move(current));
            // A moved-from string has an unspecified value; clear gives it a known one before the
            // next element.
            current.clear();
        } else {
            current += c;
        }
    }
    if (!current.empty()) elements.push_back(std::move(current));
    return elements;
}

// stat follows symbolic links, so a link to a folder counts as a folder. A failing stat, as for a
// dangling link, gives false.
bool isDirectory(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool canStat(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

// Checks what fnmatch would silently take literally: an unclosed "[" class or a "\"
// with nothing after it.
bool wellFormedMask(const std::string& mask) {
    for (std::size_t i = 0; i < mask.size(); ++i) {
        if (mask[i] == '\\') {
            if (++i >= mask.size()) return false;
        } else if (mask[i] == '[') {
            std::size_t j = i + 1;
            if (j < mask.size() && (mask[j] == '^' || mask[j] == '!')) ++j;
            if (j < mask.size() && mask[j] == ']') ++j;  // a leading "]" is a member
            bool closed = false;
            for (; j < mask.size(); ++j) {
                if (mask[j] == '\\') {
                    if (++j >= mask.size()) return false;
                } else if (mask[j] == '[' && j + 1 < mask.size() && mask[j + 1] == ':') {
                    // Skips a named class whole, so that its "]" does not close the set. In
                    // "[[:alpha:]]" the ":]" is at 8, j becomes 9, and the loop's ++j reaches the
                    // closing "]" at 10.
                    std::size_t end = mask.find(":]", j + 2);
                    if (end == std::string::npos) return false;
                    j = end + 1;
                } else if (mask[j] == ']') {
                    closed = true;
                    break;
                }
            }
            if (!closed) return false;
            i = j;
        }
    }
    return true;
}

// Covers chosen ranges of Latin, Greek, Cyrillic, Armenian and fullwidth letters; a code point
// outside them comes back unchanged. Where capitals are even and small letters odd, c | 1 lowers
// (0x100 to 0x101) and leaves small letters alone. Where capitals are odd, c + 1 does it (0x139 to
// 0x13A).
char32_t lowerRune(char32_t c) {
    if (c < 0x80) return (c >= 'A' && c <= 'Z') ? c + 32 : c;
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return c + 32;
    // Must come before the c | 1 range below, which would turn 0x130 into 0x131.
    if (c == 0x130) return U'i';
    if (c == 0x178) return 0xFF;
    if ((c >= 0x100 && c <= 0x137) || (c >= 0x14A && c <= 0x177)) return c | 1;
    if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E)) return (c & 1) ? c + 1 : c;
    if (c == 0x386) return 0x3AC;
    if (c >= 0x388 && c <= 0x38A) return c + 37;
    if (c == 0x38C) return 0x3CC;
    if (c == 0x38E || c == 0x38F) return c + 63;
    if (c >= 0x391 && c <= 0x3AB && c != 0x3A2) return c + 32;
    if (c >= 0x400 && c <= 0x40F) return c + 80;
    if (c >= 0x410 && c <= 0x42F) return c + 32;
    if ((c >= 0x460 && c <= 0x481) || (c >= 0x48A && c <= 0x4BF) || (c >= 0x4D0 && c <= 0x52F))
        return c | 1;
    if (c == 0x4C0) return 0x4CF;
    if (c >= 0x4C1 && c <= 0x4CE) return (c & 1) ? c + 1 : c;
    if (c >= 0x531 && c <= 0x556) return c + 48;
    if ((c >= 0x1E00 && c <= 0x1E95) || (c >= 0x1EA0 && c <= 0x1EFF)) return c | 1;
    if (c >= 0xFF21 && c <= 0xFF3A) return c + 32;
    return c;
}

// The lead byte carries the length mark and the top bits, each later byte six more. 0xE9 becomes
// 0xC3 (0xC0 | 3) and 0xA9 (0x80 | 0x29).
void appendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// Length of the valid UTF-8 sequence at text[i] with its code point, or 0 when the
// bytes there do not form one (file names need not be valid UTF-8).
std::size_t decodeAt(const std::string& text, std::size_t i, char32_t& out) {
    auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    unsigned char lead = byte(i);
    std::size_t len = lead < 0x80         ? 1
                      : (lead >> 5) == 6  ? 2
                      : (lead >> 4) == 14 ? 3
                      : (lead >> 3) == 30 ? 4
                                          : 0;
    // Refuses a byte that cannot start a sequence and one whose sequence would run past the end of
    // the text.
    if (len == 0 || i + len > text.size()) return 0;
    // The shift leaves the payload bits of the lead byte: 0x1F for two bytes, 0x0F for three, 0x07
    // for four. out is set only once all the later bytes have passed.
    char32_t c = len == 1 ? lead : lead & (0x7F >> len);
    for (std::size_t k = 1; k < len; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80) return 0;
        c = (c << 6) | (byte(i + k) & 0x3F);
    }
    out = c;
    return len;
}

}  // namespace

// Works on the text alone and does not look at links on disk. "/a/./b/../c" gives "/a/c", and an
// empty path gives ".".
std::string CleanPath(const std::string& path) {
    const bool rooted = !path.empty() && path[0] == '/';
    std::vector<std::string> kept;
    for (auto& element : splitElements(path)) {
        if (element == ".") continue;
        if (element == "..") {
            // A ".." removes the element before it. With none left to remove, a relative path
            // keeps it ("../../x" stays whole) and a rooted one drops it, so "/.." is "/".
            if (!kept.empty() && kept.back() != "..") {
                kept.pop_back();
            } else if (!rooted) {
                kept.push_back(element);
            }
            continue;
        }
        kept.push_back(element);
    }
    std::string out = rooted ? "/" : "";
    for (std::size_t i = 0; i < kept.size(); ++i) {
        if (i > 0) out += '/';
        out += kept[i];
    }
    return out.empty() ? "." : out;
}

// An elem with a leading slash still lands below base: "/a" and "/b" give "/a/b", as CleanPath
// merges the double slash.
std::string JoinPath(const std::string& base, const std::string& elem) {
    if (base.empty() && elem.empty()) return "";
    if (base.empty()) return CleanPath(elem);
    if (elem.empty()) return CleanPath(base);
    return CleanPath(base + "/" + elem);
}

// "/a/b" gives "/a", "/a" and "/" give "/", and a name without a slash gives ".". With a trailing
// slash the result is the folder itself: "a/b/" gives "a/b".
std::string ParentPath(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    return CleanPath(path.substr(0, slash + 1));
}

std::string WorkingFolder() {
    // With a null buffer and size 0, getcwd allocates the result itself, as glibc does; it has to
    // be released with free.
    std::unique_ptr<char, decltype(&std::free)> cwd(::getcwd(nullptr, 0), &std::free);
    return cwd ? std::string(cwd.get()) : std::string("/");
}

std::string DetectStartPath(const std::string& path) {
    if (path.empty()) return WorkingFolder();
    std::string current = CleanPath(path);
    // Climbs to the nearest ancestor that can be read with stat, which may be a file. "/" and "."
    // are their own parents, so the comparison below ends the loop when even they fail.
    while (!canStat(current)) {
        std::string parent = ParentPath(current);
        if (parent == current) return WorkingFolder();
        current = std::move(parent);
    }
    return current;
}

// "*.txt,,*.md:*.c" gives three masks, as empty pieces are dropped. Blanks are kept as part of a
// mask.
std::vector<std::string> SplitFileMasks(const std::string& masks) {
    std::vector<std::string> pieces;
    std::string current;
    for (char c : masks) {
        if (c == ',' || c == ':') {
            if (!current.empty()) pieces.push_back(std::move(current));
            current.clear();
        } else {
            current += c;
        }
    }
    if (!current.empty()) pieces.push_back(std::move(current));
    return pieces;
}

// A malformed mask matches nothing. FNM_PATHNAME keeps wildcards from matching a slash; without
// FNM_PERIOD, "*" also matches a leading dot. Letter case counts.
bool MaskMatches(const std::string& mask, const std::string& name) {
    return wellFormedMask(mask) && ::fnmatch(mask.c_str(), name.c_str(), FNM_PATHNAME) == 0;
}

// The order of the tests matters: folders pass whatever the masks say, and selectDir then rejects
// files even when there are no masks.
bool FileFitsMask(const FolderEntry& entry, bool selectDir, const std::vector<std::string>& masks) {
    if (entry.isDir) return true;
    if (selectDir) return false;
    if (masks.empty()) return true;
    return std::any_of(masks.begin(), masks.end(), [&](const std::string& mask) {
        // "*.*" is taken as every file; fnmatch would refuse a name without a dot, such as
        // "Makefile".
        return mask == "*" || mask == "*.*" || MaskMatches(mask, entry.name);
    });
}

Error ReadFolder(const std::string& path, std::vector<FolderEntry>& entries) {
    // On an error the caller is left with an empty list, not a partial one, since found is moved
    // over only after the last entry.
    entries.clear();
    struct DirCloser {
        void operator()(DIR* d) const { ::closedir(d); }
    };
    std::unique_ptr<DIR, DirCloser> dir(::opendir(path.c_str()));
    if (!dir) return "open " + path + ": " + std::strerror(errno);
    std::vector<FolderEntry> found;
    for (;;) {
        // readdir returns null both at the end and on an error, and only errno tells them apart.
        // It is reset on every round because the stat in isDirectory may have set it.
        errno = 0;
        const dirent* ent = ::readdir(dir.get());
        if (ent == nullptr) {
            if (errno != 0) return "read " + path + ": " + std::strerror(errno);
            break;
        }
        std::string name = ent->d_name;
        if (name == "." || name == "..") continue;
        found.push_back({name, isDirectory(JoinPath(path, name))});
    }
    entries = std::move(found);
    return {};
}

void SortFolderEntries(std::vector<FolderEntry>& entries) {
    std::vector<std::pair<std::string, FolderEntry>> keyed;
    keyed.reserve(entries.size());
    // The lower-case key is made once per entry instead of at every comparison. std::move is only
    // a cast here; the entry is moved inside emplace_back, after LowerText has read its name.
    for (auto& entry : entries) keyed.emplace_back(LowerText(entry.name), std::move(entry));
    // Folders come first, then keys in byte order: files "B" and "a" with folder "z" give z, a, B.
    // Names that differ only in case have equal keys and keep their earlier order.
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) {
        if (a.second.isDir != b.second.isDir) return a.second.isDir;
        return a.first < b.first;
    });
    entries.clear();
    for (auto& [key, entry] : keyed) entries.push_back(std::move(entry));
}

std::string EntryListText(const FolderEntry& entry) {
    return entry.isDir ? entry.name + "/" : entry.name;
}

// Errors other than a missing path, such as a denied permission, count as existing, unlike in
// canStat.
bool PathExists(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0) return true;
    return errno != ENOENT && errno != ENOTDIR;
}

std::string LowerText(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        char32_t c = 0;
        const std::size_t len = decodeAt(text, i, c);
        // Copies one undecodable byte and tries again at the next, so a broken name keeps its
        // bytes and the rest is still lowered.
        if (len == 0) {
            out += text[i++];
            continue;
        }
        appendUtf8(out, lowerRune(c));
        i += len;
    }
    return out;
}

// No Unicode normalisation takes place: a precomposed accented letter and the same letter with a
// combining accent are different.
bool EqualFold(const std::string& a, const std::string& b) { return LowerText(a) == LowerText(b); }

}  // namespace panekit
