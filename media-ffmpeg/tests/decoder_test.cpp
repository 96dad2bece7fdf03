/*
 * Tests opening media files and reading their video tracks: probing, refusals of missing, garbage,
 * trackless, special and network-reaching inputs, frame timing, plane layout and colour, seeking
 * and mid-stream changes of picture size. Decoded planes are compared with the ffmpeg command
 * line's raw NV12 or P010 output of the same file, byte for byte or above a PSNR floor where a
 * layout conversion happened. Helpers open a decoder and track reader together, read frames to the
 * end and pack a frame's two planes into one buffer laid out as that reference. Environment
 * switches are set and cleared within the tests that use them.
 */
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "fixtures.h"
#include "media-ffmpeg/audio_reader.h"
#include "media-ffmpeg/availability.h"
#include "media-ffmpeg/codec_codes.h"
#include "media-ffmpeg/decoder.h"
#include "media-ffmpeg/frame_source.h"

namespace media {
namespace {

using test::ffmpeg_fixture;

// Holds a decoder together with the reader opened from it, so a test keeps both for as long as it
// reads.
struct Opened {
  std::unique_ptr<VideoDecoder> decoder;
  std::unique_ptr<FrameSource> reader;
};

// Each failure, of the file or of the track, is reported to the running test.
Opened open_video(const std::string& path, uint32_t track = 0) {
  auto decoder = open_decoder(path);
  if (!decoder) ADD_FAILURE() << decoder.error().display();
  Opened o{std::move(*decoder), nullptr};
  auto reader = o.decoder->open_track_reader(track);
  if (!reader) ADD_FAILURE() << reader.error().display();
  o.reader = std::move(*reader);
  return o;
}

// Throws on an error or the end of stream, so a test that needs one more frame fails loudly.
DecodedFrame next(FrameSource& reader) {
  auto frame = reader.next_frame();
  if (!frame) throw std::runtime_error(frame.error().display());
  if (!*frame) throw std::runtime_error("unexpected end of stream");
  return std::move(**frame);
}

// Reads until the null frame that marks the end; an error is recorded as a failure and ends the
// list early.
std::vector<DecodedFrame> all_frames(FrameSource& reader) {
  std::vector<DecodedFrame> frames;
  for (;;) {
    auto frame = reader.next_frame();
    if (!frame) {
      ADD_FAILURE() << frame.error().display();
      break;
    }
    if (!*frame) break;
    frames.push_back(std::move(**frame));
  }
  return frames;
}

// Any storage other than MfCpuFrame throws.
const MfCpuFrame& cpu(const DecodedFrame& f) {
  const MfCpuFrame* c = engine::storage_as<MfCpuFrame>(f.storage).get();
  if (!c) throw std::runtime_error("not an MfCpuFrame");
  return *c;
}

// The frame's two planes, one after the other, as the ffmpeg command line writes them.
std::vector<uint8_t> packed(const DecodedFrame& f) {
  const MfCpuFrame& c = cpu(f);
  std::vector<uint8_t> out(c.y.span().begin(), c.y.span().end());
  out.insert(out.end(), c.cbcr.span().begin(), c.cbcr.span().end());
  return out;
}

// Bytes of one NV12-style frame: the full luma plane plus one interleaved chroma plane of half the
// width and height rounded up. At 33x17 and 1 byte per sample that is 561 + 34 * 9 = 867.
size_t frame_bytes(uint32_t w, uint32_t h, uint32_t bps) {
  return (size_t(w) * h + size_t((w + 1) / 2) * 2 * ((h + 1) / 2)) * bps;
}

// Every decoded frame equals the ffmpeg command line's conversion of the same frame:
// byte for byte, or above the PSNR floor where a conversion between layouts happened.
void expect_matches_reference(const std::string& path, const std::string& pix_fmt, const std::string& filter,
                              double min_psnr) {
  Opened o = open_video(path);
  const auto frames = all_frames(*o.reader);
  const auto reference = test::ffmpeg_raw_frames(path, pix_fmt, filter);
  ASSERT_FALSE(frames.empty());
  // Size and depth come from the first frame, so every frame of the file must share them.
  const uint32_t bps = frames[0].format.bytes_per_sample();
  const size_t size = frame_bytes(frames[0].width, frames[0].height, bps);
  // One reference frame per decoded frame: a missing or extra frame fails here before any pixel is
  // compared.
  ASSERT_EQ(reference.size(), size * frames.size()) << path;
  for (size_t i = 0; i < frames.size(); ++i) {
    const auto ours = packed(frames[i]);
    ASSERT_EQ(ours.size(), size);
    const uint8_t* ref = reference.data() + i * size;
    // INFINITY selects exact comparison; any finite floor uses PSNR.
    if (min_psnr == INFINITY) {
      ASSERT_TRUE(std::equal(ours.begin(), ours.end(), ref)) << path << " frame " << i;
    } else {
      // 2-byte samples peak at 65535 and 1-byte ones at 255; size / bps is the count of samples
      // compared.
      const double peak = bps == 2 ? 65535.0 : 255.0;
      EXPECT_GT(test::psnr(ours.data(), ref, size / bps, int(bps), peak), min_psnr) << path << " frame " << i;
    }
  }
}

TEST(OpenDecoder, ProbesEveryStream) {
  const std::string path = test::h264_with_audio();
  auto decoder = open_decoder(path);
  ASSERT_TRUE(decoder) << decoder.error().display();
  const auto& tracks = (*decoder)->tracks();
  ASSERT_EQ(tracks.size(), 2u);
  EXPECT_EQ(tracks[0].id, 0u);
  EXPECT_EQ(tracks[0].kind, TrackKind::Video);
  EXPECT_EQ(tracks[0].codec, 0x34363248u);  // "H264"
  // Coded as 64x48; the stream's cropping gives the display size.
  EXPECT_EQ(tracks[0].width, 64u);
  EXPECT_EQ(tracks[0].height, 40u);
  EXPECT_DOUBLE_EQ(tracks[0].frame_rate, 25.0);
  EXPECT_TRUE(tracks[0].bitrate.has_value());
  EXPECT_EQ(tracks[1].id, 1u);
  EXPECT_EQ(tracks[1].kind, TrackKind::Audio);
  EXPECT_EQ(tracks[1].codec, 0x1610u);
  EXPECT_EQ(tracks[1].width, 0u);
  EXPECT_EQ(tracks[1].frame_rate, 0.0);
  for (const auto& t : tracks) {
    EXPECT_EQ(t.duration.timescale, kTicksPerSecond);
    // About two seconds, at 10,000,000 ticks per second, within half a tenth of a second.
    EXPECT_NEAR(double(t.duration.ticks), 2e7, 0.05e7);
  }
}

TEST(OpenDecoder, ReaderRefusesMissingAndNonVideoTracks) {
  auto decoder = open_decoder(test::h264_with_audio());
  ASSERT_TRUE(decoder);
  struct Case {
    uint32_t id;
    const char* message;
  } cases[] = {{1, "track 1 is not a video track"}, {7, "no track with id 7"}};
  for (const auto& c : cases) {
    auto reader = (*decoder)->open_track_reader(c.id);
    ASSERT_FALSE(reader);
    EXPECT_EQ(reader.error().message, c.message);
    // Both refusals carry no status value.
    EXPECT_FALSE(reader.error().status.has_value());
  }
}

TEST(OpenDecoder, OpenFailures) {
  const std::string missing = test::scratch_dir() + "/missing.mp4";
  auto none = open_decoder(missing);
  ASSERT_FALSE(none);
  // A missing file is named as such rather than given a library error.
  EXPECT_EQ(none.error().display(), "no such file: " + missing);

  const std::string text = test::bytes_fixture("not-media.mp4", std::vector<uint8_t>(300, 'x'));
  auto garbage = open_decoder(text);
  ASSERT_FALSE(garbage);
  EXPECT_EQ(garbage.error().message.rfind("cannot open " + text + ": ", 0), 0u) << garbage.error().message;
  // Unreadable content fails at opening, with the file path and a status kept.
  EXPECT_TRUE(garbage.error().status.has_value());

  // A transport stream of null packets opens but holds no stream.
  std::vector<uint8_t> ts;
  // 400 packets of 188 bytes each, all written from the same four header bytes.
  for (int i = 0; i < 400; ++i) {
    uint8_t packet[188] = {0x47, 0x1F, 0xFF, 0x10};
    ts.insert(ts.end(), packet, packet + 188);
  }
  const std::string empty = test::bytes_fixture("empty.ts", ts);
  auto no_tracks = open_decoder(empty);
  ASSERT_FALSE(no_tracks);
  // The container opens; the failure is reported as having no tracks.
  EXPECT_EQ(no_tracks.error().display(), "no tracks found in " + empty + " (unreadable or unsupported container)");
}

// A FIFO (nothing writes to it) or a device given as media is refused without waiting, so the
// worker that opens it is free for the next file.
TEST(OpenDecoder, SpecialFilesAreRefusedBeforeFfmpegOpensThem) {
  const std::string fifo = test::scratch_dir() + "/pipe.mp4";
  // Removed first so mkfifo does not fail on a leftover path.
  std::filesystem::remove(fifo);
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // Both the video and the audio opener are tried, and each words its refusal differently.
  for (const std::string& path : {fifo, std::string("/dev/zero")}) {
    auto video = open_decoder(path);
    ASSERT_FALSE(video);
    EXPECT_EQ(video.error().display(), "cannot open " + path + ": not a regular file");
    auto audio = open_audio_reader(path, PcmFormat{}, 0.0);
    ASSERT_FALSE(audio);
    EXPECT_EQ(audio.error().display(), "cannot open " + path + " for audio: not a regular file");
  }
  std::filesystem::remove(fifo);
}

TEST(OpenDecoder, RelativePathIsMadeAbsolute) {
  const std::string path = test::h264_with_audio();
  const auto cwd = std::filesystem::current_path();
  // The file is opened by bare name from its own folder; the old working directory is restored
  // before any assertion can end the test.
  std::filesystem::current_path(std::filesystem::path(path).parent_path());
  auto decoder = open_decoder(std::filesystem::path(path).filename().string());
  std::filesystem::current_path(cwd);
  ASSERT_TRUE(decoder) << decoder.error().display();
  EXPECT_EQ((*decoder)->tracks().size(), 2u);
}

TEST(OpenDecoder, PlaylistCannotReachTheNetwork) {
  const int server = socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_GE(server, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Bound to loopback with port 0 from the zeroed addr, so the system picks a free port;
  // getsockname reads it back for the playlist.
  ASSERT_EQ(bind(server, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  ASSERT_EQ(listen(server, 4), 0);
  socklen_t len = sizeof addr;
  getsockname(server, reinterpret_cast<sockaddr*>(&addr), &len);
  const std::string playlist = "#EXTM3U\n#EXT-X-TARGETDURATION:2\n#EXTINF:2.0,\nhttp://127.0.0.1:" +
                               std::to_string(ntohs(addr.sin_port)) + "/segment.ts\n#EXT-X-ENDLIST\n";
  const std::string path = test::bytes_fixture("remote.m3u8", std::vector<uint8_t>(playlist.begin(), playlist.end()));
  auto decoder = open_decoder(path);
  EXPECT_FALSE(decoder);
  // Non-blocking so accept returns at once; a queued connection would mean the demuxer reached the
  // address in the playlist.
  fcntl(server, F_SETFL, O_NONBLOCK);
  const int client = accept(server, nullptr, nullptr);
  EXPECT_LT(client, 0) << "the demuxer connected to the address in the playlist";
  if (client >= 0) close(client);
  close(server);
}

TEST(TrackReader, DeliversEveryFrameInOrderAndEndsCleanly) {
  Opened o = open_video(test::h264_with_audio());
  const auto frames = all_frames(*o.reader);
  // Two seconds at 25 frames per second, each frame 400,000 ticks long.
  ASSERT_EQ(frames.size(), 50u);
  for (size_t i = 0; i < frames.size(); ++i) {
    const DecodedFrame& f = frames[i];
    EXPECT_EQ(f.pts, (MediaTime{int64_t(i) * 400'000, kTicksPerSecond})) << i;
    ASSERT_TRUE(f.duration.has_value());
    EXPECT_EQ(*f.duration, (MediaTime{400'000, kTicksPerSecond}));
    EXPECT_EQ(f.format, PixelFormat::Nv12);
    EXPECT_EQ(f.width, 64u);
    EXPECT_EQ(f.height, 40u);
    EXPECT_EQ(f.storage->type_name(), "MfCpuFrame");
    const MfCpuFrame& c = cpu(f);
    EXPECT_EQ(c.y_stride, 64u);
    // 64 bytes of chroma per row: 32 interleaved Cb and Cr pairs.
    EXPECT_EQ(c.cbcr_stride, 64u);
    EXPECT_EQ(c.y.size(), 64u * 40);
    // Half of the 40 luma rows.
    EXPECT_EQ(c.cbcr.size(), 64u * 20);
    EXPECT_FALSE(c.color.is_10bit);
  }
  // The end stays the end until a seek.
  for (int i = 0; i < 2; ++i) {
    auto more = o.reader->next_frame();
    ASSERT_TRUE(more);
    EXPECT_FALSE(*more);
  }
  // Seeking to 0 in a timescale of 1 makes the ended reader give the first frame again.
  ASSERT_TRUE(o.reader->seek(0, 1));
  EXPECT_EQ(next(*o.reader).pts.value, 0);
}

TEST(TrackReader, PlanesEqualFfmpegConversion) {
  struct Case {
    std::string name;
    std::string path;
    std::string pix_fmt;
    std::string filter;
    double min_psnr;
  } cases[] = {
      {"h264 4:2:0", test::h264_with_audio(), "nv12", "", INFINITY},
      {"hevc 10-bit pq", test::hevc_pq(), "p010le", "", INFINITY},
      // Planar 4:2:0 at an odd size: the last chroma column belongs to the last luma column.
      {"raw odd size", ffmpeg_fixture("nut", {"-f", "lavfi", "-i", "testsrc=size=33x17:rate=10:duration=0.3", "-c:v",
                                              "rawvideo", "-pix_fmt", "yuv420p"}),
       "nv12", "", INFINITY},
      {"mjpeg full range odd size",
       ffmpeg_fixture("avi", {"-f", "lavfi", "-i", "testsrc=size=35x21:rate=10:duration=0.3", "-c:v", "mjpeg",
                              "-pix_fmt", "yuvj420p"}),
       "nv12", "scale=in_range=full:out_range=full", INFINITY},
      // 4:2:2 needs a conversion of layout.
      {"mjpeg 4:2:2 full range",
       ffmpeg_fixture("avi", {"-f", "lavfi", "-i", "testsrc2=size=48x32:rate=10:duration=0.3", "-c:v", "mjpeg",
                              "-pix_fmt", "yuvj422p"}),
       "nv12", "scale=in_range=full:out_range=full", 50.0},
      // 10-bit pictures without an HDR transfer are shown as 8-bit NV12.
      {"hevc 10-bit sdr", ffmpeg_fixture("mp4", {"-f", "lavfi", "-i", "testsrc2=size=64x48:rate=10:duration=0.5", "-c:v",
                                                 "libx265", "-preset", "ultrafast", "-x265-params", "log-level=error",
                                                 "-pix_fmt", "yuv420p10le"}),
       "nv12", "", 50.0},
      {"h264 4:4:4", ffmpeg_fixture("mp4", {"-f", "lavfi", "-i", "testsrc2=size=48x32:rate=10:duration=0.3", "-c:v",
                                            "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv444p"}),
       "nv12", "", 50.0},
  };
  for (const auto& c : cases) {
    // Names the case in every failure message below.
    SCOPED_TRACE(c.name);
    expect_matches_reference(c.path, c.pix_fmt, c.filter, c.min_psnr);
  }
}

TEST(TrackReader, PictureSizeAndLayoutChangingMidStream) {
  // Joined MPEG-TS parts of different sizes and chroma layouts: each picture is converted
  // for its own size and layout, and equals the ffmpeg command line's conversion of its part.
  struct Part {
    // The 4:4:4 part is converted to NV12 by a layout change, so it is held to PSNR 50; the 4:2:0
    // parts must match exactly.
    uint32_t width, height;
    const char* pix_fmt;
    double min_psnr;
  } parts[] = {{64, 48, "yuv420p", INFINITY}, {96, 64, "yuv444p", 50.0}, {48, 32, "yuv420p", INFINITY}};
  std::vector<std::string> paths;
  for (const auto& p : parts) {
    paths.push_back(ffmpeg_fixture("ts", {"-f", "lavfi", "-i",
                                          fmt::format("testsrc2=size={}x{}:rate=10:duration=0.5", p.width, p.height),
                                          "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", p.pix_fmt, "-f",
                                          "mpegts"}));
  }
  Opened o = open_video(test::joined_fixture("size-change.ts", paths));
  const auto frames = all_frames(*o.reader);
  // at walks the joined file's frames across the parts, each part's reference frames matched in
  // turn.
  size_t at = 0;
  for (size_t k = 0; k < paths.size(); ++k) {
    const Part& p = parts[k];
    const auto reference = test::ffmpeg_raw_frames(paths[k], "nv12");
    const size_t size = frame_bytes(p.width, p.height, 1);
    ASSERT_EQ(reference.size() % size, 0u);
    for (size_t i = 0; i < reference.size() / size; ++i, ++at) {
      ASSERT_LT(at, frames.size()) << "part " << k << " frame " << i;
      const DecodedFrame& f = frames[at];
      ASSERT_EQ(f.width, p.width) << "part " << k << " frame " << i;
      ASSERT_EQ(f.height, p.height) << "part " << k << " frame " << i;
      EXPECT_EQ(cpu(f).y_stride, p.width);
      const auto ours = packed(f);
      ASSERT_EQ(ours.size(), size);
      // PSNR is taken over size samples of 1 byte at peak 255.
      EXPECT_GE(test::psnr(ours.data(), reference.data() + i * size, size, 1, 255.0), p.min_psnr)
          << "part " << k << " frame " << i;
    }
  }
  // Every decoded frame must belong to a part; extras fail here.
  EXPECT_EQ(at, frames.size());
}

TEST(TrackReader, OddSizeChromaRowsHoldEveryColumn) {
  const std::string path = ffmpeg_fixture(
      "nut", {"-f", "lavfi", "-i", "testsrc=size=33x17:rate=10:duration=0.2", "-c:v", "rawvideo", "-pix_fmt", "yuv420p"});
  Opened o = open_video(path);
  const DecodedFrame f = next(*o.reader);
  const MfCpuFrame& c = cpu(f);
  EXPECT_EQ(f.width, 33u);
  EXPECT_EQ(f.height, 17u);
  EXPECT_EQ(c.y_stride, 33u);
  // 33 columns give 17 chroma pairs, 34 bytes; 17 rows give 9 chroma rows.
  EXPECT_EQ(c.cbcr_stride, 34u);
  EXPECT_EQ(c.y.size(), 33u * 17);
  EXPECT_EQ(c.cbcr.size(), 34u * 9);
}

TEST(TrackReader, FullRangeSourceGivesFullRangeNv12) {
  const std::string path = ffmpeg_fixture(
      "avi", {"-f", "lavfi", "-i", "testsrc2=size=32x32:rate=10:duration=0.2", "-c:v", "mjpeg", "-pix_fmt", "yuvj420p"});
  auto decoder = open_decoder(path);
  ASSERT_TRUE(decoder);
  auto reader = (*decoder)->open_track_reader(0);
  ASSERT_TRUE(reader);
  const DecodedFrame f = next(**reader);
  // A full-range JPEG source keeps full range in its NV12 output.
  EXPECT_EQ(f.format, PixelFormat::Nv12FullRange);
  EXPECT_EQ(cpu(f).color.nominal_range, 1u);
  EXPECT_EQ((*decoder)->tracks()[0].codec, fourcc('M', 'J', 'P', 'G'));
}

TEST(TrackReader, HdrTransfersGiveP010) {
  struct Case {
    std::string path;
    uint32_t transfer;
  } cases[] = {{test::hevc_pq(), 15}, {test::hevc_hlg(), 16}};
  for (const auto& c : cases) {
    // The log is captured around opening, where the HDR output choice is reported.
    testing::internal::CaptureStderr();
    Opened o = open_video(c.path);
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("[windows-mf] HDR track 0 (transfer " + std::to_string(c.transfer) +
                       "): requesting 10-bit P010 output"),
              std::string::npos)
        << log;
    EXPECT_EQ(o.decoder->tracks()[0].codec, fourcc('H', 'E', 'V', 'C'));
    const DecodedFrame f = next(*o.reader);
    const MfCpuFrame& m = cpu(f);
    EXPECT_EQ(f.format, PixelFormat::P010);
    // 128 bytes per row at two bytes per sample.
    EXPECT_EQ(m.y_stride, 128u);
    EXPECT_EQ(m.cbcr_stride, 128u);
    EXPECT_EQ(m.color, (MfColorInfo{9, c.transfer, 4, 2, true}));
    // Ten significant bits sit in the high bits of each little-endian sample.
    for (size_t i = 0; i < m.y.size(); i += 2) ASSERT_EQ(m.y.data()[i] & 0x3F, 0) << i;
  }
}

TEST(TrackReader, SeekLandsOnTheFrameCoveringTheTarget) {
  const std::string path = test::h264_with_audio();
  const auto reference = test::ffmpeg_raw_frames(path, "nv12");
  const size_t size = frame_bytes(64, 40, 1);
  Opened o = open_video(path);
  struct Case {
    int64_t value;
    int32_t timescale;
    int frame;
  } cases[] = {
      {90000, 90000, 25},          // on a frame's start
      {45000, 90000, 12},          // inside frame 12 (0.48 to 0.52 s)
      {35999, 90000, 9},           // just before the key frame 10
      {179999, 90000, 49},         // inside the last frame
      {3, 25, 3},                  // another timescale
      {0, 1, 0},
      {-5, 1, 0},                  // before the start: the first frame
      {1'000'000, 10'000'000, 2},  // backwards again
  };
  // The seeks run in sequence on one reader, so each also checks moving back or on from where the
  // last left it.
  for (const auto& c : cases) {
    ASSERT_TRUE(o.reader->seek(c.value, c.timescale));
    const DecodedFrame f = next(*o.reader);
    // The target maps to the frame whose 400,000-tick span holds it: 45000/90000 is 0.5 s, inside
    // frame 12.
    EXPECT_EQ(f.pts.value, int64_t(c.frame) * 400'000) << c.value << "/" << c.timescale;
    const auto ours = packed(f);
    EXPECT_TRUE(std::equal(ours.begin(), ours.end(), reference.data() + c.frame * size)) << c.value;
    // The frames after it follow without a gap.
    if (c.frame < 49) {
      EXPECT_EQ(next(*o.reader).pts.value, int64_t(c.frame + 1) * 400'000);
    }
  }
}

// Long groups of pictures with B-frames that other B-frames refer to: a seek decodes only what
// the picture at its target needs while far from it, and still lands on exactly that picture,
// whichever frame of the group the target falls in.
TEST(TrackReader, SeekIntoLongGroupsWithBFramesGivesTheExactPicture) {
  struct Clip {
    const char* name;
    std::vector<std::string> args;
  } clips[] = {
      {"h264", {"-f", "lavfi", "-i", "testsrc2=size=64x48:rate=30:duration=4", "-c:v", "libx264", "-preset", "medium",
                "-g", "60", "-bf", "3", "-x264-params", "b-pyramid=normal", "-pix_fmt", "yuv420p"}},
      {"hevc", {"-f", "lavfi", "-i", "testsrc2=size=64x48:rate=30:duration=4", "-c:v", "libx265", "-x265-params",
                "keyint=60:bframes=4:b-pyramid=1:log-level=error", "-pix_fmt", "yuv420p"}},
  };
  constexpr int kFrames = 120;
  // One frame's ticks at 30 fps, truncated: 333,333 at 10,000,000 per second.
  constexpr int64_t kFrameTicks = kTicksPerSecond / 30;
  const size_t size = frame_bytes(64, 48, 1);
  for (const Clip& clip : clips) {
    SCOPED_TRACE(clip.name);
    const std::string path = ffmpeg_fixture("mp4", clip.args);
    const auto reference = test::ffmpeg_raw_frames(path, "nv12");
    ASSERT_EQ(reference.size(), size * kFrames);
    Opened o = open_video(path);
    // Every frame, sought in its middle, in an order that goes back as often as forward.
    for (int k = 0; k < kFrames; ++k) {
      // 37 and 120 share no factor, so k * 37 mod 120 visits each frame once: 0, 37, 74, 111, 28
      // and on, going back as often as forward.
      const int frame = (k * 37) % kFrames;
      // Half a frame past the frame's start, inside it.
      ASSERT_TRUE(o.reader->seek(int64_t(frame) * kFrameTicks + kFrameTicks / 2, kTicksPerSecond));
      const DecodedFrame f = next(*o.reader);
      // Compared with the exact time rounded rather than frame * kFrameTicks, which drifts: frame
      // 3 is 1,000,000 ticks, not 999,999.
      ASSERT_EQ(f.pts.value, std::llround(frame * double(kTicksPerSecond) / 30)) << "frame " << frame;
      const auto ours = packed(f);
      ASSERT_TRUE(std::equal(ours.begin(), ours.end(), reference.data() + size_t(frame) * size)) << "frame " << frame;
      // The last frame has no following one to compare.
      if (frame + 1 < kFrames) {
        const auto following = packed(next(*o.reader));
        EXPECT_TRUE(std::equal(following.begin(), following.end(), reference.data() + size_t(frame + 1) * size))
            << "after frame " << frame;
      }
    }
  }
}

TEST(TrackReader, SeekPastTheDurationEndsWithoutReading) {
  Opened o = open_video(test::h264_with_audio());
  // Five seconds is past the file's two.
  ASSERT_TRUE(o.reader->seek(5, 1));
  auto none = o.reader->next_frame();
  ASSERT_TRUE(none);
  EXPECT_FALSE(*none);
  ASSERT_TRUE(o.reader->seek(1, 1));
  // A seek still works after reaching the end; 1 s is 10,000,000 ticks, the start of frame 25.
  EXPECT_EQ(next(*o.reader).pts.value, 10'000'000);
}

TEST(TrackReader, TransportStreamTimesStartAtZero) {
  // -output_ts_offset 30 shifts the stream's times by 30 s, yet the reader's first frame is still
  // at 0.
  const std::string path = ffmpeg_fixture(
      "mts", {"-f", "lavfi", "-i", "testsrc2=size=64x48:rate=25:duration=2", "-c:v", "libx264", "-preset",
              "ultrafast", "-g", "10", "-bf", "0", "-output_ts_offset", "30", "-f", "mpegts"});
  const auto reference = test::ffmpeg_raw_frames(path, "nv12");
  const size_t size = frame_bytes(64, 48, 1);
  Opened o = open_video(path);
  const DecodedFrame first = next(*o.reader);
  EXPECT_EQ(first.pts.value, 0);
  for (int frame : {30, 7, 42}) {
    // The middle of the frame, 200,000 ticks past its start.
    ASSERT_TRUE(o.reader->seek(int64_t(frame) * 400'000 + 200'000, kTicksPerSecond));
    const DecodedFrame f = next(*o.reader);
    EXPECT_EQ(f.pts.value, int64_t(frame) * 400'000);
    const auto ours = packed(f);
    EXPECT_TRUE(std::equal(ours.begin(), ours.end(), reference.data() + frame * size)) << frame;
  }
}

TEST(TrackReader, TwoVideoTracksReadIndependently) {
  // Two video streams of different size at the same 10 fps, so their frames pair up by time.
  const std::string path = ffmpeg_fixture(
      "mkv", {"-f", "lavfi", "-i", "testsrc2=size=64x48:rate=10:duration=1", "-f", "lavfi", "-i",
              "smptebars=size=32x24:rate=10:duration=1", "-map", "0", "-map", "1", "-c:v", "libx264", "-preset",
              "ultrafast"});
  auto decoder = open_decoder(path);
  ASSERT_TRUE(decoder) << decoder.error().display();
  ASSERT_EQ((*decoder)->tracks().size(), 2u);
  auto first = (*decoder)->open_track_reader(0);
  auto second = (*decoder)->open_track_reader(1);
  ASSERT_TRUE(first);
  ASSERT_TRUE(second) << second.error().display();
  for (int i = 0; i < 10; ++i) {
    // The readers advance in turn, each keeping its own position in the same file.
    const DecodedFrame a = next(**first);
    const DecodedFrame b = next(**second);
    EXPECT_EQ(a.width, 64u);
    EXPECT_EQ(b.width, 32u);
    EXPECT_EQ(a.pts, b.pts);
  }
}

TEST(TrackReader, DebugSwitchLogsColourAndReads) {
  // The switch is set before opening and cleared once the log is collected.
  setenv("ORVAN_MF_DEBUG", "", 1);
  testing::internal::CaptureStderr();
  {
    Opened o = open_video(test::h264_with_audio());
    all_frames(*o.reader);
  }
  const std::string log = testing::internal::GetCapturedStderr();
  unsetenv("ORVAN_MF_DEBUG");
  EXPECT_NE(log.find("[mf] track 0 native colour: MfColorInfo { primaries: "), std::string::npos) << log;
  EXPECT_NE(log.find("[mf] ReadSample flags=0x00000000 ts=0.0400s sample=true"), std::string::npos) << log;
  EXPECT_NE(log.find("[mf] ReadSample flags=0x00000002 ts=0.0000s sample=false"), std::string::npos) << log;
}

TEST(TrackReader, NoHevcSwitchRefusesOnlyHevc) {
  // The switch is cleared before any assertion so a failing one cannot leave it set.
  setenv("ORVAN_MF_NO_HEVC", "", 1);
  auto hevc = open_decoder(test::hevc_pq());
  auto h264 = open_decoder(test::h264_with_audio());
  // Opening the file still succeeds for HEVC; the refusal only comes when a track reader is
  // opened.
  ASSERT_TRUE(hevc);
  ASSERT_TRUE(h264);
  auto refused = (*hevc)->open_track_reader(0);
  auto opened = (*h264)->open_track_reader(0);
  unsetenv("ORVAN_MF_NO_HEVC");
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().display(), hevc_missing_message(std::nullopt).display());
  EXPECT_TRUE(find_store_link(refused.error().message));
  EXPECT_TRUE(opened) << opened.error().display();
}

TEST(TrackReader, HardwareDecodingIsUnknownWithoutDevice) {
  auto decoder = open_decoder(test::h264_with_audio());
  ASSERT_TRUE(decoder);
  // Track 7 does not exist and gives Unknown.
  EXPECT_EQ((*decoder)->hardware_decoding(7), Availability::Unknown);
  if (!std::filesystem::exists("/dev/dri")) {
    // Without a render device the real track gives Unknown as well.
    EXPECT_EQ((*decoder)->hardware_decoding(0), Availability::Unknown);
  }
}

}  // namespace
}  // namespace media
