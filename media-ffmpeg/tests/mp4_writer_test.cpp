/*
 * End-to-end tests of media::create_mp4_writer and the Mp4Writer it returns. Each test writes
 * frames and PCM into a fresh temporary folder, finalizes, and reads the file back with the
 * ffprobe and ffmpeg command lines through tools::run_tool. probe turns ffprobe's key=value lines
 * into a map, and frame builds BGRA input. Covered: settings refused before any file exists,
 * container and colour tags, the conversion matrix, raw YUV input, stride and length checks, audio
 * counting, a quiet standard error, and the log left by a writer dropped without finalize.
 */
#include "datasource/tests/temp_folder.h"
#include "media-ffmpeg/mp4_writer.h"
#include "tools/fixtures/run_tool.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

extern "C" {
#include <libavutil/log.h>
}

#include <cmath>
#include <filesystem>
#include <map>
#include <sstream>

namespace {

namespace fs = std::filesystem;
using media::AacSettings;
using media::VideoEncodeSettings;

class Mp4WriterTest : public testing::Test {
 protected:
  test_support::TempFolder folder_;
  // Members initialise in declaration order, so folder_ exists before dir_ reads its path;
  // swapping the two lines would read an unbuilt folder.
  const fs::path dir_ = folder_.path();
};

// 30000/1001 fps at 2 Mb/s; H.264 unless another codec is given.
VideoEncodeSettings settings(std::uint32_t w, std::uint32_t h, std::uint32_t codec = media::kCodecH264) {
  VideoEncodeSettings v;
  v.width = w;
  v.height = h;
  v.frame_rate_num = 30000;
  v.frame_rate_den = 1001;
  v.bitrate = 2'000'000;
  v.codec = codec;
  return v;
}

// A BGRA frame with a moving gradient, rows `stride` bytes apart.
std::vector<std::uint8_t> frame(std::uint32_t w, std::uint32_t h, std::uint64_t stride, int index) {
  // The last row needs only w*4 bytes, not a whole stride: 64x48 with stride 320 gives 47*320+256
  // = 15296 bytes, the exact length the stride test depends on.
  std::vector<std::uint8_t> bytes((h - 1) * stride + w * 4, 0);
  for (std::uint32_t y = 0; y < h; ++y) {
    for (std::uint32_t x = 0; x < w; ++x) {
      std::uint8_t* p = bytes.data() + y * stride + x * 4;
      // Bytes are B, G, R, A; index shifts blue and red so consecutive frames differ.
      p[0] = static_cast<std::uint8_t>(x * 2 + index * 3);
      p[1] = static_cast<std::uint8_t>(y * 2);
      p[2] = static_cast<std::uint8_t>((x + y + index * 5) & 0xFF);
      p[3] = 0x55;  // ignored
    }
  }
  return bytes;
}

// One stream's facts as ffprobe reports them, counting frames by decoding.
std::map<std::string, std::string> probe(const fs::path& file, const std::string& stream) {
  // -count_frames decodes the stream so nb_read_frames is filled, and default=noprint_wrappers=1
  // prints bare key=value lines.
  const auto run = tools::run_tool({"ffprobe", "-v", "error", "-count_frames", "-select_streams", stream,
                                    "-show_entries",
                                    "stream=codec_name,codec_tag_string,width,height,r_frame_rate,nb_read_frames,"
                                    "color_space,color_primaries,color_transfer,color_range,start_time,duration,"
                                    "sample_rate,channels",
                                    "-of", "default=noprint_wrappers=1", file.string()});
  std::map<std::string, std::string> out;
  std::istringstream lines(run.out);
  for (std::string line; std::getline(lines, line);) {
    // The split is at the first '=', so values holding '=' stay whole; lines without one are
    // skipped, and a missing stream yields an empty map.
    const auto eq = line.find('=');
    if (eq != std::string::npos) out[line.substr(0, eq)] = line.substr(eq + 1);
  }
  return out;
}

// Every case must fail with no OS status and leave no file at the output path.
TEST_F(Mp4WriterTest, RefusesBadSettingsBeforeCreatingAnything) {
  struct Case {
    VideoEncodeSettings video;
    std::optional<AacSettings> audio;
    std::string message;
  };
  auto with_codec = [](std::uint32_t code) {
    auto v = settings(640, 360);
    v.codec = code;
    return v;
  };
  // Width or height odd or zero is refused, and the codec appears as eight hex digits, so 0x31
  // prints as 0x00000031.
  const Case cases[] = {
      {settings(1920, 1081), {}, "export: 1920x1081 is not a valid encode size (both axes must be even and non-zero)"},
      {settings(0, 1080), {}, "export: 0x1080 is not a valid encode size (both axes must be even and non-zero)"},
      {settings(1919, 1080), {}, "export: 1919x1080 is not a valid encode size (both axes must be even and non-zero)"},
      {with_codec(0x68657631), {}, "export: no Media Foundation encoder subtype for codec 0x68657631"},
      {with_codec(0x31), {}, "export: no Media Foundation encoder subtype for codec 0x00000031"},
      {settings(640, 360),
       AacSettings{22050, 2, 128000},
       "export: 22050 Hz audio cannot be encoded — Media Foundation's AAC encoder accepts only 44100 or 48000 Hz, "
       "so the source must be resampled first"},
      {settings(640, 360),
       AacSettings{48000, 6, 128000},
       "export: 6 audio channels cannot be encoded — Media Foundation's AAC encoder accepts mono or stereo only"},
      // The size is checked before the codec and the audio.
      {settings(3, 3, 0x68657631), AacSettings{22050, 6, 1},
       "export: 3x3 is not a valid encode size (both axes must be even and non-zero)"},
  };
  for (const auto& c : cases) {
    const fs::path out = dir_ / "refused.mp4";
    // The same path serves every case; checking it afterwards only means something because no
    // earlier case created it.
    auto w = media::create_mp4_writer(out.string(), c.video, c.audio);
    ASSERT_FALSE(w.ok());
    EXPECT_EQ(w.error().display(), c.message);
    // Validation errors carry no status, unlike the unwritable-folder case below.
    EXPECT_FALSE(w.error().status.has_value());
    EXPECT_FALSE(fs::exists(out)) << c.message;
  }
}

TEST_F(Mp4WriterTest, H264WithAacReadsBackWithRateSizeTagsAndAlignedStarts) {
  const fs::path out = dir_ / "clip.mp4";
  auto created = media::create_mp4_writer(out.string(), settings(320, 240), AacSettings{48000, 2, 128000});
  ASSERT_TRUE(created.ok()) << created.error().display();
  media::Mp4Writer w = std::move(*created);
  // As the export does: after each frame, audio up to the end of that frame, in chunks.
  std::uint64_t pcm_frames = 0;
  for (int i = 0; i < 15; ++i) {
    ASSERT_TRUE(w.write_video_frame(frame(320, 240, 320 * 4, i), 320 * 4).ok());
    // Audio is cut at the cumulative end of frame i in samples, so integer rounding never drifts:
    // frame 0 ends at 48048000/30000 = 1601, and frame 14 at exactly 24024, which is the final
    // pcm_frames.
    const std::uint64_t until = (std::uint64_t(i) + 1) * 48000 * 1001 / 30000;
    std::vector<std::int16_t> pcm;
    for (; pcm_frames < until; ++pcm_frames) {
      const auto v = static_cast<std::int16_t>(8000 * std::sin(pcm_frames * 0.05));
      // Interleaved stereo: each PCM frame is two int16 samples, here the same value on both
      // channels.
      pcm.insert(pcm.end(), {v, v});
    }
    ASSERT_TRUE(w.write_audio(pcm).ok());
  }
  EXPECT_EQ(w.frames_written(), 15u);
  // Audio is counted in frames, not in samples.
  EXPECT_EQ(w.audio_frames_written(), pcm_frames);
  // finalize takes the writer as an rvalue, so it is the last call made on it.
  ASSERT_TRUE(std::move(w).finalize().ok());

  auto v = probe(out, "v:0");
  EXPECT_EQ(v["codec_name"], "h264");
  EXPECT_EQ(v["codec_tag_string"], "avc1");
  EXPECT_EQ(v["width"], "320");
  EXPECT_EQ(v["height"], "240");
  EXPECT_EQ(v["r_frame_rate"], "30000/1001");
  EXPECT_EQ(v["nb_read_frames"], "15");
  EXPECT_EQ(v["color_space"], "bt709");
  EXPECT_EQ(v["color_primaries"], "bt709");
  EXPECT_EQ(v["color_transfer"], "bt709");
  EXPECT_EQ(v["color_range"], "tv");
  // 15 frames of 1001/30000 s is 0.5005 s.
  EXPECT_NEAR(std::stod(v["duration"]), 15 * 1001 / 30000.0, 1e-3);

  auto a = probe(out, "a:0");
  EXPECT_EQ(a["codec_name"], "aac");
  EXPECT_EQ(a["sample_rate"], "48000");
  EXPECT_EQ(a["channels"], "2");
  // The audio duration may differ from the PCM written by up to 1024 samples, about 21 ms.
  EXPECT_NEAR(std::stod(a["duration"]), pcm_frames / 48000.0, 1024 / 48000.0);
  // Audio and video must start within one video frame (about 33 ms) of each other.
  EXPECT_LT(std::abs(std::stod(a["start_time"]) - std::stod(v["start_time"])), 1001 / 30000.0);
}

// The encoders' banners and statistics stay off standard error, and FFmpeg's log level is
// back where it was once the writer is gone.
TEST_F(Mp4WriterTest, EncodingSaysNothingOnStandardError) {
  struct Case {
    const char* name;
    std::uint32_t codec;
    std::optional<AacSettings> audio;
  };
  const Case cases[] = {{"h264 with aac", media::kCodecH264, AacSettings{48000, 2, 128000}},
                        {"hevc", media::kCodecHevc, std::nullopt}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The log level is saved and capture starts before the writer exists, so output from setting
    // up the encoder is caught too; the inner scope destroys the writer before the capture is
    // read.
    const int level = av_log_get_level();
    testing::internal::CaptureStderr();
    {
      auto created = media::create_mp4_writer((dir_ / "quiet.mp4").string(), settings(128, 96, c.codec), c.audio);
      ASSERT_TRUE(created.ok()) << created.error().display();
      for (int i = 0; i < 8; ++i) {
        ASSERT_TRUE(created->write_video_frame(frame(128, 96, 512, i), 512).ok());
        // 3200 samples are 1600 stereo frames per video frame.
        if (c.audio) ASSERT_TRUE(created->write_audio(std::vector<std::int16_t>(3200, std::int16_t(i * 100))).ok());
      }
      ASSERT_TRUE(std::move(*created).finalize().ok());
    }
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(av_log_get_level(), level);
  }
}

TEST_F(Mp4WriterTest, HevcIsTaggedHvc1) {
  const fs::path out = dir_ / "clip-hevc.mp4";
  auto hevc = settings(128, 96, media::kCodecHevc);
  // A frame rate of 25/1 replaces the default 30000/1001.
  hevc.frame_rate_num = 25;
  hevc.frame_rate_den = 1;
  auto created = media::create_mp4_writer(out.string(), hevc, std::nullopt);
  ASSERT_TRUE(created.ok()) << created.error().display();
  for (int i = 0; i < 6; ++i) ASSERT_TRUE(created->write_video_frame(frame(128, 96, 512, i), 512).ok());
  ASSERT_TRUE(std::move(*created).finalize().ok());
  auto v = probe(out, "v:0");
  EXPECT_EQ(v["codec_name"], "hevc");
  EXPECT_EQ(v["codec_tag_string"], "hvc1");
  EXPECT_EQ(v["nb_read_frames"], "6");
  EXPECT_EQ(v["r_frame_rate"], "25/1");
  EXPECT_NEAR(std::stod(v["duration"]), 6 / 25.0, 1e-3);
  EXPECT_EQ(v["color_space"], "bt709");
  EXPECT_EQ(v["color_primaries"], "bt709");
  EXPECT_EQ(v["color_transfer"], "bt709");
  // An empty map means the file has no audio stream.
  EXPECT_TRUE(probe(out, "a:0").empty());
}

TEST_F(Mp4WriterTest, ConvertsWithTheBt709LimitedRangeMatrix) {
  const fs::path out = dir_ / "red.mp4";
  auto created = media::create_mp4_writer(out.string(), settings(64, 64), std::nullopt);
  ASSERT_TRUE(created.ok()) << created.error().display();
  // With BGRA order, byte 2 of each pixel is red; alpha stays 0, and the 256-byte stride equals
  // 64*4 exactly.
  std::vector<std::uint8_t> red(64 * 64 * 4);
  for (std::size_t i = 0; i < red.size(); i += 4) {
    red[i] = 0;
    red[i + 1] = 0;
    red[i + 2] = 255;
  }
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(created->write_video_frame(red, 256).ok());
  ASSERT_TRUE(std::move(*created).finalize().ok());
  // The stored samples, untouched by any conversion on the way out.
  const auto raw = tools::run_tool({"ffmpeg", "-v", "error", "-i", out.string(), "-frames:v", "1", "-f", "rawvideo",
                                    "-pix_fmt", "yuv420p", "-"});
  // yuv420p for 64x64 is 4096 luma bytes plus two 32x32 chroma planes, 6144 in all.
  ASSERT_EQ(raw.out.size(), 64u * 64 * 3 / 2);
  const auto at = [&](std::size_t i) { return static_cast<int>(static_cast<std::uint8_t>(raw.out[i])); };
  // BT.709 limited range: Y 63, Cb 102, Cr 240 (BT.601 would give Y 81, Cb 90).
  EXPECT_NEAR(at(32 * 64 + 32), 63, 2);
  EXPECT_NEAR(at(64 * 64 + 16 * 32 + 16), 102, 2);
  EXPECT_NEAR(at(64 * 64 + 32 * 32 + 16 * 32 + 16), 240, 2);
}

TEST_F(Mp4WriterTest, YuvPlanesAreStoredAsGivenAtEitherSpeed) {
  for (auto speed : {media::EncodeSpeed::Balanced, media::EncodeSpeed::Fastest}) {
    const fs::path out = dir_ / fmt::format("planes{}.mp4", static_cast<int>(speed));
    VideoEncodeSettings v = settings(64, 48);
    v.speed = speed;
    auto created = media::create_mp4_writer(out.string(), v, std::nullopt);
    ASSERT_TRUE(created.ok()) << created.error().display();
    // Rows wider than the picture; the top half of the luma darker than the bottom.
    std::vector<std::uint8_t> y(48 * 80, 180), u(24 * 40, 90), v_plane(24 * 40, 200);
    std::fill(y.begin(), y.begin() + 24 * 80, 60);
    const media::Yuv420Planes planes{y, u, v_plane, 80, 40};
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(created->write_yuv420_frame(planes).ok());
    // A plane too short for its rows is refused and the writer goes on.
    const media::Yuv420Planes short_cb{y, std::span(u).first(23 * 40 + 31), v_plane, 80, 40};
    const auto refused = created->write_yuv420_frame(short_cb);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error().display(), "export: Cb plane holds 951 bytes, 952 needed for 64x48");
    // A luma stride of 63, narrower than the 64-pixel width, is refused as well.
    EXPECT_FALSE(created->write_yuv420_frame({y, u, v_plane, 63, 40}).ok());
    // Only the three accepted frames count; the refused calls add nothing.
    EXPECT_EQ(created->frames_written(), 3u);
    ASSERT_TRUE(std::move(*created).finalize().ok());
    const auto raw = tools::run_tool({"ffmpeg", "-v", "error", "-i", out.string(), "-frames:v", "1", "-f", "rawvideo",
                                      "-pix_fmt", "yuv420p", "-"});
    ASSERT_EQ(raw.out.size(), 64u * 48 * 3 / 2);
    const auto at = [&](std::size_t i) { return static_cast<int>(static_cast<std::uint8_t>(raw.out[i])); };
    // Row 10 is in the dark top half and row 40 in the bright bottom half. Here the luma plane is
    // 3072 bytes, Cb is 768, and Cr starts at 64*48+24*32.
    EXPECT_NEAR(at(10 * 64 + 32), 60, 3);
    EXPECT_NEAR(at(40 * 64 + 32), 180, 3);
    EXPECT_NEAR(at(64 * 48 + 12 * 32 + 16), 90, 3);
    EXPECT_NEAR(at(64 * 48 + 24 * 32 + 12 * 32 + 16), 200, 3);
  }
}

