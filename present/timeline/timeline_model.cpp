/*
 * Builds the timeline's view of a document. Races with a readable start become sorted,
 * non-negative spans. The main boat's typed legs (near-duplicates dropped) and its tacks and gybes
 * are read from the race information, and every boat's timed annotations become comments. From
 * these lists and the coverage bands it derives the data span, the default view and the band
 * edges. build_timeline_model fills the lists first and calls recompute_extents last, because the
 * spans and edges are computed from them. The band setters redo that step, while reload_comments
 * swaps only the comments and refreshes the spans, leaving band_edges as they were. The jump and
 * snap queries search the sorted band edges, the race-start snap targets and the comment times.
 */
#include "present/timeline/timeline_model.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "base/time/utc.h"
#include "datasource/loading/channel_queries.h"
#include "present/clamp.h"
#include "present/metric.h"
#include "present/timeline/sequences.h"

namespace present {
namespace {

// Used by drop_close and the leg de-duplication: edges at 100.0 and 100.4 keep only 100.0, while
// 100.5 would stay.
constexpr double kSameTime = 0.5;  // times closer than this count as one

// Returns the boat whose key equals main_boat_key, else the first boat, also when the key matches
// none. It is null only when the document has no boats.
const datasource::Boat* main_boat_of(const datasource::Document& document) {
  if (document.boats.empty()) return nullptr;
  if (document.main_boat_key) {
    for (const datasource::Boat& boat : document.boats) {
      if (boat.key == *document.main_boat_key) return &boat;
    }
  }
  return &document.boats.front();
}

// Returns none for a missing text, one parse_iso_time rejects, or an infinite or NaN result, so
// race and leg arithmetic only ever sees finite times.
std::optional<double> parse_time(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  std::optional<double> t = base::parse_iso_time(*text);
  if (!t || !std::isfinite(*t)) return std::nullopt;
  return t;
}

// A race without a readable start is dropped. A missing or unreadable end becomes the start, and
// stable_sort keeps document order among races with the same start.
std::vector<TimelineRace> timeline_races(const std::vector<datasource::Race>& races) {
  std::vector<TimelineRace> out;
  for (const datasource::Race& race : races) {
    std::optional<double> start = parse_time(race.start_time);
    if (!start) continue;
    std::optional<double> end = parse_time(race.end_time);
    // An end before the start is lifted to it (start 1000, end 900 gives end 1000), so every race
    // has end >= start.
    out.push_back(TimelineRace{race.name.value_or("Race"), race.race_type, *start, end ? std::max(*end, *start) : *start});
  }
  std::stable_sort(out.begin(), out.end(), [](const TimelineRace& a, const TimelineRace& b) { return a.start < b.start; });
  return out;
}

// Keeps a value only when it lies at least kSameTime from the last value kept, not from its direct
// predecessor: 0, 0.3, 0.6, 0.9 keeps 0 and 0.6. The input must be ascending.
std::vector<double> drop_close(std::vector<double> sorted) {
  std::vector<double> out;
  for (double t : sorted) {
    if (out.empty() || std::fabs(t - out.back()) >= kSameTime) out.push_back(t);
  }
  return out;
}

// Only these exact spellings give a kind; any other type, including another letter case, makes
// timeline_legs drop the leg, so LegKind::Leg never comes from here.
std::optional<LegKind> leg_kind_of(const std::optional<std::string>& type) {
  if (!type) return std::nullopt;
  if (*type == "Upwind") return LegKind::Upwind;
  if (*type == "Downwind") return LegKind::Downwind;
  if (*type == "Reach") return LegKind::Reach;
  return std::nullopt;
}

std::vector<TimelineLeg> timeline_legs(const std::vector<datasource::RiLeg>& legs) {
  std::vector<TimelineLeg> out;
  for (const datasource::RiLeg& leg : legs) {
    std::optional<LegKind> kind = leg_kind_of(leg.event_type);
    std::optional<double> start = parse_time(leg.time);
    if (!kind || !start) continue;
    double duration = leg.duration.value_or(0.0);
    if (!(duration > 0)) duration = 0;  // negative and NaN durations
    double end = *start + duration;
    if (!std::isfinite(end)) end = *start;  // a duration so large that the end overflows
    out.push_back(TimelineLeg{*start, end, *kind});
  }
  // Ordering by start and then end puts legs with equal starts side by side before the duplicate
  // pass below.
  std::stable_sort(out.begin(), out.end(), [](const TimelineLeg& a, const TimelineLeg& b) {
    return a.start < b.start || (a.start == b.start && a.end < b.end);
  });
  std::vector<TimelineLeg> kept;
  for (const TimelineLeg& leg : out) {
    if (!kept.empty()) {
      const TimelineLeg& last = kept.back();
      // Compares only with the last kept leg: a leg is dropped when both of its ends lie within
      // kSameTime of that leg's ends and the kind matches. A near-duplicate with a leg of another
      // kind sorted between them survives.
      if (std::fabs(leg.start - last.start) < kSameTime && std::fabs(leg.end - last.end) < kSameTime &&
          leg.kind == last.kind) {
        continue;
      }
    }
    kept.push_back(leg);
  }
  return kept;
}

// Takes only events typed exactly "Tack" or "Gybe" with a readable time, and hands them to
// merge_close_maneuvers in time order.
std::vector<TimelineEvent> timeline_maneuvers(const std::vector<datasource::RiEvent>& events) {
  std::vector<TimelineEvent> out;
  for (const datasource::RiEvent& event : events) {
    if (!event.event_type || (*event.event_type != "Tack" && *event.event_type != "Gybe")) continue;
    std::optional<double> t = parse_time(event.time);
    if (!t) continue;
    TimelineEvent e;
    e.time = *t;
    e.kind = *event.event_type == "Tack" ? TimelineEventKind::Tack : TimelineEventKind::Gybe;
    out.push_back(std::move(e));
  }
  std::stable_sort(out.begin(), out.end(),
                   [](const TimelineEvent& a, const TimelineEvent& b) { return a.time < b.time; });
  merge_close_maneuvers(out);
  return out;
}

std::optional<base::SharedText> boat_label(const datasource::Boat& boat) {
  return display_label_or_key(boat.key, boat.name);
}

// Lo and hi widened by every value given; starts empty (hi below lo).
struct Extent {
  double lo = kUnknownEnd;
  double hi = -kUnknownEnd;

