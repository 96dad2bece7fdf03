#pragma once
// Saving a document as a .tvd3 file: the loaded JSON body with every edit, its media paths
// rewritten for the new place and a "metaData" record of the save, beside the boats' data
// segments, written atomically over the target.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/json/value.h"
#include "base/result.h"
#include "datasource/document/document.h"
#include "datasource/loading/loaded_document.h"
#include "datasource/relink/relink_map.h"
#include "datasource/save/write_container.h"

namespace datasource {

// Asked, with their names, before a save into a file other than the document's own leaves out
// members of the opened archive that can no longer be read; true writes the document without
// them.
using LeaveOutQuestion = std::function<bool(const std::vector<std::string>& left_out)>;

struct SaveContext {
  RelinkMap relinks;                     // where moved media files were found
  std::optional<std::string> host_name;  // the saving computer's name, when known
  double now = 0;                        // seconds since 1970: the members' modification time
  SaveHook on_written;                   // sees the validated temporary file before the replace; may veto it
  SaveHook on_replaced;                  // sees the file the save replaced, before it is removed; may put it back
  KeptAsideHook on_kept_aside;           // told where a version put back could not go back to the target
  LeaveOutQuestion leave_out;            // none: such a save is refused
};

// Writes the document to `target`. On success the document holds the saved body, its folder is
// the target's, it counts as a .tvd3 document and its file version is the written file's; on
// failure neither the document nor the target has changed (but for the channel data of a .tvd2
// document that the save extracted into the column store, which stays there).
//
// A .tvd2 document whose channel data could not be extracted when it was opened is extracted
// first; when it still cannot be, the save is refused with the reason.
//
// The members a save does not make anew are copied from the column store's copy of the opened
// archive, or, when that is gone, from the document file while it is still the version the
// document was read from or last saved as. When neither can be read, a save over the document's
// own file is refused (its message names the document and points to Save As); a save into
// another file re-emits the data segments from the store and writes no member it cannot copy
// without asking `leave_out` first.
base::Status save_document_tvd3(LoadedDocument& doc, const std::filesystem::path& target, const SaveContext& context,
                                const FileOps& ops = system_file_ops());

// Whether `target` names the document's own file (the same path, or the same file).
bool is_document_file(const LoadedDocument& doc, const std::filesystem::path& target);

// Whether the path's extension is "tvd3" in any ASCII case.
bool is_tvd3_path(const std::filesystem::path& path);

// Rewrites "path", "pathExists" and "relativePathComponents" of every body asset that matches
// an asset of the typed model at the same position; returns how many body assets did not. A
// file that is found is described from the target's folder; one that is not keeps its stored
// relative location (read from `folder`), described from the target's folder. Relative paths
// are read from the present working directory.
size_t rederive_relative_paths(base::json::JsonValue& body, const Document& document,
                               const std::filesystem::path& folder, const std::filesystem::path& target,
                               const RelinkMap& relinks);

// Sets the body's "metaData": the saving host and the target's file name.
void write_save_metadata(base::json::JsonValue& body, const std::filesystem::path& target, const SaveContext& context);

}  // namespace datasource
