// Unzip: extract the temporary archive into the temporary folder.
#include <cmath>
#include <thread>

#include "installer/extract_pipeline.h"
#include "installer/folder_move.h"
#include "installer/package.h"

namespace {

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
    RemoveFile(TEMP_ZIP_FILE);
    return "";
}

}  // namespace

ExtractOptions DefaultExtractOptions() {
    ExtractOptions options;
    options.workers = std::thread::hardware_concurrency() >= 2 ? 2 : 1;
    return options;
}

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
