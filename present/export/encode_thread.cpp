/*
 * Runs the MP4 writer on a worker thread fed by the export job. Each handed-over frame crosses the
 * frames channel and is encoded, assembled into I420 planes when it needs no drawing or else
 * written from its read-back pixels. The planned audio up to its sample limit follows it, and
 * read-back buffers come back over the spent channel for reuse. Until the worker is joined, only
 * it touches the writer and audio plan, while timings, audio statistics and the first error sit in
 * State behind its mutex. finish must come last: it closes the channel, joins, writes the
 * remaining audio and finalises the file on the caller's thread.
 */
#include "present/export/encode_thread.h"

#include <chrono>
#include <exception>
#include <limits>
#include <string>

#include "base/log.h"
#include "base/thread_failure.h"
#include "base/thread_name.h"

namespace present {
namespace {

using Clock = std::chrono::steady_clock;

ExportDuration encode_time_since(Clock::time_point start) {
  return std::chrono::duration_cast<ExportDuration>(Clock::now() - start);
}

constexpr const char* kThreadName = "export-encode";

}  // namespace

base::Status EncodeThread::State::push_audio_until(std::uint64_t limit) {
  if (!audio) return {};
  // Stops once the plan has handed out `limit` frames or is finished. Each pump gives up to a
  // whole chunk, so the audio may run past the limit by less than one chunk.
  while (audio->pcm_frames() < limit && !audio->finished()) {
    auto chunk = audio->pump();
    if (!chunk) return std::move(chunk).take_error();
    if (!*chunk) break;
    auto written = writer.write_audio((*chunk)->samples);
    if (!written) return base::make_error(written.error().display());
  }
  return {};
}

base::Status EncodeThread::State::encode_frame(const Frame& frame) {
  // Timing and writing happen outside the lock, which is taken only to publish the totals, so the
  // caller's reads never wait on encoding.
  const auto encode_start = Clock::now();
  media::WriterStatus written;
  if (frame.direct) {
    planes.assemble(*frame.direct, width, height);
    written = writer.write_yuv420_frame(planes.planes());
  } else {
    written = writer.write_video_frame(frame.pixels, bytes_per_row);
  }
  const ExportDuration encoded = encode_time_since(encode_start);
  const auto audio_start = Clock::now();
  // Audio follows only a frame that was written; on a write error the video error is returned
  // below instead.
  base::Status pushed = written ? push_audio_until(frame.audio_limit) : base::Status{};
  const ExportDuration pumped = encode_time_since(audio_start);

  std::lock_guard lock(mutex);
  encode += encoded;
  audio_time += pumped;
  if (audio) audio_stats = audio->stats();
  if (!written) return base::make_error(written.error().display());
  return pushed;
}

EncodeThread::EncodeThread(media::Mp4Writer writer, std::optional<AudioPlan> audio, std::uint64_t bytes_per_row,
                           std::uint32_t width, std::uint32_t height)
    : state_(std::make_unique<State>(std::move(writer), std::move(audio), bytes_per_row, width, height)) {
  // Published before the thread starts, so audio_stats gives real figures before the first frame.
  if (state_->audio) state_->audio_stats = state_->audio->stats();
  auto [frames_tx, frames_rx] = base::make_channel<Frame>(1);
  auto [spent_tx, spent_rx] = base::make_channel<std::vector<std::uint8_t>>();
  frames_ = std::move(frames_tx);
  spent_ = std::move(spent_rx);
  // The raw State pointer stays valid because State lives on the heap and the destructor joins the
  // thread before state_ is destroyed.
  thread_ = std::thread([state = state_.get(), frames = std::move(frames_rx), spent = std::move(spent_tx)]() mutable {
    base::name_current_thread(kThreadName);
    try {
      while (std::optional<Frame> frame = frames.recv()) {
        if (base::Status encoded = state->encode_frame(*frame); !encoded) {
          std::lock_guard lock(state->mutex);
          state->error = encoded.error();
          return;  // dropping the channels tells the job
        }
        // Only read-back buffers go back; a direct frame carries none.
        if (!frame->direct) spent.send(std::move(frame->pixels));
      }
    } catch (const std::exception& e) {
      base::log("export", "{} failed: {}", kThreadName, e.what());
      base::report_thread_failure(kThreadName, e.what());
      std::lock_guard lock(state->mutex);
      state->error = std::string("export: the encoder failed: ") + e.what();
    } catch (...) {
      base::report_thread_failure(kThreadName, "unknown exception");
      std::lock_guard lock(state->mutex);
      state->error = "export: the encoder failed";
    }
  });
}

EncodeThread::~EncodeThread() { stop(); }

void EncodeThread::stop() {
  frames_.reset();  // the thread ends once the frames handed over are done
  if (thread_.joinable()) thread_.join();
}

base::Error EncodeThread::failure() const {
  std::lock_guard lock(state_->mutex);
  return base::make_error(state_->error.value_or("export: the encoder stopped"));
}

base::Result<std::vector<std::uint8_t>> EncodeThread::buffer() {
  // Order: a returned buffer first, then up to kBuffers new empty ones, and only then a wait. With
  // nothing returned, the first three calls allocate and the fourth waits on the spent channel; a
  // closed channel means the thread has stopped.
  if (std::optional<std::vector<std::uint8_t>> spare = spent_.try_recv()) return std::move(*spare);
  if (buffers_made_ < kBuffers) {
    ++buffers_made_;
    return std::vector<std::uint8_t>{};
  }
  if (std::optional<std::vector<std::uint8_t>> spent = spent_.recv()) return std::move(*spent);
  return failure();
}

base::Status EncodeThread::submit(std::vector<std::uint8_t> pixels, std::uint64_t audio_limit) {
  if (!frames_.send(Frame{std::move(pixels), std::nullopt, audio_limit})) return failure();
  return {};
}

base::Status EncodeThread::submit(DirectFrame frame, std::uint64_t audio_limit) {
  if (!frames_.send(Frame{{}, std::move(frame), audio_limit})) return failure();
  return {};
}

base::Status EncodeThread::finish() {
  // Joined first, so every frame is encoded and the worker no longer touches the writer or audio
  // plan used below.
  stop();
  {
    std::lock_guard lock(state_->mutex);
    if (state_->error) return base::make_error(*state_->error);
  }
  const auto audio_start = Clock::now();
  // The largest limit drains the plan to its end.
  base::Status pushed = state_->push_audio_until(std::numeric_limits<std::uint64_t>::max());
  {
    std::lock_guard lock(state_->mutex);
    state_->audio_time += encode_time_since(audio_start);
    if (state_->audio) state_->audio_stats = state_->audio->stats();
  }
  if (!pushed) return pushed;  // the writer is dropped unfinished
  auto finalized = std::move(state_->writer).finalize();
  if (!finalized) return base::make_error(finalized.error().display());
  return {};
}

AudioStats EncodeThread::audio_stats() const {
  std::lock_guard lock(state_->mutex);
  return state_->audio_stats;
}

ExportDuration EncodeThread::encode_time() const {
  std::lock_guard lock(state_->mutex);
  return state_->encode;
}

ExportDuration EncodeThread::audio_time() const {
  std::lock_guard lock(state_->mutex);
  return state_->audio_time;
}

}  // namespace present
