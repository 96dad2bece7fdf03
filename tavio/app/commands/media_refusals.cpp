/*
 * Turns a GroupLookupError into the text of an error box and shows that box over the window's
 * dialog parent, titled as the command. It also applies an edit the user asked for and reports in
 * the same kind of box when a pending reload or an export refuses it.
 */
#include "tavio/app/commands/media_refusals.h"

#include <string>

#include "tavio/app/core/app.h"
#include "tavio/app/commands/edit_gate.h"
#include "tavio/app/commands/media_edits.h"
#include "tavio/app/core/window_bookkeeping.h"
#include "tavio/platform/message_boxes.h"

namespace tavio {

std::string_view selection_refusal_text(GroupLookupError error) {
  if (error == GroupLookupError::Missing) {
    return "Some of that media is not in the document any more. It may have been removed or undone in another "
           "window.";
  }
  // Every error other than Missing gets this text, which tells of two files that share a name and
  // carry no identifier.
  return "Some of that media cannot be told apart from other media in the same group: two files share a name and "
         "neither carries an identifier.\n\nNothing was removed.";
}

std::string_view group_refusal_text(GroupLookupError error) {
  if (error == GroupLookupError::Missing) {
    return "That media group is not in the document any more. It may have been deleted or undone in another window.";
  }
  // As with files, every error other than Missing gets the text about two groups that share a
  // name.
  return "That media group cannot be told apart from another group: two groups share a name and neither carries a "
         "key.\n\nNothing was changed.";
}

void show_selection_refusal(App& app, std::optional<platform::WindowId> window, std::string_view title,
                            GroupLookupError error) {
  platform::show_error_box(*app.dialogs, dialog_parent_window(app, window), std::string(title),
                           std::string(selection_refusal_text(error)));
}

void show_group_refusal(App& app, std::optional<platform::WindowId> window, std::string_view title,
                        GroupLookupError error) {
  platform::show_error_box(*app.dialogs, dialog_parent_window(app, window), std::string(title),
                           std::string(group_refusal_text(error)));
}

bool apply_requested_media_edit(App& app, std::optional<platform::WindowId> window, std::string_view title,
                                datasource::HistoryEntry entry) {
  // Only the Reloading and InUse outcomes show a box here; any other kind shows nothing and leaves
  // only the outcome's bool as the result.
  const MediaEditOutcome outcome = apply_media_edit(app, std::move(entry));
  switch (outcome.kind) {
    case MediaEditOutcome::Kind::Reloading: show_edit_refusal(app, window, title, EditRefusal::Reloading); break;
    case MediaEditOutcome::Kind::InUse: show_edit_refusal(app, window, title, EditRefusal::InUse); break;
    default: break;
  }
  // The outcome's own bool conversion decides the result, so callers go on (for example, to push
  // follow-ups) only when this is true.
  return static_cast<bool>(outcome);
}

}  // namespace tavio
