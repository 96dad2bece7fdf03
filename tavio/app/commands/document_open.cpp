#include "tavio/app/commands/document_open.h"

#include <fmt/format.h>

#include <exception>
#include <memory>
#include <utility>

#include "base/log.h"
#include "tavio/app/core/app.h"
#include "tavio/app/commands/document_save.h"
#include "tavio/app/commands/relink_search.h"
#include "tavio/app/core/menu_sync.h"
#include "tavio/app/core/window_bookkeeping.h"
#include "tavio/app/core/window_placement.h"
#include "tavio/platform/message_boxes.h"

namespace tavio {
namespace {

base::Result<std::unique_ptr<present::PresentationModel>> build_model(const std::filesystem::path& path,
                                                                      const datasource::RelinkMap& relinks) {
  auto model = present::load_presentation_model(path, relinks);
  if (!model) return std::move(model).take_error();
  return std::make_unique<present::PresentationModel>(std::move(*model));
}

// The watch follows the document being loaded. A reload whose file cannot be stamped right now
// keeps comparing with the versions known so far until its loader's stamp arrives; a reload
// whose folder cannot be watched keeps the watch it had.
void rearm_document_watch(App& app, const std::filesystem::path& path, bool reload) {
  std::optional<DocumentWatch> fresh = start_document_watch(path);
  if (!fresh) {
    if (!reload) app.document_watch.reset();
    return;
  }
  if (reload && !fresh->recorded_stamp && app.document_watch) carry_stamps_over_reload(*fresh, *app.document_watch);
  app.document_watch = std::move(fresh);
}

}  // namespace

void document_loader_thread(LoadRequest request) {
  // A failure anywhere drops the request, and with it the reply's sending end: the receiver
  // then sees the load end without a reply.
  try {
    LoadReply reply;
    reply.generation = request.generation;
    reply.stamp = file_stamp_of(request.path);
    reply.result = build_model(request.path, request.relinks);
    if (reply.result.ok() && !(*reply.result)->unresolved.empty() && !request.relinks.search_roots.empty()) {
      if (search_missing_media(request.relinks, (*reply.result)->unresolved) > 0) {
        reply.relinks = request.relinks;
        // A second build that fails leaves the first model standing.
        if (auto again = build_model(request.path, request.relinks); again.ok()) reply.result = std::move(again);
      }
    }
    request.reply.send(std::move(reply));
  } catch (const std::exception& e) {
    base::log("tavio", "document loader failed: {}", e.what());
  } catch (...) {
    base::log("tavio", "document loader failed");
  }
}

void open_document(App& app, std::filesystem::path path, bool reload) {
  if (app.windows.empty()) return;
  const std::uint64_t generation = ++app.load_generation;
  if (!reload) {
    app.document.reset();
    app.unresolved_media.clear();
    refresh_save_items(app);
    refresh_undo_redo_labels(app);
  }
  rearm_document_watch(app, path, reload);

  auto channel = base::make_channel<LoadReply>(1);
  // Shared, as a thread's body is copied. When no thread can be made, the request, and with it
  // the reply's only sending end, is dropped: the next turn reports this load as one that ended
  // without a reply.
  auto request =
      std::make_shared<LoadRequest>(LoadRequest{std::move(channel.sender), app.state.relinks, path, generation});
  app.document_loaders->start([request] { document_loader_thread(std::move(*request)); });

  set_window_titles(app, document_display_name(path.string(), ""));
  app.loader = PendingLoad{std::move(channel.receiver), std::move(path), reload};
  request_repaint_all(app);
}

bool confirm_unsaved_changes(App& app, std::string_view question) {
  if (!app.document || !app.document->is_edited()) return true;
  const std::string text = fmt::format(
      "\u201c{}\u201d has changes that have not been saved. Your changes will be lost if you do not save them.",
      document_display_name(app.document->path.string(), app.document->model.title));
  switch (platform::ask_yes_no_cancel(*app.dialogs, dialog_parent_window(app), std::string(question), text)) {
    case platform::YesNoCancel::Yes:
      // A cancelled save dialog or a failed save stops the caller: nothing is lost.
      return save_document(app, false);
    case platform::YesNoCancel::No:
      return true;
    case platform::YesNoCancel::Cancel:
      break;
  }
  return false;
}

}  // namespace tavio
