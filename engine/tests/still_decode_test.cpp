/*
 * Tests the photo decode end to end, from decode_still on bytes and load_still_image on files to
 * the YCbCr frame and still_dimensions. Test pictures come from command-line converters, exiftool
 * and ImageMagick when present, and directly from TurboJPEG, libheif and Little CMS. All of them
 * go into one temporary folder that the fixture keeps for the whole suite. Most checks sample the
 * frame at a point and compare its Y, Cb and Cr with the conversion's own output for the expected
 * colour, within a tolerance sized to the codec's loss. Lossless formats are compared exactly, and
 * errors by their display text.
 */
#include "engine/still/decode_still.h"
#include "engine/still/still_source.h"
#include "datasource/tests/temp_folder.h"
#include "engine/tests/still_fixtures.h"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <lcms2.h>
#include <libheif/heif.h>
#include <turbojpeg.h>

#include <sys/stat.h>

#include <cstring>

namespace {

using namespace still_fixtures;
namespace fs = std::filesystem;

// Pure primaries and white differ widely in Y, Cb and Cr, so a quadrant in the wrong place fails
// even at the loosest tolerance used, 10.
constexpr Rgb kRed = {255, 0, 0}, kGreen = {0, 255, 0}, kBlue = {0, 0, 255}, kWhite = {255, 255, 255};

class StillDecode : public testing::Test {
 protected:
  // Runs once for the suite: every test writes into this folder, several reuse quadrants.ppm, and
  // each test uses its own file names.
  static void SetUpTestSuite() {
    folder_ = std::make_unique<test_support::TempFolder>();
    dir_ = folder_->path();
    // Quadrants aligned to 16-pixel blocks, so lossy coding keeps their centres pure:
    // red | green
    // blue | white
    write_ppm(dir_ / "quadrants.ppm", 64, 32, [](int x, int y) {
      // These splits give four 32 × 16 quadrants, each a whole number of 16-pixel blocks.
      if (y < 16) return x < 32 ? kRed : kGreen;
      return x < 32 ? kBlue : kWhite;
    });
  }
  static void TearDownTestSuite() { folder_.reset(); }

