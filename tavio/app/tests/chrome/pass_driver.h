#pragma once
// Runs the real GUI pass of a headless application's document window, with pointer input
// queued the way the window's events queue it, and keeps the actions the passes appended.

#include <gtest/gtest.h>
#include <imgui_internal.h>

#include <functional>
#include <vector>

#include "tavio/app/core/app.h"
#include "tavio/app/chrome/document_window_ui.h"

namespace tavio::testing {

class PassDriver {
 public:
  PassDriver(App& app, WindowId id) : app_(app), id_(id) {}

  // Runs `count` passes; the layout is the last one's.
  void pass(int count = 1) {
    DocumentWindow& window = app_.windows.at(id_);
    for (int i = 0; i < count; ++i) {
      ASSERT_TRUE(window.gui->begin_frame().ok());
      WindowPassInputs inputs = build_window_pass_inputs(app_, id_, platform::Clock::now());
      if (adjust) adjust(inputs);
      layout = document_window_ui(inputs, GuiText(*app_.gpu->fonts));
      window.gui->end_frame();
      for (Action& action : inputs.actions) actions.push_back(std::move(action));
    }
  }
  void hover(ImVec2 at) {
    gui().queue_input(platform::PointerMoved{at.x, at.y});
    pass(2);
  }
  void click(ImVec2 at) {
    gui().queue_input(platform::PointerMoved{at.x, at.y});
    gui().queue_input(platform::PointerButton{0, true});
    gui().queue_input(platform::PointerButton{0, false});
    pass(4);
  }
  template <class A>
  std::vector<A> taken() {
    std::vector<A> found;
    for (const Action& action : actions) {
      if (const auto* a = std::get_if<A>(&action)) found.push_back(*a);
    }
    actions.clear();
    return found;
  }

  // The popup open at the top of the stack, if any.
  ImGuiWindow* open_popup() {
    ImGui::SetCurrentContext(gui().context());
    ImGuiContext& g = *GImGui;
    return g.OpenPopupStack.empty() ? nullptr : g.OpenPopupStack.back().Window;
  }
  // A point on row `index` of a menu whose rows are all one frame high.
  ImVec2 menu_row(int index) {
    ImGuiWindow* popup = open_popup();
    EXPECT_NE(popup, nullptr);
    if (popup == nullptr) return {};
    const ImGuiStyle& style = GImGui->Style;
    const float row = GImGui->FontSize + style.FramePadding.y * 2.0f;
    // Right of a check column, on the label of a check box or a row's button.
    return ImVec2(popup->Pos.x + style.WindowPadding.x + row + 10.0f,
                  popup->Pos.y + style.WindowPadding.y + index * (row + style.ItemSpacing.y) + row * 0.5f);
  }
  // Whether a tooltip shows.
  bool tooltip_shown() {
    ImGui::SetCurrentContext(gui().context());
    ImGuiWindow* tip = ImGui::FindWindowByName("##Tooltip_00");
    return tip != nullptr && tip->Active;
  }

  platform::GuiWindow& gui() { return *app_.windows.at(id_).gui; }

  WindowPassLayout layout;
  std::vector<Action> actions;
  // Changes the inputs of every pass before it runs (tests of states the sample lacks).
  std::function<void(WindowPassInputs&)> adjust;

 private:
  App& app_;
  WindowId id_;
};

}  // namespace tavio::testing
