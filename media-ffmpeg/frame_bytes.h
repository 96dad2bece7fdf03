#pragma once
// The byte blocks that hold decoded pictures, and a pool that keeps them for reuse.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <vector>

namespace media {

class FrameBytesPool;

// A block of bytes allocated without zero-filling: every byte is written by the copy
// that fills it. A block taken from a pool goes back to it when released.
class FrameBytes {
 public:
  FrameBytes() = default;
  explicit FrameBytes(size_t size) : data_(new uint8_t[size]), size_(size) {}

  uint8_t* data() { return data_.get(); }
  const uint8_t* data() const { return data_.get(); }
  size_t size() const { return size_; }
  std::span<const uint8_t> span() const { return {data_.get(), size_}; }

 private:
  friend class FrameBytesPool;
  struct Release {
    std::shared_ptr<FrameBytesPool> pool;  // none: the block is freed
    void operator()(uint8_t* block) const;
  };
  FrameBytes(uint8_t* block, size_t size, std::shared_ptr<FrameBytesPool> pool)
      : data_(block, Release{std::move(pool)}), size_(size) {}

  std::unique_ptr<uint8_t[], Release> data_;
  size_t size_ = 0;
};

// Blocks of one size kept for reuse, so that a stream of large pictures does not map fresh
// memory for each one and fault every page of it in again. A block comes back from
// whichever thread releases it; the pool lives as long as any of its blocks.
class FrameBytesPool : public std::enable_shared_from_this<FrameBytesPool> {
 public:
  // Keeps at most max_free released blocks; more are freed.
  static std::shared_ptr<FrameBytesPool> create(size_t block_size, size_t max_free);

  // A released block, else a new one.
  FrameBytes take();
  size_t block_size() const { return block_size_; }
  size_t free_blocks() const;

 private:
  friend struct FrameBytes::Release;
  FrameBytesPool(size_t block_size, size_t max_free) : block_size_(block_size), max_free_(max_free) {}
  void give_back(uint8_t* block);

  const size_t block_size_;
  const size_t max_free_;
  mutable std::mutex mutex_;
  std::vector<std::unique_ptr<uint8_t[]>> free_;
};

}  // namespace media