  static std::unique_ptr<test_support::TempFolder> folder_;
  static fs::path dir_;
};
std::unique_ptr<test_support::TempFolder> StillDecode::folder_;
fs::path StillDecode::dir_;

// The Y, Cb, Cr of one colour as the conversion gives it.
std::array<int, 3> ycbcr_of(const Rgb& c) {
  // A 1 × 1 picture without subsampling gives the colour's exact values from the same arithmetic
  // the decoder uses, so tolerances measure only the codec's loss.
  const auto f = engine::rgb8_to_ycbcr(c.data(), 1, 1, false);
  return {f.y[0], f.cbcr[0], f.cbcr[1]};
}

std::array<int, 3> sample(const engine::StillFrame& f, std::uint32_t x, std::uint32_t y) {
  // Scales the luma position onto the chroma grid: in a 64-wide frame with 32 chroma columns, x =
  // 48 reads column 24; with full chroma the position is unchanged.
  const std::uint32_t cx = x * f.chroma_width / f.width, cy = y * f.chroma_height / f.height;
  const std::size_t c = 2 * (std::size_t{cy} * f.chroma_width + cx);
  return {f.y[std::size_t{y} * f.width + x], f.cbcr[c], f.cbcr[c + 1]};
}

void expect_near(const std::array<int, 3>& got, const Rgb& colour, int tolerance) {
  const auto want = ycbcr_of(colour);
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(got[i], want[i], tolerance) << "component " << i;
}

// The colours at the centres of the four quadrants: top left, top right, bottom left, bottom right.
void expect_quadrants(const engine::StillFrame& f, const std::array<Rgb, 4>& want, int tolerance) {
  // For 64 × 32 the centres are x 16 and 48 and y 8 and 24. q % 2 picks the column and q / 2 the
  // row, in the order of `want`.
  const std::uint32_t qx[2] = {f.width / 4, f.width * 3 / 4}, qy[2] = {f.height / 4, f.height * 3 / 4};
  for (int q = 0; q < 4; ++q) {
    SCOPED_TRACE(testing::Message() << "quadrant " << q);
    expect_near(sample(f, qx[q % 2], qy[q / 2]), want[q], tolerance);
  }
}

TEST_F(StillDecode, JpegOrientationsOneToEightTurnThePictureUpright) {
  const fs::path base = dir_ / "quadrants.jpg";
  ASSERT_TRUE(ffmpeg_convert(dir_ / "quadrants.ppm", base, {"-q:v", "2", "-pix_fmt", "yuvj420p"}));
  struct Case {
    int orientation;
    std::array<Rgb, 4> quadrants;
  };
  // Each row lists the upright quadrants for one orientation. For 6, the stored bottom-left blue
  // ends at the top left, a quarter turn clockwise, and the frame becomes 32 × 64.
  const Case cases[] = {
      {1, {kRed, kGreen, kBlue, kWhite}},  {2, {kGreen, kRed, kWhite, kBlue}},
      {3, {kWhite, kBlue, kGreen, kRed}},  {4, {kBlue, kWhite, kRed, kGreen}},
      {5, {kRed, kBlue, kGreen, kWhite}},  {6, {kBlue, kRed, kWhite, kGreen}},
      {7, {kWhite, kGreen, kBlue, kRed}},  {8, {kGreen, kWhite, kRed, kBlue}},
  };
  const auto file_of = [&](int orientation) { return dir_ / fmt::format("o{}.jpg", orientation); };
  std::vector<std::pair<fs::path, int>> files;
  for (const auto& c : cases) {
    // Every orientation gets its own copy of the same JPEG, so only the tag differs, and
    // set_orientations writes all the tags in one call.
    fs::copy_file(base, file_of(c.orientation), fs::copy_options::overwrite_existing);
    files.emplace_back(file_of(c.orientation), c.orientation);
  }
  ASSERT_TRUE(set_orientations(files));
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "orientation " << c.orientation);
    const fs::path file = file_of(c.orientation);
    auto source = engine::load_still_image(file);
    ASSERT_TRUE(source.ok()) << source.error().display();
    const auto& f = *source->frame();
    const bool turned = c.orientation >= 5;
    EXPECT_EQ(f.width, turned ? 32u : 64u);
    EXPECT_EQ(f.height, turned ? 64u : 32u);
    // Both upright sizes are even, so 4:2:0 chroma is exactly half each way.
    EXPECT_EQ(f.chroma_width, f.width / 2);
    EXPECT_EQ(f.chroma_height, f.height / 2);
    expect_quadrants(f, c.quadrants, 6);

    // Decoded at half scale for a caller drawing it at most 32 pixels long: turned the same,
    // the file's upright size kept as the picture's size.
    auto half = engine::load_still_image(file, 32);
    ASSERT_TRUE(half.ok()) << half.error().display();
    const auto& h = *half->frame();
    EXPECT_EQ(h.width, turned ? 16u : 32u);
    EXPECT_EQ(h.height, turned ? 32u : 16u);
    EXPECT_EQ(engine::still_dimensions(*half).width, f.width);
    EXPECT_EQ(engine::still_dimensions(*half).height, f.height);
    expect_quadrants(h, c.quadrants, 10);
  }
}

