/*
 * Plans and produces the sound of a video export. plan_export_audio lays out time-ordered span
 * pieces and silences over the range, probes each named span's file once for an audio track, and
 * gives no plan when none has sound. AudioPlan then walks the entries, turning each entry's end
 * into an absolute 48 kHz frame count and queueing decoded blocks or silence until that count is
 * reached, so rounding never builds up. emit cuts the queue into chunks of at most 4096 frames,
 * and pump turns each chunk into int16 samples tagged with its first frame.
 */
#include "present/export/export_audio.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <numeric>

#include "base/log.h"
#include "media-ffmpeg/audio_reader.h"
#include "media-ffmpeg/decoder.h"
#include "present/clamp.h"

namespace present {
namespace {

// IEEE 754 total order: negative NaN first, then -inf … -0, +0 … +inf, then positive NaN.
std::int64_t total_order_key(double v) {
  // For a negative value the arithmetic shift gives all ones, and the unsigned shift clears the
  // sign, so every bit but the sign flips and a larger magnitude sorts lower. Positive values are
  // unchanged, so signed comparison follows the total order and NaN starts cannot break the sort.
  const auto bits = std::bit_cast<std::int64_t>(v);
  return bits ^ static_cast<std::int64_t>(static_cast<std::uint64_t>(bits >> 63) >> 1);
}

// NaN, infinite, zero or negative durations and the kUnknownEnd marker all count as open-ended.
bool open_ended(double duration) { return !(std::isfinite(duration) && duration > 0) || duration == kUnknownEnd; }

// (at + length) × 48000 to the nearest frame, halves away from zero, within [0, 2^63 − 1].
std::int64_t entry_end_frame(double end_seconds) {
  // An end of 0.1000104 s is 4800.5 frames, rounded to 4801; non-finite or non-positive ends give
  // 0, and huge ones saturate.
  if (!std::isfinite(end_seconds)) return 0;
  const double frames = std::round(end_seconds * kExportAudioRate);
  if (!(frames > 0)) return 0;
  if (frames >= 9223372036854775807.0) return std::numeric_limits<std::int64_t>::max();
  return static_cast<std::int64_t>(frames);
}

class PcmChunkSource final : public AudioChunkSource {
 public:
  explicit PcmChunkSource(std::unique_ptr<media::MfAudioReader> reader) : reader_(std::move(reader)) {}
  base::Result<std::optional<std::vector<std::uint8_t>>> next_chunk() override {
    auto chunk = reader_->next_chunk();
    if (!chunk) return base::make_error(chunk.error().display());
    return std::move(*chunk);
  }

