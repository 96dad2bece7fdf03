/*
 * Draws the two sections of the settings window: how metric values are sampled, and each selection
 * slot's default boat colour. Every control only appends actions (SetValueSampling,
 * SetBoatColour), and the App overload moves them into app.pending_actions, aimed at the
 * application. The damping field and the colour swatch keep edits in progress in the toolkit's
 * state storage across frames. This lets each of them push a single action when an edit ends,
 * instead of one per dragged frame.
 */
#include "tavio/app/chrome/settings_sections.h"

#include <imgui_internal.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

#include "present/settings/settings_choices.h"
#include "tavio/app/core/app.h"
#include "tavio/app/widgets/control_places.h"
#include "tavio/app/chrome/panel_seams.h"

namespace tavio {
namespace {

constexpr float kPresetSide = 16.0f;
constexpr float kPresetRounding = 3.0f;

void gap(float points) { ImGui::Dummy(ImVec2(0.0f, points)); }

// The toolkit's widget storage holds ints and floats; a double is kept in two ints.
void store_double(ImGuiStorage& storage, ImGuiID key, double value) {
  // Copies the double's bit pattern into 64 bits, then stores the low 32 under `key` and the high
  // 32 under `key + 1`, so `key + 1` must not hold anything else.
  std::uint64_t bits = 0;
  std::memcpy(&bits, &value, sizeof bits);
  storage.SetInt(key, static_cast<int>(static_cast<std::uint32_t>(bits)));
  storage.SetInt(key + 1, static_cast<int>(static_cast<std::uint32_t>(bits >> 32)));
}
double load_double(const ImGuiStorage& storage, ImGuiID key) {
  const auto low = static_cast<std::uint32_t>(storage.GetInt(key));
  const auto high = static_cast<std::uint32_t>(storage.GetInt(key + 1));
  // Reassembles the halves in the same order; keys never stored read as 0 and yield 0.0.
  const std::uint64_t bits = (static_cast<std::uint64_t>(high) << 32) | low;
  double value = 0;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

ImU32 opaque(present::Rgb colour) {
  // Alpha is always 255, whatever the palette holds.
  return IM_COL32(present::red_of(colour), present::green_of(colour), present::blue_of(colour), 255);
}

// The damping window, pushed once an edit ends (drag released, field left): each push rewrites
// "state.json".
void damping_row(const present::ValueSampling& sampling, std::vector<Action>& actions) {
  // The row is disabled unless the mode is damped, and the action below also requires damped.
  const bool damped = present::sampling_mode(sampling) == present::SamplingMode::Damped;
  ImGui::BeginDisabled(!damped);
  ImGui::AlignTextToFramePadding();
  ImGui::TextUnformatted("Damping window");
  ImGui::SameLine();
  ImGuiStorage* storage = ImGui::GetStateStorage();
  const ImGuiID editing_key = ImGui::GetID("damping-editing");
  const ImGuiID value_key = ImGui::GetID("damping-value");
  double value = present::damping_field_value(sampling);
  // While the field is being edited it shows the edit, not the stored value.
  if (storage->GetBool(editing_key, false)) value = load_double(*storage, value_key);
  const double low = 0.1;
  const double high = 3600.0;
  ImGui::SetNextItemWidth(90.0f);
  // Drags move 0.1 per pixel, and the value is clamped to 0.1–3600 seconds, typed input included.
  ImGui::DragScalar("##damping", ImGuiDataType_Double, &value, 0.1f, &low, &high, "%.1f s",
                    ImGuiSliderFlags_AlwaysClamp);
  record_control("damping");
  const bool active = ImGui::IsItemActive();
  storage->SetBool(editing_key, active);
  // The value is stored every frame, so the first frame of an edit already has the current value
  // to resume from.
  store_double(*storage, value_key, value);
  // Only an edit that ends with a change pushes, so each drag makes a single write of the state.
  if (damped && ImGui::IsItemDeactivatedAfterEdit()) {
    actions.push_back(action::SetValueSampling{present::ValueSampling::damped(value)});
  }
  ImGui::EndDisabled();
}

void sampling_section(const GuiText& text, const present::ValueSampling& sampling, std::vector<Action>& actions) {
  {
    FontScope font(text, strong(14.0f));
    ImGui::TextUnformatted("Metric values");
    record_control("settings-heading:Metric values");
  }
  gap(2);
  ImGui::PushTextWrapPos(0.0f);
  ImGui::TextDisabled(
      "How the number shown for a metric is derived from the log samples. Applies to the metrics overlay, the "
      "Number view, and both the chart's plotted line and its value at the playhead — so the number at the "
      "playhead always lies on the curve it annotates. A chart pane's ⚙ can additionally draw the recorded "
      "samples under a damped line.");
  ImGui::PopTextWrapPos();
  gap(8);
  const present::SamplingMode current = present::sampling_mode(sampling);
  // One radio button per choice; a click goes through sampling_after_click, and when that returns
  // nothing no action is pushed.
  for (const present::SamplingChoice& choice : present::kSamplingChoices) {
    const std::string label(choice.label);
    const bool clicked = ImGui::RadioButton(label.c_str(), current == choice.mode);
    record_control("sampling-" + label);
    if (clicked) {
      if (auto chosen = present::sampling_after_click(sampling, choice.mode)) {
        actions.push_back(action::SetValueSampling{*chosen});
      }
    }
    // The label as id gives the damping row's storage keys a scope of their own under the damped
    // choice.
    ImGui::PushID(label.c_str());
    ImGui::Indent();
    {
      FontScope font(text, proportional(11.0f));
      ImGui::PushTextWrapPos(0.0f);
      ImGui::TextDisabled("%s", std::string(choice.explanation).c_str());
      ImGui::PopTextWrapPos();
    }
    if (choice.mode == present::SamplingMode::Damped) {
      gap(2);
      damping_row(sampling, actions);
    }
    ImGui::Unindent();
    ImGui::PopID();
    gap(6);
  }
}

// The colour picker pushes the colour once it closes, not on every dragged frame.
void slot_swatch(std::size_t slot, const present::BoatPalette& palette, std::vector<Action>& actions) {
  ImGuiStorage* storage = ImGui::GetStateStorage();
  const ImGuiID pending_key = ImGui::GetID("pending-colour");
  const ImGuiID picking_key = ImGui::GetID("picking");
  const present::Rgb shown = palette.colour(slot);
  float rgb[3] = {present::red_of(shown) / 255.0f, present::green_of(shown) / 255.0f,
                  present::blue_of(shown) / 255.0f};
  // picking_before is last frame's state; while the picker was open, the swatch shows the pending
  // colour instead of the palette's.
  const bool picking_before = storage->GetBool(picking_key, false);
  if (picking_before) {
    // When no pending colour is stored yet, the palette's colour stands in.
    const int pending = storage->GetInt(pending_key, static_cast<int>(shown));
    const auto colour = static_cast<present::Rgb>(pending);
    rgb[0] = present::red_of(colour) / 255.0f;
    rgb[1] = present::green_of(colour) / 255.0f;
    rgb[2] = present::blue_of(colour) / 255.0f;
  }
  const bool changed = ImGui::ColorEdit3("##swatch", rgb, ImGuiColorEditFlags_NoInputs);
  const ImRect swatch(ImGui::GetItemRectMin(), ImGui::GetItemRectMax());
  record_control("swatch-" + std::to_string(slot));
  if (ImGui::IsItemHovered()) ImGui::SetTooltip("Choose a colour…");
  // Rounds each channel back to a byte: 0.5 becomes 127.5 + 0.5 and truncates to 128.
  auto to_byte = [](float v) { return static_cast<std::uint8_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); };
  const present::Rgb edited = present::pack_rgb(to_byte(rgb[0]), to_byte(rgb[1]), to_byte(rgb[2]));
  // Looks up the popup named "picker" inside the "##swatch" id scope, where ColorEdit3 opens its
  // picker.
  ImGui::PushID("##swatch");
  const bool picking = ImGui::IsPopupOpen("picker");
  ImGui::PopID();
  // Any change, or an open picker, refreshes the pending colour, so the last picked value outlives
  // the frame in which the picker closes.
  if (changed || picking) storage->SetInt(pending_key, static_cast<int>(edited));
  // The closing frame pushes one SetBoatColour, and only when the pending colour differs from the
  // palette's.
  if (picking_before && !picking) {
    const auto pending = static_cast<present::Rgb>(storage->GetInt(pending_key, static_cast<int>(shown)));
    if (pending != shown) actions.push_back(action::SetBoatColour{slot, pending});
  }
  storage->SetBool(picking_key, picking);

  // While the picker is open, the corner triangle takes its colour from the colour being picked.
  const present::Rgba8 marker = present::swatch_marker_colour(picking ? edited : shown);
  const ImVec2 r = swatch.Max;
  ImGui::GetWindowDrawList()->AddTriangleFilled(ImVec2(r.x - 7, r.y - 2), ImVec2(r.x - 2, r.y - 2),
                                                ImVec2(r.x - 2, r.y - 7),
                                                IM_COL32(marker.r, marker.g, marker.b, marker.a));
}

}  // namespace

void boat_colour_button(std::size_t slot, const char* label, const present::BoatPalette& palette,
                        std::vector<Action>& actions) {
  ImGui::PushID(static_cast<int>(slot));
  slot_swatch(slot, palette, actions);
  ImGui::SameLine();
  ImGui::AlignTextToFramePadding();
  ImGui::TextUnformatted(label);

  const ImGuiStyle& style = ImGui::GetStyle();
  const float default_width = ImGui::CalcTextSize("Default").x + 2 * style.FramePadding.x;
  // The presets' width: each square's side plus the item spacing.
  const float presets_width = present::kPresetColourTexts.size() * (kPresetSide + style.ItemSpacing.x);
  const float right = ImGui::GetWindowContentRegionMax().x;
  ImGui::SameLine();
  // Right-aligns the presets and Default at the content edge without moving left over the label:
  // with content max 400, Default 60 wide and 6 presets of 20 each, they start at x 220.
  ImGui::SetCursorPosX(std::max(ImGui::GetCursorPosX(), right - default_width - presets_width));
  const float row_top = ImGui::GetCursorScreenPos().y;
  const float frame = ImGui::GetFrameHeight();
  for (std::size_t i = 0; i < present::kPresetColourTexts.size(); ++i) {
    const std::string colour_text(present::kPresetColourTexts[i]);
    const present::Rgb colour = present::parse_colour_text(colour_text);
    ImGui::PushID(static_cast<int>(i));
    // Centres each square vertically in a row one frame high.
    ImGui::SetCursorScreenPos(ImVec2(ImGui::GetCursorScreenPos().x, row_top + (frame - kPresetSide) / 2));
    const ImVec2 at = ImGui::GetCursorScreenPos();
    // A click sets the slot straight to the preset's colour, with no picker involved.
    if (ImGui::InvisibleButton("preset", ImVec2(kPresetSide, kPresetSide))) {
      actions.push_back(action::SetBoatColour{slot, colour});
    }
    record_control("preset-" + std::to_string(slot) + "-" + std::to_string(i));
    if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", colour_text.c_str());
    ImGui::GetWindowDrawList()->AddRectFilled(at, ImVec2(at.x + kPresetSide, at.y + kPresetSide), opaque(colour),
                                              kPresetRounding);
    ImGui::PopID();
    ImGui::SameLine();
  }
  // Returns to the row's top so that Default lines up with the swatch.
  ImGui::SetCursorScreenPos(ImVec2(ImGui::GetCursorScreenPos().x, row_top));
  const bool stored = palette.slots[slot].has_value();
  // Default is disabled while the slot has no stored colour; clicking it pushes nullopt for the
  // slot.
  ImGui::BeginDisabled(!stored);
  if (ImGui::Button("Default")) actions.push_back(action::SetBoatColour{slot, std::nullopt});
  ImGui::EndDisabled();
  record_control("default-" + std::to_string(slot));
  ImGui::PopID();
}

void settings_sections(const GuiText& text, const present::ValueSampling& sampling, const present::BoatPalette& palette,
                       std::vector<Action>& actions) {
  sampling_section(text, sampling, actions);
  gap(14);
  ImGui::Separator();
  gap(14);
  {
    FontScope font(text, strong(14.0f));
    ImGui::TextUnformatted("Boat colours");
  }
  gap(2);
  ImGui::TextDisabled("The default colour for each selection slot.");
  gap(8);
  // One row per slot label; the label's index is also the palette slot it edits.
  for (std::size_t slot = 0; slot < present::kBoatSlotLabels.size(); ++slot) {
    boat_colour_button(slot, std::string(present::kBoatSlotLabels[slot]).c_str(), palette, actions);
    gap(4);
  }
}

void settings_sections(App& app, const GuiText& text) {
  std::vector<Action> actions;
  settings_sections(text, app.state.settings.value_sampling, app.state.settings.boat_colors, actions);
  // Each collected action is moved into the app's queue under an AppTarget, so nothing changes
  // until that queue runs.
  for (Action& action : actions) app.pending_actions.push_back({AppTarget{}, std::move(action)});
}

}  // namespace tavio
