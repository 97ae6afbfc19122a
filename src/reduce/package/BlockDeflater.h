#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <future>
#include <string>
#include <vector>

namespace package {

// Deflates a stream in blocks on as many threads as the process may use, into one raw deflate
// stream: each block is compressed on its own, primed with the 32 KB before it, and ends on a
// byte boundary, so that the blocks put together inflate to the whole. That costs a few bytes
// a block. Only as many blocks as there are threads are taken ahead, so memory stays bounded
// whatever the size. Destroying it waits for the blocks in flight (a fraction of a second).
class BlockDeflater {
  public:
    // Fills up to size bytes of the data to deflate; 0 at the end.
    using Fill = std::function<std::size_t(char* data, std::size_t size)>;

    static constexpr std::size_t kBlockSize = std::size_t{1} << 20;

    BlockDeflater(Fill fill, int level, int threads = availableThreads(),
                  std::size_t blockSize = kBlockSize);
    ~BlockDeflater();
    BlockDeflater(const BlockDeflater&) = delete;
    BlockDeflater& operator=(const BlockDeflater&) = delete;

    // Fills up to size bytes of the deflated stream; 0 at the end. Rethrows what fill threw.
    std::size_t read(char* data, std::size_t size);

    // Of the data deflated so far (all of it once read() gave 0): its CRC-32 and length.
    std::uint32_t crc() const { return crc_; }
    std::uint64_t length() const { return length_; }

    // The cores this process may run on.
    static int availableThreads();

  private:
    struct Deflated {
        std::string bytes;
        std::uint32_t crc = 0;
        std::size_t length = 0;
    };
    static Deflated deflateBlock(std::vector<char> input, std::string dictionary, int level,
                                 bool last);
    void startBlock();

    Fill fill_;
    int level_;
    std::size_t threads_;
    std::size_t blockSize_;
    bool inputEnded_ = false;
    std::string dictionary_;  // the last 32 KB of the block started last
    std::deque<std::future<Deflated>> inFlight_;
    std::string out_;
    std::size_t outPos_ = 0;
    std::uint32_t crc_ = 0;
    std::uint64_t length_ = 0;
};

}  // namespace package
