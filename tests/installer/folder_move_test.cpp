// Moving the extracted tree into the destination, the existence tests, folder creation,
// the byte copy and the removals, on real temporary trees.
#include "installer/host/folder_move.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <set>

#include "base/path_clean.h"
#include "listing_faults.h"
#include "package_fixtures.h"

using namespace packagetest;

namespace {

// Builds small trees on disk, runs the move, copy, creation and removal functions on them and
// inspects what is left on both sides. Most tests share a fixture: Make fills the temporary tree
// and sometimes the destination, MoveFolder joins the two, and an empty string means that no error
// was reported. Content shows which side's file survived, while inode numbers show whether a
// folder was merged into or replaced. The last test stands apart from the fixture, since it needs
// a second file system.
ino_t Inode(const std::string& path) {
    struct stat st {};
    lstat(path.c_str(), &st);
    return st.st_ino;
}

// One call of the progress callback, kept so that the whole sequence can be checked after the
// move: position, number of entries and entry name.
struct ProgressCall {
    int64_t i;
    int64_t n;
    std::string name;
};

class FolderMoveTest : public ::testing::Test {
  protected:
    // Must stay declared before tmp and dst: members are initialised in declaration order, and
    // both initialisers call tree.Path.
    testsupport::TempTree tree;
    // Only the paths are set up here. Neither folder exists until a test makes it, which the
    // missing-source test relies on.
    std::string tmp = tree.Path("OrvantisTemp");
    std::string dst = tree.Path("dst");

    // Creates missing parents first, so tests can name deep paths directly, and returns the full
    // path. The path is put between single quotes for the shell and so must not contain one.
    std::string Make(const std::string& relative, const std::string& content) {
        const std::string path = tree.Path(relative);
        Shell("mkdir -p \"$(dirname '" + path + "')\"");
        WriteFile(path, content);
        return path;
    }

