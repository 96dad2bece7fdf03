#pragma once
// "Add Media…", "Add Folder…" and dropped files: the command that starts the application's
// one media import scan for a media window.

#include <optional>

#include "tavio/app/core/action.h"
#include "tavio/app/core/action_queue.h"
#include "tavio/app/import/import_scan.h"

namespace tavio {

class App;

// Starts the scan for the media window `window` when no scan runs, the system has a time zone,
// the group resolves and paths were given or picked; says why in an "Add Media" box otherwise.
// `is_media_window` tells the open media windows.
void start_add_media(App& app, std::optional<platform::WindowId> window, const action::AddMedia& add,
                     const MediaWindowOpen& is_media_window,
                     const datasource::ScanServices& services = {});

// Whether a window is an open media window (a scan whose window closed is dropped).
bool is_open_media_window(const App& app, platform::WindowId window);

void execute(ActionContext& context, action::AddMedia& add);

}  // namespace tavio
