/*
 * Opens spans for decoding: a photo as one still, a video by a chosen primary track plus an
 * optional second source from the same container or a partner file. SpanDecoder reads the primary,
 * and for each primary frame it advances the second source until the cached second frame catches
 * up. The two streams thus move forward together, and seek moves both and drops the cache. Also
 * converts media times to seconds and seconds to 1/90000 s seek ticks.
 */
#include "present/pipeline/span_decoder.h"

#include <cmath>
#include <limits>

#include <fmt/format.h>

#include "base/log.h"
#include "base/utf8.h"
#include "engine/still/still_source.h"
#include "media-ffmpeg/frame_source.h"

namespace present {
namespace {

using datasource::ProjectionKind;

std::string text_of(const engine::MfError& error) { return error.display(); }

// Turns a reader's error into text, so callers can return it as their own Result.
base::Result<std::unique_ptr<engine::FrameSource>> open_reader(media::VideoDecoder& decoder, std::uint32_t track) {
  auto reader = decoder.open_track_reader(track);
  if (!reader) return base::make_error(text_of(reader.error()));
  return std::move(reader).value();
}

// The partner's first video track, or nothing (logged) when it will not open.
std::unique_ptr<engine::FrameSource> open_partner(const std::filesystem::path& partner) {
  // Partner failures are logged, not returned, so the span still opens and draws with one picture.
  auto decoder = media::open_decoder(partner.string());
  if (!decoder) {
    base::log("decode", "partner {} would not open: {}", partner.string(), text_of(decoder.error()));
    return nullptr;
  }
  // Only the first video track is tried; a file without video returns null with no log.
  for (const media::TrackInfo& track : (*decoder)->tracks()) {
    if (track.kind != media::TrackKind::Video) continue;
    auto reader = (*decoder)->open_track_reader(track.id);
    if (!reader) {
      base::log("decode", "partner {}: track {} would not open: {}", partner.string(), track.id,
                text_of(reader.error()));
      return nullptr;
    }
    return std::move(reader).value();
  }
  return nullptr;
}

base::Result<SpanDecoder> open_photo(const MediaSpan& span) {
  auto still = engine::load_still_image(span.path);
  // A format this build cannot decode is a failure too, so the pane can say why it shows
  // nothing.
  if (!still) return base::make_error(text_of(engine::still_error_to_pipeline(still.error())));
  // A still has no second source and a frame rate of 0.
  return SpanDecoder(std::make_unique<engine::StillSource>(std::move(still).value()), nullptr, 0.0);
}

struct TrackChoice {
  std::uint32_t primary = 0;
  std::optional<std::uint32_t> second;
};

// SameContainer takes the first two video tracks and ignores a --track override; with only one
// track it logs and stays single-track. Otherwise an explicit track is matched by id across all
// tracks, video or not.
base::Result<TrackChoice> choose_tracks(const MediaSpan& span, const std::vector<media::TrackInfo>& tracks,
                                        const PartnerHint& hint) {
  std::vector<std::uint32_t> video;
  for (const media::TrackInfo& track : tracks) {
    if (track.kind == media::TrackKind::Video) video.push_back(track.id);
  }
  const std::string path = span.path.string();
  if (hint.kind == PartnerHint::Kind::SameContainer) {
    if (video.empty()) return base::make_error("no video track");
    TrackChoice choice{video[0], std::nullopt};
    if (video.size() == 1) {
      base::log("decode", "{}: projection wants two video tracks, container has {}", path, video.size());
    } else {
      choice.second = video[1];
    }
    if (span.track && *span.track != video[0]) {
      base::log("decode", "{}: --track override ignored for a two-track projection", path);
    }
    return choice;
  }
  if (span.track) {
    for (const media::TrackInfo& track : tracks) {
      if (track.id == *span.track) return TrackChoice{track.id, std::nullopt};
    }
    return base::make_error(fmt::format("no track {}", *span.track));
  }
  if (video.empty()) return base::make_error("no video track");
  return TrackChoice{video[0], std::nullopt};
}

// Unknown ids and non-finite or non-positive rates read as 0.
double frame_rate_of(const std::vector<media::TrackInfo>& tracks, std::uint32_t id) {
  for (const media::TrackInfo& track : tracks) {
    if (track.id == id) return std::isfinite(track.frame_rate) && track.frame_rate > 0 ? track.frame_rate : 0.0;
  }
  return 0.0;
}

base::Result<SpanDecoder> open_video(const MediaSpan& span, double local, const PartnerHint& hint) {
  auto opened = media::open_decoder(span.path.string());
  if (!opened) return base::make_error(text_of(opened.error()));
  media::VideoDecoder& decoder = **opened;
  auto choice = choose_tracks(span, decoder.tracks(), hint);
  if (!choice) return std::move(choice).take_error();

  // A second track in the same container that fails to open fails the whole span, unlike a partner
  // file.
  auto primary = open_reader(decoder, choice->primary);
  if (!primary) return std::move(primary).take_error();
  std::unique_ptr<engine::FrameSource> second;
  if (choice->second) {
    auto reader = open_reader(decoder, *choice->second);
    if (!reader) return std::move(reader).take_error();
    second = std::move(reader).value();
  } else if (hint.kind == PartnerHint::Kind::OtherFile) {
    second = open_partner(hint.partner);
  }

  SpanDecoder span_decoder(std::move(primary).value(), std::move(second),
                           frame_rate_of(decoder.tracks(), choice->primary));
  // Starts at or below a microsecond skip the seek; local 2.5 seeks to tick 225000.
  if (local > 0.000001) {
    auto moved = span_decoder.seek(seek_ticks(local), kSeekTimescale);
    if (!moved) return std::move(moved).take_error();
  }
  return span_decoder;
}

}  // namespace

PartnerHint partner_hint_for(const SpanPlan& plan) {
  if (plan.kind != ProjectionKind::GoproEac && plan.kind != ProjectionKind::FisheyePair) return {};
  if (!plan.partner) return PartnerHint{PartnerHint::Kind::SameContainer, {}};
  return PartnerHint{PartnerHint::Kind::OtherFile, plan.partner->path};
}

SpanDecoder::SpanDecoder(std::unique_ptr<engine::FrameSource> primary, std::unique_ptr<engine::FrameSource> second,
                         double frame_rate)
    : primary_(std::move(primary)), second_(std::move(second)), frame_rate_(frame_rate) {}

base::Result<std::optional<PairedFrame>> SpanDecoder::next_frame() {
  auto next = primary_->next_frame();
  if (!next) return base::make_error(text_of(next.error()));
  // The end of the primary stream is a success with no frame, not an error.
  if (!*next) return std::optional<PairedFrame>();
  PairedFrame paired{std::move(**next), nullptr, {}};
  if (second_) {
    const double t = seconds_of(paired.frame.pts);
    // Reads continue while the cached second frame is more than 1 ms behind, up to 64 reads per
    // call. With the primary at 1.000 s, a cache at 0.966 s reads again, while 0.9995 s is kept.
    for (int read = 0; read < kSecondReadLimit && (!cached_second_ || cached_second_->time < t - 0.001); ++read) {
      auto other = second_->next_frame();
      if (!other) return base::make_error(text_of(other.error()));
      // Once the second stream ends, the last cached frame keeps being reused.
      if (!*other) break;
      if (!(*other)->storage) return base::make_error("decoded frame carries no pixel storage");
      cached_second_ =
          CachedSecond{(*other)->storage, seconds_of((*other)->pts), FrameSize{(*other)->width, (*other)->height}};
    }
    // A cached frame ahead of the primary is still paired, since only a lagging cache triggers
    // reads.
    if (cached_second_) {
      paired.second = cached_second_->storage;
      paired.second_size = cached_second_->size;
    }
  }
  return std::optional<PairedFrame>(std::move(paired));
}

base::Status SpanDecoder::seek(std::int64_t value, std::int32_t timescale) {
  auto moved = primary_->seek(value, timescale);
  if (!moved) return base::make_error(text_of(moved.error()));
  if (second_) {
    auto moved_second = second_->seek(value, timescale);
    if (!moved_second) return base::make_error(text_of(moved_second.error()));
  }
  // After a backward seek, a stale later frame would block reads and be paired early, so it is
  // dropped.
  cached_second_.reset();
  return {};
}

double seconds_of(const engine::MediaTime& time) {
  // 3003 at timescale 30000 gives 0.1001 s.
  return time.timescale == 0 ? 0.0 : double(time.value) / double(time.timescale);
}

std::int64_t seek_ticks(double local_seconds) {
  constexpr double kTolerance = 0.05;  // ticks: 0.56 microseconds
  // Adding 0.05 tick snaps near-ticks up: 89999.99 becomes 90000.
  const double ticks = std::floor(local_seconds * kSeekTimescale + kTolerance);
  if (std::isnan(ticks)) return 0;
  // The bounds are 2^63 as doubles; checking before the cast avoids an out-of-range conversion.
  if (ticks >= 9223372036854775807.0) return std::numeric_limits<std::int64_t>::max();
  if (ticks <= -9223372036854775808.0) return std::numeric_limits<std::int64_t>::min();
  return static_cast<std::int64_t>(ticks);
}

base::Result<SpanDecoder> open_span_decoder(const MediaSpan& span, double local, const PartnerHint& hint) {
  // Photos ignore local and hint.
  return span.is_image ? open_photo(span) : open_video(span, local, hint);
}

std::shared_ptr<const std::string> span_file_name(const std::filesystem::path& path) {
  return std::make_shared<const std::string>(base::utf8_lossy(path.filename().native()));
}

}  // namespace present
