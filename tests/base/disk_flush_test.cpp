// Flushing to the disk and the mark file: what they accept, and the errors that name the
// path.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "base/file_io.h"
#include "support/temp_tree.h"

namespace {

TEST(DiskFlushTest, FlushesAFileSystemAndAFileOrSaysWhyNot) {
    testsupport::TempTree tree;
    const std::string folder = tree.Folder("OrvantisTemp");
    const std::string file = tree.Path("OrvantisTemp/data");
    std::ofstream(file) << "bytes";
    EXPECT_EQ(SyncFileSystem(folder), "");
    EXPECT_EQ(SyncFile(file), "");
    EXPECT_EQ(SyncFileSystem(tree.Path("missing")),
              "open " + tree.Path("missing") + ": No such file or directory");
    EXPECT_EQ(SyncFileSystem(file), "open " + file + ": Not a directory");
    EXPECT_EQ(SyncFile(tree.Path("missing")),
              "open " + tree.Path("missing") + ": No such file or directory");
}

TEST(DiskFlushTest, AMarkFileIsMadeOnceAndNeverThroughALink) {
    testsupport::TempTree tree;
    const std::string mark = tree.Path(".mark");
    EXPECT_EQ(CreateMarkFile(mark), "");
    EXPECT_EQ(CreateMarkFile(mark), "");
    struct stat st {};
    ASSERT_EQ(lstat(mark.c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_size, 0);

    const std::string link = tree.Path(".linked");
    ASSERT_EQ(symlink(tree.Path("elsewhere").c_str(), link.c_str()), 0);
    EXPECT_EQ(CreateMarkFile(link), "create " + link + ": Too many levels of symbolic links");
    EXPECT_NE(access(tree.Path("elsewhere").c_str(), F_OK), 0);
}

}  // namespace
