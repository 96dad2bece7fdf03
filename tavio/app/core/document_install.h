#pragma once
// The document loader's reply taken by the event-loop turn: a reply of an older load is
// dropped, a failure is reported, and a loaded document is installed in every window.

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "present/layout/layout.h"
#include "present/presentation_model.h"
#include "tavio/telemetry/contexts.h"

namespace tavio {

class App;

// Takes the loader's reply when one has come. Returns whether a load is still in flight
// afterwards (then the folder watch waits for a later turn).
bool take_loader_reply(App& app);

// Installs a loaded document in every document window: new layouts bound to its media, the
// clock paused at its initial playhead, an empty undo history, one playback session per media
// group, titles, the recent list and "state.json".
void install_document(App& app, std::filesystem::path path, std::unique_ptr<present::PresentationModel> model);

// What the crash reporter is told of a document.
telemetry::DocumentTelemetry document_telemetry(const present::PresentationModel& model);

// The distinct media-group keys shown by the layout's media panes, in leaf order.
std::vector<std::string> collect_media_pane_keys(const present::Layout& layout);

// The keys shown by the media panes of the document windows that are not minimised, windows
// in creation order, each key once.
std::vector<std::string> shown_media_keys(const App& app);

}  // namespace tavio
