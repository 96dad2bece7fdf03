#pragma once
// The application record and its four event-loop handlers. Only the UI thread touches it.

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "base/result.h"
#include "tavio/app/document_window.h"
#include "tavio/app/launch_options.h"
#include "tavio/app/state_port.h"
#include "tavio/platform/dialogs.h"
#include "tavio/platform/event_loop.h"
#include "tavio/platform/update_check.h"

namespace tavio {

using platform::WindowId;

// What opens a further document window: a window remembered from the last run, or a new
// view of the open document (optionally of one media group).
struct RestoreWindow {
  RememberedWindow remembered;
};
struct NewView {
  std::optional<std::string> media_key;
};
using WindowRequest = std::variant<RestoreWindow, NewView>;

class App final : public platform::LoopHandler {
 public:
  App(LaunchOptions options, std::unique_ptr<StatePort> state);
  ~App() override;

  void resumed(platform::EventLoop& loop) override;
  void window_event(platform::EventLoop& loop, WindowId id, const platform::WindowEvent& event) override;
  void about_to_wait(platform::EventLoop& loop) override;
  void exiting(platform::EventLoop& loop) override;

  void create_document_window(platform::EventLoop& loop, const WindowRequest& request,
                              const std::vector<MonitorRect>& monitors);
  void redraw_window(platform::EventLoop& loop, WindowId id);
  // Records the open windows, in creation order, into the state (nothing without windows).
  void snapshot_open_windows();

  // The document windows in creation order.
  std::vector<WindowId> windows_in_order() const;
  const std::map<WindowId, DocumentWindow>& windows() const { return windows_; }
  std::optional<WindowId> main_window() const { return main_window_; }
  std::optional<WindowId> last_focused_window() const { return last_focused_window_; }
  std::uint64_t max_parallel_exports() const { return max_parallel_exports_; }
  // The exit code the run ends with: 1 when a requested capture could not be written.
  int exit_code() const { return exit_code_; }
  // A start-up step that failed ("create window: ..."); the loop then ends at once.
  const std::optional<std::string>& fatal_error() const { return fatal_error_; }
  // The text of the report printed when the program ends.
  std::string stats_report() const;
  bool headless() const { return headless_; }

  // What Help shows about updates: the package information once read (see
  // `poll_update_status`), its status text and the update item's label.
  const platform::UpdateStatus& update_status() const { return update_status_; }
  // Help ▸ Check for Updates… and Help ▸ About.
  void check_for_updates(platform::Dialogs& dialogs);
  void show_about(platform::Dialogs& dialogs) const;
  // Once per turn with the application's dialogs: the outcome of a finished update check.
  void show_finished_update_check(platform::Dialogs& dialogs);

 private:
  double seconds_since_start(Instant now) const;
  void close_document_window(WindowId id);
  void poll_minimised(Instant now);
  // Ends the start-up with a fatal error naming the step.
  void fail(platform::EventLoop& loop, std::string error);
  // The first resume's crash-report context, usage session and package information.
  void start_platform_services(const GpuContext& gpu);
  // Takes the package information once its read has finished.
  void poll_update_status();

  std::optional<std::filesystem::path> open_path_;
  std::optional<double> run_seconds_;
  std::optional<double> start_time_;
  bool headless_ = false;
  std::optional<std::string> capture_name_;
  std::filesystem::path capture_dir_;
  std::optional<ScrubTest> scrub_test_;
  bool scrub_rebase_pending_ = false;
  bool second_instance_ = false;
  UsageMode usage_mode_ = UsageMode::Auto;
  platform::UpdateStatus update_status_;
  std::optional<platform::PendingUpdateStatus> pending_update_status_;
  std::optional<GpuContext> gpu_;
  std::map<WindowId, DocumentWindow> windows_;
  std::unique_ptr<StatePort> state_;
  std::uint64_t max_parallel_exports_ = 1;
  std::optional<WindowId> last_focused_window_;
  std::optional<WindowId> main_window_;
  Instant started_at_;
  std::uint64_t scrub_seeks_ = 0;
  std::uint64_t window_serial_ = 0;
  std::uint64_t closed_window_redraws_ = 0;
  bool quit_ = false;
  int exit_code_ = 0;
  std::optional<std::string> fatal_error_;
};

// Runs the event loop with the application until it ends; the application is dropped inside,
// after the loop, before the window system stops. Gives the exit code, or the error that
// ended the loop.
base::Result<int> run_event_loop(std::unique_ptr<App> app);

}  // namespace tavio