TEST_F(StillDecode, PngAndTiffKeepFullChromaAndExactValues) {
  write_ppm(dir_ / "three.ppm", 3, 3, [](int x, int) { return x == 0 ? kWhite : x == 1 ? kRed : kBlue; });
  for (const char* ext : {"png", "tif"}) {
    SCOPED_TRACE(ext);
    const fs::path file = dir_ / fmt::format("three.{}", ext);
    ASSERT_TRUE(ffmpeg_convert(dir_ / "three.ppm", file, {"-pix_fmt", "rgb24"}));
    auto frame = engine::decode_still(read_bytes(file));
    ASSERT_TRUE(frame.ok()) << frame.error().display();
    EXPECT_EQ(frame->chroma_width, 3u);
    EXPECT_EQ(frame->chroma_height, 3u);
    // Lossless files with full chroma leave no rounding beyond the conversion's own, so equality
    // is exact. Red, for instance, gives Y = (3483 × 255 + 8192) >> 14 = 54.
    const std::array<int, 3> white = {255, 128, 128}, red = {54, 99, 255}, blue = {18, 255, 116};
    // Points (0, 1), (1, 1) and (2, 2) lie in the white, red and blue columns.
    EXPECT_EQ(sample(*frame, 0, 1), white);
    EXPECT_EQ(sample(*frame, 1, 1), red);
    EXPECT_EQ(sample(*frame, 2, 2), blue);
  }
  // The same columns stored as a 4:4:4 JPEG still come back with 2 × 2 chroma, (3 + 1) / 2 each
  // way, so this JPEG is subsampled on decode although the file keeps full chroma.
  ASSERT_TRUE(ffmpeg_convert(dir_ / "three.ppm", dir_ / "three.jpg", {"-pix_fmt", "yuvj444p"}));
  auto jpeg = engine::decode_still(read_bytes(dir_ / "three.jpg"));
  ASSERT_TRUE(jpeg.ok()) << jpeg.error().display();
  EXPECT_EQ(jpeg->chroma_width, 2u);
  EXPECT_EQ(jpeg->chroma_height, 2u);
}

TEST_F(StillDecode, PngEXIfAndTiffOrientationAreApplied) {
  const fs::path png = dir_ / "turned.png", tif = dir_ / "turned.tif";
  for (const fs::path& file : {png, tif}) ASSERT_TRUE(ffmpeg_convert(dir_ / "quadrants.ppm", file, {"-pix_fmt", "rgb24"}));
  // Orientation 6 goes into the PNG eXIf chunk and into the TIFF tag. Tolerance 0 below holds
  // because both files are lossless and turning copies pixels exactly.
  ASSERT_TRUE(set_orientations({{png, 6}, {tif, 6}}));
  for (const fs::path& file : {png, tif}) {
    SCOPED_TRACE(file.string());
    auto frame = engine::decode_still(read_bytes(file));
    ASSERT_TRUE(frame.ok()) << frame.error().display();
    EXPECT_EQ(frame->width, 32u);
    EXPECT_EQ(frame->height, 64u);
    expect_quadrants(*frame, {kBlue, kRed, kWhite, kGreen}, 0);
  }
}

TEST_F(StillDecode, LargeJpegWithOrientationSixIsTurned) {
  // Encoded here (grey, so it is quick): 4000 × 3000, then one copy with orientation 6 and
  // one with the out-of-range 9.
  std::vector<std::uint8_t> grey(4000 * 3000, 100);
  unsigned char* jpeg = nullptr;
  unsigned long jpeg_size = 0;
  tjhandle h = tjInitCompress();
  ASSERT_EQ(tjCompress2(h, grey.data(), 4000, 4000, 3000, TJPF_GRAY, &jpeg, &jpeg_size, TJSAMP_GRAY, 50, 0), 0);
  const fs::path six = dir_ / "large6.jpg", nine = dir_ / "large9.jpg";
  write_bytes(six, std::vector<std::uint8_t>(jpeg, jpeg + jpeg_size));
  tjFree(jpeg);
  tjDestroy(h);
  fs::copy_file(six, nine, fs::copy_options::overwrite_existing);
  // 9 is outside 2 to 8 and so is ignored: that copy keeps its stored 4000 × 3000.
  ASSERT_TRUE(set_orientations({{six, 6}, {nine, 9}}));

  auto turned = engine::load_still_image(six);
  ASSERT_TRUE(turned.ok()) << turned.error().display();
  EXPECT_EQ(engine::still_dimensions(*turned).width, 3000u);
  EXPECT_EQ(engine::still_dimensions(*turned).height, 4000u);
  auto ignored = engine::load_still_image(nine);
  ASSERT_TRUE(ignored.ok()) << ignored.error().display();
  EXPECT_EQ(engine::still_dimensions(*ignored).width, 4000u);
  EXPECT_EQ(engine::still_dimensions(*ignored).height, 3000u);

  // A reduced decode takes the smallest scale whose longest side keeps the pixels asked for
  // (4000 at 1/2 for 1600, at 7/8 for 3001) and none when the picture is not larger.
  struct Reduced {
    std::uint32_t longest_wanted, width, height;
  };
  // Sizes are upright, since the file is orientation 6. For 1600, half scale gives a longest side
  // of 2000 and a quarter only 1000, hence 1500 × 2000. For 3001, 3/4 gives 3000, one short, so
  // 7/8 gives 2625 × 3500. For 4000, 9000 and 0 the frame stays full size.
  for (const Reduced r : {Reduced{1600, 1500, 2000}, Reduced{3001, 2625, 3500}, Reduced{4000, 3000, 4000},
                          Reduced{9000, 3000, 4000}, Reduced{0, 3000, 4000}}) {
    SCOPED_TRACE(testing::Message() << "at least " << r.longest_wanted);
    auto reduced = engine::load_still_image(six, r.longest_wanted);
    ASSERT_TRUE(reduced.ok()) << reduced.error().display();
    EXPECT_EQ(reduced->frame()->width, r.width);
    EXPECT_EQ(reduced->frame()->height, r.height);
    EXPECT_EQ(engine::still_dimensions(*reduced).width, 3000u);
    EXPECT_EQ(engine::still_dimensions(*reduced).height, 4000u);
    // The middle luma stays near the grey 100 at every scale.
    EXPECT_NEAR(reduced->frame()->y[reduced->frame()->y.size() / 2], 100, 2);
  }
}

