#pragma once
// The document's time axis as the timeline, the transport and the keyboard jumps see it:
// races, the main boat's legs and maneuvers, all boats' comments, one coverage band per media
// group, and the padded extents every time is clamped into and a fresh timeline shows. All
// times are Unix seconds.

#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "base/shared_text.h"
#include "datasource/document/document.h"
#include "datasource/document/race_info.h"
#include "datasource/loading/loaded_document.h"
#include "present/media/coverage_band.h"
#include "present/timeline/timeline_view.h"

namespace present {

struct TimeSpan {
  double lo = 0;
  double hi = 0;

  bool operator==(const TimeSpan&) const = default;
};

struct TimelineRace {
  std::string name;  // "Race" when the race has none
  std::optional<std::string> race_type;
  double start = 0;
  double end = 0;

  bool operator==(const TimelineRace&) const = default;
};

enum class LegKind { Upwind, Downwind, Reach, Leg };

struct TimelineLeg {
  double start = 0;
  double end = 0;
  LegKind kind = LegKind::Leg;

  bool operator==(const TimelineLeg&) const = default;
};

struct CommentSource {
  std::string boat_key;
  std::optional<std::string> annotation_key;

  bool operator==(const CommentSource&) const = default;
};

enum class TimelineEventKind { Tack, Gybe, Comment };

struct TimelineEvent {
  base::SharedText text;  // the comment, shared with the document; empty for maneuvers
  std::optional<CommentSource> source;  // only for annotations of type "Comment"
  std::size_t boat_index = 0;           // meaningful only with a source
  std::size_t annotation_index = 0;
  double time = 0;
  TimelineEventKind kind = TimelineEventKind::Comment;

  bool operator==(const TimelineEvent&) const = default;
};

struct ZoomPreset {
  struct AllRaces {
    bool operator==(const AllRaces&) const = default;
  };
  struct Race {
    std::size_t number = 0;  // counted from 1 in the timeline's race list
    bool operator==(const Race&) const = default;
  };
  struct Custom {
    bool operator==(const Custom&) const = default;
  };
  std::variant<AllRaces, Race, Custom> value;

  bool operator==(const ZoomPreset&) const = default;
};

struct TimelineModel {
  std::optional<TimeSpan> main_boat_span;
  std::vector<TimelineRace> races;
  std::vector<TimelineLeg> legs;
  std::vector<TimelineEvent> maneuvers;
  std::vector<TimelineEvent> comments;
  std::vector<CoverageBand> bands;
  std::vector<double> snap_targets;
  std::vector<double> band_edges;
  std::optional<std::string> zone;
  std::optional<base::SharedText> main_boat_label;
  TimeSpan data_span{-1, 1};
  TimeSpan default_view{-1, 1};

  void upsert_coverage_band(CoverageBand band);
  void set_coverage_bands(std::vector<CoverageBand> bands);
  void recompute_extents();
  void reload_comments(const datasource::Document& document);

  double initial_playhead() const;
  double clamp_time(double t) const;
  std::optional<double> next_comment_after(double t) const;
  std::optional<double> previous_comment_before(double t) const;
  std::optional<double> next_band_edge_after(double t) const;
  std::optional<double> previous_band_edge_before(double t) const;
  // The race start nearest to `t` when it lies within `tolerance` seconds of it.
  std::optional<double> nearest_snap_target(double t, double tolerance) const;
  bool is_near_snap_target(double t, double tolerance) const;

  // Presets of the view.
  ZoomPreset zoom_preset_of(double view_start, double view_end) const;
  std::string zoom_preset_label(const ZoomPreset& preset) const;
  std::optional<TimelineView> race_zoom_range(std::size_t race_number) const;

  // The document's clock: wall-clock times of the event zone when it is a known zone, else UTC.
  std::string zone_name() const;
  std::string format_clock_hms(double t) const;
  std::string format_clock_hm(double t) const;
  std::string format_clock_tenths(double t) const;
  // The moment of the reference time's local date at which the clock reads h:m:s; none when
  // the zone skips that clock time on that day.
  std::optional<double> time_at_local_clock(double reference, unsigned hour, unsigned minute, unsigned second) const;
};

// `race_info` is the main boat's race information (empty without a main boat).
TimelineModel build_timeline_model(const datasource::Document& document, const datasource::RaceInfo& race_info,
                                   std::vector<CoverageBand> bands, std::optional<TimeSpan> main_boat_span);

// The same for a loaded document: the main boat (mainBoatKey, else the first boat) gives its
// race information.
TimelineModel build_timeline_model(const datasource::LoadedDocument& doc, std::vector<CoverageBand> bands,
                                   std::optional<TimeSpan> main_boat_span);

// (data span, default view).
std::pair<TimeSpan, TimeSpan> timeline_spans(const std::vector<CoverageBand>& bands,
                                             const std::vector<TimelineRace>& races,
                                             const std::vector<TimelineLeg>& legs,
                                             const std::vector<TimelineEvent>& maneuvers,
                                             const std::vector<TimelineEvent>& comments,
                                             const std::optional<TimeSpan>& main_boat_span);

std::vector<TimelineEvent> collect_timeline_comments(const std::vector<datasource::Boat>& boats);
std::vector<double> band_edges(const std::vector<CoverageBand>& bands);

}  // namespace present
