// The packer's archive of a folder: the same bytes whatever the number of workers, stored
// entries where deflate does not pay, and the exact error when a listed file vanishes,
// changes size or cannot be read before its bytes are packed.
#include "folder_zip.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>

#include "archive_check.h"
#include "base/file_descriptor.h"
#include "compress_job.h"
#include "support/temp_tree.h"

namespace {

std::string RandomBytes(size_t n, unsigned seed) {
    std::mt19937 gen(seed);
    std::string out(n, '\0');
    for (char& c : out) c = static_cast<char>(gen());
    return out;
}

std::string Text(size_t n) {
    std::string out;
    for (size_t i = 0; out.size() < n; ++i) out += "line " + std::to_string(i % 977) + " of text\n";
    out.resize(n);
    return out;
}

// Folders (one empty), text, random and empty files, modes, and a big file of text and
// random halves that is packed in pieces.
std::string MakeProduct(const testsupport::TempTree& tree) {
    const std::string root = tree.Folder("product");
    tree.Folder("product/Log");
    tree.Folder("product/conf/deep");
    tree.File("product/conf/app.conf", Text(5000));
    tree.File("product/conf/deep/empty", "");
    tree.File("product/random.bin", RandomBytes(300000, 1));
    tree.File("product/tiny", "x");
    tree.File("product/tool", "#!/bin/sh\nexit 0\n");
    chmod(tree.Path("product/tool").c_str(), 0755);
    chmod(tree.Path("product/conf/app.conf").c_str(), 0600);
    tree.File("product/big.dat", Text(WHOLE_FILE_LIMIT) + RandomBytes(3 * CHUNK_LEN + 12345, 2));
    return root;
}

std::string ReadWhole(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Zips the entries with the given number of workers into a file of the tree; the error text.
std::string Zip(const std::vector<PackEntry>& entries, unsigned workers, const std::string& out) {
    FileDescriptor fd(open(out.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
    EXPECT_TRUE(fd.IsOpen());
    uint64_t length = 0;
    return ZipEntries(entries, fd.Get(), out, ZipOptions{workers, nullptr}, length);
}

TEST(FolderZip, SameBytesWhateverTheNumberOfWorkersAndRun) {
    testsupport::TempTree tree;
    std::vector<PackEntry> entries;
    ASSERT_EQ(ListFolder(MakeProduct(tree), entries), "");
    ASSERT_EQ(Zip(entries, 1, tree.Path("one.zip")), "");
    const std::string one = ReadWhole(tree.Path("one.zip"));
    for (unsigned workers : {1u, 2u, 5u, 16u}) {
        const std::string out = tree.Path("many.zip");
        ASSERT_EQ(Zip(entries, workers, out), "");
        EXPECT_TRUE(ReadWhole(out) == one) << workers << " workers made other bytes";
    }
}

TEST(FolderZip, StoresWhatDeflateDoesNotMakeSmaller) {
    testsupport::TempTree tree;
    std::vector<PackEntry> entries;
    ASSERT_EQ(ListFolder(MakeProduct(tree), entries), "");
    const std::string out = tree.Path("p.zip");
    ASSERT_EQ(Zip(entries, 4, out), "");
    FileDescriptor fd(open(out.c_str(), O_RDONLY | O_CLOEXEC));
    ArchiveInfo info;
    ASSERT_EQ(InspectArchive(fd.Get(), out, 0, std::filesystem::file_size(out), info), "");
    const std::map<std::string, uint16_t> want = {
        {"Log/", 0},
        {"conf/", 0},
        {"conf/app.conf", 8},
        {"conf/deep/", 0},
        {"conf/deep/empty", 0},
        {"random.bin", 0},
        {"tiny", 0},
        {"tool", 0},     // 17 bytes of script do not shrink
        {"big.dat", 8},  // pieces are always deflated: zlib stores what does not shrink
    };
    std::map<std::string, uint16_t> got;
    for (const ArchiveEntry& entry : info.entries) got[entry.zip.name] = entry.zip.method;
    EXPECT_EQ(got, want);
}

// A file the listing saw, changed before its bytes are packed.
struct LateChange {
    const char* name;
    const char* file;
    void (*change)(const std::string& path);
    const char* before;  // the error text: before, the file's path, after
    const char* after;
};

const LateChange LATE_CHANGES[] = {
    {"vanished", "tool", [](const std::string& p) { unlink(p.c_str()); }, "open ",
     ": No such file or directory"},
    {"replaced by a folder", "tool",
     [](const std::string& p) {
         unlink(p.c_str());
         mkdir(p.c_str(), 0755);
     },
     "read ", ": Is a directory"},
    {"shrunk", "conf/app.conf", [](const std::string& p) { truncate(p.c_str(), 10); }, "",
     " changed size while it was being packed"},
    {"grew", "random.bin", [](const std::string& p) { std::ofstream(p, std::ios::app) << "more"; },
     "", " changed size while it was being packed"},
    {"big file shrunk", "big.dat",
     [](const std::string& p) { truncate(p.c_str(), WHOLE_FILE_LIMIT + 5); }, "",
     " changed size while it was being packed"},
};

TEST(FolderZip, AFileChangedAfterTheListingStopsThePackWithItsError) {
    for (const LateChange& c : LATE_CHANGES) {
        SCOPED_TRACE(c.name);
        testsupport::TempTree tree;
        std::vector<PackEntry> entries;
        ASSERT_EQ(ListFolder(MakeProduct(tree), entries), "");
        const std::string path = tree.Path(std::string("product/") + c.file);
        c.change(path);
        EXPECT_EQ(Zip(entries, 4, tree.Path("p.zip")), c.before + path + c.after);
    }
}

TEST(FolderZip, ListingRefusesLinksAndSpecialFiles) {
    testsupport::TempTree tree;
    const std::string root = tree.Folder("product");
    tree.Folder("product/bin");
    std::vector<PackEntry> entries;
    symlink("elsewhere", tree.Path("product/bin/link").c_str());
    EXPECT_EQ(ListFolder(root, entries),
              root +
                  "/bin/link is a symbolic link; the installer can unpack only folders and "
                  "regular files");
    unlink(tree.Path("product/bin/link").c_str());
    mkfifo(tree.Path("product/bin/fifo").c_str(), 0644);
    EXPECT_EQ(ListFolder(root, entries), root + "/bin/fifo is not a regular file or folder");
}

}  // namespace
