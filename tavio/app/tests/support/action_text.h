/*
 * Turns each Action alternative into a line made of its type name followed by its fields, trying
 * std::get_if one type after another so that the first match returns. Enum fields are spelled with
 * present::word and plain fields go through fmt. Alternatives not listed fall back to their
 * variant index, so a test still gets a distinct text for them. action_texts applies the same to a
 * list and keeps its order, so whole passes compare as string vectors.
 */
#pragma once
// Actions written as short texts, so tests compare what a pass appended and show it readably.

#include <string>
#include <vector>

#include <fmt/format.h>

#include "tavio/app/core/action.h"

namespace tavio::testing {

inline std::string action_text(const Action& action) {
  using namespace action;
  // An optional string prints as its text, or as "none" when empty, so NewWindow without a source
  // reads "NewWindow none".
  auto opt = [](const std::optional<std::string>& text) { return text ? *text : std::string("none"); };
  if (const auto* a = std::get_if<ClosePane>(&action)) return fmt::format("ClosePane {}", a->pane);
  if (const auto* a = std::get_if<SplitPane>(&action)) {
    return fmt::format("SplitPane {} {}", a->pane, present::word(a->direction));
  }
  if (const auto* a = std::get_if<NewWindow>(&action)) return fmt::format("NewWindow {}", opt(a->source));
  // The media path is added, with a leading space, only when the content is media; other kinds end
  // at the kind word.
  if (const auto* a = std::get_if<SetPaneContent>(&action)) {
    return fmt::format("SetPaneContent {} {}{}", a->pane, present::word(a->content.kind()),
                       a->content.is_media() ? " " + a->content.media() : "");
  }
  if (const auto* a = std::get_if<SwapPanes>(&action)) return fmt::format("SwapPanes {} {}", a->a, a->b);
  if (const auto* a = std::get_if<ZoomMap>(&action)) return fmt::format("ZoomMap {} {}", a->pane, a->factor);
  // These fields are concatenated rather than formatted, so an empty key leaves a trailing space,
  // as in "ToggleGroupAudible ".
  if (const auto* a = std::get_if<ToggleGroupAudible>(&action)) return "ToggleGroupAudible " + a->key;
  if (const auto* a = std::get_if<Recentre360>(&action)) return fmt::format("Recentre360 {}", a->pane);
  if (const auto* a = std::get_if<SetPaneHorizon>(&action)) {
    return fmt::format("SetPaneHorizon {} {}", a->pane, present::word(a->horizon));
  }
  if (const auto* a = std::get_if<SetShowOverlay>(&action)) return fmt::format("SetShowOverlay {} {}", a->pane, a->on);
  if (const auto* a = std::get_if<EditPaneMetrics>(&action)) {
    return fmt::format("EditPaneMetrics {} {}", a->pane, a->which);
  }
  if (const auto* a = std::get_if<SetPaneFit>(&action)) return fmt::format("SetPaneFit {} {}", a->pane, present::word(a->fit));
  if (const auto* a = std::get_if<RotateMedia>(&action)) return fmt::format("RotateMedia {} {}", a->pane, a->degrees);
  if (const auto* a = std::get_if<SetMapFollow>(&action)) return fmt::format("SetMapFollow {} {}", a->pane, a->follow);
  if (const auto* a = std::get_if<SetMapMode>(&action)) return fmt::format("SetMapMode {} {}", a->pane, present::word(a->mode));
  if (const auto* a = std::get_if<SetMapColorMode>(&action)) {
    return fmt::format("SetMapColorMode {} {}", a->pane, present::word(a->mode));
  }
  if (const auto* a = std::get_if<SetMapMetric>(&action)) {
    return fmt::format("SetMapMetric {} {}", a->pane, present::word(a->metric));
  }
  if (const auto* a = std::get_if<SetChartRaw>(&action)) return fmt::format("SetChartRaw {} {}", a->pane, a->on);
  if (const auto* a = std::get_if<SetChartAvg>(&action)) return fmt::format("SetChartAvg {} {}", a->pane, a->on);
  if (const auto* a = std::get_if<ToggleOffsetAdjuster>(&action)) return fmt::format("ToggleOffsetAdjuster {}", a->pane);
  if (const auto* a = std::get_if<OpenMediaWindow>(&action)) return "OpenMediaWindow " + opt(a->group);
  if (const auto* a = std::get_if<ExportVideo>(&action)) return "ExportVideo " + a->source;
  if (const auto* a = std::get_if<ExportAllPhotos>(&action)) return "ExportAllPhotos " + a->source;
  // Any other alternative, for example the one at index 12, reads "action #12"; adding a branch
  // above gives it a readable text.
  return fmt::format("action #{}", action.index());
}

inline std::vector<std::string> action_texts(const std::vector<Action>& actions) {
  std::vector<std::string> texts;
  for (const Action& action : actions) texts.push_back(action_text(action));
  return texts;
}

}  // namespace tavio::testing
