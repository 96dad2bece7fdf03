/*
 * Gives commands the open document, read-only for anyone and writable only through the gate.
 * gate_edit either hands back a writable document or names why it refused, and show_edit_refusal
 * turns that reason into an error box. The checks run in order: no document at all, a reload under
 * way, then a document the analysis will not lend for writing.
 */
#include "tavio/app/commands/edit_gate.h"

#include "base/log.h"
#include "tavio/app/core/app.h"
#include "tavio/app/core/window_bookkeeping.h"
#include "tavio/platform/message_boxes.h"

namespace tavio {

const datasource::LoadedDocument* open_loaded_document(const App& app) {
  return app.document ? app.document->model.analysis.document.get() : nullptr;
}

const datasource::Document* open_document_content(const App& app) {
  const datasource::LoadedDocument* loaded = open_loaded_document(app);
  return loaded ? &loaded->document : nullptr;
}

EditAccess gate_edit(App& app, std::string_view word) {
  if (!app.document || !app.document->model.analysis.document) return {nullptr, EditRefusal::NoDocument};
  // An edit made during a reload would vanish once the reload installs the version it read before.
  if (app.loader && app.loader->reload) {
    base::log("tavio", "{}: the document is being reloaded and could not be edited", word);
    return {nullptr, EditRefusal::Reloading};
  }
  datasource::LoadedDocument* document = app.document->model.analysis.document_mut();
  if (document == nullptr) {
    base::log("tavio", "{}: the document is in use and could not be edited", word);
    return {nullptr, EditRefusal::InUse};
  }
  return {document, std::nullopt};
}

void show_edit_refusal(App& app, std::optional<platform::WindowId> window, std::string_view title,
                       EditRefusal refusal) {
  const char* text = nullptr;
  switch (refusal) {
    // With no document there is nothing to explain, so no box is shown.
    case EditRefusal::NoDocument: return;
    case EditRefusal::Reloading:
      text = "The document is being reloaded and could not be changed. Try again when the reload has finished.";
      break;
    case EditRefusal::InUse:
      // The analysis refuses a writable document only while something else holds it, which this
      // text calls an export.
      text = "The document is in use by an export and could not be changed. Try again when the export has finished.";
      break;
  }
  platform::show_error_box(*app.dialogs, dialog_parent_window(app, window), std::string(title), text);
}

}  // namespace tavio