// A profile with the sRGB primaries and white but a linear tone curve: a stored 128 means
// half the light, which sRGB encodes as about 188.
std::vector<std::uint8_t> linear_rgb_profile() {
  cmsCIExyY white;
  cmsWhitePointFromTemp(&white, 6504);
  const cmsCIExyYTRIPLE primaries = {{0.64, 0.33, 1.0}, {0.30, 0.60, 1.0}, {0.15, 0.06, 1.0}};
  cmsToneCurve* linear = cmsBuildGamma(nullptr, 1.0);
  cmsToneCurve* curves[3] = {linear, linear, linear};
  cmsHPROFILE profile = cmsCreateRGBProfile(&white, &primaries, curves);
  cmsUInt32Number size = 0;
  // The first call, with a null buffer, only reports the size; the second writes the profile into
  // the buffer.
  cmsSaveProfileToMem(profile, nullptr, &size);
  std::vector<std::uint8_t> bytes(size);
  cmsSaveProfileToMem(profile, bytes.data(), &size);
  cmsCloseProfile(profile);
  cmsFreeToneCurve(linear);
  return bytes;
}

TEST_F(StillDecode, EmbeddedIccProfileIsConvertedToSrgb) {
  write_ppm(dir_ / "grey.ppm", 32, 32, [](int, int) { return Rgb{128, 128, 128}; });
  const fs::path plain = dir_ / "grey.jpg", tagged = dir_ / "grey-linear.jpg", icc = dir_ / "linear.icc";
  ASSERT_TRUE(ffmpeg_convert(dir_ / "grey.ppm", plain, {"-q:v", "2"}));
  write_bytes(icc, linear_rgb_profile());
  fs::copy_file(plain, tagged, fs::copy_options::overwrite_existing);
  // exiftool embeds the linear profile in the copy of the plain JPEG.
  ASSERT_EQ(tools::run_tool({"exiftool", "-q", "-overwrite_original", "-ICC_Profile<=" + icc.string(),
                             tagged.string()})
                .exit_code,
            0);
  auto without = engine::decode_still(read_bytes(plain));
  auto with = engine::decode_still(read_bytes(tagged));
  ASSERT_TRUE(without.ok() && with.ok());
  // Without a profile the stored 128 stays 128; with the linear one it becomes about 188 in sRGB.
  // Chroma stays neutral at 128 because grey keeps equal R, G and B.
  EXPECT_NEAR(without->y[100], 128, 2);
  EXPECT_NEAR(with->y[100], 188, 2);
  EXPECT_NEAR(with->cbcr[10], 128, 2);
}

