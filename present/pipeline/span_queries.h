#pragma once
// The read-only questions asked of a media group's spans (sorted by start): which span plays
// at a time and from where, what stretch a span covers, and whether a picture can show.
//
// Where spans overlap (a photo taken during a video, clips that overlap), the group shows the
// covering span that started last: a photo interrupts the video it was taken during, and the
// video goes on where the photo ends.

#include <cstddef>
#include <optional>
#include <vector>

#include "present/media/coverage_band.h"
#include "present/media/media_plans.h"
#include "present/pipeline/span_failures.h"

namespace present {

struct SpanPosition {
  std::size_t index = 0;
  double local = 0;  // seconds from the span's start

  bool operator==(const SpanPosition&) const = default;
};

// The span's end on the timeline: kUnknownEnd when open-ended, else start + duration.
double span_end(const MediaSpan& span);

// The span that plays at t: among those covering t (start <= t, and open-ended or
// t - start < duration) the one that started last (of equal starts, the later in the list),
// with local = t - start; else the first span starting after t, with local 0; else none.
std::optional<SpanPosition> span_at_time(const std::vector<MediaSpan>& spans, double t);

// The same, leaving out the spans whose `skip` entry is set (a list as long as `spans`).
std::optional<SpanPosition> span_at_time(const std::vector<MediaSpan>& spans, double t,
                                         const std::vector<bool>& skip);

// The span's stretch of the timeline; none for a photo this build cannot decode (judged by its
// file extension).
std::optional<TimeRange> time_range(const MediaSpan& span);

// Whether the group can show a picture at t: the covering span that started last (end
// included) is a video or a decodable photo, no entry covers the whole group, and no failure
// covers t.
bool active_span_at(const std::vector<MediaSpan>& spans, const std::vector<SpanFailure>& failures, double t);

}  // namespace present
