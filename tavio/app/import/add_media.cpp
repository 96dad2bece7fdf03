/*
 * Runs the Add Media command. The action's source becomes paths, from the file picker, the folder
 * picker or the dropped files as given. A datasource media scan is then started for those paths
 * and stored in app.media_scan, where the event loop polls it through ImportScan. Each refusal
 * before that point either shows an "Add Media" error box or returns without a message.
 */
#include "tavio/app/import/add_media.h"

#include "base/time/zones.h"
#include "datasource/import/media_scan.h"
#include "tavio/app/core/app.h"
#include "tavio/app/commands/edit_gate.h"
#include "tavio/app/commands/media_refusals.h"
#include "tavio/app/import/media_pickers.h"
#include "tavio/app/core/media_group_lookup.h"
#include "tavio/app/core/window_bookkeeping.h"
#include "tavio/platform/message_boxes.h"

namespace tavio {
namespace {

constexpr const char* kTitle = "Add Media";

std::vector<std::filesystem::path> chosen_paths(App& app, std::optional<platform::WindowId> window,
                                                const action::AddMediaSource& source) {
  const platform::OsWindow* owner = dialog_parent_window(app, window);
  // A cancelled picker yields no paths, which ends the command quietly further down.
  if (std::holds_alternative<action::PickFiles>(source)) return pick_media_files(*app.dialogs, owner);
  if (std::holds_alternative<action::PickFolder>(source)) {
    std::optional<std::filesystem::path> folder = pick_folder(*app.dialogs, owner);
    if (!folder) return {};
    return {std::move(*folder)};
  }
  // Any other source is GivenFiles, whose paths are used unchanged.
  return std::get<action::GivenFiles>(source).paths;
}

}  // namespace

void start_add_media(App& app, std::optional<platform::WindowId> window, const action::AddMedia& add,
                     const MediaWindowOpen& is_media_window, const datasource::ScanServices& services) {
  // One import at a time; the media windows say so on their own buttons.
  if (app.media_scan) return;
  // The zone is read before any picker opens, so a missing zone is reported without first asking
  // for files.
  const std::optional<std::string> zone = base::system_time_zone_name();
  if (!zone) {
    platform::show_error_box(*app.dialogs, dialog_parent_window(app, window), kTitle,
                             "This computer does not report a time zone, so imported media could not be placed on "
                             "the timeline correctly. Set the time zone in System Settings and try again.");
    return;
  }
  const datasource::LoadedDocument* loaded = open_loaded_document(app);
  if (!loaded || !std::holds_alternative<ResolvedGroup>(resolve_media_group(&loaded->document, add.group))) {
    show_group_refusal(app, window, kTitle, GroupLookupError::Missing);
    return;
  }
  const bool load_gpmf = datasource::load_gpmf_preference(loaded->body);
  std::vector<std::filesystem::path> paths = chosen_paths(app, window, add.source);
  // The window is tested only after the picker returns. No scan is started when there is no
  // window, when the window is not an open media window, or when the pick was empty.
  if (!window || paths.empty() || !is_media_window(*window)) return;

  auto started = datasource::start_media_scan(
      datasource::ImportRequest::into_job(std::move(paths), *zone, load_gpmf, services));
  if (!started) {
    platform::show_error_box(*app.dialogs, dialog_parent_window(app, window), kTitle, started.error());
    return;
  }
  // The lambda captures app by reference. It reports the document as shared when a document is
  // open and its analysis gives no mutable document, and ImportScan holds finished results back
  // while it says so.
  app.media_scan = std::make_unique<ImportScan>(
      std::move(*started), *zone, add.group, *window, app.load_generation, is_media_window,
      [&app] { return app.document && app.document->model.analysis.document_mut() == nullptr; });
  request_repaint_all(app);
}

bool is_open_media_window(const App& app, platform::WindowId window) { return is_media_window(app, window); }

void execute(ActionContext& context, action::AddMedia& add) {
  App& app = context.app;
  start_add_media(app, context.window_id, add,
                  [&app](platform::WindowId window) { return is_open_media_window(app, window); });
}

}  // namespace tavio
