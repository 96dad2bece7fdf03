#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "present/clamp.h"
#include "present/pipeline/decode_messages.h"
#include "present/pipeline/span_queries.h"

namespace present {
namespace {

MediaSpan span(double start, double duration, std::size_t asset, const char* path = "/m/clip.mp4") {
  MediaSpan s;
  s.path = path;
  s.start = start;
  s.duration = duration;
  s.asset_index = asset;
  s.is_image = std::string_view(path).ends_with(".jpg") || std::string_view(path).ends_with(".gif");
  return s;
}

TEST(SpanAtTimeTest, GapsEndsAndOverlaps) {
  // Two clips with a gap, then one overlapping the second, then an open-ended photo.
  const std::vector<MediaSpan> spans = {span(100, 10, 0), span(120, 10, 1), span(125, 10, 2),
                                        span(200, kUnknownEnd, 3, "/m/p.jpg")};
  const struct {
    double t;
    std::optional<SpanPosition> expected;
  } cases[] = {
      {50, SpanPosition{0, 0}},        // before the first span: its start
      {100, SpanPosition{0, 0}},
      {109.5, SpanPosition{0, 9.5}},
      {110, SpanPosition{1, 0}},       // the end is not covered: the next span from its start
      {115, SpanPosition{1, 0}},       // in the gap
      {124, SpanPosition{1, 4}},
      {126, SpanPosition{2, 1}},       // two cover it: the one that started last
      {132, SpanPosition{2, 7}},       // only the later one still covers it
      {135, SpanPosition{3, 0}},
      {1e12, SpanPosition{3, 1e12 - 200}},  // open-ended: never past its end
      {std::nan(""), std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(span_at_time(spans, c.t), c.expected) << c.t;
  EXPECT_EQ(span_at_time({}, 5), std::nullopt);
  EXPECT_EQ(span_at_time({span(0, 10, 0)}, 10), std::nullopt);

  // A photo during a video: the photo while it lasts, the video around it.
  const std::vector<MediaSpan> photo_in_video = {span(0, 60, 0), span(10, 5, 1, "/m/p.jpg")};
  EXPECT_EQ(span_at_time(photo_in_video, 12), (SpanPosition{1, 2}));
  EXPECT_EQ(span_at_time(photo_in_video, 15), (SpanPosition{0, 15}));
  // Equal starts: the later in the list.
  EXPECT_EQ(span_at_time({span(0, 60, 0), span(0, 30, 1)}, 0), (SpanPosition{1, 0}));

  // Leaving spans out: the video under a skipped photo, else the next start.
  EXPECT_EQ(span_at_time(photo_in_video, 12, {false, true}), (SpanPosition{0, 12}));
  EXPECT_EQ(span_at_time(spans, 126, {false, false, true, false}), (SpanPosition{1, 6}));
  EXPECT_EQ(span_at_time(spans, 50, {true, false, false, false}), (SpanPosition{1, 0}));
  EXPECT_EQ(span_at_time(spans, 150, {false, false, false, true}), std::nullopt);
}

TEST(SpanQueriesTest, TimeRanges) {
  EXPECT_EQ(time_range(span(10, 5, 0)), (TimeRange{10, 15}));
  EXPECT_EQ(time_range(span(10, kUnknownEnd, 0)), (TimeRange{10, kUnknownEnd}));
  MediaSpan upper = span(10, 5, 0, "/m/p.JPG");
  upper.is_image = true;
  EXPECT_EQ(time_range(upper), (TimeRange{10, 15}));
  EXPECT_EQ(time_range(span(10, 5, 0, "/m/anim.gif")), std::nullopt);
}

TEST(SpanQueriesTest, ActiveSpan) {
  const std::vector<MediaSpan> spans = {span(0, 60, 0), span(10, 5, 1, "/m/p.jpg"), span(100, 10, 2),
                                        span(120, 10, 3, "/m/anim.gif")};
  const std::vector<SpanFailure> none;
  const struct {
    double t;
    bool active;
  } cases[] = {
      {-1, false}, {0, true}, {12, true}, {30, true}, {60, true}, {61, false}, {105, true}, {110, true},
      {111, false}, {125, false},  // a photo this build cannot decode
  };
  for (const auto& c : cases) EXPECT_EQ(active_span_at(spans, none, c.t), c.active) << c.t;

  const std::vector<SpanFailure> photo_failed = {{"bad", 10, 15, 1}};
  EXPECT_FALSE(active_span_at(spans, photo_failed, 12));
  EXPECT_TRUE(active_span_at(spans, photo_failed, 15));
  EXPECT_FALSE(active_span_at(spans, {whole_group_failure("thread")}, 30));
}

TEST(SpanFailuresTest, WholeGroupEntryWins) {
  const SpanFailure group = whole_group_failure("decoder thread died");
  EXPECT_TRUE(covers_whole_group(group));
  EXPECT_EQ(group.start, -std::numeric_limits<double>::infinity());
  EXPECT_EQ(group.end, kUnknownEnd);
  EXPECT_EQ(group.asset_index, std::nullopt);

  const std::vector<SpanFailure> failures = {{"a", 10, 20, 0}, {"b", 15, kUnknownEnd, 1}, group};
  EXPECT_EQ(span_failure_at(failures, 12)->message, "decoder thread died");
  const std::vector<SpanFailure> spans_only = {{"a", 10, 20, 0}, {"b", 15, kUnknownEnd, 1}};
  EXPECT_EQ(span_failure_at(spans_only, 9), std::nullopt);
  EXPECT_EQ(span_failure_at(spans_only, 16)->message, "a");
  EXPECT_EQ(span_failure_at(spans_only, 20)->message, "b");
  EXPECT_EQ(span_failure_at(spans_only, 1e300)->message, "b");
}

TEST(SeekSlotTest, CommandsWriteTheSlot) {
  const SeekSlot slot = new_seek_slot();
  EXPECT_EQ(slot->mode, SeekMode::NotSet);
  record_in_seek_slot(*slot, SeekCommand{5, 1});
  EXPECT_EQ(slot->mode, SeekMode::NotSet);
  EXPECT_EQ(slot->time, 5);
  EXPECT_EQ(slot->generation, 1u);
  record_in_seek_slot(*slot, ParkCommand{});
  EXPECT_EQ(slot->mode, SeekMode::Parked);
  EXPECT_EQ(slot->generation, 1u);
  record_in_seek_slot(*slot, ResumeCommand{7, 2});
  EXPECT_EQ(slot->mode, SeekMode::Active);
  EXPECT_EQ(slot->time, 7);
  EXPECT_EQ(slot->generation, 2u);
  EXPECT_EQ(DecodeCommand(ResumeCommand{}).index(), 2u);
}

}  // namespace
}  // namespace present
