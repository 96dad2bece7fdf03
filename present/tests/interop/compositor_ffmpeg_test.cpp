// The compositor against ffmpeg's own colour conversion: an H.264 frame decoded by the media
// layer and drawn flat at its size looks as ffmpeg turns it into RGB.

#include <gtest/gtest.h>

#include "media-ffmpeg/frame_source.h"
#include "media-ffmpeg/tests/fixtures.h"
#include "present/interop/export_compositor.h"
#include "present/tests/support/compose_support.h"

namespace present {
namespace {

// The first decoded picture of the file's first video track.
std::shared_ptr<const engine::FrameStorage> first_picture(const std::string& path, std::uint32_t& width,
                                                          std::uint32_t& height) {
  auto decoder = media::open_decoder(path);
  EXPECT_TRUE(decoder.ok()) << decoder.error().display();
  if (!decoder) return nullptr;
  // Only the first video track is tried; a failure there returns null without looking at later
  // tracks.
  for (const media::TrackInfo& track : (*decoder)->tracks()) {
    if (track.kind != media::TrackKind::Video) continue;
    auto reader = (*decoder)->open_track_reader(track.id);
    EXPECT_TRUE(reader.ok()) << reader.error().display();
    if (!reader) return nullptr;
    auto frame = (*reader)->next_frame();
    EXPECT_TRUE(frame.ok() && frame->has_value());
    // Failures are non-fatal EXPECTs that return null, so the caller's ASSERT on the storage ends
    // the case. width and height are written only on success.
    if (!frame || !frame->has_value()) return nullptr;
    width = (**frame).width;
    height = (**frame).height;
    return (**frame).storage;
  }
  ADD_FAILURE() << path << ": no video track";
  return nullptr;
}

TEST(CompositorFfmpegTest, AnH264FrameDrawnFlatMatchesFfmpegsRgb) {
  struct Case {
    const char* name;
    const char* colorspace;  // ffmpeg's name for the matrix
    const char* range;       // "tv" or "pc"
  };
  const Case cases[] = {{"709 video range", "bt709", "tv"}, {"601 video range", "smpte170m", "tv"},
                        {"709 full range", "bt709", "pc"}};
  auto gpu = create_export_gpu();
  ASSERT_TRUE(gpu.ok()) << gpu.error();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A smooth picture: slow waves of luma and colour.
    const std::string picture =
        "nullsrc=s=320x180:d=0.2,format=yuv444p,"
        "geq=lum='128+70*sin(X/37+Y/53)':cb='128+45*sin(X/41-Y/67)':cr='128+45*cos(X/59+Y/31)'";
    // Encodes one near-lossless frame (crf 8) tagged with the case's matrix and range. yuvj420p is
    // used for full range, and primaries and transfer follow the matrix.
    const std::string path = media::test::ffmpeg_fixture(
        "mp4", {"-f", "lavfi", "-i", picture, "-frames:v", "1", "-c:v", "libx264", "-crf", "8", "-pix_fmt",
                std::string(c.range) == "pc" ? "yuvj420p" : "yuv420p", "-colorspace", c.colorspace,
                "-color_primaries", std::string(c.colorspace) == "bt709" ? "bt709" : "smpte170m", "-color_trc",
                std::string(c.colorspace) == "bt709" ? "bt709" : "smpte170m", "-color_range", c.range});
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    const auto storage = first_picture(path, width, height);
    ASSERT_TRUE(storage);
    ASSERT_EQ(width, 320u);
    ASSERT_EQ(height, 180u);
    auto planes = gpu->compositor.importer->import(*storage, width, height);
    ASSERT_TRUE(planes.ok()) << planes.error();
    // Drawn with a fresh pane uniform at the frame's own size, so each output pixel maps to one
    // source pixel.
    const auto bgra = testing::compose(gpu->compositor, *planes, nullptr,
                                       PaneUniform::fresh(float(width), float(height), planes->color_id), width,
                                       height);
    ASSERT_EQ(bgra.size(), std::size_t{width} * height * 4);
    // The reference is ffmpeg's full-range rgb24 conversion using the case's input matrix and
    // range, with bilinear scaling, accurate rounding and full chroma interpolation.
    const auto rgb = media::test::ffmpeg_raw_frames(
        path, "rgb24",
        std::string("scale=in_color_matrix=") + c.colorspace + ":in_range=" + c.range +
            ":out_range=pc:flags=bilinear+accurate_rnd+full_chroma_int");
    ASSERT_EQ(rgb.size(), std::size_t{width} * height * 3);
    std::vector<std::uint8_t> drawn(rgb.size());
    // The compositor writes BGRA. Pixel i's red is at byte 4i+2 and blue at 4i, and alpha is
    // dropped to match rgb24.
    for (std::size_t i = 0; i < std::size_t{width} * height; ++i) {
      drawn[i * 3] = bgra[i * 4 + 2];
      drawn[i * 3 + 1] = bgra[i * 4 + 1];
      drawn[i * 3 + 2] = bgra[i * 4];
    }
    // The frames must agree to at least 40 dB PSNR with a peak of 255.
    EXPECT_GE(media::test::psnr(drawn.data(), rgb.data(), rgb.size(), 1, 255), 40.0);
  }
}

}  // namespace
}  // namespace present
