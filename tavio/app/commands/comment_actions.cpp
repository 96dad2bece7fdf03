/*
 * Runs the three comment actions against the open document. Adding and deleting first locate the
 * boat, and for deletion the annotation, in the document's current content, since the action may
 * have been queued before a reload or another edit. gate_edit then decides whether the document
 * may be edited; the entry is built, applied and pushed onto the history by record_comment_edit,
 * and the timeline comments and edit state are refreshed. Every refusal is logged; a missing
 * target or a refused gate is also shown in a message box.
 */
#include "tavio/app/commands/comment_actions.h"

#include <optional>
#include <string_view>

#include "base/log.h"
#include "datasource/edit/new_records.h"
#include "datasource/edit/structure_builders.h"
#include "datasource/loading/body_queries.h"
#include "present/comment_preview.h"
#include "present/comments/comment_draft.h"
#include "tavio/app/core/app.h"
#include "tavio/app/commands/comment_lookup.h"
#include "tavio/app/commands/edit_gate.h"
#include "tavio/app/commands/edit_refresh.h"
#include "tavio/app/core/window_bookkeeping.h"
#include "tavio/platform/message_boxes.h"
#include "tavio/telemetry/telemetry.h"

namespace tavio {
namespace {

constexpr const char* kAddTitle = "Add Comment";
constexpr const char* kDeleteTitle = "Delete Comment";
constexpr const char* kCommentGone =
    "That comment is not in the document any more. It may have been deleted or undone in another window.";

// Applies a comment entry and records it; false (logged) when the edit does not apply.
bool record_comment_edit(App& app, datasource::LoadedDocument& document, datasource::HistoryEntry entry,
                         std::string_view word) {
  // The entry is applied through its redo half; only an entry that applied goes into the history,
  // so a failed edit leaves nothing to undo.
  if (auto applied = datasource::apply_document_edit(document, entry.redo); !applied) {
    base::log("tavio", "{} failed: {}", word, applied.error());
    return false;
  }
  app.document->history.push(std::move(entry));
  // Timeline comments are rebuilt at the current playhead time right after the change.
  refresh_timeline_comments(app, app.document->clock.now());
  return true;
}

// A comment's positions in the current content: its boat's index in boats and its index in that
// boat's annotations.
struct FoundComment {
  std::size_t boat = 0;
  std::size_t annotation = 0;
};

// Where the delete request's comment is now; logs and shows the box when it is not there.
std::optional<FoundComment> find_comment(App& app, const ActionContext& context, const action::DeleteComment& remove) {
  // Callers check open_document_content first, so there is a document to dereference.
  const datasource::Document& document = *open_document_content(app);
  const auto boat = find_comment_boat(document, remove.boat, remove.boat_index);
  std::optional<std::size_t> annotation;
  if (!boat) {
    base::log("tavio", "delete comment: boats[{}] is no longer {}", remove.boat_index, remove.boat);
  } else {
    // The recorded index is tried first with the boat key, the comment's key, time and text.
    annotation = find_comment_annotation(document.boats[*boat], {remove.boat, remove.key, remove.time, remove.text},
                                         remove.index);
    if (!annotation) {
      base::log("tavio", "delete comment: boats[{}].annotations[{}] is no longer the comment it named", *boat,
                remove.index);
    }
  }
  // A vanished boat and a vanished annotation are logged apart but end in the same box.
  if (!annotation) {
    platform::show_error_box(*app.dialogs, dialog_parent_window(app, context.window_id), kDeleteTitle, kCommentGone);
    return std::nullopt;
  }
  return FoundComment{*boat, *annotation};
}

}  // namespace

void execute(ActionContext& context, action::AddComment& add) {
  App& app = context.app;
  std::optional<std::size_t> boat;
  if (const datasource::Document* document = open_document_content(app)) {
    // Boats are matched by key alone, the first match winning.
    for (std::size_t b = 0; b < document->boats.size() && !boat; ++b) {
      if (document->boats[b].key == add.boat) boat = b;
    }
  }
  if (!boat) {
    base::log("tavio", "add comment: the document no longer carries boat {}", add.boat);
    platform::show_error_box(*app.dialogs, dialog_parent_window(app, context.window_id), kAddTitle,
                             "That comment could not be added. The document was reloaded while it was being "
                             "written, and the boat it was written for is not in it any more.");
    return;
  }
  const EditAccess access = gate_edit(app, "add comment");
  // The boat is looked up before the gate, so a vanished boat shows its own message rather than
  // the edit refusal.
  if (!access.document) {
    // The typed text is not lost: the form opens again with it, unless another one is open.
    if (context.window && !context.window->comment_draft) {
      context.window->comment_draft =
          present::CommentDraft::with_text(app.document->model.timeline, add.time, add.text);
      context.window->needs_repaint = true;
    }
    show_edit_refusal(app, context.window_id, kAddTitle, *access.refusal);
    return;
  }
  // A fresh annotation key is drawn for each add; the builder gives none for empty text or a body
  // that is not a list.
  auto entry = datasource::edit_add_comment(*boat, datasource::current_annotations(*access.document, *boat),
                                            datasource::new_annotation_key(), add.time, add.text);
  // A refused entry is only logged: no box is shown and the form is not reopened.
  if (!entry) {
    base::log("tavio", "add comment: refused (empty text, or a body that is not a list)");
    return;
  }
  if (!record_comment_edit(app, *access.document, std::move(*entry), "add comment")) return;
  telemetry::add_breadcrumb("document", "user", telemetry::BreadcrumbLevel::Info, "add-comment",
                            {{"at", base::json::JsonValue(add.time)}});
  refresh_after_edit(app);
}

void execute(ActionContext& context, action::BeginComment& begin) {
  App& app = context.app;
  // Without a document or a window behind the action there is no form to open.
  if (!app.document || !context.window) return;
  DocumentWindow& window = *context.window;
  // A form already open keeps what the user typed into it.
  if (!window.comment_draft) {
    window.comment_draft =
        present::CommentDraft::at_time(app.document->model.timeline, begin.time.value_or(app.document->clock.now()));
  }
  window.needs_repaint = true;
}

void execute(ActionContext& context, action::DeleteComment& remove) {
  App& app = context.app;
  if (!open_document_content(app)) {
    base::log("tavio", "delete comment: no document");
    return;
  }
  // This first lookup only decides whether to ask; its positions are not kept.
  if (!find_comment(app, context, remove)) return;
  const std::string question = delete_comment_question(app.document->model.timeline.format_clock_hms(remove.time),
                                                       present::comment_preview_text(remove.text));
  if (!platform::ask_yes_no(*app.dialogs, dialog_parent_window(app, context.window_id), kDeleteTitle, question,
                            {"Delete", "Cancel"})) {
    return;
  }
  // The question was modal but the document may have been reloaded, closed or edited
  // meanwhile: the comment is looked up again rather than deleting by stale positions.
  if (!open_document_content(app)) return;
  const std::optional<FoundComment> found = find_comment(app, context, remove);
  if (!found) return;
  const EditAccess access = gate_edit(app, "delete comment");
  if (!access.document) {
    show_edit_refusal(app, context.window_id, kDeleteTitle, *access.refusal);
    return;
  }
  // The positions come from the second lookup, which may differ from remove.index when the
  // annotations have moved.
  auto entry = datasource::edit_delete_comment(
      found->boat, datasource::current_annotations(*access.document, found->boat), found->annotation);
  if (!entry) {
    base::log("tavio", "delete comment: refused (no such index, or a body that is not a list)");
    return;
  }
  if (!record_comment_edit(app, *access.document, std::move(*entry), "delete comment")) return;
  // The breadcrumb records positions and time but not the comment's text.
  telemetry::add_breadcrumb("document", "user", telemetry::BreadcrumbLevel::Info, "delete-comment",
                            {{"boat", base::json::JsonValue(static_cast<std::uint64_t>(found->boat))},
                             {"index", base::json::JsonValue(static_cast<std::uint64_t>(found->annotation))},
                             {"at", base::json::JsonValue(remove.time)}});
  refresh_after_edit(app);
}

}  // namespace tavio
