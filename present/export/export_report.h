#pragma once
// What a finished (or cancelled) video export reports: what the compose pass did, what the
// audio side wrote and where the output target spent its time, with the text form in which a
// job's state is logged.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "present/export/output_files.h"

namespace present {

using ExportDuration = std::chrono::nanoseconds;

struct VideoStats {
  std::uint64_t frames_encoded = 0;
  std::uint64_t gap_frames = 0;   // written black: no picture at the frame's time
  std::uint64_t spans_opened = 0;  // a span entered again counts again
  std::uint64_t samples_pushed = 0;  // always 0: the output target pumps the audio
  ExportDuration wall{0};
  ExportDuration overlay_wall{0};
  ExportDuration decode_wall{0};
  ExportDuration import_wall{0};
  ExportDuration composite_wall{0};
  ExportDuration submit_wall{0};
  bool overlay_drawn = false;
  std::optional<bool> hardware;  // none: the target cannot tell
  bool cancelled = false;

  bool operator==(const VideoStats&) const = default;
};

struct AudioStats {
  bool track_written = false;
  std::uint64_t pcm_frames = 0;      // stereo frames at 48000 Hz, silence included
  std::uint64_t silence_frames = 0;  // of those, generated silence
  std::uint64_t chunks = 0;

  bool operator==(const AudioStats&) const = default;
};

struct ReadbackTimings {
  ExportDuration readback{0};
  ExportDuration encode{0};
  ExportDuration audio{0};

  bool operator==(const ReadbackTimings&) const = default;
};

struct ExportReport {
  VideoStats video;
  AudioStats audio;
  ReadbackTimings target;
  // The file the run left at the output path, so that a cancel that wins after all can take
  // exactly that file away; none when it left none.
  std::optional<FileIdentity> written;

  bool operator==(const ExportReport&) const = default;
};

// A duration in the unit its size calls for, trailing zeros dropped: "1.5s", "250ms",
// "12.5µs", "0ns".
std::string duration_text(ExportDuration d);

// "TypeName { field: value, … }" with the fields in declared order, nested records alike,
// the optional bool as None, Some(true) or Some(false).
std::string debug_text(const VideoStats& stats);
std::string debug_text(const AudioStats& stats);
std::string debug_text(const ReadbackTimings& timings);
std::string debug_text(const ExportReport& report);

}  // namespace present
