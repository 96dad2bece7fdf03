/*
 * Exercises the MP4 probe on box trees built in memory. probe_moov takes the children of a moov
 * box and yields one entry per video or audio track (kind, format, size, rotation, title, frame
 * count), plus the movie duration and dates, a fragmented flag, QuickTime metadata gathered into a
 * General track, and time-code details. probe_media_file reads a real file and also reads the
 * time-code sample, which probe_moov alone never does. The date, time-code and decimal formatters
 * are tested on their own, and their outputs reappear in the probe results.
 */
#include "datasource/media/mediaprobe.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "datasource/media/isobmff.h"
#include "datasource/tests/support/box_builder.h"
#include "datasource/tests/temp_folder.h"

namespace datasource {
namespace {
namespace mediaprobe_test {

using namespace datasource::testing;
using test_support::TempFolder;
using ::testing::ElementsAre;
using ::testing::Pair;

// Default video track with timescale 30000 and duration 60060, whose stts holds 60 samples of 1001
// ticks; the tests expect frame_count 60 and expect the mdhd timescale and duration to be passed
// through.
Bytes video_trak(std::string_view code = "avc1", std::uint16_t w = 1920, std::uint16_t h = 1080,
                 Matrix m = {}, std::string_view name = "VideoHandler") {
  return trak_box(tkhd_v0(0, 0, m), mdhd_v0(30000, 60060), hdlr("vide", name), stsd(visual_entry(code, w, h)),
                  stts({{60, 1001}}), stsz_uniform(100, 60), stsc({{1, 30}}), stco({1000, 4000}));
}

// Audio track with 94 samples; for it the tests expect width, frame count and timescale to stay
// empty.
Bytes audio_trak(std::string_view code = "mp4a", std::string_view name = "SoundHandler") {
  return trak_box(tkhd_v0(0, 0), mdhd_v0(48000, 96000), hdlr("soun", name), stsd(audio_entry(code)),
                  stts({{94, 1024}}), stsz_uniform(10, 94), stsc({{1, 94}}), stco({9000}));
}

template <class... Parts>
MediaProbe probe(const Parts&... moov_children) {
  // Concatenates the parts into a single moov payload; every in-memory probe passes the same
  // second argument, 2^40.
  return probe_moov(ByteView(concat(moov_children...)), 1ull << 40);
}

TEST(ProbeMoov, VideoAndAudioTracks) {
  // mvhd timescale 1000 and duration 2002 give 2002 / 1000 = 2.002 seconds, and both header times
  // of 3000000000 format as the date checked below.
  auto p = probe(mvhd_v0(3000000000u, 3000000000u, 1000, 2002), video_trak(), audio_trak());
  ASSERT_EQ(p.tracks.size(), 2u);
  const ProbedTrack& v = p.tracks[0];
  EXPECT_EQ(v.kind, "Video");
  EXPECT_EQ(v.format, "AVC");
  EXPECT_EQ(v.width, 1920u);
  EXPECT_EQ(v.height, 1080u);
  EXPECT_EQ(v.title, "VideoHandler");
  EXPECT_EQ(v.rotation, 0u);
  EXPECT_EQ(v.frame_count, 60u);
  EXPECT_EQ(v.timescale, 30000u);
  EXPECT_EQ(v.duration, 60060u);
  EXPECT_TRUE(v.extra.empty());
  const ProbedTrack& a = p.tracks[1];
  EXPECT_EQ(a.kind, "Audio");
  EXPECT_EQ(a.format, "AAC");
  EXPECT_EQ(a.title, "SoundHandler");
  EXPECT_FALSE(a.width);
  EXPECT_FALSE(a.frame_count);
  EXPECT_FALSE(a.timescale);
  EXPECT_DOUBLE_EQ(*p.duration_seconds, 2.002);
  EXPECT_EQ(p.encoded_date, "UTC 1999-01-24 05:20:00");
  EXPECT_EQ(p.encoded_date, p.tagged_date);
  EXPECT_FALSE(p.fragmented);
  EXPECT_FALSE(p.time_code);
}

// Codes match case-sensitively: 'Opus', 'raw ' and 'avc1' map to a format, while 'opus', 'raw_'
// and 'AVC1' give none.
TEST(ProbeMoov, SampleEntryFormats) {
  const std::vector<std::pair<std::string, std::optional<std::string>>> cases = {
      {"avc1", "AVC"}, {"avc3", "AVC"},  {"hvc1", "HEVC"}, {"hev1", "HEVC"}, {"av01", "AV1"},
      {"vp08", "VP8"}, {"vp09", "VP9"},  {"mp4v", "MPEG-4 Visual"},         {"mjpa", "JPEG"},
      {"mp4a", "AAC"}, {".mp3", "MPEG Audio"}, {"mp3 ", "MPEG Audio"},      {"Opus", "Opus"},
      {"opus", std::nullopt}, {"ac-3", "AC-3"}, {"ec-3", "E-AC-3"}, {"alac", "ALAC"}, {"sowt", "PCM"},
      {"raw ", "PCM"}, {"raw_", std::nullopt}, {"fl64", "PCM"}, {"AVC1", std::nullopt},
  };
  for (const auto& [code, format] : cases) {
    FourCC cc = FourCC::at(reinterpret_cast<const std::uint8_t*>(code.data()));
    EXPECT_EQ(sample_entry_format(cc), format) << code;
  }
}

// The format comes from hvc1, the first entry with a known code after the unknown xxxx. The size
// comes from the avc1 entry: the hvc1 entry's zero width rules it out, even though its height is
// set, so both dimensions come from one entry.
TEST(ProbeMoov, FirstKnownEntrySetsFormatAndFirstSizedEntrySetsSize) {
  const Bytes trak = trak_box(tkhd_v0(0, 0), mdhd_v0(1, 1), hdlr("vide", ""),
                              stsd(visual_entry("xxxx", 0, 0), visual_entry("hvc1", 0, 720),
                                   visual_entry("avc1", 1280, 720)),
                              stts({}), stsz_uniform(1, 0), stsc({}), stco({}));
  auto p = probe(trak);
  ASSERT_EQ(p.tracks.size(), 1u);
  EXPECT_EQ(p.tracks[0].format, "HEVC");
  EXPECT_EQ(p.tracks[0].width, 1280u);
  EXPECT_EQ(p.tracks[0].height, 720u);
  // An empty stts yields a frame count of 0 rather than no value, and the empty handler name below
  // yields no title.
  EXPECT_EQ(p.tracks[0].frame_count, 0u);
  EXPECT_FALSE(p.tracks[0].title);
}

TEST(ProbeMoov, TracksWithoutSampleDescriptionKeepKindOnly) {
  // A trak holding only mdhd and hdlr still becomes a track, taking its kind from the handler.
  const Bytes trak = box("trak", box("mdia", mdhd_v0(1, 1), hdlr("soun", "")));
  auto p = probe(trak);
  ASSERT_EQ(p.tracks.size(), 1u);
  EXPECT_EQ(p.tracks[0].kind, "Audio");
  EXPECT_FALSE(p.tracks[0].format);
}

TEST(ProbeMoov, SkipsOtherHandlersAndBrokenTracks) {
  // A meta handler, a hdlr whose payload ends before the handler type, and a trak without mdia
  // each produce no track, yet the scan still reaches the valid video trak after them.
  auto p = probe(box("trak", box("mdia", hdlr("meta", "x"))), box("trak", box("mdia", full_box("hdlr", 0, 0, Be().u32(0)))),
                 box("trak", tkhd_v0(0, 0)), video_trak());
  ASSERT_EQ(p.tracks.size(), 1u);
  EXPECT_EQ(p.tracks[0].kind, "Video");
}

TEST(ProbeMoov, Rotation) {
  for (int degrees : {0, 90, 180, 270}) {
    auto p = probe(video_trak("avc1", 16, 16, rotation_matrix(degrees)));
    EXPECT_EQ(p.tracks[0].rotation, static_cast<std::uint32_t>(degrees)) << degrees;
  }
  // Mirrored.
  EXPECT_FALSE(probe(video_trak("avc1", 16, 16, Matrix{-0x10000, 0, 0, 0x10000})).tracks[0].rotation);
  // Version 1 header carries the matrix further on.
  const Bytes v1 = trak_box(tkhd_v1(0, 0, rotation_matrix(270)), mdhd_v0(1, 1), hdlr("vide", ""),
                            stsd(visual_entry("avc1", 2, 2)));
  EXPECT_EQ(probe(v1).tracks[0].rotation, 270u);
  // A short header gives none.
  const Bytes short_tkhd = trak_box(full_box("tkhd", 0, 0, Be().zeros(50)), mdhd_v0(1, 1), hdlr("vide", ""),
                                    stsd(visual_entry("avc1", 2, 2)));
  EXPECT_FALSE(probe(short_tkhd).tracks[0].rotation);
}

TEST(ProbeMoov, Titles) {
  const struct {
    const char* name;
    std::string raw;
    std::optional<std::string> title;
  } cases[] = {
      {"plain", "Core Media Video", "Core Media Video"},
      {"length prefix", std::string("\x0cGoPro H.265 "), "GoPro H.265"},
      {"NUL and blanks", std::string(" Mainconcept \0", 14), "Mainconcept"},
      {"empty", "", std::nullopt},
      {"only blanks", "   ", std::nullopt},
      {"invalid UTF-8", "\xFF\xFE", std::nullopt},
  };
  for (const auto& c : cases) {
    const Bytes trak = trak_box(tkhd_v0(0, 0), mdhd_v0(1, 1), hdlr("soun", c.raw), stsd(audio_entry("mp4a")));
    EXPECT_EQ(probe(trak).tracks[0].title, c.title) << c.name;
  }
}

TEST(ProbeMoov, MovieHeader) {
  // An all-ones 32-bit duration, a zero timescale, an all-ones 64-bit duration in version 1, and
  // even an all-ones 32-bit value in version 1 all leave the duration unknown.
  EXPECT_FALSE(probe(mvhd_v0(1, 1, 600, 0xFFFFFFFFu)).duration_seconds);
  EXPECT_FALSE(probe(mvhd_v0(1, 1, 0, 100)).duration_seconds);
  EXPECT_FALSE(probe(mvhd_v1(1, 1, 600, UINT64_MAX)).duration_seconds);
  EXPECT_FALSE(probe(mvhd_v1(1, 1, 600, 0xFFFFFFFFu)).duration_seconds);
  // Duration 900 at timescale 600 is 1.5 seconds. A creation time of 0 gives no encoded date,
  // while the modification time 2082844800 seconds after 1904 lands exactly on 1970-01-01.
  auto p = probe(mvhd_v1(0, 2082844800ull, 600, 900));
  EXPECT_DOUBLE_EQ(*p.duration_seconds, 1.5);
  EXPECT_FALSE(p.encoded_date);
  EXPECT_EQ(p.tagged_date, "UTC 1970-01-01 00:00:00");
  EXPECT_EQ(probe(mvhd_v0(1, 0, 1, 1)).encoded_date, "UTC 1904-01-01 00:00:01");
  // Unknown version or a short header: no dates, no duration.
  auto bad = probe(full_box("mvhd", 2, 0, Be().zeros(100)));
  EXPECT_FALSE(bad.duration_seconds);
  EXPECT_FALSE(bad.encoded_date);
  // Fifteen bytes is one short of the four 32-bit fields that a version 0 header begins with, and
  // then not even the dates are read.
  EXPECT_FALSE(probe(full_box("mvhd", 0, 0, Be().zeros(15))).encoded_date);
}

TEST(ProbeMoov, Fragmented) {
  // The mere presence of an mvex child marks the movie as fragmented.
  EXPECT_TRUE(probe(mvhd_v0(1, 1, 1, 1), box("mvex", box("trex"))).fragmented);
}

// Builds a meta box with no version and flags word, starting straight with a 20-byte hdlr; the
// third case below instead uses a meta box that starts with a zero word and has no hdlr, and both
// forms must be read.
Bytes qt_meta(const Bytes& keys, const Bytes& ilst) { return box("meta", full_box("hdlr", 0, 0, Be().zeros(20)), keys, ilst); }

// Key names come out with '.' turned into '_', in ilst order, and the General track is placed
// ahead of the media tracks.
TEST(ProbeMoov, QuicktimeMetadataMakesAGeneralTrack) {
  const Bytes keys = keys_box({"com.apple.quicktime.creationdate", "com.apple.quicktime.make"});
  const Bytes ilst = box("ilst", ilst_item(1, 1, text_value("2024-06-01T14:03:07+0200")), ilst_item(2, 1, text_value("Apple")));
  for (const Bytes& moov : {concat(qt_meta(keys, ilst), video_trak()),
                            concat(box("udta", qt_meta(keys, ilst)), video_trak()),
                            concat(box("udta", box("meta", Be().u32(0), keys, ilst)), video_trak())}) {
    auto p = probe_moov(ByteView(moov), 1ull << 40);
    ASSERT_EQ(p.tracks.size(), 2u);
    EXPECT_EQ(p.tracks[0].kind, "General");
    EXPECT_THAT(p.tracks[0].extra, ElementsAre(Pair("com_apple_quicktime_creationdate", "2024-06-01T14:03:07+0200"),
                                               Pair("com_apple_quicktime_make", "Apple")));
    EXPECT_FALSE(p.tracks[0].format);
    EXPECT_EQ(p.tracks[1].kind, "Video");
  }
}

TEST(ProbeMoov, OnlyTheFirstUdtaIsSearched) {
  const Bytes meta = qt_meta(keys_box({"k"}), box("ilst", ilst_item(1, 1, text_value("v"))));
  auto p = probe(box("udta", box("free")), box("udta", meta));
  // The meta box sits in the second udta, so nothing is found and no General track is made.
  EXPECT_TRUE(p.tracks.empty());
}

// Type 21 is read as signed and 22 as unsigned big-endian integers of 1, 2, 4 or 8 bytes, while 3
// bytes is skipped. Types 23 and 24 need exactly 4 and 8 bytes. Types 0 and 1 are text that is
// trimmed and must be valid UTF-8. Other types are skipped, and only the low 24 bits of the type
// count, so 0x01000016 reads as 22.
TEST(ProbeMoov, MetadataValueTypes) {
  const struct {
    const char* name;
    std::uint32_t type;
    Bytes value;
    std::optional<std::string> text;
  } cases[] = {
      {"u16 256", 22, Be().u8(1).u8(0), "256"},
      {"i8 -1", 21, Be().u8(0xFF), "-1"},
      {"i16 -2", 21, Be().u16(0xFFFE), "-2"},
      {"i32", 21, Be().u32(0x7FFFFFFF), "2147483647"},
      {"i64 min", 21, Be().u64(0x8000000000000000ull), "-9223372036854775808"},
      {"u64 max", 22, Be().u64(UINT64_MAX), "18446744073709551615"},
      {"u24 skipped", 22, Be().u24(5), std::nullopt},
      {"i24 skipped", 21, Be().u24(5), std::nullopt},
      {"f32 1.5", 23, Be().u32(0x3FC00000), "1.5"},
      {"f32 29.97", 23, Be().u32(0x41EFC28F), "29.97"},
      {"f32 wrong length", 23, Be().u64(0), std::nullopt},
      {"f64 1", 24, Be().u64(0x3FF0000000000000ull), "1"},
      {"f64 1e-6", 24, Be().u64(0x3EB0C6F7A0B5ED8Dull), "0.000001"},
      {"f64 wrong length", 24, Be().u32(0), std::nullopt},
      {"text trimmed", 1, Be().str("  hi \0\0"), "hi"},
      {"type 0 text", 0, Be().str("x"), "x"},
      {"text invalid", 1, Be().u8(0xC3), std::nullopt},
      {"text empty", 1, Be().str("   "), std::nullopt},
      {"unknown type", 13, Be().str("jpeg"), std::nullopt},
      {"flag byte ignored", 0x01000016, Be().u8(7), "7"},
  };
  for (const auto& c : cases) {
    auto p = probe(qt_meta(keys_box({"k"}), box("ilst", ilst_item(1, c.type, c.value))));
    if (c.text) {
      ASSERT_EQ(p.tracks.size(), 1u) << c.name;
      EXPECT_THAT(p.tracks[0].extra, ElementsAre(Pair("k", *c.text))) << c.name;
    } else {
      // When every item is skipped, no General track is created at all.
      EXPECT_TRUE(p.tracks.empty()) << c.name;
    }
  }
}

TEST(ProbeMoov, MetadataKeysAndItemsThatDoNotRead) {
  // Key 2 is not UTF-8; items for key 0, key 2, key 9 and one without data are skipped.
  Be keys;
  // The keys payload is version and flags 0, count 3, then entries of total size, namespace and
  // name: 9 = 8 header bytes + 1 name byte, and 13 = 8 + 5 for "c-d.e".
  keys.u32(0).u32(3).u32(9).fourcc("mdta").str("a").u32(9).fourcc("mdta").u8(0xFF).u32(13).fourcc("mdta").str("c-d.e");
  // Key indexes start at 1, so items 0 and 9 fall outside the three keys. The item whose child is
  // free has no data box, and the last item's data box holds only the type word, with no value.
  const Bytes ilst = box("ilst", ilst_item(0, 1, text_value("zero")), ilst_item(2, 1, text_value("bad")),
                         ilst_item(9, 1, text_value("far")), concat(Be().u32(16).u32(1), box("free")),
                         ilst_item(3, 1, text_value("cde")), ilst_item(1, 1, text_value("A")),
                         concat(Be().u32(20).u32(1), box("data", Be().u32(1))));
  auto p = probe(qt_meta(box("keys", keys), ilst));
  ASSERT_EQ(p.tracks.size(), 1u);
  // Output follows ilst order, item 3 before item 1, and in "c-d.e" the '-' is dropped while '.'
  // becomes '_'.
  EXPECT_THAT(p.tracks[0].extra, ElementsAre(Pair("cd_e", "cde"), Pair("a", "A")));
}

TEST(ProbeMoov, KeyListEndsAtABadEntry) {
  Be keys;
  // The second entry's size of 4 is smaller than its own 8-byte header, so reading stops there
  // even though the count says 5, and "c" never becomes key 3.
  keys.u32(0).u32(5).u32(9).fourcc("mdta").str("a").u32(4).fourcc("mdta").u32(9).fourcc("mdta").str("c");
  auto p = probe(qt_meta(box("keys", keys), box("ilst", ilst_item(1, 1, text_value("A")), ilst_item(2, 1, text_value("C")))));
  ASSERT_EQ(p.tracks.size(), 1u);
  EXPECT_THAT(p.tracks[0].extra, ElementsAre(Pair("a", "A")));
}

Bytes tmcd_trak(std::uint32_t flags, std::uint32_t timescale, std::uint32_t frame_duration, std::uint8_t frames,
                std::uint32_t sample_offset, std::uint32_t sample_size = 4, const Bytes& tkhd = tkhd_v0(3000000000u, 3000000060u)) {
  return trak_box(tkhd, mdhd_v0(timescale, 0), hdlr("tmcd", "TimeCodeHandler"),
                  stsd(tmcd_entry(flags, timescale, frame_duration, frames)), stts({{1, 1001}}),
                  stsz_uniform(sample_size, 1), stsc({{1, 1}}), stco({sample_offset}));
}

TEST(ProbeMoov, TimeCodeTrack) {
  // Only the first tmcd track is used: flags 0, timescale 30000, frame duration 1001, and a frames
  // field of 0. Time-code tracks never appear in tracks.
  auto p = probe(tmcd_trak(0, 30000, 1001, 0, 1234), tmcd_trak(1, 25, 1, 25, 99));
  ASSERT_TRUE(p.time_code);
  const TimeCodeInfo& tc = *p.time_code;
  // With a frames field of 0, the count is 29, the whole part of 30000 / 1001 = 29.97. In the
  // second probe the frames field of 25 is used even though a frame duration of 0 leaves no rate.
  EXPECT_EQ(tc.frames_per_second, 29u);
  EXPECT_DOUBLE_EQ(*tc.frame_rate, 29.97);
  // Flags 0 read as non-drop, while flags 1 in the second probe read as drop frame.
  EXPECT_TRUE(tc.non_drop);
  EXPECT_EQ(tc.first_sample_offset, 1234u);
  EXPECT_EQ(tc.encoded_date, "UTC 1999-01-24 05:20:00");
  EXPECT_EQ(tc.tagged_date, "UTC 1999-01-24 05:21:00");
  // probe_moov has no file to read the sample from, so the text stays empty here.
  EXPECT_FALSE(tc.time_code_text);
  EXPECT_TRUE(p.tracks.empty());

  auto q = probe(tmcd_trak(1, 25, 0, 25, 8, 2, tkhd_v1(0, 0)));
  ASSERT_TRUE(q.time_code);
  EXPECT_FALSE(q.time_code->non_drop);
  EXPECT_FALSE(q.time_code->frame_rate);
  EXPECT_EQ(q.time_code->frames_per_second, 25u);
  EXPECT_FALSE(q.time_code->first_sample_offset);  // a 2-byte sample cannot hold a frame number
  // A version 1 header with creation time 0 gives no encoded date, matching format_mp4_date(0).
  EXPECT_FALSE(q.time_code->encoded_date);

  // A short entry: no time code at all.
  const Bytes short_entry = trak_box(tkhd_v0(0, 0), mdhd_v0(1, 1), hdlr("tmcd", ""),
                                     stsd(box("tmcd", Be().zeros(24))));
  // A 24-byte tmcd entry is too short to hold the fields above, so no time code is reported.
  EXPECT_FALSE(probe(short_entry).time_code);
}

TEST(FormatMp4Date, Values) {
  // Values are seconds since 1904; 0 and 2^63 give no date, while 2^63 - 1 still formats.
  EXPECT_FALSE(format_mp4_date(0));
  EXPECT_FALSE(format_mp4_date(1ull << 63));
  EXPECT_EQ(format_mp4_date(2082844800ull), "UTC 1970-01-01 00:00:00");
  EXPECT_EQ(format_mp4_date(1), "UTC 1904-01-01 00:00:01");
  // 2082844800 seconds reaches 1970-01-01, and a further 1714554187 seconds reaches the date
  // shown.
  EXPECT_EQ(format_mp4_date(2082844800ull + 1714554187ull), "UTC 2024-05-01 09:03:07");
  EXPECT_EQ(format_mp4_date(2082844800ull - 1), "UTC 1969-12-31 23:59:59");
  EXPECT_TRUE(format_mp4_date((1ull << 63) - 1));
}

TEST(FormatTimeCode, Values) {
  // The first argument counts frames: 90 frames at 25 per second is 3 s and 15 frames. 107892 at
  // 29 is 3720 s with 12 left over, and 3720 s is 1 h 2 min.
  EXPECT_EQ(format_time_code(90, 25), "00:00:03:15");
  EXPECT_EQ(format_time_code(107892, 29), "01:02:00:12");
  EXPECT_FALSE(format_time_code(5, 0));
  // A rate of 0 is refused, and so is 1001, while 1000 is still accepted.
  EXPECT_FALSE(format_time_code(5, 1001));
  EXPECT_EQ(format_time_code(5, 1000), "00:00:00:05");
  // Hours are not capped at two digits.
  EXPECT_EQ(format_time_code(100 * 3600 * 25, 25), "100:00:00:00");
}

TEST(FormatPlainDecimal, ShortestWithoutExponent) {
  // The float is printed by its own shortest form, not by the longer digits of its widened double
  // value, and 1e21 is written out in full without an exponent.
  EXPECT_EQ(format_plain_decimal(29.97f), "29.97");
  EXPECT_EQ(format_plain_decimal(1.0), "1");
  EXPECT_EQ(format_plain_decimal(0.000001), "0.000001");
  EXPECT_EQ(format_plain_decimal(-2.5), "-2.5");
  EXPECT_EQ(format_plain_decimal(1e21), "1000000000000000000000");
  EXPECT_EQ(format_plain_decimal(0.0), "0");
  EXPECT_EQ(format_plain_decimal(123.456), "123.456");
  EXPECT_EQ(format_plain_decimal(0.1f), "0.1");
}

TEST(ProbeMediaFile, ReadsTheTimeCodeSample) {
  TempFolder dir;
  // ftyp, then mdat holding the frame number, then moov pointing at it.
  const Bytes head = concat(ftyp(), Be().u32(8 + 4).fourcc("mdat"));
  const auto sample_offset = static_cast<std::uint32_t>(head.size());
  const Bytes frame = Be().u32(107892);
  const Bytes file = concat(head, frame, box("moov", mvhd_v0(1, 1, 1000, 1000), tmcd_trak(0, 30000, 1001, 0, sample_offset)));
  auto p = probe_media_file(dir.write("tc.mov", as_file(file)));
  ASSERT_TRUE(p.ok()) << p.error();
  ASSERT_TRUE(p->time_code);
  // The text is format_time_code(107892, 29), the same value checked in FormatTimeCode.
  EXPECT_EQ(p->time_code->time_code_text, "01:02:00:12");

  // Drop frame: the offset is known but the text is never made.
  const Bytes drop = concat(head, frame, box("moov", tmcd_trak(1, 30000, 1001, 0, sample_offset)));
  auto d = probe_media_file(dir.write("drop.mov", as_file(drop)));
  ASSERT_TRUE(d.ok());
  EXPECT_TRUE(d->time_code->first_sample_offset);
  EXPECT_FALSE(d->time_code->time_code_text);

  // A sample offset past the end of the file leaves the text out; the probe stands.
  const Bytes far = concat(ftyp(), box("moov", tmcd_trak(0, 25, 1, 25, 1u << 30)));
  auto f = probe_media_file(dir.write("far.mov", as_file(far)));
  ASSERT_TRUE(f.ok());
  ASSERT_TRUE(f->time_code);
  EXPECT_FALSE(f->time_code->time_code_text);
}

TEST(ProbeMediaFile, ErrorsAreThoseOfReadMoov) {
  TempFolder dir;
  // An ID3-prefixed file has no moov box, and the error text comes back from probe_media_file
  // unchanged.
  EXPECT_EQ(probe_media_file(dir.write("a.mp3", "ID3...")).error(), "no moov box found (not an MP4?)");
}

}  // namespace mediaprobe_test
}  // namespace
}  // namespace datasource
