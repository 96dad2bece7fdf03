// composite-frame against ffmpeg: views of an equirectangular clip look as ffmpeg's v360 filter
// draws them, and a photo comes out at its own colours.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "media-ffmpeg/tests/fixtures.h"

namespace {

namespace fs = std::filesystem;

// The composite-frame program is run as a separate process from the build's bin folder. Every test
// below reaches it only through its arguments, its exit status and the PPM file it writes.
const std::string kProgram = std::string(TAVIO_BINARY_DIR) + "/bin/composite-frame";

// The RGB bytes of a binary PPM of the given size; empty when the file is not one.
std::vector<std::uint8_t> ppm_pixels(const std::string& path, std::uint32_t width, std::uint32_t height) {
  const auto bytes = media::test::read_file(path);
  const std::string header = "P6\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
  // The file must be exactly this header plus three bytes per pixel. For 320x180 the header
  // "P6\n320 180\n255\n" is 15 bytes and the pixels are 172800, so any other size, a text PPM or
  // another maxval is refused.
  if (bytes.size() != header.size() + std::size_t{width} * height * 3 ||
      std::string(bytes.begin(), bytes.begin() + std::ptrdiff_t(header.size())) != header) {
    // An empty result is what the callers' ASSERT_FALSE(empty) turns into a failure.
    return {};
  }
  // Only the row-major RGB bytes are kept, so they line up byte for byte with ffmpeg's rgb24
  // output.
  return {bytes.begin() + std::ptrdiff_t(header.size()), bytes.end()};
}

double degrees(double radians) { return radians * 180.0 / M_PI; }

// One camera direction in degrees, in the order the program takes them after the size. The name
// serves only to name and print the test case.
struct View {
  const char* name;
  double yaw, pitch, fov;
};

// This lets gtest print a parameter by its name rather than as raw bytes.
void PrintTo(const View& view, std::ostream* out) { *out << view.name; }

class CompositeFrameView : public ::testing::TestWithParam<View> {};

TEST_P(CompositeFrameView, OfAnEquirectangularClipMatchesFfmpegsV360) {
  // A smooth world: colour varies with longitude and latitude, differently on every side.
  const std::string world =
      "nullsrc=s=1024x512:d=0.4:r=5,format=yuv444p,"
      "geq=lum='128+70*cos(2*PI*X/W)*sin(PI*Y/H)+25*cos(PI*Y/H)':"
      "cb='128+50*sin(2*PI*X/W+1)*sin(PI*Y/H)':cr='128+50*cos(PI*Y/H)'";
  // The clip is encoded at CRF 10 and tagged as BT.709 limited range. The scale step in the
  // reference filter names the same matrix and range, so both sides convert to RGB the same way.
  const std::string clip = media::test::ffmpeg_fixture(
      "mp4", {"-f", "lavfi", "-i", world, "-c:v", "libx264", "-crf", "10", "-pix_fmt", "yuv420p", "-colorspace",
              "bt709", "-color_primaries", "bt709", "-color_trc", "bt709", "-color_range", "tv"});
  const View v = GetParam();
  const std::uint32_t w = 320;
  const std::uint32_t h = 180;
  const std::string out = media::test::scratch_dir() + "/view.ppm";
  // The second frame, at 0.2 s.
  ASSERT_TRUE(media::test::run({kProgram, "--360", clip, "0.2", "320x180", std::to_string(v.yaw),
                                std::to_string(v.pitch), std::to_string(v.fov), out}));
  const auto drawn = ppm_pixels(out, w, h);
  ASSERT_FALSE(drawn.empty());
  // v360 takes both fields of view; its yaw turns the other way round.
  const double h_fov = 2 * degrees(std::atan(std::tan(v.fov * M_PI / 360) * w / h));
  // The reference filter runs select n=1, which at 5 fps is the frame at 0.2 s, the time the
  // program is given. For a vertical field of 90 degrees at 320/180, tan(45°)·1.778 gives a
  // horizontal field of about 121.3 degrees.
  const std::string filter = "select='eq(n\\,1)',v360=input=e:output=flat:interp=linear:w=320:h=180:yaw=" +
                             std::to_string(-v.yaw) + ":pitch=" + std::to_string(v.pitch) +
                             ":h_fov=" + std::to_string(h_fov) + ":v_fov=" + std::to_string(v.fov) +
                             ",scale=in_color_matrix=bt709:in_range=tv:out_range=pc:flags=accurate_rnd";
  const auto expected = media::test::ffmpeg_raw_frames(clip, "rgb24", filter);
  // psnr reads only drawn.size() bytes from each buffer, so only the first frame of the reference
  // is compared.
  ASSERT_GE(expected.size(), drawn.size());
  EXPECT_GE(media::test::psnr(drawn.data(), expected.data(), drawn.size(), 1, 255), 30.0);
}

INSTANTIATE_TEST_SUITE_P(Views, CompositeFrameView,
                         ::testing::Values(View{"Ahead", 0, 0, 90}, View{"LeftAndUp", 40, 20, 75},
                                           View{"BehindAndDown", -150, -30, 100}),
                         [](const ::testing::TestParamInfo<View>& info) { return std::string(info.param.name); });

TEST(CompositeFrameTest, APhotoIsDrawnFlatAtItsColours) {
  const std::string picture =
      "nullsrc=s=240x160:d=0.04,format=yuv444p,"
      "geq=lum='128+70*sin(X/29+Y/43)':cb='128+40*sin(X/31)':cr='128+40*cos(Y/27)'";
  // The JPEG is written full range (yuvj444p), which the program must keep to match ffmpeg's own
  // rgb24 decode of it.
  const std::string photo = media::test::ffmpeg_fixture("jpg", {"-f", "lavfi", "-i", picture, "-frames:v", "1",
                                                                "-q:v", "2", "-pix_fmt", "yuvj444p"});
  const std::string out = media::test::scratch_dir() + "/photo.ppm";
  // The still is asked for at 12.5 s, long after its single frame, and at its own size with no
  // turn. The equal sizes and the 35 dB bound then expect the picture itself, not a reprojection.
  ASSERT_TRUE(media::test::run({kProgram, photo, "12.5", "240x160", "0", "0", "90", out}));
  const auto drawn = ppm_pixels(out, 240, 160);
  ASSERT_FALSE(drawn.empty());
  const auto expected = media::test::ffmpeg_raw_frames(photo, "rgb24");
  ASSERT_EQ(expected.size(), drawn.size());
  EXPECT_GE(media::test::psnr(drawn.data(), expected.data(), drawn.size(), 1, 255), 35.0);
}

TEST(CompositeFrameTest, WrongArgumentsShowTheUsage) {
  // Only four of the eight arguments are given.
  EXPECT_FALSE(media::test::run({kProgram, "file.mp4", "0", "320x180"}));
  // The time is not a number.
  EXPECT_FALSE(media::test::run({kProgram, "file.mp4", "x", "320x180", "0", "0", "90", "out.ppm"}));
  // The width is zero.
  EXPECT_FALSE(media::test::run({kProgram, "file.mp4", "0", "0x180", "0", "0", "90", "out.ppm"}));
  // A file that does not exist fails without writing.
  const std::string out = media::test::scratch_dir() + "/missing.ppm";
  // The output file must not be created when the input cannot be opened, so a failed run leaves
  // nothing behind.
  EXPECT_FALSE(media::test::run({kProgram, "/nonexistent/file.mp4", "0", "32x18", "0", "0", "90", out}));
  EXPECT_FALSE(fs::exists(out));
}

}  // namespace