TEST_F(StillDecode, CmykJpegShowsItsColours) {
  if (!fs::exists("/usr/bin/convert")) GTEST_SKIP() << "ImageMagick is not installed";
  write_ppm(dir_ / "red.ppm", 16, 16, [](int, int) { return kRed; });
  const fs::path file = dir_ / "cmyk.jpg";
  ASSERT_EQ(tools::run_tool({"/usr/bin/convert", (dir_ / "red.ppm").string(), "-colorspace", "CMYK", file.string()})
                .exit_code,
            0);
  auto frame = engine::decode_still(read_bytes(file));
  ASSERT_TRUE(frame.ok()) << frame.error().display();
  // (8, 8) is the centre of the 16 × 16 red picture; 8 allows for the CMYK round trip and JPEG
  // loss.
  expect_near(sample(*frame, 8, 8), kRed, 8);
}

// A HEIF whose picture is stored sideways with a 90° rotation in the file (irot), and an
// EXIF block that also says "rotate 90° clockwise", as phones write them.
bool write_rotated_heic(const fs::path& path) {
  // Returns false when no HEVC encoder is found or any later libheif step fails; the caller then
  // skips.
  heif_context* ctx = heif_context_alloc();
  heif_encoder* encoder = nullptr;
  if (heif_context_get_encoder_for_format(ctx, heif_compression_HEVC, &encoder).code != heif_error_Ok) {
    heif_context_free(ctx);
    return false;
  }
  heif_encoder_set_lossy_quality(encoder, 90);
  heif_image* image = nullptr;
  // 64 × 32 interleaved RGB at 8 bits, filled with the same quadrants as quadrants.ppm. Rows are
  // `stride` bytes apart, which can exceed 64 × 3.
  heif_image_create(64, 32, heif_colorspace_RGB, heif_chroma_interleaved_RGB, &image);
  heif_image_add_plane(image, heif_channel_interleaved, 64, 32, 8);
  int stride = 0;
  std::uint8_t* plane = heif_image_get_plane(image, heif_channel_interleaved, &stride);
  for (int y = 0; y < 32; ++y) {
    for (int x = 0; x < 64; ++x) {
      const Rgb c = y < 16 ? (x < 32 ? kRed : kGreen) : (x < 32 ? kBlue : kWhite);
      std::memcpy(plane + y * stride + x * 3, c.data(), 3);
    }
  }
  heif_encoding_options* options = heif_encoding_options_alloc();
  // This rotation goes into the file's own transform, the one the decoder applies.
  options->image_orientation = heif_orientation_rotate_90_cw;
  heif_image_handle* handle = nullptr;
  bool ok = heif_context_encode_image(ctx, image, encoder, options, &handle).code == heif_error_Ok;
  const std::uint8_t exif[] = {'M', 'M', 0, 42, 0, 0, 0, 8, 0, 1, 0x01, 0x12, 0, 3, 0, 0, 0, 1, 0, 6, 0, 0, 0, 0, 0, 0};
  // ok short-circuits, so later steps are skipped after a failure, while the releases below run
  // either way.
  ok = ok && heif_context_add_exif_metadata(ctx, handle, exif, sizeof exif).code == heif_error_Ok;
  ok = ok && heif_context_write_to_file(ctx, path.c_str()).code == heif_error_Ok;
  heif_image_handle_release(handle);
  heif_encoding_options_free(options);
  heif_image_release(image);
  heif_encoder_release(encoder);
  heif_context_free(ctx);
  return ok;
}

TEST_F(StillDecode, HeicRotationIsAppliedOnceNotAgainFromExif) {
  const fs::path file = dir_ / "rotated.heic";
  if (!write_rotated_heic(file)) GTEST_SKIP() << "libheif has no HEVC encoder here";
  auto source = engine::load_still_image(file);
  ASSERT_TRUE(source.ok()) << source.error().display();
  const auto& f = *source->frame();
  // Upright 32 × 64 with orientation 6's layout shows the file's rotation applied once. Had the
  // EXIF rotation been applied on top, the picture would be turned half way round and measure 64 ×
  // 32.
  EXPECT_EQ(f.width, 32u);
  EXPECT_EQ(f.height, 64u);
  EXPECT_EQ(f.chroma_width, 16u);
  EXPECT_EQ(f.chroma_height, 32u);
  expect_quadrants(f, {kBlue, kRed, kWhite, kGreen}, 10);
}

