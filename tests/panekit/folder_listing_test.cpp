// The file system side of the file select dialog: paths, masks, reading and sorting a
// folder, the existence test of a chosen path.
#include "panekit/dialogs/folder_listing.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "support/temp_tree.h"

namespace panekit {
namespace {

// Every input passes through CleanPath first, and the parent is then taken from the cleaned text,
// never from the raw one: "//a//b/" becomes "/a/b", whose parent is "/a".
TEST(FolderListingPaths, CleanJoinAndParent) {
    struct Case {
        std::string in, clean, parent;
    };
    for (const Case& c : std::vector<Case>{
             {"", ".", "."},
             {"/", "/", "/"},
             {"//a//b/", "/a/b", "/a"},
             {"/a/./b/../c", "/a/c", "/a"},
             {"/..", "/", "/"},
             {"/a/..", "/", "/"},
             {"a", "a", "."},
             {"../a/../../b", "../../b", "../.."},
             {"a/b/..", "a", "."},
         }) {
        EXPECT_EQ(CleanPath(c.in), c.clean) << c.in;
        // Going up has a fixed end: "/" is its own parent, and a relative name of one part, such
        // as "a", gives ".". In "../a/../../b" the "a" cancels against the ".." after it, while
        // the leading ".." parts have nothing to cancel and stay, giving "../../b".
        EXPECT_EQ(ParentPath(CleanPath(c.in)), c.parent) << c.in;
    }
    EXPECT_EQ(JoinPath("/srv", "sub/"), "/srv/sub");
    // The joined text is cleaned as a whole, so ".." in the second part climbs out of the base.
    EXPECT_EQ(JoinPath("/srv", ".."), "/");
    EXPECT_EQ(JoinPath("/srv", "/etc"), "/srv/etc");  // a leading "/" stays under base
    EXPECT_EQ(JoinPath("/srv", ""), "/srv");
    // An empty base adds no "/" in front, so a relative path stays relative.
    EXPECT_EQ(JoinPath("", "x/y/"), "x/y");
    EXPECT_EQ(JoinPath("/", "a"), "/a");
}

TEST(FolderListingMasks, SplitAtCommasAndColons) {
    EXPECT_EQ(SplitFileMasks("*.txt,*.md"), (std::vector<std::string>{"*.txt", "*.md"}));
    // Empty pieces are dropped: the four separators here cut the text into five pieces, three of
    // them empty, and two masks remain.
    EXPECT_EQ(SplitFileMasks(",*.a::*.b,"), (std::vector<std::string>{"*.a", "*.b"}));
    EXPECT_TRUE(SplitFileMasks("").empty());
}

// A mask must cover the whole name, so "*.txt" refuses "notes.txt.bak". A leading dot gets no
// special treatment, a "]" placed first in a class is a member of it, and a malformed mask matches
// nothing, not even its own text.
TEST(FolderListingMasks, ShellPatterns) {
    struct Case {
        std::string mask, name;
        bool match;
    };
    for (const Case& c : std::vector<Case>{
             {"*.txt", "notes.txt", true},
             {"*.txt", "notes.txt.bak", false},
             {"*", ".hidden", true},
             {"?.md", "a.md", true},
             {"?.md", "ab.md", false},
             {"[a-c]*", "beta", true},
             {"[a-c]*", "delta", false},
             {"[^a-c]*", "delta", true},
             {"[!a-c]*", "alpha", false},
             {"[]x]y", "]y", true},
             {"\\*", "*", true},
             {"\\*", "a", false},
             {"[abc", "[abc", false},  // unclosed class: malformed
             {"[abc", "a", false},
             {"abc\\", "abc\\", false},  // trailing backslash: malformed
             {"[[:digit:]]x", "7x", true},
         }) {
        EXPECT_EQ(MaskMatches(c.mask, c.name), c.match) << c.mask << " vs " << c.name;
    }
}

TEST(FolderListingMasks, WhichEntriesAreListed) {
    const FolderEntry dir{"src", true}, readme{"README", false}, txt{"a.txt", false};
    const std::vector<std::string> none, textOnly{"*.txt"}, starDotStar{"*.*"}, star{"*"};
    // Folders are accepted in both modes although "src" does not fit "*.txt"; otherwise a mask
    // would hide the way into subfolders.
    EXPECT_TRUE(FileFitsMask(dir, true, textOnly));
    EXPECT_TRUE(FileFitsMask(dir, false, textOnly));
    EXPECT_FALSE(FileFitsMask(txt, true, none));  // choosing folders: no file is listed
    EXPECT_FALSE(FileFitsMask(txt, true, star));
    // An empty mask list accepts every file, unlike a list holding only a malformed mask, which
    // accepts none.
    EXPECT_TRUE(FileFitsMask(readme, false, none));
    EXPECT_TRUE(FileFitsMask(readme, false, starDotStar));  // "*.*" lists names without a dot
    EXPECT_TRUE(FileFitsMask(txt, false, textOnly));
    EXPECT_FALSE(FileFitsMask(readme, false, textOnly));
    EXPECT_FALSE(FileFitsMask(readme, false, {"[bad"}));
}

TEST(FolderListingRead, FoldersFirstThenCaseInsensitiveByName) {
    testsupport::TempTree tree;
    tree.File("b.txt");
    tree.File("A.md");
    tree.File("c.TXT");
    tree.Folder("Zed");
    tree.Folder("alpha");
    tree.Folder("Mid");
    // A link to a folder is listed as a folder: it gets the "/" and sorts among the folders.
    std::filesystem::create_directory_symlink(tree.Path("alpha"), tree.Path("link-to-dir"));

    std::vector<FolderEntry> entries;
    // ReadFolder returns an error text, so the empty string means success.
    ASSERT_EQ(ReadFolder(tree.Root(), entries), "");
    SortFolderEntries(entries);
    std::vector<std::string> lines;
    for (const auto& e : entries) lines.push_back(EntryListText(e));
    // Plain byte order would put "Mid/" and "Zed/" before "alpha/", as capitals have the lower
    // codes.
    EXPECT_EQ(lines, (std::vector<std::string>{"alpha/", "link-to-dir/", "Mid/", "Zed/", "A.md",
                                               "b.txt", "c.TXT"}));
}

TEST(FolderListingRead, ErrorsLeaveNoEntries) {
    testsupport::TempTree tree;
    tree.File("plain");
    // The leftover entry shows that a failed read empties the caller's vector instead of leaving
    // the previous folder's content in it.
    std::vector<FolderEntry> entries{{"stale", false}};
    EXPECT_NE(ReadFolder(tree.Path("missing"), entries), "");
    EXPECT_TRUE(entries.empty());
    EXPECT_NE(ReadFolder(tree.Path("plain"), entries), "");  // a file is no folder
    EXPECT_TRUE(entries.empty());
}

TEST(FolderListingRead, LowerTextFoldsUnicodeLetters) {
    // Letters are mapped one by one without regard to their place in the word: the last capital
    // sigma also becomes "σ", not the word-final form, and "ß" is not expanded.
    EXPECT_EQ(LowerText("ÄÖÜ Straße ΣΑΣ ЖУК Abc"), "äöü straße σασ жук abc");
    // The literal is split because "B" is a hex digit and would otherwise be read as part of the
    // \xff escape.
    EXPECT_EQ(LowerText("bad\xff"
                        "BYTE"),
              "bad\xff"
              "byte");  // invalid UTF-8 kept as is
    EXPECT_TRUE(EqualFold("DOCS", "docs"));
}

TEST(FolderListingPaths, StartPathFallsBackToNearestAncestor) {
    testsupport::TempTree tree;
    tree.Folder("a");
    tree.File("a/file");
    // Two levels are missing here, so the search passes "a/missing" before it stops at "a".
    EXPECT_EQ(DetectStartPath(tree.Path("a/missing/deeper")), tree.Path("a"));
    // An existing file is returned itself, not replaced by the folder that holds it.
    EXPECT_EQ(DetectStartPath(tree.Path("a/file")), tree.Path("a/file"));
    EXPECT_EQ(DetectStartPath(tree.Root() + "//a/./"), tree.Path("a"));
    EXPECT_EQ(DetectStartPath(""), WorkingFolder());
}

TEST(FolderListingPaths, ExistenceOfAChosenPath) {
    testsupport::TempTree tree;
    tree.File("file");
    EXPECT_TRUE(PathExists(tree.Path("file")));
    EXPECT_FALSE(PathExists(tree.Path("missing")));
    EXPECT_FALSE(PathExists(tree.Path("file/below")));  // nothing can live under a file
}

TEST(FolderListingPaths, PermissionDeniedCountsAsExistingAndUnreadable) {
    testsupport::TempTree tree;
    tree.Folder("locked");
    tree.File("locked/inside");
    // The mode is cleared only after "inside" has been created, since a folder with mode 0 would
    // refuse the new file to an ordinary user.
    ASSERT_EQ(::chmod(tree.Path("locked").c_str(), 0), 0);
    testsupport::ScopedPermissionChecks checks;
    if (!checks.Active()) GTEST_SKIP() << "cannot drop the permission-bypassing capabilities";
    EXPECT_TRUE(PathExists(tree.Path("locked/inside")));
    EXPECT_TRUE(PathExists(tree.Path("locked/missing")));  // stat cannot tell: not "missing"
    std::vector<FolderEntry> entries;
    EXPECT_NE(ReadFolder(tree.Path("locked"), entries), "");
}

}  // namespace
}  // namespace panekit
