#pragma once
// A window's GUI on the offscreen device with the program's fonts (the overlay's included):
// a test draws inside one full-window panel, feeds pointer input and reads the pixels back.

#include <gtest/gtest.h>
#include <imgui.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "gpu/readback.h"
#include "tavio/app/widgets/gui_text.h"
#include "tavio/app/panes/media/imgui_overlay_painter.h"
#include "tavio/platform/fonts.h"
#include "tavio/platform/gui_window.h"
#include "tavio/platform/os_window.h"
#include "tavio/platform/window_gl.h"

namespace tavio::testing {

// A borderless panel over the whole window without padding, transparent, for one pass.
inline void begin_stage_panel() {
  ImGui::SetNextWindowPos(ImVec2(0, 0));
  ImGui::SetNextWindowSize(ImGui::GetIO().DisplaySize);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
  ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
  ImGui::PushStyleColor(ImGuiCol_WindowBg, IM_COL32(0, 0, 0, 0));
  ImGui::Begin("##stage", nullptr,
               ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings |
                   ImGuiWindowFlags_NoScrollWithMouse);
}
inline void end_stage_panel() {
  ImGui::End();
  ImGui::PopStyleColor();
  ImGui::PopStyleVar(2);
}

// `passes` GUI passes of `gui` drawing `draw` in the stage panel, each rendered over black
// into `target`; the last one's BGRA pixels.
inline std::vector<std::uint8_t> stage_passes(platform::GuiWindow& gui, gpu::Device& device, gpu::Texture& target,
                                              const std::function<void()>& draw, int passes) {
  for (int pass = 0; pass < passes; ++pass) {
    EXPECT_TRUE(gui.begin_frame().ok());
    begin_stage_panel();
    draw();
    end_stage_panel();
    gui.end_frame();
    EXPECT_TRUE(gui.render(&target, {0, 0, 0, 1}).ok());
  }
  device.make_current();
  auto pixels = gpu::read_pixels(device, target);
  EXPECT_TRUE(pixels.ok());
  return pixels.ok() ? std::move(*pixels) : std::vector<std::uint8_t>{};
}

// A render target of the window's size.
inline std::shared_ptr<gpu::Texture> stage_target(gpu::Device& device, std::uint32_t width, std::uint32_t height) {
  auto target = gpu::Texture::create(device, {"stage", width, height, gpu::TextureFormat::BGRA8, /*render_target=*/true});
  EXPECT_TRUE(target.ok());
  return target.ok() ? *target : nullptr;
}

struct GuiStage {
  std::unique_ptr<platform::EventLoop> loop;
  std::shared_ptr<platform::WindowGl> gl;
  std::shared_ptr<platform::OsWindow> window;
  std::shared_ptr<platform::GuiFonts> fonts;
  std::unique_ptr<platform::GuiWindow> gui;
  std::shared_ptr<gpu::Texture> target;

  // Runs `passes` GUI passes drawing `draw` in a borderless full-window panel, each rendered
  // over black; gives the last one's BGRA pixels.
  std::vector<std::uint8_t> frames(const std::function<void()>& draw, int passes = 2) {
    return stage_passes(*gui, *gl->device(), *target, draw, passes);
  }

  // A primary click at (x, y): move, press, release.
  void click(float x, float y) {
    gui->queue_input(platform::PointerMoved{x, y});
    gui->queue_input(platform::PointerButton{0, true});
    gui->queue_input(platform::PointerButton{0, false});
  }
};

inline std::optional<GuiStage> open_gui_stage(std::uint32_t width, std::uint32_t height, bool overlay_font = true) {
  GuiStage stage;
  auto loop = platform::EventLoop::create(true);
  if (!loop.ok()) return ADD_FAILURE() << loop.error(), std::nullopt;
  stage.loop = std::move(*loop);
  platform::WindowAttributes attributes;
  attributes.inner_size = {static_cast<double>(width), static_cast<double>(height)};
  auto window = platform::OsWindow::create(*stage.loop, attributes);
  auto gl = platform::WindowGl::create(*stage.loop);
  auto files = platform::find_gui_fonts();
  if (!window.ok() || !gl.ok() || !files.ok()) return ADD_FAILURE() << "no offscreen window", std::nullopt;
  stage.window = *window;
  stage.gl = *gl;
  auto fonts = platform::GuiFonts::load(*files, kProportionalFontSizes, kMonospaceFontSizes,
                                        overlay_font ? std::optional(overlay_gui_font()) : std::nullopt);
  if (!fonts.ok()) return ADD_FAILURE() << fonts.error(), std::nullopt;
  stage.fonts = *fonts;
  auto gui = platform::GuiWindow::create(stage.window, stage.gl, stage.fonts);
  if (!gui.ok()) return ADD_FAILURE() << gui.error(), std::nullopt;
  stage.gui = std::move(*gui);
  stage.target = stage_target(*stage.gl->device(), width, height);
  if (!stage.target) return std::nullopt;
  return stage;
}

struct Bgr {
  int r = 0, g = 0, b = 0;
  bool operator==(const Bgr&) const = default;
};

inline Bgr pixel_at(const std::vector<std::uint8_t>& bgra, std::uint32_t width, std::uint32_t x, std::uint32_t y) {
  const std::size_t at = (std::size_t{y} * width + x) * 4;
  return {bgra[at + 2], bgra[at + 1], bgra[at]};
}

// Pixels of (about) `colour` inside the rectangle [x0, x1) × [y0, y1).
inline int count_colour(const std::vector<std::uint8_t>& bgra, std::uint32_t width, Bgr colour, std::uint32_t x0,
                        std::uint32_t y0, std::uint32_t x1, std::uint32_t y1, int tolerance = 6) {
  int n = 0;
  for (std::uint32_t y = y0; y < y1; ++y) {
    for (std::uint32_t x = x0; x < x1; ++x) {
      const Bgr p = pixel_at(bgra, width, x, y);
      if (std::abs(p.r - colour.r) <= tolerance && std::abs(p.g - colour.g) <= tolerance &&
          std::abs(p.b - colour.b) <= tolerance) {
        ++n;
      }
    }
  }
  return n;
}

}  // namespace tavio::testing
