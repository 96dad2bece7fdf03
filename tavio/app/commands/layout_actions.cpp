/*
 * Executes layout edits on the acting window and edits to the document's list of shown boats. Each
 * layout edit asks the window's layout to change. Only when the layout reports a change does it
 * run one shared finish, which logs a breadcrumb, spreads the settings, refreshes metrics and
 * playback, and saves the window state. Boat edits change the list in place and refresh only the
 * derived metrics.
 */
#include "tavio/app/commands/layout_actions.h"

#include <algorithm>
#include <string>
#include <vector>

#include "tavio/app/core/app.h"
#include "tavio/app/core/derived_metrics.h"
#include "tavio/app/core/playback.h"
#include "tavio/app/core/window_bookkeeping.h"
#include "tavio/state/storage.h"
#include "tavio/telemetry/telemetry.h"

namespace tavio {
namespace {

// After a layout edit that changed something: the defaults reach new panes, media newly shown
// plays and media no longer shown parks, and the windows are saved with the new layout.
void finish_layout_edit(ActionContext& context, const char* message) {
  // The windows are snapshotted before the state is saved, so the written state carries the new
  // layout.
  App& app = context.app;
  telemetry::add_breadcrumb(
      "pane", "user", telemetry::BreadcrumbLevel::Info, message,
      {{"panes", base::json::JsonValue(static_cast<std::uint64_t>(context.window->layout.leaf_count()))}});
  push_settings_to_windows(app);
  refresh_derived_metrics(app);
  sync_playback_sessions(app);
  snapshot_open_windows(app);
  save_app_state(app.state);
}

// Requires an open document; the returned list is edited in place.
std::vector<std::string>& shown_boats(App& app) { return app.document->model.analysis.primary_boats; }

}  // namespace

void execute(ActionContext& context, action::SplitPane& split) {
  if (context.window->layout.split_pane(split.pane, split.direction)) finish_layout_edit(context, "split pane");
}

void execute(ActionContext& context, action::ClosePane& close) {
  if (context.window->layout.close_pane(close.pane).changed) finish_layout_edit(context, "close pane");
}

void execute(ActionContext& context, action::SetPaneContent& set) {
  if (context.window->layout.set_content(set.pane, set.content)) finish_layout_edit(context, "change pane content");
}

void execute(ActionContext& context, action::SwapPanes& swap) {
  if (context.window->layout.swap_contents(swap.a, swap.b)) finish_layout_edit(context, "swap panes");
}

void execute(ActionContext& context, action::EditPaneMetrics& edit) {
  context.window->metrics_editor =
      MetricsEditorState::opened(edit.pane, edit.which, context.app.state.settings.overlay_scale);
}

void execute(ActionContext& context, action::SetBoatSlot& set) {
  std::vector<std::string>& boats = shown_boats(context.app);
  // A slot past the end, or a slot that already holds the key, changes nothing and skips the
  // refresh.
  if (set.slot >= boats.size() || boats[set.slot] == set.key) return;
  boats[set.slot] = set.key;
  // Walks from the back so that erasing an entry keeps the indices still to visit valid. For
  // example, [A, B, C] with C set into slot 0 becomes [C, B, C] and then [C, B].
  for (std::size_t i = boats.size(); i-- > 0;) {
    if (i != set.slot && boats[i] == set.key) boats.erase(boats.begin() + static_cast<std::ptrdiff_t>(i));
  }
  refresh_derived_metrics(context.app);
}

void execute(ActionContext& context, action::AddBoat& add) {
  std::vector<std::string>& boats = shown_boats(context.app);
  if (std::find(boats.begin(), boats.end(), add.key) != boats.end()) return;
  boats.push_back(add.key);
  refresh_derived_metrics(context.app);
}

void execute(ActionContext& context, action::RemoveBoat& remove) {
  std::vector<std::string>& boats = shown_boats(context.app);
  const auto others = std::count_if(boats.begin(), boats.end(), [&](const std::string& key) { return key != remove.key; });
  // Refuses when fewer than two boats are listed, when every entry is the key, or when the key is
  // not listed (others equals the size). Removing A from [A, B] leaves [B].
  if (boats.size() < 2 || others == 0 || others == static_cast<std::ptrdiff_t>(boats.size())) return;
  std::erase(boats, remove.key);
  refresh_derived_metrics(context.app);
}

}  // namespace tavio