TEST_F(Mp4WriterTest, StrideAndBufferLengthAreChecked) {
  const fs::path out = dir_ / "stride.mp4";
  auto created = media::create_mp4_writer(out.string(), settings(64, 48), std::nullopt);
  ASSERT_TRUE(created.ok()) << created.error().display();
  media::Mp4Writer w = std::move(*created);
  // 256 bytes of pixels plus 64 bytes of padding per row.
  const std::uint64_t stride = 64 * 4 + 64;
  auto exact = frame(64, 48, stride, 0);
  ASSERT_EQ(exact.size(), 47 * stride + 256);
  EXPECT_TRUE(w.write_video_frame(exact, stride).ok());

  // One byte short of the exact length is refused, and the message gives both counts.
  auto short_one = w.write_video_frame(std::span(exact.data(), exact.size() - 1), stride);
  ASSERT_FALSE(short_one.ok());
  EXPECT_EQ(short_one.error().display(),
            fmt::format("export: frame buffer holds {} bytes, {} needed for 64x48", exact.size() - 1, exact.size()));

  // 255 is one byte under the 64*4 = 256 that a row needs.
  auto narrow = w.write_video_frame(exact, 255);
  ASSERT_FALSE(narrow.ok());
  EXPECT_EQ(narrow.error().display(), "export: source stride 255 is narrower than a 64px BGRA row (256)");

  // The refused calls left the writer usable and counted nothing.
  EXPECT_TRUE(w.write_video_frame(exact, stride).ok());
  EXPECT_EQ(w.frames_written(), 2u);
  ASSERT_TRUE(std::move(w).finalize().ok());
  EXPECT_EQ(probe(out, "v:0")["nb_read_frames"], "2");
}

