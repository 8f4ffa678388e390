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

ExtractOptions DefaultOptions() {
    ExtractOptions options;
    options.workers = std::thread::hardware_concurrency() >= 2 ? 2 : 1;
    return options;
}

}  // namespace

std::string Unzip(InstallerUi& ui) { return Unzip(ui, DefaultOptions()); }

std::string Unzip(InstallerUi& ui, const ExtractOptions& options) {
    ExtractPipeline pipeline(TEMP_ZIP_FILE, TEMP_FOLDER, options);
    std::string err = pipeline.Start();
    if (!err.empty()) return err;

    // The workers run ahead; the log and the progress follow the archive's order and stop
    // at the first entry that failed.
    const size_t n = pipeline.Count();
    for (size_t i = 0; i < n; ++i) {
        ui.PutLog("Extract: " + pipeline.Name(i));
        err = pipeline.Wait(i);
        if (!err.empty()) return err;
        ui.SetProgress(UnzipProgress(i, n));
    }
    ui.SetProgress(65);
    RemoveFile(TEMP_ZIP_FILE);
    return "";
}
