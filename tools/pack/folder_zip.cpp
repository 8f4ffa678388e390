/*
 * Turns a list of entries into a ZIP archive: local headers and data first, then the central
 * directory and the end records. ZipEntries plans the jobs, starts the pool that compresses them,
 * and lets one ArchiveWriter collect the results on the calling thread. The writer remembers the
 * fields of each finished entry in directory_, from which Finish writes the central directory. The
 * calls must run as Start, Add for each index in rising order, then Finish, because the pool hands
 * over its jobs in that order.
 */
#include "folder_zip.h"

#include <sys/stat.h>
#include <zlib.h>

#include "archive_output.h"
#include "compress_pool.h"
#include "zip_records.h"

namespace {

constexpr uint32_t MSDOS_FOLDER_ATTR = 0x10;
// Files from this size on get a Zip64 local header: their compressed size (deflate may add a
// little to data that does not compress) could reach 4 GiB.
constexpr uint64_t ZIP64_LOCAL_FROM = ZIP_MARK32 - (ZIP_MARK32 >> 6);

ZipEntryFields FieldsFor(const PackEntry& entry, uint64_t offset) {
    ZipEntryFields fields;
    fields.name = entry.name;
    fields.size = entry.size;
    fields.localHeaderOffset = offset;
    // The Unix mode goes in the upper 16 bits and the DOS attributes in the lowest byte. A file of
    // mode 0100755 gives 0x81ED0000, and a folder of mode 040755 gives 0x41ED0010.
    fields.externalAttributes = (entry.mode << 16) | (entry.IsFolder() ? MSDOS_FOLDER_ATTR : 0);
    DosTimeDate(entry.mtime, fields.dosTime, fields.dosDate);
    return fields;
}

// Gives the lowest bytes of value, least significant first, as ZIP stores its numbers: 0x12345678
// in 4 bytes becomes 78 56 34 12.
std::string Le(uint64_t value, int bytes) {
    std::string out;
    for (int i = 0; i < bytes; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
    return out;
}

class ArchiveWriter {
  public:
    ArchiveWriter(const std::vector<PackEntry>& entries, const JobPlan& plan, CompressPool& pool,
                  int fd, const std::string& path)
        : entries_(entries), plan_(plan), pool_(pool), out_(fd, path), path_(path) {}

    std::string Start() { return out_.Start(); }

    std::string Add(size_t index) {
        const PackEntry& entry = entries_[index];
        // The position is taken before anything is written, so it is the offset of this entry's
        // local header.
        ZipEntryFields fields = FieldsFor(entry, out_.Position());
        std::string err;
        // Folders must be sorted out first: they have no jobs, so their firstJob points at a later
        // file's job or one past the last job.
        if (entry.IsFolder()) {
            err = out_.Write(LocalHeader(fields));
        } else if (plan_.jobs[plan_.firstJob[index]].wholeFile) {
            err = AddWholeFile(plan_.firstJob[index], fields);
        } else {
            err = AddChunkedFile(index, fields);
        }
        if (err.empty()) directory_.push_back(std::move(fields));
        return err;
    }

    std::string Finish(uint64_t& length) {
        const uint64_t directoryOffset = out_.Position();
        for (const ZipEntryFields& fields : directory_) {
            if (std::string err = out_.Write(CentralHeader(fields)); !err.empty()) return err;
        }
        // Measured before the end records are written, which are not part of the directory's size.
        const uint64_t directorySize = out_.Position() - directoryOffset;
        if (std::string err =
                out_.Write(EndRecords(directory_.size(), directoryOffset, directorySize));
            !err.empty()) {
            return err;
        }
        // Position counts buffered bytes too, so the length is already right here, but it holds
        // for the file only if the flush succeeds.
        length = out_.Position();
        return out_.Flush();
    }

  private:
    // The piece is taken before the header is written, so CRC, method and size are known and
    // nothing needs patching.
    std::string AddWholeFile(size_t job, ZipEntryFields& fields) {
        CompressedPiece piece = pool_.Take(job);
        if (!piece.error.empty()) return piece.error;
        fields.method = piece.stored ? 0 : Z_DEFLATED;
        fields.crc = piece.crc;
        fields.compressedSize = piece.size;
        if (std::string err = out_.Write(LocalHeader(fields)); !err.empty()) return err;
        return out_.Write(piece.data.get(), piece.size);
    }

    // The local header goes first with the CRC and compressed size left open, the pieces
    // follow as they come, and the header is completed at the end.
    std::string AddChunkedFile(size_t index, ZipEntryFields& fields) {
        fields.method = Z_DEFLATED;
        // Decided from the uncompressed size, since the header is written before the compressed
        // size is known and its layout cannot grow afterwards.
        fields.zip64Local = fields.size >= ZIP64_LOCAL_FROM;
        const uint64_t headerAt = out_.Position();
        if (std::string err = out_.Write(LocalHeader(fields)); !err.empty()) return err;
        // The next entry's firstJob bounds the loop; the extra element at the end of firstJob
        // makes this work for the last entry too.
        for (size_t job = plan_.firstJob[index]; job < plan_.firstJob[index + 1]; ++job) {
            CompressedPiece piece = pool_.Take(job);
            if (!piece.error.empty()) return piece.error;
            // Joins the CRC so far with that of the next piece without reading the data again. The
            // length is that of the piece's file bytes, not of its compressed bytes.
            fields.crc = static_cast<uint32_t>(
                crc32_combine(fields.crc, piece.crc, static_cast<z_off_t>(plan_.jobs[job].length)));
            fields.compressedSize += piece.size;
            if (std::string err = out_.Write(piece.data.get(), piece.size); !err.empty()) {
                return err;
            }
        }
        // A 4-byte field could not hold this size, and there is no room left to add a Zip64 one.
        if (!fields.zip64Local && fields.compressedSize >= ZIP_MARK32) {
            return fields.name + ": the compressed data reached 4 GiB without a Zip64 header";
        }
        const std::string crc = Le(fields.crc, 4);
        if (std::string err = out_.Patch(headerAt + LOCAL_CRC_AT, crc.data(), 4); !err.empty()) {
            return err;
        }
        // With a Zip64 local header the size is an 8-byte value in the extra field; otherwise it
        // is the header's own 4-byte field.
        const std::string size = Le(fields.compressedSize, fields.zip64Local ? 8 : 4);
        const uint64_t sizeAt =
            fields.zip64Local ? LocalZip64CompressedSizeAt(fields) : LOCAL_COMPRESSED_SIZE_AT;
        return out_.Patch(headerAt + sizeAt, size.data(), size.size());
    }

    const std::vector<PackEntry>& entries_;
    const JobPlan& plan_;
    CompressPool& pool_;
    ArchiveOutput out_;
    std::string path_;
    std::vector<ZipEntryFields> directory_;
};

}  // namespace

std::string ZipEntries(const std::vector<PackEntry>& entries, int fd, const std::string& path,
                       const ZipOptions& options, uint64_t& length) {
    const JobPlan plan = PlanJobs(entries);
    uint64_t bytes = 0, bytesDone = 0;
    for (const PackEntry& entry : entries) bytes += entry.size;
    // The pool refers to entries and plan, and the writer to the pool, so the order of declaration
    // matters. On an early error the pool's destructor waits for the running jobs before the plan
    // goes away.
    CompressPool pool(entries, plan, options.workers);
    ArchiveWriter writer(entries, plan, pool, fd, path);
    std::string err = writer.Start();
    for (size_t i = 0; err.empty() && i < entries.size(); ++i) {
        err = writer.Add(i);
        bytesDone += entries[i].size;
        if (options.progress != nullptr) {
            options.progress->Update(i + 1, entries.size(), bytesDone, bytes);
        }
    }
    if (err.empty()) err = writer.Finish(length);
    // Called after a failure too, so that the progress line is ended before an error text is
    // printed.
    if (options.progress != nullptr) options.progress->Finish();
    return err;
}

std::string ZipFolder(const std::string& folder, int fd, const std::string& path,
                      const ZipOptions& options, uint64_t& length) {
    std::vector<PackEntry> entries;
    // The listing is complete before the first byte is written, so a refused link or special file
    // leaves fd untouched.
    if (std::string err = ListFolder(folder, entries); !err.empty()) return err;
    return ZipEntries(entries, fd, path, options, length);
}
