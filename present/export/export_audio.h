#pragma once
// The audio of a video export: which span's file sounds at which moment of the range (silence
// elsewhere), decoded as 48000 Hz stereo 16-bit PCM and handed out in chunks of at most 4096
// frames, as far as the video has been written. Runs on the export job's thread only.

#include <cstdint>
#include <deque>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

#include "base/result.h"
#include "present/export/export_report.h"
#include "present/export/export_settings.h"
#include "present/media/media_plans.h"

namespace present {

inline constexpr std::uint32_t kExportAudioRate = 48000;
inline constexpr std::uint32_t kExportAudioChannels = 2;
inline constexpr std::uint32_t kExportAudioFrameBytes = 4;
inline constexpr std::uint64_t kExportAudioChunkFrames = 4096;
// Pieces and gaps shorter than this are not planned.
inline constexpr double kExportAudioMinPiece = 1.0 / 96000.0;

// Silence from range start + `at`, lasting `length` seconds.
struct AudioSilence {
  double at = 0;
  double length = 0;
  bool operator==(const AudioSilence&) const = default;
};
// Span `span`'s sound from `offset` seconds into its file, placed at range start + `at`.
struct AudioSpanPiece {
  std::uint64_t span = 0;
  double offset = 0;
  double at = 0;
  double length = 0;
  bool operator==(const AudioSpanPiece&) const = default;
};
using AudioPlanEntry = std::variant<AudioSilence, AudioSpanPiece>;

// The pieces that cover [start, end] in time order: an earlier-starting span keeps its whole
// piece, a later overlapping one sounds only after it, and an open-ended span sounds until the
// next span starts (the last one to the end).
std::vector<AudioPlanEntry> plan_export_audio_spans(double start, double end, const std::vector<MediaSpan>& spans);

// Blocks of interleaved little-endian PCM in the export's format.
class AudioChunkSource {
 public:
  virtual ~AudioChunkSource() = default;
  // The next block (any length), none at the end of the stream, or the reader's error.
  virtual base::Result<std::optional<std::vector<std::uint8_t>>> next_chunk() = 0;
};

// How the plan reaches the spans' files: the media layer, or a test's stand-in.
class SpanAudioAccess {
 public:
  virtual ~SpanAudioAccess() = default;
  // Whether the file lists an audio track; false too when it cannot be opened.
  virtual bool has_audio_track(const std::filesystem::path& path) = 0;
  // A reader positioned `offset` seconds into the file, null when the file has no audio
  // stream, or the reader's error text.
  virtual base::Result<std::unique_ptr<AudioChunkSource>> open(const std::filesystem::path& path, double offset) = 0;
};

std::shared_ptr<SpanAudioAccess> media_span_audio();

// Which spans' files have sound, each probed once.
struct AudioSpanProbe {
  std::vector<MediaSpan> spans;
  std::map<std::uint64_t, bool> has_audio;
  std::shared_ptr<SpanAudioAccess> access;
};

// Probes every span the entries name; gives whether any of them has sound.
base::Result<bool> check_audio_plan(AudioSpanProbe& probe, const std::vector<AudioPlanEntry>& entries);

// One chunk handed to the writer: its first frame counted from the export's start.
struct AudioChunk {
  std::uint64_t start_frame = 0;
  std::vector<std::int16_t> samples;
};

class AudioPlan {
 public:
  AudioPlan(std::vector<AudioPlanEntry> entries, AudioSpanProbe probe, std::uint32_t aac_bitrate);

  // The next chunk of bytes, none once everything was handed out.
  base::Result<std::optional<std::vector<std::uint8_t>>> next_chunk_bytes();
  // The next chunk as samples, counted; none (and finished) at the end.
  base::Result<std::optional<AudioChunk>> pump();

  std::uint32_t aac_bitrate() const { return aac_bitrate_; }
  bool finished() const { return finished_; }
  std::uint64_t pcm_frames() const { return pcm_frames_; }
  // The statistics of an export with this plan: a track was written.
  AudioStats stats() const;
  const std::vector<AudioPlanEntry>& entries() const { return entries_; }

 private:
  // A stretch of queued frames: decoded bytes, or silence made only when emitted.
  struct Queued {
    std::vector<std::uint8_t> pcm;  // empty for silence
    std::uint64_t frames = 0;
    std::uint64_t taken = 0;  // frames already emitted from the front
  };
  enum class ReaderState { None, Reader, Silent };

  base::Status open_reader(const AudioSpanPiece& piece);
  void append_silence(std::uint64_t frames);
  void next_entry();
  std::vector<std::uint8_t> emit();
  std::uint64_t queued_frames() const { return produced_ - emitted_; }

  std::vector<AudioPlanEntry> entries_;
  std::size_t index_ = 0;
  AudioSpanProbe probe_;
  ReaderState reader_state_ = ReaderState::None;
  std::unique_ptr<AudioChunkSource> reader_;
  std::deque<Queued> queue_;
  std::uint64_t produced_ = 0;
  std::uint64_t emitted_ = 0;
  std::uint64_t silence_frames_ = 0;
  std::uint64_t pcm_frames_ = 0;
  std::uint64_t chunks_ = 0;
  std::uint32_t aac_bitrate_ = kDefaultAacBitrate;
  bool finished_ = false;
};

// The plan of one export, none when it has no sound (no audio asked for, an empty range, or
// no planned file with an audio track), or an error text.
base::Result<std::optional<AudioPlan>> plan_export_audio(const ExportSettings& settings, const MediaGroupPlan& plan,
                                                         std::shared_ptr<SpanAudioAccess> access = media_span_audio());

// Each two bytes as one little-endian sample; a trailing odd byte is dropped.
std::vector<std::int16_t> pcm_bytes_to_i16(const std::vector<std::uint8_t>& bytes);

}  // namespace present
