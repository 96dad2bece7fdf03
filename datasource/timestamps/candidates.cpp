/*
 * Turns raw timestamps read from a media file into start and end candidates, labels them, and
 * converts their stored components to Unix instants. `default_candidate_index` chooses a new
 * file's candidate by fixed priority. An SRT time wins first. Next comes a file-system end time
 * that lines up with the encoded date, then a GPMF time, then a QuickTime timecode start in
 * batches with a shared encoded date, and otherwise the first candidate. Conversions that give NaN
 * or infinity are treated as no time.
 */
#include "datasource/timestamps/candidates.h"

#include <fmt/format.h>

#include <cmath>

#include "base/time/stored_components.h"

namespace datasource {
namespace {

// The view points into the referenced optional, so it is valid only while that argument lives.
std::optional<std::string_view> as_view(const std::optional<std::string>& zone) {
  if (!zone) return std::nullopt;
  return std::string_view(*zone);
}

// An empty input stays empty; NaN or infinite values become empty too.
std::optional<double> finite(std::optional<double> t) {
  if (t && !std::isfinite(*t)) return std::nullopt;
  return t;
}

template <class Pred>
std::optional<size_t> first_index(const std::vector<TimestampCandidate>& candidates, Pred pred) {
  for (size_t i = 0; i < candidates.size(); ++i) {
    if (pred(candidates[i])) return i;
  }
  return std::nullopt;
}

bool is_start_of(const TimestampCandidate& c, SourceType source) {
  return c.start_or_end == StartOrEnd::Start && c.timestamp.source == source;
}

// An encoded date and a file-system end time that lie 9 to 14 seconds apart mark a camera
// that stamps the file when it closes it: the end reading is then the better start.
std::optional<size_t> file_system_end_matching_encoded_date(
    const std::vector<TimestampCandidate>& candidates, double duration,
    const std::optional<std::string>& zone) {
  // Only the first encoded-date start and the first file-system end reading are compared; later
  // duplicates are ignored.
  const auto e = first_index(candidates,
                             [](const auto& c) { return is_start_of(c, SourceType::MediaEncodedDate); });
  const auto f = first_index(candidates, [](const auto& c) {
    return c.start_or_end == StartOrEnd::End &&
           (c.timestamp.source == SourceType::FileSystemCreationTime ||
            c.timestamp.source == SourceType::FileSystemModificationTime);
  });
  if (!e || !f) return std::nullopt;
  auto f_time = base::unix_time_from_stored_components(candidates[*f].timestamp.time_components,
                                                       as_view(zone));
  if (!f_time) return std::nullopt;
  // A NaN duration is not subtracted, so the end reading is compared as it stands. For example, an
  // end of 10:05:12 with duration 300 gives 10:00:12, which is 12 s after a 10:00:00 encoded date
  // and therefore chosen.
  if (!std::isnan(duration)) *f_time -= duration;
  if (!std::isfinite(*f_time)) return std::nullopt;
  const auto e_time = finite(base::unix_time_from_stored_components(
      candidates[*e].timestamp.time_components, as_view(zone)));
  if (!e_time) return std::nullopt;
  const double diff = *f_time - *e_time;
  // The bounds are inclusive: differences of exactly 9 or 14 seconds match.
  if (diff >= 9.0 && diff <= 14.0) return f;
  return std::nullopt;
}

}  // namespace

std::string_view start_or_end_name(StartOrEnd value) {
  return value == StartOrEnd::End ? "End" : "Start";
}

std::vector<TimestampCandidate> expand_start_end_candidates(
    const std::vector<KnownTimestamp>& raw, MediaKind media_kind) {
  std::vector<TimestampCandidate> out;
  // Each raw time yields at most two candidates, so this is an upper bound.
  out.reserve(raw.size() * 2);
  for (const auto& ts : raw) {
    out.push_back({ts, StartOrEnd::Start, media_kind});
    const bool start_only = media_kind == MediaKind::Image || ts.source == SourceType::SRT ||
                            ts.source == SourceType::GPMF;
    if (!start_only) out.push_back({ts, StartOrEnd::End, media_kind});
  }
  return out;
}

std::string describe_timestamp_source(const TimestampCandidate& candidate) {
  const std::string_view name = source_type_display_name(candidate.timestamp.source);
  if (candidate.media_kind == MediaKind::Image) return std::string(name);
  // After the Image return, any kind that is not Video is labelled Audio.
  return fmt::format("{} = {} of {}", name, start_or_end_name(candidate.start_or_end),
                     candidate.media_kind == MediaKind::Video ? "Video" : "Audio");
}

std::optional<double> unix_time_of_components(const base::TimeComponents& components,
                                              bool is_end,
                                              const std::optional<std::string>& zone,
                                              std::optional<double> duration,
                                              const std::optional<std::string>& fallback_zone) {
  // The conditional picks one of the two referenced optionals without copying, so the view stays
  // valid during the call.
  auto t = base::unix_time_from_stored_components(components, as_view(zone ? zone : fallback_zone));
  if (!t) return std::nullopt;
  if (is_end) {
    // Example: an end reading of 10:05:00 with a duration of 300 gives a start of 10:00:00.
    const double d = duration.value_or(0.0);
    if (!std::isnan(d)) *t -= d;
  }
  return finite(t);
}

std::optional<double> encoded_date_unix_time(const std::vector<TimestampCandidate>& candidates,
                                             const std::optional<std::string>& zone) {
  const auto e = first_index(candidates,
                             [](const auto& c) { return is_start_of(c, SourceType::MediaEncodedDate); });
  if (!e) return std::nullopt;
  return finite(base::unix_time_from_stored_components(candidates[*e].timestamp.time_components,
                                                       as_view(zone)));
}

std::optional<size_t> default_candidate_index(const std::vector<TimestampCandidate>& candidates,
                                              std::optional<double> duration,
                                              bool shared_encoded_date,
                                              const std::optional<std::string>& zone) {
  // SRT is matched whether read as start or end. `expand_start_end_candidates` only ever makes SRT
  // starts.
  if (auto i = first_index(candidates,
                           [](const auto& c) { return c.timestamp.source == SourceType::SRT; })) {
    return i;
  }
  // The file-system end check needs a known duration, though that duration may be NaN.
  if (duration) {
    if (auto i = file_system_end_matching_encoded_date(candidates, *duration, zone)) return i;
  }
  if (auto i = first_index(candidates,
                           [](const auto& c) { return c.timestamp.source == SourceType::GPMF; })) {
    return i;
  }
  if (shared_encoded_date) {
    if (auto i = first_index(candidates, [](const auto& c) {
          return is_start_of(c, SourceType::QuicktimeTimeCode);
        })) {
      return i;
    }
  }
  if (candidates.empty()) return std::nullopt;
  // Without any preferred source, the first candidate is used, which is the start reading of the
  // first raw time.
  return size_t{0};
}

}  // namespace datasource
