/*
 * Tests the span decoder, which hands out each frame of a primary source together with the frame
 * of a second source at the same time. The first tests build the decoder from scripted sources
 * whose storages carry their own frame times, so each pairing can be read back directly. The later
 * tests go through open_span_decoder on files made by the fixture helper and identify paired
 * frames by their luma pixels. They cover track choice and the log lines it writes, partner files,
 * still photos, inputs that will not open, and opening at a local time. The pure helpers
 * seek_ticks, partner_hint_for and span_file_name are tested on their own.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "present/pipeline/span_decoder.h"
#include "present/tests/pipeline/pipeline_support.h"

namespace present {
namespace {

using test::ScriptedSource;
using test::ScriptedStorage;

// dynamic_cast on a reference throws std::bad_cast when the storage is not a ScriptedStorage, so
// this only works on frames that come from a ScriptedSource.
double time_of(const std::shared_ptr<const engine::FrameStorage>& storage) {
  return dynamic_cast<const ScriptedStorage&>(*storage).time;
}

// When `reads` is given, the caller keeps the other owner of the counter and can check how many
// frames the decoder pulled from this source.
std::unique_ptr<ScriptedSource> scripted(std::vector<double> times, std::shared_ptr<int> reads = nullptr) {
  return std::make_unique<ScriptedSource>(ScriptedSource::Script::at(std::move(times)), std::move(reads));
}

// The second source runs at 50 fps on a 20 ms grid shifted 0.4 ms late, so each 40 ms primary
// frame lands on every other second frame. The pairing has to accept that 0.4 ms offset, and the
// check allows up to 1 ms.
TEST(SpanDecoderTest, PairsEachFrameWithTheSecondSourcesFrameOfTheSameTime) {
  std::vector<double> second_times;
  for (int i = 0; i < 50; ++i) second_times.push_back(i * 0.02 + 0.0004);  // 0.4 ms late
  SpanDecoder decoder(scripted({0, 0.04, 0.08, 0.12}), scripted(second_times), 25);
  for (double t : {0.0, 0.04, 0.08, 0.12}) {
    auto next = decoder.next_frame();
    ASSERT_TRUE(next && *next);
    ASSERT_NE((*next)->second, nullptr);
    EXPECT_NEAR(time_of((*next)->second), t, 0.001);
    // 16x8 is the Script default width and height, because the test never sets a size.
    EXPECT_EQ((*next)->second_size, (FrameSize{16, 8}));
  }
  // When the primary source ends, the result is a success holding an empty optional, not an error.
  auto end = decoder.next_frame();
  ASSERT_TRUE(end);
  EXPECT_FALSE(*end);
}

// Every second frame is at 0 s and the primary frames are at 100 s, so no match is ever found. The
// read count shows the search gives up after kSecondReadLimit reads for each primary frame: 64,
// then 128. The 200 frames mean the source cannot run out before the limit is reached.
TEST(SpanDecoderTest, SecondSourceIsReadAtMost64FramesAheadPerFrame) {
  auto reads = std::make_shared<int>(0);
  SpanDecoder decoder(scripted({100.0, 100.04}), scripted(std::vector<double>(200, 0.0), reads), 25);
  ASSERT_TRUE(decoder.next_frame());
  EXPECT_EQ(*reads, SpanDecoder::kSecondReadLimit);
  ASSERT_TRUE(decoder.next_frame());
  EXPECT_EQ(*reads, 2 * SpanDecoder::kSecondReadLimit);
}

// The primary has frames at 0, 1 and 2 while the second source has only one frame at 0. The
// primary's frame at 1 still gets that held frame at 0.
TEST(SpanDecoderTest, SecondSourceThatEndsOrFails) {
  // A second source that has ended keeps its last frame paired.
  SpanDecoder ended(scripted({0, 1, 2}), scripted({0}), 0);
  ASSERT_TRUE(ended.next_frame());
  auto held = ended.next_frame();
  ASSERT_TRUE(held && *held);
  EXPECT_EQ(time_of((*held)->second), 0);

  // One that never gave a frame pairs nothing.
  SpanDecoder empty(scripted({0}), scripted({}), 0);
  auto alone = empty.next_frame();
  ASSERT_TRUE(alone && *alone);
  EXPECT_EQ((*alone)->second, nullptr);
  EXPECT_EQ((*alone)->second_size, FrameSize{});

  // A second frame with no pixel storage makes next_frame fail, rather than pairing a null.
  auto no_pixels = ScriptedSource::Script::at({0});
  no_pixels.without_storage = true;
  SpanDecoder bare(scripted({0}), std::make_unique<ScriptedSource>(no_pixels), 0);
  auto failed = bare.next_frame();
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error(), "decoded frame carries no pixel storage");

  // fail_at = 0 makes the first read of the second source fail, and that error comes out of
  // next_frame unchanged.
  auto broken = ScriptedSource::Script::at({0});
  broken.fail_at = 0;
  SpanDecoder unreadable(scripted({0}), std::make_unique<ScriptedSource>(broken), 0);
  auto error = unreadable.next_frame();
  ASSERT_FALSE(error);
  EXPECT_EQ(error.error(), "scripted read failure");
}

// Both sources here seek without trouble. After a seek back to 0, the second source is read again,
// so the pointer differs from the cached pair even though the time is the same.
TEST(SpanDecoderTest, SeekForgetsThePairedFrameOnlyWhenBothSourcesMoved) {
  auto reads = std::make_shared<int>(0);
  SpanDecoder decoder(scripted({0, 1, 2}), scripted({0, 1, 2}, reads), 1);
  auto first = decoder.next_frame();
  ASSERT_TRUE(first && *first);
  const auto paired = (*first)->second;
  ASSERT_TRUE(decoder.seek(0, kSeekTimescale));
  auto again = decoder.next_frame();
  ASSERT_TRUE(again && *again);
  EXPECT_NE((*again)->second, paired);  // read afresh, not the cached frame
  EXPECT_EQ(time_of((*again)->second), 0);

  // fail_seeks makes only the second source refuse a seek. The decoder reports the error, but the
  // primary has already moved back to 0, and the cached pair at 0 is then reused.
  auto stuck = ScriptedSource::Script::at({0, 1});
  stuck.fail_seeks = true;
  SpanDecoder half(scripted({0, 1}), std::make_unique<ScriptedSource>(stuck), 1);
  auto before = half.next_frame();
  ASSERT_TRUE(before && *before);
  auto moved = half.seek(0, kSeekTimescale);
  ASSERT_FALSE(moved);
  EXPECT_EQ(moved.error(), "scripted seek failure");
  auto after = half.next_frame();  // the primary moved back; the kept pair still fits it
  ASSERT_TRUE(after && *after);
  EXPECT_EQ((*after)->second, (*before)->second);
}

// seek_ticks counts 90000 per second and rounds down, but allows a small tolerance below a tick. 1
// − 3e-6 s is 89999.73 ticks and gives 89999. 1 − 1e-7 s is 89999.991 ticks and counts as 90000.
// 0.04 s plus half a tick is 3600.5 ticks and gives 3600. NaN gives 0, and huge values saturate at
// the int64 limits.
TEST(SpanDecoderTest, SeekTicks) {
  EXPECT_EQ(seek_ticks(0), 0);
  EXPECT_EQ(seek_ticks(1.0), 90000);
  EXPECT_EQ(seek_ticks(1.0 - 3e-6), 89999);        // just before a tick stays in the tick before
  EXPECT_EQ(seek_ticks(1.0 - 1e-7), 90000);        // rounding noise of an epoch time counts as on it
  EXPECT_EQ(seek_ticks(0.5 / 90000 + 0.04), 3600);  // rounded down, not to the nearest
  EXPECT_EQ(seek_ticks(std::nan("")), 0);
  EXPECT_EQ(seek_ticks(1e300), std::numeric_limits<std::int64_t>::max());
  EXPECT_EQ(seek_ticks(-1e300), std::numeric_limits<std::int64_t>::min());
}

// The plan starts as a default plan, so the first check is of an unset projection.
TEST(SpanDecoderTest, PartnerHints) {
  using datasource::ProjectionKind;
  SpanPlan plan;
  EXPECT_EQ(partner_hint_for(plan).kind, PartnerHint::Kind::Single);
  plan.kind = ProjectionKind::GoproEac;
  EXPECT_EQ(partner_hint_for(plan).kind, PartnerHint::Kind::SameContainer);
  plan.kind = ProjectionKind::FisheyePair;
  plan.partner = datasource::PartnerFile{"/m/VID_B.mp4", 1, std::nullopt};
  EXPECT_EQ(partner_hint_for(plan), (PartnerHint{PartnerHint::Kind::OtherFile, "/m/VID_B.mp4"}));
  // The partner set above is still on the plan, yet a single Fisheye projection asks for no
  // partner.
  plan.kind = ProjectionKind::Fisheye;
  EXPECT_EQ(partner_hint_for(plan).kind, PartnerHint::Kind::Single);
}

TEST(SpanDecoderTest, FileNames) {
  // The result is the last path component. A trailing slash gives an empty name, and a byte that
  // is not valid UTF-8 comes back as the three bytes of the replacement character.
  EXPECT_EQ(*span_file_name("/media/day 1/GX010042.MP4"), "GX010042.MP4");
  EXPECT_EQ(*span_file_name("/media/"), "");
  EXPECT_EQ(*span_file_name(std::string("/m/caf\xe9.mp4")), "caf\xef\xbf\xbd.mp4");
}

// ---- on files made by the media layer's fixture helper ----

TEST(OpenSpanDecoderTest, TwoTracksOfOneContainerPairWithinAMillisecond) {
  const std::string path = test::two_track_clip();
  const auto second_track = test::reference_frames(path, 1);
  // The second track is 50 fps for one second, so it has 50 reference frames.
  ASSERT_EQ(second_track.size(), 50u);
  // The SameContainer hint pairs track 0 with track 1 of the same file. frame_rate reports the
  // primary track's 25 fps.
  auto decoder = open_span_decoder(test::span_of(path, 0, 1, 0), 0, {PartnerHint::Kind::SameContainer, {}});
  ASSERT_TRUE(decoder) << decoder.error();
  EXPECT_TRUE(decoder->has_second());
  EXPECT_EQ(decoder->frame_rate(), 25);
  int frames = 0;
  while (true) {
    auto next = decoder->next_frame();
    ASSERT_TRUE(next) << next.error();
    if (!*next) break;
    ++frames;
    const double t = double((*next)->frame.pts.value) / (*next)->frame.pts.timescale;
    ASSERT_NE((*next)->second, nullptr);
    EXPECT_EQ((*next)->second_size, (FrameSize{32, 24}));
    // Noise makes every frame's luma unique, so an exact luma match identifies which frame of the
    // second track was paired.
    const auto paired = test::matching_time(second_track, *(*next)->second);
    ASSERT_TRUE(paired) << "the paired frame is no frame of the second track";
    EXPECT_NEAR(*paired, t, 0.001);
  }
  EXPECT_EQ(frames, 25);

  // A seek moves both tracks: the pair after it is of the seek's time, not the cached one.
  ASSERT_TRUE(decoder->seek(seek_ticks(0.4), kSeekTimescale));
  auto after = decoder->next_frame();
  ASSERT_TRUE(after && *after);
  EXPECT_NEAR(*test::matching_time(second_track, *(*after)->second), 0.4, 0.001);
}

TEST(OpenSpanDecoderTest, TrackChoicesAndTheirLogLines) {
  const std::string one = test::h264_clip(1);
  const std::string two = test::two_track_clip();
  const PartnerHint same{PartnerHint::Kind::SameContainer, {}};
  {
    // Each block has its own capture, so only the lines written while that decoder opens are
    // compared.
    test::StderrCapture capture;
    auto decoder = open_span_decoder(test::span_of(one, 0, 1, 0), 0, same);
    ASSERT_TRUE(decoder) << decoder.error();
    EXPECT_FALSE(decoder->has_second());
    EXPECT_EQ(capture.lines(),
              std::vector<std::string>{"[decode] " + one + ": projection wants two video tracks, container has 1"});
  }
  {
    // With the SameContainer hint, a track override is ignored and logged; without the hint
    // (below), the same override picks the track.
    MediaSpan span = test::span_of(two, 0, 1, 0);
    span.track = 1;
    test::StderrCapture capture;
    auto decoder = open_span_decoder(span, 0, same);
    ASSERT_TRUE(decoder) << decoder.error();
    EXPECT_TRUE(decoder->has_second());
    EXPECT_EQ(capture.lines(),
              std::vector<std::string>{"[decode] " + two + ": --track override ignored for a two-track projection"});
  }
  MediaSpan override_span = test::span_of(two, 0, 1, 0);
  override_span.track = 1;
  auto chosen = open_span_decoder(override_span, 0, {});
  ASSERT_TRUE(chosen) << chosen.error();
  auto frame = chosen->next_frame();
  ASSERT_TRUE(frame && *frame);
  EXPECT_EQ((*frame)->frame.width, 32u);  // the second track, as the override asks
  EXPECT_EQ(chosen->frame_rate(), 50);

  // An override naming a track the container lacks fails the open, instead of falling back to
  // another track.
  override_span.track = 7;
  auto missing = open_span_decoder(override_span, 0, {});
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(), "no track 7");
}

TEST(OpenSpanDecoderTest, PartnerFiles) {
  const std::string clip = test::h264_clip(1);
  const std::string partner = test::h264_clip(1, 25, "32x24");
  // The partner clip is 32x24, so the second size shows the frame came from the partner file and
  // not from the clip itself.
  auto paired = open_span_decoder(test::span_of(clip, 0, 1, 0), 0, {PartnerHint::Kind::OtherFile, partner});
  ASSERT_TRUE(paired) << paired.error();
  EXPECT_TRUE(paired->has_second());
  auto frame = paired->next_frame();
  ASSERT_TRUE(frame && *frame);
  EXPECT_EQ((*frame)->second_size, (FrameSize{32, 24}));

  const std::string gone = test::missing_file("gone.mp4");
  test::StderrCapture capture;
  // A partner that will not open only logs a line; the span still opens and plays alone.
  auto alone = open_span_decoder(test::span_of(clip, 0, 1, 0), 0, {PartnerHint::Kind::OtherFile, gone});
  ASSERT_TRUE(alone) << alone.error();
  EXPECT_FALSE(alone->has_second());
  EXPECT_EQ(capture.lines(), std::vector<std::string>{"[decode] partner " + gone + " would not open: no such file: " + gone});
}

TEST(OpenSpanDecoderTest, PhotosAndFilesThatWillNotOpen) {
  // The photo is opened at a local time of 3 s, yet its only frame is stamped 0/1. frame_rate 0
  // marks a still image. It gives one frame, then ends, until a seek shows it again.
  auto photo = open_span_decoder(test::span_of(test::jpeg_photo(), 0, 5, 0, true), 3.0, {});
  ASSERT_TRUE(photo) << photo.error();
  EXPECT_EQ(photo->frame_rate(), 0);
  auto frame = photo->next_frame();
  ASSERT_TRUE(frame && *frame);
  EXPECT_EQ((*frame)->frame.pts, (engine::MediaTime{0, 1}));
  EXPECT_EQ((*frame)->frame.width, 32u);
  auto end = photo->next_frame();
  ASSERT_TRUE(end);
  EXPECT_FALSE(*end);
  ASSERT_TRUE(photo->seek(0, kSeekTimescale));  // every positioning shows the picture again
  auto again = photo->next_frame();
  EXPECT_TRUE(again && *again);

  // The error wraps the still decoder's message layers in parentheses, innermost last.
  auto gif = open_span_decoder(test::span_of(test::gif_named_jpg(), 0, 5, 0, true), 0, {});
  ASSERT_FALSE(gif);
  EXPECT_EQ(gif.error(),
            "still: unsupported image format: not an image this build reads (unsupported image format: no decoder "
            "for these bytes (no image decoder recognises the data))");

  const std::string gone = test::missing_file("gone.mp4");
  auto video = open_span_decoder(test::span_of(gone, 0, 5, 0), 0, {});
  ASSERT_FALSE(video);
  EXPECT_EQ(video.error(), "no such file: " + gone);
}

TEST(OpenSpanDecoderTest, OpensAtALocalTime) {
  // The clip is 2 s at 25 fps, so frames are 0.04 s apart. For local time 1.03 the first frame
  // must be the one at 1.00, and for 0.000001 the one at 0. The 1e-9 slack absorbs pts rounding.
  const std::string clip = test::h264_clip(2);
  for (double local : {0.0, 0.000001, 1.0, 1.03}) {
    auto decoder = open_span_decoder(test::span_of(clip, 0, 2, 0), local, {});
    ASSERT_TRUE(decoder) << decoder.error();
    auto frame = decoder->next_frame();
    ASSERT_TRUE(frame && *frame);
    const double t = double((*frame)->frame.pts.value) / (*frame)->frame.pts.timescale;
    EXPECT_LE(t, local + 1e-9) << local;
    EXPECT_GT(t + 0.04, local) << local;  // the frame covering the local time
  }
}

}  // namespace
}  // namespace present
