/*
 * Writes the "--dump" report. Each section writer formats into a ReportSink through its iterator,
 * and every text taken from the document or a path goes through shown() so that it is escaped.
 * format_document_summary and format_model_report collect the sink's pieces into a string.
 * dump_document loads the document once, writes the probe summary, then moves the same loaded
 * document into a presentation model and writes the model report, with each piece going to
 * standard output. A document that fails to load ends the process before anything is written.
 */
#include "tavio/app/core/document_report.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <iterator>
#include <limits>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "base/log_text.h"
#include "base/time/utc.h"
#include "datasource/loading/loaded_document.h"
#include "present/clamp.h"
#include "present/map/track_queries.h"
#include "base/number_text.h"
#include "tavio/app/core/report_sink.h"
#include "tavio/app/core/standard_output.h"

namespace tavio {

using base::fixed_number;
using base::right_aligned;
namespace {

// Legs beyond this many are only counted, in a "… N more" line.
constexpr std::size_t kListedLegs = 12;
// Only this many comments are listed; the rest appear only in the "comments:" total.
constexpr std::size_t kListedComments = 8;
// The tail counted in the map lines: 30 s before and 15 s after the time asked for.
constexpr double kTailBefore = 30;
constexpr double kTailAfter = 15;
// Every map line is evaluated at this time.
constexpr double kMapTime = 0;

// A text from the document or a file name, as the report prints it: a name, a comment or a path
// may hold new lines or terminal escapes, which must neither break the report's lines nor reach a
// terminal as themselves. It is escaped straight into the report as that is written.
base::ForLog shown(std::string_view text) { return base::for_log(text); }

// One decimal, as most times of the report print.
std::string t1(double seconds) { return fixed_number(seconds, 1); }
// One decimal right-aligned in eight characters, as listed times print.
std::string t8(double seconds) { return fixed_number(seconds, 1, 8); }

// LegKind::Leg, and any value outside the listed cases, print as "Leg".
const char* leg_kind_name(present::LegKind kind) {
  switch (kind) {
    case present::LegKind::Upwind: return "Upwind";
    case present::LegKind::Downwind: return "Downwind";
    case present::LegKind::Reach: return "Reach";
    case present::LegKind::Leg: break;
  }
  return "Leg";
}

// Media and Empty both fall through to "Empty"; content_name names media panes itself before
// calling this.
const char* pane_kind_name(present::PaneKind kind) {
  switch (kind) {
    case present::PaneKind::Map: return "Map";
    case present::PaneKind::Chart: return "Chart";
    case present::PaneKind::Number: return "Number";
    case present::PaneKind::Comments: return "Comments";
    case present::PaneKind::Media:
    case present::PaneKind::Empty: break;
  }
  return "Empty";
}

std::string content_name(const present::PaneContent& content) {
  if (content.is_media()) return fmt::format("Media({})", shown(content.media()));
  return pane_kind_name(content.kind());
}

// The labels of a pane's metrics: before the gun, then after, each metric once.
std::string metric_labels(const present::MetricSet& set) {
  std::vector<const present::Metric*> seen;
  std::string out;
  for (const auto* list : {&set.before_gun, &set.after_gun}) {
    for (const present::Metric& m : *list) {
      // A metric repeats an earlier one when both have channels and share their first channel; a
      // metric with no channels is never a repeat. For example, before_gun [speed on A] and
      // after_gun [speed on A, heel on B] give "speed,heel".
      const bool repeated = std::any_of(seen.begin(), seen.end(), [&](const present::Metric* s) {
        return !s->channels.empty() && !m.channels.empty() && s->channels.front() == m.channels.front();
      });
      if (repeated) continue;
      seen.push_back(&m);
      if (!out.empty()) out += ",";
      fmt::format_to(std::back_inserter(out), "{}", shown(m.label));
    }
  }
  return out;
}

void append_boats(ReportSink& out, const present::DocumentProbe& probe) {
  fmt::format_to(out.it(), "boats: {}\n", probe.boats.size());
  for (const present::BoatProbe& b : probe.boats) {
    // The main boat is marked "* " and every other boat gets two blanks, so the names stay
    // aligned.
    fmt::format_to(out.it(), "  {}{} — {} channels, {} comments, {} sail changes, {} maneuvers, {} legs, {} events\n",
                       b.is_main ? "* " : "  ", shown(b.name), b.channels.size(), b.comments, b.sail_changes, b.maneuvers,
                       b.legs, b.events);
  }
}

void append_races(ReportSink& out, const present::DocumentProbe& probe) {
  fmt::format_to(out.it(), "races: {}\n", probe.races.size());
  for (const present::RaceProbe& r : probe.races) {
    // A missing race type prints "?", and a missing start or end prints "-".
    fmt::format_to(out.it(), "  {} [{}] {}..{} ({} course elements)\n", shown(r.name), shown(r.race_type.value_or("?")),
                       shown(r.start_time.value_or("-")), shown(r.end_time.value_or("-")), r.course_elements);
  }
}

void append_media_groups(ReportSink& out, const present::DocumentProbe& probe) {
  fmt::format_to(out.it(), "media groups: {}\n", probe.media_groups.size());
  for (const present::MediaGroupProbe& g : probe.media_groups) {
    fmt::format_to(out.it(), "  [{}] {} asset(s):\n", shown(g.name), g.assets.size());
    for (const present::AssetProbe& a : g.assets) {
      // The start prints as ISO UTC and the duration with one decimal and "s"; either prints "?"
      // when unknown.
      fmt::format_to(out.it(), "     {} kind={} resolvable={} start={} dur={} tracks={}\n", shown(a.name), a.kind, a.resolvable,
                         a.start ? base::format_iso_utc(*a.start) : "?",
                         a.duration ? t1(*a.duration) + "s" : "?", a.tracks);
    }
  }
}

// Both lenses print as a pair. A single lens prints alone, and with no first lens nothing is
// printed.
std::string lens_piece(const present::SpanPlan& plan) {
  if (plan.lens && plan.lens2) {
    return fmt::format(" lens={}+{} (paired)", present::lens_model_name(*plan.lens),
                       present::lens_model_name(*plan.lens2));
  }
  if (plan.lens) return fmt::format(" lens={}", present::lens_model_name(*plan.lens));
  return "";
}

// Only the last path component is shown, escaped.
std::string file_name_of(const std::filesystem::path& path) { return fmt::format("{}", shown(path.filename().string())); }

void append_sources(ReportSink& out, const present::PresentationModel& model, const SpanPlanner& plan_span) {
  std::vector<const present::MediaGroupPlan*> sources;
  const std::vector<present::MediaRef> refs = present::playable_media_refs(model.plans);
  // Only plans whose key is among the playable media refs are listed, in plan order.
  for (const present::MediaGroupPlan& plan : model.plans) {
    if (std::any_of(refs.begin(), refs.end(), [&](const present::MediaRef& r) { return r.key == plan.key; })) {
      sources.push_back(&plan);
    }
  }
  fmt::format_to(out.it(), "sources (pooled decoders): {}\n", sources.size());
  for (const present::MediaGroupPlan* source : sources) {
    fmt::format_to(out.it(), "  [{}] source_id={} {} span(s):\n", shown(source->label), shown(source->key), source->spans.size());
    for (const present::MediaSpan& span : source->spans) {
      // plan_span is called once per span.
      const present::SpanPlan plan = plan_span(span);
      // An unknown end prints "?" padded to eight characters, so it lines up with the t8 times.
      const std::string end =
          span.duration == present::kUnknownEnd ? right_aligned("?", 8) : t8(span.start + span.duration);
      fmt::format_to(out.it(), "     {}..{} s  {}  projection={}{}{}\n", t8(span.start), end, file_name_of(span.path),
                         datasource::projection_word(plan.kind), lens_piece(plan),
                         plan.partner ? " partner=" + file_name_of(plan.partner->path) : "");
    }
  }
}

void append_layout(ReportSink& out, const present::PresentationModel& model) {
  std::vector<std::string> keys;
  for (const present::MediaRef& ref : present::playable_media_refs(model.plans)) keys.push_back(ref.key);
  // The layout shown is the one built from the playable keys with default_for_media, then passed
  // through or_map_when_all_empty.
  const present::Layout layout = present::Layout::or_map_when_all_empty(present::Layout::default_for_media(keys));
  fmt::format_to(out.it(), "default layout: {} leaf/leaves\n", layout.leaf_count());
  std::string tree;
  print_layout_tree(tree, layout.root, 0);
  out += tree;
}

void append_timeline(ReportSink& out, const present::TimelineModel& timeline) {
  const present::TimeSpan extent = timeline.data_span;
  // The minutes use the same 1e-9 s floor as the telemetry duration, so an empty extent prints 0.0
  // min.
  fmt::format_to(out.it(), "extent: {}..{} s ({} min)  = {} .. {}\n", t1(extent.lo), t1(extent.hi),
                     t1(std::max(extent.hi - extent.lo, 1e-9) / 60), base::format_iso_utc(extent.lo),
                     base::format_iso_utc(extent.hi));
  fmt::format_to(out.it(), "default view: {}..{} s  = {} .. {}\n", t1(timeline.default_view.lo),
                     t1(timeline.default_view.hi), base::format_iso_utc(timeline.default_view.lo),
                     base::format_iso_utc(timeline.default_view.hi));

  fmt::format_to(out.it(), "races: {}\n", timeline.races.size());
  for (const present::TimelineRace& r : timeline.races) {
    fmt::format_to(out.it(), "  {}..{} s  {} [{}]\n", t8(r.start), t8(r.end), shown(r.name), shown(r.race_type.value_or("?")));
  }

  std::size_t by_kind[4] = {};
  // Each leg is counted in the slot of its kind's enum value.
  for (const present::TimelineLeg& l : timeline.legs) ++by_kind[static_cast<std::size_t>(l.kind)];
  fmt::format_to(out.it(), "legs: {} (upwind {}, downwind {}, reach {}, other {})\n", timeline.legs.size(),
                     by_kind[static_cast<std::size_t>(present::LegKind::Upwind)],
                     by_kind[static_cast<std::size_t>(present::LegKind::Downwind)],
                     by_kind[static_cast<std::size_t>(present::LegKind::Reach)],
                     by_kind[static_cast<std::size_t>(present::LegKind::Leg)]);
  for (std::size_t i = 0; i < std::min(timeline.legs.size(), kListedLegs); ++i) {
    const present::TimelineLeg& l = timeline.legs[i];
    fmt::format_to(out.it(), "  {}..{} s  {}\n", t8(l.start), t8(l.end), leg_kind_name(l.kind));
  }
  // For example, 15 legs list the first 12 and then "… 3 more".
  if (timeline.legs.size() > kListedLegs) fmt::format_to(out.it(), "  … {} more\n", timeline.legs.size() - kListedLegs);

  // Only tacks and gybes are counted by kind; other maneuvers count only in the total.
  const auto tacks = std::count_if(timeline.maneuvers.begin(), timeline.maneuvers.end(),
                                   [](const auto& m) { return m.kind == present::TimelineEventKind::Tack; });
  const auto gybes = std::count_if(timeline.maneuvers.begin(), timeline.maneuvers.end(),
                                   [](const auto& m) { return m.kind == present::TimelineEventKind::Gybe; });
  fmt::format_to(out.it(), "maneuvers: {} (tack {}, gybe {})\n", timeline.maneuvers.size(), tacks, gybes);

  fmt::format_to(out.it(), "comments: {}\n", timeline.comments.size());
  for (std::size_t i = 0; i < std::min(timeline.comments.size(), kListedComments); ++i) {
    fmt::format_to(out.it(), "  {} s  {}\n", t8(timeline.comments[i].time), shown(timeline.comments[i].text));
  }

  fmt::format_to(out.it(), "coverage bands: {}\n", timeline.bands.size());
  for (const present::CoverageBand& band : timeline.bands) {
    double footage = 0;
    std::optional<double> earliest;
    std::optional<double> latest;
    // Footage and the latest time use only ranges with a known, finite end; the earliest time uses
    // any finite start. For example, 100..160 and 200..(unknown) give 60 s of footage and
    // 100..160.
    for (const present::TimeRange& r : band.video) {
      const bool end_known = r.end != present::kUnknownEnd && std::isfinite(r.end);
      if (end_known) {
        footage += r.end - r.start;
        latest = std::max(latest.value_or(r.end), r.end);
      }
      if (std::isfinite(r.start)) earliest = std::min(earliest.value_or(r.start), r.start);
    }
    std::string stills;
    if (!band.stills.empty()) {
      const auto [lo, hi] = std::minmax_element(band.stills.begin(), band.stills.end());
      stills = fmt::format(", {} still(s) {}..{} s", band.stills.size(), t1(*lo), t1(*hi));
    }
    // A band with no usable range prints 0.0..0.0 for its times.
    fmt::format_to(out.it(), "  [{}] {} span(s), {} s footage, {}..{} s{}\n", shown(band.label), band.video.size(),
                       fixed_number(footage, 0), t1(earliest.value_or(0)), t1(latest.value_or(0)), stills);
  }

  // The main boat's span, or "none" when there is none.
  if (const std::optional<present::TimeSpan>& span = timeline.main_boat_span) {
    fmt::format_to(out.it(), "data span: {}..{} s ({} min)  = {} .. {}\n", t1(span->lo), t1(span->hi),
                       t1((span->hi - span->lo) / 60), base::format_iso_utc(span->lo), base::format_iso_utc(span->hi));
  } else {
    out += "data span: none\n";
  }
  fmt::format_to(out.it(), "race-start snap targets: {}\n", timeline.snap_targets.size());
}

void write_track_line(ReportSink& out, const present::MapBoat& track) {
  // An empty track prints its clock as 0.0..0.0.
  const double first = track.points.empty() ? 0 : track.points.front().time;
  const double last = track.points.empty() ? 0 : track.points.back().time;
  fmt::format_to(out.it(), "  {} — {} samples, clock {}..{}s", shown(track.name), track.points.size(), t1(first), t1(last));

  constexpr double inf = std::numeric_limits<double>::infinity();
  double lat_lo = inf, lat_hi = -inf, lon_lo = inf, lon_hi = -inf;
  bool any = false;
  // The bounding box takes only points whose latitude and longitude are both finite; when no point
  // qualifies, the box is left out.
  for (const present::TrackPoint& p : track.points) {
    if (!std::isfinite(p.lat) || !std::isfinite(p.lon)) continue;
    any = true;
    lat_lo = std::min(lat_lo, p.lat);
    lat_hi = std::max(lat_hi, p.lat);
    lon_lo = std::min(lon_lo, p.lon);
    lon_hi = std::max(lon_hi, p.lon);
  }
  if (any) {
    fmt::format_to(out.it(), ", lat {}..{}, lon {}..{}", fixed_number(lat_lo, 5), fixed_number(lat_hi, 5),
                        fixed_number(lon_lo, 5), fixed_number(lon_hi, 5));
  }

  // The position at kMapTime; its heading, when known, prints rounded to whole degrees.
  if (const std::optional<present::TrackPoint> at = present::track_position_at(track, kMapTime)) {
    fmt::format_to(out.it(), ", @t=0 ({},{}){}", fixed_number(at->lat, 5), fixed_number(at->lon, 5),
                        at->heading ? " hdg " + fixed_number(*at->heading, 0) + "°" : "");
  } else {
    out += ", @t=0 (no data)";
  }
  const present::TrackWindow tail = present::track_window_at(track, kMapTime, kTailBefore, kTailAfter);
  // Both parts of the window, each of which holds the point at the time asked for.
  const std::size_t tail_points = present::tail_back_points(tail).size() + present::tail_ahead_points(tail).size();
  fmt::format_to(out.it(), ", tail@t=0 {} pts\n", tail_points);
}

void append_map(ReportSink& out, const present::MapData& map) {
  fmt::format_to(out.it(), "map: {} boat track(s), {} race course(s), {} course line(s), {} mark(s)\n", map.boats.size(),
                     map.courses.size(), present::count_course_lines(map), present::count_course_marks(map));
  for (const present::MapBoat& track : map.boats) write_track_line(out, track);
}

void write_document_summary(ReportSink& out, const present::DocumentProbe& probe) {
  fmt::format_to(out.it(), "document: {}\n", shown(probe.title));
  fmt::format_to(out.it(), "format: {}\n", probe.is_tvd3 ? "tvd3" : "tvd2");
  fmt::format_to(out.it(), "event timezone: {}\n", shown(probe.event_timezone.value_or("-")));
  fmt::format_to(out.it(), "main boat key: {}\n", shown(probe.main_boat_key.value_or("-")));
  // The secondary boat line appears only when the document names one.
  if (probe.secondary_boat_key) fmt::format_to(out.it(), "secondary boat key: {}\n", shown(*probe.secondary_boat_key));
  append_boats(out, probe);
  append_races(out, probe);
  append_media_groups(out, probe);
  fmt::format_to(out.it(), "highlighted time ranges: {}\n", probe.highlighted_range_count);
  out += "---\n";
}

void write_model_report(ReportSink& out, const present::PresentationModel& model, const SpanPlanner& plan_span) {
  out += "clock: absolute UTC epoch seconds\n";
  if (model.overlay_source) {
    // The data clock's row count is the length of the overlay source's columns.
    fmt::format_to(out.it(), "data clock: {} rows\n", model.overlay_source->columns.len());
  } else {
    out += "data clock: none\n";
  }
  append_sources(out, model, plan_span);
  append_layout(out, model);
  // Unresolved media are listed by path only when there are any.
  if (!model.unresolved.empty()) {
    fmt::format_to(out.it(), "unresolved media ({}):\n", model.unresolved.size());
    for (const present::UnresolvedAsset& u : model.unresolved) fmt::format_to(out.it(), "  - {}\n", shown(u.path.string()));
  }
  out += "--- timeline ---\n";
  append_timeline(out, model.timeline);
  out += "---\n";
  append_map(out, model.map);
}

}  // namespace

std::string format_document_summary(const present::DocumentProbe& probe) {
  std::string text;
  // Every piece the sink emits is appended to text. flush is called before returning, so nothing
  // still held by the sink is lost.
  ReportSink out([&](std::string_view piece) { text += piece; });
  write_document_summary(out, probe);
  out.flush();
  return text;
}

std::string format_model_report(const present::PresentationModel& model, const SpanPlanner& plan_span) {
  std::string text;
  ReportSink out([&](std::string_view piece) { text += piece; });
  write_model_report(out, model, plan_span);
  out.flush();
  return text;
}

void print_layout_tree(std::string& out, const present::LayoutNode& node, std::size_t depth) {
  // Indent is two blanks per level starting at one level. For example, depth 0 gives 2 blanks and
  // its children 4.
  const std::string indent((depth + 1) * 2, ' ');
  if (const auto* split = node.split()) {
    fmt::format_to(std::back_inserter(out), "{}split#{} {} ratio={}\n", indent, split->id, present::word(split->dir),
                       fixed_number(split->ratio, 2));
    // Both children of a split are printed, first a then b, one level deeper. A leaf ends the
    // recursion.
    print_layout_tree(out, *split->a, depth + 1);
    print_layout_tree(out, *split->b, depth + 1);
    return;
  }
  const present::PaneState& leaf = *node.leaf();
  // A leaf prints its id, its content, its metric labels, and " auto" when its metrics use the
  // auto preset.
  fmt::format_to(std::back_inserter(out), "{}leaf#{} {} metrics=[{}]{}\n", indent, leaf.id, content_name(leaf.content),
                     metric_labels(leaf.metrics), leaf.metrics.auto_preset ? " auto" : "");
}

void dump_document(const std::filesystem::path& path) {
  // The error is escaped before it is printed, and the process exits with code 1, so nothing after
  // a failed load runs.
  auto fail = [](const std::string& error) {
    std::fprintf(stderr, "error: %s\n", base::escape_for_log(error).c_str());
    std::exit(1);
  };
  // Both halves come from one load: the summary reads the document as stored, then the model is
  // built from the same loaded document (a second load would extract every column again).
  base::Result<datasource::LoadedDocument> loaded = datasource::load_document(path);
  if (!loaded.ok()) fail(loaded.error());
  // Written as it is made, so that a very long name or comment is never held whole.
  ReportSink out([](std::string_view piece) { write_stdout_or_exit(piece); });
  // The summary is written from the loaded document before that document is moved into the model
  // below; this order is needed, because the move leaves nothing to probe.
  write_document_summary(out, present::probe_loaded_document(*loaded));
  out.flush();
  const present::PresentationModel model = present::presentation_model_from_document(
      std::make_shared<datasource::LoadedDocument>(std::move(*loaded)), {});
  // The report uses plan_span_media to plan each span.
  write_model_report(out, model, present::plan_span_media);
  out.flush();
}

}  // namespace tavio
