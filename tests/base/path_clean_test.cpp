#include "base/path_clean.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

TEST(PathUtil, CleanPath) {
    // A ".." removes the name before it, stays when none is left, and vanishes at the root. In
    // "a/b/../../.." two of them cancel b and a and the third remains. A cleaned relative path can
    // therefore still begin with "..", as "a/../../etc" does.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"", "."},
        {"/", "/"},
        {"a//b/", "a/b"},
        {"./a/./b/.", "a/b"},
        {"/usr/local/Orvantis/", "/usr/local/Orvantis"},
        {"a/../b", "b"},
        {"a/../..", ".."},
        {"../../x", "../../x"},
        {"/../x", "/x"},
        {"a/b/../../..", ".."},
        // What archive entry names may hold.
        {"///", "/"},
        {"/etc/passwd", "/etc/passwd"},
        {"bin/", "bin"},
        {"bin//tool", "bin/tool"},
        {"..", ".."},
        {"../", ".."},
        {"a/../../etc", "../etc"},
        {"a/b/..", "a"},
        {".", "."},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(CleanPath(in), out) << in;
}

// An absolute second part is appended below the first, and a trailing slash is dropped. Empty
// parts add nothing; two of them give "", where CleanPath("") gives ".".
TEST(PathUtil, JoinPathNeverLetsTheSecondPartReplaceTheFirst) {
    EXPECT_EQ(JoinPath("OrvantisTemp", "/etc/passwd"), "OrvantisTemp/etc/passwd");
    EXPECT_EQ(JoinPath("/usr/local/Orvantis/", "sqlite/Orvantis.db"),
              "/usr/local/Orvantis/sqlite/Orvantis.db");
    EXPECT_EQ(JoinPath("/opt/x", "InfluxDB/data/"), "/opt/x/InfluxDB/data");
    EXPECT_EQ(JoinPath("", "a/"), "a");
    EXPECT_EQ(JoinPath("a", ""), "a");
    EXPECT_EQ(JoinPath("", ""), "");
}

TEST(PathUtil, ParentPathDropsWhatFollowsTheLastSeparator) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"/usr/local/Orvantis", "/usr/local"},
        {"/Orvantis", "/"},
        {"/", "/"},
        {"Orvantis", "."},
        {"", "."},
        {"a/b", "a"},
        {"//a//b", "/a"},
        {"/usr/local/Orvantis/", "/usr/local/Orvantis"},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(ParentPath(in), out) << in;
}
