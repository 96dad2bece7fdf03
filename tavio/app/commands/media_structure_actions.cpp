/*
 * Each executor first resolves a media window's reference (a selection of files or one group)
 * against the open document's content. When that fails, it writes a log line and shows a refusal
 * box. Removing and deleting ask a yes/no question and then resolve again, since the modal
 * question lets the document change in the meantime. The executors then read addresses and whole
 * records from the loaded document and hand them to a datasource builder. The builder yields a
 * HistoryEntry, which apply_requested_media_edit applies as one undoable step. After a successful
 * move or add, a follow-up is queued on app.media_window_follow_ups so that the asking media
 * window can show the result.
 */
#include "tavio/app/commands/media_structure_actions.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/log.h"
#include "datasource/edit/new_records.h"
#include "datasource/edit/resolve.h"
#include "datasource/edit/structure_builders.h"
#include "datasource/loading/body_queries.h"
#include "tavio/app/core/app.h"
#include "tavio/app/commands/edit_gate.h"
#include "tavio/app/commands/media_refusals.h"
#include "tavio/app/core/media_file_lookup.h"
#include "tavio/app/commands/media_confirmations.h"
#include "tavio/app/core/window_bookkeeping.h"
#include "tavio/platform/message_boxes.h"

namespace tavio {
namespace {

// These titles serve as the confirmation question's title and as the title of every refusal box
// the command shows.
constexpr const char* kRemoveMediaTitle = "Remove Media";
constexpr const char* kMoveMediaTitle = "Move Media";
constexpr const char* kDeleteGroupTitle = "Delete Media Group";
constexpr const char* kAddGroupTitle = "Add Media Group";
constexpr const char* kRenameGroupTitle = "Rename Media Group";

// The selection's files, or none after the log line ("{word}: {what} ({reason})") and the box.
std::optional<std::vector<MediaFilePosition>> resolve_or_refuse(ActionContext& context, const MediaSelection& selection,
                                                                const char* word, const char* title) {
  // resolve_selection yields a variant: either a GroupLookupError or the resolved (group, file)
  // positions.
  auto resolved = resolve_selection(open_document_content(context.app), selection);
  if (const auto* error = std::get_if<GroupLookupError>(&resolved)) {
    base::log("tavio", "{}: the selection does not resolve ({})", word, group_lookup_error_word(*error));
    show_selection_refusal(context.app, context.window_id, title, *error);
    return std::nullopt;
  }
  return std::get<std::vector<MediaFilePosition>>(std::move(resolved));
}

// `line` is the whole log message; only the error word is appended to it in parentheses.
std::optional<ResolvedGroup> resolve_group_or_refuse(ActionContext& context, const GroupReference& group,
                                                     std::string_view line, const char* title) {
  auto resolved = resolve_media_group(open_document_content(context.app), group);
  if (const auto* error = std::get_if<GroupLookupError>(&resolved)) {
    base::log("tavio", "{} ({})", line, group_lookup_error_word(*error));
    show_group_refusal(context.app, context.window_id, title, *error);
    return std::nullopt;
  }
  return std::get<ResolvedGroup>(std::move(resolved));
}

// The addresses of the files, or none when the document is absent or lacks one of them.
std::optional<std::vector<datasource::AssetAddress>> file_addresses(const datasource::LoadedDocument* loaded,
                                                                    const std::vector<MediaFilePosition>& files) {
  // A single missing address discards the whole list, so callers never get back a partial one.
  if (!loaded) return std::nullopt;
  std::vector<datasource::AssetAddress> addresses;
  for (const MediaFilePosition& file : files) {
    auto address = datasource::asset_address_at(*loaded, file.group, file.file);
    if (!address) return std::nullopt;
    addresses.push_back(std::move(*address));
  }
  return addresses;
}

bool ask(ActionContext& context, const char* title, std::string question, const char* yes) {
  App& app = context.app;
  // The question's buttons are the caller's verb and Cancel; the result of ask_yes_no is returned
  // as it is.
  return platform::ask_yes_no(*app.dialogs, dialog_parent_window(app, context.window_id), title, std::move(question),
                              {yes, "Cancel"});
}

}  // namespace

void execute(ActionContext& context, action::RemoveMedia& remove) {
  // An empty selection does nothing: it writes no log line and shows no box.
  if (remove.selection.empty()) return;
  const auto asked = resolve_or_refuse(context, remove.selection, "remove media", kRemoveMediaTitle);
  if (!asked) return;
  // The count in the question comes from the first resolution; the step itself uses the second
  // resolution below, which may name other files.
  if (!ask(context, kRemoveMediaTitle, remove_media_confirmation(asked->size()), "Remove")) return;
  // The question was modal: another window, an undo or a reload may have changed the document.
  App& app = context.app;
  auto resolved = resolve_selection(open_document_content(app), remove.selection);
  if (const auto* error = std::get_if<GroupLookupError>(&resolved)) {
    base::log("tavio", "remove media: the selection changed under the confirmation");
    show_selection_refusal(app, context.window_id, kRemoveMediaTitle, *error);
    return;
  }
  const auto& files = std::get<std::vector<MediaFilePosition>>(resolved);
  const datasource::LoadedDocument* loaded = open_loaded_document(app);
  // The removed files' records go into the step, so that Undo puts them back as they were.
  std::vector<datasource::AssetRemoval> removals;
  const auto addresses = file_addresses(loaded, files);
  // The loop stops at the first file whose record cannot be read. The size check below then
  // refuses. For example, with three files where the second has no value, removals holds 1 entry,
  // not 3.
  for (std::size_t i = 0; addresses && i < files.size(); ++i) {
    auto value = datasource::asset_value(*loaded, files[i].group, files[i].file);
    if (!value) break;
    removals.push_back({(*addresses)[i], std::move(*value)});
  }
  // These refusals, and the builder's below, are only logged; no box is shown.
  if (!addresses || removals.size() != files.size()) {
    base::log("tavio", "remove media: refused (no document is open, or the document does not have every {})",
              media_positions_text(files));
    return;
  }
  auto entry = datasource::edit_remove_media(std::move(removals));
  if (!entry) {
    base::log("tavio", "remove media: refused (nothing to remove, or an asset is not a JSON object)");
    return;
  }
  // The result is not needed here, because a refusal's box is shown inside
  // apply_requested_media_edit.
  apply_requested_media_edit(app, context.window_id, kRemoveMediaTitle, std::move(*entry));
}

// Moving asks nothing, so the selection is resolved only once.
void execute(ActionContext& context, action::MoveMedia& move) {
  if (move.selection.empty()) return;
  const auto files = resolve_or_refuse(context, move.selection, "move media", kMoveMediaTitle);
  if (!files) return;
  App& app = context.app;
  const datasource::LoadedDocument* loaded = open_loaded_document(app);
  std::optional<datasource::MoveDestination> destination;
  if (const auto* existing = std::get_if<action::MoveDestinationExisting>(&move.destination)) {
    const auto group = resolve_group_or_refuse(context, existing->group,
                                               "move media: the destination group does not resolve", kMoveMediaTitle);
    if (!group) return;
    // If either the group's identity or its count is missing, destination stays empty and the
    // refusal below follows.
    auto address = loaded ? datasource::group_identity(*loaded, group->index) : std::nullopt;
    const auto count = loaded ? datasource::group_asset_count(*loaded, group->index) : std::nullopt;
    // The moved files go after the group's own.
    if (address && count) destination = datasource::ExistingGroupDestination{std::move(*address), *count};
  } else if (loaded) {
    const auto& fresh = std::get<action::MoveDestinationNewGroup>(move.destination);
    // The new group's record gets a freshly made key and the asked-for name. It is placed at the
    // current group count, so with 4 groups it becomes index 4, the last.
    destination = datasource::NewGroupDestination{
        datasource::new_media_group_value(datasource::new_media_group_key(), fresh.name),
        datasource::media_group_count(*loaded)};
  }
  if (!destination) {
    base::log("tavio", "move media: refused (no document is open)");
    return;
  }
  auto addresses = file_addresses(loaded, *files);
  if (!addresses) {
    base::log("tavio", "move media: refused (no document is open, or the document does not have every {})",
              media_positions_text(*files));
    return;
  }
  auto entry = datasource::edit_move_media(std::move(*addresses), std::move(*destination));
  if (!entry) {
    base::log("tavio",
              "move media: refused (nothing to move, an asset is already in the destination, or the new group's "
              "record carries no key)");
    return;
  }
  if (!apply_requested_media_edit(app, context.window_id, kMoveMediaTitle, std::move(*entry))) return;
  // The follow-up carries the window's original destination and selection references, not the
  // resolved positions, and is queued only after the edit applied.
  app.media_window_follow_ups.push_back(FollowMovedMedia{context.window_id, move.destination, move.selection});
}

void execute(ActionContext& context, action::RemoveMediaGroup& remove) {
  const auto asked = resolve_group_or_refuse(context, remove.group, "remove media group: the group does not resolve",
                                             kDeleteGroupTitle);
  if (!asked) return;
  if (!ask(context, kDeleteGroupTitle, remove_group_confirmation(asked->label, asked->assets), "Delete")) return;
  App& app = context.app;
  auto resolved = resolve_media_group(open_document_content(app), remove.group);
  if (const auto* error = std::get_if<GroupLookupError>(&resolved)) {
    base::log("tavio", "remove media group: the group changed under the confirmation");
    show_group_refusal(app, context.window_id, kDeleteGroupTitle, *error);
    return;
  }
  // The index comes from the second resolution, since the group may have moved while the question
  // was open.
  const std::size_t g = std::get<ResolvedGroup>(resolved).index;
  const datasource::LoadedDocument* loaded = open_loaded_document(app);
  // The whole record goes into the step, so that Undo puts the group back with its media.
  auto address = loaded ? datasource::group_identity(*loaded, g) : std::nullopt;
  auto value = loaded ? datasource::media_group_value(*loaded, g) : std::nullopt;
  if (!address || !value) {
    base::log("tavio", "remove media group: refused (no document is open, or the document has no mediaGroups[{}])", g);
    return;
  }
  auto entry = datasource::edit_remove_media_group(std::move(*address), std::move(*value));
  if (!entry) {
    base::log("tavio", "remove media group: refused (the group is not a JSON object)");
    return;
  }
  apply_requested_media_edit(app, context.window_id, kDeleteGroupTitle, std::move(*entry));
}

// Adding resolves nothing and asks nothing; it needs only an open document.
void execute(ActionContext& context, action::AddMediaGroup& add) {
  App& app = context.app;
  const datasource::LoadedDocument* loaded = open_loaded_document(app);
  if (!loaded) {
    base::log("tavio", "add media group: the document is not available");
    return;
  }
  // The new group goes last.
  auto entry = datasource::edit_add_media_group(
      datasource::media_group_count(*loaded),
      datasource::new_media_group_value(datasource::new_media_group_key(), add.name));
  if (!entry) {
    base::log("tavio",
              "add media group: refused (the new record is not a JSON object, carries no key, or carries an empty "
              "one — `new_group_value` writes none of the three, so this is unreachable)");
    return;
  }
  // A refused edit queues no follow-up.
  if (!apply_requested_media_edit(app, context.window_id, kAddGroupTitle, std::move(*entry))) return;
  // The media window that asked shows the new, empty group, so that the user goes on to name it.
  if (context.window_id) app.media_window_follow_ups.push_back(ShowNewGroup{*context.window_id});
}

void execute(ActionContext& context, action::RenameMediaGroup& rename) {
  const auto group = resolve_group_or_refuse(context, rename.group, "rename media group: the group does not resolve",
                                             kRenameGroupTitle);
  if (!group) return;
  App& app = context.app;
  const datasource::LoadedDocument* loaded = open_loaded_document(app);
  auto address = loaded ? datasource::group_identity(*loaded, group->index) : std::nullopt;
  if (!address) {
    base::log("tavio", "rename media group: refused (no document is open, or the document has no mediaGroups[{}])",
              group->index);
    return;
  }
  // The group's current name goes to the builder with the new one; going by the log below, the
  // builder refuses an empty name or one the group already has.
  auto entry = datasource::edit_rename_media_group(std::move(*address),
                                                   datasource::current_group_name(*loaded, group->index), rename.name);
  if (!entry) {
    base::log("tavio", "rename media group: refused (the name is empty, or the group already has it)");
    return;
  }
  apply_requested_media_edit(app, context.window_id, kRenameGroupTitle, std::move(*entry));
}

}  // namespace tavio
