#pragma once
// The question asked when another program rewrote the open document: the event-loop turn
// services the document's folder watch, and once a burst of changes has settled on a version
// of the file the user has not been asked about, asks whether to reload it.

#include <filesystem>
#include <functional>

#include "tavio/platform/dialogs.h"
#include "tavio/platform/event_loop.h"

namespace tavio {

class App;

// Notes the watch's changes, settles a quiet burst and asks when the file is a new version:
// Reload reads the document again; Keep leaves it as it is and lets a save replace that
// version unasked; either way that version is not asked about again, nor when the box is
// closed without an answer. `now` is the loop's clock, asked again after the question, which
// may stay open long.
void service_document_watch(App& app, const std::function<platform::Instant()>& now);

// Asks whether to read the document at `path` again because another program changed it (and
// notes that it did): Yes for Reload, No for Keep, Cancel for a box closed without an answer or
// not shown.
platform::MessageAnswer ask_to_reload(App& app, const std::filesystem::path& path);

}  // namespace tavio
