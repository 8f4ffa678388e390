// GetSourceFile: copy the appended archive out of the installer package.
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <exception>
#include <memory>
#include <new>
#include <span>
#include <system_error>
#include <thread>

#include "base/file_descriptor.h"
#include "base/file_io.h"
#include "base/fs_error.h"
#include "base/huge_buffer.h"
#include "installer/host/leftover_check.h"
#include "installer/run/globals.h"
#include "installer/run/package.h"

namespace {

constexpr int64_t TRAILER_LEN = EXE_FILE_INFO_LEN + 1;

// The running executable. /proc/self/exe names the very file the kernel runs, wherever
// it was started from; the start path is only a fallback for systems without /proc.
std::string OpenOwnExecutable(FileDescriptor* fd, std::string* path) {
    *path = "/proc/self/exe";
    fd->Reset(open(path->c_str(), O_RDONLY | O_CLOEXEC));
    if (fd->IsOpen()) return "";
    const char* startPath = program_invocation_name;
    if (startPath == nullptr || *startPath == '\0') {
        return "cannot find the installer's own file: /proc/self/exe is unavailable and the "
               "start path is empty";
    }
    *path = startPath;
    fd->Reset(open(path->c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd->IsOpen()) return FsError("open", *path, errno);
    return "";
}

std::string Printable(const std::string& bytes) {
    std::string out;
    for (const char c : bytes) out += (c >= 0x20 && c < 0x7f) ? c : '?';
    return out;
}

int CopyProgress(int64_t i, int64_t i_Total) {
    if (i_Total <= 0) return 10;  // less than one buffer in the whole file
    const int value =
        static_cast<int>(std::trunc(static_cast<float>(i) / static_cast<float>(i_Total) * 9.0f)) +
        1;
    return std::min(value, 10);
}

// The copy goes through a buffer in pieces that end on 1 MiB steps of the target. Whole
// aligned 1 MiB writes cost less CPU time than copy_file_range, which copies page by page
// into the page cache, and they leave larger pages in the cache, which are quicker to free
// when the copy is removed.
constexpr size_t COPY_PIECE = size_t{1} << 20;

// Copies from a position of the source to the end of the target, READ_BUFFER_LEN bytes at
// a time.
class BlockCopier {
  public:
    BlockCopier(int source, const std::string& sourcePath, int target, off_t from,
                std::span<uint8_t> buffer)
        : source_(source), sourcePath_(sourcePath), target_(target), pos_(from), buffer_(buffer) {}

    // Copies the next block; *got is 0 at the end of the source.
    std::string CopyBlock(size_t* got) {
        *got = 0;
        while (*got < READ_BUFFER_LEN) {
            size_t piece = 0;
            std::string err = CopyPiece(READ_BUFFER_LEN - *got, &piece);
            if (!err.empty()) return err;
            if (piece == 0) break;
            *got += piece;
        }
        return "";
    }

  private:
    // Copies at most limit bytes, up to the next step of the target.
    std::string CopyPiece(size_t limit, size_t* got) {
        const size_t step = buffer_.size();
        const size_t want = std::min(limit, step - static_cast<size_t>(written_ % step));
        std::string err = PreadFull(source_, buffer_.data(), want, pos_, got, sourcePath_);
        if (!err.empty()) return err;
        pos_ += static_cast<off_t>(*got);
        written_ += *got;
        return WriteAll(target_, buffer_.data(), *got, TEMP_ZIP_FILE);
    }

    int source_;
    const std::string& sourcePath_;
    int target_;
    off_t pos_;
    std::span<uint8_t> buffer_;
    uint64_t written_ = 0;
};

// Creates "OrvantisTemp.zip" afresh: a leftover that passes the leftover check is removed
// first, and the new file is never opened through an existing one (someone else's file, or
// a link), so the archive read back later is the one written here.
std::string CreateTemporaryArchive(FileDescriptor* target) {
    if (std::string err = CheckLeftoverArchive(); !err.empty()) return err;
    if (unlink(TEMP_ZIP_FILE) != 0 && errno != ENOENT) {
        return FsError("remove", TEMP_ZIP_FILE, errno);
    }
    target->Reset(open(TEMP_ZIP_FILE, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
    if (!target->IsOpen()) return FsError("create", TEMP_ZIP_FILE, errno);
    return "";
}

// Starts extracting the archive straight out of the package, when the archive the reader
// finds there starts exactly where the copy starts: it then reads the very bytes it would
// read in the copy. Anything else (an archive it cannot read, a trailer that names another
// start) is left to Unzip, which reads the copy and reports what is wrong with it.
void StartExtraction(const std::string& packagePath, int64_t i_StartPos, EarlyExtraction* early) {
    try {
        early->pipeline =
            std::make_unique<ExtractPipeline>(packagePath, TEMP_FOLDER, early->options);
        if (!early->pipeline->Start(static_cast<uint64_t>(i_StartPos)).empty()) {
            early->pipeline.reset();
        }
    } catch (const std::exception&) {
        early->pipeline.reset();  // Unzip extracts from the copy instead
    }
}

std::string CopyArchive(InstallerUi& ui, int source, const std::string& sourcePath,
                        EarlyExtraction* early) {
    struct stat st {};
    if (fstat(source, &st) != 0) return FsError("stat", sourcePath, errno);
    const int64_t i_FileLen = st.st_size;
    if (i_FileLen < TRAILER_LEN) {
        return sourcePath + ": too short to be an installer package (no trailer)";
    }

    std::string trailer(EXE_FILE_INFO_LEN, '\0');
    size_t got = 0;
    std::string err = PreadFull(source, trailer.data(), trailer.size(), i_FileLen - TRAILER_LEN,
                                &got, sourcePath);
    if (!err.empty()) return err;
    int64_t i_StartPos = 0;
    err = ParsePackageTrailer(trailer, sourcePath, &i_StartPos);
    if (!err.empty()) return err;
    // An offset past the archive's place copies little or nothing; Unzip then reports that
    // the copy is no archive, and nothing outside the temporary files has changed by then.

    FileDescriptor target;
    err = CreateTemporaryArchive(&target);
    if (!err.empty()) return err;
    HugeBuffer buffer;  // a handful of faults to map, where plain memory takes 256
    try {
        buffer = HugeBuffer(COPY_PIECE);
    } catch (const std::bad_alloc&) {
        return FsError("mmap", "copy buffer", ENOMEM);
    }
    // The extraction reads the archive's directory on a thread of its own while the copy
    // begins: on a large archive that reading takes the first milliseconds of the run. The
    // thread is joined on every way out.
    std::jthread starting;
    if (early != nullptr) {
        try {
            starting = std::jthread([&] { StartExtraction(sourcePath, i_StartPos, early); });
        } catch (const std::system_error&) {
            StartExtraction(sourcePath, i_StartPos, early);  // no thread to spare
        }
    }

    BlockCopier copier(source, sourcePath, target.Get(), i_StartPos,
                       buffer.Span().first(COPY_PIECE));
    const int64_t i_Total = i_FileLen / READ_BUFFER_LEN;
    for (int64_t i = 1;; ++i) {
        size_t got = 0;
        err = copier.CopyBlock(&got);
        if (!err.empty() || got == 0) break;
        ui.SetProgress(CopyProgress(i, i_Total));
        err = ui.StopReason();
        if (!err.empty()) break;
    }
    if (starting.joinable()) starting.join();
    if (err.empty()) err = target.Close(TEMP_ZIP_FILE);
    if (!err.empty()) {
        if (early != nullptr) early->pipeline.reset();  // the recovery removes what it wrote
        return err;
    }
    ui.SetProgress(10);
    return "";
}

}  // namespace

std::string ParsePackageTrailer(const std::string& str_Trailer, const std::string& str_Path,
                                int64_t* i_StartPos) {
    bool digits = str_Trailer.size() == static_cast<size_t>(EXE_FILE_INFO_LEN);
    int64_t value = 0;
    for (size_t k = 0; digits && k < str_Trailer.size(); ++k) {
        const char c = str_Trailer[k];
        digits = c >= '0' && c <= '9';
        value = value * 10 + (c - '0');
    }
    if (!digits) {
        return str_Path + ": the package trailer \"" + Printable(str_Trailer) + "\" is not " +
               std::to_string(EXE_FILE_INFO_LEN) + " decimal digits (not an installer package?)";
    }
    *i_StartPos = value;
    return "";
}

std::string GetSourceFile(InstallerUi& ui, EarlyExtraction* early) {
    FileDescriptor source;
    std::string path;
    std::string err = OpenOwnExecutable(&source, &path);
    if (!err.empty()) return err;
    return CopyArchive(ui, source.Get(), path, early);
}

std::string GetSourceFile(InstallerUi& ui, const std::string& str_PackagePath,
                          EarlyExtraction* early) {
    FileDescriptor source(open(str_PackagePath.c_str(), O_RDONLY | O_CLOEXEC));
    if (!source.IsOpen()) return FsError("open", str_PackagePath, errno);
    return CopyArchive(ui, source.Get(), str_PackagePath, early);
}
