/*
 * Keeps one group's track buffer filled from its files. The files are held sorted by start, with a
 * done flag and an applied offset for each. decode_source repeatedly picks the first unfinished
 * file that covers the buffer's end and decodes one chunk from it, or else appends silence; only
 * one reader is open at a time. A file that fails or ends stays flagged until
 * take_failure_and_clear_flags clears every flag.
 */
#include "audio/decoder.h"

#include <algorithm>
#include <cmath>
#include <compare>
#include <limits>
#include <mutex>
#include <numeric>

#include "base/log.h"
#include "present/clamp.h"

namespace audio {
namespace {

// Caps one decode_source call, so a round returns to its loop even when the target is far ahead.
constexpr int kStepsPerCall = 400;
constexpr double kSilenceSlice = 0.05;  // seconds

// The order in which the files are kept: by start, total order of floats, stable.
std::vector<std::size_t> start_order(const std::vector<present::AudioFilePlan>& files) {
  std::vector<std::size_t> order(files.size());
  std::iota(order.begin(), order.end(), 0);
  // strong_order gives doubles a total order even with NaN starts, which the sort's ordering
  // requirement needs.
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    return std::strong_order(files[a].start, files[b].start) < 0;
  });
  return order;
}

template <class T>
std::vector<T> permuted(const std::vector<T>& values, const std::vector<std::size_t>& order) {
  std::vector<T> out;
  out.reserve(values.size());
  for (std::size_t i : order) out.push_back(values[i]);
  return out;
}

}  // namespace

AudioDecoder::AudioDecoder(std::vector<present::AudioFilePlan> files, double rate, std::uint16_t channels,
                           OpenReader open)
    : files_(permuted(files, start_order(files))),
      done_(files_.size(), false),
      applied_(files_.size(), 0.0),
      rate_(rate),
      channels_(channels),
      open_(std::move(open)) {}

void AudioDecoder::set_applied_offsets(std::span<const double> values) {
  for (std::size_t o = 0; o < files_.size(); ++o) {
    // Offsets are looked up by the file's asset index, not its position; an out-of-range or
    // non-finite value leaves 0.
    const std::size_t a = files_[o].asset_index;
    if (a < values.size() && std::isfinite(values[a])) applied_[o] = values[a];
  }
}

double AudioDecoder::end_of(std::size_t file) const {
  const auto& f = files_[file];
  // A file of unknown length never ends, so it covers every time from its start on.
  return f.duration == present::kUnknownEnd ? std::numeric_limits<double>::infinity() : f.start + f.duration;
}

bool AudioDecoder::covers(std::size_t file, double t) const { return files_[file].start <= t && t < end_of(file); }

void AudioDecoder::drop_reader() {
  reader_.reset();
  reader_file_.reset();
}

void AudioDecoder::restart_at(SharedTrackBuffer& track, double t) {
  drop_reader();
  std::lock_guard lock(track.mutex);
  track.buffer.start = t;
  track.buffer.samples.clear();
}

void AudioDecoder::seek_all(SharedTrackBuffer& track, double t) {
  drop_reader();
  std::lock_guard lock(track.mutex);
  AudioTrackBuffer& b = track.buffer;
  // Frames before t are kept, rounding up. With start 10, rate 48000 and t 10.5, keep is 24000. A
  // t before start gives a negative keep and empties the buffer.
  const double keep = std::ceil((t - b.start) * b.rate);
  if (keep < static_cast<double>(b.frames())) {
    b.samples.resize(static_cast<std::size_t>(std::max(keep, 0.0)) * b.channel_step());
  }
}

void AudioDecoder::trim(SharedTrackBuffer& track, double keep_from) {
  std::lock_guard lock(track.mutex);
  AudioTrackBuffer& b = track.buffer;
  // Counts the whole frames before keep_from; a k that is zero, negative or NaN leaves the buffer
  // alone.
  const double k = std::floor((keep_from - b.start) * b.rate);
  if (!(k > 0.0)) return;
  const std::size_t n = std::min(static_cast<std::size_t>(std::min(k, 1e18)), b.frames());
  b.samples.erase(b.samples.begin(), b.samples.begin() + static_cast<std::ptrdiff_t>(n * b.channel_step()));
  // start advances by exactly the dropped frames, so the remaining samples keep their media times.
  b.start += static_cast<double>(n) / b.rate;
}

bool AudioDecoder::take_failure_and_clear_flags() {
  const bool failed = failed_;
  failed_ = false;
  std::fill(done_.begin(), done_.end(), false);
  return failed;
}

