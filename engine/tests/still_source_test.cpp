/*
 * Checks the still-image source layer: which file names count as photos, how StillSource hands out
 * its single shared frame and starts over after a seek, how a frame storage is recovered only as
 * its own kind, and how still and platform errors read as text and map to pipeline errors.
 */
#include "engine/still/still_error.h"
#include "engine/still/still_source.h"

#include <gtest/gtest.h>

namespace {

TEST(IsStillImageExtension, KnowsThePhotoExtensionsInAnyCase) {
  // Only the last extension counts and letters match in any case; a name that is nothing but an
  // extension, an unlisted extension such as jpe, and extensions with non-ASCII bytes are all
  // rejected.
  const std::pair<const char*, bool> cases[] = {
      {"IMG_1.JPG", true},  {"a.HeIf", true},  {"b.jpeg", true},       {"c.png", true},
      {"d.tif", true},      {"e.TIFF", true},  {"f.heic", true},       {"/x/y.jpg", true},
      {"a.jpe", false},     {"noext", false},  {"movie.mp4", false},   {".jpg", false},
      {"a.jpg.mov", false}, {"a.j\xC3\xA9pg", false}, {"a.\xFF\xFE", false},
  };
  for (const auto& [name, want] : cases) EXPECT_EQ(engine::is_still_image_extension(name), want) << name;
}

std::shared_ptr<const engine::StillFrame> small_frame() {
  const std::uint8_t rgb[12] = {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255};
  // A 2 × 2 picture converted with chroma subsampling, so the frame holds a single chroma block.
  return std::make_shared<const engine::StillFrame>(engine::rgb8_to_ycbcr(rgb, 2, 2, true));
}

TEST(StillSource, YieldsItsFrameOncePerPositioning) {
  auto frame = small_frame();
  engine::StillSource source(frame);
  auto first = source.next_frame();
  ASSERT_TRUE(first.ok());
  ASSERT_TRUE(first->has_value());
  const engine::DecodedFrame& f = **first;
  EXPECT_EQ(f.pts.value, 0);
  EXPECT_EQ(f.pts.timescale, 1u);
  EXPECT_FALSE(f.duration.has_value());
  EXPECT_EQ(f.format, engine::PixelFormat::StillYCbCr8);
  EXPECT_EQ(f.width, 2u);
  EXPECT_EQ(f.height, 2u);
  EXPECT_EQ(f.storage->type_name(), "still-ycbcr8");
  EXPECT_EQ(engine::storage_as<engine::StillFrame>(f.storage).get(), frame.get());  // shared, not copied

  // One positioning yields the frame once; the next call reports the end with an empty optional
  // rather than an error.
  auto second = source.next_frame();
  ASSERT_TRUE(second.ok());
  EXPECT_FALSE(second->has_value());

  // Any seek target, whatever its time scale, re-arms the source so it hands out the same frame
  // again.
  ASSERT_TRUE(source.seek(987654321, 90000).ok());
  auto again = source.next_frame();
  ASSERT_TRUE(again.ok());
  EXPECT_TRUE(again->has_value());
  EXPECT_EQ(engine::still_dimensions(source).width, 2u);
}

TEST(StillSource, WithoutAFrameEndsAtOnceEvenAfterSeek) {
  // A source built without a frame accepts seeks but ends at once and reports 0 × 0.
  engine::StillSource empty(nullptr);
  ASSERT_TRUE(empty.seek(0, 1).ok());
  auto r = empty.next_frame();
  ASSERT_TRUE(r.ok());
  EXPECT_FALSE(r->has_value());
  EXPECT_EQ(engine::still_dimensions(empty).width, 0u);
  EXPECT_EQ(engine::still_dimensions(empty).height, 0u);
}

struct OtherStorage final : engine::FrameStorage {
  std::string_view type_name() const override { return "MfCpuFrame"; }
};

TEST(FrameStorage, DowncastToAnotherKindGivesNothing) {
  std::shared_ptr<const engine::FrameStorage> s = std::make_shared<const OtherStorage>();
  EXPECT_EQ(engine::storage_as<engine::StillFrame>(s), nullptr);
  EXPECT_EQ(s->type_name(), "MfCpuFrame");
}

TEST(StillError, DisplaysAndMapsForThePipeline) {
  const auto unsupported = engine::StillError::unsupported("x (y)");
  EXPECT_EQ(unsupported.display(), "unsupported image format: x (y)");
  const auto piped = engine::still_error_to_pipeline(unsupported);
  EXPECT_EQ(piped.message, "still: unsupported image format: x (y)");
  EXPECT_FALSE(piped.status.has_value());

  // A platform error keeps its own message and status, so mapping it to the pipeline adds no
  // "still: " prefix, unlike the unsupported case above.
  const auto platform = engine::StillError::platform_error(engine::MfError{"still: broken", -5});
  EXPECT_EQ(platform.display(), "still: broken (os status -5)");
  EXPECT_EQ(engine::still_error_to_pipeline(platform).display(), "still: broken (os status -5)");
}

TEST(MfError, DisplaysTheStatusOnlyWhenThereIsOne) {
  EXPECT_EQ(engine::mf_error("plain").display(), "plain");
  // A status of zero still counts as present and is shown; the three-part form joins context and
  // detail with a colon.
  EXPECT_EQ((engine::MfError{"zero", 0}).display(), "zero (os status 0)");
  EXPECT_EQ(engine::mf_error("ReadSample failed", "bad", static_cast<std::int32_t>(0xC00D36B3)).display(),
            "ReadSample failed: bad (os status -1072875853)");
}

}  // namespace
