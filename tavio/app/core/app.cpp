/*
 * Builds and tears down the application record, opens further document windows, and runs the event
 * loop that owns the application. The constructor copies the launch options, picks scripted or
 * system dialogs, and sizes the export queue from the environment; the destructor drops the
 * document and its workers before the windows. create_document_window places a window from a
 * remembered frame or beside an existing one, and sets up its compositor. When a document is open,
 * it also resets the window's timeline and pushes settings, playback and titles. run_event_loop
 * reads the fatal error and exit code before dropping the application and then the loop.
 */
#include "tavio/app/core/app.h"

#include <algorithm>

#include "base/log.h"
#include "tavio/app/core/derived_metrics.h"
#include "tavio/app/core/export_queue_host.h"
#include "tavio/app/core/export_parallel.h"
#include "tavio/app/core/playback.h"
#include "tavio/app/core/window_bookkeeping.h"
#include "tavio/state/storage.h"

namespace tavio {
namespace {

// A new view of the open document: one pane of the media source with that key, else of the
// first source, else one empty pane.
present::Layout new_view_layout(const OpenDocument& document, const std::optional<std::string>& media_key) {
  // Example: sessions keyed "a" and "b" with media_key "b" give one pane of "b"; media_key "z" or
  // none gives one pane of "a".
  const std::vector<PlaybackSession>& sessions = document.sessions;
  if (sessions.empty()) return present::Layout{};
  std::string key = sessions.front().key;
  if (media_key && std::any_of(sessions.begin(), sessions.end(), [&](const PlaybackSession& s) { return s.key == *media_key; })) {
    key = *media_key;
  }
  return present::Layout::single_pane(present::PaneContent::media(std::move(key)));
}

}  // namespace

App::App(LaunchOptions options) : App(std::move(options), load_app_state()) {}

App::App(LaunchOptions options, AppState loaded_state)
    : open_path(std::move(options.open_path)),
      run_seconds(options.run_seconds),
      start_time(options.start_time),
      headless(options.headless),
      capture_name(std::move(options.capture_name)),
      capture_dir(std::move(options.capture_dir)),
      scrub_test(options.scrub_test),
      scrub_rebase_pending(options.scrub_test.has_value()),
      usage_mode(options.usage_mode),
      second_instance(options.second_instance),
      state(std::move(loaded_state)),
      media_threads(std::make_unique<base::ThreadKeeper>("media-threads")),
      document_loaders(std::make_unique<base::ThreadKeeper>("document-loaders")) {
  // The loaded state is told whether this run is a second instance, overriding whatever it was
  // loaded with.
  state.second_instance = second_instance;
  // Nobody answers a box in a headless run: its text is logged and the run goes on.
  dialogs = headless ? std::make_unique<platform::ScriptedDialogs>() : platform::make_system_dialogs();
  const ExportParallelism parallelism = export_parallelism_from_environment();
  if (!parallelism.log_line.empty()) base::log_line("tavio", parallelism.log_line);
  // The queue host is built with the same limit kept in max_parallel_exports.
  max_parallel_exports = parallelism.max_jobs;
  exports = std::make_unique<ExportQueueHost>(max_parallel_exports);
  started_at = platform::Clock::now();
}

// The document and its workers go first, then the windows while the GPU objects they draw
// with still exist.
App::~App() {
  document.reset();
  loader.reset();
  document_watch.reset();
  settings_window.reset();
  windows.clear();
}

double App::seconds_since_start(Instant now) const { return std::chrono::duration<double>(now - started_at).count(); }

std::vector<WindowId> App::windows_in_order() const {
  std::vector<WindowId> ids;
  for (const auto& [id, window] : windows) ids.push_back(id);
  // The map iterates by id, not creation; sorting by serial restores creation order, e.g. serials
  // 3 and 1 yield the serial-1 window first.
  std::sort(ids.begin(), ids.end(),
            [&](WindowId a, WindowId b) { return windows.at(a).serial < windows.at(b).serial; });
  return ids;
}

void App::fail(platform::EventLoop& loop, std::string error) {
  fatal_error = std::move(error);
  loop.exit();
}

void App::create_document_window(platform::EventLoop& loop, const WindowRequest& request,
                                 const std::vector<MonitorRect>& monitors) {
  // The serial is consumed even when no window results (no GPU, or a failure below), so serials
  // always increase but may have gaps.
  const std::uint64_t serial = window_serial++;
  if (!gpu) return;
  platform::WindowAttributes attributes = new_window_attributes(second_instance);
  std::optional<present::PersistedLayout> remembered_layout;
  TimelineVisibility timeline = TimelineVisibility::Hidden;
  if (const auto* restore = std::get_if<RestoreWindow>(&request)) {
    Placement placement = restore_window_position(std::move(attributes), remembered_frame(restore->remembered), monitors);
    if (!placement.off_screen_line.empty()) base::log_line("tavio", placement.off_screen_line);
    attributes = std::move(placement.attributes);
    remembered_layout = restore->remembered.layout;
    timeline = restore->remembered.timeline;
  } else {
    const DocumentWindow* reference = nullptr;
    // The placement reference is the last focused window if it is still open, else the window with
    // the lowest id.
    if (last_focused_window && windows.contains(*last_focused_window)) {
      reference = &windows.at(*last_focused_window);
    } else if (!windows.empty()) {
      reference = &windows.begin()->second;
    }
    const std::optional<WindowFrame> frame = reference ? window_frame(*reference->window) : std::nullopt;
    attributes = place_new_view(std::move(attributes), frame, windows.size(), monitors);
  }
  auto window = platform::OsWindow::create(loop, attributes);
  if (!window) {
    base::log("tavio", "could not create window: {}", window.error());
    return;
  }
  auto record = setup_window_compositor(*window, *gpu, timeline, std::move(remembered_layout), serial, loop.now());
  if (!record) {
    base::log("tavio", "could not create surface for new window: {}", record.error());
    return;
  }
  if (document) {
    present::reset_timeline_for_model(record->timeline, document->model.timeline);
    // Only a NewView replaces the layout; a restored window keeps the remembered layout handed to
    // setup_window_compositor.
    if (const auto* view = std::get_if<NewView>(&request)) record->layout = new_view_layout(*document, view->media_key);
  }
  const WindowId id = (*window)->id();
  windows.insert_or_assign(id, std::move(*record));
  // Marking the new window as last focused also makes it the placement reference for the next new
  // view.
  last_focused_window = id;
  if (native_menu) native_menu->attach(id);
  if (document) {
    // The new panes take the user's default metrics, the new view's group plays, and the
    // window carries the document's name.
    push_settings_to_windows(*this);
    sync_playback_sessions(*this);
    update_window_titles(*this);
  }
}

base::Result<int> run_event_loop(std::unique_ptr<App> app) {
  auto loop = platform::EventLoop::create(app->headless);
  if (!loop) return std::move(loop).take_error();
  const base::Status status = (*loop)->run(*app);
  // The fatal error and exit code are copied out first, because resetting the application destroys
  // them.
  const std::optional<std::string> fatal = app->fatal_error;
  const int code = app->exit_code;
  // The application is dropped before the loop, so its windows go while the window system still
  // runs.
  app.reset();
  loop->reset();
  // A fatal start-up error takes precedence over a loop error, which takes precedence over the
  // exit code.
  if (fatal) return base::make_error(*fatal);
  if (!status) return base::make_error(status.error());
  return code;
}

}  // namespace tavio
