#include "reduce/package/ChunkPipe.h"

#include <algorithm>
#include <cstring>

namespace package {

ChunkPipe::ChunkPipe(Fill fill, std::size_t chunkSize, int chunks)
    : fill_(std::move(fill)), chunks_(std::size_t(std::max(chunks, 2))) {
    for (Chunk& c : chunks_) {
        c.bytes.resize(chunkSize);
    }
    maker_ = std::jthread([this](std::stop_token stop) { make(stop); });
}

ChunkPipe::~ChunkPipe() {
    maker_.request_stop();
    changed_.notify_all();
    // maker_ joins as it goes, before the buffers it writes to.
}

void ChunkPipe::make(std::stop_token stop) {
    try {
        for (;;) {
            Chunk* chunk = nullptr;
            {
                std::unique_lock lock(mutex_);
                // The reader holds the chunk at taken_ while it reads it: one less to fill.
                if (!changed_.wait(lock, stop, [&] { return made_ - taken_ < chunks_.size(); })) {
                    return;  // the reader is gone
                }
                chunk = &chunks_[made_ % chunks_.size()];
            }
            // Outside the lock: the reader does not look at a chunk before it is counted made.
            chunk->size = fill_(chunk->bytes.data(), chunk->bytes.size());
            const std::lock_guard lock(mutex_);
            if (chunk->size == 0) {
                ended_ = true;
            } else {
                ++made_;
            }
            changed_.notify_all();
            if (ended_) return;
        }
    } catch (...) {
        const std::lock_guard lock(mutex_);
        error_ = std::current_exception();
        changed_.notify_all();
    }
}

std::size_t ChunkPipe::read(char* data, std::size_t size) {
    std::size_t n = 0;
    while (n < size) {
        if (reading_ && offset_ < reading_->size) {
            const std::size_t k = std::min(size - n, reading_->size - offset_);
            std::memcpy(data + n, reading_->bytes.data() + offset_, k);
            offset_ += k;
            n += k;
            continue;
        }
        std::unique_lock lock(mutex_);
        if (reading_) {
            reading_ = nullptr;
            ++taken_;
            changed_.notify_all();
        }
        // A short read is fine, but one that has something need not wait for more.
        if (n > 0 && made_ == taken_) break;
        changed_.wait(lock, [&] { return made_ > taken_ || ended_ || error_; });
        if (made_ > taken_) {
            reading_ = &chunks_[taken_ % chunks_.size()];
            offset_ = 0;
        } else if (error_) {
            std::rethrow_exception(error_);
        } else {
            break;  // the end
        }
    }
    return n;
}

}  // namespace package
