// Unzip: extract the temporary archive into the temporary folder.
#include <algorithm>
#include <cmath>

#include "base/processors.h"
#include "installer/engine/extract_pipeline.h"
#include "installer/host/folder_move.h"
#include "installer/run/package.h"

namespace {

// Threads that inflate one long stream: each holds a piece of it in memory (a 1 GiB entry
// took 0.68 s on 4, 0.61 s on 6 and 0.55 s on 8 of 15 processors, with a peak RSS of 33,
// 50 and 59 MB).
constexpr unsigned MOST_INFLATE_THREADS = 6;

// Threads that make the folders once there are processors to spare for them: 110,507
// entries in 10,500 folders took 0.72 s with one and 0.56 s with four or six on 15
// processors, and gained nothing from four on 4 processors.
constexpr unsigned FOLDER_THREADS_FROM = 8;
constexpr unsigned FOLDER_THREADS = 4;

// Workers for each processor: a worker creating files spends more than half of its time
// waiting for the disk (inode table blocks that ext4 reads in while several threads create
// files in one block group), and another worker takes the processor meanwhile. 110,507 small
// entries took 0.56 s with 15 workers and 0.49 s with 20 on 15 processors, 0.68 s with 8 and
// 0.53 s with 16 on 8; on 2 processors, 4 workers were as fast as 2.
constexpr unsigned WORKERS_PER_PROCESSOR = 2;

int UnzipProgress(size_t i, size_t n) {
    return static_cast<int>(std::trunc(static_cast<float>(i) / static_cast<float>(n) * 55.0f)) + 10;
}

// The workers run ahead; the log and the progress follow the archive's order and stop at
// the first entry that failed, or when the run must stop (the workers then stop with the
// pipeline, after the entries they are busy with).
std::string FollowExtraction(InstallerUi& ui, ExtractPipeline& pipeline) {
    const size_t n = pipeline.Count();
    for (size_t i = 0; i < n; ++i) {
        if (std::string why = ui.StopReason(); !why.empty()) return why;
        ui.PutLog("Extract: " + pipeline.Name(i));
        if (std::string err = pipeline.Wait(i); !err.empty()) return err;
        ui.SetProgress(UnzipProgress(i, n));
    }
    ui.SetProgress(65);
    RemoveLargeFile(TEMP_ZIP_FILE);
    return "";
}

}  // namespace

ExtractOptions ExtractOptionsFor(unsigned processors) {
    ExtractOptions options;
    // Two workers for each processor, as long as each keeps a part of the memory budget that
    // holds the usual entries whole.
    const uint64_t mostWorkers = std::max<uint64_t>(1, options.memoryBudget / options.minWorkerBytes);
    options.workers = static_cast<unsigned>(
        std::clamp<uint64_t>(uint64_t{WORKERS_PER_PROCESSOR} * processors, 1, mostWorkers));
    options.stream.parallel.threads = std::clamp(processors, 1u, MOST_INFLATE_THREADS);
    options.folderThreads = processors >= FOLDER_THREADS_FROM ? FOLDER_THREADS : 1;
    return options;
}

ExtractOptions DefaultExtractOptions() { return ExtractOptionsFor(UsableProcessors()); }

std::string Unzip(InstallerUi& ui) { return Unzip(ui, DefaultExtractOptions()); }

std::string Unzip(InstallerUi& ui, const ExtractOptions& options) {
    ExtractPipeline pipeline(TEMP_ZIP_FILE, TEMP_FOLDER, options);
    std::string err = pipeline.Start();
    if (!err.empty()) return err;
    return FollowExtraction(ui, pipeline);
}

std::string Unzip(InstallerUi& ui, EarlyExtraction& early) {
    if (!early.pipeline) return Unzip(ui, early.options);
    const std::unique_ptr<ExtractPipeline> pipeline = std::move(early.pipeline);
    return FollowExtraction(ui, *pipeline);
}
