// The installer package: copying the appended archive out (GetSourceFile) and extracting it
// (Unzip), on real archives made by Info-ZIP's zip and by Python's zipfile.
#include "installer/run/package.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <thread>

#include "base/processors.h"
#include "installer/engine/deflate_stream.h"
#include "installer/engine/extract_pipeline.h"
#include "installer/engine/folder_maker.h"
#include "installer/engine/zip_reader.h"
#include "package_fixtures.h"
#include "support/screen.h"
#include "support/without_threads.h"

using namespace packagetest;

namespace {

// A product-like tree: programs, a library, private data, a folder with nothing in it.
void MakeProductTree(const std::string& src) {
    // The files differ in what they ask of the extraction: random.bin does not compress, text.txt
    // does, empty has no data, and Log is a folder that only a folder entry can bring along. The
    // modes are set by chmod, so they do not depend on the creation mask, and later tests look for
    // exactly these values.
    Shell("mkdir -p '" + src + "/bin' '" + src + "/lib/sub' '" + src + "/Log' && cd '" + src +
          "' && printf '#!/bin/sh\\necho tool\\n' > WatchOrvantis && chmod 0755 WatchOrvantis &&"
          " head -c 300000 /dev/urandom > bin/random.bin && chmod 0750 bin/random.bin &&"
          " yes 'compressible line of text' | head -c 200000 > lib/sub/text.txt &&"
          " chmod 0644 lib/sub/text.txt && printf 'secret' > lib/key && chmod 0600 lib/key &&"
          " : > lib/empty && chmod 0644 lib/empty");
}

// Gives the names in the order of the archive's directory, folder entries with their closing slash
// included. The log of an extraction is compared against this order.
std::vector<std::string> ArchiveNames(const std::string& zipPath) {
    std::vector<ZipEntry> entries;
    EXPECT_EQ(ReadZipDirectory(zipPath, &entries), "");
    std::vector<std::string> names;
    for (const ZipEntry& e : entries) names.push_back(e.name);
    return names;
}

// One line for each entry, so a name that occurs twice in the archive is expected twice in the
// log.
std::vector<std::string> ExtractLines(const std::vector<std::string>& names) {
    std::vector<std::string> lines;
    for (const std::string& n : names) lines.push_back("Extract: " + n);
    return lines;
}

ExtractOptions SmallMemory(unsigned workers) {
    ExtractOptions options;
    options.workers = workers;
    // Each worker holds 96 KiB: every entry above ~48 KiB is streamed.
    options.memoryBudget = workers * 96 * 1024;
    // The minimum is half of a worker's share: for 2 workers the budget is 196608 bytes, 98304 for
    // each, against a minimum of 49152.
    options.minWorkerBytes = 48 * 1024;
    return options;
}

// ---- Entry attributes ---------------------------------------------------------------------

TEST(ZipEntryAttributes, ModesAndFolderMarks) {
    // The high byte of "made by" tells the system that wrote the entry, 3 for Unix and 0 for DOS.
    // It decides how the attributes are read: a Unix mode sits in their upper 16 bits, DOS flags
    // in the low byte.
    constexpr uint16_t UNIX = 3 << 8, DOS = 0;
    struct Case {
        const char* name;
        uint16_t madeBy;
        uint32_t attrs;
        bool folder;
        mode_t mode;
    };
    // Of 0104755 only the permission bits 0755 are kept. A Unix entry without a mode falls back to
    // 0644. Unix folders get 0777 whatever they record (here 0700 and 0755), which leaves the cut
    // to the creation mask, while DOS folders get 0755. A folder is known by its closing slash,
    // its Unix file type or the DOS flag 0x10.
    const std::vector<Case> cases = {
        {"tool", UNIX, 0100755u << 16, false, 0755},
        {"key", UNIX, 0100600u << 16, false, 0600},
        {"setuid bits dropped", UNIX, 0104755u << 16, false, 0755},
        {"unix, no mode recorded", UNIX, 0, false, 0644},
        {"dir/", UNIX, 040700u << 16, true, 0777},
        {"dir without slash", UNIX, 040755u << 16, true, 0777},
        {"dos.txt", DOS, 0x20, false, 0644},
        {"dos folder", DOS, 0x10, true, 0755},
        {"dos/", DOS, 0, true, 0755},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // EntryMode is given the answer of IsFolderEntry rather than the expected one, so the two
        // are tested as a pair.
        const bool folder = IsFolderEntry(c.name, c.madeBy, c.attrs);
        EXPECT_EQ(folder, c.folder);
        EXPECT_EQ(EntryMode(c.madeBy, c.attrs, folder), c.mode);
    }
}

// ---- GetSourceFile ---------------------------------------------------------------------

TEST_F(PackageTest, GetSourceFileCopiesArchiveAndTrailer) {
    MakeProductTree(src);
    const std::string archive = ZipSource();
    const std::string package = WritePackage(archive, 4000000 * 2 + 123);  // three blocks
    ScopedWorkFolder cwd(work);
    RecordingUi ui;

    ASSERT_EQ(GetSourceFile(ui, package), "");

    // The copy runs to the end of the package, so the temporary archive carries the trailer
    // "0000008000123" and its line feed behind the zip data. The extraction has to cope with these
    // 14 extra bytes.
    EXPECT_EQ(ReadFile(Work("OrvantisTemp.zip")), archive + Trailer(4000000 * 2 + 123));
    // The copy owns the range 1 to 10 of the progress, and it must never step back. The extraction
    // goes on from 10.
    ASSERT_FALSE(ui.progress.empty());
    EXPECT_EQ(ui.progress.back(), 10);
    EXPECT_TRUE(std::is_sorted(ui.progress.begin(), ui.progress.end()));
    EXPECT_GE(ui.progress.front(), 1);
    EXPECT_LE(*std::max_element(ui.progress.begin(), ui.progress.end()), 10);
}

TEST_F(PackageTest, GetSourceFileRewritesLeftoverTemporaryArchive) {
    Shell("echo one > '" + src + "/a'");
    const std::string archive = ZipSource();
    const std::string package = WritePackage(archive);
    // The leftover is far longer than the new archive. If it were written over without being cut,
    // a tail of x's would remain, which the comparison of the whole file below would show.
    WriteFile(Work("OrvantisTemp.zip"), std::string(500000, 'x'));
    ScopedWorkFolder cwd(work);
    RecordingUi ui;

    ASSERT_EQ(GetSourceFile(ui, package), "");
    EXPECT_EQ(ReadFile(Work("OrvantisTemp.zip")), archive + Trailer(1000));
}

struct TrailerCase {
    const char* name;
    std::string tail;  // the last bytes of the package file
    const char* expectedInError;
};

TEST_F(PackageTest, BadTrailersStopBeforeAnyTemporaryFile) {
    const std::vector<TrailerCase> cases = {
        {"letters", std::string(100, 'x') + "abcdefghijklm\n", "not 13 decimal digits"},
        {"sign", std::string(100, 'x') + "-000000000001\n", "not 13 decimal digits"},
        {"blank", std::string(100, 'x') + " 000000000001\n", "not 13 decimal digits"},
        {"shorter than a trailer", "0000000\n", "too short"},
    };
    for (const TrailerCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string package = tree.Path("package");
        WriteFile(package, c.tail);
        ScopedWorkFolder cwd(work);
        RecordingUi ui;
        const std::string err = GetSourceFile(ui, package);
        EXPECT_NE(err.find(c.expectedInError), std::string::npos) << err;
        EXPECT_NE(err.find(package), std::string::npos) << err;
        EXPECT_FALSE(Exists(Work("OrvantisTemp.zip")));
    }
}

// A trailer naming an offset past the archive's place: the copy holds what lies from there
// to the end (possibly nothing), the bar ends at 10, and Unzip finds no archive in it.
TEST_F(PackageTest, AnOffsetPastTheArchiveCopiesWhatFollowsItAndUnzipFails) {
    struct Case {
        const char* name;
        const char* trailer;
        std::string copied;
        std::vector<int> progress;  // one step per read with data, then 10
    };
    const std::vector<Case> cases = {
        {"beyond the end of the file", "0000000000200", "", {10}},
        {"at the end of the file", "0000000000114", "", {10}},
        {"inside the trailer", "0000000000110", "110\n", {10, 10}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string package = tree.Path("package");
        WriteFile(package, std::string(100, 'x') + c.trailer + "\n");
        for (const bool early : {false, true}) {
            Shell("rm -rf '" + work + "' && mkdir '" + work + "'");
            ScopedWorkFolder cwd(work);
            RecordingUi ui;
            EarlyExtraction extraction;
            ASSERT_EQ(GetSourceFile(ui, package, early ? &extraction : nullptr), "");
            EXPECT_FALSE(extraction.pipeline) << "the extraction started from the package";
            EXPECT_EQ(ui.progress, c.progress);
            EXPECT_EQ(ReadFile(Work("OrvantisTemp.zip")), c.copied);
            EXPECT_EQ(Unzip(ui, extraction), "OrvantisTemp.zip: not a valid ZIP archive");
            EXPECT_FALSE(Exists(Work("OrvantisTemp")));
        }
    }
}

TEST_F(PackageTest, TrailerParsing) {
    int64_t offset = -1;
    EXPECT_EQ(ParsePackageTrailer("0000003777969", "p", &offset), "");
    EXPECT_EQ(offset, 3777969);
    // The largest value 13 digits can hold does not fit in 32 bits, so this also guards the width
    // of the offset.
    EXPECT_EQ(ParsePackageTrailer("9999999999999", "p", &offset), "");
    EXPECT_EQ(offset, 9999999999999);
    // The parser takes the digits without the line feed. These inputs fail by a letter at the end,
    // by a sign, by having 12 digits, by being empty, and by having the right length but no
    // digits.
    const std::vector<std::string> bad = {"000000377796x", "+000000377796", "000000377796", "",
                                          std::string(13, '\0')};
    for (const std::string& trailer : bad) {
        EXPECT_NE(ParsePackageTrailer(trailer, "p", &offset), "") << trailer;
    }
}

TEST_F(PackageTest, GetSourceFileWithoutPathReadsTheRunningExecutable) {
    // The test program is no package: the error shows that its own file was read.
    ScopedWorkFolder cwd(work);
    RecordingUi ui;
    const std::string err = GetSourceFile(ui);
    EXPECT_NE(err.find("/proc/self/exe"), std::string::npos) << err;
    EXPECT_FALSE(Exists(Work("OrvantisTemp.zip")));
}

TEST_F(PackageTest, SymbolicLinkAtTemporaryArchiveIsNotFollowed) {
    Shell("echo one > '" + src + "/a'");
    const std::string package = WritePackage(ZipSource());
    const std::string victim = tree.File("victim", "keep me");
    // Writing through the link would replace the content of victim, which lies outside the working
    // folder.
    ASSERT_EQ(symlink(victim.c_str(), Work("OrvantisTemp.zip").c_str()), 0);
    ScopedWorkFolder cwd(work);
    RecordingUi ui;

    const std::string err = GetSourceFile(ui, package);
    EXPECT_NE(err.find("symbolic link"), std::string::npos) << err;
    EXPECT_EQ(ReadFile(victim), "keep me");
}

TEST_F(PackageTest, FailedWriteOfTemporaryArchiveIsAnError) {
    // Random data stored with -0 keeps its size, so the archive is about 3 MB and certainly
    // crosses the limit of 1 MB set below.
    Shell("head -c 3000000 /dev/urandom > '" + src + "/big'");
    const std::string package = WritePackage(ZipSource("-r -0"));
    ScopedWorkFolder cwd(work);
    RecordingUi ui;

    // Files may not grow beyond 1 MB: the copy meets EFBIG part of the way.
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    // Only the soft limit is lowered. The hard limit stays, so the old value can be put back
    // without special rights.
    rlimit small = old;
    small.rlim_cur = 1 << 20;
    // Crossing the limit raises SIGXFSZ, which by default ends the process. With the signal
    // ignored, the write fails with EFBIG instead, and that is the error under test.
    auto oldHandler = signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const std::string err = GetSourceFile(ui, package);
    // With the extraction started during the copy: the copy's error, and the extraction
    // stopped before it is returned.
    EarlyExtraction extraction;
    const std::string earlyErr = GetSourceFile(ui, package, &extraction);
    // The limit holds for the whole process, so it and the signal handler are put back before the
    // results are checked.
    setrlimit(RLIMIT_FSIZE, &old);
    signal(SIGXFSZ, oldHandler);

    EXPECT_NE(err.find("OrvantisTemp.zip"), std::string::npos) << err;
    EXPECT_NE(err.find(strerror(EFBIG)), std::string::npos) << err;
    EXPECT_EQ(earlyErr, err);
    EXPECT_FALSE(extraction.pipeline) << "the extraction started from the package";
}

TEST_F(PackageTest, MissingPackageIsAnError) {
    ScopedWorkFolder cwd(work);
    RecordingUi ui;
    const std::string err = GetSourceFile(ui, tree.Path("no-such-package"));
    EXPECT_NE(err.find("no-such-package"), std::string::npos) << err;
    EXPECT_FALSE(Exists(Work("OrvantisTemp.zip")));
}

// ---- Unzip: archives made by Info-ZIP ------------------------------------------------------

struct ZipToolCase {
    const char* name;
    const char* options;
    // Whether zip writes entries for folders; -D leaves them out. This decides if the empty folder
    // Log can arrive at all.
    bool folderEntries;
};

// Two workers for each processor the process may use, up to what the memory budget holds
// with a useful part for each: on a large server the memory stays bounded.
TEST(ExtractOptionsFor, WorkersFollowTheProcessorsWithinTheMemoryBudget) {
    const struct {
        unsigned processors;
        unsigned workers;
        unsigned inflateThreads;
        unsigned folderThreads;
    } cases[] = {{1, 2, 1, 1},     {2, 4, 2, 1},    {4, 8, 4, 1},    {8, 16, 6, 4},
                 {10, 20, 6, 4},   {15, 20, 6, 4},  {64, 20, 6, 4},  {1024, 20, 6, 4},
                 {0x80000000u, 20, 6, 4}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.processors) + " processors");
        const ExtractOptions options = ExtractOptionsFor(c.processors);
        EXPECT_EQ(options.workers, c.workers);
        EXPECT_EQ(options.stream.parallel.threads, c.inflateThreads);
        EXPECT_EQ(options.folderThreads, c.folderThreads);
        const uint64_t part = std::min(options.memoryBudget / options.workers, options.workerMemory);
        EXPECT_GE(part, options.minWorkerBytes);
        EXPECT_LE(part * options.workers, uint64_t{40} << 20);
    }
    EXPECT_EQ(DefaultExtractOptions().workers, std::min(2 * UsableProcessors(), 20u));
}

