#pragma once
// Whether the open document can be saved, and how: the menu bar enables Save and Save As by it
// and saving chooses between writing in place and asking for a path.

namespace datasource {
struct LoadedDocument;
}

namespace tavio {

class App;

// Whether the document can be written at all (Save As), and back to its own file (Save).
struct SavePermissions {
  bool save_as = false;
  bool in_place = false;
};
SavePermissions save_permissions(const datasource::LoadedDocument& document);
// The open document's permissions; both false without one.
SavePermissions save_permissions(const App& app);

}  // namespace tavio
