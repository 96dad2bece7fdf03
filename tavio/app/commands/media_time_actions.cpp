/*
 * SetMediaTime resolves the selection, refuses it unless all its files lie in one group, and then
 * visits the requested change with TimeChangeRun. TimeChangeRun builds the matching datasource
 * edit for that group's files and applies it as one step titled "Change Media Time". Four of the
 * changes gather their targets through collect_time_edit_targets on app.document. The offset
 * change instead reads the group's per-asset offsets from the loaded document and matches them
 * against the selection. A zone change that applied also records the zone among the recent ones
 * and saves the app state.
 */
#include "tavio/app/commands/media_time_actions.h"

#include <fmt/format.h>

#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/log.h"
#include "base/time/zones.h"
#include "datasource/edit/offset_builders.h"
#include "datasource/edit/time_builders.h"
#include "datasource/loading/body_queries.h"
#include "tavio/app/core/app.h"
#include "tavio/app/commands/media_changes.h"
#include "tavio/app/commands/edit_gate.h"
#include "tavio/app/commands/media_refusals.h"
#include "tavio/app/core/media_file_lookup.h"
#include "tavio/state/storage.h"

namespace tavio {
namespace {

constexpr const char* kTitle = "Change Media Time";

// It holds the context by reference and lives only for the single std::visit call below.
struct TimeChangeRun {
  ActionContext& context;
  GroupFiles selected;

  App& app() { return context.app; }
  // Each caller passes an entry it has already checked is present.
  bool apply(std::optional<datasource::HistoryEntry> entry) {
    return apply_requested_media_edit(app(), context.window_id, kTitle, std::move(*entry));
  }
  // An empty result ends the change silently in the caller.
  std::optional<TimeEditTargets> targets() {
    return collect_time_edit_targets(app().document, selected.group, selected.files);
  }

  void operator()(const action::TimeSourceChange& change) {
    auto files = targets();
    if (!files) return;
    // Source and reading edits, like the custom time edit, are given the system time zone name.
    auto entry = datasource::edit_set_time_source(std::move(files->group), std::move(files->files), change.source,
                                                  change.reading, base::system_time_zone_name());
    if (!entry) {
      base::log("tavio",
                "time source: {}/{} was refused on mediaGroups[{}] for one of these reasons: the selection is empty, "
                "the reading is neither Start nor End, it is an End reading of an SRT or GPMF row, some asset has "
                "no {} row, that row's timeComponents is absent, null or not an object, or nothing would change",
                change.source, change.reading, selected.group, change.source);
      return;
    }
    apply(std::move(entry));
  }

  void operator()(const action::CustomTimeChange&) {
    auto files = targets();
    if (!files) return;
    auto entry = datasource::edit_set_custom_time(std::move(files->group), std::move(files->files),
                                                  base::system_time_zone_name());
    if (!entry) {
      base::log("tavio", "custom time: refused on mediaGroups[{}] (the selection is empty, or nothing would change)",
                selected.group);
      return;
    }
    apply(std::move(entry));
  }

  void operator()(const action::FileTimeChange& change) {
    auto files = targets();
    if (!files) return;
    auto entry = datasource::edit_set_file_time(std::move(files->group), std::move(files->files), change.time);
    if (!entry) {
      base::log("tavio",
                "file time: refused on mediaGroups[{}] (the selection is empty, an asset is not Custom, or nothing "
                "would change)",
                selected.group);
      return;
    }
    apply(std::move(entry));
  }

  void operator()(const action::TimeZoneChange& change) {
    auto files = targets();
    if (!files) return;
    auto entry = datasource::edit_set_time_zone(std::move(files->group), std::move(files->files), change.zone);
    if (!entry) {
      base::log("tavio",
                "time zone: {} was refused on mediaGroups[{}] (the selection is empty, the zone is empty once "
                "trimmed, or nothing would change)",
                change.zone, selected.group);
      return;
    }
    // The zone goes into the recent list, and the state is saved, only when the edit applied.
    if (!apply(std::move(entry))) return;
    app().state.push_recent_zone(change.zone);
    save_app_state(app().state);
  }

  void operator()(const action::OffsetChange& change) {
    const datasource::LoadedDocument* loaded = open_loaded_document(app());
    if (!loaded) {
      base::log("tavio", "offset: no document is open");
      return;
    }
    auto group = datasource::group_identity(*loaded, selected.group);
    if (!group) {
      base::log("tavio", "offset: the document has no mediaGroups[{}]", selected.group);
      return;
    }
    std::vector<datasource::OffsetEntry> entries;
    for (datasource::OffsetEntry& entry : datasource::group_asset_offsets(*loaded, selected.group)) {
      // An asset is kept only when the selection names it exactly once. With a selection of [2, 2,
      // 5], asset 2 counts 2 and is dropped while 5 is kept. That gives 1 entry against 3 names,
      // so the change is refused below.
      const auto named = std::count(selected.files.begin(), selected.files.end(), entry.asset.position);
      if (named == 1) entries.push_back(std::move(entry));
    }
    // The sizes match only when every selected file was found once. Selecting [1, 7] in a group
    // that has only asset 1 gives 1 entry against 2 names.
    if (entries.size() != selected.files.size()) {
      base::log("tavio", "offset: refused (mediaGroups[{}] does not have every [{}], or one of them is named twice)",
                selected.group, fmt::join(selected.files, ", "));
      return;
    }
    auto entry = datasource::edit_set_media_offset(std::move(*group), std::move(entries), change.seconds);
    if (!entry) {
      base::log("tavio",
                "offset: {} s was refused on mediaGroups[{}] (the selection is empty, {} is not finite, or every "
                "selected asset already holds it)",
                change.seconds, selected.group, change.seconds);
      return;
    }
    apply(std::move(entry));
  }
};

}  // namespace

void execute(ActionContext& context, action::SetMediaTime& change) {
  // An empty selection does nothing, with no log line or box.
  if (change.selection.empty()) return;
  auto resolved = resolve_selection(open_document_content(context.app), change.selection);
  if (const auto* error = std::get_if<GroupLookupError>(&resolved)) {
    base::log("tavio", "media time: the selection does not resolve ({})", group_lookup_error_word(*error));
    show_selection_refusal(context.app, context.window_id, kTitle, *error);
    return;
  }
  // single_group_selection yields either the group with its files, or the number of groups the
  // selection spans.
  auto one_group = single_group_selection(std::get<std::vector<MediaFilePosition>>(resolved));
  if (const auto* groups = std::get_if<std::size_t>(&one_group)) {
    base::log("tavio",
              "media time: refused — the selection names {} media groups and an interpretation edit is one group's",
              *groups);
    return;
  }
  // std::visit calls the operator() that matches the change's alternative.
  std::visit(TimeChangeRun{context, std::get<GroupFiles>(std::move(one_group))}, change.change);
}

}  // namespace tavio
