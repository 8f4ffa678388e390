// The progress bar's values during a run, exactly, at the edges of their three formulas
// (all computed in single precision and truncated toward zero):
// - the copy out of the package: trunc(i / i_Total * 9) + 1 after read i, where i_Total is
//   the number of whole 4000000-byte buffers in the whole installer file, then 10;
// - the extraction: trunc(i / N * 55) + 10 after entry i of N, then 65;
// - the move: trunc(i / i_Len * 30) + 65 after top-level entry i of i_Len, then 95 (set
//   by the run).
// The values come from the real GetSourceFile, Unzip and MoveFolder, through a recorder.
// run_test.cpp checks them in their place in whole runs, with the run's own 1, 95 and 100.
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>

#include "installer/host/folder_move.h"
#include "installer/run/package.h"
#include "installer/run/run.h"
#include "package_fixtures.h"

using namespace packagetest;

namespace {

constexpr int64_t B = READ_BUFFER_LEN;

// A package of fileLen bytes whose trailer names imageLen: zeros (a hole, so it costs no
// disk), then the trailer. GetSourceFile copies the bytes from imageLen to the end.
void WriteSparsePackage(const std::string& path, int64_t fileLen, int64_t imageLen) {
    const std::string trailer = Trailer(imageLen);
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0) << path;
    ASSERT_EQ(ftruncate(fd, fileLen - static_cast<int64_t>(trailer.size())), 0);
    ASSERT_EQ(pwrite(fd, trailer.data(), trailer.size(), fileLen - trailer.size()),
              static_cast<ssize_t>(trailer.size()));
    close(fd);
}

struct CopyCase {
    const char* name;
    int64_t fileLen;
    int64_t imageLen;
    std::vector<int> progress;
};

TEST_F(PackageTest, CopyProgressAfterEachReadThenTen) {
    const std::vector<CopyCase> cases = {
        // Shorter than one buffer: i_Total is 0 and the formula has no value; 10 at once.
        {"i_Total 0", 1000, 0, {10, 10}},
        {"i_Total 1, one full read", B, 0, {10, 10}},
        // The third read would give trunc(3 / 2 * 9) + 1 = 14: the copy never goes past 10.
        {"i_Total 2, three reads", 2 * B + 5, 0, {5, 10, 10, 10}},
        // Read 11 of i_Total 10 gives trunc(9.9) + 1 = 10, the last value of the copy.
        {"i_Total 10, eleven reads", 10 * B + 5, 0, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 10, 10}},
        // i_Total counts the buffers of the whole file, the image included: a 203889473-
        // byte package is 50 buffers however little of it the archive takes.
        {"i_Total 50, archive of three reads", 203889473, 203889473 - 14 - 2 * B - 7,
         {1, 1, 1, 10}},
    };
    for (const CopyCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string package = tree.Path("package");
        WriteSparsePackage(package, c.fileLen, c.imageLen);
        ScopedWorkFolder cwd(work);
        RecordingUi ui;

        ASSERT_EQ(GetSourceFile(ui, package), "");
        EXPECT_EQ(ui.progress, c.progress);
        std::remove(package.c_str());
        std::remove(Work("OrvantisTemp.zip").c_str());
    }
}

// The values after each of n entries, then 65.
struct UnzipCase {
    int n;
    std::vector<int> progress;
};

TEST_F(PackageTest, ExtractionProgressAfterEachEntryThenSixtyFive) {
    const std::vector<UnzipCase> cases = {
        {1, {10, 65}},
        {2, {10, 37, 65}},
        // In single precision 1 / 55 * 55 is just below 1 (so is 2, 4, 8, 16, 29 and 32 of
        // 55): those entries show one less than in exact arithmetic. The last gives 64.
        {55, {10, 10, 11, 13, 13, 15, 16, 17, 17, 19, 20, 21, 22, 23, 24, 25, 25, 27, 28,
              29, 30, 31, 32, 33, 34, 35, 36, 37, 38, 38, 40, 41, 41, 43, 44, 45, 46, 47, 48,
              49, 50, 51, 52, 53, 54, 55, 56, 57, 58, 59, 60, 61, 62, 63, 64, 65}},
    };
    // One Python run makes all the archives: n-entries.zip for each case.
    std::string program = "import zipfile\nfor n in (";
    for (const UnzipCase& c : cases) program += std::to_string(c.n) + ", ";
    program +=
        "):\n"
        "    with zipfile.ZipFile('" + tree.Root() + "/%d-entries.zip' % n, 'w') as z:\n"
        "        for k in range(n):\n"
        "            z.writestr('f%02d' % k, 'entry %d' % k)\n";
    Python(program, tree.Path("make_zips.py"));
    for (const UnzipCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.n) + " entries");
        Shell("rm -rf '" + work + "' && mkdir '" + work + "'");
        PlaceTempArchive(ReadFile(tree.Path(std::to_string(c.n) + "-entries.zip")));
        ScopedWorkFolder cwd(work);
        RecordingUi ui;

        ASSERT_EQ(Unzip(ui), "");
        EXPECT_EQ(ui.progress, c.progress);
    }
}