void AudioDecoder::apply_offsets(std::span<const double> values, SharedTrackBuffer& track, double m) {
  if (values.empty()) return;
  double window_start = 0.0;
  double window_end = 0.0;
  {
    std::lock_guard lock(track.mutex);
    window_start = track.buffer.start;
    window_end = track.buffer.end();
  }
  std::vector<double> change(files_.size(), 0.0);
  std::optional<double> touched_change;
  bool touched_alike = true;
  bool any_change = false;
  for (std::size_t o = 0; o < files_.size(); ++o) {
    const std::size_t a = files_[o].asset_index;
    // d is how far this file must move now; a missing or non-finite offset moves nothing.
    const double d = a < values.size() && std::isfinite(values[a]) ? values[a] - applied_[o] : 0.0;
    change[o] = d;
    any_change = any_change || d != 0.0;
    const double start = files_[o].start;
    const double end = end_of(o);
    // Tests half-open overlap with the window, both at the old position and at the moved one.
    const bool before = start < window_end && end > window_start;
    const bool after = start + d < window_end && end + d > window_start;
    if (before || after) {
      // touched_alike stays true only if every file overlapping the window moves by the same
      // amount.
      if (touched_change && *touched_change != d) touched_alike = false;
      if (!touched_change) touched_change = d;
    }
  }
  if (!any_change) return;

  for (std::size_t o = 0; o < files_.size(); ++o) {
    if (change[o] == 0.0) continue;
    files_[o].start += change[o];
    applied_[o] += change[o];
  }
  const std::vector<std::size_t> order = start_order(files_);
  files_ = permuted(files_, order);
  done_ = permuted(done_, order);
  applied_ = permuted(applied_, order);
  if (reader_file_) {
    // order[new] holds the old index, so finding the reader's old index yields its new position.
    reader_file_ = static_cast<std::size_t>(std::find(order.begin(), order.end(), *reader_file_) - order.begin());
  }

  // No file touches the window, so the buffered audio stays as it is.
  if (!touched_change) return;
  if (touched_alike) {
    std::lock_guard lock(track.mutex);
    // Everything buffered came from files that moved by the same d, so the window moves with them:
    // d 0.2 moves a window that starts at 3.0 to 3.2.
    track.buffer.start += *touched_change;
  } else {
    seek_all(track, m);
  }
}

void AudioDecoder::append(SharedTrackBuffer& track, const std::vector<float>& samples) {
  std::lock_guard lock(track.mutex);
  track.buffer.samples.insert(track.buffer.samples.end(), samples.begin(), samples.end());
}

void AudioDecoder::append_silence(SharedTrackBuffer& track, double window_end) {
  std::optional<double> next_start;
  for (std::size_t o = 0; o < files_.size(); ++o) {
    // Only unfinished files that start after the window's end bound the silence; the negated test
    // also skips NaN starts.
    if (done_[o] || !(files_[o].start > window_end)) continue;
    if (!next_start || files_[o].start < *next_start) next_start = files_[o].start;
  }
  double frames = 0.0;
  if (next_start) {
    // Silence runs to the next file's start, but for at most 0.05 s. A next start 0.02 s past the
    // end at 48000 Hz gives 960 frames; with no later file a full slice gives 2400.
    const double gap = std::min(*next_start, window_end + kSilenceSlice) - window_end;
    frames = std::round(std::max(gap, 0.0) * rate_);
  } else {
    frames = std::floor(rate_ * kSilenceSlice);
  }
  // At least one frame, so that every step moves the window on.
  const auto count = static_cast<std::size_t>(frames >= 1.0 ? frames : 1.0);
  std::lock_guard lock(track.mutex);
  AudioTrackBuffer& b = track.buffer;
  b.samples.resize(b.samples.size() + count * b.channel_step(), 0.0f);
}

void AudioDecoder::decode_step(SharedTrackBuffer& track, std::size_t file, double window_end) {
  const present::AudioFilePlan& plan = files_[file];
  if (!reader_ || reader_file_ != file) {
    // The reader opens at the window end's offset into the file: start 5 and window end 7.25 give
    // position 2.25.
    const double position = std::max(window_end - plan.start, 0.0);
    auto opened = open_(plan.path, rate_, channels_, position);
    drop_reader();
    if (!opened) {
      base::log("audio", "open failed ({} @ {:.3f}s): {}", plan.path.string(), position, opened.error());
      // A failed file is skipped until the flags are cleared, and failed_ makes the next seek cut
      // the window at the playhead.
      done_[file] = true;
      failed_ = true;
      return;
    }
    reader_ = std::move(*opened);
    reader_file_ = file;
  }
  auto chunk = reader_->next_chunk();
  if (!chunk) {
    base::log("audio", "decode failed ({}): {}", plan.path.string(), chunk.error());
    done_[file] = true;
    failed_ = true;
    drop_reader();
  } else if (!*chunk) {
    // End of stream: the file is finished, and later steps move on to another file or to silence.
    done_[file] = true;
    drop_reader();
  } else {
    append(track, **chunk);
  }
}

void AudioDecoder::decode_source(SharedTrackBuffer& track, double target) {
  for (int step = 0; step < kStepsPerCall; ++step) {
    double window_end = 0.0;
    {
      std::lock_guard lock(track.mutex);
      window_end = track.buffer.end();
    }
    if (target <= window_end) return;
    std::optional<std::size_t> chosen;
    for (std::size_t o = 0; o < files_.size() && !chosen; ++o) {
      // Where files overlap, the first in start order wins.
      if (!done_[o] && covers(o, window_end)) chosen = o;
    }
    if (chosen) {
      decode_step(track, *chosen, window_end);
    } else {
      append_silence(track, window_end);
    }
  }
}

}  // namespace audio
