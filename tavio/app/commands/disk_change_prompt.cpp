#include "tavio/app/commands/disk_change_prompt.h"

#include <fmt/format.h>

#include <string>
#include <utility>

#include "base/log.h"
#include "base/utf8.h"
#include "tavio/app/core/app.h"
#include "tavio/app/commands/document_open.h"
#include "tavio/app/core/window_bookkeeping.h"
#include "tavio/platform/message_boxes.h"
#include "tavio/telemetry/telemetry.h"

namespace tavio {
namespace {

// The file's name as text, or the whole path when it has no file name.
std::string watched_file_name(const std::filesystem::path& path) {
  const std::string name = path.filename().string();
  return base::utf8_lossy(name.empty() ? path.string() : name);
}

// Keep: a fresh watch takes over, so that changes made while the question was open are seen.
void keep_version(App& app, const std::filesystem::path& path, const FileStamp& kept, platform::Instant now) {
  if (std::optional<DocumentWatch> fresh = start_document_watch(path)) {
    carry_kept_version(*fresh, *app.document_watch, kept, now);
    app.document_watch = std::move(fresh);
  } else {
    app.document_watch->kept_stamp = kept;
  }
  request_repaint_all(app);
}

}  // namespace

platform::MessageAnswer ask_to_reload(App& app, const std::filesystem::path& path) {
  const std::string name = watched_file_name(path);
  telemetry::add_breadcrumb("document", "default", telemetry::BreadcrumbLevel::Info,
                            fmt::format("{} changed on disk; asking whether to reload", name));
  base::log("tavio", "{} changed on disk", name);
  const char* suffix = app.document && app.document->is_edited() ? " Your unsaved changes will be lost." : "";
  // Escape answers neither: Keep lets a later save replace that version unasked, so only its
  // button keeps it.
  return platform::ask_yes_no_answer(
      *app.dialogs, dialog_parent_window(app), "The document changed on disk",
      fmt::format("“{}” was changed by another application. Reload it now?{}", name, suffix), {"Reload", "Keep"});
}

void service_document_watch(App& app, const std::function<platform::Instant()>& now) {
  if (!app.document_watch) return;
  DocumentWatch& watch = *app.document_watch;
  const platform::Instant arrived = now();
  if (!take_watch_events(watch, arrived)) {
    app.document_watch.reset();
    return;
  }
  if (!burst_settled(watch, arrived)) return;
  const std::optional<FileStamp> version = settle_burst(watch);
  if (!version) return;
  // Both answers replace the watch, so its path is copied first. A question left unanswered
  // changes nothing: the watch goes on as it was (not asking about this version again), and a
  // save over the file still asks first.
  const std::filesystem::path path = watch.path;
  switch (ask_to_reload(app, path)) {
    case platform::MessageAnswer::Yes: open_document(app, path, true); break;
    case platform::MessageAnswer::No: keep_version(app, path, *version, now()); break;
    default:
      base::log("tavio", "{}: the question about its change on disk was left without an answer",
                watched_file_name(path));
      break;
  }
}

}  // namespace tavio

