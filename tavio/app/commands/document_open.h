#pragma once
// Opening a document, or reading the open one again: the load runs on a thread of its own and
// answers once on a channel made for it; a later event-loop turn installs the result.

#include <filesystem>
#include <string_view>

#include "tavio/app/core/document_load.h"

namespace tavio {

class App;

// Starts loading `path`, in place of the open document (reload false: the document is closed
// at once) or as a fresh copy of it (reload true: the open one stays until the new one is
// installed). Does nothing without a document window.
void open_document(App& app, std::filesystem::path path, bool reload);

// The loader thread's body: stamps the file, builds its model, searches the relink roots for
// missing media (rebuilding once when it found any) and sends the one reply.
void document_loader_thread(LoadRequest request);

// Whether the caller may go on with something that would lose the open document's edits.
bool confirm_unsaved_changes(App& app, std::string_view question);

}  // namespace tavio
