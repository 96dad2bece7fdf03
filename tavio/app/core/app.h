#pragma once
// The application record and its four event-loop handlers. Only the UI thread touches it;
// worker threads get copies or shared handles of what they need and answer through channels
// whose receiving ends live here. The command families, the document install and the other
// parts of the application core work on its fields directly.

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "audio/output.h"
#include "base/result.h"
#include "base/thread_keeper.h"
#include "present/media/media_plans.h"
#include "tavio/app/core/action.h"
#include "tavio/app/core/document_watch.h"
#include "tavio/app/core/document_load.h"
#include "tavio/app/core/document_window.h"
#include "tavio/app/core/export_request.h"
#include "tavio/app/core/photo_export_running.h"
#include "tavio/app/core/launch_options.h"
#include "tavio/app/core/media_window_follow_ups.h"
#include "tavio/app/core/media_window.h"
#include "tavio/app/core/native_menu.h"
#include "tavio/app/core/open_document.h"
#include "tavio/app/core/settings_window.h"
#include "tavio/app/core/worker_ports.h"
#include "tavio/platform/dialogs.h"
#include "tavio/platform/event_loop.h"
#include "tavio/platform/sleep_inhibitor.h"
#include "tavio/platform/update_check.h"
#include "tavio/state/app_state.h"

namespace tavio {

using platform::WindowId;

struct RunStats;

// What opens a further document window: a window remembered from the last run, or a new
// view of the open document (optionally of one media group).
struct RestoreWindow {
  PersistedWindow remembered;
};
struct NewView {
  std::optional<std::string> media_key;
};
using WindowRequest = std::variant<RestoreWindow, NewView>;

class App final : public platform::LoopHandler {
 public:
  // Loads "state.json" from the state folder.
  explicit App(LaunchOptions options);
  // Starts from the state given (tests and benchmarks).
  App(LaunchOptions options, AppState loaded_state);
  ~App() override;
  App(const App&) = delete;
  App& operator=(const App&) = delete;

  void resumed(platform::EventLoop& loop) override;
  void window_event(platform::EventLoop& loop, WindowId id, const platform::WindowEvent& event) override;
  void about_to_wait(platform::EventLoop& loop) override;
  void exiting(platform::EventLoop& loop) override;
  void audio_device_removed(platform::EventLoop& loop) override;

  void create_document_window(platform::EventLoop& loop, const WindowRequest& request,
                              const std::vector<MonitorRect>& monitors);
  void redraw_window(platform::EventLoop& loop, WindowId id);

  // The document windows in creation order.
  std::vector<WindowId> windows_in_order() const;
  // What the report printed when the program ends says, and its text.
  RunStats run_stats() const;
  std::string stats_report() const;
  double seconds_since_start(Instant now) const;

  // Help ▸ Check for Updates… (the outcome box shows from the check's own thread, through
  // `dialogs`) and Help ▸ About.
  void check_for_updates();
  void show_about(platform::Dialogs& dialogs) const;

  // --- Fields, dropped in this order ---
  std::optional<std::filesystem::path> open_path;  // taken by the first resume
  std::optional<double> run_seconds;
  std::optional<double> start_time;  // absolute UTC epoch seconds; used once a document is open
  bool headless = false;
  std::optional<std::string> capture_name;
  std::filesystem::path capture_dir;
  std::optional<ScrubTest> scrub_test;
  bool scrub_rebase_pending = false;
  // The data start the scrub sweep was made absolute against; the report gives the sweep as asked.
  double scrub_sweep_base = 0;
  UsageMode usage_mode = UsageMode::Auto;
  bool second_instance = false;
  // What Help shows about updates: the package information once read (see
  // `poll_update_status`), its status text and the update item's label.
  platform::UpdateStatus update_status;
  std::optional<platform::PendingUpdateStatus> pending_update_status;
  std::optional<GpuContext> gpu;
  std::map<WindowId, DocumentWindow> windows;
  // The media windows in the order they were opened.
  std::vector<MediaWindow> media_windows;
  // Asked by the edits of this action, for the dispatcher to hand to the media windows.
  std::vector<MediaWindowFollowUp> media_window_follow_ups;
  // The menu bar of the document windows, built by the first resume.
  std::optional<NativeMenu> native_menu;
  // Made by the first Settings request, dropped when closed.
  std::optional<SettingsWindow> settings_window;
  AppState state;
  // The sound of playback, opened on the first need (never in a headless run).
  std::unique_ptr<audio::AudioOutput> audio;
  // Makes the media workers' threads and joins them once they end, so that the UI thread never
  // waits for either; dropped after the document, whose drop tells them to end.
  std::unique_ptr<base::ThreadKeeper> media_threads;
  std::optional<OpenDocument> document;
  // Makes the document loaders' threads and joins them; closed at the exit before the column
  // store they write into is removed.
  std::unique_ptr<base::ThreadKeeper> document_loaders;
  std::optional<PendingLoad> loader;
  // The watch of the open document's folder, while there is one.
  std::optional<DocumentWatch> document_watch;
  // The running media import scan, when one runs.
  std::unique_ptr<MediaScanPort> media_scan;
  // The open document's media files that were not found; the missing-media bar and the
  // stats report list them.
  std::vector<present::UnresolvedAsset> unresolved_media;
  std::vector<PendingAction> pending_actions;
  // The export queue, once the export engine gives the application one.
  std::unique_ptr<ExportQueuePort> exports;
  // The export dialog while one is open, and what a window's pass asked the launch for.
  std::optional<ExportDialogSlot> export_dialog;
  std::optional<PendingExportRequest> pending_export;
  // The system is kept from sleeping while exports exist (made at the first need).
  std::unique_ptr<platform::SleepInhibitor> sleep_inhibitor;
  bool keep_awake = false;
  // The running photo export, and how the last one ended (kept for the summary until dismissed).
  std::optional<PhotoExportRunning> photo_export;
  std::optional<PhotoExportReply> photo_export_status;
  // Message boxes and file pickers; a headless run answers nothing and never blocks. Shared
  // with an update check, whose outcome box may outlast the application.
  std::shared_ptr<platform::Dialogs> dialogs;
  std::optional<WindowId> last_focused_window;
  std::optional<WindowId> main_window;
  // Whether the exports popup shows, in every document window that draws the exports toggle.
  bool exports_popup_open = false;
  Instant started_at;
  std::optional<Instant> seek_settle_deadline;
  std::uint64_t scrub_seeks = 0;
  std::uint64_t window_serial = 0;
  std::uint64_t load_generation = 0;
  std::uint64_t closed_window_redraws = 0;
  std::uint64_t max_parallel_exports = 1;
  bool quit = false;
  // The exit code the run ends with: 1 when a requested capture could not be written.
  int exit_code = 0;
  // A start-up step that failed ("create window: ..."); the loop then ends at once.
  std::optional<std::string> fatal_error;

 private:
  void close_document_window(WindowId id);
  // Ends the start-up with a fatal error naming the step.
  void fail(platform::EventLoop& loop, std::string error);
  // The first resume's crash-report context, usage session and package information.
  void start_platform_services(const GpuContext& context);
  // Takes the package information once its read has finished.
  void poll_update_status();
};

// Runs the event loop with the application until it ends; the application is dropped inside,
// after the loop, before the window system stops. Gives the exit code, or the error that
// ended the loop.
base::Result<int> run_event_loop(std::unique_ptr<App> app);

}  // namespace tavio