TEST_F(Mp4WriterTest, AudioWritesAreCheckedAndCounted) {
  const fs::path out = dir_ / "audio.mp4";
  auto created = media::create_mp4_writer(out.string(), settings(64, 48), AacSettings{48000, 2, 128000});
  ASSERT_TRUE(created.ok()) << created.error().display();
  media::Mp4Writer w = std::move(*created);
  ASSERT_TRUE(w.write_video_frame(frame(64, 48, 256, 0), 256).ok());
  // 2048 samples are 1024 stereo frames.
  std::vector<std::int16_t> pcm(2048, 100);
  EXPECT_TRUE(w.write_audio(pcm).ok());
  EXPECT_EQ(w.audio_frames_written(), 1024u);
  // 2047 samples cannot split evenly over 2 channels.
  auto odd = w.write_audio(std::span(pcm.data(), 2047));
  ASSERT_FALSE(odd.ok());
  EXPECT_EQ(odd.error().display(), "export: 2047 samples is not a whole number of 2-channel frames");
  // An empty write is accepted and counts nothing.
  EXPECT_TRUE(w.write_audio({}).ok());
  EXPECT_EQ(w.audio_frames_written(), 1024u);
  // A short tail (less than one encoder frame) is kept and encoded at the end.
  EXPECT_TRUE(w.write_audio(std::span(pcm.data(), 600)).ok());
  ASSERT_TRUE(std::move(w).finalize().ok());
  EXPECT_NEAR(std::stod(probe(out, "a:0")["duration"]), 1324 / 48000.0, 1024 / 48000.0);
}

