#pragma once
// Draws a GUI pass of the test's choosing on an offscreen device with the program's fonts, the
// way a headless run draws its windows, and writes it as a capture file; reads capture files.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "tavio/app/core/capture.h"
#include "tavio/app/widgets/gui_text.h"
#include "tavio/platform/fonts.h"
#include "tavio/platform/gui_window.h"
#include "tavio/platform/os_window.h"
#include "tavio/platform/window_gl.h"

namespace tavio::testing {

// Runs `draw` in a few passes (as a window settles over its first frames) and writes the last
// as "{name}.ppm" into `dir`; false when anything failed (with a test failure). `draw` gets the
// pass number, counting from 0.
inline bool render_gui(const std::function<void(const GuiText&, int)>& draw, std::uint32_t width,
                       std::uint32_t height, const std::filesystem::path& dir, const std::string& name,
                       int passes = 6) {
  auto loop = platform::EventLoop::create(true);
  if (!loop.ok()) return ADD_FAILURE() << loop.error(), false;
  platform::WindowAttributes attributes;
  attributes.inner_size = {static_cast<double>(width), static_cast<double>(height)};
  auto window = platform::OsWindow::create(**loop, attributes);
  auto gl = platform::WindowGl::create(**loop);
  auto files = platform::find_gui_fonts();
  if (!window.ok() || !gl.ok() || !files.ok()) return ADD_FAILURE() << "no offscreen window", false;
  auto fonts = platform::GuiFonts::load(*files, gui_font_sizes());
  if (!fonts.ok()) return ADD_FAILURE() << fonts.error(), false;
  const GuiText text(**fonts);
  bool written = false;
  {
    auto gui = platform::GuiWindow::create(*window, *gl, *fonts);
    if (!gui.ok()) return ADD_FAILURE() << gui.error(), false;
    auto target = gpu::Texture::create(*(*gl)->device(),
                                       {"reference", width, height, gpu::TextureFormat::BGRA8, /*render_target=*/true});
    if (!target.ok()) return ADD_FAILURE() << target.error(), false;
    for (int pass = 0; pass < passes; ++pass) {
      EXPECT_TRUE((*gui)->begin_frame().ok());
      draw(text, pass);
      (*gui)->end_frame();
      EXPECT_TRUE((*gui)->render(target->get(), {0, 0, 0, 1}).ok());
    }
    (*gl)->device()->make_current();
    written = write_capture_frame(*(*gl)->device(), **target, dir, name);
  }
  return written;
}

// A binary PPM's pixels: width, height and three bytes per pixel from the top row.
struct PpmImage {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> rgb;

  const std::uint8_t* at(std::uint32_t x, std::uint32_t y) const { return rgb.data() + (std::size_t{y} * width + x) * 3; }
  // How many pixels of rows [top, bottom) and columns [left, right) have exactly that colour.
  std::size_t count(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint32_t top, std::uint32_t bottom,
                    std::uint32_t left = 0, std::uint32_t right = UINT32_MAX) const {
    return count_near(r, g, b, 0, top, bottom, left, right);
  }
  // The same for pixels within `tolerance` of the colour in every channel (anti-aliased text
  // has few pixels of its exact colour).
  std::size_t count_near(std::uint8_t r, std::uint8_t g, std::uint8_t b, int tolerance, std::uint32_t top,
                         std::uint32_t bottom, std::uint32_t left = 0, std::uint32_t right = UINT32_MAX) const {
    std::size_t n = 0;
    for (std::uint32_t y = top; y < bottom && y < height; ++y) {
      for (std::uint32_t x = left; x < right && x < width; ++x) {
        const std::uint8_t* p = at(x, y);
        n += (std::abs(p[0] - r) <= tolerance && std::abs(p[1] - g) <= tolerance && std::abs(p[2] - b) <= tolerance)
                 ? 1
                 : 0;
      }
    }
    return n;
  }
  // How many pixels of rows [top, bottom) are brighter than `level` in every channel.
  std::size_t lit(std::uint32_t top, std::uint32_t bottom, std::uint8_t level = 128) const {
    std::size_t n = 0;
    for (std::uint32_t y = top; y < bottom && y < height; ++y) {
      for (std::uint32_t x = 0; x < width; ++x) {
        const std::uint8_t* p = at(x, y);
        n += (p[0] > level && p[1] > level && p[2] > level) ? 1 : 0;
      }
    }
    return n;
  }
};

inline PpmImage read_ppm(const std::filesystem::path& path) {
  PpmImage image;
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return image;
  if (std::fscanf(file, "P6 %u %u 255", &image.width, &image.height) == 2 && std::fgetc(file) == '\n') {
    image.rgb.resize(std::size_t{image.width} * image.height * 3);
    if (std::fread(image.rgb.data(), 1, image.rgb.size(), file) != image.rgb.size()) image.rgb.clear();
  }
  std::fclose(file);
  return image;
}

}  // namespace tavio::testing
