/*
 * Builds the application record from the launch options and, on the first resume, creates the GPU
 * context, the fonts and the main window, then reopens the other remembered windows. The
 * constructor reads the export-parallelism setting and stamps the start time that
 * seconds_since_start measures from. resumed sets gpu_ only after the main window is stored, so
 * later resumes return at once and create_document_window does nothing before then. windows_ is
 * keyed by window id, but each record carries a serial from window_serial_. windows_in_order sorts
 * by that serial, and snapshot_open_windows uses it to save the windows in creation order.
 * run_event_loop owns the app and destroys it before the loop.
 */
#include "tavio/app/app.h"

#include <algorithm>

#include "base/log.h"
#include "tavio/app/export_parallel.h"
#include "tavio/platform/fonts.h"

namespace tavio {
namespace {

// Font sizes of the GUI: the default text and the welcome text.
const std::vector<float> kGuiFontSizes = {14.0f, 16.0f};

}  // namespace

// scrub_rebase_pending_ starts true exactly when a scrub test was requested.
App::App(LaunchOptions options, std::unique_ptr<StatePort> state)
    : open_path_(std::move(options.open_path)),
      run_seconds_(options.run_seconds),
      start_time_(options.start_time),
      headless_(options.headless),
      capture_name_(std::move(options.capture_name)),
      capture_dir_(std::move(options.capture_dir)),
      scrub_test_(options.scrub_test),
      scrub_rebase_pending_(options.scrub_test.has_value()),
      second_instance_(options.second_instance),
      usage_mode_(options.usage_mode),
      state_(std::move(state)) {
  // The parallelism setting may come with a line to log; an empty line means there is nothing to
  // report.
  const ExportParallelism parallelism = export_parallelism_from_environment();
  if (!parallelism.log_line.empty()) base::log_line("tavio", parallelism.log_line);
  max_parallel_exports_ = parallelism.max_jobs;
  started_at_ = platform::Clock::now();
}

// Windows go first, while the GPU objects they draw with still exist.
App::~App() { windows_.clear(); }

// Fractional seconds since the constructor ran; for example, 2500 ms elapsed gives 2.5.
double App::seconds_since_start(Instant now) const {
  return std::chrono::duration<double>(now - started_at_).count();
}

// Map order follows window ids, not creation, so the ids are sorted by each record's serial. With
// serials main=0 and restored=1, main comes first even when its id is larger.
std::vector<WindowId> App::windows_in_order() const {
  std::vector<WindowId> ids;
  for (const auto& [id, window] : windows_) ids.push_back(id);
  std::sort(ids.begin(), ids.end(),
            [&](WindowId a, WindowId b) { return windows_.at(a).serial < windows_.at(b).serial; });
  return ids;
}

// Stores the error for run_event_loop to return and asks the loop to exit; exiting then skips
// saving the state.
void App::fail(platform::EventLoop& loop, std::string error) {
  fatal_error_ = std::move(error);
  loop.exit();
}

void App::resumed(platform::EventLoop& loop) {
  // A GPU context exists only after a start-up that fully succeeded, so repeated resumes do
  // nothing.
  if (gpu_) return;
  const std::vector<RememberedWindow> remembered = state_->windows();
  // The first remembered record becomes the main window; with no records, a default-constructed
  // one is used.
  const RememberedWindow main_record = remembered.empty() ? RememberedWindow{} : remembered.front();

  const Placement placement =
      restore_window_position(new_window_attributes(second_instance_), main_record.frame,
                              monitor_rects(platform::list_monitors(loop)));
  if (!placement.off_screen_line.empty()) base::log_line("tavio", placement.off_screen_line);
  auto window = platform::OsWindow::create(loop, placement.attributes);
  // Each failing step here ends the run through fail, before gpu_ is set.
  if (!window) return fail(loop, window.error());

  GpuContext gpu;
  auto gl = platform::WindowGl::create(loop);
  if (!gl) return fail(loop, gl.error());
  gpu.gl = std::move(*gl);
  auto font_files = platform::find_gui_fonts();
  if (!font_files) return fail(loop, "fonts: " + font_files.error());
  auto fonts = platform::GuiFonts::load(*font_files, kGuiFontSizes);
  if (!fonts) return fail(loop, "fonts: " + fonts.error());
  gpu.fonts = std::move(*fonts);

  start_platform_services(gpu);

  // The serial is taken before setup, so a failed setup still uses one up.
  const std::uint64_t serial = window_serial_++;
  auto record = setup_window_compositor(*window, gpu, main_record.timeline, main_record.layout, serial, loop.now());
  if (!record) return fail(loop, record.error());
  const WindowId id = (*window)->id();
  last_focused_window_ = id;
  main_window_ = id;
  windows_.insert_or_assign(id, std::move(*record));
  // gpu_ is set only now, which is what lets create_document_window run for the windows restored
  // below.
  gpu_ = std::move(gpu);

  // The monitors are listed again now that the main window exists.
  const std::vector<MonitorRect> monitors = monitor_rects(platform::list_monitors(loop));
  // Records after the first are reopened as further windows; a failure there is logged and is not
  // fatal.
  for (std::size_t i = 1; i < remembered.size(); ++i) create_document_window(loop, RestoreWindow{remembered[i]}, monitors);

  // std::exchange clears the path, so it is reported only once.
  if (auto path = std::exchange(open_path_, std::nullopt)) {
    base::log("tavio", "{}: documents cannot be opened by this build yet", path->string());
  }
}

void App::create_document_window(platform::EventLoop& loop, const WindowRequest& request,
                                 const std::vector<MonitorRect>& monitors) {
  // The serial is used even when the call returns early, so serials can have gaps but keep
  // increasing.
  const std::uint64_t serial = window_serial_++;
  if (!gpu_) return;
  platform::WindowAttributes attributes = new_window_attributes(second_instance_);
  std::optional<present::PersistedLayout> remembered_layout;
  TimelineVisibility timeline = TimelineVisibility::Hidden;
  if (const auto* restore = std::get_if<RestoreWindow>(&request)) {
    Placement placement = restore_window_position(std::move(attributes), restore->remembered.frame, monitors);
    if (!placement.off_screen_line.empty()) base::log_line("tavio", placement.off_screen_line);
    attributes = std::move(placement.attributes);
    remembered_layout = restore->remembered.layout;
    timeline = restore->remembered.timeline;
  } else {
    // A new view is placed relative to the last focused window, falling back to the lowest-id
    // window, or to no frame when no window exists.
    const DocumentWindow* reference = nullptr;
    if (last_focused_window_ && windows_.contains(*last_focused_window_)) {
      reference = &windows_.at(*last_focused_window_);
    } else if (!windows_.empty()) {
      reference = &windows_.begin()->second;
    }
    const std::optional<WindowFrame> frame = reference ? window_frame(*reference->window) : std::nullopt;
    attributes = place_new_view(std::move(attributes), frame, windows_.size(), monitors);
  }
  auto window = platform::OsWindow::create(loop, attributes);
  if (!window) {
    base::log("tavio", "could not create window: {}", window.error());
    return;
  }
  auto record = setup_window_compositor(*window, *gpu_, timeline, std::move(remembered_layout), serial, loop.now());
  if (!record) {
    base::log("tavio", "could not create surface for new window: {}", record.error());
    return;
  }
  const WindowId id = (*window)->id();
  windows_.insert_or_assign(id, std::move(*record));
  // The new window becomes the reference for placing the next new view.
  last_focused_window_ = id;
}

void App::snapshot_open_windows() {
  // With no windows open, the previously saved list is kept rather than cleared.
  if (windows_.empty()) return;
  std::vector<RememberedWindow> records;
  for (WindowId id : windows_in_order()) {
    const DocumentWindow& window = windows_.at(id);
    records.push_back({window_frame(*window.window), window.remembered_layout, window.timeline_visibility});
  }
  state_->set_windows(std::move(records));
}

base::Result<int> run_event_loop(std::unique_ptr<App> app) {
  auto loop = platform::EventLoop::create(app->headless());
  if (!loop) return std::move(loop).take_error();
  const base::Status status = (*loop)->run(*app);
  const std::optional<std::string> fatal = app->fatal_error();
  const int code = app->exit_code();
  // The app is destroyed before the loop, so its windows and GPU objects go before the window
  // system stops.
  app.reset();
  loop->reset();
  // A fatal start-up error takes precedence over the loop's own status, and both take precedence
  // over the exit code.
  if (fatal) return base::make_error(*fatal);
  if (!status) return base::make_error(status.error());
  return code;
}

}  // namespace tavio
