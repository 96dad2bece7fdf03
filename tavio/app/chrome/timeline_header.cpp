/*
 * Draws the timeline's header column and turns clicks there into actions. timeline_header_rows
 * lays out one row per coverage band unless the geometry is collapsed. It always draws the Data
 * row, centred between data_top and data_bottom, with a database glyph. Each band row has an
 * invisible click area over its label that opens the group's media window. When the audio plans
 * hold a group with the band's key, the row also gets a speaker toggle of kToggleWidth at its
 * right end. Widget ids are scoped by the row index, so rows reuse the same id strings without
 * clashing.
 */
#include "tavio/app/chrome/timeline_header.h"

#include <fmt/format.h>

#include <algorithm>

#include "tavio/app/widgets/speaker_icon.h"

namespace tavio {
namespace {


constexpr float kToggleWidth = 20;
constexpr ImU32 kLabelColour = IM_COL32(225, 225, 225, 255);
constexpr ImU32 kIconGrey = IM_COL32(140, 140, 140, 255);
// Half as opaque: the toolkit blends straight alpha, so the grey itself stays 140.
constexpr ImU32 kIconGreyDim = IM_COL32(140, 140, 140, 128);

// A linear scan; it and has_audio run once per band row per frame.
bool has_key(const std::vector<std::string>& keys, const std::string& key) {
  return std::find(keys.begin(), keys.end(), key) != keys.end();
}

bool has_audio(const std::vector<present::AudioGroupPlan>& groups, const std::string& key) {
  return std::any_of(groups.begin(), groups.end(), [&](const present::AudioGroupPlan& g) { return g.key == key; });
}

// A clickable rectangle; true when clicked.
bool hit_area(const char* id, ImVec2 min, ImVec2 max) {
  // Each side is clamped to at least 1, so a degenerate or inverted rectangle still yields a
  // button of positive size.
  ImGui::SetCursorScreenPos(min);
  return ImGui::InvisibleButton(id, ImVec2(std::max(max.x - min.x, 1.0f), std::max(max.y - min.y, 1.0f)));
}

void row_label(const TimelinePainter& p, float cy, float clip_right, std::string_view text) {
  const ImVec2 size = p.text_size(proportional(p.g.label_size), text);
  // Clipping is one text height above and below the centre and at clip_right on the right, so a
  // long label is cut off rather than spilling to the right.
  p.draw->PushClipRect(ImVec2(p.g.left, cy - size.y), ImVec2(clip_right, cy + size.y), true);
  p.text(proportional(p.g.label_size), ImVec2(p.g.left + 6, cy - size.y / 2), kLabelColour, text);
  p.draw->PopClipRect();
}

void group_row(const TimelinePainter& p, const present::CoverageBand& band, std::size_t i, const HeaderAudio& audio,
               std::vector<Action>& actions) {
  const present::TimelineGeometry& g = p.g;
  // Row i is centred at tracks_top plus (i + 0.5) track heights; for example, tracks_top 40 and
  // track_height 20 put row 1's centre at 70, spanning 60 to 80.
  const float cy = g.tracks_top + (static_cast<float>(i) + 0.5f) * g.track_height;
  const float row_top = cy - g.track_height / 2;
  const float row_bottom = cy + g.track_height / 2;
  ImGui::PushID(static_cast<int>(i));
  // The label's click area stops where the toggle begins; if the header is no wider than the
  // toggle, no label area is made.
  if (g.track_left - kToggleWidth > g.left) {
    if (hit_area("timeline-media-group", ImVec2(g.left, row_top), ImVec2(g.track_left - kToggleWidth, row_bottom))) {
      actions.push_back(action::OpenMediaWindow{band.key});
    }
    if (ImGui::IsItemHovered()) {
      ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
      ImGui::SetTooltip("%s", fmt::format("Show the files in {}", band.label).c_str());
    }
  }
  if (has_audio(audio.groups, band.key)) {
    const bool audible = has_key(audio.audible, band.key);
    // Row hover is a rectangle test over the whole header row, not an item test, so the speaker
    // shows while the pointer is anywhere on the row, even over the label's button.
    // AllowWhenBlockedByPopup keeps the row counted as hovered while a popup blocks it.
    const bool row_hovered = ImGui::IsWindowHovered(ImGuiHoveredFlags_AllowWhenBlockedByPopup) &&
                             ImGui::IsMouseHoveringRect(ImVec2(g.left, row_top), ImVec2(g.track_left, row_bottom));
    if (hit_area("timeline-audible", ImVec2(g.track_left - kToggleWidth, row_top), ImVec2(g.track_left, row_bottom))) {
      actions.push_back(action::ToggleGroupAudible{band.key});
    }
    // The tooltip names what a click would do: mute when audible, play otherwise.
    if (row_hovered && ImGui::IsItemHovered()) {
      ImGui::SetTooltip("%s", (audible ? fmt::format("Mute {}", band.label)
                                       : fmt::format("Play {} audio", band.label)).c_str());
    }
    // The speaker is drawn in full grey when the group is audible and half-opaque only while the
    // row is hovered; a muted row that is not hovered shows no speaker.
    if (audible || row_hovered) {
      // The speaker's box, grown by 1.5 pt above and below.
      paint_speaker_icon(*p.draw, ImVec2(g.track_left - 16, cy - 4.68f - 1.5f),
                         ImVec2(g.track_left - 4, cy + 4.68f + 1.5f), true, audible ? kIconGrey : kIconGreyDim);
    }
  }
  ImGui::PopID();
  // Clipping at track_left - 19 keeps the label clear of the speaker's box, which starts at
  // track_left - 16.
  row_label(p, cy, g.track_left - 19, band.label);
}

}  // namespace

void timeline_header_rows(const TimelinePainter& p, const std::vector<present::CoverageBand>& bands,
                          const HeaderAudio& audio, std::vector<Action>& actions) {
  const present::TimelineGeometry& g = p.g;
  // A collapsed timeline skips the band rows and their actions entirely; the Data row is drawn
  // either way.
  if (!g.collapsed) {
    for (std::size_t i = 0; i < bands.size(); ++i) group_row(p, bands[i], i, audio, actions);
  }
  const float cy = (g.data_top + g.data_bottom) / 2;
  row_label(p, cy, g.track_left - 19, "Data");
  // The glyph is centred 10 to the left of the track edge and fitted into a 10.8 by 12 box.
  paint_database_glyph(*p.draw, ImVec2(g.track_left - 10, cy), 10.8f, 12, kIconGrey);
}

}  // namespace tavio
