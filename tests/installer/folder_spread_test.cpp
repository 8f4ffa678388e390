// The hint that spreads the folders of a tree being extracted over an ext2/3/4 file system:
// set only while the tree is made, every folder gets its own flags back, and the folders
// made with it do land apart. On another file system the tests skip.
#include "installer/engine/folder_spread.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <set>
#include <vector>

#include "base/file_descriptor.h"
#include "installer/engine/extract_pipeline.h"
#include "package_fixtures.h"

using namespace packagetest;

namespace {

FileDescriptor OpenFolder(const std::string& path) {
    return FileDescriptor(open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
}

int Flags(const std::string& path) {
    FileDescriptor fd = OpenFolder(path);
    int flags = 0;
    EXPECT_EQ(ioctl(fd.Get(), FS_IOC_GETFLAGS, &flags), 0) << path;
    return flags;
}

void SetFlags(const std::string& path, int flags) {
    FileDescriptor fd = OpenFolder(path);
    ASSERT_EQ(ioctl(fd.Get(), FS_IOC_SETFLAGS, &flags), 0) << path;
}

bool TakesTheHint(const std::string& path) {
    FileDescriptor fd = OpenFolder(path);
    return fd.IsOpen() && TakesSpreadHint(fd.Get());
}

// Every folder of the tree at root that carries the hint, root included.
std::vector<std::string> HintedFolders(const std::string& root) {
    std::vector<std::string> hinted;
    if ((Flags(root) & FS_TOPDIR_FL) != 0) hinted.push_back(root);
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
        if (entry.is_directory() && !entry.is_symlink() &&
            (Flags(entry.path().string()) & FS_TOPDIR_FL) != 0) {
            hinted.push_back(entry.path().string());
        }
    }
    return hinted;
}

ino_t Inode(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(stat(path.c_str(), &st), 0) << path;
    return st.st_ino;
}

// About the inodes per block group of the file system at path, from the usual layout: a
// group has as many blocks as its block bitmap has bits (statfs leaves out the blocks the
// file system itself takes, so the figure comes out a little high). 0 when the file system
// is too small to spread folders (fewer than two groups of 16 groups).
ino_t InodesPerGroup(const std::string& path) {
    struct statfs st {};
    EXPECT_EQ(statfs(path.c_str(), &st), 0);
    const uint64_t blocksPerGroup = 8 * static_cast<uint64_t>(st.f_bsize);
    const uint64_t groups = (st.f_blocks + blocksPerGroup - 1) / blocksPerGroup;
    if (groups < 32) return 0;
    return static_cast<ino_t>(st.f_files / groups);
}

}  // namespace

TEST_F(PackageTest, TheSpreadHintLastsAsLongAsItsObjectAndKeepsTheFolderFlags) {
    if (!TakesTheHint(work)) GTEST_SKIP() << "the temporary folder is not on ext2/3/4";
    const std::string plain = tree.Folder("plain");
    const std::string nodump = tree.Folder("nodump");
    const std::string hinted = tree.Folder("hinted");
    SetFlags(nodump, Flags(nodump) | FS_NODUMP_FL);
    SetFlags(hinted, Flags(hinted) | FS_TOPDIR_FL);
    for (const std::string& folder : {plain, nodump, hinted}) {
        SCOPED_TRACE(folder);
        const int before = Flags(folder);
        FileDescriptor fd = OpenFolder(folder);
        {
            SpreadHint hint(fd.Get());
            // A folder that has the hint already keeps it: it is not this object's to take.
            EXPECT_EQ(hint.IsSet(), folder != hinted);
            SpreadHint moved = std::move(hint);
            EXPECT_FALSE(hint.IsSet());
            EXPECT_EQ(Flags(folder), before | FS_TOPDIR_FL);
        }
        EXPECT_EQ(Flags(folder), before);
    }
}