 private:
  std::unique_ptr<media::MfAudioReader> reader_;
};

class MediaSpanAudio final : public SpanAudioAccess {
 public:
  bool has_audio_track(const std::filesystem::path& path) override {
    auto decoder = media::open_decoder(path.string());
    if (!decoder) return false;
    const auto& tracks = (*decoder)->tracks();
    return std::any_of(tracks.begin(), tracks.end(),
                       [](const media::TrackInfo& t) { return t.kind == media::TrackKind::Audio; });
  }
  base::Result<std::unique_ptr<AudioChunkSource>> open(const std::filesystem::path& path, double offset) override {
    // The reader is asked for the export's own format, so its blocks are queued without
    // conversion.
    const media::PcmFormat format{kExportAudioRate, kExportAudioChannels, media::SampleType::Int16};
    auto reader = media::open_audio_reader(path.string(), format, offset);
    if (!reader) return base::make_error(reader.error().display());
    if (!*reader) return std::unique_ptr<AudioChunkSource>();
    return std::unique_ptr<AudioChunkSource>(std::make_unique<PcmChunkSource>(std::move(*reader)));
  }
};

constexpr const char* kSpanNotInGroup = "audio plan referenced a span that is not in this media group";

}  // namespace

std::shared_ptr<SpanAudioAccess> media_span_audio() { return std::make_shared<MediaSpanAudio>(); }

std::vector<AudioPlanEntry> plan_export_audio_spans(double a, double b, const std::vector<MediaSpan>& spans) {
  std::vector<AudioPlanEntry> entries;
  // Also rejects reversed and NaN ranges.
  if (!(std::max(b - a, 0.0) > 0)) return entries;
  std::vector<std::size_t> order(spans.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  // The sort is stable, so spans with equal starts keep their given order; NaN starts land at the
  // ends and are skipped below.
  std::stable_sort(order.begin(), order.end(), [&](std::size_t l, std::size_t r) {
    return total_order_key(spans[l].start) < total_order_key(spans[r].start);
  });

  double d = a;
  for (std::size_t k = 0; k < order.size(); ++k) {
    const MediaSpan& span = spans[order[k]];
    if (!std::isfinite(span.start)) continue;
    // The order is sorted, so no later span starts before b either.
    if (span.start >= b) break;
    double raw_end = span.start + span.duration;
    if (open_ended(span.duration)) {
      // Only a strictly later start ends it. Spans at 2 (open-ended) and at 5 give a piece up to
      // 5, while two spans at 2 make the first run to b.
      const bool later_next = k + 1 < order.size() && spans[order[k + 1]].start > span.start;
      raw_end = later_next ? spans[order[k + 1]].start : b;
    }
    const double p = std::max(d, span.start);
    const double q = std::min(raw_end, b);
    // A span wholly inside the stretch already covered yields a negative or tiny piece and is
    // dropped, leaving d as it was.
    if (!(q - p >= kExportAudioMinPiece)) continue;
    if (p - d >= kExportAudioMinPiece) entries.push_back(AudioSilence{d - a, p - d});
    // Take a = 10, b = 20 and one span at 12 lasting 3. That gives silence at 0 for 2, then this
    // piece from 0 s into its file at 2 for 3, then silence at 5 for 5.
    entries.push_back(AudioSpanPiece{order[k], p - span.start, p - a, q - p});
    d = q;
  }
  if (b - d >= kExportAudioMinPiece) entries.push_back(AudioSilence{d - a, b - d});
  return entries;
}

base::Result<bool> check_audio_plan(AudioSpanProbe& probe, const std::vector<AudioPlanEntry>& entries) {
  bool any = false;
  for (const AudioPlanEntry& entry : entries) {
    const auto* piece = std::get_if<AudioSpanPiece>(&entry);
    if (!piece) continue;
    auto found = probe.has_audio.find(piece->span);
    if (found == probe.has_audio.end()) {
      if (piece->span >= probe.spans.size()) return base::make_error(kSpanNotInGroup);
      found = probe.has_audio.emplace(piece->span, probe.access->has_audio_track(probe.spans[piece->span].path)).first;
    }
    // Every piece is probed even after one has sound, since open_reader errors on a span the map
    // lacks.
    any = any || found->second;
  }
  return any;
}

AudioPlan::AudioPlan(std::vector<AudioPlanEntry> entries, AudioSpanProbe probe, std::uint32_t aac_bitrate)
    : entries_(std::move(entries)), probe_(std::move(probe)), aac_bitrate_(aac_bitrate) {}

base::Status AudioPlan::open_reader(const AudioSpanPiece& piece) {
  const auto found = probe_.has_audio.find(piece.span);
  if (found == probe_.has_audio.end()) {
    return base::make_error("audio plan referenced a span the pre-flight probe never saw");
  }
  if (!found->second) {
    reader_state_ = ReaderState::Silent;
    return {};
  }
  if (piece.span >= probe_.spans.size()) return base::make_error(kSpanNotInGroup);
  const std::filesystem::path& path = probe_.spans[piece.span].path;
  auto reader = probe_.access->open(path, piece.offset);
  if (!reader) return base::make_error(fmt::format("audio for {}: {}", path.string(), reader.error()));
  reader_ = std::move(*reader);
  reader_state_ = reader_ ? ReaderState::Reader : ReaderState::Silent;
  return {};
}

void AudioPlan::append_silence(std::uint64_t frames) {
  if (frames == 0) return;
  // Silence is only a frame count here; emit's zero-filled output supplies the bytes.
  queue_.push_back(Queued{{}, frames, 0});
  produced_ += frames;
  silence_frames_ += frames;
}

void AudioPlan::next_entry() {
  reader_.reset();
  reader_state_ = ReaderState::None;
  ++index_;
}

std::vector<std::uint8_t> AudioPlan::emit() {
  const std::uint64_t n = std::min(queued_frames(), kExportAudioChunkFrames);
  // Untaken frames in the queue always equal produced_ − emitted_, so the loop below never meets
  // an empty queue.
  std::vector<std::uint8_t> out(n * kExportAudioFrameBytes, 0);
  std::uint64_t filled = 0;
  while (filled < n) {
    Queued& front = queue_.front();
    const std::uint64_t take = std::min(front.frames - front.taken, n - filled);
    if (!front.pcm.empty()) {
      std::memcpy(out.data() + filled * kExportAudioFrameBytes, front.pcm.data() + front.taken * kExportAudioFrameBytes,
                  take * kExportAudioFrameBytes);
    }
    front.taken += take;
    filled += take;
    if (front.taken == front.frames) queue_.pop_front();
  }
  emitted_ += n;
  return out;
}

base::Result<std::optional<std::vector<std::uint8_t>>> AudioPlan::next_chunk_bytes() {
  for (;;) {
    // A full 4096-frame chunk goes out as soon as one is queued; a shorter chunk comes only at the
    // very end.
    if (queued_frames() > kExportAudioChunkFrames - 1) return std::optional(emit());
    if (index_ >= entries_.size()) {
      if (queued_frames() == 0) return std::optional<std::vector<std::uint8_t>>();
      return std::optional(emit());
    }
    const AudioPlanEntry& entry = entries_[index_];
    const double end = std::visit([](const auto& e) { return e.at + e.length; }, entry);
    // Need is measured against the absolute end frame, not the entry's own length, so rounding in
    // one entry is made up by the next.
    const std::int64_t m = entry_end_frame(end);
    const std::int64_t need = m - static_cast<std::int64_t>(produced_);
    const std::uint64_t count = need > 0 ? static_cast<std::uint64_t>(need) : 0;

    const auto* piece = std::get_if<AudioSpanPiece>(&entry);
    if (!piece) {
      append_silence(count);
      next_entry();
      continue;
    }
    // A piece whose end has already been reached through rounding is skipped without opening its
    // file.
    if (need < 1) {
      next_entry();
      continue;
    }
    if (reader_state_ == ReaderState::None) {
      if (base::Status opened = open_reader(*piece); !opened) return std::move(opened).take_error();
    }
    if (reader_state_ == ReaderState::Reader) {
      auto block = reader_->next_chunk();
      if (!block) return std::move(block).take_error();
      if (*block) {
        std::vector<std::uint8_t>& bytes = **block;
        const std::uint64_t frames = bytes.size() / kExportAudioFrameBytes;
        // An empty block is not the end of the stream, so the loop reads again.
        if (frames == 0) continue;
        const std::uint64_t take = std::min(count, frames);
        // The block is cut to what the piece still needs; the file's sound past the piece is
        // dropped.
        bytes.resize(take * kExportAudioFrameBytes);
        queue_.push_back(Queued{std::move(bytes), take, 0});
        produced_ += take;
        if (produced_ >= static_cast<std::uint64_t>(m)) next_entry();
        continue;
      }
      // The file's sound ended before its piece: the rest is silence.
    }
    // Also reached when the span's file has no sound: the whole remaining need becomes silence.
    append_silence(count);
    next_entry();
  }
}

base::Result<std::optional<AudioChunk>> AudioPlan::pump() {
  if (finished_) return std::optional<AudioChunk>();
  // The chunk's start is the count of frames emitted before it, so chunk positions run on without
  // gaps from 0.
  const std::uint64_t start = emitted_;
  auto bytes = next_chunk_bytes();
  if (!bytes) return std::move(bytes).take_error();
  if (!*bytes) {
    finished_ = true;
    return std::optional<AudioChunk>();
  }
  // Counts silence as well as decoded sound.
  pcm_frames_ += (*bytes)->size() / kExportAudioFrameBytes;
  ++chunks_;
  return std::optional(AudioChunk{start, pcm_bytes_to_i16(**bytes)});
}

AudioStats AudioPlan::stats() const { return AudioStats{true, pcm_frames_, silence_frames_, chunks_}; }

base::Result<std::optional<AudioPlan>> plan_export_audio(const ExportSettings& settings, const MediaGroupPlan& plan,
                                                         std::shared_ptr<SpanAudioAccess> access) {
  std::uint32_t bitrate = settings.aac_bitrate == 0 ? kDefaultAacBitrate : settings.aac_bitrate;
  switch (static_cast<ExportAudioMode>(settings.audio_mode)) {
    case ExportAudioMode::None: return std::optional<AudioPlan>();
    case ExportAudioMode::Passthrough:
      // Passthrough re-encodes at the default bitrate, whatever bitrate the settings name.
      base::log("export", "audio passthrough is not implemented on Linux yet; re-encoding to {} kbit/s AAC instead",
                kDefaultAacBitrate / 1000);
      bitrate = kDefaultAacBitrate;
      break;
    default: break;
  }
  std::vector<AudioPlanEntry> entries = plan_export_audio_spans(settings.start, settings.end, plan.spans);
  // Entries are empty only for an empty range. A range with no span still gets one silence entry,
  // which the probe below rules out.
  if (entries.empty()) return std::optional<AudioPlan>();
  AudioSpanProbe probe{plan.spans, {}, std::move(access)};
  auto any = check_audio_plan(probe, entries);
  if (!any) return std::move(any).take_error();
  if (!*any) return std::optional<AudioPlan>();
  return std::optional<AudioPlan>(AudioPlan(std::move(entries), std::move(probe), bitrate));
}

std::vector<std::int16_t> pcm_bytes_to_i16(const std::vector<std::uint8_t>& bytes) {
  std::vector<std::int16_t> samples(bytes.size() / 2);
  for (std::size_t i = 0; i < samples.size(); ++i) {
    // The sample is built from two bytes explicitly, so the host's byte order does not matter; the
    // unsigned-to-signed cast keeps the bit pattern.
    samples[i] = static_cast<std::int16_t>(static_cast<std::uint16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8)));
  }
  return samples;
}

}  // namespace present