  void widen(double t) {
    lo = std::min(lo, t);
    hi = std::max(hi, t);
  }
  bool empty() const { return hi < lo; }
};

// Pads each side by `fraction` of the length, but at least 1 s, so an empty span still gets width:
// {100, 100} at 0.01 becomes {99, 101}, and {0, 1000} becomes {-10, 1010}.
TimeSpan padded(TimeSpan span, double fraction) {
  double pad = std::max(fraction * (span.hi - span.lo), 1.0);
  return {span.lo - pad, span.hi + pad};
}

// Returns the first value more than 1 ms after t, so a jump from a time sitting on an edge moves
// past it: t 50 with {50, 80} gives 80. The list must be ascending.
std::optional<double> first_after(const std::vector<double>& sorted, double t) {
  auto it = std::upper_bound(sorted.begin(), sorted.end(), t + 0.001);
  if (it == sorted.end()) return std::nullopt;
  return *it;
}

// Returns the last value more than 1 ms before t: {20, 50} with t 50 gives 20, and {50} with t 50
// gives none.
std::optional<double> last_before(const std::vector<double>& sorted, double t) {
  auto it = std::lower_bound(sorted.begin(), sorted.end(), t - 0.001);
  if (it == sorted.begin()) return std::nullopt;
  return *std::prev(it);
}

std::vector<double> comment_times(const std::vector<TimelineEvent>& comments) {
  std::vector<double> out;
  out.reserve(comments.size());
  for (const TimelineEvent& c : comments) out.push_back(c.time);
  return out;
}

}  // namespace

// Collects every boat's annotations whose timestamp converts to seconds. Those typed "Comment"
// carry their boat key, annotation key and positions, even without text. Other annotations need
// comment text and carry no source. The stable sort leaves equal times in boat order, then
// annotation order.
std::vector<TimelineEvent> collect_timeline_comments(const std::vector<datasource::Boat>& boats) {
  std::vector<TimelineEvent> out;
  for (std::size_t b = 0; b < boats.size(); ++b) {
    const datasource::Boat& boat = boats[b];
    for (std::size_t a = 0; a < boat.annotations.size(); ++a) {
      const datasource::Annotation& annotation = boat.annotations[a];
      if (!annotation.timestamp) continue;
      std::optional<double> t = annotation.timestamp->to_seconds();
      if (!t) continue;
      TimelineEvent e;
      e.time = *t;
      e.kind = TimelineEventKind::Comment;
      // Only this branch sets a source, so an event from an annotation of another type can never
      // be traced back to its boat or annotation.
      if (annotation.type && *annotation.type == "Comment") {
        e.text = annotation.comment.value_or(base::SharedText());
        e.source = CommentSource{boat.key, annotation.key};
        e.boat_index = b;
        e.annotation_index = a;
      } else if (annotation.comment) {
        e.text = *annotation.comment;
      } else {
        continue;
      }
      out.push_back(std::move(e));
    }
  }
  std::stable_sort(out.begin(), out.end(),
                   [](const TimelineEvent& a, const TimelineEvent& b) { return a.time < b.time; });
  return out;
}

// The candidate edges are sorted before thinning, because drop_close only compares neighbours in
// order.
std::vector<double> band_edges(const std::vector<CoverageBand>& bands) {
  std::vector<double> edges = band_edge_candidates(bands);
  std::sort(edges.begin(), edges.end());
  return drop_close(std::move(edges));
}

std::pair<TimeSpan, TimeSpan> timeline_spans(const std::vector<CoverageBand>& bands,
                                             const std::vector<TimelineRace>& races,
                                             const std::vector<TimelineLeg>& legs,
                                             const std::vector<TimelineEvent>& maneuvers,
                                             const std::vector<TimelineEvent>& comments,
                                             const std::optional<TimeSpan>& main_boat_span) {
  Extent events;
  auto widen_known = [&](double t) {
    if (is_known_time(t)) events.widen(t);
  };
  for (const CoverageBand& band : bands) {
    for (const auto* list : {&band.video, &band.unresolved, &band.audio}) {
      for (const TimeRange& r : *list) {
        // Start and end are taken separately, so a range with an unknown start still widens hi
        // through its known end.
        if (is_known_time(r.start)) events.lo = std::min(events.lo, r.start);
        // A range without a known length reaches only as far as its start.
        double end = is_known_time(r.end) ? r.end : r.start;
        if (is_known_time(end)) events.hi = std::max(events.hi, end);
      }
    }
    for (double t : band.stills) widen_known(t);
  }
  for (const TimelineRace& r : races) {
    events.widen(r.start);
    events.widen(r.end);
  }
  for (const TimelineLeg& l : legs) {
    events.widen(l.start);
    events.widen(l.end);
  }
  for (const TimelineEvent& e : maneuvers) widen_known(e.time);
  for (const TimelineEvent& e : comments) widen_known(e.time);

  TimeSpan event_extent;
  TimeSpan full;
  // Without any event the main boat's span stands in for both; without that too, {0, 0} pads to
  // {-1, 1} for both spans.
  if (events.empty()) {
    event_extent = main_boat_span.value_or(TimeSpan{0, 0});
    full = event_extent;
  } else {
    event_extent = {events.lo, events.hi};
    full = event_extent;
    if (main_boat_span) {
      full.lo = std::min(full.lo, main_boat_span->lo);
      full.hi = std::max(full.hi, main_boat_span->hi);
    }
  }
  TimeSpan data = padded(full, 0.01);
  TimeSpan view = padded(event_extent, 0.02);
  // Clipping keeps the default view inside the data span, which it can exceed because it is padded
  // by the larger fraction.
  view.lo = std::max(view.lo, data.lo);
  view.hi = std::min(view.hi, data.hi);
  return {data, view};
}

// Legs and maneuvers are read only when the document has a boat; without one, race_info is
// ignored. Snap targets are the race starts, already in order, thinned by kSameTime.
TimelineModel build_timeline_model(const datasource::Document& document, const datasource::RaceInfo& race_info,
                                   std::vector<CoverageBand> bands, std::optional<TimeSpan> main_boat_span) {
  TimelineModel m;
  m.main_boat_span = main_boat_span;
  m.races = timeline_races(document.races);
  std::vector<double> starts;
  for (const TimelineRace& r : m.races) starts.push_back(r.start);
  m.snap_targets = drop_close(std::move(starts));
  if (const datasource::Boat* boat = main_boat_of(document)) {
    m.main_boat_label = boat_label(*boat);
    m.legs = timeline_legs(race_info.legs);
    m.maneuvers = timeline_maneuvers(race_info.events);
  }
  m.comments = collect_timeline_comments(document.boats);
  m.bands = std::move(bands);
  m.zone = document.event_timezone;
  // Must stay last, since the spans and band edges are derived from every list filled above.
  m.recompute_extents();
  return m;
}

TimelineModel build_timeline_model(const datasource::LoadedDocument& doc, std::vector<CoverageBand> bands,
                                   std::optional<TimeSpan> main_boat_span) {
  datasource::RaceInfo race_info;
  // Without any boat the race information stays default-constructed.
  if (const datasource::Boat* boat = main_boat_of(doc.document)) race_info = datasource::boat_race_info(doc, boat->key);
  return build_timeline_model(doc.document, race_info, std::move(bands), main_boat_span);
}

// Replaces the first band with the same key in place, keeping its position, or appends a new one.
// Either way the extents are recomputed.
void TimelineModel::upsert_coverage_band(CoverageBand band) {
  auto it = std::find_if(bands.begin(), bands.end(), [&](const CoverageBand& b) { return b.key == band.key; });
  if (it != bands.end()) {
    *it = std::move(band);
  } else {
    bands.push_back(std::move(band));
  }
  recompute_extents();
}

void TimelineModel::set_coverage_bands(std::vector<CoverageBand> new_bands) {
  bands = std::move(new_bands);
  recompute_extents();
}

void TimelineModel::recompute_extents() {
  std::tie(data_span, default_view) = timeline_spans(bands, races, legs, maneuvers, comments, main_boat_span);
  band_edges = present::band_edges(bands);
}

// Comments do not feed band_edges, so only the spans are refreshed here.
void TimelineModel::reload_comments(const datasource::Document& document) {
  comments = collect_timeline_comments(document.boats);
  std::tie(data_span, default_view) = timeline_spans(bands, races, legs, maneuvers, comments, main_boat_span);
}

// Starts at the first band edge, else the earliest race, leg, maneuver or comment time (a
// non-finite result counts as none), else the main boat's start, else the data span's start. The
// result is clamped into the data span.
double TimelineModel::initial_playhead() const {
  double t;
  if (!band_edges.empty()) {
    t = band_edges.front();
  } else {
    double earliest = earliest_event_time(std::numeric_limits<double>::infinity(), races, legs, maneuvers, comments);
    if (std::isfinite(earliest)) {
      t = earliest;
    } else {
      t = main_boat_span ? main_boat_span->lo : data_span.lo;
    }
  }
  return clamp_time(t);
}

double TimelineModel::clamp_time(double t) const { return clamp_between(t, data_span.lo, data_span.hi); }

// The times are rebuilt on every call and searched in the comments' order, which
// collect_timeline_comments makes ascending.
std::optional<double> TimelineModel::next_comment_after(double t) const {
  return first_after(comment_times(comments), t);
}

std::optional<double> TimelineModel::previous_comment_before(double t) const {
  return last_before(comment_times(comments), t);
}

std::optional<double> TimelineModel::next_band_edge_after(double t) const { return first_after(band_edges, t); }

std::optional<double> TimelineModel::previous_band_edge_before(double t) const { return last_before(band_edges, t); }

// The strict < keeps the first of two equally near targets: with {100, 200}, t 150 and tolerance
// 50 it gives 100. The negated <= also returns none when the distance or the tolerance is NaN.
std::optional<double> TimelineModel::nearest_snap_target(double t, double tolerance) const {
  std::optional<double> nearest;
  double best = std::numeric_limits<double>::infinity();
  for (double s : snap_targets) {
    const double distance = std::fabs(s - t);
    if (distance < best) {
      best = distance;
      nearest = s;
    }
  }
  if (!nearest || !(best <= tolerance)) return std::nullopt;
  return nearest;
}

bool TimelineModel::is_near_snap_target(double t, double tolerance) const {
  return nearest_snap_target(t, tolerance).has_value();
}

}  // namespace present