TEST(SpreadHintFileSystems, OnlyExtFileSystemsAreAsked) {
    if (!std::filesystem::is_directory("/dev/shm")) GTEST_SKIP() << "no /dev/shm here";
    FileDescriptor shm = OpenFolder("/dev/shm");
    struct statfs st {};
    ASSERT_EQ(fstatfs(shm.Get(), &st), 0);
    if (st.f_type != 0x01021994) GTEST_SKIP() << "/dev/shm is not a tmpfs here";
    EXPECT_FALSE(TakesSpreadHint(shm.Get()));
}

// A tree of 24 sibling folders, a few small files in each and in a folder deeper down.
void MakeSiblingFolders(const std::string& src) {
    Shell("cd '" + src +
          "' && for i in $(seq -w 1 24); do mkdir -p top/f$i/inner && for j in 1 2 3; do"
          " echo \"$i $j\" > top/f$i/file$j; done; echo $i > top/f$i/inner/deep; done");
}

TEST_F(PackageTest, ExtractedFoldersAreSpreadWhileMadeAndKeepNoHint) {
    if (!TakesTheHint(work)) GTEST_SKIP() << "the temporary folder is not on ext2/3/4";
    MakeSiblingFolders(src);
    struct Case {
        const char* name;
        const char* zipOptions;
        bool spread;
        bool stopAtOnce;
    };
    const std::vector<Case> cases = {
        {"folder entries", "-r", true, false},
        {"no folder entries (the workers make the folders)", "-r -D", true, false},
        {"stopped as it starts", "-r", true, true},
        {"without the hint", "-r", false, false},
    };
    const ino_t inodesPerGroup = InodesPerGroup(work);
    std::vector<size_t> groupsOf(cases.size());
    for (size_t c = 0; c < cases.size(); ++c) {
        SCOPED_TRACE(cases[c].name);
        Shell("rm -rf '" + work + "' && mkdir '" + work + "' '" + Work("OrvantisTemp") + "'");
        // A flag of the user's own on the folder: inherited by the folders made inside it,
        // and kept by all of them.
        SetFlags(Work("OrvantisTemp"), Flags(Work("OrvantisTemp")) | FS_NODUMP_FL);
        const int rootFlags = Flags(Work("OrvantisTemp"));
        PlaceTempArchive(ZipSource(cases[c].zipOptions));
        {
            ScopedWorkFolder cwd(work);
            ExtractOptions options;
            options.workers = 4;
            options.folderThreads = 2;
            options.spreadFolders = cases[c].spread;
            ExtractPipeline pipeline("OrvantisTemp.zip", "OrvantisTemp", options);
            ASSERT_EQ(pipeline.Start(), "");
            for (size_t i = 0; !cases[c].stopAtOnce && i < pipeline.Count(); ++i) {
                ASSERT_EQ(pipeline.Wait(i), "");
            }
        }
        EXPECT_EQ(HintedFolders(Work("OrvantisTemp")), std::vector<std::string>{});
        EXPECT_EQ(Flags(Work("OrvantisTemp")), rootFlags);
        if (cases[c].stopAtOnce) continue;
        for (const std::string folder : {"top", "top/f07", "top/f24/inner"}) {
            EXPECT_EQ(Flags(Work("OrvantisTemp/" + folder)) & FS_NODUMP_FL, FS_NODUMP_FL)
                << folder;
        }
        std::set<ino_t> groups;
        for (int i = 1; i <= 24; ++i) {
            const ino_t inode = Inode(Work("OrvantisTemp/top/f" +
                                           std::string(i < 10 ? "0" : "") + std::to_string(i)));
            if (inodesPerGroup != 0) groups.insert((inode - 1) / inodesPerGroup);
        }
        groupsOf[c] = groups.size();
    }
    // Placed next to their parent, the siblings share its block group (or spill into the
    // next, and the estimate may cut either in two); spread, they go to groups of their own.
    if (inodesPerGroup == 0) {
        GTEST_SKIP() << "the temporary folder's file system is too small to spread folders";
    }
    EXPECT_LE(groupsOf.back(), 3u);
    for (size_t c = 0; c + 1 < cases.size(); ++c) {
        if (!cases[c].stopAtOnce) EXPECT_GE(groupsOf[c], 8u) << cases[c].name;
    }
}
