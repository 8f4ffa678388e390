// Unzip: extract the temporary archive into the temporary folder.
#include <cmath>
#include <optional>

#include "installer/entry_data.h"
#include "installer/extract_tree.h"
#include "installer/folder_move.h"
#include "installer/inflate_pipeline.h"
#include "installer/package.h"
#include "installer/zip_reader.h"

namespace {

int UnzipProgress(size_t i, size_t n) {
    return static_cast<int>(std::trunc(static_cast<float>(i) / static_cast<float>(n) * 55.0f)) + 10;
}

InflatePipelineOptions PipelineOptions() {
    InflatePipelineOptions options;
    const unsigned cores = std::thread::hardware_concurrency();
    options.workers = cores >= 2 ? 2 : 1;
    return options;
}

class Extractor {
  public:
    Extractor(const std::vector<ZipEntry>& entries, InflatePipeline& pipeline)
        : entries_(entries), pipeline_(pipeline), tree_(TEMP_FOLDER) {}

    std::string ExtractEntry(size_t index) {
        const ZipEntry& entry = entries_[index];
        std::string rel;
        std::string err = ExtractTree::RelativePath(entry.name, &rel);
        if (!err.empty()) return err;
        InflatedEntry data = pipeline_.Take(index);
        if (data.kind == InflatedEntry::Kind::Error) return data.error;
        if (data.kind == InflatedEntry::Kind::Folder) {
            tree_.MakeFolder(rel, entry.mode);  // a failure shows up with the files inside
            return "";
        }

        FileDescriptor out;
        err = tree_.CreateFile(rel, entry.mode, &out);
        if (!err.empty()) return err;
        const std::string outPath = tree_.DisplayPath(rel);
        if (data.kind == InflatedEntry::Kind::Stream) {
            if (!streamer_) streamer_.emplace();
            err = streamer_->Extract(pipeline_.Archive(), entry, out.Get(), outPath);
        } else {
            err = WriteAll(out.Get(), data.data, data.size, outPath);
            pipeline_.Release(index);
        }
        if (!err.empty()) return err;
        return out.Close(outPath);
    }

  private:
    const std::vector<ZipEntry>& entries_;
    InflatePipeline& pipeline_;
    ExtractTree tree_;
    std::optional<EntryStreamer> streamer_;
};

}  // namespace

std::string Unzip(InstallerUi& ui) { return Unzip(ui, PipelineOptions()); }

std::string Unzip(InstallerUi& ui, const InflatePipelineOptions& options) {
    std::vector<ZipEntry> entries;
    std::string err = ReadZipDirectory(TEMP_ZIP_FILE, &entries);
    if (!err.empty()) return err;

    InflatePipeline pipeline(TEMP_ZIP_FILE, entries, options);
    err = pipeline.Start();
    if (!err.empty()) return err;

    Extractor extractor(entries, pipeline);
    const size_t n = entries.size();
    for (size_t i = 0; i < n; ++i) {
        ui.PutLog("Extract: " + entries[i].name);
        err = extractor.ExtractEntry(i);
        if (!err.empty()) return err;
        ui.SetProgress(UnzipProgress(i, n));
    }
    ui.SetProgress(65);
    RemoveFile(TEMP_ZIP_FILE);
    return "";
}
