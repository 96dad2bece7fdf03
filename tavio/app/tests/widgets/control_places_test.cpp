// The named controls a pass reports: a popup's first pass lays its rows out unseen, at places
// they do not keep, so they are reported only once the popup is in its place.

#include <gtest/gtest.h>
#include <imgui.h>

#include <algorithm>
#include <optional>
#include <string>

#include "tavio/app/widgets/control_places.h"

namespace tavio {
namespace {
namespace control_places_test {

std::optional<ControlRect> drawn(ImGuiContext* context, const std::string& name) {
  for (const auto& [drawn_name, rect] : controls_drawn(context)) {
    if (drawn_name == name) return rect;
  }
  return std::nullopt;
}

bool same_place(const ControlRect& a, const ControlRect& b) {
  return a.min.x == b.min.x && a.min.y == b.min.y && a.max.x == b.max.x && a.max.y == b.max.y;
}

class ControlPlaces : public ::testing::Test {
 protected:
  void SetUp() override {
    context_ = ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.DisplaySize = ImVec2(640, 480);
    io.DeltaTime = 1.0f / 60.0f;
    io.IniFilename = nullptr;
    unsigned char* pixels = nullptr;
    int width = 0, height = 0;
    io.Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
    // The popup opens where the pointer is, far from where a new window starts.
    io.MousePos = ImVec2(400, 300);
  }
  void TearDown() override { ImGui::DestroyContext(context_); }

  // One pass of a window with a button and, once asked, a popup with one row.
  void pass(bool open_popup) {
    ImGui::NewFrame();
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(ImVec2(200, 100));
    ImGui::Begin("canvas", nullptr, ImGuiWindowFlags_NoDecoration);
    ImGui::Button("Choose");
    record_control("choose");
    if (open_popup) ImGui::OpenPopup("list");
    if (ImGui::BeginPopup("list")) {
      ImGui::Selectable("Onboard camera");
      record_control("row");
      ImGui::EndPopup();
    }
    ImGui::End();
    ImGui::Render();
  }

  ImGuiContext* context_ = nullptr;
};

TEST_F(ControlPlaces, APopupsRowsAreReportedOnlyOnceThePopupIsInItsPlace) {
  pass(false);
  ASSERT_TRUE(drawn(context_, "choose"));
  EXPECT_FALSE(drawn(context_, "row"));

  pass(true);
  // Laid out unseen: the pass knows a place, but not the one the row is shown at.
  const std::optional<ControlRect> unseen = control_place(context_, "row");
  ASSERT_TRUE(unseen);
  EXPECT_FALSE(drawn(context_, "row"));
  EXPECT_TRUE(drawn(context_, "choose"));

  pass(false);
  const std::optional<ControlRect> shown = drawn(context_, "row");
  ASSERT_TRUE(shown);
  EXPECT_FALSE(same_place(*unseen, *shown));
  EXPECT_GE(shown->min.x, 400.0f);
  EXPECT_GE(shown->min.y, 300.0f);

  pass(false);
  const std::optional<ControlRect> again = drawn(context_, "row");
  ASSERT_TRUE(again);
  EXPECT_TRUE(same_place(*shown, *again));
}

}  // namespace control_places_test
}  // namespace
}  // namespace tavio
