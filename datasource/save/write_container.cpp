#include "datasource/save/write_container.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <new>
#include <optional>
#include <system_error>
#include <thread>

#include <fmt/format.h>

#include "base/file_name_head.h"
#include "base/log.h"
#include "base/thread_name.h"
#include "base/utf8.h"
#include "datasource/colstore/instance.h"
#include "datasource/loading/loaded_document.h"
#include "datasource/save/save_leftovers.h"
#include "datasource/save/save_location.h"
#include "datasource/zip/buffered_file_writer.h"
#include "datasource/zip/zip_writer.h"

namespace fs = std::filesystem;

namespace datasource {

namespace {

constexpr std::string_view kVersionMember = ".orvantavio_version";
constexpr std::string_view kDocumentMember = "document.json";
// How much of the file is put in place before the system is asked to start writing it out: small
// stretches keep the device busy from the start (a 423 MiB copy was written out fastest at 2 to
// 8 MiB, 15 % slower at 16 MiB, slower still at 64 MiB or at the final fsync alone).
constexpr std::uint64_t kWritebackStep = std::uint64_t{4} << 20;

std::span<const uint8_t> as_bytes(std::string_view text) {
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

std::string error_text(int err) { return std::generic_category().message(err); }

// File systems without a write barrier answer fsync with one of these; anything else means the
// bytes may not have reached the device.
bool is_missing_barrier_error(int err) { return err == EINVAL || err == ENOTSUP || err == EOPNOTSUPP || err == EROFS; }

base::Status copy_members(ZipWriter& zip, const CopiedSegments& copied) {
  for (const StoredZipMember& m : copied.members) {
    // The new body and version replace any the source carried.
    if (m.name == kVersionMember || m.name == kDocumentMember) continue;
    auto status = copied.source_fd >= 0
                      ? zip.copy_entry(m.name, m.method, m.crc32, m.uncompressed_size,
                                       FileRange{copied.source_fd, m.offset, m.stored_size})
                      : zip.write_entry(m.name, m.method, m.crc32, m.uncompressed_size, m.raw);
    if (!status.ok()) return status;
  }
  return zip.finish();
}

base::Status write_members(ZipWriter& zip, std::string_view document_json, const ContainerSegments& segments) {
  if (auto s = zip.add_file(kVersionMember, as_bytes("3")); !s.ok()) return s;
  if (auto s = zip.add_file(kDocumentMember, as_bytes(document_json)); !s.ok()) return s;
  if (const auto* emitted = std::get_if<EmittedSegments>(&segments)) {
    for (const EmittedMember& m : emitted->members) {
      if (auto s = zip.add_file(m.name, m.bytes); !s.ok()) return s;
    }
  } else if (const auto* streamed = std::get_if<StreamedSegments>(&segments)) {
    auto add = [&](std::string_view name, std::span<const uint8_t> bytes) { return zip.add_file(name, bytes); };
    if (auto s = streamed->emit(add); !s.ok()) return s;
  } else {
    const CopiedSegments& copied = std::get<CopiedSegments>(segments);
    base::Status status = copy_members(zip, copied);
    // The copies are finished (finish() flushes any put off): a source that changed meanwhile
    // may have given bytes of two versions, or ended early, and says so itself.
    if (copied.check_source) {
      if (auto same = copied.check_source(); !same.ok()) return same;
    }
    return status;
  }
  return zip.finish();
}

// A file as the file system knows it, whatever name stands for it.
struct FileId {
  dev_t device = 0;
  ino_t inode = 0;
  bool operator==(const FileId&) const = default;
};

// The file that the name itself stands for (a link, not what it leads to); none where nothing
// stands.
std::optional<FileId> file_at(const fs::path& path) {
  struct stat named {};
  if (::lstat(path.c_str(), &named) != 0) return std::nullopt;
  return FileId{named.st_dev, named.st_ino};
}

// Everything from the first byte to the validated file; the temporary file is left for the
// caller to put in place or remove. `written` is the file as its descriptor knows it, so that
// it is told from any other that a name may hold later.
base::Status write_temporary(const fs::path& target, const fs::path& temp, std::string_view document_json,
                             const ContainerSegments& segments, double now, const FileOps& ops, bool& created,
                             int& lock_fd, FileId& written) {
  auto file = BufferedFileWriter::create_new(temp, ops);
  if (!file.ok()) return std::move(file).take_error();
  created = true;
  // The device writes while the rest is still being copied, instead of all of it at the fsync.
  file->start_writeback_every(kWritebackStep);
  // Held through a descriptor of its own until the file is put in place or removed, so that no
  // other instance takes it for the leftover of a killed save.
  lock_fd = ::open(temp.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (lock_fd >= 0) take_save_lock(lock_fd);
  {
    ZipWriter zip(*file, now);
    if (auto s = write_members(zip, document_json, segments); !s.ok()) return s;
  }
  if (auto s = file->flush(); !s.ok()) return base::make_error(fmt::format("flush: {}", s.error()));
  // Readers of the target keep their access: the new file takes its mode and group.
  if (const int err = ops.copy_mode(file->fd(), target); err != 0) {
    base::log("tavio", "save: could not give {} the mode of {}: {}", temp.string(), target.string(), error_text(err));
  }
  if (const int err = ops.fsync(file->fd()); err != 0) {
    if (!is_missing_barrier_error(err)) return base::make_error(fmt::format("fsync: {}", error_text(err)));
    base::log("tavio",
              "save: no write barrier available on {} ({}); the write itself reported no error and the container is "
              "checked next, but durability across a power loss is not guaranteed on this volume",
              temp.string(), error_text(err));
  }
  struct stat opened {};
  if (::fstat(file->fd(), &opened) != 0) return base::make_error(fmt::format("fstat: {}", error_text(errno)));
  written = {opened.st_dev, opened.st_ino};
  if (auto s = file->close(); !s.ok()) return base::make_error(fmt::format("close: {}", s.error()));
  return validate_written_container(temp);
}

// The replaced document's space is given back when its last descriptor closes, which for a large
// document takes a good part of a second: a descriptor held across the replace and closed on a
// thread of its own keeps that out of the save. It holds the save's lock too, so that while the
// replaced file stands at the temporary's name no other save takes it for a leftover. -1 when
// there is nothing to hold.
int hold_replaced_file(const fs::path& target) {
  const int fd = ::open(target.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd >= 0) take_save_lock(fd);
  return fd;
}

// What stands at `path` when it is neither a file nor a link (which the check after the replace
// looks through): "a folder", say; null otherwise.
const char* not_a_file(const fs::path& path) {
  struct stat named {};
  if (::lstat(path.c_str(), &named) != 0 || S_ISREG(named.st_mode) || S_ISLNK(named.st_mode)) return nullptr;
  if (S_ISDIR(named.st_mode)) return "a folder";
  if (S_ISCHR(named.st_mode) || S_ISBLK(named.st_mode)) return "a device";
  if (S_ISSOCK(named.st_mode)) return "a socket";
  if (S_ISFIFO(named.st_mode)) return "a named pipe";
  return "something other than a file";
}

// Where a version that another program put at the target goes when the save took it off the
// target and cannot give it back there: beside the target, under a name a user finds and the
// cleanup of leftovers never takes, "race (kept 2026-12-18 10.15.03).tvd3", or, where that is
// taken, the same with the save's unique part. Made before the replace, after which nothing
// may need memory.
struct AsideNames {
  fs::path dated;
  fs::path unique;
};

AsideNames aside_names(const fs::path& file, std::string_view unique) {
  char when[32] = "";
  const std::time_t now = std::time(nullptr);
  struct tm local {};
  if (::localtime_r(&now, &local) != nullptr) std::strftime(when, sizeof when, "%Y-%m-%d %H.%M.%S", &local);
  const std::string stem = file.stem().native();
  const std::string extension = file.extension().native();
  const fs::path folder = document_folder(file);
  const auto named = [&](std::string_view more) {
    const std::string added = fmt::format(" (kept {}{}){}", when, more, extension);
    return folder / (std::string(base::file_name_head(stem, added.size())) + added);
  };
  return {named(""), named(fmt::format(" {}", unique))};
}

// The temporary's name holds a version another program wrote, which is not the cleanup's to
// take: it goes to one of `aside`'s names, never replacing anything. Where it stands then (the
// temporary's own name where no other could be had). Allocates nothing.
const fs::path* keep_aside(const fs::path& temp, const AsideNames& aside, const FileOps& ops, bool& placed) {
  placed = true;
  for (const fs::path* name : {&aside.dated, &aside.unique}) {
    const int err = ops.rename_noreplace(temp, *name);
    if (err == 0) return name;
    if (err != EEXIST) break;
  }
  return &temp;
}

// After a refusal, or a check that could not be made: the target is given back the version
// another program put there, and the written file goes back to the temporary's name, for the
// cleanup. Where the exchange back brings a version newer than the one it gave (a third renamed
// over the target meanwhile), it is exchanged again, so that the target ends with the newest;
// the older one goes beside it, under one of `aside`'s names, as does a version that cannot be
// given back. A target emptied meanwhile takes the version back by a rename. Where a version of
// another program's was left: null where none was, else the name it stands at (the temporary's
// own where no other could be had). Allocates nothing, so that it also serves a check that ran
// out of memory.
const fs::path* put_back(const fs::path& temp, const fs::path& file, const FileId& written, const AsideNames& aside,
                         const FileOps& ops, bool& placed) {
  // A bound on the rounds, for a target that other programs keep replacing.
  constexpr int kRounds = 8;
  FileId given = written;                        // what the save put at the target last
  std::optional<FileId> giving = file_at(temp);  // what it gives the target now
  for (int round = 0; giving && round < kRounds; ++round) {
    int err = ops.exchange(temp, file);
    if (err == ENOENT) {
      err = ops.rename_noreplace(temp, file);
      if (err == 0) giving.reset();
      if (err == 0 || err == EEXIST) continue;  // EEXIST: a version came; the next round exchanges with it
      break;
    }
    if (err != 0) break;
    const std::optional<FileId> taken = file_at(temp);
    // What the save put there last came back: nothing came meanwhile.
    if (taken == given && given == written) return nullptr;
    if (taken == given) break;
    given = *giving;
    giving = taken;
  }
  // Nothing stands at the temporary's name, or a version that could not go back (or an older
  // one, or the newest where the rounds ran out).
  if (giving) return keep_aside(temp, aside, ops, placed);
  placed = true;
  return nullptr;
}

// The save's error once put_back left a version of another program's at `kept`: the caller is
// told where, and so is the user.
base::Status refused(base::Error refusal, const fs::path* kept, const KeptAsideHook& on_kept_aside) {
  if (kept == nullptr) return refusal;
  if (on_kept_aside) on_kept_aside(*kept);
  base::log("tavio", "save: the version another program put at the target meanwhile is kept as {}", kept->string());
  return base::make_error(
      fmt::format("{}; the version that stood there meanwhile is kept as {}", refusal.message, kept->string()));
}

// Puts the written file in the target's place. The two are exchanged in one step, so that what
// was replaced is known for certain, whenever another program put it there: anything but a file
// (or a link) goes straight back, and a file is seen by `on_replaced` at the temporary's name and
// removed only once accepted. A target where nothing stands is taken by a rename that never
// replaces, so a file that appears there meanwhile is exchanged and seen too. A file system that
// can do neither gets a plain rename. `placed` is set once the temporary's name holds nothing for
// the cleanup to remove.
base::Status put_in_place(const fs::path& temp, const fs::path& file, const FileId& written, const AsideNames& aside,
                          const SaveHook& on_replaced, const KeptAsideHook& on_kept_aside, const FileOps& ops,
                          bool& placed) {
  int err = ops.exchange(temp, file);
  if (err == ENOENT) {
    err = ops.rename_noreplace(temp, file);
    if (err == 0) {
      placed = true;
      return {};
    }
    if (err == EEXIST) err = ops.exchange(temp, file);
  }
  if (err == EINVAL || err == ENOSYS) {
    err = ops.rename(temp, file);
    placed = err == 0;
    return placed ? base::Status() : base::make_error(fmt::format("rename: {}", error_text(err)));
  }
  if (err != 0) return base::make_error(fmt::format("rename: {}", error_text(err)));
  // A folder, a device or a socket is no document to replace, whatever the questions before.
  if (const char* standing = not_a_file(temp)) {
    const fs::path* kept = put_back(temp, file, written, aside, ops, placed);
    return refused(base::make_error(fmt::format("{}: {} stands there, not a document; it is left as it is",
                                                file.string(), standing)),
                   kept, on_kept_aside);
  }
  if (on_replaced) {
    base::Status accepted;
    try {
      accepted = on_replaced(temp);
    } catch (...) {
      // Unchecked is refused: a check that could not be made (no memory left) keeps the file.
      const fs::path* kept = put_back(temp, file, written, aside, ops, placed);
      if (kept != nullptr && on_kept_aside) on_kept_aside(*kept);
      throw;
    }
    if (!accepted.ok()) {
      base::Error refusal = std::move(accepted).take_error();
      return refused(std::move(refusal), put_back(temp, file, written, aside, ops, placed), on_kept_aside);
    }
  }
  placed = true;
  if (const int left = ops.unlink(temp); left != 0) {
    // The save has happened: a log line that finds no memory left is not worth failing it for.
    try {
      base::log("tavio", "save: could not remove the replaced version, now {}: {}", temp.string(), error_text(left));
    } catch (const std::bad_alloc&) {
    }
  }
  return {};
}

void release_in_background(int fd) {
  if (fd < 0) return;
  try {
    std::thread([fd] {
      base::name_current_thread("save-release");
      ::close(fd);
    }).detach();
  } catch (...) {
    // No thread could be had (nor the memory to start one): the space is given back here.
    ::close(fd);
  }
}

// Removes a save's temporary file unless it took the target's place, and lets go of its lock,
// when the save ends, however it ends: an exception too (no memory left for the members, a hook
// that fails) leaves nothing of the save beside the target.
class TemporaryCleanup {
 public:
  TemporaryCleanup(const FileOps& ops, const fs::path& temp, const bool& created, const bool& placed,
                   const int& lock_fd)
      : ops_(ops), temp_(temp), created_(created), placed_(placed), lock_fd_(lock_fd) {}
  TemporaryCleanup(const TemporaryCleanup&) = delete;
  TemporaryCleanup& operator=(const TemporaryCleanup&) = delete;
  ~TemporaryCleanup() {
    if (created_ && !placed_) (void)ops_.unlink(temp_);
    if (lock_fd_ >= 0) ::close(lock_fd_);
  }

 private:
  const FileOps& ops_;
  const fs::path& temp_;
  const bool& created_;
  const bool& placed_;
  const int& lock_fd_;
};

}  // namespace

std::string temporary_save_prefix(const fs::path& target, std::size_t unique_bytes) {
  constexpr std::string_view kMark = ".orvansave-";
  const std::string name = target.has_filename() ? base::utf8_lossy(target.filename().native()) : "document";
  return fmt::format(".{}{}", base::file_name_head(name, 1 + kMark.size() + unique_bytes), kMark);
}

fs::path temporary_save_path(const fs::path& target) {
  const std::string unique = unique_name();
  return document_folder(target) / (temporary_save_prefix(target, unique.size()) + unique);
}

base::Status write_container_atomically(const fs::path& target, std::string_view document_json,
                                        const ContainerSegments& segments, double now, const SaveHook& on_written,
                                        const SaveHook& on_replaced, const KeptAsideHook& on_kept_aside,
                                        const FileOps& ops) {
  // Everything below works on the real file: the new file is made beside it and takes its place.
  auto behind = file_behind_links(target);
  if (!behind.ok()) return std::move(behind).take_error();
  const fs::path file = std::move(*behind);
  remove_save_leftovers(file);
  const fs::path temp = temporary_save_path(file);
  // Made now, not between the check before the replace and the replace.
  const AsideNames aside = aside_names(file, unique_name());
  bool created = false;
  int lock_fd = -1;
  bool placed = false;
  FileId written;
  const TemporaryCleanup cleanup(ops, temp, created, placed, lock_fd);
  base::Status status =
      write_temporary(file, temp, document_json, segments, now, ops, created, lock_fd, written);
  if (status.ok() && on_written) status = on_written(temp);
  if (status.ok()) {
    // Let go of however the replace ends: an error's text, or a check, may find no memory left.
    const struct Held {
      int fd;
      ~Held() { release_in_background(fd); }
    } replaced{hold_replaced_file(file)};
    status = put_in_place(temp, file, written, aside, on_replaced, on_kept_aside, ops, placed);
  }
  if (!status.ok()) return status;
  // Makes the rename itself durable; a folder that cannot be synced still holds the new file, and
  // so does one whose name finds no memory left: the save has happened.
  try {
    const fs::path folder = document_folder(file);
    (void)ops.sync_folder(folder.empty() ? fs::path(".") : folder);
  } catch (const std::bad_alloc&) {
  }
  return {};
}

base::Status validate_written_container(const fs::path& path) {
  // The structure alone is checked (every member's bytes lie where its headers say), so small
  // reads of the headers do instead of the whole file.
  auto entries = scan_zip_file(path);
  if (!entries.ok()) return base::make_error(fmt::format("validate {}: {}", path.string(), entries.error()));
  for (std::string_view member : {kVersionMember, kDocumentMember}) {
    bool found = false;
    for (const ZipEntry& e : *entries) found = found || e.name == member;
    if (!found) {
      return base::make_error(
          fmt::format("validate {}: the written container has no {}", path.string(), member));
    }
  }
  return {};
}

}  // namespace datasource
