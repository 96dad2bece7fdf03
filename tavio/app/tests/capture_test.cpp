/*
 * Checks the frame-capture helpers: the padded row size of a read-back image, the PPM bytes built
 * from BGRA pixels, and a capture written from a GPU texture to a file. The pure tests pin the
 * byte layout, with RGB taken from BGRA and alpha and row padding dropped. The GPU tests need a
 * device with no window, and each uses its own temporary folder.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "gpu/texture.h"
#include "tavio/app/core/capture.h"

namespace tavio {
namespace {

// Views the encoded bytes as a string so whole headers and files compare in one expectation.
std::string as_text(const std::vector<std::uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

TEST(CaptureTest, PaddedRows) {
  // Four bytes a pixel rounded up to a multiple of 256: 1920 · 4 = 7680 is already one, 1000 · 4 =
  // 4000 becomes 4096, and 65 · 4 = 260 becomes 512.
  EXPECT_EQ(padded_row_bytes(1920), 7680u);
  EXPECT_EQ(padded_row_bytes(1000), 4096u);
  EXPECT_EQ(padded_row_bytes(1), 256u);
  EXPECT_EQ(padded_row_bytes(64), 256u);
  EXPECT_EQ(padded_row_bytes(65), 512u);
}

TEST(CaptureTest, OnePixelFileIsFourteenBytes) {
  const std::vector<std::uint8_t> bgra = {10, 20, 30, 255};
  const auto file = encode_ppm(bgra, 1, 1, 4);
  // The pixel's blue 10, green 20 and red 30 come out as red, green, blue after the 11-byte
  // header.
  EXPECT_EQ(as_text(file), std::string("P6\n1 1\n255\n") + char(30) + char(20) + char(10));
  EXPECT_EQ(file.size(), 14u);
}

TEST(CaptureTest, RowPaddingAndAlphaAreDropped) {
  // Two rows of 1000 pixels, 4096 bytes apart; the padding is filled to show it never leaks.
  const std::uint32_t w = 1000;
  const std::size_t row = padded_row_bytes(w);
  std::vector<std::uint8_t> bgra(row * 2, 0xEE);
  for (std::uint32_t y = 0; y < 2; ++y) {
    for (std::uint32_t x = 0; x < w; ++x) {
      std::uint8_t* p = bgra.data() + y * row + 4 * x;
      p[0] = static_cast<std::uint8_t>(x);      // blue
      p[1] = static_cast<std::uint8_t>(y);      // green
      p[2] = static_cast<std::uint8_t>(x / 4);  // red
      p[3] = 0x77;
    }
  }
  const auto file = encode_ppm(bgra, w, 2, row);
  const std::string header = "P6\n1000 2\n255\n";
  // Only 3 bytes a pixel remain, with nothing from the 96 padding bytes at the end of each row.
  ASSERT_EQ(file.size(), header.size() + 1000u * 3u * 2u);
  EXPECT_EQ(as_text(file).substr(0, header.size()), header);
  for (std::uint32_t y = 0; y < 2; ++y) {
    // Columns where x and x / 4 differ (517 → 129) show that red and blue are not swapped.
    for (std::uint32_t x : {0u, 1u, 517u, 999u}) {
      const std::size_t at = header.size() + (y * w + x) * 3;
      EXPECT_EQ(file[at], static_cast<std::uint8_t>(x / 4));
      EXPECT_EQ(file[at + 1], static_cast<std::uint8_t>(y));
      EXPECT_EQ(file[at + 2], static_cast<std::uint8_t>(x));
    }
  }
}

class CaptureGpuTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto device = gpu::create_surfaceless_device();
    ASSERT_TRUE(device.ok()) << device.error();
    device_ = *device;
    // Named by the process id, so each test process writes to a folder of its own.
    dir_ = std::filesystem::temp_directory_path() / ("tavio-capture-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  std::shared_ptr<gpu::Device> device_;
  std::filesystem::path dir_;
};

TEST_F(CaptureGpuTest, WritesTheTargetTopRowFirst) {
  // 3 × 2 texture: top row red, bottom row blue (given top row first in BGRA).
  auto texture = gpu::Texture::create(*device_, {"t", 3, 2, gpu::TextureFormat::BGRA8, true});
  ASSERT_TRUE(texture.ok());
  // A stride of 12 is 3 pixels · 4 bytes, with no padding.
  const std::vector<std::uint8_t> pixels = {0,   0, 255, 255, 0,   0, 255, 255, 0,   0, 255, 255,
                                            255, 0, 0,   255, 255, 0, 0,   255, 255, 0, 0,   255};
  ASSERT_TRUE((*texture)->write(pixels, 12).ok());
  ASSERT_TRUE(write_capture_frame(*device_, **texture, dir_, "shot"));
  std::ifstream in(dir_ / "shot.ppm", std::ios::binary);
  const std::string file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The top row's red comes out first, so the capture does not flip the rows.
  EXPECT_EQ(file, std::string("P6\n3 2\n255\n") + std::string("\xff\x00\x00\xff\x00\x00\xff\x00\x00", 9) +
                      std::string("\x00\x00\xff\x00\x00\xff\x00\x00\xff", 9));
}

TEST_F(CaptureGpuTest, MissingFolderFailsAndIsNotCreated) {
  auto texture = gpu::Texture::create(*device_, {"t", 2, 2, gpu::TextureFormat::BGRA8, true});
  ASSERT_TRUE(texture.ok());
  ::testing::internal::CaptureStderr();
  EXPECT_FALSE(write_capture_frame(*device_, **texture, dir_ / "missing", "shot"));
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("[capture] write failed: No such file or directory"), std::string::npos) << err;
  // A failing write leaves the file system as it was.
  EXPECT_FALSE(std::filesystem::exists(dir_ / "missing"));
}

}  // namespace
}  // namespace tavio
