#pragma once
// The one gate every edit, undo and redo of the open document passes: a document must be open,
// no reload of it may be pending (the reloaded file would replace the edit when installed), and
// no export may share it (edits take exclusive access instead of waiting).

#include <optional>
#include <string_view>

#include "datasource/loading/loaded_document.h"
#include "tavio/platform/event_loop.h"

namespace tavio {

class App;

enum class EditRefusal { NoDocument, Reloading, InUse };

struct EditAccess {
  datasource::LoadedDocument* document = nullptr;  // exclusive, when granted
  std::optional<EditRefusal> refusal;
};

// The open document's loaded content to read (edits ask the gate), or null.
const datasource::LoadedDocument* open_loaded_document(const App& app);
const datasource::Document* open_document_content(const App& app);

// Asks for exclusive access to the open document for the command `word` ("undo/redo",
// "add comment", "media", ...). A pending reload and a shared document are logged as
// "[tavio] {word}: the document is being reloaded and could not be edited" and
// "[tavio] {word}: the document is in use and could not be edited"; the commands log a missing
// document their own way.
EditAccess gate_edit(App& app, std::string_view word);

// Tells the user that an edit they confirmed was refused (the box is titled as the command);
// a missing document needs no box.
void show_edit_refusal(App& app, std::optional<platform::WindowId> window, std::string_view title,
                       EditRefusal refusal);

}  // namespace tavio
