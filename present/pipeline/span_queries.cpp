/*
 * Answers which span plays at a time, what stretch of the timeline a span covers and whether a
 * picture can show, all by linear scans over the spans with an optional skip mask. The private
 * covering_span picks the covering span with the latest start. span_at_time falls back to the
 * nearest span ahead, and active_span_at also checks the group's failures.
 */
#include "present/pipeline/span_queries.h"

#include <algorithm>

#include "engine/still/still_source.h"
#include "present/clamp.h"

namespace present {
namespace {

// A null mask, or an index past the mask's end, counts as not skipped.
bool skipped(const std::vector<bool>* skip, std::size_t i) { return skip && i < skip->size() && (*skip)[i]; }

// The covering span with the latest start; `end_included` also counts t == end as covered.
std::optional<std::size_t> covering_span(const std::vector<MediaSpan>& spans, double t, bool end_included,
                                         const std::vector<bool>* skip) {
  std::optional<std::size_t> found;
  for (std::size_t i = 0; i < spans.size(); ++i) {
    const MediaSpan& span = spans[i];
    // The negated comparison also leaves out spans whose start is NaN, and every span when t is
    // NaN.
    if (skipped(skip, i) || !(span.start <= t)) continue;
    const bool covers = span.duration == kUnknownEnd ||
                        (end_included ? t <= span.start + span.duration : t - span.start < span.duration);
    // The >= lets a later span with an equal start win: spans 0 and 1 both starting at 0 and
    // covering t give index 1.
    if (covers && (!found || span.start >= spans[*found].start)) found = i;
  }
  return found;
}

std::optional<SpanPosition> span_at(const std::vector<MediaSpan>& spans, double t, const std::vector<bool>* skip) {
  if (const auto covering = covering_span(spans, t, false, skip)) {
    return SpanPosition{*covering, std::max(t - spans[*covering].start, 0.0)};
  }
  for (std::size_t i = 0; i < spans.size(); ++i) {
    // The spans are sorted by start, so the first one later than t is the nearest ahead: spans 0–5
    // and 10–20 with t = 7 give index 1, local 0.
    if (!skipped(skip, i) && spans[i].start > t) return SpanPosition{i, 0.0};
  }
  return std::nullopt;
}

bool is_decodable(const MediaSpan& span) { return !span.is_image || engine::is_still_image_extension(span.path); }

}  // namespace

double span_end(const MediaSpan& span) {
  return span.duration == kUnknownEnd ? kUnknownEnd : span.start + span.duration;
}

std::optional<SpanPosition> span_at_time(const std::vector<MediaSpan>& spans, double t) {
  return span_at(spans, t, nullptr);
}

std::optional<SpanPosition> span_at_time(const std::vector<MediaSpan>& spans, double t,
                                         const std::vector<bool>& skip) {
  return span_at(spans, t, &skip);
}

std::optional<TimeRange> time_range(const MediaSpan& span) {
  if (!is_decodable(span)) return std::nullopt;
  return TimeRange{span.start, span_end(span)};
}

bool active_span_at(const std::vector<MediaSpan>& spans, const std::vector<SpanFailure>& failures, double t) {
  const auto covering = covering_span(spans, t, true, nullptr);
  // Here end_included is true, so at t == start + duration the span still counts, unlike in
  // span_at_time.
  if (!covering || !is_decodable(spans[*covering])) return false;
  for (const SpanFailure& failure : failures) {
    if (covers_whole_group(failure) || (failure.start <= t && t < failure.end)) return false;
  }
  return true;
}

}  // namespace present
