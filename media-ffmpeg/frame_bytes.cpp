/*
 * Implements the pooled byte blocks. A pool hands out blocks whose deleter holds a shared
 * reference to the pool, so the pool outlives every block it has issued. On release a block goes
 * back to its pool, or is freed when it has none or the free list is full. The free list is
 * guarded by one mutex, and blocks may be released from any thread.
 */
#include "media-ffmpeg/frame_bytes.h"

namespace media {

void FrameBytes::Release::operator()(uint8_t* block) const {
  if (pool) {
    pool->give_back(block);
  } else {
    delete[] block;
  }
}

std::shared_ptr<FrameBytesPool> FrameBytesPool::create(size_t block_size, size_t max_free) {
  return std::shared_ptr<FrameBytesPool>(new FrameBytesPool(block_size, max_free));
}

FrameBytes FrameBytesPool::take() {
  std::unique_ptr<uint8_t[]> block;
  {
    std::lock_guard lock(mutex_);
    if (!free_.empty()) {
      block = std::move(free_.back());
      free_.pop_back();
    }
  }
  // A new block is allocated outside the lock, so a slow allocation does not hold up other
  // threads.
  if (!block) block.reset(new uint8_t[block_size_]);
  return FrameBytes(block.release(), block_size_, shared_from_this());
}

size_t FrameBytesPool::free_blocks() const {
  std::lock_guard lock(mutex_);
  return free_.size();
}

void FrameBytesPool::give_back(uint8_t* block) {
  std::unique_ptr<uint8_t[]> owned(block);
  std::lock_guard lock(mutex_);
  // When max_free_ blocks are already kept, owned frees the block as it leaves scope. That happens
  // after the lock guard, declared later, has unlocked.
  if (free_.size() < max_free_) free_.push_back(std::move(owned));
}

}  // namespace media
