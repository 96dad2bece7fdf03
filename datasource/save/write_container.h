#pragma once
// Writing a .tvd3 file so that the target is either left exactly as it was or replaced whole by
// a file that has been written, put on the storage device and read back: the file is written
// under a unique name beside the target and takes its place only when all of that succeeded.

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "base/result.h"
#include "datasource/save/emit_segments.h"
#include "datasource/zip/file_ops.h"
#include "datasource/zip/zip_reader.h"

namespace datasource {

// Members copied unchanged (never decompressed) from a source archive, in its order.
struct CopiedSegments {
  std::vector<StoredZipMember> members;
  // The open archive file the members are copied from, a piece at a time where the system cannot
  // copy them file to file; -1 when their bytes are their `raw` views into an archive held in
  // memory. Owned by the caller.
  int source_fd = -1;
  // For a source file another program may write to: asked once the members are written, or a
  // copy failed, whether the file is still the version the members were taken from. Its error
  // fails the save, so that a member that may mix two versions is never kept.
  std::function<base::Status()> check_source = nullptr;
};
// New members, in the order given.
struct EmittedSegments {
  std::vector<EmittedMember> members;
};
// New members made one at a time while the container is written, each compressed and written
// before the next is made (segments re-emitted from the column store).
struct StreamedSegments {
  std::function<base::Status(const MemberSink&)> emit;
};
using ContainerSegments = std::variant<CopiedSegments, EmittedSegments, StreamedSegments>;

// Called with a file's path at one of a save's last steps (see write_container_atomically).
using SaveHook = std::function<base::Status(const std::filesystem::path&)>;
// Told where a version that another program put at the target now stands, when the save took it
// off the target and could not give it back there.
using KeptAsideHook = std::function<void(const std::filesystem::path&)>;

// ".<file name>.orvansave-<unique name>" in the target's folder ("document" for a target
// without a file name).
std::filesystem::path temporary_save_path(const std::filesystem::path& target);
// The start of those names, ".<file name>.orvansave-", for a unique name `unique_bytes` long:
// a file name too long to leave room for the rest is cut short, so that whatever name the
// target has, its temporary can be made.
std::string temporary_save_prefix(const std::filesystem::path& target, std::size_t unique_bytes);

// A target that is a symbolic link stays one: the file it leads to is the one written and
// replaced (file_behind_links).
//
// `on_written` is called with the temporary file's path once it has been validated, just before
// the replace. `on_replaced` is called once the new file stands at the target's name, with the
// path at which the file it replaced now stands (the temporary's name: the two were exchanged in
// one step), before that file is removed; it is not called when nothing was replaced, nor when
// what was replaced is no file (a folder, a device, a socket), which always goes back. An error
// from either keeps the target as it is: the replaced file is put back, the temporary file is
// removed and the save fails with that error. Where a newer version took the target meanwhile,
// the target keeps that one, and the version the save took off it (or one it cannot give back)
// is renamed beside it, never replacing anything, under a name the cleanup of a save's leftovers
// never takes; the error names it and `on_kept_aside` is told. On a file system that cannot
// exchange two files, a plain rename replaces whatever stands at the target then, and only
// `on_written` is asked.
base::Status write_container_atomically(const std::filesystem::path& target, std::string_view document_json,
                                        const ContainerSegments& segments, double now, const SaveHook& on_written,
                                        const SaveHook& on_replaced = nullptr,
                                        const KeptAsideHook& on_kept_aside = nullptr,
                                        const FileOps& ops = system_file_ops());

// Reads a written container back: a zip whose ".orvantavio_version" and "document.json"
// members exist and whose every member's bytes are reachable.
base::Status validate_written_container(const std::filesystem::path& path);

}  // namespace datasource
