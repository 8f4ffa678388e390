// A destination that is, or lies inside, the working folder's temporary folder is refused,
// however it is written; every other destination passes.
#include "installer/host/destination_check.h"

#include <unistd.h>

#include "package_fixtures.h"

using namespace packagetest;

namespace {

// Builds real folders and symbolic links, so that destinations can reach the temporary folder by
// other names. The links lie in the tree's root and lead to the temporary folder, to a folder in
// it and to the working folder.
class DestinationCheckTest : public PackageTest {
  protected:
    void SetUp() override {
        Shell("mkdir -p '" + Work("OrvantisTemp/inst/sqlite") + "' '" + Work("elsewhere") + "'");
        ASSERT_EQ(symlink(Work("OrvantisTemp").c_str(), tree.Path("to-temp").c_str()), 0);
        ASSERT_EQ(symlink(Work("OrvantisTemp/inst").c_str(), tree.Path("to-inst").c_str()), 0);
        ASSERT_EQ(symlink(work.c_str(), tree.Path("to-work").c_str()), 0);
    }
    // The message repeats the destination just as it was given, but names the temporary folder by
    // its full path.
    std::string Refusal(const std::string& dst) {
        return "Destination " + dst + " is within the installer's temporary folder " +
               Work("OrvantisTemp") +
               ", which each run overwrites and removes. Choose another folder.";
    }
};

TEST_F(DestinationCheckTest, RefusesTheTemporaryFolderHoweverWritten) {
    // Links are followed before ".." is applied: "to-temp/inst/../.." is the working folder,
    // whereas shortening the text alone would end up beside the link. Folders that do not exist
    // yet are judged too.
    const std::vector<std::string> inside = {
        "OrvantisTemp",
        "./OrvantisTemp/../OrvantisTemp",
        "OrvantisTemp/",
        "OrvantisTemp/inst",
        "OrvantisTemp/not/yet/there",
        Work("OrvantisTemp"),
        Work("OrvantisTemp//inst/"),
        tree.Path("to-temp"),
        tree.Path("to-inst/sqlite"),
        tree.Path("to-inst/new/folder"),
        tree.Path("to-work/OrvantisTemp/inst"),
        tree.Path("to-temp/inst/../../OrvantisTemp"),
    };
    // CheckDestination gets only the destination, so the temporary folder and relative paths
    // depend on the current folder.
    ScopedWorkFolder cwd(work);
    for (const std::string& dst : inside) EXPECT_EQ(CheckDestination(dst), Refusal(dst));
}

TEST_F(DestinationCheckTest, AcceptsEverythingElse) {
    // Whole path components count, so "OrvantisTemp2" passes. Folders that contain the temporary
    // folder, up to "/", pass as well.
    const std::vector<std::string> outside = {
        "elsewhere",
        "OrvantisTemp2",
        "OrvantisTemp.zip",
        "OrvantisTemp/..",
        ".",
        "",
        work,
        tree.Root(),
        "/usr/local/Orvantis",
        tree.Path("to-work/elsewhere/new"),
        "/",
    };
    ScopedWorkFolder cwd(work);
    for (const std::string& dst : outside) EXPECT_EQ(CheckDestination(dst), "") << dst;
}

TEST_F(DestinationCheckTest, TemporaryFolderNotThereYetIsJudgedByName) {
    Shell("rm -rf '" + Work("OrvantisTemp") + "'");
    ScopedWorkFolder cwd(work);
    EXPECT_EQ(CheckDestination("OrvantisTemp/inst"), Refusal("OrvantisTemp/inst"));
    EXPECT_EQ(CheckDestination(Work("OrvantisTemp")), Refusal(Work("OrvantisTemp")));
    EXPECT_EQ(CheckDestination("elsewhere"), "");
}

}  // namespace
