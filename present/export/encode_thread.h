#pragma once
// The encoding half of the MP4 output, on a thread of its own: each frame read back on the
// export job's thread is converted, encoded and followed by its audio here while the job draws
// the next one. Frames are encoded in the order they are handed over; a few read-back buffers
// go round between the two threads, so the job waits only when the encoder is that far behind.

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "base/channel.h"
#include "base/result.h"
#include "media-ffmpeg/mp4_writer.h"
#include "present/export/direct_frame.h"
#include "present/export/export_audio.h"
#include "present/export/export_report.h"

namespace present {

class EncodeThread {
 public:
  // Frames in flight at most: one being encoded, one waiting, one being read back.
  static constexpr std::size_t kBuffers = 3;

  // Frames `width` × `height`, read back with rows `bytes_per_row` apart.
  EncodeThread(media::Mp4Writer writer, std::optional<AudioPlan> audio, std::uint64_t bytes_per_row,
               std::uint32_t width, std::uint32_t height);
  EncodeThread(const EncodeThread&) = delete;
  EncodeThread& operator=(const EncodeThread&) = delete;
  // Stops after the frame being encoded; a writer not finished is dropped unfinished.
  ~EncodeThread();

  // A buffer to read the next frame into: a spare one, or the next the encoder is done with;
  // the encoder's error once it has failed.
  base::Result<std::vector<std::uint8_t>> buffer();

  // Hands the next frame (rows `bytes_per_row` apart) to the encoder, to be followed by the
  // planned audio up to `audio_limit` sample frames; the encoder's error once it has failed
  // (on that frame or an earlier one).
  base::Status submit(std::vector<std::uint8_t> pixels, std::uint64_t audio_limit);
  // The same for a frame that needs no drawing.
  base::Status submit(DirectFrame frame, std::uint64_t audio_limit);

  // Waits until every frame handed over is encoded, then writes the remaining audio and
  // finalises the file on the caller's thread; the first error on the way.
  base::Status finish();

  // As they stand (the encoder updates them after each frame).
  AudioStats audio_stats() const;
  ExportDuration encode_time() const;
  ExportDuration audio_time() const;

 private:
  struct Frame {
    std::vector<std::uint8_t> pixels;  // read back, when `direct` is none
    std::optional<DirectFrame> direct;
    std::uint64_t audio_limit = 0;
  };
  // What the thread owns while it runs and the caller reads after it stopped.
  struct State {
    State(media::Mp4Writer w, std::optional<AudioPlan> a, std::uint64_t row_bytes, std::uint32_t wide,
          std::uint32_t high)
        : writer(std::move(w)), audio(std::move(a)), bytes_per_row(row_bytes), width(wide), height(high) {}

    media::Mp4Writer writer;
    std::optional<AudioPlan> audio;
    std::uint64_t bytes_per_row = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    I420Frame planes;  // the frames that need no drawing, assembled for the encoder
    mutable std::mutex mutex;  // guards the three below
    std::optional<std::string> error;
    AudioStats audio_stats;
    ExportDuration encode{0};
    ExportDuration audio_time{0};

    base::Status encode_frame(const Frame& frame);
    base::Status push_audio_until(std::uint64_t limit);
  };

  void stop();
  base::Error failure() const;

  std::unique_ptr<State> state_;
  base::Sender<Frame> frames_;
  base::Receiver<std::vector<std::uint8_t>> spent_;
  std::size_t buffers_made_ = 0;
  std::thread thread_;
};

}  // namespace present