TEST_F(StillDecode, ErrorsNameTheFormatAndTheCause) {
  // The display nests the inner errors' texts in parentheses; the pipeline form only prefixes
  // "still: ".
  const std::string text_file_error =
      "unsupported image format: not an image this build reads (unsupported image format: no decoder for these "
      "bytes (no image decoder recognises the data))";
  const std::string hello = "hello, this is text";
  auto text = engine::decode_still(std::vector<std::uint8_t>(hello.begin(), hello.end()));
  ASSERT_FALSE(text.ok());
  EXPECT_TRUE(text.error().is_unsupported());
  EXPECT_EQ(text.error().display(), text_file_error);
  EXPECT_EQ(engine::still_error_to_pipeline(text.error()).message, "still: " + text_file_error);

  // Zero bytes are an unsupported format, not a read failure.
  auto empty = engine::decode_still({});
  ASSERT_FALSE(empty.ok());
  EXPECT_TRUE(empty.error().is_unsupported());

  // A damaged JPEG: the decoder's own failure, as a platform error.
  auto broken = engine::decode_still(std::vector<std::uint8_t>{0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10, 'J'});
  ASSERT_FALSE(broken.ok());
  EXPECT_FALSE(broken.error().is_unsupported());
  EXPECT_EQ(broken.error().display().rfind("still: the frame has no size: ", 0), 0u) << broken.error().display();

  // A HEIF brand the decoder cannot read passes its error on unchanged.
  std::vector<std::uint8_t> heic = {0, 0, 0, 16, 'f', 't', 'y', 'p', 'h', 'e', 'i', 'c', 0, 0, 0, 0, 1, 2, 3};
  auto bad_heic = engine::decode_still(heic);
  ASSERT_FALSE(bad_heic.ok());
  EXPECT_EQ(bad_heic.error().display().find("not an image"), std::string::npos) << bad_heic.error().display();
  EXPECT_EQ(bad_heic.error().display().find("would not decode"), std::string::npos);

  // A file of 4 GiB (sparse, so it costs no disk) is refused before it is read.
  const fs::path huge = dir_ / "huge.jpg";
  write_bytes(huge, {0xFF, 0xD8, 0xFF});
  // Extends the three-byte file to exactly 2^32 bytes, the smallest size the loader refuses,
  // without writing the data.
  fs::resize_file(huge, std::uintmax_t{1} << 32);
  auto too_big = engine::load_still_image(huge);
  ASSERT_FALSE(too_big.ok());
  EXPECT_EQ(too_big.error().display(), "still: cannot read " + huge.string() + ": the file is 4 GiB or larger");

  const fs::path missing = dir_ / "missing.jpg";
  auto not_there = engine::load_still_image(missing);
  ASSERT_FALSE(not_there.ok());
  // The cause is the system's text for the failed open.
  EXPECT_EQ(not_there.error().display(), "still: cannot read " + missing.string() + ": No such file or directory");

  // A FIFO named as a photo (nothing writes to it) and a device are refused without waiting.
  const fs::path fifo = dir_ / "pipe.jpg";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // Opening a FIFO for reading blocks until a writer appears, so this loop would hang rather than
  // fail if the refusal came after a plain open. /dev/zero never ends, and a directory cannot be
  // read as bytes.
  for (const fs::path& special : {fifo, fs::path("/dev/zero"), dir_}) {
    auto refused = engine::load_still_image(special);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error().display(), "still: cannot read " + special.string() + ": not a regular file");
  }
}

