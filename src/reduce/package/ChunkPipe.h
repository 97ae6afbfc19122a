#pragma once

#include <condition_variable>
#include <cstddef>
#include <exception>
#include <functional>
#include <mutex>
#include <stop_token>
#include <thread>
#include <vector>

namespace package {

// Bytes made on a thread of their own while the caller reads them, so that making and using
// them run on two cores. They pass through a fixed number of buffers: the maker runs at most
// that far ahead, and memory stays bounded whatever the size. What the maker throws comes out
// of read() after the bytes made before it. Destroying the pipe stops the maker at its next
// buffer and waits for it, however far the reading got.
class ChunkPipe {
  public:
    // Fills up to size bytes of data, 0 at the end; called on the pipe's thread only.
    using Fill = std::function<std::size_t(char* data, std::size_t size)>;

    static constexpr std::size_t kChunkSize = std::size_t{1} << 20;
    static constexpr int kChunks = 4;

    explicit ChunkPipe(Fill fill, std::size_t chunkSize = kChunkSize, int chunks = kChunks);
    ~ChunkPipe();
    ChunkPipe(const ChunkPipe&) = delete;
    ChunkPipe& operator=(const ChunkPipe&) = delete;

    // Fills up to size bytes; 0 at the end. Rethrows what the maker threw.
    std::size_t read(char* data, std::size_t size);

  private:
    struct Chunk {
        std::vector<char> bytes;
        std::size_t size = 0;
    };
    void make(std::stop_token stop);

    Fill fill_;
    std::vector<Chunk> chunks_;

    std::mutex mutex_;
    std::condition_variable_any changed_;
    // Chunks made and chunks given back, counted from the start: chunk k is chunks_[k % size].
    std::size_t made_ = 0;
    std::size_t taken_ = 0;
    bool ended_ = false;
    std::exception_ptr error_;

    // The reader's own: the chunk it is reading (the one at taken_) and how far it got.
    const Chunk* reading_ = nullptr;
    std::size_t offset_ = 0;

    std::jthread maker_;  // last: started once all of the above is in place, stopped first
};

}  // namespace package