TEST_F(PackageTest, ExtractsInfoZipArchivesWithModesAndLogsEveryEntry) {
    // With -0 nothing is compressed, and with -n .bin only names ending in .bin are stored. The
    // last case thus mixes both methods in one archive.
    const std::vector<ZipToolCase> cases = {
        {"deflated, folder entries", "-r", true},
        {"no folder entries", "-r -D", false},
        {"all stored", "-r -0", true},
        {"mixed stored and deflated", "-r -n .bin", true},
    };
    MakeProductTree(src);
    for (const ZipToolCase& c : cases) {
        for (const bool early : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (early ? ", started during the copy" : ""));
            const std::string archive = ZipSource(c.options);
            const std::vector<std::string> names = ArchiveNames(tree.Path("archive.zip"));
            EXPECT_EQ(std::count(names.begin(), names.end(), "lib/sub/"), c.folderEntries ? 1 : 0);
            Shell("rm -rf '" + work + "' && mkdir '" + work + "'");
            const std::string package = WritePackage(archive);
            ScopedWorkFolder cwd(work);
            RecordingUi ui;

            EarlyExtraction extraction;
            // With an EarlyExtraction the copy also starts a pipeline that reads from the package,
            // and Unzip(ui, extraction) finishes it. With a null pointer the copy is all that
            // happens, and Unzip(ui) opens the temporary archive. Both ways must give the same
            // tree, log and progress.
            ASSERT_EQ(GetSourceFile(ui, package, early ? &extraction : nullptr), "");
            EXPECT_EQ(extraction.pipeline != nullptr, early);
            EXPECT_EQ(ui.progress.back(), 10);
            // Drops the copy's values, so that the checks below see the extraction alone. It
            // reports from 10 upwards, and 65 comes once, as the very last value: the one before
            // it may be 64 at most.
            ui.progress.clear();
            ASSERT_EQ(early ? Unzip(ui, extraction) : Unzip(ui), "");

            // Without folder entries an empty folder has nothing that brings it along.
            Shell("diff -r " + std::string(c.folderEntries ? "" : "-x Log ") + "'" + src + "' '" +
                  Work("OrvantisTemp") + "'");
            // The guard's mask of 022 takes nothing from these modes, so the recorded ones must
            // arrive unchanged.
            EXPECT_EQ(Mode(Work("OrvantisTemp/WatchOrvantis")), 0755u);
            EXPECT_EQ(Mode(Work("OrvantisTemp/bin/random.bin")), 0750u);
            EXPECT_EQ(Mode(Work("OrvantisTemp/lib/key")), 0600u);
            EXPECT_EQ(Mode(Work("OrvantisTemp/lib/sub/text.txt")), 0644u);
            EXPECT_EQ(Mode(Work("OrvantisTemp/lib/sub")), 0755u);  // 0777 less the mask
            // Mode gives 0 for a path that does not exist, so 0 here means that Log was not
            // created.
            EXPECT_EQ(Mode(Work("OrvantisTemp/Log")), c.folderEntries ? 0755u : 0u);
            // The log follows the order of the archive, however the workers shared out the
            // entries.
            EXPECT_EQ(ui.logs, ExtractLines(names));
            // A successful extraction removes the temporary archive; after the failures tested
            // further down it is still there.
            EXPECT_FALSE(Exists(Work("OrvantisTemp.zip")));
            ASSERT_FALSE(ui.progress.empty());
            EXPECT_EQ(ui.progress.back(), 65);
            EXPECT_TRUE(std::is_sorted(ui.progress.begin(), ui.progress.end()));
            EXPECT_GE(ui.progress.front(), 10);
            EXPECT_LE(ui.progress[ui.progress.size() - 2], 64);
        }
    }
}

