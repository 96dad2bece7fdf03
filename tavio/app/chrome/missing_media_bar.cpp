/*
 * Draws the missing-media bar, the timeline's loading placeholder and the centred locate block.
 * The bar's "Locate…" button and the block's button both go through relink_first. It appends one
 * RelinkMedia action for the first missing entry, with that entry's recorded path and audio flag,
 * and the relink happens only when the caller acts on the action list.
 */
#include "tavio/app/chrome/missing_media_bar.h"

#include <fmt/format.h>

#include <cmath>

#include "tavio/app/widgets/control_places.h"

namespace tavio {
namespace {

// Relinks the first missing file; nothing when none is missing.
void relink_first(const std::vector<MissingMediaEntry>& missing, std::vector<Action>& actions) {
  if (missing.empty()) return;
  actions.push_back(action::RelinkMedia{missing.front().recorded_path, missing.front().audio});
}

}  // namespace

std::string missing_media_label(std::size_t count) { return fmt::format("⚠ {} media file(s) missing", count); }

// Joins the shown paths one per line with no trailing newline; an empty list gives an empty
// string.
std::string missing_media_paths(const std::vector<MissingMediaEntry>& missing) {
  std::string paths;
  for (const MissingMediaEntry& entry : missing) {
    if (!paths.empty()) paths += '\n';
    paths += entry.shown_path;
  }
  return paths;
}

void missing_media_bar(const std::vector<MissingMediaEntry>& missing, std::vector<Action>& actions) {
  ImGui::AlignTextToFramePadding();
  ImGui::PushStyleColor(ImGuiCol_Text, kMissingMediaColour);
  ImGui::TextUnformatted(missing_media_label(missing.size()).c_str());
  ImGui::PopStyleColor();
  record_control("missing-media");
  if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", missing_media_paths(missing).c_str());
  ImGui::SameLine();
  const bool locate = ImGui::Button("Locate…");
  record_control("locate-missing");
  // The button is recorded before it acts, and with nothing missing a click appends nothing.
  if (locate) relink_first(missing, actions);
}

void timeline_loading_text(const GuiText& text) {
  const float width = ImGui::GetContentRegionAvail().x;
  const ImVec2 min = ImGui::GetCursorScreenPos();
  const ImVec2 max(min.x + width, min.y + kTimelineLoadingHeight);
  ImGui::Dummy(ImVec2(width, kTimelineLoadingHeight));
  ImDrawList& list = *ImGui::GetWindowDrawList();
  list.AddRectFilled(min, max, IM_COL32(20, 20, 20, 255));
  constexpr std::string_view kText = "Reading the timeline…";
  const FontChoice font = proportional(12.0f);
  const float text_width = text.width(kText, font);
  // Centres the text in the band and rounds to whole points: for a band 400 wide starting at x 0
  // and a text 100 wide, the text starts at x 150.
  const ImVec2 at(std::round((min.x + max.x - text_width) * 0.5f), std::round((min.y + max.y - font.size) * 0.5f));
  list.AddText(text.font(font), font.size, at, IM_COL32(110, 110, 110, 255), kText.data(), kText.data() + kText.size());
}

void locate_missing_media_block(const GuiText& text, std::string_view message,
                                const std::vector<MissingMediaEntry>& missing, std::vector<Action>& actions) {
  // The spacer is 30 % of the available height, rounded to a thirty-second of a point: 500 points
  // of height give 150.
  ImGui::Dummy(ImVec2(0.0f, std::round(0.3f * ImGui::GetContentRegionAvail().y * 32.0f) / 32.0f));
  {
    FontScope font(text, proportional(16.0f));
    ImGui::TextUnformatted(message.data(), message.data() + message.size());
  }
  // Without missing files, only the message is shown.
  if (missing.empty()) return;
  ImGui::Dummy(ImVec2(0.0f, 12.0f));
  if (ImGui::Button("Locate missing media…")) relink_first(missing, actions);
}

}  // namespace tavio
