#pragma once
// Files made of numbers for the decoding window: frame k of a fake file holds tag + step x k
// in every channel, so a buffered sample tells which file and which frame it came from.

#include <cmath>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "audio/chunk_source.h"

namespace audio::test {

struct FakeFile {
  float tag = 0;              // added to the frame index
  std::size_t frames = 0;     // length of its sound
  std::size_t chunk = 128;    // frames a chunk
  bool opens = true;          // false: opening fails with "cannot open"
  long fail_after_chunks = -1;  // >= 0: that many chunks, then an error
  float step = 1;             // 0: the same value all along
};

struct OpenCall {
  std::string path;
  double position = 0;
};

// A library of fake files by path; it records every open.
class FakeFiles {
 public:
  void add(const std::string& path, FakeFile file) { files_[path] = file; }

  OpenReader opener() {
    return [this](const std::filesystem::path& path, double rate, std::uint16_t channels,
                  double position) -> base::Result<std::unique_ptr<AudioChunkSource>> {
      {
        std::lock_guard lock(mutex_);
        opens_.push_back({path.string(), position});
      }
      const auto it = files_.find(path.string());
      if (it == files_.end() || !it->second.opens) return base::make_error("cannot open " + path.string());
      const auto first = static_cast<std::size_t>(std::llround(position * rate));
      return std::unique_ptr<AudioChunkSource>(std::make_unique<Reader>(it->second, channels, first));
    };
  }

  std::vector<OpenCall> opens() const {
    std::lock_guard lock(mutex_);
    return opens_;
  }

 private:
  class Reader final : public AudioChunkSource {
   public:
    Reader(FakeFile file, std::uint16_t channels, std::size_t next) : file_(file), channels_(channels), next_(next) {}
    base::Result<std::optional<std::vector<float>>> next_chunk() override {
      if (file_.fail_after_chunks >= 0 && chunks_ == file_.fail_after_chunks) return base::make_error("bad packet");
      ++chunks_;
      if (next_ >= file_.frames) return std::optional<std::vector<float>>{};
      const std::size_t count = std::min(file_.chunk, file_.frames - next_);
      std::vector<float> samples;
      for (std::size_t k = 0; k < count; ++k, ++next_) samples.insert(samples.end(), channels_, file_.tag + file_.step * float(next_));
      return std::optional<std::vector<float>>(std::move(samples));
    }

   private:
    FakeFile file_;
    std::uint16_t channels_;
    std::size_t next_;
    long chunks_ = 0;
  };

  std::map<std::string, FakeFile> files_;
  mutable std::mutex mutex_;
  std::vector<OpenCall> opens_;
};

}  // namespace audio::test