TEST_F(Mp4WriterTest, AudioOnAWriterWithoutAacIsRefusedEvenWhenEmpty) {
  auto created = media::create_mp4_writer((dir_ / "silent.mp4").string(), settings(64, 48), std::nullopt);
  ASSERT_TRUE(created.ok()) << created.error().display();
  // Even zero samples are refused when the writer has no audio stream, as is a single stereo
  // frame.
  for (const std::size_t n : {0, 2}) {
    std::vector<std::int16_t> pcm(n, 0);
    auto r = created->write_audio(pcm);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().display(), "export: PCM was written to an output with no audio stream");
  }
  ASSERT_TRUE(std::move(*created).finalize().ok());
}

TEST_F(Mp4WriterTest, DroppingWithoutFinalizeLogsTheAbandonedFile) {
  const auto frame_bytes = frame(64, 48, 256, 0);
  {
    auto created = media::create_mp4_writer((dir_ / "dropped.mp4").string(), settings(64, 48), std::nullopt);
    ASSERT_TRUE(created.ok()) << created.error().display();
    for (int i = 0; i < 120; ++i) ASSERT_TRUE(created->write_video_frame(frame_bytes, 256).ok());
    // Capture starts just before the scope ends, so only output from the writer's destruction is
    // caught.
    testing::internal::CaptureStderr();
  }
  const std::string dropped = testing::internal::GetCapturedStderr();
  EXPECT_NE(dropped.find("[windows-mf] output abandoned after 120 frame(s) without Finalize; the file is unplayable "
                         "by design\n"),
            std::string::npos)
      << dropped;

  {
    auto created = media::create_mp4_writer((dir_ / "kept.mp4").string(), settings(64, 48), std::nullopt);
    ASSERT_TRUE(created.ok());
    ASSERT_TRUE(created->write_video_frame(frame_bytes, 256).ok());
    ASSERT_TRUE(std::move(*created).finalize().ok());
    // A finalized writer's destruction must print nothing about an abandoned file.
    testing::internal::CaptureStderr();
  }
  EXPECT_EQ(testing::internal::GetCapturedStderr().find("abandoned"), std::string::npos);
}

