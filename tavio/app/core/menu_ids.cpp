/*
 * Maps menu item ids to actions. Fixed ids are looked up in a table built once. After that, three
 * prefixes are parsed: "recent." takes an index into the recent list, while "pb.rate." and
 * "view.overlay." look their rest up among PLAYBACK_RATES or OVERLAY_SCALES by exact text.
 */
#include "tavio/app/core/menu_ids.h"

#include <map>
#include <string>

#include "base/number_text.h"

namespace tavio {
namespace {

// The ids that stand for one fixed action.
const std::map<std::string_view, Action>& fixed_actions() {
  // This function-local static is built on the first call and then shared; its string_view keys
  // point at literals, which last for the whole program.
  static const std::map<std::string_view, Action> table{
      {"file.open", action::OpenDocument{}},
      {"file.save", action::Save{}},
      {"file.save_as", action::SaveAs{}},
      {"app.quit", action::Quit{}},
      {"window.new_window", action::NewWindow{}},
      {"pb.playpause", action::TogglePlayPause{}},
      {"pb.stepback", action::SeekBy{-1.0}},
      {"pb.stepfwd", action::SeekBy{1.0}},
      {"pb.skipback", action::SeekBy{-10.0}},
      {"pb.skipfwd", action::SeekBy{10.0}},
      {"view.overlay.auto", action::SetOverlayScale{present::OverlayScale::automatic()}},
      {"app.settings", action::OpenSettings{}},
      {"view.reset_overlays", action::ResetOverlayPositions{}},
      {"view.timeline.full", action::SetTimelineVisibility{TimelineVisibility::Full}},
      {"view.timeline.collapsed", action::SetTimelineVisibility{TimelineVisibility::Collapsed}},
      {"view.timeline.hidden", action::SetTimelineVisibility{TimelineVisibility::Hidden}},
      {"view.fullscreen", action::ToggleFullscreen{}},
      {"window.minimize", action::MinimizeWindow{}},
      {"edit.media", action::OpenMediaWindow{}},
      {"edit.add_comment", action::BeginComment{}},
      {"edit.undo", action::Undo{}},
      {"edit.redo", action::Redo{}},
      {"help.about", action::ShowAbout{}},
      {"help.updates", action::CheckForUpdates{}},
  };
  return table;
}

// The rest of `id` after `prefix`, when it starts with it.
std::optional<std::string_view> after(std::string_view id, std::string_view prefix) {
  // E.g. "recent.2" with the prefix "recent." gives "2"; an id equal to the prefix gives an empty
  // rest.
  if (!id.starts_with(prefix)) return std::nullopt;
  return id.substr(prefix.size());
}

template <std::size_t N>
const NumberText* number_named(const std::array<NumberText, N>& numbers, std::string_view text) {
  for (const NumberText& number : numbers) {
    // Matching is by text, not by value, so "1.0" does not find the entry written "1".
    if (number.text == text) return &number;
  }
  return nullptr;
}

}  // namespace

std::optional<Action> action_for_menu_id(std::string_view id, const std::vector<std::string>& recent) {
  // Fixed ids are tried first, so "view.overlay.auto" resolves to the automatic scale before the
  // "view.overlay." prefix is ever tried.
  if (auto found = fixed_actions().find(id); found != fixed_actions().end()) return found->second;
  if (auto rest = after(id, "recent.")) {
    const std::optional<std::uint64_t> n = base::read_unsigned_decimal(*rest);
    // A rest that does not read as a number, or an index past the list's end, gives no action;
    // e.g. "recent.3" with three entries is out of range.
    if (!n || *n >= recent.size()) return std::nullopt;
    return action::OpenPath{recent[*n]};
  }
  if (auto rest = after(id, "pb.rate.")) {
    if (const NumberText* rate = number_named(PLAYBACK_RATES, *rest)) return action::SetPlaybackRate{rate->value};
    return std::nullopt;
  }
  // An overlay id whose rest is not in OVERLAY_SCALES falls through to the final nullopt.
  if (auto rest = after(id, "view.overlay.")) {
    if (const NumberText* scale = number_named(OVERLAY_SCALES, *rest)) {
      return action::SetOverlayScale{present::OverlayScale::fixed(static_cast<float>(scale->value))};
    }
  }
  return std::nullopt;
}

}  // namespace tavio
