// Times the installer's own package steps on a given package: GetSourceFile (copy the
// archive out, while the extraction starts from the package) and Unzip (which follows the
// extraction into "OrvantisTemp"), in the working folder, the way an installation run does.
// "OrvantisTemp" is left behind as the installer leaves it. With --flush it is then written
// through to the disk, as the run does before its move, and that flush is timed apart.
#include <sys/resource.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "base/file_io.h"
#include "installer/engine/extract_pipeline.h"
#include "installer/run/globals.h"
#include "installer/run/installer_ui.h"
#include "installer/run/package.h"

namespace {

// Takes the log and the progress and keeps only what the summary needs.
class SinkUi : public InstallerUi {
  public:
    void PutLog(const std::string&) override { ++logLines; }
    void PutErrorLog(const std::string&) override { ++logLines; }
    void PutWarningLog(const std::string&) override { ++logLines; }
    void SetProgress(int value) override { lastProgress = value; }
    void ErrorMsgBox(const std::string&) override {}
    void WarningMsgBox(const std::string&) override {}
    int ConfirmationMsgBox2(const std::string&, int) override { return NO; }

    long logLines = 0;
    int lastProgress = 0;
};

double Seconds(std::chrono::steady_clock::time_point from) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - from).count();
}

}  // namespace

int main(int argc, char** argv) {
    EarlyExtraction extraction;
    ExtractOptions& options = extraction.options;
    bool flush = false;
    // The options that take a number, for profiling one setting at a time.
    const std::vector<std::pair<std::string, std::function<void(uint64_t)>>> numbers = {
        {"--workers", [&](uint64_t n) { options.workers = static_cast<unsigned>(n); }},
        {"--inflate-threads",
         [&](uint64_t n) { options.stream.parallel.threads = static_cast<unsigned>(n); }},
        {"--folder-threads",
         [&](uint64_t n) { options.folderThreads = static_cast<unsigned>(n); }},
        {"--parallel-from", [&](uint64_t mb) { options.stream.parallelFrom = mb << 20; }},
        {"--memory", [&](uint64_t mb) { options.memoryBudget = mb << 20; }},
    };
    for (bool taken = true; taken && argc >= 3;) {
        taken = false;
        if (std::string(argv[1]) == "--flush") {
            flush = taken = true;
            ++argv;
            --argc;
            continue;
        }
        for (const auto& [name, set] : numbers) {
            if (argc >= 4 && argv[1] == name) {
                set(std::stoull(argv[2]));
                argv += 2;
                argc -= 2;
                taken = true;
                break;
            }
        }
    }
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s [--workers N] [--inflate-threads N] [--folder-threads N] [--parallel-from MB] [--memory MB] [--flush] PACKAGE\n", argv[0]);
        return 2;
    }
    struct stat st {};
    if (stat(argv[1], &st) != 0) {
        std::perror(argv[1]);
        return 1;
    }
    SinkUi ui;
    const auto start = std::chrono::steady_clock::now();
    std::string err = GetSourceFile(ui, argv[1], &extraction);
    const double copySeconds = Seconds(start);
    if (err.empty()) err = Unzip(ui, extraction);
    const double totalSeconds = Seconds(start);
    // What the run does next, before its move: the unpacked tree onto the disk.
    const auto flushStart = std::chrono::steady_clock::now();
    if (err.empty() && flush) err = SyncFileSystem(TEMP_FOLDER);
    const double flushSeconds = Seconds(flushStart);
    if (!err.empty()) {
        std::fprintf(stderr, "failed: %s\n", err.c_str());
        return 1;
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const double megabytes = static_cast<double>(st.st_size) / 1e6;
    std::printf("package      %.1f MB, %ld entries logged, progress ends at %d\n", megabytes,
                ui.logLines, ui.lastProgress);
    std::printf("copy         %.3f s (the extraction under way meanwhile)\n", copySeconds);
    std::printf("extract      %.3f s after the copy\n", totalSeconds - copySeconds);
    std::printf("total        %.3f s  (%.0f MB/s of package)\n", totalSeconds,
                megabytes / totalSeconds);
    if (flush) std::printf("flush        %.3f s (syncfs of OrvantisTemp)\n", flushSeconds);
    std::printf("peak RSS     %.1f MB\n", static_cast<double>(usage.ru_maxrss) / 1024.0);
    return 0;
}