// Entries streamed on several threads: pieces cut from the stream at stored blocks.
// Each worker holds just what a stream works in: larger entries are streamed in the worker's
// own memory, which its in-memory entries use in turn.
ExtractOptions StreamsInWorkerMemory(unsigned workers) {
    ExtractOptions options;
    options.workers = workers;
    options.memoryBudget = workers * DeflateStream::WORKING_MEMORY;
    options.minWorkerBytes = DeflateStream::WORKING_MEMORY;
    return options;
}

ExtractOptions ParallelStreams(unsigned workers) {
    ExtractOptions options = SmallMemory(workers);
    // Builds on SmallMemory so that the larger entries are streamed at all. The sizes are small to
    // suit the test's files: the packed bin/server holds over 900000 bytes of random data, many
    // times the piece target of 65536.
    options.stream.parallelFrom = 1;
    options.stream.parallel.threads = workers;
    options.stream.parallel.pieceTarget = 64 * 1024;
    options.stream.parallel.searchLimit = 256 * 1024;
    options.stream.parallel.outputLimit = 1024 * 1024;
    return options;
}

TEST_F(PackageTest, StreamedEntriesAndEitherWorkerCountGiveTheSameTree) {
    MakeProductTree(src);
    // Shaped like an executable: stretches that do not compress, and stretches that do;
    // and a stored file larger than a stream's working memory.
    Shell("cd '" + src +
          "' && for i in 1 2 3 4 5 6; do head -c 150000 /dev/urandom;"
          " yes \"code $i\" | head -c 250000; done > bin/server && chmod 0755 bin/server &&"
          " head -c 3000000 /dev/urandom > bin/blob.bin");
    // blob.bin and random.bin are stored because of -n .bin and bin/server is deflated, so each
    // mode below meets large entries of both kinds. bin/server unpacks to 6 * 400000 = 2400000
    // bytes.
    const std::string archive = ZipSource("-r -n .bin");
    // The options depend on the worker count, so each mode is a function that builds them. The
    // lambda captures nothing and can therefore stand as a plain function pointer.
    const std::vector<std::pair<const char*, ExtractOptions (*)(unsigned)>> modes = {
        {"in memory",
         [](unsigned workers) {
             ExtractOptions options;
             options.workers = workers;
             return options;
         }},
        {"streamed", SmallMemory},
        {"streamed in the workers' memory", StreamsInWorkerMemory},
        {"streamed on several threads", ParallelStreams},
    };
    // Each of the 12 combinations is compared with the source folder, not with another run, so an
    // error common to all modes would still show.
    for (const unsigned workers : {1u, 2u, 4u}) {
        for (const auto& [mode, optionsFor] : modes) {
            SCOPED_TRACE(std::to_string(workers) + " workers, " + mode);
            Shell("rm -rf '" + work + "' && mkdir '" + work + "'");
            PlaceTempArchive(archive);
            ScopedWorkFolder cwd(work);
            RecordingUi ui;
            ASSERT_EQ(Unzip(ui, optionsFor(workers)), "");
            Shell("diff -r '" + src + "' '" + Work("OrvantisTemp") + "'");
        }
    }
}