    // Joins the excluded names to dest as the caller spells it, so a trailing separator reaches
    // the exclusion paths as well as the destination argument.
    std::vector<std::string> UpgradeExclusions(const std::string& dest) const {
        std::vector<std::string> except;
        for (const std::string& sub : UPDRADE_EXCEPT_DIR) except.push_back(JoinPath(dest, sub));
        return except;
    }
};

TEST_F(FolderMoveTest, MovesIntoEmptyDestinationKeepingFolderModes) {
    Make("OrvantisTemp/a/b.txt", "new b");
    ASSERT_EQ(chmod((tmp + "/a").c_str(), 0750), 0);
    // mkdir clears the mask's bits from the requested mode, so with a mask of 0 the 0750 checked
    // below does not depend on the environment. The mask belongs to the whole process, hence the
    // restore right after the move.
    const mode_t oldMask = umask(0);

    EXPECT_EQ(MoveFolder(tmp, dst, nullptr, {}), "");
    umask(oldMask);

    EXPECT_EQ(ReadFile(dst + "/a/b.txt"), "new b");
    EXPECT_EQ(Mode(dst + "/a"), 0750u);
    EXPECT_FALSE(Exists(tmp));
}

TEST_F(FolderMoveTest, MergesFoldersAndReplacesFiles) {
    Make("OrvantisTemp/a/b.txt", "new b");
    Make("dst/a/b.txt", "old b");
    Make("dst/a/c.txt", "c stays");
    // The same inode number after the move proves that dst/a was kept and filled, not removed and
    // replaced by the new folder.
    const ino_t folderBefore = Inode(dst + "/a");

    EXPECT_EQ(MoveFolder(tmp, dst, nullptr, {}), "");

    EXPECT_EQ(ReadFile(dst + "/a/b.txt"), "new b");
    EXPECT_EQ(ReadFile(dst + "/a/c.txt"), "c stays");
    EXPECT_EQ(Inode(dst + "/a"), folderBefore);
    EXPECT_FALSE(Exists(tmp));
}

TEST_F(FolderMoveTest, UpgradeKeepsExcludedFoldersWithOrWithoutTrailingSeparator) {
    for (const char* suffix : {"", "/", "//"}) {
        SCOPED_TRACE(std::string("destination written as dst") + suffix);
        // Each round starts from nothing, since the previous move has changed dst and used up tmp.
        Shell("rm -rf '" + tmp + "' '" + dst + "'");
        for (const char* rel : {"sqlite/Orvantis.db", "conf/app.conf", "Log/old.log",
                                "InfluxDB/data/series", "InfluxDB/influxd", "bin/tool"}) {
            Make(std::string("OrvantisTemp/") + rel, std::string("new ") + rel);
            Make(std::string("dst/") + rel, std::string("old ") + rel);
        }
        // This file has no counterpart in the destination. Its absence afterwards shows that an
        // excluded folder is left alone as a whole, not merged file by file.
        Make("OrvantisTemp/Log/new.log", "new log");
        const std::string dest = dst + suffix;

        EXPECT_EQ(MoveFolder(tmp, dest, nullptr, UpgradeExclusions(dest)), "");

        // InfluxDB/data is kept while InfluxDB/influxd beside it is replaced, so exclusions must
        // also work below the top level.
        for (const char* kept :
             {"sqlite/Orvantis.db", "conf/app.conf", "Log/old.log", "InfluxDB/data/series"}) {
            EXPECT_EQ(ReadFile(dst + "/" + kept), std::string("old ") + kept);
        }
        EXPECT_FALSE(Exists(dst + "/Log/new.log"));
        EXPECT_EQ(ReadFile(dst + "/InfluxDB/influxd"), "new InfluxDB/influxd");
        EXPECT_EQ(ReadFile(dst + "/bin/tool"), "new bin/tool");
        EXPECT_FALSE(Exists(tmp));  // excluded entries of the temporary tree go with it
    }
}

// A fresh install cut short while moving leaves the database but not yet every folder; the
// next run takes it for an upgrade. What the destination has at an excluded path stays, a
// file or a link that leads nowhere too; what it lacks comes from the package.
TEST_F(FolderMoveTest, UpgradeMovesInTheExcludedFoldersTheDestinationLacks) {
    for (const char* rel : {"sqlite/Orvantis.db", "conf/app.conf", "Log/README",
                            "InfluxDB/data/series", "InfluxDB/influxd", "bin/tool"}) {
        Make(std::string("OrvantisTemp/") + rel, std::string("new ") + rel);
    }
    Make("OrvantisTemp/sqlite/extra.db", "new extra");
    Make("dst/sqlite/Orvantis.db", "user database");
    Make("dst/InfluxDB/influxd", "old influxd");
    Make("dst/Log", "a file where the log folder goes");
    // IsFileExist reports a dangling link as missing, as a later test shows. The move must still
    // count this path as occupied, or the link would give way to the packaged conf folder.
    ASSERT_EQ(symlink("nowhere", (dst + "/conf").c_str()), 0);

    EXPECT_EQ(MoveFolder(tmp, dst, nullptr, UpgradeExclusions(dst)), "");

    EXPECT_EQ(ReadFile(dst + "/sqlite/Orvantis.db"), "user database");
    EXPECT_FALSE(Exists(dst + "/sqlite/extra.db"));  // the folder is there: kept as it is
    EXPECT_EQ(ReadFile(dst + "/InfluxDB/data/series"), "new InfluxDB/data/series");
    EXPECT_EQ(ReadFile(dst + "/InfluxDB/influxd"), "new InfluxDB/influxd");
    EXPECT_EQ(ReadFile(dst + "/bin/tool"), "new bin/tool");
    EXPECT_EQ(ReadFile(dst + "/Log"), "a file where the log folder goes");
    // readlink adds no terminating zero. The zeroed buffer and the byte held back keep target a
    // valid C string.
    char target[64] = {};
    ASSERT_GT(readlink((dst + "/conf").c_str(), target, sizeof target - 1), 0);
    EXPECT_STREQ(target, "nowhere");
    EXPECT_FALSE(Exists(tmp));
}

TEST_F(FolderMoveTest, CallbackOncePerTopLevelEntryWithTheListingLength) {
    // 17 files plus the folders sqlite and conf make the 19 top-level entries expected below; what
    // lies inside the folders does not count.
    for (int k = 0; k < 17; ++k) Make("OrvantisTemp/file" + std::to_string(k), "x");
    Make("OrvantisTemp/sqlite/Orvantis.db", "db");
    Make("OrvantisTemp/conf/app.conf", "conf");
    for (const bool exclude : {false, true}) {
        SCOPED_TRACE(exclude ? "with exclusions" : "nothing excluded");
        // The move uses up its source, so each round works on a copy and tmp survives for the
        // next. The previous copy must be gone by then, or cp -a would place the new one inside
        // it.
        Shell("rm -rf '" + dst + "' && cp -a '" + tmp + "' '" + tree.Path("copy") + "'");
        if (exclude) {  // kept only where the installation has them
            Make("dst/sqlite/Orvantis.db", "user db");
            Make("dst/conf/app.conf", "user conf");
        }
        std::vector<ProgressCall> calls;
        const auto record = [&](int64_t i, int64_t n, const std::string& name) {
            calls.push_back({i, n, name});
        };
        EXPECT_EQ(MoveFolder(tree.Path("copy"), dst, record,
                             exclude ? UpgradeExclusions(dst) : std::vector<std::string>{}),
                  "");
        // With exclusions, sqlite and conf are present in dst and get no call, which leaves 19 - 2
        // = 17. The total passed to the callback stays 19, so progress may end with positions
        // skipped.
        EXPECT_EQ(calls.size(), exclude ? 17u : 19u);
        std::set<int64_t> positions;
        std::set<std::string> names;
        for (const ProgressCall& c : calls) {
            EXPECT_EQ(c.n, 19);
            positions.insert(c.i);
            names.insert(c.name);
        }
        // Equal sizes mean that no position was reported twice. The order of the calls is not
        // checked.
        EXPECT_EQ(positions.size(), calls.size());
        EXPECT_LT(*positions.rbegin(), 19);
        EXPECT_EQ(names.count("sqlite"), exclude ? 0u : 1u);
    }
}

TEST_F(FolderMoveTest, MissingSourceMovesNothingAndSucceeds) {
    // A missing source is no error for either function, and neither may create the destination as
    // a side effect.
    EXPECT_EQ(CopyFolder(tmp, dst, nullptr, {}), "");
    EXPECT_EQ(MoveFolder(tmp, dst, nullptr, {}), "");
    EXPECT_FALSE(Exists(dst));
}

TEST_F(FolderMoveTest, SymbolicLinksAreMovedAsLinks) {
    Make("OrvantisTemp/real/file", "data");
    ASSERT_EQ(symlink("real", (tmp + "/link").c_str()), 0);

    EXPECT_EQ(MoveFolder(tmp, dst, nullptr, {}), "");

    char target[64] = {};
    // readlink fails on anything but a link, so this also catches a move that followed the link
    // and produced a real folder.
    ASSERT_GT(readlink((dst + "/link").c_str(), target, sizeof target - 1), 0);
    EXPECT_STREQ(target, "real");
}

TEST_F(FolderMoveTest, FailedRenameStopsWithBothPathsAndLeavesTheRest) {
    // A file cannot be renamed over a folder, so this name clash makes the move fail for any user,
    // without relying on permissions.
    Make("OrvantisTemp/clash", "file in the new tree");
    Make("dst/clash/inside", "a folder in the destination");

    const std::string err = MoveFolder(tmp, dst, nullptr, {});

    EXPECT_NE(err.find(tmp + "/clash"), std::string::npos) << err;
    EXPECT_NE(err.find(dst + "/clash"), std::string::npos) << err;
    EXPECT_TRUE(Exists(tmp + "/clash"));
    EXPECT_EQ(ReadFile(dst + "/clash/inside"), "a folder in the destination");
}

TEST_F(FolderMoveTest, DestinationThatIsAFileIsAnError) {
    Make("OrvantisTemp/a", "x");
    Make("dst", "a file");
    // Only the presence of an error is checked, not its wording; the source file must still be in
    // place.
    EXPECT_NE(MoveFolder(tmp, dst, nullptr, {}), "");
    EXPECT_TRUE(Exists(tmp + "/a"));
}

// ---- Existence tests, CreateFolder, CopyFile, removals ------------------------------------

TEST_F(FolderMoveTest, ExistenceTestsAreFalseOnlyForMissingPaths) {
    const std::string file = Make("file", "x");
    ASSERT_EQ(symlink("nowhere", tree.Path("dangling").c_str()), 0);
    struct Case {
        std::string path;
        bool exists;
    };
    // Both functions must give the same answer for every path, so IsDirectoryExist is true for a
    // regular file and cannot be used to tell types apart. The dangling link is false because the
    // test follows it to a target that is absent.
    const std::vector<Case> cases = {
        {file, true},
        {tree.Root(), true},
        {file + "/below", true},  // not "missing": the parent is a file
        {tree.Path("missing"), false},
        {tree.Path("missing/below"), false},
        {tree.Path("dangling"), false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsFileExist(c.path), c.exists) << c.path;
        EXPECT_EQ(IsDirectoryExist(c.path), c.exists) << c.path;
    }
}

TEST_F(FolderMoveTest, CreateFolder) {
    // Fixed because mkdir applies the mask: under 077, for example, the folder could not come out
    // as 0755.
    const mode_t oldMask = umask(022);
    EXPECT_EQ(CreateFolder(dst), "");
    EXPECT_EQ(Mode(dst), 0755u);
    EXPECT_EQ(CreateFolder(dst), "");  // exists already
    const std::string file = Make("file", "x");
    EXPECT_EQ(CreateFolder(file), "");  // exists, whatever its type
    // Missing parents are not created here; the move creates them later and reports then.
    EXPECT_EQ(CreateFolder(tree.Path("p/q")), "");
    // An empty result therefore does not prove that the folder exists afterwards.
    EXPECT_FALSE(Exists(tree.Path("p")));
    // A status failure other than absence is reported.
    EXPECT_NE(CreateFolder(file + "/below"), "");
    umask(oldMask);
}

TEST_F(FolderMoveTest, CopyFileKeepsBytesAndPermissionBits) {
    // The distinct ending shows that the copy reaches the last bytes of a file of 200003 bytes.
    const std::string source = Make("source", std::string(200000, 'q') + "end");
    ASSERT_EQ(chmod(source.c_str(), 0640), 0);
    Make("dest", "older and longer content that must be truncated away............");

    EXPECT_EQ(CopyFile(source, tree.Path("dest")), "");

    EXPECT_EQ(ReadFile(tree.Path("dest")), ReadFile(source));
    // The destination existed before the copy, and the mode given to open applies only to files it
    // creates. The bits must therefore be set explicitly on the existing file.
    EXPECT_EQ(Mode(tree.Path("dest")), 0640u);
}

TEST_F(FolderMoveTest, CopyFileFailures) {
    const std::string source = Make("source", "data");
    // The error has to name the source path that could not be read.
    EXPECT_NE(CopyFile(tree.Path("missing"), tree.Path("dest")).find("missing"), std::string::npos);
    EXPECT_NE(CopyFile(source, tree.Path("no/such/folder/dest")), "");
    // A copy that cannot write its bytes is a failure, not a success; the device it
    // failed on is no partial copy to remove.
    EXPECT_NE(CopyFile(source, "/dev/full"), "");
    // Every write to /dev/full fails with "no space left". Testing for a character device also
    // catches a regular file left in its place.
    struct stat st {};
    EXPECT_TRUE(stat("/dev/full", &st) == 0 && S_ISCHR(st.st_mode)) << "/dev/full was removed";
}

TEST_F(FolderMoveTest, RemovalsIgnoreMissingPaths) {
    Make("tree/a/b", "x");
    const std::string file = Make("file", "x");
    RemoveFolder(tree.Path("tree"));
    RemoveFile(file);
    EXPECT_FALSE(Exists(tree.Path("tree")));
    EXPECT_FALSE(Exists(file));
    // The second round runs on paths that are already gone and passes by simply returning.
    RemoveFolder(tree.Path("tree"));
    RemoveFile(file);
}

TEST_F(FolderMoveTest, ALargeFileIsGoneAtOnceAndALinkGoesWithoutItsTarget) {
    const std::string file = Make("OrvantisTemp.zip", std::string(1 << 20, 'z'));
    RemoveLargeFile(file);
    // Checked straight after the call: the name must be gone by the time RemoveLargeFile returns.
    EXPECT_FALSE(Exists(file));
    RemoveLargeFile(file);  // missing: nothing happens

    const std::string target = Make("target", "kept");
    const std::string link = tree.Path("link.zip");
    ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
    RemoveLargeFile(link);
    struct stat st {};
    // lstat looks at the link itself, so a failure here means that the link is gone, whatever
    // became of its target.
    EXPECT_NE(lstat(link.c_str(), &st), 0);
    EXPECT_EQ(ReadFile(target), "kept");
}

// One injected listing failure, and the exact error text that MoveFolder must return for it.
struct ListingFailureCase {
    const char* name;
    const char* folder;  // below the temporary folder ("" for the folder itself)
    // True makes opening the folder fail; false lets it open and breaks off the listing later.
    bool atOpen;
    // How many entries are still delivered before the listing fails; 0 breaks it off at once.
    int afterEntries;
    // The errno value to inject; its system message ends the expected text.
    int error;
    const char* expected;  // the error, with <folder> standing for the failing folder's path
};

TEST_F(FolderMoveTest, ListingFailureFailsTheMoveAndLosesNothing) {
    const std::vector<ListingFailureCase> cases = {
        {"the folder itself cannot be opened", "", true, 0, EMFILE,
         "open folder <folder>: Too many open files"},
        {"a sub-folder cannot be opened", "/lib", true, 0, ENOMEM,
         "open folder <folder>: Cannot allocate memory"},
        {"a sub-folder's listing breaks off", "/lib", false, 1, EIO,
         "list folder <folder>: Input/output error"},
        {"a deeper folder's listing breaks off at once", "/lib/plugins", false, 0, EIO,
         "list folder <folder>: Input/output error"},
    };
    // lib holds four entries, so a listing that breaks off after one leaves three unseen. Taking
    // the break for the end of the folder and then removing tmp would lose them.
    const std::vector<std::string> files = {"top.txt", "lib/a.txt", "lib/b.txt", "lib/c.txt",
                                            "lib/plugins/p.so"};
    for (const ListingFailureCase& c : cases) {
        SCOPED_TRACE(c.name);
        Shell("rm -rf '" + tmp + "' '" + dst + "'");
        for (const std::string& f : files) Make("OrvantisTemp/" + f, "content of " + f);
        const std::string folder = tmp + c.folder;
        std::string expected = c.expected;
        // 8 is the length of "<folder>". The third case becomes "list folder ", the path of tmp,
        // then "/lib: Input/output error".
        expected.replace(expected.find("<folder>"), 8, folder);

        std::string err;
        {
            // The inner block ends the fault before the checks, which must see the real state of
            // both trees.
            listingfault::ScopedFault fault({folder, c.atOpen, c.afterEntries, c.error});
            err = MoveFolder(tmp, dst, nullptr, {});
        }

        EXPECT_EQ(err, expected);
        for (const std::string& f : files) {
            // Some files may have moved before the failure, so either place is accepted. What
            // counts is that each file still exists with its content intact.
            const std::string where = Exists(dst + "/" + f) ? dst + "/" + f : tmp + "/" + f;
            EXPECT_EQ(ReadFile(where), "content of " + f) << f << " was lost";
        }
    }
}

// Run by tests/e2e/folder_move_xdev_test.sh inside a private mount namespace, with a tmpfs
// mounted at the folder named by ORVANTIS_XDEV_DEST.
TEST(FolderMoveCrossDevice, RenameAcrossFileSystemsFails) {
    const char* dest = std::getenv("ORVANTIS_XDEV_DEST");
    if (dest == nullptr) GTEST_SKIP() << "needs a tmpfs from folder_move_xdev_test.sh";
    testsupport::TempTree tree;
    const std::string tmp = tree.Path("OrvantisTemp");
    Shell("mkdir -p '" + tmp + "/bin' && echo x > '" + tmp + "/bin/tool'");

    const std::string err = MoveFolder(tmp, std::string(dest) + "/Orvantis", nullptr, {});

    // rename cannot cross file systems and fails with EXDEV. The move must pass that on instead of
    // falling back to a copy.
    EXPECT_NE(err.find(strerror(EXDEV)), std::string::npos) << err;
    // The error names the file, not bin: folders are created at the destination and their files
    // renamed one by one, so the first rename to fail is that of tool.
    EXPECT_NE(err.find(tmp + "/bin/tool"), std::string::npos) << err;
    EXPECT_TRUE(Exists(tmp + "/bin/tool"));
}

}  // namespace
