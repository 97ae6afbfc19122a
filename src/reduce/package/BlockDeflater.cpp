/*
 * Compresses the bytes pulled through fill into one raw deflate stream, one block at a time, each
 * block deflated on its own std::async thread. read() keeps up to threads_ blocks in flight,
 * starting them in input order through startBlock() and collecting them from the front of the
 * deque. The bytes therefore come out in input order. Each block is primed with the last 32 KB of
 * the block before it. The CRC and length of the uncompressed data are folded in as each block is
 * collected.
 */
#include "reduce/package/BlockDeflater.h"

#include <sched.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <stdexcept>
#include <thread>

namespace package {

namespace {

// The farthest back a deflate match can reach, so priming a block with this much of the data
// before it loses nothing to the split.
constexpr std::size_t kWindow = std::size_t{1} << 15;  // deflate's 32 KB

}  // namespace

// Both are floored: at least one block is in flight, and every block is at least one window. That
// way each full block leaves a whole 32 KB dictionary for the next.
BlockDeflater::BlockDeflater(Fill fill, int level, int threads, std::size_t blockSize)
    : fill_(std::move(fill)),
      level_(level),
      threads_(std::size_t(std::max(threads, 1))),
      blockSize_(std::max(blockSize, kWindow)) {}

BlockDeflater::~BlockDeflater() = default;  // each future waits for its block

int BlockDeflater::availableThreads() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0) {
        return std::max(CPU_COUNT(&set), 1);
    }
    // hardware_concurrency() may report 0 when it cannot tell, hence the floor of 1.
    return int(std::max(std::thread::hardware_concurrency(), 1U));
}

std::size_t BlockDeflater::read(char* data, std::size_t size) {
    while (outPos_ == out_.size()) {
        while (!inputEnded_ && inFlight_.size() < threads_) {
            startBlock();
        }
        if (inFlight_.empty()) return 0;
        // get() waits for the oldest block and rethrows what its worker threw, fill's exceptions
        // included.
        Deflated block = inFlight_.front().get();
        inFlight_.pop_front();
        // crc32_combine joins CRCs: given crc_ for the first A bytes and block.crc for the next B
        // bytes, it yields the CRC of all A+B bytes. crc_ starts at 0, the CRC of nothing.
        crc_ = std::uint32_t(crc32_combine(crc_, block.crc, z_off_t(block.length)));
        length_ += block.length;
        out_ = std::move(block.bytes);
        outPos_ = 0;
    }
    const std::size_t n = std::min(size, out_.size() - outPos_);
    std::memcpy(data, out_.data() + outPos_, n);
    outPos_ += n;
    return n;
}

// Takes the next block of input and deflates it on a thread of its own; the block that comes
// short of a whole one is the last.
void BlockDeflater::startBlock() {
    std::vector<char> input(blockSize_);
    std::size_t n = 0;
    while (n < input.size()) {
        const std::size_t got = fill_(input.data() + n, input.size() - n);
        if (got == 0) break;
        n += got;
    }
    input.resize(n);
    // When the input is an exact multiple of the block size, one more call reads 0 bytes. That
    // empty block is still deflated as the last one, to close the stream.
    inputEnded_ = n < blockSize_;
    std::string dictionary = dictionary_;
    dictionary_.assign(input.data() + (n - std::min(n, kWindow)), std::min(n, kWindow));
    inFlight_.push_back(std::async(std::launch::async, &BlockDeflater::deflateBlock,
                                   std::move(input), std::move(dictionary), level_, inputEnded_));
}

BlockDeflater::Deflated BlockDeflater::deflateBlock(std::vector<char> input, std::string dictionary,
                                                    int level, bool last) {
    z_stream z{};
    // As libzip deflates: raw, 32 KB window, the largest memory level.
    if (deflateInit2(&z, level, Z_DEFLATED, -MAX_WBITS, 9, Z_DEFAULT_STRATEGY) != Z_OK) {
        throw std::bad_alloc();
    }
    struct End {
        z_stream* z;
        ~End() { deflateEnd(z); }
    } end{&z};
    if (!dictionary.empty() &&
        deflateSetDictionary(&z, reinterpret_cast<const Bytef*>(dictionary.data()),
                             uInt(dictionary.size())) != Z_OK) {
        throw std::runtime_error("deflate refused its dictionary");
    }
    Deflated out;
    out.length = input.size();
    out.crc =
        std::uint32_t(crc32(0, reinterpret_cast<const Bytef*>(input.data()), uInt(input.size())));
    // Room for the whole block at once, with the flush's few bytes.
    out.bytes.resize(deflateBound(&z, uLong(input.size())) + 16);
    z.next_in = reinterpret_cast<Bytef*>(input.data());
    z.avail_in = uInt(input.size());
    std::size_t produced = 0;
    for (;;) {
        z.next_out = reinterpret_cast<Bytef*>(out.bytes.data() + produced);
        z.avail_out = uInt(out.bytes.size() - produced);
        // Z_SYNC_FLUSH ends a middle block on a byte boundary without the final-block mark, so the
        // next block's bytes can follow it directly. Only the last block uses Z_FINISH.
        const int rc = deflate(&z, last ? Z_FINISH : Z_SYNC_FLUSH);
        produced = out.bytes.size() - z.avail_out;
        // With a sync flush, room left over once all input is taken means the flush is complete.
        if (rc == Z_STREAM_END || (!last && rc == Z_OK && z.avail_in == 0 && z.avail_out > 0)) {
            break;
        }
        if (rc != Z_OK && rc != Z_BUF_ERROR) {
            throw std::runtime_error("deflate failed");
        }
        // Z_OK or Z_BUF_ERROR with the flush unfinished means the output ran out of room. The
        // buffer is doubled and deflate goes on from produced, keeping the bytes already written.
        out.bytes.resize(out.bytes.size() * 2);
    }
    out.bytes.resize(produced);
    return out;
}

}  // namespace package
