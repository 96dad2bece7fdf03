/*
 * Draws the floating media time-offset panel for the pane stored in the window's offset adjuster
 * and turns its nudge buttons into NudgeMediaOffset actions. adjuster_source checks on each pass
 * that the pane still shows a media session whose group has files; if not, the adjuster is cleared
 * and the panel goes away. Placement happens over several passes: the panel is pinned to an anchor
 * until its measured size settles, and it asks for repaints meanwhile. Held buttons repeat through
 * the adjuster's hold state. Option changes are saved to app state and repaint every document
 * window.
 */
#include "tavio/app/media_window/media_offset_control.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <fmt/format.h>

#include <algorithm>
#include <array>

#include "datasource/loading/body_queries.h"
#include "present/media_window/media_offset_rules.h"
#include "tavio/app/core/app.h"
#include "tavio/app/widgets/control_places.h"
#include "tavio/app/widgets/window_layout.h"
#include "tavio/app/commands/edit_gate.h"
#include "tavio/app/commands/media_pane_actions.h"
#include "tavio/app/core/window_bookkeeping.h"
#include "tavio/state/storage.h"

namespace tavio {
namespace {

const ImVec2 kDefaultPanelSize(479, 258);
const ImVec2 kNudgeButton(70, 24);

struct NudgeButton {
  const char* label;
  double seconds;  // multiples of the frame step for the frame buttons
  bool frame;
};
// The order matters: nudge_button_row adds an extra gap before index 3, between "-1 frame" and "+1
// frame".
constexpr std::array<NudgeButton, 6> kNudgeButtons = {{{"-10 s", -10, false},
                                                       {"-1 s", -1, false},
                                                       {"-1 frame", -1, true},
                                                       {"+1 frame", 1, true},
                                                       {"+1 s", 1, false},
                                                       {"+10 s", 10, false}}};

// What the adjuster works on in this frame.
struct AdjusterSource {
  const PlaybackSession* session = nullptr;
  std::size_t group = 0;
};

// Gives none when the pane is not a media pane, when no document is open, when no session matches
// the pane's media key, when the plan has no group, or when the group has no files.
std::optional<AdjusterSource> adjuster_source(const App& app, const DocumentWindow& window, std::uint64_t pane) {
  const std::optional<present::PaneContent> content = window.layout.content_of(pane);
  if (!content || !content->is_media() || !app.document) return std::nullopt;
  const OpenDocument& open = *app.document;
  const auto session = std::find_if(open.sessions.begin(), open.sessions.end(),
                                    [&](const PlaybackSession& s) { return s.key == content->media(); });
  if (session == open.sessions.end()) return std::nullopt;
  // The session's position in open.sessions is used as its index into model.plans.
  const std::size_t plan = static_cast<std::size_t>(session - open.sessions.begin());
  const datasource::LoadedDocument* document = open_loaded_document(app);
  if (!document || plan >= open.model.plans.size() || !open.model.plans[plan].group_index) return std::nullopt;
  const std::size_t group = *open.model.plans[plan].group_index;
  const std::optional<std::size_t> assets = datasource::group_asset_count(*document, group);
  if (!assets || *assets == 0) return std::nullopt;
  return AdjusterSource{&*session, group};
}

struct NudgeRow {
  std::optional<double> clicked;
  std::optional<double> held;
};

NudgeRow nudge_button_row(double step, const std::string& hint) {
  NudgeRow row;
  for (std::size_t i = 0; i < kNudgeButtons.size(); ++i) {
    const NudgeButton& button = kNudgeButtons[i];
    // Index 3 gets the default spacing plus 12, and -1 asks for the default spacing for all the
    // others.
    if (i > 0) ImGui::SameLine(0, i == 3 ? ImGui::GetStyle().ItemSpacing.x + 12 : -1);
    // Frame buttons scale by the step: with a step of 0.04, "-1 frame" nudges by -0.04 s.
    const double seconds = button.frame ? button.seconds * step : button.seconds;
    if (ImGui::Button(button.label, kNudgeButton)) row.clicked = seconds;
    record_control(std::string("media-offset:") + button.label);
    // held is reported on every pass the button is down, while clicked is reported only on
    // release; the hold logic below uses both.
    if (ImGui::IsItemActive()) row.held = seconds;
    if (button.frame && ImGui::IsItemHovered()) ImGui::SetTooltip("%s", hint.c_str());
  }
  return row;
}

double session_frame_rate(const PlaybackSession& session) {
  // Zero when the session shows no frame; the rate then goes to present::frame_step and
  // frame_step_hint as is.
  return session.shown_frame ? session.shown_frame->frame_rate : 0.0;
}

}  // namespace

std::optional<std::string> group_offset_summary(const datasource::LoadedDocument* document, std::size_t group) {
  if (!document) return std::nullopt;
  std::vector<double> offsets;
  for (const datasource::OffsetEntry& entry : datasource::group_asset_offsets(*document, group)) {
    const auto& value = entry.time_offset_seconds;
    // A missing or non-numeric offset counts as 0 in the summary.
    offsets.push_back(value && value->is_number() ? value->as_double() : 0.0);
  }
  return present::group_offset_line(offsets);
}

std::optional<std::string> asset_name_at(const datasource::LoadedDocument* document, std::size_t group,
                                         std::size_t asset) {
  if (!document) return std::nullopt;
  const auto& groups = document->document.media_groups;
  if (group >= groups.size() || asset >= groups[group].assets.size()) return std::nullopt;
  return groups[group].assets[asset].name;
}

void media_offset_control(App& app, const GuiText& text, platform::WindowId id, std::vector<Action>& actions) {
  const auto found = app.windows.find(id);
  if (found == app.windows.end()) return;
  DocumentWindow& window = found->second;
  OffsetAdjusterPlace& adjuster = window.offset_adjuster;
  if (!adjuster.pane) return;
  const std::optional<AdjusterSource> source = adjuster_source(app, window, *adjuster.pane);
  if (!source) {
    // When the source is gone, the whole adjuster is reset, pane included, so later passes return
    // early until it is opened again.
    adjuster = {};
    return;
  }
  const PlaybackSession& session = *source->session;
  const datasource::LoadedDocument* document = open_loaded_document(app);
  const double now = app.document->clock.now();

  // The clip the pane shows; in a gap, the one it showed last.
  if (auto playing = playing_source(session, now)) adjuster.clip = playing;
  // A remembered clip from another group is dropped, for example after the pane switches to a
  // different session.
  if (adjuster.clip && adjuster.clip->first != source->group) adjuster.clip.reset();
  const std::optional<std::string> clip_name =
      adjuster.clip ? asset_name_at(document, adjuster.clip->first, adjuster.clip->second) : std::nullopt;
  const std::string offset_line = group_offset_summary(document, source->group).value_or("Offset: none");
  const std::string position = app.document->model.timeline.format_clock_tenths(now);
  const double fps = session_frame_rate(session);
  const double step = present::frame_step(fps);
  const std::string hint = present::frame_step_hint(fps);

  const float opacity = adjuster.see_through ? 0.2f : 0.9f;
  const auto placed_size = adjuster.size.value_or(std::pair{kDefaultPanelSize.x, kDefaultPanelSize.y});
  // Placement is forced on every pass until the size settles, which keeps the panel from drifting
  // while its auto-resize grows.
  if (adjuster.needs_placement) {
    const PanelRect work = gui_work_area();
    const present::PanelBox window_box{work.min.x, work.min.y, work.width(), work.height()};
    const present::PanelBox area = adjuster.anchor ? present::PanelBox{adjuster.anchor->x, adjuster.anchor->y,
                                                                       adjuster.anchor->width, adjuster.anchor->height}
                                                   : window_box;
    // The toolkit puts the anchor by the size the panel has in this very pass (fitted to its
    // contents), so the first pass that shows the panel shows it in its place; the size last
    // measured only tells whether it fits above the area's bottom and inside the window.
    const present::PanelAnchor at = present::keep_panel_inside(
        present::offset_panel_anchor(area, placed_size.second), placed_size.first, placed_size.second, window_box);
    ImGui::SetNextWindowPos(ImVec2(at.x, at.y), ImGuiCond_Always, ImVec2(at.pivot_x, at.pivot_y));
  }
  // The toolkit blends straight alpha: the frame's grey at the panel's opacity shows what the
  // grey premultiplied by that opacity shows.
  ImGui::PushStyleVar(ImGuiStyleVar_Alpha, opacity);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 8.0f);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(6, 6));
  ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 1.0f);
  ImGui::PushStyleColor(ImGuiCol_WindowBg, IM_COL32(32, 32, 32, 255));
  ImGui::PushStyleColor(ImGuiCol_Border, IM_COL32(64, 64, 64, 255));
  bool open = true;
  const std::string title = fmt::format("Media time offset — {}###media-offset", session.label);
  const bool shown =
      ImGui::Begin(title.c_str(), &open,
                   ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoCollapse);
  // Only the colours and the three frame styles are popped here; the alpha stays pushed until
  // after End so that the contents fade too.
  ImGui::PopStyleColor(2);
  ImGui::PopStyleVar(3);

  // Once a hold has repeated, the click that comes on release is suppressed so it does not add one
  // more nudge.
  const bool suppress_click = adjuster.hold.next_repeat.has_value() && adjuster.hold.repeated;
  NudgeRow nudges;
  AppState& state = app.state;
  bool options_changed = false;
  if (shown) {
    nudges = nudge_button_row(step, hint);
    ImGui::Dummy(ImVec2(0, 4));
    ImGui::TextUnformatted(offset_line.c_str());
    ImGui::Text("Playback position: %s", position.c_str());
    {
      FontScope small(text, proportional(11.0f));
      ImGui::TextUnformatted(hint.c_str());
      const std::string scope =
          present::offset_scope_line(true, state.media_offset_all_assets, clip_name, session.label);
      ImGui::TextUnformatted(scope.c_str());
    }
    ImGui::Separator();
    {
      FontScope small(text, proportional(11.0f));
      ImGui::TextUnformatted("When adjusting offset:");
    }
    // The enum goes through an int because RadioButton edits an int, and it is written back right
    // after.
    int anchor = static_cast<int>(state.media_offset_maintain);
    options_changed |= ImGui::RadioButton("Maintain timeline playback position", &anchor,
                                          static_cast<int>(MediaOffsetAnchor::PlaybackPosition));
    record_control("media-offset:Maintain timeline playback position");
    options_changed |= ImGui::RadioButton("Maintain current frame", &anchor,
                                          static_cast<int>(MediaOffsetAnchor::CurrentFrame));
    record_control("media-offset:Maintain current frame");
    state.media_offset_maintain = static_cast<MediaOffsetAnchor>(anchor);
    // Without a known clip there is nothing to limit a nudge to, so the scope checkbox is
    // disabled.
    ImGui::BeginDisabled(!adjuster.clip);
    options_changed |= ImGui::Checkbox(present::offset_scope_checkbox_label(clip_name).c_str(),
                                       &state.media_offset_all_assets);
    record_control("media-offset:all-assets");
    ImGui::EndDisabled();
    // The hover test refers to the checkbox, the last item before EndDisabled.
    if (ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled)) {
      ImGui::SetTooltip("%s", "Unticked, a nudge moves only the clip this pane last showed — the rest of the group "
                              "stays where the document puts it.");
    }
    ImGui::Separator();
    ImGui::Checkbox("See-through", &adjuster.see_through);
    record_control("media-offset:See-through", adjuster.see_through);
    if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", "Fade the panel so the picture underneath stays visible.");

    // A pass that lays the panel out unseen (its first) measures nothing yet.
    if (!ImGui::GetCurrentWindowRead()->Hidden) {
      const ImVec2 size = ImGui::GetWindowSize();
      // The flag clears only when the measured size agrees with the size placement used; otherwise
      // the next pass places again with the new size.
      if (adjuster.needs_placement &&
          present::panel_size_settled(size.x, size.y, placed_size.first, placed_size.second)) {
        adjuster.needs_placement = false;
      }
      adjuster.size = std::pair{size.x, size.y};
    }
    // Until it is placed the panel asks for the next pass itself: no input may come to ask.
    if (adjuster.needs_placement) window.needs_repaint = true;
  }
  ImGui::End();
  ImGui::PopStyleVar();

  // Held buttons repeat; the toolkit repaints while a button is down, so repeats keep their pace.
  const std::uint32_t repeats = adjuster.hold.due_repeats(nudges.held, std::chrono::steady_clock::now());
  // A nudge is limited to the clip's file only when "all assets" is unticked and a clip is known;
  // otherwise it covers the whole group.
  const std::optional<std::uint64_t> only_asset =
      !state.media_offset_all_assets && adjuster.clip ? std::optional<std::uint64_t>(adjuster.clip->second)
                                                      : std::nullopt;
  // Each value that collect_nudges yields becomes its own action on the adjuster's pane.
  for (double seconds : present::collect_nudges(nudges.clicked, suppress_click, nudges.held, repeats)) {
    actions.push_back(action::NudgeMediaOffset{only_asset, *adjuster.pane, seconds});
  }
  // Option changes are saved immediately, and every document window repaints because the options
  // are app-wide.
  if (options_changed) {
    save_app_state(state);
    mark_document_windows_for_repaint(app);
  }
  // Closing the panel with its close button resets the adjuster, so the early return for a missing
  // pane hides it from the next pass on.
  if (!open) adjuster = {};
}

}  // namespace tavio
