// The check that the working folder and the destination lie on one writable file system.
// The cases with other mounts need the tmpfs mounts that folder_move_xdev_test.sh makes in
// a private mount namespace; without them they are skipped.
#include "installer/host/filesystem_check.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "package_fixtures.h"

using namespace packagetest;

namespace {

// Runs CheckMoveFileSystem on real folders and compares its whole answer, where an empty string
// lets the move go ahead. Each call runs inside a ScopedWorkFolder, because the verdict depends on
// the current folder as well as on the destination. The first test needs only a temporary tree;
// the second reads its mount points from the environment and is skipped when one is absent.
TEST(MoveFileSystemCheck, ADestinationBesideTheWorkingFolderPasses) {
    testsupport::TempTree tree;
    const std::string work = tree.Folder("work");
    tree.Folder("installed/Orvantis");
    WriteFile(tree.Path("afile"), "not a folder");
    ScopedWorkFolder cwd(work);
    // Two of these do not exist yet, two are relative and so resolve against work, and the last
    // lies below a regular file. That one passes too: the check only judges mounts.
    for (const std::string& dst :
         {tree.Path("installed/Orvantis"), tree.Path("new/deeper/Orvantis"),
          std::string("Orvantis"), std::string("../installed/Orvantis/"),
          tree.Path("afile/Orvantis")}) {
        EXPECT_EQ(CheckMoveFileSystem(dst), "") << dst;
    }
}

// Building a std::string from a null pointer is undefined, so an unset variable becomes "" and the
// caller's empty() test covers both cases.
std::string Env(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

TEST(MoveFileSystemCheck, OtherAndReadOnlyMountsAreNamedWithWhatToDo) {
    const std::string work = Env("ORVANTIS_XDEV_WORK"), other = Env("ORVANTIS_XDEV_DEST"),
                      readOnly = Env("ORVANTIS_RO_DEST"), roBind = Env("ORVANTIS_RO_BIND");
    if (work.empty() || other.empty() || readOnly.empty() || roBind.empty()) {
        GTEST_SKIP() << "needs the mounts of folder_move_xdev_test.sh";
    }
    Shell("mkdir -p '" + work + "/setup' '" + work + "/installed'");
    struct Case {
        const char* what;
        std::string cwd, dst, error;
    };
    // The messages name the mount point, not the folder in use: with the working folder at
    // work/setup, the text says work.
    const std::vector<Case> cases = {
        {"another file system", work + "/setup", other + "/Orvantis",
         "Destination " + other + "/Orvantis is on the mount " + other +
             ", the working folder on " + work + ". Start the installer from a folder under " +
             other + "."},
        {"a read-only file system", work + "/setup", readOnly + "/Orvantis",
         "Destination " + readOnly + "/Orvantis is on the read-only mount " + readOnly +
             ". Make it writable or choose another destination."},
        {"a read-only mount of the working folder's file system", work + "/setup",
         roBind + "/Orvantis",
         "Destination " + roBind + "/Orvantis is on the read-only mount " + roBind +
             ". Make it writable or choose another destination."},
        {"a working folder on a read-only mount", roBind, work + "/installed",
         "The working folder " + roBind + " is on the read-only mount " + roBind +
             ". Start the installer from a writable folder under " + work + "."},
        {"one writable file system", work + "/setup", work + "/installed/Orvantis", ""},
    };
    for (const Case& c : cases) {
        ScopedWorkFolder cwd(c.cwd);
        EXPECT_EQ(CheckMoveFileSystem(c.dst), c.error) << c.what;
    }
}

}  // namespace
