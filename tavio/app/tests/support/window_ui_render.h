#pragma once
// Draws a document window's GUI pass from frame inputs of the test's choosing on an offscreen
// device, the way a headless run draws its windows, and writes it as a capture file: the
// reference a program's capture is compared with.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "tavio/app/capture.h"
#include "tavio/app/window_ui.h"
#include "tavio/platform/fonts.h"
#include "tavio/platform/gui_window.h"
#include "tavio/platform/os_window.h"
#include "tavio/platform/window_gl.h"

namespace tavio::testing {

// Writes "{name}.ppm" into `dir`; false when anything failed (with a test failure).
inline bool render_window_ui(const FrameInputs& inputs, std::uint32_t width, std::uint32_t height,
                             const std::filesystem::path& dir, const std::string& name) {
  auto loop = platform::EventLoop::create(true);
  if (!loop.ok()) return ADD_FAILURE() << loop.error(), false;
  platform::WindowAttributes attributes;
  attributes.inner_size = {static_cast<double>(width), static_cast<double>(height)};
  auto window = platform::OsWindow::create(**loop, attributes);
  auto gl = platform::WindowGl::create(**loop);
  auto files = platform::find_gui_fonts();
  if (!window.ok() || !gl.ok() || !files.ok()) return ADD_FAILURE() << "no offscreen window", false;
  auto fonts = platform::GuiFonts::load(*files, kGuiFontSizes);
  if (!fonts.ok()) return ADD_FAILURE() << fonts.error(), false;
  bool written = false;
  {
    auto gui = platform::GuiWindow::create(*window, *gl, *fonts);
    if (!gui.ok()) return ADD_FAILURE() << gui.error(), false;
    auto target = gpu::Texture::create(*(*gl)->device(),
                                       {"reference", width, height, gpu::TextureFormat::BGRA8, /*render_target=*/true});
    if (!target.ok()) return ADD_FAILURE() << target.error(), false;
    // A few passes, as the window settles over its first frames.
    for (int pass = 0; pass < 6; ++pass) {
      EXPECT_TRUE((*gui)->begin_frame().ok());
      document_window_ui(inputs, **fonts);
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
