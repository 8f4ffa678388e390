// Leftovers of an earlier run in the working folder: what another user owns or can write is
// refused (and left as it is), the effective user's own leftovers are used, and the
// temporary archive is always created afresh.
#include "installer/host/leftover_check.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>

#include "installer/run/package.h"
#include "package_fixtures.h"

using namespace packagetest;

namespace {

// Any number other than 0 serves, since chown takes ids that have no account. The expected text
// "owned by user 4321" below repeats the number, so the two change together.
constexpr uid_t OTHER_USER = 4321;

class LeftoverCheckTest : public PackageTest {
  protected:
    void SetUp() override {
        // A skip in SetUp keeps the test body from running. Past this line the effective user is
        // 0, which is why owner 0 stands for "the user's own" in the cases and the messages say
        // "not by root".
        if (geteuid() != 0) GTEST_SKIP() << "needs root to give files to another user";
    }

  public:  // for the cases' set-up functions
    using PackageTest::Work;

    // Work(rel) as a file with the given content, owner and permission bits.
    void MakeFile(const std::string& rel, uid_t owner, mode_t mode, const std::string& bytes) {
        WriteFile(Work(rel), bytes);
        Own(rel, owner, mode);
    }
    // mkdir's mode is cut by the creation mask, so the folder starts private and Own sets the
    // exact bits: 0777 asked of mkdir under mask 022 would give 0755.
    void MakeFolder(const std::string& rel, uid_t owner, mode_t mode) {
        ASSERT_EQ(mkdir(Work(rel).c_str(), 0700), 0) << rel;
        Own(rel, owner, mode);
    }
    // For files and folders only: lchown acts on a link itself, but chmod follows it and would
    // change the target. A failed ASSERT here leaves just this helper; the caller carries on with
    // the test already marked as failed.
    void Own(const std::string& rel, uid_t owner, mode_t mode) {
        ASSERT_EQ(lchown(Work(rel).c_str(), owner, owner), 0) << rel;
        ASSERT_EQ(chmod(Work(rel).c_str(), mode), 0) << rel;
    }
    // Every path below the working folder with its type, owner, bits, size and link target.
    std::string TreeListing() {
        std::string listing;
        // Sorting makes two listings comparable, as find reports entries in whatever order the
        // folder yields them. The path stands in single quotes, so it must not contain one.
        FILE* find = popen(
            ("cd '" + work + "' && find . -printf '%p %y %U %m %s %l\\n' | sort").c_str(), "r");
        if (find == nullptr) return "popen failed";
        char buf[512];
        while (fgets(buf, sizeof buf, find) != nullptr) listing += buf;
        pclose(find);
        return listing;
    }
    // The complete message, so that the tests can compare for equality. It holds the full path
    // even though the installer's check runs inside the working folder and is given no path.
    std::string Refusal(const std::string& rel, const std::string& why) {
        return "Unsafe leftover " + Work(rel) + ": " + why +
               ". Remove it, or start the installer in another folder.";
    }
};

struct RefusedCase {
    const char* name;
    std::function<void(LeftoverCheckTest&)> make;
    const char* refused;  // the path named in the error
    const char* why;
};

TEST_F(LeftoverCheckTest, RefusesWhatAnotherUserOwnsOrCanWrite) {
    // The table keeps only c_str() pointers to these two strings, so they must live, unchanged, as
    // long as it does.
    const std::string byOther = "owned by user 4321, not by root";
    const std::string writable = "writable by group or others";
    const std::vector<RefusedCase> cases = {
        {"another user's folder holding a WatchOrvantis",
         [](LeftoverCheckTest& t) {
             // This folder breaks both rules, by owner and by its 0777 bits, and so does a file in
             // it. The expected error names the folder and its owner: the folder comes before its
             // contents, the owner before the bits.
             t.MakeFolder("OrvantisTemp", OTHER_USER, 0777);
             t.MakeFile("OrvantisTemp/WatchOrvantis", OTHER_USER, 0777, "#!/bin/sh\n");
             t.MakeFile("OrvantisTemp/extra", OTHER_USER, 0644, "extra\n");
         },
         "OrvantisTemp", byOther.c_str()},
        {"root's folder, another user's file deep inside",
         [](LeftoverCheckTest& t) {
             // Both folders on the way are acceptable, so the refusal can come only from looking
             // two levels down.
             t.MakeFolder("OrvantisTemp", 0, 0755);
             t.MakeFolder("OrvantisTemp/lib", 0, 0755);
             t.MakeFile("OrvantisTemp/lib/tool", OTHER_USER, 0755, "x");
         },
         "OrvantisTemp/lib/tool", byOther.c_str()},
        {"root's folder open to everybody",
         [](LeftoverCheckTest& t) { t.MakeFolder("OrvantisTemp", 0, 0777); }, "OrvantisTemp",
         writable.c_str()},
        {"a group-writable folder inside",
         [](LeftoverCheckTest& t) {
             t.MakeFolder("OrvantisTemp", 0, 0755);
             // 0775 has the write bit for the group (7) but not for others (5); the 0757 file in
             // the next case is the reverse. Together they show that either bit alone is enough.
             t.MakeFolder("OrvantisTemp/bin", 0, 0775);
         },
         "OrvantisTemp/bin", writable.c_str()},
        {"a file writable by others",
         [](LeftoverCheckTest& t) {
             t.MakeFolder("OrvantisTemp", 0, 0755);
             t.MakeFile("OrvantisTemp/WatchOrvantis", 0, 0757, "x");
         },
         "OrvantisTemp/WatchOrvantis", writable.c_str()},
        {"another user's link inside",
         [](LeftoverCheckTest& t) {
             t.MakeFolder("OrvantisTemp", 0, 0755);
             ASSERT_EQ(symlink("/etc", t.Work("OrvantisTemp/conf").c_str()), 0);
             // Own is not used here, because its chmod would go through the link and change /etc
             // itself.
             ASSERT_EQ(lchown(t.Work("OrvantisTemp/conf").c_str(), OTHER_USER, OTHER_USER), 0);
         },
         "OrvantisTemp/conf", byOther.c_str()},
        {"the folder a link to root's own folder",
         [](LeftoverCheckTest& t) {
             // The link's target is a folder that would pass by itself, so what is refused is the
             // link.
             t.MakeFolder("elsewhere", 0, 0755);
             ASSERT_EQ(symlink("elsewhere", t.Work("OrvantisTemp").c_str()), 0);
         },
         "OrvantisTemp", "a symbolic link"},
        {"a file in the folder's place",
         [](LeftoverCheckTest& t) { t.MakeFile("OrvantisTemp", 0, 0644, "x"); }, "OrvantisTemp",
         "not a folder"},
        {"another user's archive",
         [](LeftoverCheckTest& t) { t.MakeFile("OrvantisTemp.zip", OTHER_USER, 0644, "PK"); },
         "OrvantisTemp.zip", byOther.c_str()},
        {"root's archive writable by others",
         [](LeftoverCheckTest& t) { t.MakeFile("OrvantisTemp.zip", 0, 0666, "PK"); },
         "OrvantisTemp.zip", writable.c_str()},
        {"a link in the archive's place",
         [](LeftoverCheckTest& t) {
             t.MakeFile("target", 0, 0644, "PK");
             ASSERT_EQ(symlink("target", t.Work("OrvantisTemp.zip").c_str()), 0);
         },
         "OrvantisTemp.zip", "a symbolic link"},
    };
    for (const RefusedCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from an empty folder. This must run while the process is outside it,
        // which holds because the guard below goes out of scope at the end of each round.
        Shell("rm -rf '" + work + "' && mkdir '" + work + "'");
        c.make(*this);
        // Taken after the set-up and before the check, so a difference later can come only from
        // the check.
        const std::string before = TreeListing();
        ScopedWorkFolder cwd(work);

        EXPECT_EQ(CheckTemporaryFiles(), Refusal(c.refused, c.why));
        EXPECT_EQ(TreeListing(), before) << "the leftovers were changed";
    }
}

TEST_F(LeftoverCheckTest, AcceptsTheEffectiveUsersOwnLeftoversAndCreatesAMissingFolder) {
    MakeFolder("OrvantisTemp", 0, 0755);
    MakeFolder("OrvantisTemp/bin", 0, 0700);
    MakeFile("OrvantisTemp/bin/WatchOrvantis", 0, 0755, "mine");
    // A link of the user's own inside the folder is accepted, and its target plays no part. Only a
    // link in the place of the folder or the archive is refused for being a link.
    ASSERT_EQ(symlink("/nowhere", Work("OrvantisTemp/bin/link").c_str()), 0);
    MakeFile("OrvantisTemp.zip", 0, 0644, "PK");
    {
        ScopedWorkFolder cwd(work);
        EXPECT_EQ(CheckTemporaryFiles(), "");
    }
    EXPECT_EQ(ReadFile(Work("OrvantisTemp/bin/WatchOrvantis")), "mine");

    // With both leftovers gone, the second check meets an empty working folder and has to make
    // OrvantisTemp itself.
    Shell("rm -rf '" + Work("OrvantisTemp") + "' '" + Work("OrvantisTemp.zip") + "'");
    ScopedWorkFolder cwd(work);
    EXPECT_EQ(CheckTemporaryFiles(), "");
    struct stat st {};
    // lstat, so that a link to a folder would not pass for the folder.
    ASSERT_EQ(lstat(Work("OrvantisTemp").c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_uid, 0u);
    // 07777 takes in the set-id and sticky bits too, so they must be clear. The guard's mask of
    // 022 is in force while the folder is made.
    EXPECT_EQ(st.st_mode & 07777, 0755u);
}

// The archive copy never writes through a file that was there before: not into another
// user's (refused), not into a second name of some other file.
TEST_F(LeftoverCheckTest, TemporaryArchiveIsCreatedAfresh) {
    Shell("echo one > '" + src + "/a'");
    const std::string archive = ZipSource();
    const std::string package = WritePackage(archive);

    MakeFile("OrvantisTemp.zip", OTHER_USER, 0644, "theirs");
    {
        ScopedWorkFolder cwd(work);
        RecordingUi ui;
        // The copy refuses with the same text as CheckTemporaryFiles, and the content read below
        // shows that it did so before touching the file.
        EXPECT_EQ(GetSourceFile(ui, package),
                  Refusal("OrvantisTemp.zip", "owned by user 4321, not by root"));
    }
    EXPECT_EQ(ReadFile(Work("OrvantisTemp.zip")), "theirs");

    // link() fails when the new name exists, so the refused file has to go first.
    Shell("rm -f '" + Work("OrvantisTemp.zip") + "'");
    const std::string other = tree.File("other-name", "not an archive");
    // A hard link is a regular file of root's and so passes the checks on type and owner. Emptying
    // and rewriting it in place would destroy other-name as well; only removing the name and
    // creating a new file keeps that content.
    ASSERT_EQ(link(other.c_str(), Work("OrvantisTemp.zip").c_str()), 0);
    {
        ScopedWorkFolder cwd(work);
        RecordingUi ui;
        ASSERT_EQ(GetSourceFile(ui, package), "");
    }
    EXPECT_EQ(ReadFile(other), "not an archive");
    // The trailer carries WritePackage's default image size of 1000, as "0000000001000" and a line
    // feed.
    EXPECT_EQ(ReadFile(Work("OrvantisTemp.zip")), archive + Trailer(1000));
    struct stat st {};
    ASSERT_EQ(lstat(Work("OrvantisTemp.zip").c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 0u);
    // One link means that the archive is a new file, no longer sharing its data with other-name.
    EXPECT_EQ(st.st_nlink, 1u);
}

}  // namespace
