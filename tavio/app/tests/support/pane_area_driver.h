#pragma once
// Drives a headless window's pane area pass by pass: synthetic pointer input queued before each
// pass, the pass's actions and traced controls read after it, and its pixels captured.

#include <gtest/gtest.h>
#include <imgui.h>

#include <algorithm>
#include <array>
#include <functional>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "gpu/readback.h"
#include "present/layout/layout.h"
#include "tavio/app/panes/pane_area.h"
#include "tavio/app/widgets/traced_items.h"
#include "tavio/app/tests/support/headless_app.h"

namespace tavio::testing {

struct Rgb8 {
  int r = 0, g = 0, b = 0;
  bool operator==(const Rgb8&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const Rgb8& c) {
  return out << "rgb(" << c.r << ", " << c.g << ", " << c.b << ")";
}

class PaneAreaDriver {
 public:
  // Opens the sample race headless; the main window then shows `layout`.
  PaneAreaDriver(const std::string& name, present::Layout layout) : run_(name) {
    run_.open_sample();
    id_ = *app().main_window;
    window().layout = std::move(layout);
  }
  // Only the main window, without a document: for passes that draw controls of their own.
  explicit PaneAreaDriver(const std::string& name) : run_(name) {
    run_.resume();
    id_ = *app().main_window;
  }

  App& app() { return run_.app(); }
  HeadlessApp& run() { return run_; }
  DocumentWindow& window() { return app().windows.at(id_); }
  platform::WindowId id() const { return id_; }
  // Sets the pane area and draws it once, so that the next pass's pointer finds it.
  void set_area(present::Rect area) {
    area_ = area;
    pass();
  }
  const ItemTrace& trace() const { return trace_; }
  // While set, the next passes draw the panes of a loading document from this layout.
  std::optional<present::Layout> loading_layout;

  // What a pass draws instead of the pane area: its own controls, appending to the list.
  using Draw = std::function<void(std::vector<Action>& actions)>;
  std::optional<Draw> draw;

  // One GUI pass with these events queued first; gives the pass's actions.
  std::vector<Action> pass(std::vector<platform::GuiInputEvent> input = {}) {
    for (auto& event : input) window().gui->queue_input(std::move(event));
    trace_ = ItemTrace{};
    EXPECT_TRUE(window().gui->begin_frame().ok());
    ImGui::GetIO().UserData = &trace_;
    std::vector<Action> actions;
    // A borderless window over the area, as the window's pass gives the pane area.
    ImGui::SetNextWindowPos(ImVec2(area_.x, area_.y));
    ImGui::SetNextWindowSize(ImVec2(std::max(area_.width, 1.0f), std::max(area_.height, 1.0f)));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
    ImGui::Begin("##area", nullptr,
                 ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoBackground |
                     ImGuiWindowFlags_NoBringToFrontOnFocus | ImGuiWindowFlags_NoScrollWithMouse);
    ImGui::PopStyleVar();
    if (draw) {
      (*draw)(actions);
    } else {
      PaneAreaData inputs = build_pane_area_data(app(), loading_layout);
      if (loading_layout) inputs.has_document = false;
      draw_pane_area(app(), area_, id_, inputs, actions);
    }
    ImGui::End();
    ImGui::GetIO().UserData = nullptr;
    window().gui->end_frame();
    return actions;
  }
  // Whether the last pass noted a hover text.
  bool hover_shown(const std::string& text) const {
    return std::find(trace_.hover_texts.begin(), trace_.hover_texts.end(), text) != trace_.hover_texts.end();
  }

  std::vector<Action> move(float x, float y) { return pass({platform::PointerMoved{x, y}}); }
  std::vector<Action> press(float x, float y) {
    return pass({platform::PointerMoved{x, y}, platform::PointerButton{0, true}});
  }
  std::vector<Action> release() { return pass({platform::PointerButton{0, false}}); }
  // The pointer comes to the point, presses and releases, then a quiet pass; gives every
  // action of the four passes.
  std::vector<Action> click(float x, float y) {
    std::vector<Action> all = move(x, y);
    for (std::vector<Action> more : {press(x, y), release(), pass()}) all.insert(all.end(), more.begin(), more.end());
    return all;
  }

  // The traced control with this label in the last pass, if drawn.
  std::optional<TracedItem> item(const std::string& label) const {
    for (const TracedItem& item : trace_.items) {
      if (item.label == label) return item;
    }
    return std::nullopt;
  }
  std::vector<std::string> labels() const {
    std::vector<std::string> all;
    for (const TracedItem& item : trace_.items) all.push_back(item.label);
    return all;
  }
  // Clicks the middle of the traced control; fails the test when it was not drawn.
  std::vector<Action> click_item(const std::string& label) {
    const auto found = item(label);
    if (!found) {
      ADD_FAILURE() << "no control " << label;
      return {};
    }
    return click((found->min.x + found->max.x) * 0.5f, (found->min.y + found->max.y) * 0.5f);
  }

  // Renders the last pass and reads its pixels (rows from the top).
  void capture() {
    gpu::Device& device = *app().gpu->gl->device();
    const SurfaceConfig size = window().surface_config;
    if (!target_) {
      auto texture = gpu::Texture::create(device, {"pane-area-test", size.width, size.height,
                                                    gpu::TextureFormat::BGRA8, true});
      ASSERT_TRUE(texture.ok()) << texture.error();
      target_ = *texture;
    }
    ASSERT_TRUE(window().gui->render(target_.get(), {0, 0, 0, 1}).ok());
    auto pixels = gpu::read_pixels(device, *target_);
    ASSERT_TRUE(pixels.ok()) << pixels.error();
    pixels_ = std::move(*pixels);
    width_ = size.width;
  }
  Rgb8 pixel(int x, int y) const {
    const std::size_t at = (static_cast<std::size_t>(y) * width_ + static_cast<std::size_t>(x)) * 4;
    return Rgb8{pixels_[at + 2], pixels_[at + 1], pixels_[at]};
  }

 private:
  HeadlessApp run_;
  platform::WindowId id_ = 0;
  present::Rect area_;
  ItemTrace trace_;
  std::shared_ptr<gpu::Texture> target_;
  std::vector<std::uint8_t> pixels_;
  std::uint32_t width_ = 0;
};

template <class A>
std::vector<A> actions_of(const std::vector<Action>& actions) {
  std::vector<A> found;
  for (const Action& action : actions) {
    if (const auto* a = std::get_if<A>(&action)) found.push_back(*a);
  }
  return found;
}

}  // namespace tavio::testing
