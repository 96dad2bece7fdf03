/*
 * Tests how build_timeline_model turns a datasource Document, race info, coverage bands and an
 * optional main-boat span into a TimelineModel, and checks the model's queries. The helpers write
 * times as ISO text through base::format_iso_utc, so the model must parse them back. Tests cover
 * race sorting and snap merging, leg and maneuver filtering, main-boat labels, comment collection
 * and navigation, span padding, band edges and upserts, the initial playhead, and race zoom
 * presets.
 */
#include "present/timeline/timeline_model.h"

#include <gtest/gtest.h>

#include <cmath>

#include "base/time/utc.h"
#include "present/clamp.h"

namespace present {
namespace {
namespace timeline_model_test {

using datasource::Annotation;
using datasource::Boat;
using datasource::Document;
using datasource::JsonTime;
using datasource::Race;
using datasource::RaceInfo;
using datasource::RiEvent;
using datasource::RiLeg;

// A whole-second base time. Every test time is an offset from it.
constexpr double T0 = 1717243200;  // 2024-06-01T12:00:00Z

std::string iso(double t) { return base::format_iso_utc(t); }

// An absent start or end leaves that field unset, so the model sees a race without that time.
Race race(std::optional<double> start, std::optional<double> end = std::nullopt, std::optional<std::string> name = {}) {
  Race r;
  r.name = std::move(name);
  if (start) r.start_time = iso(*start);
  if (end) r.end_time = iso(*end);
  return r;
}

Annotation annotation(std::optional<std::string> type, std::optional<double> t, std::optional<std::string> text,
                      std::optional<std::string> key = {}) {
  Annotation a;
  a.type = std::move(type);
  // An absent time leaves the timestamp unset. The test below sets a numeric timestamp directly.
  if (t) a.timestamp = JsonTime{iso(*t)};
  a.comment = std::move(text);
  a.key = std::move(key);
  return a;
}

// A single boat with key "b1" and no name, so labels fall back to the key.
Document boats_doc() {
  Document d;
  d.boats.push_back(Boat{});
  d.boats[0].key = "b1";
  return d;
}

TEST(TimelineRaces, SortedNamedAndSnapTargetsMerged) {
  Document d;
  // Of the seven races, the one without a start and the one with an unreadable start are dropped,
  // which leaves five.
  d.races = {race(T0 + 100, T0 + 50, std::string("Late")), race(T0), race(T0 + 0.3), race(T0 + 10.3),
             race(T0 + 10.8), race(std::nullopt), [] {
               Race r;
               r.start_time = "garbage";
               return r;
             }()};
  TimelineModel m = build_timeline_model(d, {}, {}, std::nullopt);
  ASSERT_EQ(m.races.size(), 5u);
  // Races are sorted by start. An unnamed race is called "Race".
  EXPECT_EQ(m.races[0].name, "Race");
  EXPECT_EQ(m.races.back().name, "Late");
  EXPECT_EQ(m.races.back().end, T0 + 100);  // an end before the start ends at the start
  EXPECT_EQ(m.races[0].end, T0);            // no end: ends at its start
  // 0.3 s apart: one target; 0.5 s apart: two.
  EXPECT_EQ(m.snap_targets, (std::vector<double>{T0, T0 + 10.3, T0 + 10.8, T0 + 100}));
  // T0 + 10.5 is 0.2 s from the merged target T0 + 10.3.
  EXPECT_TRUE(m.is_near_snap_target(T0 + 10.5, 0.25));
  // T0 + 50 is 50 s from the nearest targets on either side, far outside 10 s.
  EXPECT_FALSE(m.is_near_snap_target(T0 + 50, 10));
  EXPECT_FALSE(TimelineModel{}.is_near_snap_target(0, 1e9));
}

TEST(TimelineSnap, NearestRaceStartWithinTheTolerance) {
  TimelineModel m;
  m.snap_targets = {T0, T0 + 10.3, T0 + 10.8, T0 + 100};
  struct Case {
    double t, tolerance;
    std::optional<double> target;
  };
  const Case cases[] = {
      {T0 + 10.5, 0.25, T0 + 10.3},  // equally near: the earlier
      {T0 + 10.6, 0.25, T0 + 10.8},
      {T0 + 95, 5, T0 + 100},        // the tolerance itself counts
      {T0 + 94.9, 5, std::nullopt},
      {T0 - 3, 2, std::nullopt},
      {std::nan(""), 1e9, std::nullopt},
      {T0, std::nan(""), std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(m.nearest_snap_target(c.t, c.tolerance), c.target) << c.t - T0;
  EXPECT_EQ(TimelineModel{}.nearest_snap_target(T0, 1e9), std::nullopt);
}

TEST(TimelineLegsAndManeuvers, OnlyKnownTypesOfTheMainBoat) {
  Document d = boats_doc();
  RaceInfo info;
  info.legs = {RiLeg{iso(T0), "Upwind", 300.0},
               RiLeg{iso(T0 + 0.2), "Upwind", 300.1},  // same leg again
               RiLeg{iso(T0 + 400), "upwind", 10.0},
               RiLeg{iso(T0 + 500), "Beat", 10.0},
               RiLeg{iso(T0 + 600), "Downwind", -20.0},
               RiLeg{iso(T0 + 700), "Reach", std::nan("")},
               RiLeg{std::nullopt, "Reach", 5.0},
               RiLeg{iso(T0 + 800), "Reach", 1e308}};
  // The second Tack, 0.4 s after the first, is not kept, but the Gybe 0.1 s after a Tack is.
  // Lower-case "tack" and the untimed Gybe are dropped, and the result is sorted by time.
  info.events = {RiEvent{iso(T0 + 10), "Tack"},   RiEvent{iso(T0 + 10.4), "Tack"},
                 RiEvent{iso(T0 + 20), "Tack"},   RiEvent{iso(T0 + 20.1), "Gybe"},
                 RiEvent{iso(T0 + 30), "tack"},   RiEvent{iso(T0 + 5), "Gybe"},
                 RiEvent{std::nullopt, "Gybe"}};
  TimelineModel m = build_timeline_model(d, info, {}, std::nullopt);
  ASSERT_EQ(m.legs.size(), 4u);
  // Upwind, Downwind and Reach are kept. Lower-case "upwind" and "Beat" are dropped, as are the
  // repeated Upwind and the untimed Reach.
  EXPECT_EQ(m.legs[0], (TimelineLeg{T0, T0 + 300, LegKind::Upwind}));
  // A negative duration ends the leg at its start, and so does the NaN duration in the next case.
  EXPECT_EQ(m.legs[1], (TimelineLeg{T0 + 600, T0 + 600, LegKind::Downwind}));
  EXPECT_EQ(m.legs[2], (TimelineLeg{T0 + 700, T0 + 700, LegKind::Reach}));
  // A huge duration still yields a finite end.
  EXPECT_TRUE(std::isfinite(m.legs[3].end));
  std::vector<std::pair<double, TimelineEventKind>> got;
  for (const auto& e : m.maneuvers) got.emplace_back(e.time, e.kind);
  EXPECT_EQ(got, (std::vector<std::pair<double, TimelineEventKind>>{{T0 + 5, TimelineEventKind::Gybe},
                                                                    {T0 + 10, TimelineEventKind::Tack},
                                                                    {T0 + 20, TimelineEventKind::Tack},
                                                                    {T0 + 20.1, TimelineEventKind::Gybe}}));
  EXPECT_EQ(m.main_boat_label, "b1");
}

TEST(TimelineMainBoat, LabelFromTrimmedNameElseKey) {
  Document d = boats_doc();
  d.boats.push_back(Boat{});
  d.boats[1].key = "b2";
  d.boats[1].name = "  Orca \t";
  d.main_boat_key = "b2";
  // The main boat's name is used with its blanks trimmed.
  EXPECT_EQ(build_timeline_model(d, {}, {}, std::nullopt).main_boat_label, "Orca");
  d.boats[1].name = " ? ";
  // With the name " ? ", the label falls back to the boat's key.
  EXPECT_EQ(build_timeline_model(d, {}, {}, std::nullopt).main_boat_label, "b2");
  d.main_boat_key = "nobody";  // falls back to the first boat
  EXPECT_EQ(build_timeline_model(d, {}, {}, std::nullopt).main_boat_label, "b1");
  // A document without boats has no label.
  EXPECT_FALSE(build_timeline_model(Document{}, {}, {}, std::nullopt).main_boat_label);
}

TEST(TimelineComments, WhichAnnotationsBecomeComments) {
  Document d = boats_doc();
  // Only text or the "Comment" type makes an annotation a comment, and a timestamp is required.
  // Only Comment-typed annotations carry a source.
  d.boats[0].annotations = {annotation("Note", T0 + 3, std::nullopt),        // not a comment
                            annotation("Note", T0 + 2, std::string("text")),  // comment without source
                            annotation("Comment", T0 + 2, std::nullopt, std::string("A1")),
                            annotation("Comment", std::nullopt, std::string("no time")),
                            annotation(std::nullopt, T0 + 1, std::string("untyped"))};
  Annotation ms;
  ms.type = "Comment";
  ms.timestamp = JsonTime{(T0 + 4) * 1000.0};  // a number is milliseconds
  d.boats[0].annotations.push_back(ms);
  auto comments = collect_timeline_comments(d.boats);
  // Of the six annotations, four become comments, sorted by time.
  ASSERT_EQ(comments.size(), 4u);
  EXPECT_EQ(comments[0].text, "untyped");
  EXPECT_FALSE(comments[0].source);
  EXPECT_EQ(comments[1].text, "text");  // equal times keep document order
  EXPECT_FALSE(comments[1].source);
  EXPECT_EQ(comments[2].text, "");
  ASSERT_TRUE(comments[2].source);
  EXPECT_EQ(*comments[2].source, (CommentSource{"b1", std::string("A1")}));
  // annotation_index is the annotation's position in the boat's list, counting the annotations
  // that were skipped.
  EXPECT_EQ(comments[2].annotation_index, 2u);
  EXPECT_EQ(comments[3].time, T0 + 4);
  EXPECT_EQ(comments[3].annotation_index, 5u);

  TimelineModel m = build_timeline_model(d, {}, {}, std::nullopt);
  // The search is strict: a comment exactly at the given time is not "after" it.
  EXPECT_EQ(m.next_comment_after(T0 + 2), T0 + 4);     // its own time is skipped
  EXPECT_EQ(m.next_comment_after(T0 + 1.998), T0 + 2);  // 2 ms before, it is found
  EXPECT_EQ(m.previous_comment_before(T0 + 2), T0 + 1);
  EXPECT_FALSE(m.previous_comment_before(T0 + 1));
  EXPECT_FALSE(m.next_comment_after(T0 + 4));

  // After an edit the comments are read again and the extents follow.
  d.boats[0].annotations.push_back(annotation("Comment", T0 + 1000, std::string("later")));
  // reload_comments reads the comments again, and the data span grows to take in the new one at T0
  // + 1000.
  m.reload_comments(d);
  EXPECT_EQ(m.comments.size(), 5u);
  EXPECT_GT(m.data_span.hi, T0 + 1000);
}

TEST(TimelineSpans, PaddingAndFallbacks) {
  // Only the main boat's data: both extents are its span padded by 1 %, the view cut to it.
  auto [data, view] = timeline_spans({}, {}, {}, {}, {}, TimeSpan{1000, 2000});
  EXPECT_EQ(data, (TimeSpan{990, 2010}));
  EXPECT_EQ(view, (TimeSpan{990, 2010}));
  // Nothing at all.
  std::tie(data, view) = timeline_spans({}, {}, {}, {}, {}, std::nullopt);
  // With no data at all, both spans fall back to -1..1.
  EXPECT_EQ(data, (TimeSpan{-1, 1}));
  EXPECT_EQ(view, (TimeSpan{-1, 1}));
  // A race inside longer boat data: the view pads the race by 2 % (at least 1 s).
  std::vector<TimelineRace> races{{"R", {}, 5000, 6000}};
  std::tie(data, view) = timeline_spans({}, races, {}, {}, {}, TimeSpan{0, 10000});
  // The data span pads the 10000 s of boat data by 100 s. The view pads the 1000 s race by 20 s.
  EXPECT_EQ(data, (TimeSpan{-100, 10100}));
  EXPECT_EQ(view, (TimeSpan{4980, 6020}));
  // A video without known length counts only with its start.
  CoverageBand band;
  band.key = "g";
  band.video = {{3000, kUnknownEnd}};
  std::tie(data, view) = timeline_spans({band}, races, {}, {}, {}, std::nullopt);
  // The video counts only from its start at 3000 and the race reaches 6000. 1 % of that 3000 s is
  // 30 s on each side.
  EXPECT_EQ(data, (TimeSpan{3000 - 30, 6000 + 30}));
  EXPECT_EQ(view, data);  // the 60 s pad is cut to the data span
}

TEST(TimelineBands, EdgesUpsertAndInitialPlayhead) {
  Document d;
  d.races = {race(T0 + 100, T0 + 2000)};
  CoverageBand a;
  a.key = "A";
  // The video starting at T0 + 500.3 lies 0.3 s after one starting at T0 + 500, and only T0 + 500
  // becomes an edge.
  a.video = {{T0 + 500, T0 + 600}, {T0 + 500.3, kUnknownEnd}};
  a.stills = {T0 + 700};
  TimelineModel m = build_timeline_model(d, {}, {a}, std::nullopt);
  EXPECT_EQ(m.band_edges, (std::vector<double>{T0 + 500, T0 + 700}));  // ends are not edges
  // Media start first even though the race starts earlier.
  EXPECT_EQ(m.initial_playhead(), T0 + 500);
  // The search is strict, so the edge at the given time is skipped.
  EXPECT_EQ(m.next_band_edge_after(T0 + 500), T0 + 700);
  EXPECT_EQ(m.previous_band_edge_before(T0 + 700), T0 + 500);

  CoverageBand a2 = a;
  a2.video = {{T0 - 1000, T0 - 900}};
  a2.stills.clear();
  // Band "A" is replaced, so its old edges go, and the data span widens to take in the earlier
  // video.
  m.upsert_coverage_band(a2);  // replaces by key
  ASSERT_EQ(m.bands.size(), 1u);
  EXPECT_EQ(m.band_edges, (std::vector<double>{T0 - 1000}));
  EXPECT_LT(m.data_span.lo, T0 - 1000);
  CoverageBand b;
  b.key = "B";
  b.audio = {{T0 + 50, T0 + 60}};
  // A new key adds a second band.
  m.upsert_coverage_band(b);
  EXPECT_EQ(m.bands.size(), 2u);
  m.set_coverage_bands({});
  EXPECT_TRUE(m.band_edges.empty());
  // Without bands, the playhead falls back to the race start. Only the race start remains a snap
  // target.
  EXPECT_EQ(m.initial_playhead(), T0 + 100);  // the race start
  EXPECT_EQ(m.snap_targets, (std::vector<double>{T0 + 100}));
}

TEST(TimelinePlayhead, FallsBackToBoatDataThenDataSpan) {
  // With no races and no bands, the playhead starts at the main boat span's start.
  TimelineModel m = build_timeline_model(Document{}, {}, {}, TimeSpan{1000, 2000});
  EXPECT_EQ(m.initial_playhead(), 1000);
  m = build_timeline_model(Document{}, {}, {}, std::nullopt);
  // With nothing at all, the data span is -1..1, and the playhead and clamp_time both stay inside
  // it.
  EXPECT_EQ(m.initial_playhead(), -1);
  EXPECT_EQ(m.clamp_time(5), 1);
  EXPECT_EQ(m.clamp_time(-5), -1);
}

TEST(RaceZoom, PadsAndFitsIntoTheDataSpan) {
  TimelineModel m;
  m.races = {{"R1", {}, 1000, 1000}, {"R2", {}, 5000, 7000}};
  m.data_span = {0, 100000};
  m.default_view = {900, 7200};
  // Races are numbered from 1. The zero-length race gets 999..1002, and the 2000 s race is padded
  // by 100 s on each side.
  EXPECT_EQ(m.race_zoom_range(1), (TimelineView{999, 1002}));
  EXPECT_EQ(m.race_zoom_range(2), (TimelineView{4900, 7100}));
  // Race 0 and race 3 do not exist.
  EXPECT_FALSE(m.race_zoom_range(0));
  EXPECT_FALSE(m.race_zoom_range(3));
  m.data_span = {1000.5, 100000};
  // When the data span starts at 1000.5, the 3 s range moves right to start there instead of
  // shrinking.
  EXPECT_EQ(m.race_zoom_range(1), (TimelineView{1000.5, 1003.5}));
}

TEST(ZoomPresets, RecognisedByTolerance) {
  TimelineModel m;
  m.races = {{"R1", {}, 1000, 1000}, {"R2", {}, 5000, 7000}};
  m.data_span = {0, 100000};
  m.default_view = {900, 7200};
  // 100..99000 is within 2 % (2000 s) of the data span at both ends.
  EXPECT_EQ(m.zoom_preset_of(100, 99000), (ZoomPreset{ZoomPreset::AllRaces{}}));  // within 2 % of the data span
  EXPECT_EQ(m.zoom_preset_of(910, 7190), (ZoomPreset{ZoomPreset::AllRaces{}}));   // the default view
  // This is near race 2's zoom range of 4900..7100.
  EXPECT_EQ(m.zoom_preset_of(4910, 7080), (ZoomPreset{ZoomPreset::Race{2}}));
  // This is near race 1's zoom range of 999..1002. 3000..4000 matches no preset and reads as
  // Custom.
  EXPECT_EQ(m.zoom_preset_of(999.5, 1002.5), (ZoomPreset{ZoomPreset::Race{1}}));
  EXPECT_EQ(m.zoom_preset_of(3000, 4000), (ZoomPreset{ZoomPreset::Custom{}}));
}

TEST(ZoomPresets, LabelsInTheDocumentZone) {
  TimelineModel m;
  m.zone = "Europe/Berlin";
  m.races = {{"R1", {}, T0 + 5 * 60, T0 + 3600}};  // 12:05 UTC is 14:05 in Berlin in June
  // A race preset's label gives its start time in the model's zone.
  EXPECT_EQ(m.zoom_preset_label({ZoomPreset::Race{1}}), "R1 @ 14:05");
  // Race 2 does not exist, so its label falls back to "All Races".
  EXPECT_EQ(m.zoom_preset_label({ZoomPreset::Race{2}}), "All Races");
  EXPECT_EQ(m.zoom_preset_label({ZoomPreset::AllRaces{}}), "All Races");
  EXPECT_EQ(m.zoom_preset_label({ZoomPreset::Custom{}}), "Custom");
}

}  // namespace timeline_model_test
}  // namespace
}  // namespace present
