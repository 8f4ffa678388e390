#include "installer/engine/deflate_stream.h"

#include <algorithm>
#include <cstring>

#include "base/file_io.h"
#include "installer/engine/huffman_table.h"
#include "installer/engine/ordered_writer.h"

namespace {

using huffman::BuildTable;
using huffman::END_OF_BLOCK;
using huffman::EXCEPTIONAL;
using huffman::INVALID;
using huffman::LITERAL;
using huffman::Lookup;
using huffman::Symbol;
using huffman::TotalBits;
using huffman::Value;
using huffman::ValueWithExtra;

constexpr size_t HISTORY = 32768;  // how far back a match may reach
// Room behind a full chunk: a few literals and one longest match, copied 8 bytes at a time
// and at least 24, or 32 at a time for a run of one byte.
constexpr size_t SLACK = 512;
constexpr size_t INPUT_CHUNK = 256 * 1024;
// The working memory holds the input buffer, then two buffers of history, chunk and slack.
constexpr size_t BUFFER = (DeflateStream::WORKING_MEMORY - INPUT_CHUNK) / 2;
constexpr size_t CHUNK = BUFFER - HISTORY - SLACK;
static_assert(CHUNK >= 4 * HISTORY);
// Bytes kept in front of the unread input when it is refilled: the bit buffer may still
// hold them, and a stored block gives them back.
constexpr size_t KEEP_BEHIND = 8;
// Input that must be at hand before a block header (the longest is about 300 bytes) and
// before each symbol.
constexpr size_t HEADER_MARGIN = 1024;
constexpr size_t SYMBOL_MARGIN = 32;

constexpr unsigned LITLEN_BITS = 11;
constexpr unsigned DIST_BITS = 8;
constexpr unsigned CODELEN_BITS = 7;

constexpr size_t LITLEN_TABLE_SIZE = huffman::TableSize(LITLEN_BITS, 288);
constexpr size_t DIST_TABLE_SIZE = huffman::TableSize(DIST_BITS, 32);
constexpr size_t CODELEN_TABLE_SIZE = 1u << CODELEN_BITS;  // code-length codes are 7 bits at most

constexpr uint16_t LENGTH_BASE[29] = {3,  4,  5,  6,   7,   8,   9,   10,  11, 13,
                                      15, 17, 19, 23,  27,  31,  35,  43,  51, 59,
                                      67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr uint8_t LENGTH_EXTRA[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                      2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr uint16_t DIST_BASE[30] = {1,    2,    3,    4,    5,    7,    9,    13,    17,    25,
                                    33,   49,   65,   97,   129,  193,  257,  385,   513,   769,
                                    1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr uint8_t DIST_EXTRA[30] = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                    6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
constexpr uint8_t CODELEN_ORDER[19] = {16, 17, 18, 0, 8,  7, 9,  6, 10, 5,
                                       11, 4,  12, 3, 13, 2, 14, 1, 15};

uint32_t LitLenSymbol(unsigned s) {
    if (s < 256) return Symbol(LITERAL, s);
    if (s == 256) return Symbol(END_OF_BLOCK, 0);
    if (s < 286) return Symbol(0, LENGTH_BASE[s - 257], LENGTH_EXTRA[s - 257]);
    return Symbol(INVALID, 0);
}
uint32_t DistSymbol(unsigned s) {
    return s < 30 ? Symbol(0, DIST_BASE[s], DIST_EXTRA[s]) : Symbol(INVALID, 0);
}
uint32_t PlainSymbol(unsigned s) { return Symbol(LITERAL, s); }

inline uint64_t Load64(const uint8_t* p) {
    uint64_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

}  // namespace

class DeflateStream::Decoder {
  public:
    Decoder(DeflateStream& owner, uint8_t* input, int inFd, const std::string& inPath,
            uint64_t packedOffset, uint64_t packedSize, ChunkWriter& writer, uint64_t expectedSize)
        : owner_(owner),
          input_(input),
          inFd_(inFd),
          inPath_(inPath),
          nextRead_(packedOffset),
          unread_(packedSize),
          writer_(writer),
          expected_(expectedSize) {}

    Result Run();

  private:
    enum class Status { OK, CORRUPT, TOO_LONG, IO };

    bool RefillInput();
    void SlowRefill(unsigned want) {
        while (bitCount_ < want) {
            if (in_ < inEnd_) {
                bits_ |= static_cast<uint64_t>(*in_++) << bitCount_;
            } else {
                ++overrun_;
            }
            bitCount_ += 8;
        }
    }
    void Refill() {
        if (inEnd_ - in_ >= 8) {
            bits_ |= Load64(in_) << bitCount_;
            in_ += 7 - (bitCount_ >> 3);
            bitCount_ |= 56;
        } else {
            SlowRefill(56);
        }
    }
    uint32_t Take(unsigned n) {
        if (bitCount_ < n) SlowRefill(n);
        const uint32_t v = static_cast<uint32_t>(bits_ & ((uint64_t{1} << n) - 1));
        bits_ >>= n;
        bitCount_ -= n;
        return v;
    }
    bool Overran() const { return overrun_ * 8 > bitCount_; }
    Status Flush();
    Status StoredBlock();
    Status ReadDynamicTables();
    void UseFixedTables();
    Status RefillCarefully();
    Status HuffmanBlock();
    Status DecodeBlocks();

    DeflateStream& owner_;
    uint8_t* const input_;  // INPUT_CHUNK bytes
    int inFd_;
    const std::string& inPath_;
    uint64_t nextRead_;
    uint64_t unread_;
    ChunkWriter& writer_;
    uint64_t expected_;
    std::string ioError_;

    const uint8_t* in_ = nullptr;
    const uint8_t* inEnd_ = nullptr;
    uint64_t bits_ = 0;
    unsigned bitCount_ = 0;
    uint64_t overrun_ = 0;

    uint8_t* chunk_ = nullptr;  // start of the current chunk
    uint8_t* out_ = nullptr;
    uint8_t* lowest_ = nullptr;  // the furthest back a match may reach
    uint64_t produced_ = 0;      // in chunks handed over
};

bool DeflateStream::Decoder::RefillInput() {
    const size_t behind = std::min<size_t>(KEEP_BEHIND, static_cast<size_t>(in_ - input_));
    const size_t keep = static_cast<size_t>(inEnd_ - in_) + behind;
    std::memmove(input_, in_ - behind, keep);
    const size_t want = static_cast<size_t>(std::min<uint64_t>(INPUT_CHUNK - keep, unread_));
    size_t got = 0;
    std::string err =
        PreadFull(inFd_, input_ + keep, want, static_cast<off_t>(nextRead_), &got, inPath_);
    if (!err.empty()) {
        ioError_ = std::move(err);
        return false;
    }
    if (got != want) {
        ioError_ = "the archive ends inside its data (truncated archive)";
        return false;
    }
    nextRead_ += got;
    unread_ -= got;
    in_ = input_ + behind;
    inEnd_ = input_ + keep + got;
    return true;
}

DeflateStream::Decoder::Status DeflateStream::Decoder::Flush() {
    produced_ += static_cast<uint64_t>(out_ - chunk_);
    if (produced_ > expected_) return Status::TOO_LONG;
    uint8_t* next = writer_.Swap(out_);
    if (next == nullptr) return Status::IO;
    chunk_ = out_ = next;
    lowest_ = chunk_ - HISTORY;
    return Status::OK;
}

DeflateStream::Decoder::Status DeflateStream::Decoder::StoredBlock() {
    Take(bitCount_ & 7);
    const uint32_t len = Take(16);
    const uint32_t nlen = Take(16);
    if (Overran() || (len ^ 0xffff) != nlen) return Status::CORRUPT;
    // Give back the whole bytes still in the bit buffer (not the zeros read past the end):
    // the data follows them.
    in_ -= (bitCount_ >> 3) - overrun_;
    overrun_ = 0;
    bits_ = 0;
    bitCount_ = 0;
    for (uint32_t left = len; left > 0;) {
        if (in_ == inEnd_) {
            if (unread_ == 0) return Status::CORRUPT;
            if (!RefillInput()) return Status::IO;
        }
        if (out_ >= chunk_ + CHUNK) {
            const Status st = Flush();
            if (st != Status::OK) return st;
        }
        const size_t n = std::min<size_t>(
            {left, static_cast<size_t>(inEnd_ - in_), static_cast<size_t>(chunk_ + CHUNK - out_)});
        std::memcpy(out_, in_, n);
        in_ += n;
        out_ += n;
        left -= static_cast<uint32_t>(n);
    }
    return Status::OK;
}

void DeflateStream::Decoder::UseFixedTables() {
    uint8_t lens[288 + 32];
    std::memset(lens, 8, 144);
    std::memset(lens + 144, 9, 112);
    std::memset(lens + 256, 7, 24);
    std::memset(lens + 280, 8, 8);
    std::memset(lens + 288, 5, 32);
    BuildTable(lens, 288, LITLEN_BITS, LitLenSymbol, owner_.litTable_.data());
    BuildTable(lens + 288, 32, DIST_BITS, DistSymbol, owner_.distTable_.data());
}

DeflateStream::Decoder::Status DeflateStream::Decoder::ReadDynamicTables() {
    const unsigned nlit = Take(5) + 257;
    const unsigned ndist = Take(5) + 1;
    const unsigned ncode = Take(4) + 4;
    if (nlit > 286 || ndist > 30) return Status::CORRUPT;
    uint8_t codeLens[19] = {};
    for (unsigned i = 0; i < ncode; ++i) codeLens[CODELEN_ORDER[i]] = static_cast<uint8_t>(Take(3));
    uint32_t* codeTable = owner_.codeLenTable_.data();
    if (!BuildTable(codeLens, 19, CODELEN_BITS, PlainSymbol, codeTable)) return Status::CORRUPT;

    uint8_t lens[286 + 30] = {};
    for (unsigned i = 0; i < nlit + ndist;) {
        if (bitCount_ < 16) SlowRefill(16);
        const uint32_t e = codeTable[bits_ & ((1u << CODELEN_BITS) - 1)];
        if (e & INVALID) return Status::CORRUPT;
        Take(TotalBits(e));
        const unsigned sym = Value(e);
        unsigned repeat = 0;
        uint8_t value = 0;
        if (sym < 16) {
            lens[i++] = static_cast<uint8_t>(sym);
            continue;
        } else if (sym == 16) {
            if (i == 0) return Status::CORRUPT;
            value = lens[i - 1];
            repeat = 3 + Take(2);
        } else if (sym == 17) {
            repeat = 3 + Take(3);
        } else {
            repeat = 11 + Take(7);
        }
        if (i + repeat > nlit + ndist) return Status::CORRUPT;
        std::memset(lens + i, value, repeat);
        i += repeat;
    }
    if (Overran() || lens[256] == 0) return Status::CORRUPT;
    if (!BuildTable(lens, nlit, LITLEN_BITS, LitLenSymbol, owner_.litTable_.data()) ||
        !BuildTable(lens + nlit, ndist, DIST_BITS, DistSymbol, owner_.distTable_.data())) {
        return Status::CORRUPT;
    }
    return Status::OK;
}

// Near the end of the input read so far, or of the chunk: reads on, hands a full chunk
// over, and refills the bit buffer a byte at a time where the input ends.
DeflateStream::Decoder::Status DeflateStream::Decoder::RefillCarefully() {
    if (static_cast<size_t>(inEnd_ - in_) < SYMBOL_MARGIN) {
        if (unread_ > 0) {
            if (!RefillInput()) return Status::IO;
        } else if (Overran()) {
            return Status::CORRUPT;
        }
    }
    if (out_ >= chunk_ + CHUNK) {
        const Status st = Flush();
        if (st != Status::OK) return st;
    }
    Refill();
    return Status::OK;
}

// The hot loop: decodes one block's literals and matches until its end-of-block code. The
// match copy stays inline here: as a function of its own, even an inlined one, it changes
// how the compiler keeps the loop's state in registers, and it measured a few per cent slower.
DeflateStream::Decoder::Status DeflateStream::Decoder::HuffmanBlock() {
    const uint32_t* lit = owner_.litTable_.data();
    const uint32_t* dist = owner_.distTable_.data();
    // The hot state is kept in locals: a byte stored through the output pointer may, for
    // all the compiler knows, change any member, which would send every member back to
    // memory after each byte.
    uint64_t bits = 0;
    unsigned count = 0;
    const uint8_t* in = nullptr;
    const uint8_t* inSafe = nullptr;  // below it, a symbol's bits can be loaded at once
    uint8_t* out = nullptr;
    uint8_t* outEnd = nullptr;
    const uint8_t* lowest = nullptr;
    const auto load = [&] {
        bits = bits_;
        count = bitCount_;
        in = in_;
        inSafe = inEnd_ - std::min<size_t>(SYMBOL_MARGIN, static_cast<size_t>(inEnd_ - in_));
        out = out_;
        outEnd = chunk_ + CHUNK;
        lowest = lowest_;
    };
    const auto store = [&] {
        bits_ = bits;
        bitCount_ = count;
        in_ = in;
        out_ = out;
    };
    const auto consume = [&](unsigned n) {
        bits >>= n;
        count -= n;
    };
    // At least 56 bits at hand, and room for a match in the chunk. Refilling only adds bits
    // above the ones at hand, so an entry looked up before stays valid.
    const auto refill = [&]() __attribute__((always_inline))->Status {
        if (in < inSafe && out < outEnd) [[likely]] {
            bits |= Load64(in) << count;
            in += 7 - (count >> 3);
            count |= 56;
            return Status::OK;
        }
        store();
        const Status st = RefillCarefully();
        load();
        return st;
    };
    const auto literal = [&](uint32_t e) {
        consume(TotalBits(e));
        *out++ = static_cast<uint8_t>(e >> 16);
    };

    load();
    Status st = refill();
    if (st != Status::OK) return st;
    uint32_t e = Lookup(lit, bits, LITLEN_BITS);
    for (;;) {
        if (e & LITERAL) {
            // Up to three literals from one refill (15 bits each at most).
            literal(e);
            e = Lookup(lit, bits, LITLEN_BITS);
            if (e & LITERAL) {
                literal(e);
                e = Lookup(lit, bits, LITLEN_BITS);
                if (e & LITERAL) {
                    literal(e);
                    e = Lookup(lit, bits, LITLEN_BITS);
                }
            }
            if ((st = refill()) != Status::OK) return st;
            if (e & LITERAL) continue;
        }
        if (e & EXCEPTIONAL) [[unlikely]] {
            store();
            if (!(e & END_OF_BLOCK)) return Status::CORRUPT;
            bits_ >>= TotalBits(e);
            bitCount_ -= TotalBits(e);
            return Status::OK;
        }
        // A match: its length, then its distance (48 bits at most together).
        const size_t length = ValueWithExtra(e, bits);
        consume(TotalBits(e));
        const uint32_t d = Lookup(dist, bits, DIST_BITS);
        const size_t distance = ValueWithExtra(d, bits);
        consume(TotalBits(d));
        if ((d & EXCEPTIONAL) || distance > static_cast<size_t>(out - lowest)) [[unlikely]] {
            store();
            return Status::CORRUPT;
        }

        const uint8_t* from = out - distance;
        uint8_t* end = out + length;
        if (distance >= 8) {
            // Most matches are short: three words without a test, the rest in a loop. What
            // is written past the match's end is overwritten later (the chunk has slack).
            uint8_t* to = out;
            std::memcpy(to, from, 8);
            std::memcpy(to + 8, from + 8, 8);
            std::memcpy(to + 16, from + 16, 8);
            to += 24;
            from += 24;
            while (to < end) {
                std::memcpy(to, from, 8);
                to += 8;
                from += 8;
            }
        } else if (distance == 1) {
            // A run of one byte, a word at a time: inline, as runs are frequent and short.
            const uint64_t run = uint64_t{*from} * 0x0101010101010101u;
            for (uint8_t* to = out; to < end; to += 32) {
                std::memcpy(to, &run, 8);
                std::memcpy(to + 8, &run, 8);
                std::memcpy(to + 16, &run, 8);
                std::memcpy(to + 24, &run, 8);
            }
        } else {
            for (uint8_t* to = out; to < end;) *to++ = *from++;
        }
        out = end;
        if ((st = refill()) != Status::OK) return st;
        e = Lookup(lit, bits, LITLEN_BITS);
    }
}

// Decodes block after block up to the last one, or the first fault.
DeflateStream::Decoder::Status DeflateStream::Decoder::DecodeBlocks() {
    in_ = inEnd_ = input_;
    chunk_ = out_ = writer_.Start();
    lowest_ = chunk_;
    Status st = Status::OK;
    for (bool last = false; !last && st == Status::OK;) {
        if (static_cast<size_t>(inEnd_ - in_) < HEADER_MARGIN && unread_ > 0 && !RefillInput()) {
            return Status::IO;
        }
        last = Take(1) != 0;
        switch (Take(2)) {
            case 0:
                st = StoredBlock();
                break;
            case 1:
                UseFixedTables();
                st = HuffmanBlock();
                break;
            case 2:
                st = ReadDynamicTables();
                if (st == Status::OK) st = HuffmanBlock();
                break;
            default:
                st = Status::CORRUPT;
        }
        if (st == Status::OK && Overran()) st = Status::CORRUPT;
    }
    return st;
}

DeflateStream::Result DeflateStream::Decoder::Run() {
    Status st = DecodeBlocks();
    Result result;
    const uint64_t total = produced_ + static_cast<uint64_t>(out_ - chunk_);
    if (st == Status::OK && total > expected_) st = Status::TOO_LONG;
    std::string writeError = writer_.Finish(out_, &result.crc);
    result.produced = total;
    switch (st) {
        case Status::OK:
            result.error = writeError;
            break;
        case Status::CORRUPT:
            result.corrupt = true;
            break;
        case Status::TOO_LONG:
            result.tooLong = true;
            break;
        case Status::IO:
            result.readFailed = !ioError_.empty();
            result.error = result.readFailed ? ioError_ : writeError;
            break;
    }
    return result;
}

DeflateStream::DeflateStream()
    : litTable_(LITLEN_TABLE_SIZE),
      distTable_(DIST_TABLE_SIZE),
      codeLenTable_(CODELEN_TABLE_SIZE) {}

DeflateStream::~DeflateStream() = default;

DeflateStream::Result DeflateStream::Run(int inFd, const std::string& inPath, uint64_t packedOffset,
                                         uint64_t packedSize, int outFd, const std::string& outPath,
                                         uint64_t expectedSize, std::span<uint8_t> memory) {
    memory = WorkingMemory(memory, WORKING_MEMORY, &ownMemory_);
    ChunkWriter writer(outFd, outPath, memory.subspan(INPUT_CHUNK, 2 * BUFFER), HISTORY);
    Decoder decoder(*this, memory.data(), inFd, inPath, packedOffset, packedSize, writer,
                    expectedSize);
    return decoder.Run();
}