TEST_F(PackageTest, ExtractionOfManyEntriesEndsAtSixtyFourThenSixtyFive) {
    const std::string archive = ZipWithPython(
        "with zipfile.ZipFile(out, 'w') as z:\n"
        "    for k in range(1000):\n"
        "        z.writestr('f%04d' % k, '')\n");
    PlaceTempArchive(archive);
    ScopedWorkFolder cwd(work);
    RecordingUi ui;

    ASSERT_EQ(Unzip(ui), "");
    ASSERT_EQ(ui.progress.size(), 1001u);
    EXPECT_EQ(ui.progress[0], 10);
    EXPECT_EQ(ui.progress[18], 10);   // trunc(18 / 1000 * 55) = 0
    EXPECT_EQ(ui.progress[19], 11);   // trunc(1.045) = 1
    EXPECT_EQ(ui.progress[981], 63);  // trunc(53.955) = 53
    EXPECT_EQ(ui.progress[982], 64);  // trunc(54.01) = 54
    EXPECT_EQ(ui.progress[999], 64);
    EXPECT_EQ(ui.progress[1000], 65);
}

struct MoveValueCase {
    int64_t i;
    int64_t i_Len;
    int value;
};

TEST(MoveProgress, ValueAfterEntryIOfLen) {
    const std::vector<MoveValueCase> cases = {
        {0, 1, 65},    {0, 19, 65},   {1, 19, 66},    {18, 19, 93},   {29, 30, 94},
        {1, 30, 66},   {9, 10, 92},   {1, 3, 75},     {2, 3, 85},     {9999, 10000, 94},
        {1, 10000, 65}, {334, 10000, 66},
    };
    for (const MoveValueCase& c : cases) {
        EXPECT_EQ(MoveProgressValue(c.i, c.i_Len), c.value) << c.i << " of " << c.i_Len;
    }
}

// The run's callback on a real move: the listing's positions give the values, in the order
// the file system lists the entries; an upgrade's excluded entries leave gaps.
TEST(MoveProgress, ValuesOfARealMoveWithAndWithoutExclusions) {
    testsupport::TempTree tree;
    for (const bool upgrade : {false, true}) {
        SCOPED_TRACE(upgrade ? "upgrade" : "fresh install");
        const std::string source =
            tree.Folder(upgrade ? "upgrade/OrvantisTemp" : "fresh/OrvantisTemp");
        const std::string dest = tree.Path(upgrade ? "upgrade/dst" : "fresh/dst");
        for (int k = 0; k < 17; ++k) WriteFile(source + "/file" + std::to_string(k), "x");
        Shell("mkdir '" + source + "/sqlite' '" + source + "/conf'");
        std::vector<int64_t> positions;
        std::vector<int> values;
        const auto progress = [&](int64_t i, int64_t i_Len, const std::string&) {
            positions.push_back(i);
            values.push_back(MoveProgressValue(i, i_Len));
        };
        std::vector<std::string> except;
        if (upgrade) {
            // The installation's own sqlite and conf, which the upgrade keeps.
            Shell("mkdir -p '" + dest + "/sqlite' '" + dest + "/conf'");
            except = {dest + "/sqlite", dest + "/conf"};
        }

        ASSERT_EQ(MoveFolder(source, dest, progress, except), "");

        // Values by position 0..18 of a 19-entry listing.
        const std::vector<int> byPosition = {65, 66, 68, 69, 71, 72, 74, 76, 77, 79,
                                             80, 82, 83, 85, 87, 88, 90, 91, 93};
        std::vector<int> expected;
        for (const int64_t i : positions) expected.push_back(byPosition.at(i));
        EXPECT_EQ(values, expected);
        EXPECT_EQ(positions.size(), upgrade ? 17u : 19u);
        for (size_t k = 1; k < positions.size(); ++k) EXPECT_GT(positions[k], positions[k - 1]);
    }
}

}  // namespace