TEST_F(Mp4WriterTest, APathWithAColonIsAPlainFile) {
  // The colon must stay part of a plain file name; the test checks that exactly this file exists
  // and holds one frame.
  const fs::path out = dir_ / "race:start.mp4";
  auto created = media::create_mp4_writer(out.string(), settings(64, 48), std::nullopt);
  ASSERT_TRUE(created.ok()) << created.error().display();
  ASSERT_TRUE(created->write_video_frame(frame(64, 48, 256, 0), 256).ok());
  ASSERT_TRUE(std::move(*created).finalize().ok());
  EXPECT_TRUE(fs::exists(out));
  EXPECT_EQ(probe(out, "v:0")["nb_read_frames"], "1");
}

TEST_F(Mp4WriterTest, AnUnwritableFolderFailsWithThePath) {
  const std::string out = (dir_ / "no-such-folder" / "x.mp4").string();
  auto created = media::create_mp4_writer(out, settings(64, 48), std::nullopt);
  ASSERT_FALSE(created.ok());
  // rfind(prefix, 0) == 0 is a starts-with check; after the prefix comes the system's reason, and
  // the error carries an OS status.
  EXPECT_EQ(created.error().message.rfind("could not create the output file " + out + ": ", 0), 0u)
      << created.error().message;
  EXPECT_TRUE(created.error().status.has_value());
}

}  // namespace
