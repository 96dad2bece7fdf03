// The report's text from hand-made summaries and models: every line form, the lists that are
// cut short, the pieces that appear only sometimes, and the layout tree.

#include <gtest/gtest.h>

#include <string>

#include "present/clamp.h"
#include "tavio/app/core/document_report.h"

namespace tavio {
namespace {

// A hand-made probe covers each line form. Its main boat is starred, a boat named "?" gets zero
// counts, and an asset with no values prints "?" for them.
TEST(DocumentReportTest, DocumentAsStored) {
  present::DocumentProbe probe;
  probe.title = "Aurora";
  probe.is_tvd3 = true;
  probe.main_boat_key = "B1";
  probe.highlighted_range_count = 2;
  present::BoatProbe main;
  main.key = "B1";
  main.name = "Aurora";
  main.is_main = true;
  main.channels = {"BSP", "SOG", "TWS"};
  main.comments = 4;
  main.sail_changes = 1;
  main.maneuvers = 7;
  main.legs = 10;
  main.events = 9;
  present::BoatProbe other;
  other.key = "B2";
  other.name = "?";
  probe.boats = {main, other};
  present::RaceProbe race;
  race.name = "Race 1";
  race.race_type = "WindwardLeeward";
  race.start_time = "2024-06-15T11:00:00.000Z";
  race.course_elements = 5;
  present::RaceProbe bare;
  bare.name = "?";
  probe.races = {race, bare};
  present::AssetProbe clip;
  clip.name = "GX01.MP4";
  clip.kind = "Video";
  clip.resolvable = true;
  // Epoch seconds 1718445600.5 print as UTC with milliseconds, giving 10:00:00.500Z. The duration
  // 1799.96 rounds to one decimal as 1800.0s.
  clip.start = 1718445600.5;
  clip.duration = 1799.96;
  clip.tracks = 3;
  present::AssetProbe unknown;
  unknown.name = "?";
  unknown.kind = "?";
  probe.media_groups = {present::MediaGroupProbe{"Bow", {clip, unknown}}};

  EXPECT_EQ(format_document_summary(probe),
            "document: Aurora\n"
            "format: tvd3\n"
            "event timezone: -\n"
            "main boat key: B1\n"
            "boats: 2\n"
            "  * Aurora — 3 channels, 4 comments, 1 sail changes, 7 maneuvers, 10 legs, 9 events\n"
            "    ? — 0 channels, 0 comments, 0 sail changes, 0 maneuvers, 0 legs, 0 events\n"
            "races: 2\n"
            "  Race 1 [WindwardLeeward] 2024-06-15T11:00:00.000Z..- (5 course elements)\n"
            "  ? [?] -..- (0 course elements)\n"
            "media groups: 1\n"
            "  [Bow] 2 asset(s):\n"
            "     GX01.MP4 kind=Video resolvable=true start=2024-06-15T10:00:00.500Z dur=1800.0s tracks=3\n"
            "     ? kind=? resolvable=false start=? dur=? tracks=0\n"
            "highlighted time ranges: 2\n"
            "---\n");

  // The second pass drops the tvd3 flag and empties the lists. It adds a timezone and a secondary
  // key, whose line appears only when set, and empty lists print only their counts.
  probe.is_tvd3 = false;
  probe.event_timezone = "Europe/Berlin";
  probe.secondary_boat_key = "B2";
  probe.boats.clear();
  probe.races.clear();
  probe.media_groups.clear();
  EXPECT_EQ(format_document_summary(probe),
            "document: Aurora\n"
            "format: tvd2\n"
            "event timezone: Europe/Berlin\n"
            "main boat key: B1\n"
            "secondary boat key: B2\n"
            "boats: 0\n"
            "races: 0\n"
            "media groups: 0\n"
            "highlighted time ranges: 2\n"
            "---\n");
}

// Names and keys from a document are printed with their control characters escaped: a new line,
// a carriage return or a terminal escape cannot break the report's lines or reach the terminal.
TEST(DocumentReportTest, ControlCharactersOfDocumentTextsAreEscaped) {
  present::DocumentProbe probe;
  // The title carries a terminal title sequence. ESC and BEL must come out as \x1b and \x07.
  probe.title = "T\x1b]0;owned\x07";
  probe.main_boat_key = "K\r";
  present::BoatProbe boat;
  // Unescaped, the line break would start a forged "boats: 99" line in the report.
  boat.name = "A\nboats: 99";
  probe.boats = {boat};
  present::RaceProbe race;
  race.name = "R\x1b[2J";
  probe.races = {race};
  probe.media_groups = {present::MediaGroupProbe{"G\n", {}}};
  const std::string summary = format_document_summary(probe);
  EXPECT_EQ(summary,
            "document: T\\x1b]0;owned\\x07\n"
            "format: tvd2\n"
            "event timezone: -\n"
            "main boat key: K\\r\n"
            "boats: 1\n"
            "    A\\nboats: 99 — 0 channels, 0 comments, 0 sail changes, 0 maneuvers, 0 legs, 0 events\n"
            "races: 1\n"
            "  R\\x1b[2J [?] -..- (0 course elements)\n"
            "media groups: 1\n"
            "  [G\\n] 0 asset(s):\n"
            "highlighted time ranges: 0\n"
            "---\n");
  // Besides the exact text, no raw ESC or carriage return may remain anywhere in the summary.
  EXPECT_EQ(summary.find('\x1b'), std::string::npos);
  EXPECT_EQ(summary.find('\r'), std::string::npos);
}

// The one-character CSI (U+009B) and the other C1 controls, and bytes that are not UTF-8, are
// escaped as ESC is: a boat named so cannot clear the terminal the report is printed on.
TEST(DocumentReportTest, C1ControlsAndBrokenUtf8OfDocumentTextsAreEscaped) {
  present::DocumentProbe probe;
  probe.title = "T\xc2\x9d" "0;owned\xc2\x9c";
  present::BoatProbe boat;
  // The two-byte ø is valid UTF-8 and no control, so it passes through unescaped beside the
  // escaped CSI.
  boat.name = "Fjord\xc2\x9b" "2J R\xc3\xb8nner";
  probe.boats = {boat};
  present::RaceProbe race;
  // A lone 0x9B byte is not UTF-8 and is printed as the byte escape \x9b.
  race.name = "R\x9b" "2J";
  probe.races = {race};
  const std::string summary = format_document_summary(probe);
  EXPECT_NE(summary.find("document: T\\u009d0;owned\\u009c\n"), std::string::npos) << summary;
  EXPECT_NE(summary.find("    Fjord\\u009b2J R\xc3\xb8nner — 0 channels"), std::string::npos) << summary;
  EXPECT_NE(summary.find("  R\\x9b2J [?]"), std::string::npos) << summary;
  EXPECT_EQ(summary.find("\xc2\x9b"), std::string::npos);
  EXPECT_EQ(summary.find('\x9b'), summary.npos);
}

// A hand-built model with one group of three spans, an empty group, one unresolved asset, and a
// timeline long enough for the report to cut its lists.
present::PresentationModel model_with_media() {
  present::PresentationModel model;
  present::MediaGroupPlan group;
  group.group_index = 0;
  group.label = "Bow camera";
  group.key = "g1";
  // The seventh and eighth fields mark 360 and still-image spans, as plan_for_test reads them.
  // Start 100 plus duration 50.25 prints as 100.0..150.2, and the unknown end of the still prints
  // as "?".
  group.spans = {
      present::MediaSpan{"/m/GX01.MP4", std::nullopt, 100, 50.25, 0, 0, false, false},
      present::MediaSpan{"/m/PANO.MP4", std::nullopt, 150.25, 20, 0, 1, true, false},
      present::MediaSpan{"/m/IMG_1.JPG", std::nullopt, 200.04, present::kUnknownEnd, 0, 2, false, true},
  };
  present::MediaGroupPlan empty;
  empty.group_index = 1;
  empty.label = "Nothing";
  empty.key = "g2";
  present::UnresolvedAsset missing;
  missing.path = "/m/LOST.MP4";
  missing.start = 300;
  missing.duration = present::kUnknownEnd;
  // The lost asset is listed both in its group and model-wide, so it is reported once.
  group.unresolved = {missing};
  model.plans = {group, empty};
  model.unresolved = {missing};

  present::TimelineModel& t = model.timeline;
  // 3700.26 - 90 = 3610.26 s, which is 60.2 min. Read as epoch seconds, 90 gives
  // 1970-01-01T00:01:30.000Z.
  t.data_span = {90, 3700.26};
  t.default_view = {95.5, 3600};
  t.races = {present::TimelineRace{"Race 1", std::nullopt, 400, 1900.05}};
  // Kinds cycle with i % 4, giving five of each of the four kinds. The report lists twelve legs,
  // then "… 8 more".
  for (int i = 0; i < 20; ++i) {
    t.legs.push_back(present::TimelineLeg{400.0 + 100 * i, 500.0 + 100 * i,
                                          static_cast<present::LegKind>(i % 4)});
  }
  t.maneuvers.resize(3);
  t.maneuvers[0].kind = present::TimelineEventKind::Tack;
  t.maneuvers[1].kind = present::TimelineEventKind::Gybe;
  t.maneuvers[2].kind = present::TimelineEventKind::Tack;
  // Ten comments, of which the report lists the first eight.
  for (int i = 0; i < 10; ++i) {
    present::TimelineEvent c;
    c.time = 410.0 + i;
    // A comment may hold line breaks and terminal escapes; the report shows them escaped.
    c.text = "comment " + std::to_string(i) + (i == 0 ? "\r\n\x1b[31m" : "");
    t.comments.push_back(c);
  }
  // Bands derive from the plans: two footage spans of 50.25 + 20 s round to "70 s footage", plus
  // one still.
  t.bands = present::coverage_bands_of(model.plans);
  t.snap_targets = {700};
  // 3000 - 120 = 2880 s, printed as 48.0 min.
  t.main_boat_span = present::TimeSpan{120, 3000};

  present::MapBoat boat;
  boat.name = "Aurora";
  // Clocks run from -10 to 10 s. Only the point at t=0 has a first field, 12.0, which the report
  // shows as "hdg 12°" for that point.
  boat.points = {{std::nullopt, -10, 54.1, 10.2}, {12.0, 0, 54.2, 10.3}, {14.0, 10, 54.3, 10.4}};
  present::MapBoat empty_track;
  // A track with no points prints zero samples, a 0..0 clock and "(no data)".
  empty_track.name = "?";
  model.map.boats = {boat, empty_track};
  return model;
}

datasource::FisheyeLens lens_of(datasource::LensRecordKind kind) {
  datasource::FisheyeLens lens;
  lens.record_kind = kind;
  return lens;
}

// Chooses a projection from the span's flags alone. A 360 span gets a paired fisheye with a back
// partner, a video gets a single fisheye, and a still keeps the default plan, which the report
// prints as flat.
present::SpanPlan plan_for_test(const present::MediaSpan& span) {
  using datasource::LensRecordKind;
  using datasource::ProjectionKind;
  present::SpanPlan plan;
  if (span.is_360) {
    plan.kind = ProjectionKind::FisheyePair;
    plan.lens = lens_of(LensRecordKind::Mei19);
    plan.lens2 = lens_of(LensRecordKind::KannalaBrandt5);
    plan.partner = datasource::PartnerFile{"/m/BACK.MP4", 1, std::nullopt};
  } else if (!span.is_image) {
    plan.kind = ProjectionKind::Fisheye;
    plan.lens = lens_of(LensRecordKind::GarminCalp);
  }
  return plan;
}

TEST(DocumentReportTest, WhatTheModelMakesOfIt) {
  const std::string expected =
      "clock: absolute UTC epoch seconds\n"
      "data clock: none\n"
      "sources (pooled decoders): 1\n"
      "  [Bow camera] source_id=g1 3 span(s):\n"
      "        100.0..   150.2 s  GX01.MP4  projection=fisheye lens=GarminCalp\n"
      "        150.2..   170.2 s  PANO.MP4  projection=fisheye-pair lens=Mei19+KannalaBrandt5 (paired) partner=BACK.MP4\n"
      "        200.0..       ? s  IMG_1.JPG  projection=flat\n"
      "default layout: 1 leaf/leaves\n"
      "  leaf#0 Media(g1) metrics=[SOG,Heading,TWD,TWS,BoatSpeed,VMG,TargetBoatSpeed,TWA,Heel] auto\n"
      "unresolved media (1):\n"
      "  - /m/LOST.MP4\n"
      "--- timeline ---\n"
      "extent: 90.0..3700.3 s (60.2 min)  = 1970-01-01T00:01:30.000Z .. 1970-01-01T01:01:40.260Z\n"
      "default view: 95.5..3600.0 s  = 1970-01-01T00:01:35.500Z .. 1970-01-01T01:00:00.000Z\n"
      "races: 1\n"
      "     400.0..  1900.0 s  Race 1 [?]\n"
      "legs: 20 (upwind 5, downwind 5, reach 5, other 5)\n"
      "     400.0..   500.0 s  Upwind\n"
      "     500.0..   600.0 s  Downwind\n"
      "     600.0..   700.0 s  Reach\n"
      "     700.0..   800.0 s  Leg\n"
      "     800.0..   900.0 s  Upwind\n"
      "     900.0..  1000.0 s  Downwind\n"
      "    1000.0..  1100.0 s  Reach\n"
      "    1100.0..  1200.0 s  Leg\n"
      "    1200.0..  1300.0 s  Upwind\n"
      "    1300.0..  1400.0 s  Downwind\n"
      "    1400.0..  1500.0 s  Reach\n"
      "    1500.0..  1600.0 s  Leg\n"
      "  … 8 more\n"
      "maneuvers: 3 (tack 2, gybe 1)\n"
      "comments: 10\n"
      "     410.0 s  comment 0\\r\\n\\x1b[31m\n"
      "     411.0 s  comment 1\n"
      "     412.0 s  comment 2\n"
      "     413.0 s  comment 3\n"
      "     414.0 s  comment 4\n"
      "     415.0 s  comment 5\n"
      "     416.0 s  comment 6\n"
      "     417.0 s  comment 7\n"
      "coverage bands: 1\n"
      "  [Bow camera] 2 span(s), 70 s footage, 100.0..170.2 s, 1 still(s) 200.0..200.0 s\n"
      "data span: 120.0..3000.0 s (48.0 min)  = 1970-01-01T00:02:00.000Z .. 1970-01-01T00:50:00.000Z\n"
      "race-start snap targets: 1\n"
      "---\n"
      "map: 2 boat track(s), 0 race course(s), 0 course line(s), 0 mark(s)\n"
      "  Aurora — 3 samples, clock -10.0..10.0s, lat 54.10000..54.30000, lon 10.20000..10.40000, "
      "@t=0 (54.20000,10.30000) hdg 12°, tail@t=0 4 pts\n"
      "  ? — 0 samples, clock 0.0..0.0s, @t=0 (no data), tail@t=0 0 pts\n";
  // The report asks the given callback for each span's plan, so the test fixes projections without
  // reading media files.
  EXPECT_EQ(format_model_report(model_with_media(), plan_for_test), expected);
}

TEST(DocumentReportTest, WithoutMediaTheLayoutIsOneMapPane) {
  present::PresentationModel model;
  // An empty model has no media, so its default layout is a single map pane.
  const std::string report = format_model_report(model, plan_for_test);
  EXPECT_NE(report.find("sources (pooled decoders): 0\n"
                        "default layout: 1 leaf/leaves\n"
                        "  leaf#0 Map metrics=[SOG,Heading,TWD,TWS,BoatSpeed,VMG,TargetBoatSpeed,TWA,Heel] auto\n"
                        "--- timeline ---\n"),
            std::string::npos)
      << report;
  // No bands and no data span: the span line reads "none" instead of numbers.
  EXPECT_NE(report.find("coverage bands: 0\ndata span: none\n"), std::string::npos) << report;
}

TEST(DocumentReportTest, LayoutTreeOfTwoMediaGroups) {
  // Two groups give a horizontal split at ratio 0.50, with one leaf per group in the order given.
  present::Layout layout = present::Layout::default_for_media({"a", "b"});
  // Turning off the second leaf's auto preset and leaving only TWS makes its list read [TWS] with
  // no "auto".
  layout.root.split()->b->leaf()->metrics.auto_preset = false;
  layout.root.split()->b->leaf()->metrics.before_gun.clear();
  layout.root.split()->b->leaf()->metrics.after_gun = {present::Metric::for_channel("TWS")};
  std::string out;
  // Depth 0 still indents by two spaces, and each nesting level adds two more. Nodes are numbered
  // in visiting order: split#0, then leaf#1 and leaf#2.
  print_layout_tree(out, layout.root, 0);
  EXPECT_EQ(out,
            "  split#0 h ratio=0.50\n"
            "    leaf#1 Media(a) metrics=[SOG,Heading,TWD,TWS,BoatSpeed,VMG,TargetBoatSpeed,TWA,Heel] auto\n"
            "    leaf#2 Media(b) metrics=[TWS]\n");
}

}  // namespace
}  // namespace tavio
