#include "tavio/app/commands/document_save.h"

#include <fmt/format.h>

#include <cstdlib>
#include <new>
#include <utility>
#include <variant>
#include <vector>

#include "base/log.h"
#include "base/utf8.h"
#include "datasource/save/save_document.h"
#include "tavio/app/core/app.h"
#include "tavio/app/commands/disk_change_prompt.h"
#include "tavio/app/commands/document_open.h"
#include "tavio/app/commands/file_pickers.h"
#include "tavio/app/core/menu_sync.h"
#include "tavio/app/core/window_bookkeeping.h"
#include "tavio/platform/message_boxes.h"
#include "tavio/state/storage.h"
#include "tavio/telemetry/telemetry.h"

namespace tavio {
namespace fs = std::filesystem;
namespace {

constexpr const char* kSaveFailed = "Could not save document";

std::string file_name_text(const fs::path& path) { return base::utf8_lossy(path.filename().string()); }

// Where to write: the document's own file, or a .tvd3 path the user chose; none when the
// dialog was cancelled. The dialog opens in the document's folder. A chosen name with another
// extension brings the dialog back, in the folder chosen, with the extension replaced, so
// nothing is ever written under a name the document cannot be read by.
std::optional<fs::path> choose_target(App& app, bool save_as) {
  const OpenDocument& document = *app.document;
  if (!save_as && save_permissions(app).in_place) return document.path;
  const std::string stem = base::utf8_lossy(document.path.stem().string());
  std::string suggestion = (stem.empty() ? std::string("Untitled") : stem) + ".tvd3";
  fs::path folder = document.path.parent_path();
  for (;;) {
    std::optional<fs::path> chosen =
        pick_save_path(*app.dialogs, dialog_parent_window(app), suggestion, SaveKind::Document, folder);
    if (!chosen) return std::nullopt;
    if (datasource::is_tvd3_path(*chosen)) return chosen;
    chosen->replace_extension("tvd3");
    suggestion = chosen->has_filename() ? file_name_text(*chosen) : std::string("Untitled.tvd3");
    folder = chosen->parent_path();
  }
}

double save_time_now() {
  std::timespec now{};
  if (std::timespec_get(&now, TIME_UTC) != TIME_UTC) return 0;
  return save_time_of(now);
}

bool stamps_agree(const std::optional<FileStamp>& a, const FileStamp& b) { return a && *a == b; }

// The version of the document's own file standing at `standing` (the target's name, or where the
// file a save just replaced now stands) that a save would lose: one that is neither the one this
// window last read or wrote, nor one the user chose to keep at the folder watch's question
// (another window's save, another program's), nor `accepted`, the one the user chose to save
// over. None when there is nothing to lose: the target is not the document's own file
// (`own_file` false), or no file stands there. An error when a file stands there that cannot be
// looked at, which is not replaced unasked either. Where a file is accepted, nothing is
// allocated: the check right after the replace needs no memory to let it stand.
base::Result<std::optional<FileStamp>> unknown_version_at(const App& app, const datasource::LoadedDocument& loaded,
                                                          bool own_file, const fs::path& standing,
                                                          const std::optional<FileStamp>& accepted) {
  if (!own_file) return std::optional<FileStamp>();
  auto now = examined_file_stamp(standing);
  if (!now.ok() || !*now || *now == accepted) return now.ok() ? std::optional<FileStamp>() : now;
  const std::optional<FileStamp> known =
      loaded.file_version ? std::optional<FileStamp>(FileStamp{*loaded.file_version}) : std::nullopt;
  const std::optional<FileStamp> kept = app.document_watch ? app.document_watch->kept_stamp : std::nullopt;
  if (!FileStamp::changed(known, kept, **now)) return std::optional<FileStamp>();
  return now;
}

// Asked before a save replaces a version of the document's file that another program wrote:
// Yes saves over it, No reloads it (giving up this window's edits), Cancel does neither, as do
// Return, Escape, closing the box and a box that cannot be shown.
platform::YesNoCancel ask_to_save_over(App& app) {
  const std::string name = file_name_text(app.document->path);
  telemetry::add_breadcrumb("document", "default", telemetry::BreadcrumbLevel::Info,
                            fmt::format("{} changed on disk; asking before saving over it", name));
  base::log("tavio", "{} changed on disk; asking before saving over it", name);
  const bool edited = app.document->is_edited();
  return platform::ask_yes_no_cancel(
      *app.dialogs, dialog_parent_window(app), "The document changed on disk",
      fmt::format("\u201c{}\u201d was changed by another application. Save over that version, or reload it?{}", name,
                  edited ? " Reloading loses your unsaved changes." : ""),
      {"Save Over It", edited ? "Reload and Lose Changes" : "Reload", "Cancel"}, platform::DefaultButton::Cancel);
}

// The names of members a save would leave out, at most a few of them.
std::string listed_members(const std::vector<std::string>& names) {
  constexpr std::size_t kListed = 8;
  std::string list;
  for (std::size_t i = 0; i < names.size() && i < kListed; ++i) list += (i == 0 ? "" : ", ") + names[i];
  if (names.size() > kListed) list += fmt::format(" and {} more", names.size() - kListed);
  return list;
}

platform::MessageAnswer ask_to_leave_out(App& app, const fs::path& target, const std::vector<std::string>& left_out) {
  return platform::ask_yes_no_answer(
      *app.dialogs, dialog_parent_window(app), "Save without some parts of the document?",
      fmt::format("\u201c{}\u201d was changed, moved or removed after it was opened, so these parts of it cannot be "
                  "copied into \u201c{}\u201d: {}. Save the document without them?",
                  file_name_text(app.document->path), file_name_text(target), listed_members(left_out)),
      {"Save", "Cancel"});
}

}  // namespace

double save_time_of(const std::timespec& now) {
  if (now.tv_sec < 0) return 0;
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

std::optional<std::string> saving_computer_name() {
  const char* name = std::getenv("COMPUTERNAME");
  if (name == nullptr || *name == '\0' || !base::is_valid_utf8(name)) return std::nullopt;
  return std::string(name);
}

void follow_saved_document(App& app, const fs::path& target, const std::optional<FileStamp>& written,
                           std::optional<DocumentWatch> fresh) {
  if (fresh) {
    if (written) {
      fresh->recorded_stamp = written;
      // The file changed again after it replaced the target: look at it once the folder is quiet.
      if (!stamps_agree(file_stamp_of(target), *written)) {
        const platform::Instant now = platform::Clock::now();
        fresh->first_event = now;
        fresh->last_event = now;
      }
    }
    app.document_watch = std::move(fresh);
    return;
  }
  const fs::path old_folder = app.document_watch ? app.document_watch->path.parent_path() : fs::path();
  if (old_folder == target.parent_path()) {
    if (!app.document_watch) return;
    // The folder is the same, so the running watch sees the new file as well.
    DocumentWatch& watch = *app.document_watch;
    watch.path = target;
    watch.recorded_stamp = written ? written : file_stamp_of(target);
    watch.seen_stamp.reset();
    watch.kept_stamp.reset();
    watch.adopt_stamp = false;
    watch.first_event.reset();
    watch.last_event.reset();
    return;
  }
  if (!app.document_watch) return;
  app.document_watch.reset();
  // The file's name only: a report must not carry the user's folders.
  telemetry::add_breadcrumb("document", "default", telemetry::BreadcrumbLevel::Info,
                            fmt::format("saved to {}, which is outside the watched folder, and a watch for it could "
                                        "not be started \u2014 the document is no longer watched",
                                        file_name_text(target)));
}

bool save_document(App& app, bool save_as) {
  if (!app.document) return false;
  if (app.loader && app.loader->reload) {
    // The reload would install the version read before this save, hiding what was written.
    platform::show_error_box(*app.dialogs, dialog_parent_window(app), kSaveFailed,
                             "The document is being reloaded and could not be written.");
    return false;
  }
  std::optional<fs::path> target = choose_target(app, save_as);
  if (!target) return false;

  datasource::LoadedDocument* loaded = app.document->model.analysis.document_mut();
  if (loaded == nullptr) {
    platform::show_error_box(*app.dialogs, dialog_parent_window(app), kSaveFailed,
                             "The document is in use and could not be written.");
    return false;
  }

  // Another window or program wrote the file since this window read it: its version is not
  // overwritten unasked, neither before the save writes nor when the file written is about to
  // replace it. Reload gives up this window's edits (the question says so); only Save Over It
  // goes on with the save.
  std::optional<FileStamp> accepted;
  bool changed_meanwhile = false;
  std::optional<FileStamp> written;
  datasource::SaveContext context;
  context.relinks = app.state.relinks;
  context.host_name = saving_computer_name();
  context.now = save_time_now();
  // Asked of the target's name before the replace, and of the file it replaced once the two were
  // exchanged: the replace itself then tells what it replaced, whenever another program put it
  // there.
  const bool own_file = datasource::is_document_file(*loaded, *target);
  const datasource::SaveHook replaces_nothing_unknown = [&](const fs::path& standing) -> base::Status {
    auto unknown = unknown_version_at(app, *loaded, own_file, standing, accepted);
    if (!unknown.ok()) return std::move(unknown).take_error();
    if (!*unknown) return {};
    changed_meanwhile = true;
    return base::make_error(fmt::format("{}: another version was put in its place while it was saved",
                                        target->string()));
  };
  context.on_written = [&](const fs::path& temporary) -> base::Status {
    if (auto s = replaces_nothing_unknown(*target); !s.ok()) return s;
    written = file_stamp_of(temporary);
    return {};
  };
  context.on_replaced = replaces_nothing_unknown;
  // A version the save took off the target and could not give back is not asked about: the user
  // is told where it now stands.
  std::optional<fs::path> kept_aside;
  context.on_kept_aside = [&](const fs::path& kept) { kept_aside = kept; };
  // Only the question's Cancel button declines in so many words; a box closed or not shown
  // leaves the user to be told that nothing was saved.
  bool declined = false;
  context.leave_out = [&](const std::vector<std::string>& left_out) {
    const platform::MessageAnswer answer = ask_to_leave_out(app, *target, left_out);
    declined = answer == platform::MessageAnswer::No;
    return answer == platform::MessageAnswer::Yes;
  };
  for (;;) {
    changed_meanwhile = false;
    declined = false;
    kept_aside.reset();
    // A file that cannot be looked at is refused, with its reason, by the save's own check.
    if (auto changed = unknown_version_at(app, *loaded, own_file, *target, accepted); changed.ok() && *changed) {
      switch (ask_to_save_over(app)) {
        case platform::YesNoCancel::Yes: accepted = *changed; break;
        case platform::YesNoCancel::No: open_document(app, app.document->path, true); return false;
        case platform::YesNoCancel::Cancel: return false;
      }
    }
    const base::Status saved = datasource::save_document_tvd3(*loaded, *target, context);
    if (saved.ok()) break;
    base::log("tavio", "save failed: {}", saved.error());
    // Nothing was replaced: the version put in place meanwhile is asked about as any other.
    if (changed_meanwhile && !kept_aside) continue;
    if (declined) return false;
    // A save that ran out of memory says only that: where the other version now is, the box says.
    std::string reason = saved.error();
    if (kept_aside && reason.find(kept_aside->string()) == std::string::npos) {
      reason += fmt::format("; the version that stood there meanwhile is kept as {}", kept_aside->string());
    }
    platform::show_error_box(*app.dialogs, dialog_parent_window(app), kSaveFailed,
                             fmt::format("{}\n\n{}", target->string(), reason));
    return false;
  }

  // The file is written: the window takes it as its document with no memory needed (the path is
  // moved, not copied), and only then are its records brought up to date. Running out of memory
  // for those leaves some of them behind, which is logged: the save has happened all the same.
  OpenDocument& document = *app.document;
  document.path = std::move(*target);
  document.model.is_tvd3 = true;
  document.history.mark_saved();
  const fs::path& saved_path = document.path;
  try {
    telemetry::add_breadcrumb("document", "default", telemetry::BreadcrumbLevel::Info,
                              fmt::format("saved {}", file_name_text(saved_path)));
    follow_saved_document(app, saved_path, written, start_document_watch(saved_path));
    app.state.push_recent_document(saved_path.string());
    save_app_state(app.state);
    refresh_open_recent(app);
    refresh_save_items(app);
    update_window_titles(app);
    request_repaint_all(app);
  } catch (const std::bad_alloc&) {
    try {
      base::log("tavio", "saved {}, but there was not enough memory left to update the window, the folder watch "
                "and the recent documents", saved_path.string());
    } catch (const std::bad_alloc&) {
    }
  }
  return true;
}

}  // namespace tavio
