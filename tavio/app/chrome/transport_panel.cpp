/*
 * Lays out the transport bar in one horizontal toolkit group. transport_panel shows a hint when no
 * document is open; otherwise it passes the width from window_options_bar to transport_bar.
 * transport_bar asks plan_transport which optional parts fit, then draws the boats, time,
 * play/pause, rate menu, audio mix and badge in that order, recording each control's rectangle.
 * Input turns only into actions appended to inputs.actions.
 */
#include "tavio/app/widgets/control_places.h"
#include "tavio/app/chrome/transport_panel.h"

#include <fmt/format.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cfloat>

#include "base/time/utc.h"
#include "tavio/app/widgets/menu_check_item.h"
#include "tavio/app/chrome/panel_seams.h"
#include "tavio/app/chrome/transport_controls.h"
#include "tavio/app/chrome/transport_texts.h"

namespace tavio {
namespace {

void vertical_separator() {
  ImGui::SameLine();
  ImGui::SeparatorEx(ImGuiSeparatorFlags_Vertical);
}

}  // namespace

std::string no_document_hint(const std::optional<std::filesystem::path>& pending_load) {
  if (pending_load) {
    const std::filesystem::path name = pending_load->filename();
    // The file name is empty when the path ends in a separator, for example "/clips/", and then
    // the whole path is shown.
    return fmt::format("Opening {}…", name.empty() ? pending_load->string() : name.string());
  }
  return "No document open — File > Open… (Ctrl+O)";
}

TransportSpacing transport_spacing() {
  const ImGuiStyle& style = ImGui::GetStyle();
  // The popup allowance is 0 here, so plan_transport counts each slot as its name width plus twice
  // the frame padding.
  return {style.ItemSpacing.x, style.FramePadding.x, 0.0f};
}

void playback_rate_menu(double current, std::vector<Action>& actions) {
  for (const double rate : kPlaybackRates) {
    const std::string label = rate_item_text(rate);
    // An item is ticked when its rate matches the current one within rate_item_ticked's tolerance;
    // choosing an item closes the popup.
    if (menu_check_item({label.c_str(), rate_item_ticked(current, rate)}).clicked) {
      actions.push_back(action::SetPlaybackRate{rate});
      ImGui::CloseCurrentPopup();
    }
  }
}

TransportControls transport_bar(WindowPassInputs& inputs, const GuiText& text, float available) {
  TransportControls controls;
  const TransportSpacing spacing = transport_spacing();
  const TransportPlan plan = plan_transport(text, spacing, available, inputs);
  std::vector<Action>& actions = inputs.actions;
  const float p = spacing.padding;

  ImGui::BeginGroup();
  boats_popup(text, inputs, plan, spacing, actions, controls);
  // The separator follows the boats only when there are boats to separate.
  if (!inputs.boats.empty()) vertical_separator();

  // The time: the whole readout, or without its date when space is short.
  const std::string long_time = inputs.readout.value_or("");
  // When the plan drops the long time, the date prefix is stripped; the hover tooltip still shows
  // the full readout.
  const std::string time = plan.long_time ? long_time : base::strip_date_prefix(long_time);
  ImGui::SameLine();
  {
    FontScope font(text, kReadoutFont);
    ImGui::AlignTextToFramePadding();
    ImGui::TextUnformatted(time.c_str());
  }
  controls.time = last_item_rect();
  if (ImGui::IsItemHovered() && !long_time.empty()) ImGui::SetTooltip("%s", long_time.c_str());

  // Play/pause keeps its size whichever glyph it shows.
  const bool playing = inputs.statistics.playing;
  ImGui::SameLine();
  bool toggled = false;
  {
    FontScope font(text, kTransportGlyphFont);
    // The button is sized to the wider of the two glyphs plus padding on each side, so toggling
    // does not shift the controls after it.
    const float glyph = std::max(text.width("▶", kTransportGlyphFont), text.width("⏸", kTransportGlyphFont));
    // The shared "##play-pause" id keeps it the same widget whichever glyph is shown.
    toggled = ImGui::Button(playing ? "⏸##play-pause" : "▶##play-pause", ImVec2(2 * p + glyph, 0.0f));
  }
  controls.play_pause = last_item_rect();
  if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", play_pause_hover(playing));
  if (toggled) actions.push_back(action::TogglePlayPause{});

  if (plan.rate) {
    ImGui::SameLine();
    bool clicked = false;
    {
      FontScope font(text, kTransportGlyphFont);
      // The "##rate" suffix keeps the id stable while the shown rate changes.
      clicked = ImGui::Button((rate_button_text(inputs.rate) + "##rate").c_str());
    }
    controls.rate = last_item_rect();
    record_control("rate");
    if (ImGui::IsItemHovered()) ImGui::SetTooltip("Playback rate — audio is silent at any rate but 1×");
    open_popup_below_on_click("rate-menu", clicked);
    // Gives the rate popup a minimum width of 90 points.
    ImGui::SetNextWindowSizeConstraints(ImVec2(90.0f, 0.0f), ImVec2(FLT_MAX, FLT_MAX));
    if (ImGui::BeginPopup("rate-menu")) {
      playback_rate_menu(inputs.rate, actions);
      ImGui::EndPopup();
    }
  }
  // The audio mix is always shown, so its separator is not conditional.
  vertical_separator();
  ImGui::SameLine();
  controls.audio = audio_mix_popup(text, inputs.audio_groups, plan.audio_summary, actions);
  if (plan.badge) {
    vertical_separator();
    ImGui::SameLine();
    controls.badge = performance_badge(text, inputs.statistics);
  }
  ImGui::EndGroup();
  return controls;
}

const char* play_pause_hover(bool playing) { return playing ? "Pause (Space)" : "Play (Space)"; }

TransportControls transport_panel(WindowPassInputs& inputs, const GuiText& text) {
  TransportControls controls;
  if (!inputs.document_open) {
    ImGui::AlignTextToFramePadding();
    ImGui::TextUnformatted(no_document_hint(inputs.pending_load).c_str());
    return controls;
  }
  // The lambda captures controls by reference, so transport_bar's result reaches the return below.
  window_options_bar(inputs, text, [&](float available) { controls = transport_bar(inputs, text, available); });
  return controls;
}

}  // namespace tavio