TEST_F(StillDecode, APngChunkLongerThanTheFileEndsItEarly) {
  // Found by fuzzing: an eXIf chunk after IHDR that declares almost 2 GiB in a file of a few
  // hundred bytes. It reads as a file that ends early, as a cut-off picture does, and libpng
  // reserves nothing for it.
  const fs::path png = dir_ / "chunked.png";
  ASSERT_TRUE(ffmpeg_convert(dir_ / "quadrants.ppm", png, {"-pix_fmt", "rgb24"}));
  const std::vector<std::uint8_t> whole = read_bytes(png);
  // The PNG signature (8 bytes), then the IHDR chunk: 12 bytes of length, type and CRC around 13
  // bytes of data.
  const std::size_t after_ihdr = 8 + 12 + 13;
  std::vector<std::uint8_t> overlong(whole.begin(), whole.begin() + after_ihdr);
  // The header and first payload bytes of an eXIf chunk whose declared length runs far past the
  // file. The original chunks follow, so that length swallows the rest.
  const std::vector<std::uint8_t> chunk_start{0x7a, 0x00, 0x00, 0x5a, 'e', 'X', 'I', 'f', 'M', 'M', 0, 42};
  overlong.insert(overlong.end(), chunk_start.begin(), chunk_start.end());
  overlong.insert(overlong.end(), whole.begin() + after_ihdr, whole.end());
  // The first half of the valid file gives the same error: an overlong chunk and a cut file read
  // alike.
  const std::vector<std::uint8_t> cut(whole.begin(), whole.begin() + std::ptrdiff_t(whole.size() / 2));
  for (const auto& bytes : {overlong, cut}) {
    auto decoded = engine::decode_still(bytes);
    ASSERT_FALSE(decoded.ok());
    EXPECT_EQ(decoded.error().display(), "still: could not read the decoded pixels: the file ends early");
  }
  // The whole file decodes, so the failures above come from the edits alone.
  ASSERT_TRUE(engine::decode_still(whole).ok());
}

// A little-endian TIFF with the given entries (tag, type SHORT or LONG, value) and no pixel data.
std::vector<std::uint8_t> tiff_with(const std::vector<std::array<std::uint32_t, 3>>& entries) {
  std::vector<TiffEntry> full;
  // Each entry has count 1, so every SHORT or LONG value sits in the entry itself.
  for (const auto& [tag, type, value] : entries) full.push_back({std::uint16_t(tag), std::uint16_t(type), 1, value});
  return tiff_block(true, full);
}

TEST_F(StillDecode, AHugeDeclaredSizeIsRefusedBeforeDecoding) {
  // 20000 × 20000 = 400 megapixels, declared by a file of a hundred bytes.
  auto huge = engine::decode_still(tiff_with({{256, 4, 20000}, {257, 4, 20000}, {258, 3, 8}, {259, 3, 1},
                                              {262, 3, 2}, {273, 4, 8}, {277, 3, 3}, {278, 4, 20000},
                                              {279, 4, 1200000000}}));
  // Tags 256 and 257 are TIFF's width and length. The strip byte count, 1,200,000,000, matches
  // 20000 × 20000 × 3, yet the refusal rests on the declared size alone: 400 million pixels exceed
  // kMaxStillPixels.
  ASSERT_FALSE(huge.ok());
  EXPECT_EQ(huge.error().display(), "still: 20000x20000 is larger than the 200 megapixels this build decodes");
}

TEST_F(StillDecode, AFormatTheDecoderLacksInsideAKnownContainerNamesTheContainer) {
  auto odd = engine::decode_still(tiff_with({{256, 4, 4}, {257, 4, 4}, {258, 3, 8}, {259, 3, 1}, {262, 3, 99},
                                             {273, 4, 8}, {277, 3, 1}, {278, 4, 4}, {279, 4, 16}}));
  // A photometric value the decoder cannot convert, inside a TIFF it does read, gives a platform
  // error that names tiff, not an unsupported format.
  ASSERT_FALSE(odd.ok());
  EXPECT_FALSE(odd.error().is_unsupported());
  EXPECT_EQ(odd.error().display().rfind("still: tiff would not decode: could not convert the frame to BGRA (", 0),
            0u)
      << odd.error().display();
}

}  // namespace