TEST_F(PackageTest, AnExtractionStoppedAtOnceEndsWhileItsFoldersAreStillBeingMade) {
    // Thousands of folders: the folder maker is still at work when the pipeline goes, as it
    // goes when the copy fails. It must stop without reaching the pipeline it reports to.
    PlaceTempArchive(ZipWithPython(R"(
z = zipfile.ZipFile(out, 'w')
for k in range(20000):
    z.writestr('f%05d/' % k, '')
z.close()
)"));
    ScopedWorkFolder cwd(work);
    for (int round = 0; round < 40; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        ExtractOptions options;
        options.workers = 4;
        options.folderThreads = round % 2 == 0 ? 1 : 4;
        ExtractPipeline pipeline(TEMP_ZIP_FILE, TEMP_FOLDER, options);
        ASSERT_EQ(pipeline.Start(), "");
    }
    // Stopped as it starts, while its reading thread may still be starting its helpers.
    for (int round = 0; round < 200; ++round) {
        FolderMaker maker(TEMP_ZIP_FILE, TEMP_FOLDER, 4, [](size_t, bool) {});
        ASSERT_TRUE(maker.Start());
    }
}

TEST_F(PackageTest, AnEntryInProgressDoesNotHoldBackTheEntriesAfterIt) {
    // A first entry, then far more small files than a worker's memory holds. The first
    // one's file is a pipe that nobody reads yet, so its worker stays inside it; the other
    // worker must still get through every small file, whether the first entry is streamed
    // or held in its worker's memory.
    struct Case {
        const char* name;
        size_t bigSize;
    };
    // SmallMemory streams entries above about 48 KiB: 256 KiB lies above that, 40 KiB below. Both
    // sizes are multiples of 256, because the script repeats a block of 256 bytes.
    for (const Case& c : {Case{"streamed", 256 * 1024}, Case{"held in memory", 40 * 1024}}) {
        SCOPED_TRACE(c.name);
        Shell("rm -rf '" + work + "' && mkdir '" + work + "'");
        // The 300 small files hold 1200 bytes each, 360000 together, against the 96 KiB of one
        // worker. They are spread over the folders f0 to f3 by number, so the last one, 299, is in
        // f3.
        WriteFile(Work("archive.zip"),
                  ZipWithPython("z = zipfile.ZipFile(out, 'w', zipfile.ZIP_DEFLATED)\n"
                                "z.writestr('big', bytes(range(256)) * " +
                                std::to_string(c.bigSize / 256) +
                                ")\n"
                                "for i in range(300):\n"
                                "    z.writestr('f%d/%03d' % (i % 4, i), (b'%03d' % i) * 400)\n"
                                "z.close()\n"));
        // Opening a pipe for writing waits until somebody opens it for reading. Placed where the
        // first entry goes, it holds that entry's worker for as long as the test wants.
        Shell("mkdir '" + Work("OrvantisTemp") + "' && mkfifo '" + Work("OrvantisTemp/big") + "'");
        // The pipeline is used directly because the test must look at the files while the
        // extraction is still running, which a call to Unzip would not allow.
        ExtractPipeline pipeline(Work("archive.zip"), Work("OrvantisTemp"), SmallMemory(2));
        ASSERT_EQ(pipeline.Start(), "");

        const std::string last = Work("OrvantisTemp/f3/299");
        // A missing file reads as empty, so the full size of 1200 means that the last file was
        // written. The wait has an end, so that an extraction held up by the first entry gives a
        // failed test and not a hang.
        const bool othersDone = testsupport::WaitUntil(
            [&] { return ReadFile(last).size() == 1200; }, std::chrono::seconds(30));
        std::string drained;
        // The reader releases the stuck worker. It starts whether or not the small files were
        // done, since otherwise Wait would never return for the first entry. It needs its own
        // thread because reading goes on until the writer closes the pipe.
        std::thread reader([&] { drained = ReadFile(Work("OrvantisTemp/big")); });
        for (size_t i = 0; i < pipeline.Count(); ++i) EXPECT_EQ(pipeline.Wait(i), "") << i;
        reader.join();

        EXPECT_TRUE(othersDone) << "the small files waited for the first entry";
        EXPECT_EQ(drained.size(), c.bigSize);
        std::string first;
        for (int i = 0; i < 400; ++i) first += "000";
        EXPECT_EQ(ReadFile(Work("OrvantisTemp/f0/000")), first);
    }
}

TEST_F(PackageTest, AnExtractionThatCannotStartItsWorkersSaysSo) {
    MakeProductTree(src);
    PlaceTempArchive(ZipSource());
    // The pipeline is started in a child process in which new threads are refused. An exception
    // that escaped from Start would end that child and show up as a crash, not as a returned text.
    const testsupport::ChildReport child = testsupport::RunWithoutThreads([&] {
        ExtractPipeline pipeline(Work("OrvantisTemp.zip"), Work("OrvantisTemp"), SmallMemory(2));
        return pipeline.Start();
    });
    if (child.threadsStillStart) GTEST_SKIP() << "threads still start under the system call filter";
    ASSERT_FALSE(child.crashed) << "the extraction ended the process";
    // The second half is the system's text for EAGAIN, the error of a thread that could not be
    // created.
    EXPECT_EQ(child.text, "cannot start the extraction: Resource temporarily unavailable");
}

TEST_F(PackageTest, LeftoverFilesAndFoldersInTemporaryFolderStay) {
    Shell("echo new > '" + src + "/a' && mkdir '" + src + "/dir' && echo b > '" + src + "/dir/b'");
    PlaceTempArchive(ZipSource());
    // "a" and "dir" are also in the archive, "leftover" and "dir/kept" are not. The first must be
    // overwritten and the existing folder used as it is, while the other two must survive.
    Shell("mkdir -p '" + Work("OrvantisTemp/dir") + "' && echo old > '" + Work("OrvantisTemp/a") +
          "' && echo left > '" + Work("OrvantisTemp/leftover") + "' && echo kept > '" +
          Work("OrvantisTemp/dir/kept") + "'");
    ScopedWorkFolder cwd(work);
    RecordingUi ui;

    ASSERT_EQ(Unzip(ui), "");
    EXPECT_EQ(ReadFile(Work("OrvantisTemp/a")), "new\n");
    EXPECT_EQ(ReadFile(Work("OrvantisTemp/leftover")), "left\n");
    EXPECT_EQ(ReadFile(Work("OrvantisTemp/dir/b")), "b\n");
    EXPECT_EQ(ReadFile(Work("OrvantisTemp/dir/kept")), "kept\n");
}

TEST_F(PackageTest, RepeatedNamesEndWithTheLaterEntryAsInArchiveOrder) {
    // A long entry, then a short one of the same name: however the workers share them out,
    // the file ends as extraction in archive order leaves it.
    PlaceTempArchive(
        ZipWithPython("import warnings\n"
                      "warnings.simplefilter('ignore')\n"
                      "z = zipfile.ZipFile(out, 'w', zipfile.ZIP_DEFLATED)\n"
                      "z.writestr('dir/same', bytes(range(256)) * (40 * 4096))\n"
                      "z.writestr('dir/same', b'shorter')\n"
                      "z.writestr('other', b'after')\n"
                      "z.close()\n"));
    struct Case {
        const char* name;
        unsigned workers;
        uint64_t memoryBudget;
    };
    // The long entry unpacks to 256 * 163840 bytes, which is 40 MiB. A budget of 96 MiB gives each
    // of two workers 48 MiB, enough to hold it, while 1 MiB in total forces it to be streamed.
    const std::vector<Case> cases = {
        {"two workers, in memory", 2, uint64_t{96} << 20},
        {"two workers, streamed", 2, uint64_t{1} << 20},
        {"four workers, streamed", 4, uint64_t{1} << 20},
    };
    const std::string archive = ReadFile(Work("OrvantisTemp.zip"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Shell("rm -rf '" + work + "' && mkdir '" + work + "'");
        WriteFile(Work("OrvantisTemp.zip"), archive);
        ScopedWorkFolder cwd(work);
        RecordingUi ui;
        ExtractOptions options;
        options.workers = c.workers;
        options.memoryBudget = c.memoryBudget;
        // The minimum for one worker is lowered with the budget, so that it is never larger than
        // the whole budget.
        options.minWorkerBytes = std::min<uint64_t>(options.minWorkerBytes, c.memoryBudget);
        ASSERT_EQ(Unzip(ui, options), "");
        const std::string same = ReadFile(Work("OrvantisTemp/dir/same"));
        // Compared by hand, so that a failure prints the size and not up to 40 MiB of content.
        EXPECT_TRUE(same == "shorter") << "dir/same holds " << same.size() << " bytes";
        EXPECT_EQ(ReadFile(Work("OrvantisTemp/other")), "after");
        EXPECT_EQ(ui.logs, ExtractLines({"dir/same", "dir/same", "other"}));
    }
}

TEST_F(PackageTest, SmallFilesOfOneFolderEndAsInArchiveOrderWhoeverTakesThem) {
    // Small files are taken a folder's run at a time. Names repeated inside a run, across
    // runs of one folder and in another folder's run must still end with their last entry's
    // data, and keep the mode of the entry that created them.
    PlaceTempArchive(ZipWithPython(R"(
import warnings
warnings.simplefilter('ignore')
def put(name, data, mode):
    info = zipfile.ZipInfo(name)
    info.external_attr = (0o100000 | mode) << 16
    info.create_system = 3
    z.writestr(info, data, zipfile.ZIP_DEFLATED)
z = zipfile.ZipFile(out, 'w')
for folder in ('a', 'b'):
    for k in range(40):
        put('%s/f%02d' % (folder, k), ('%s %d first ' % (folder, k)) * 20, 0o644)
        if k == 5 and folder == 'a':
            put('a/f03', 'a/f03 within the run', 0o600)
        if k == 8 and folder == 'a':
            put('a/f07', 'a/f07 again in its run', 0o600)
        if k == 30 and folder == 'a':
            put('a/f03', 'a/f03 in a later run', 0o755)
put('a/f39', 'a/f39 after the other folder', 0o700)
z.close()
)"));
    const std::string archive = ReadFile(Work("OrvantisTemp.zip"));
    // The creation mask can only be read by setting it, so it is set to 0 and put back at once.
    const mode_t mask = umask(0);
    umask(mask);
    for (const unsigned workers : {1u, 2u, 4u}) {
        SCOPED_TRACE(std::to_string(workers) + " workers");
        Shell("rm -rf '" + work + "' && mkdir '" + work + "'");
        WriteFile(Work("OrvantisTemp.zip"), archive);
        ScopedWorkFolder cwd(work);
        RecordingUi ui;
        ExtractOptions options;
        options.workers = workers;
        ASSERT_EQ(Unzip(ui, options), "");
        EXPECT_EQ(ReadFile(Work("OrvantisTemp/a/f03")), "a/f03 in a later run");
        // The three entries of a/f03 record 0644, 0600 and 0755. The data comes from the last, but
        // the mode stays that of the first: writing into a file that exists does not change its
        // mode.
        EXPECT_EQ(Mode(Work("OrvantisTemp/a/f03")), 0644u & ~mask);
        EXPECT_EQ(ReadFile(Work("OrvantisTemp/a/f07")), "a/f07 again in its run");
        // This repeat comes after all of folder b, so it cannot belong to the run that held the
        // first a/f39.
        EXPECT_EQ(ReadFile(Work("OrvantisTemp/a/f39")), "a/f39 after the other folder");
        EXPECT_EQ(Mode(Work("OrvantisTemp/a/f39")), 0644u & ~mask);
        // b/f17 occurs once and must keep its own data although repeats of other names surround
        // it. The script repeats its text 20 times.
        std::string expected;
        for (int i = 0; i < 20; ++i) expected += "b 17 first ";
        EXPECT_EQ(ReadFile(Work("OrvantisTemp/b/f17")), expected);
        EXPECT_EQ(Mode(Work("OrvantisTemp/b/f17")), 0644u & ~mask);
        // Two folders of 40 files give 80 entries, and the four repeats are logged as well.
        EXPECT_EQ(ui.logs.size(), 80u + 4u);
    }
}

TEST_F(PackageTest, FolderEntriesEndAsInArchiveOrderThoughTheyAreMadeAhead) {
    // Folders are made ahead of the files, on threads of their own. Where an earlier entry
    // makes a folder first (a file or a folder inside it, created on demand with 0777), or
    // stands where a later entry wants a folder, the result must still be that of archive
    // order; a folder inside another folder entry must wait for that entry.
    PlaceTempArchive(ZipWithPython(R"(
def put(name, data, system):
    info = zipfile.ZipInfo(name)
    info.create_system = system
    info.external_attr = (0o40755 if name.endswith('/') else 0o100644) << 16
    z.writestr(info, data)
z = zipfile.ZipFile(out, 'w')
put('late/inner/file', 'made before its folders', 0)
put('late/', '', 0)
put('late/inner/', '', 0)
put('deep/a/b/', '', 0)
put('deep/a/', '', 0)
put('deep/', '', 0)
for a in range(20):
    put('tree%02d/' % a, '', 0)
    for b in range(15):
        put('tree%02d/%02d/' % (a, b), '', 0)
put('same', 'a file where a folder comes later', 3)
put('same/', '', 3)
put('plain', 'a file where a later folder wants a folder', 3)
put('plain/inner/', '', 3)
put('early/', '', 0)
put('early/file', 'in a folder made ahead', 0)
for k in range(300):
    put('many/%03d/' % k, '', 0)
    put('many/%03d/file' % k, 'file %d' % k, 3)
put('big/', '', 0)
put('big/part/', '', 0)
for a in range(8):
    put('big/part/%d/' % a, '', 0)
    for b in range(8):
        put('big/part/%d/%d/' % (a, b), '', 0)
        for c in range(3):
            put('big/part/%d/%d/%d/' % (a, b, c), '', 0)
z.close()
)"));
    const std::string archive = ReadFile(Work("OrvantisTemp.zip"));
    for (const auto& [workers, folderThreads] :
         {std::pair{1u, 1u}, {4u, 1u}, {15u, 1u}, {1u, 4u}, {4u, 4u}, {15u, 4u}}) {
        SCOPED_TRACE(std::to_string(workers) + " workers, " + std::to_string(folderThreads) +
                     " folder threads");
        Shell("rm -rf '" + work + "' && mkdir '" + work + "'");
        WriteFile(Work("OrvantisTemp.zip"), archive);
        ScopedWorkFolder cwd(work);
        // No creation mask (the folder restores it): a folder made on demand and one made
        // from an MS-DOS folder entry then differ.
        umask(0);
        RecordingUi ui;
        ExtractOptions options;
        options.workers = workers;
        options.folderThreads = folderThreads;
        ASSERT_EQ(Unzip(ui, options), "");
        // Folder entries made on MS-DOS get 0755; folders made on demand 0777.
        EXPECT_EQ(Mode(Work("OrvantisTemp/late")), 0777u);
        EXPECT_EQ(Mode(Work("OrvantisTemp/late/inner")), 0777u);
        EXPECT_EQ(Mode(Work("OrvantisTemp/deep")), 0777u);
        EXPECT_EQ(Mode(Work("OrvantisTemp/deep/a")), 0777u);
        EXPECT_EQ(Mode(Work("OrvantisTemp/deep/a/b")), 0755u);
        std::vector<std::string> treeModes;
        for (int a = 0; a < 20; ++a) {
            char folder[32];
            std::snprintf(folder, sizeof folder, "OrvantisTemp/tree%02d", a);
            if (Mode(Work(folder)) != 0755u) treeModes.push_back(folder);
            for (int b = 0; b < 15; ++b) {
                char inner[40];
                std::snprintf(inner, sizeof inner, "%s/%02d", folder, b);
                if (Mode(Work(inner)) != 0755u) treeModes.push_back(inner);
            }
        }
        // One part of the tree with more folders than one helper makes alone: its folders
        // are shared out, and each must still wait for the folder entry that holds it.
        size_t bigPartFolders = 0;
        for (const auto& inner :
             std::filesystem::recursive_directory_iterator(Work("OrvantisTemp/big/part"))) {
            ++bigPartFolders;
            if (Mode(inner.path()) != 0755u) treeModes.push_back(inner.path());
        }
        EXPECT_EQ(bigPartFolders, 8u + 8u * 8u + 8u * 8u * 3u);
        EXPECT_EQ(treeModes, std::vector<std::string>{}) << "folders without their entry's mode";
        EXPECT_EQ(ReadFile(Work("OrvantisTemp/late/inner/file")), "made before its folders");
        EXPECT_EQ(ReadFile(Work("OrvantisTemp/same")), "a file where a folder comes later");
        EXPECT_EQ(ReadFile(Work("OrvantisTemp/plain")), "a file where a later folder wants a folder");
        EXPECT_EQ(Mode(Work("OrvantisTemp/early")), 0755u);
        EXPECT_EQ(ReadFile(Work("OrvantisTemp/early/file")), "in a folder made ahead");
        for (const int k : {0, 150, 299}) {
            char folder[32];
            std::snprintf(folder, sizeof folder, "OrvantisTemp/many/%03d", k);
            EXPECT_EQ(Mode(Work(folder)), 0755u);
            EXPECT_EQ(ReadFile(Work(std::string(folder) + "/file")), "file " + std::to_string(k));
        }
        EXPECT_EQ(ui.logs.size(), 932u + 266u);
    }
}

TEST_F(PackageTest, FoldersAreMadeBeforeTheEntriesAboveThemOnlyUntilAnEntryAsksForAnotherMode) {
    // Folders made on Unix get the mode of a folder made on the way, so the helpers make
    // them in any order. Once a folder entry asks for another mode (one made on MS-DOS), the
    // folders inside it, shared out among the helpers, must wait for it to be made first.
    PlaceTempArchive(ZipWithPython(R"(
def put(name, system):
    info = zipfile.ZipInfo(name)
    info.create_system = system
    info.external_attr = 0o40755 << 16
    z.writestr(info, '')
z = zipfile.ZipFile(out, 'w')
put('u/', 3)
for a in range(100):
    put('u/%02d/' % a, 3)
    for b in range(3):
        put('u/%02d/%d/' % (a, b), 3)
put('m/', 0)
for a in range(100):
    put('m/%02d/' % a, 3)
    put('m/%02d/x/' % a, 3)
z.writestr('m/99/x/file', 'in the last folder')
z.close()
)"));
    const std::string archive = ReadFile(Work("OrvantisTemp.zip"));
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        Shell("rm -rf '" + work + "' && mkdir '" + work + "'");
        WriteFile(Work("OrvantisTemp.zip"), archive);
        ScopedWorkFolder cwd(work);
        umask(0);  // restored by the folder; a folder made on demand then differs from "m"
        RecordingUi ui;
        ExtractOptions options;
        options.workers = 4;
        options.folderThreads = 4;
        ASSERT_EQ(Unzip(ui, options), "");
        EXPECT_EQ(Mode(Work("OrvantisTemp/m")), 0755u);
        std::vector<std::string> wrong;
        size_t folders = 0;
        for (const auto& inner :
             std::filesystem::recursive_directory_iterator(Work("OrvantisTemp"))) {
            if (!inner.is_directory() || inner.path() == Work("OrvantisTemp/m")) continue;
            ++folders;
            if (Mode(inner.path()) != 0777u) wrong.push_back(inner.path());
        }
        EXPECT_EQ(folders, 1u + 100u + 300u + 100u + 100u);
        EXPECT_EQ(wrong, std::vector<std::string>{});
        EXPECT_EQ(ReadFile(Work("OrvantisTemp/m/99/x/file")), "in the last folder");
    }
}

// ---- Unzip: archives made by Python's zipfile -----------------------------------------------

TEST_F(PackageTest, ExtractsPythonArchivesWithCommentAndForeignEntries) {
    // Entries made by system 0 record no usable mode and get the defaults, 0755 for the folder and
    // 0644 for the file. Those made by system 3 get the mode they record. deep/er/file has no
    // entries for its parent folders.
    PlaceTempArchive(ZipWithPython(R"(
z = zipfile.ZipFile(out, 'w')
z.comment = b'an archive comment'
def add(name, data, system, mode, method):
    info = zipfile.ZipInfo(name, (2024, 1, 1, 0, 0, 0))
    info.create_system = system
    info.external_attr = mode << 16
    info.compress_type = method
    z.writestr(info, data)
add('dos/', b'', 0, 0, zipfile.ZIP_STORED)
add('dos/file.txt', b'made on DOS' * 100, 0, 0, zipfile.ZIP_DEFLATED)
add('unix/tool', b'#!/bin/sh\n', 3, 0o100700, zipfile.ZIP_STORED)
add('deep/er/file', b'parents made on demand', 3, 0o100640, zipfile.ZIP_DEFLATED)
z.close()
)"));
    ScopedWorkFolder cwd(work);
    RecordingUi ui;

    ASSERT_EQ(Unzip(ui), "");
    EXPECT_EQ(ReadFile(Work("OrvantisTemp/dos/file.txt")), [] {
        std::string s;
        for (int i = 0; i < 100; ++i) s += "made on DOS";
        return s;
    }());
    EXPECT_EQ(Mode(Work("OrvantisTemp/dos")), 0755u);
    EXPECT_EQ(Mode(Work("OrvantisTemp/dos/file.txt")), 0644u);
    EXPECT_EQ(Mode(Work("OrvantisTemp/unix/tool")), 0700u);
    EXPECT_EQ(Mode(Work("OrvantisTemp/deep/er/file")), 0640u);
    EXPECT_EQ(Mode(Work("OrvantisTemp/deep/er")), 0755u);
    // Four entries give four lines: the folders made on demand for deep/er/file are not logged.
    EXPECT_EQ(ui.logs.size(), 4u);
}

// ---- Unzip: damaged archives ----------------------------------------------------------------

// Where the named entry's data starts in archive, which was written to zipPath.
size_t EntryDataOffset(const std::string& archive, const std::string& zipPath,
                       const std::string& name, uint64_t* packedSize = nullptr) {
    std::vector<ZipEntry> entries;
    EXPECT_EQ(ReadZipDirectory(zipPath, &entries), "");
    for (const ZipEntry& e : entries) {
        if (e.name != name) continue;
        // The lengths are taken from the entry's local header, since its extra field may differ in
        // size from the one in the directory. After 30 fixed bytes come the name and the extra
        // field, whose lengths are at 26 and 28, low byte first. For "a/f05" without an extra
        // field the data starts 30 + 5 = 35 bytes after the header. The archive must be the same
        // bytes as the file at zipPath.
        const unsigned char* h = reinterpret_cast<const unsigned char*>(&archive[e.headerOffset]);
        if (packedSize != nullptr) *packedSize = e.compressedSize;
        return e.headerOffset + 30 + (h[26] | h[27] << 8) + (h[28] | h[29] << 8);
    }
    ADD_FAILURE() << "no entry " << name;
    return 0;
}

// Flips one byte in the middle of the named entry's data.
std::string CorruptEntry(const std::string& archive, const std::string& zipPath,
                         const std::string& name) {
    uint64_t packed = 0;
    const size_t data = EntryDataOffset(archive, zipPath, name, &packed);
    std::string damaged = archive;
    // Combining with a value other than 0 changes the byte whatever it was. The entry must have
    // data: for an empty one this position would already lie behind it.
    damaged[data + packed / 2] ^= 0x5a;
    return damaged;
}

TEST_F(PackageTest, CorruptedDataIsAnErrorNamingTheEntry) {
    MakeProductTree(src);
    const std::string archive = ZipSource("-r -n .bin");
    enum Way { InMemory, Streamed, StartedDuringTheCopy };
    // Stored data has no structure to break, so only its checksum can show the damage. In deflated
    // data the decoder may stumble first. The message must say "corrupt" in both cases.
    for (const char* entry : {"bin/random.bin", "lib/sub/text.txt"}) {  // stored, deflated
        for (const Way way : {InMemory, Streamed, StartedDuringTheCopy}) {
            SCOPED_TRACE(std::string(entry) + ", way " + std::to_string(way));
            Shell("rm -rf '" + work + "' && mkdir '" + work + "'");
            const std::string damaged = CorruptEntry(archive, tree.Path("archive.zip"), entry);
            const std::string package = WritePackage(damaged);
            // Used as it stands by the first two ways. In the third, GetSourceFile replaces it
            // with its own copy.
            PlaceTempArchive(damaged);
            ScopedWorkFolder cwd(work);
            RecordingUi ui;
            // A null pipeline makes Unzip start from the temporary archive with the given options,
            // so one call serves all three ways.
            EarlyExtraction extraction{way == Streamed ? SmallMemory(2) : ExtractOptions{},
                                       nullptr};
            if (way == StartedDuringTheCopy) {
                ASSERT_EQ(GetSourceFile(ui, package, &extraction), "");
                ASSERT_TRUE(extraction.pipeline) << "the extraction did not start from the package";
            }
            const std::string err = Unzip(ui, extraction);
            EXPECT_NE(err.find(std::string("\"") + entry + "\""), std::string::npos) << err;
            EXPECT_NE(err.find("corrupt"), std::string::npos) << err;
            // An entry is logged before its result is known, and nothing is logged after a
            // failure. The last line therefore names the damaged entry, even if workers had gone
            // further.
            EXPECT_EQ(ui.logs.back(), std::string("Extract: ") + entry);
            EXPECT_TRUE(Exists(Work("OrvantisTemp.zip")));
        }
    }
}

TEST_F(PackageTest, SmallFilesReadTogetherStillReportTheirOwnErrors) {
    // The small files of one folder are read from the archive together; a damaged one among
    // them is still reported by name and with its own fault, after the files before it.
    struct Case {
        bool stored;  // a/f05, the damaged one; the others are deflated
        const char* error;
    };
    const std::vector<Case> cases = {
        {false, "entry \"a/f05\": compressed data is corrupt"},
        {true, "entry \"a/f05\": CRC-32 mismatch, the data is corrupt"},
    };
    for (const Case& c : cases) {
        // In the script % and * bind equally and from the left, so the finished text is repeated
        // four times and the number is not multiplied.
        const std::string archive = ZipWithPython(
            "z = zipfile.ZipFile(out, 'w')\n"
            "for k in range(12):\n"
            "    z.writestr('a/f%02d' % k, 'file %d of the folder ' % k * 4,\n"
            "               zipfile." +
            std::string(c.stored ? "ZIP_STORED" : "ZIP_DEFLATED") +
            " if k == 5 else zipfile.ZIP_DEFLATED)\n"
            "z.close()\n");
        std::string damaged = archive;
        // A reference into the damaged copy, so the assignment below changes the archive itself.
        // For the stored file the first byte goes from 'f' (0x66) to 'g' (0x67): the size stays
        // right and only the CRC-32 can tell.
        char& first = damaged[EntryDataOffset(archive, tree.Path("archive.zip"), "a/f05")];
        // Deflated: both block type bits set, a reserved type. Stored: one changed byte.
        first = static_cast<char>(c.stored ? first ^ 0x01 : first | 0x06);
        for (const unsigned workers : {1u, 2u}) {
            SCOPED_TRACE(std::string(c.stored ? "stored" : "deflated") + ", " +
                         std::to_string(workers) + " workers");
            Shell("rm -rf '" + work + "' && mkdir '" + work + "'");
            PlaceTempArchive(damaged);
            ScopedWorkFolder cwd(work);
            RecordingUi ui;
            ExtractOptions options;
            options.workers = workers;
            // The whole message is compared, and it must be the same for one worker and for two.
            EXPECT_EQ(Unzip(ui, options), c.error);
            EXPECT_EQ(ui.logs.back(), "Extract: a/f05");
            // a/f04 comes right before the damaged entry and is read together with it, so it must
            // be complete in spite of the error.
            std::string expected;
            for (int i = 0; i < 4; ++i) expected += "file 4 of the folder ";
            EXPECT_EQ(ReadFile(Work("OrvantisTemp/a/f04")), expected);
        }
    }
}

TEST_F(PackageTest, DamagedArchivesAreErrors) {
    MakeProductTree(src);
    const std::string archive = ZipSource();
    struct Case {
        const char* name;
        std::string bytes;
    };
    // Half an archive lacks the directory, which a zip file keeps at its end. The empty case makes
    // a package whose offset, 1000, is exactly where the trailer starts, and the copy must accept
    // that.
    const std::vector<Case> cases = {
        {"truncated", archive.substr(0, archive.size() / 2)},
        {"not an archive", std::string(5000, 'z')},
        {"empty", ""},
    };
    for (const Case& c : cases) {
        for (const bool early : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (early ? ", copied first" : ""));
            Shell("rm -rf '" + work + "' && mkdir '" + work + "'");
            PlaceTempArchive(c.bytes);
            const std::string package = WritePackage(c.bytes);
            ScopedWorkFolder cwd(work);
            RecordingUi ui;
            // Copied with the extraction asked to start: it cannot, and Unzip reports the copy.
            EarlyExtraction extraction;
            if (early) {
                // The copy succeeds because it checks the trailer but does not judge the archive.
                // The damage must come up in Unzip, with the same outcome as without the early
                // start.
                ASSERT_EQ(GetSourceFile(ui, package, &extraction), "");
                EXPECT_FALSE(extraction.pipeline) << "the extraction started from the package";
            }
            const std::string err = Unzip(ui, extraction);
            EXPECT_NE(err.find("OrvantisTemp.zip"), std::string::npos) << err;
            // The archive's directory is read before the temporary folder is created, so an
            // unreadable archive leaves no folder behind.
            EXPECT_FALSE(Exists(Work("OrvantisTemp")));
            EXPECT_TRUE(Exists(Work("OrvantisTemp.zip")));
        }
    }
}

TEST_F(PackageTest, MissingTemporaryArchiveIsAnError) {
    ScopedWorkFolder cwd(work);
    RecordingUi ui;
    EXPECT_NE(Unzip(ui).find("OrvantisTemp.zip"), std::string::npos);
}

TEST_F(PackageTest, ArchiveShiftedByAWrongOffsetStillExtracts) {
    // A trailer naming an offset a little too early leaves bytes in front of the archive:
    // the reader finds its entries anyway (minizip reads every local header itself).
    Shell("echo hello > '" + src + "/a' && mkdir '" + src + "/d' && echo x > '" + src + "/d/b'");
    // The positions recorded in the archive are now 77 lower than the real ones, and the reader
    // has to correct for that.
    PlaceTempArchive(std::string(77, 'J') + ZipSource());
    ScopedWorkFolder cwd(work);
    RecordingUi ui;
    ASSERT_EQ(Unzip(ui), "");
    Shell("diff -r '" + src + "' '" + Work("OrvantisTemp") + "'");
}

TEST_F(PackageTest, ATrailerNamingAnotherStartGivesWhatTheCopyGives) {
    // The extraction started during the copy reads the package itself, so it must not start
    // when the copy holds other bytes than it would read: the outcome is the copy's.
    Shell("echo hello > '" + src + "/a' && mkdir '" + src + "/d' && echo x > '" + src + "/d/b'");
    const std::string archive = ZipSource();
    struct Case {
        const char* name;
        int64_t trailerOffset;  // the archive starts at 1000
        bool extracts;
    };
    // With offset 923 the copy begins with 77 bytes of the image and still extracts. With 1030 it
    // lacks the first 30 bytes of the archive, the fixed part of the first local header, so
    // extraction must fail.
    const std::vector<Case> cases = {
        {"names a start before the archive", 1000 - 77, true},
        {"names a start inside the archive", 1000 + 30, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string package = tree.Path("package");
        WriteFile(package, std::string(1000, 'I') + archive + Trailer(c.trailerOffset));
        // Indexed by early: 0 holds the result without the early start, 1 the result with it.
        std::string errors[2];
        for (const bool early : {false, true}) {
            Shell("rm -rf '" + work + "' && mkdir '" + work + "'");
            ScopedWorkFolder cwd(work);
            RecordingUi ui;
            EarlyExtraction extraction;
            ASSERT_EQ(GetSourceFile(ui, package, early ? &extraction : nullptr), "");
            EXPECT_FALSE(extraction.pipeline) << "the extraction started from the package";
            errors[early] = Unzip(ui, extraction);
            EXPECT_EQ(errors[early].empty(), c.extracts) << errors[early];
        }
        // Even the wording must agree, so a user cannot tell from the error which way was taken.
        EXPECT_EQ(errors[true], errors[false]);
    }
}

// ---- Unzip: names and links that would reach outside the temporary folder ----------------

TEST_F(PackageTest, EntriesEscapingTheTemporaryFolderStopTheExtraction) {
    // The names climb to different places. "a/../../escaped" goes into "a", back out, and then one
    // folder above OrvantisTemp, while "a/../../../escaped" goes two above. ".." names the parent
    // folder itself.
    const std::vector<std::string> names = {"../escaped", "a/../../escaped", "/tmp/escaped-abs",
                                            "a/../../../escaped", ".."};
    // One Python run writes one archive per name: a fine entry, the bad one, another (which a
    // worker may have extracted already; the recovery removes the whole folder).
    std::string program = "names = [";
    for (const std::string& name : names) program += "'" + name + "', ";
    program +=
        "]\nfor i, name in enumerate(names):\n"
        "    z = zipfile.ZipFile(out + str(i), 'w')\n"
        "    z.writestr('first', b'fine')\n"
        "    z.writestr(zipfile.ZipInfo(name), b'bad')\n"
        "    z.writestr('last', b'never')\n"
        "    z.close()\n";
    // The returned content is of no use here, because the program adds a number to the path: the
    // archives are archive.zip0, archive.zip1 and so on.
    ZipWithPython(program);
    for (size_t i = 0; i < names.size(); ++i) {
        SCOPED_TRACE(names[i]);
        Shell("rm -rf '" + work + "' && mkdir '" + work + "'");
        PlaceTempArchive(ReadFile(tree.Path("archive.zip") + std::to_string(i)));
        ScopedWorkFolder cwd(work);
        RecordingUi ui;
        const std::string err = Unzip(ui);
        EXPECT_NE(err.find("\"" + names[i] + "\""), std::string::npos) << err;
        // The entry before the bad one must be complete. Nothing is checked about "last", because
        // its outcome depends on the workers.
        EXPECT_EQ(ReadFile(Work("OrvantisTemp/first")), "fine");
        // These are the places the names would reach: the working folder, the folder above it, and
        // /tmp. An absolute name must not be moved below the temporary folder either; it is
        // refused outright.
        EXPECT_FALSE(Exists(Work("escaped")));
        EXPECT_FALSE(Exists(tree.Path("escaped")));
        EXPECT_FALSE(Exists("/tmp/escaped-abs"));
        EXPECT_FALSE(Exists(Work("OrvantisTemp/tmp/escaped-abs")));
    }
}

TEST_F(PackageTest, InnerDotDotThatStaysInsideIsFine) {
    // The name resolves step by step: "a" is entered and left again, the empty part and "." count
    // for nothing, and b/c/d remains. Only the place where a name ends up matters, not the mere
    // presence of "..".
    PlaceTempArchive(
        ZipWithPython("z = zipfile.ZipFile(out, 'w')\n"
                      "z.writestr('a/../b//c/./d', b'inside')\n"
                      "z.close()\n"));
    ScopedWorkFolder cwd(work);
    RecordingUi ui;
    ASSERT_EQ(Unzip(ui), "");
    EXPECT_EQ(ReadFile(Work("OrvantisTemp/b/c/d")), "inside");
}

TEST_F(PackageTest, SymbolicLinksLeftInTheTemporaryFolderAreNotFollowed) {
    Shell("mkdir -p '" + src + "/dir' && echo payload > '" + src + "/dir/file' && echo top > '" +
          src + "/top'");
    const std::string archive = ZipSource();
    const std::string outside = tree.Folder("outside");
    const std::string victim = tree.File("outside/file", "keep me");
    struct Case {
        const char* name;
        const char* link;    // relative to the working folder
        std::string target;  // where the link points
    };
    // Each link would lead a different write astray: top would replace victim directly, dir/file
    // would reach it through the folder, and with the whole folder linked, top would appear in
    // outside.
    const std::vector<Case> cases = {
        {"link at a file's path", "OrvantisTemp/top", victim},
        {"link at a folder's path", "OrvantisTemp/dir", outside},
        {"the temporary folder itself a link", "OrvantisTemp", outside},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Shell("rm -rf '" + work + "' && mkdir -p '" + Work("OrvantisTemp") + "'");
        // For the third case this removes the folder just made, so that the link can take its
        // place. For the other two there is nothing at the path yet.
        Shell("rm -rf '" + Work(c.link) + "'");
        ASSERT_EQ(symlink(c.target.c_str(), Work(c.link).c_str()), 0);
        PlaceTempArchive(archive);
        ScopedWorkFolder cwd(work);
        RecordingUi ui;
        const std::string err = Unzip(ui);
        EXPECT_NE(err.find("symbolic link"), std::string::npos) << err;
        EXPECT_EQ(ReadFile(victim), "keep me");
        EXPECT_FALSE(Exists(outside + "/top"));
        // The link must still be a link afterwards: refusing it means leaving it alone, not
        // replacing it with a file or folder.
        EXPECT_TRUE(S_ISLNK([&] {
            struct stat st {};
            lstat(Work(c.link).c_str(), &st);
            return st.st_mode;
        }()));
    }
}

}  // namespace

// Run by tests/e2e/package_self_test.sh in a copy of this program with a package appended.
TEST(PackageSelf, ReadsItsOwnFile) {
    // The variable holds the text that the packed file "marker" must contain, followed by a line
    // feed. This ties the result to the package the script appended and not to an older one.
    const char* marker = std::getenv("ORVANTIS_SELF_PACKAGE");
    if (marker == nullptr) GTEST_SKIP() << "needs the package made by package_self_test.sh";
    // Set by hand because this test works in the folder it was started in, without the guard that
    // sets the mask for the others.
    umask(022);
    RecordingUi ui;
    // Without a path the running program reads its own file, which here really ends in an archive
    // and a trailer.
    ASSERT_EQ(GetSourceFile(ui), "");
    ASSERT_EQ(Unzip(ui), "");
    EXPECT_EQ(ReadFile("OrvantisTemp/marker"), std::string(marker) + "\n");
    EXPECT_EQ(Mode("OrvantisTemp/bin/tool"), 0755u);
    EXPECT_FALSE(Exists("OrvantisTemp.zip"));
}
