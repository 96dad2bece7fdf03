#pragma once
// The question asked when another program rewrote the open document: the event-loop turn
// services the document's folder watch, and once a burst of changes has settled on a version
// of the file the user has not been asked about, asks whether to reload it.

#include <filesystem>
#include <functional>

#include "tavio/platform/event_loop.h"

namespace tavio {

class App;

// Notes the watch's changes, settles a quiet burst and asks when the file is a new version:
// Reload reads the document again; Keep leaves it as it is and never asks about that version
// again. `now` is the loop's clock, asked again after the question, which may stay open long.
void service_document_watch(App& app, const std::function<platform::Instant()>& now);

// Asks whether to read the document at `path` again because another program changed it (and
// notes that it did): true for Reload, false for Keep.
bool ask_to_reload(App& app, const std::filesystem::path& path);

}  // namespace tavio
