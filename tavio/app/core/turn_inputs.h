#pragma once
// The turn's inputs that are not window events: documents forwarded by later launches of the
// program (the menu bar's clicks are taken in menu/menu_sync.h).

namespace tavio {

class App;

// Each forwarded path becomes an open-path action for the document windows; their target
// window is restored and brought to the front once.
void take_forwarded_documents(App& app);

// Step 6: the first sighting of the media workers' done flag repaints every window.
void take_workers_done(App& app);

}  // namespace tavio
