#pragma once
// One open span of a media group: the frame source of its chosen video track (or its photo),
// and for the projections that combine two pictures a second source (the same file's second
// video track, or the partner file of a dual-file rig) whose frames are paired with the
// primary's by time.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "base/result.h"
#include "engine/frame.h"
#include "present/media/media_plans.h"
#include "present/media/span_plan.h"
#include "present/pipeline/decode_messages.h"

namespace present {

// Where the second picture of a span comes from.
struct PartnerHint {
  enum class Kind { Single, SameContainer, OtherFile };
  Kind kind = Kind::Single;
  std::filesystem::path partner;  // OtherFile

  bool operator==(const PartnerHint&) const = default;
};

// Single for every kind but "gopro-eac" and "fisheye-pair"; for those the same container when
// the plan names no partner file, else that file.
PartnerHint partner_hint_for(const SpanPlan& plan);

// A primary frame and the second source's frame of the same time (none before the second
// source has given one).
struct PairedFrame {
  engine::DecodedFrame frame;
  std::shared_ptr<const engine::FrameStorage> second;
  FrameSize second_size;
};

class SpanDecoder {
 public:
  // How far the second source may be read ahead for one primary frame.
  static constexpr int kSecondReadLimit = 64;

  SpanDecoder(std::unique_ptr<engine::FrameSource> primary, std::unique_ptr<engine::FrameSource> second,
              double frame_rate);

  // The next primary frame with its pair; none at the end of the primary's stream.
  base::Result<std::optional<PairedFrame>> next_frame();
  // Moves both sources; the cached second frame is forgotten once both have moved.
  base::Status seek(std::int64_t value, std::int32_t timescale);

  double frame_rate() const { return frame_rate_; }
  bool has_second() const { return second_ != nullptr; }

 private:
  struct CachedSecond {
    std::shared_ptr<const engine::FrameStorage> storage;
    double time = 0;
    FrameSize size;
  };

  std::unique_ptr<engine::FrameSource> primary_;
  std::unique_ptr<engine::FrameSource> second_;
  std::optional<CachedSecond> cached_second_;
  double frame_rate_ = 0;
};

// A media-layer time in seconds; 0 for a time without timescale.
double seconds_of(const engine::MediaTime& time);

// Decoder positions are ticks of 1/90000 s.
inline constexpr std::int32_t kSeekTimescale = 90000;

// A local time as a seek position: rounded down, so the frame landed on never starts after the
// time asked for; a target within half a microsecond below a tick counts as on it, since
// timeline times are epoch seconds good to about a quarter of a microsecond. Not a number
// gives 0; values beyond the 64-bit range saturate.
std::int64_t seek_ticks(double local_seconds);

// Opens the span at `local` seconds from its start: a photo through the still-image decoder,
// a video through the platform decoder with the track the span or hint asks for. Errors are
// the decoder layers' own texts, "no video track" or "no track {id}".
base::Result<SpanDecoder> open_span_decoder(const MediaSpan& span, double local, const PartnerHint& hint);

// The path's file name (lossy UTF-8; empty when it has none), shared by every frame message.
std::shared_ptr<const std::string> span_file_name(const std::filesystem::path& path);

}  // namespace present
