/*
 * Each turn this drains two inputs that are not window events. Paths forwarded by later launches
 * become open-path commands for the document window, and the media workers' done flag triggers a
 * single repaint of every window.
 */
#include "tavio/app/core/turn_inputs.h"

#include "tavio/app/core/app.h"
#include "tavio/app/core/action_queue.h"
#include "tavio/app/core/window_bookkeeping.h"
#include "tavio/platform/single_instance.h"

namespace tavio {

void take_forwarded_documents(App& app) {
  std::vector<std::filesystem::path> paths = platform::take_forwarded_documents();
  if (paths.empty()) return;
  // Raised is the document window the documents open into, whichever window has the focus.
  if (const auto target = focused_document_window(app)) {
    platform::OsWindow& window = *app.windows.at(*target).window;
    window.set_minimized(false);
    window.focus();
  }
  for (auto& path : paths) queue_command_for_document_window(app, action::OpenPath{std::move(path)});
}

void take_workers_done(App& app) {
  // The seen flag latches after the first true load, so later turns return early and never repaint
  // for this document again.
  if (!app.document || app.document->workers_done_seen || !app.document->workers_done->load()) return;
  app.document->workers_done_seen = true;
  request_repaint_all(app);
}

}  // namespace tavio
