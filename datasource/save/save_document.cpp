#include "datasource/save/save_document.h"

#include <sys/stat.h>

#include <cerrno>
#include <new>
#include <stdexcept>
#include <utility>

#include <fmt/format.h>

#include "base/ascii_text.h"
#include "base/file_version.h"
#include "base/json/writer.h"
#include "base/log.h"
#include "base/read_file.h"
#include "base/utf8.h"
#include "datasource/document/asset_location.h"
#include "datasource/save/relative_paths.h"
#include "datasource/segments/segment_format.h"

namespace fs = std::filesystem;
using base::json::JsonArray;
using base::json::JsonObject;
using base::json::JsonValue;

namespace datasource {

namespace {

// The file a copied save reads its members from, kept open while they are written.
struct GatheredSegments {
  base::RegularFileHandle source_file;
  ContainerSegments segments;
};

std::string quoted_name(const fs::path& path) {
  return fmt::format("\u201c{}\u201d", base::utf8_lossy(path.filename().string()));
}

// The members of the archive file opened as `file`, read through it in pieces (nothing of it is
// mapped or held in memory, so it may be of any size); `path` names it in errors.
base::Result<CopiedSegments> members_of(const base::RegularFileHandle& file, const fs::path& path) {
  auto members = scan_zip_members(file.size(), file_read_at(file.fd(), path));
  if (!members.ok()) return std::move(members).take_error();
  return CopiedSegments{std::move(*members), file.fd()};
}

// The column store's own copy of the opened file. False when it cannot be read (a cleaner of the
// temporary folder may have removed it), with `out` left as it was.
bool gather_from_store_copy(const fs::path& copy, GatheredSegments& out) {
  const auto unreadable = [](const std::string& error) {
    base::log("tavio", "save: the column store's copy of the document cannot be read ({}); its members are taken "
              "from the document file instead", error);
    return false;
  };
  auto file = base::open_regular_file(copy);
  if (!file) return unreadable(fmt::format("{}: {}", copy.string(), file.error()));
  auto members = members_of(*file, copy);
  if (!members.ok()) return unreadable(members.error());
  out.segments = std::move(*members);
  out.source_file = std::move(*file);
  return true;
}

// Whether nothing is at `path` now: it, or a folder on its way, does not exist.
bool is_gone(const fs::path& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) != 0 && (errno == ENOENT || errno == ENOTDIR);
}

// The document file, when it is still the version the document was read from or last saved as:
// its members are copied from it, and the copy fails when it changes meanwhile. False when it
// was changed, moved or removed since, or something else stands in its place. A file that is
// there but cannot be opened (no permission, no descriptor left) gives its own error.
base::Result<bool> gather_from_unchanged_document(const LoadedDocument& doc, GatheredSegments& out) {
  const fs::path path = anchored_path(doc.path, doc.working_folder);
  auto file = base::open_regular_file(path);
  if (!file) {
    if (is_gone(path) || file.error() == base::kNotARegularFile) return false;
    return base::make_error(fmt::format("{}: {}", path.string(), file.error()));
  }
  const std::optional<base::FileVersion> version = doc.file_version;
  if (!version || base::file_version_of(file->fd()) != version) return false;
  auto members = members_of(*file, path);
  if (!members.ok()) return std::move(members).take_error();
  // Identity, size and time again once every member is written: a program writing into the file
  // meanwhile changes its time or size, and the members may then mix two versions.
  const int fd = file->fd();
  members->check_source = [fd, version, name = quoted_name(doc.path)]() -> base::Status {
    if (base::file_version_of(fd) == version) return {};
    return base::make_error(fmt::format(
        "{} was changed while the save copied the parts of it that a save keeps, so nothing was saved. Use Save As "
        "to save the document as a new file.",
        name));
  };
  out.segments = std::move(*members);
  out.source_file = std::move(*file);
  return true;
}

// Whether `file`, a member's name within a data segment, is one of the files the store's
// channels make anew: the index, the metadata, the race information or a channel.
bool is_segment_file(std::string_view file) {
  return file.find('/') == std::string_view::npos &&
         (file == kMetadataSuffix || file == kRaceInfoSuffix || file.ends_with(".dat"));
}

// The members of the opened archive that a save re-emitting the data segments from the store
// would not write, in archive order. The segments of the boats the store holds are made anew
// from their channels (under the windows of their rows, which need not be the names they had);
// anything else the archive held exists nowhere else.
std::vector<std::string> members_left_out(const LoadedDocument& doc, const std::vector<std::string>& members) {
  std::vector<std::string> remade_prefixes;
  if (const auto* stored = std::get_if<Stored>(&doc.channels); stored != nullptr && stored->store) {
    for (std::string& prefix : segment_prefixes(members)) {
      for (const auto& [key, boat] : stored->store->boats()) {
        const std::string folder = boat_segment_folder(key);
        if (prefix.starts_with(folder) && starts_with_date_folder(std::string_view(prefix).substr(folder.size()))) {
          remade_prefixes.push_back(std::move(prefix));
          break;
        }
      }
    }
  }
  const auto remade = [&](std::string_view name) {
    for (const std::string& prefix : remade_prefixes) {
      if (name.starts_with(prefix) && is_segment_file(name.substr(prefix.size()))) return true;
    }
    return false;
  };
  std::vector<std::string> left_out;
  for (const std::string& name : members) {
    if (name != ".orvantavio_version" && name != "document.json" && !remade(name)) left_out.push_back(name);
  }
  return left_out;
}

StreamedSegments reemitted(const LoadedDocument& doc) {
  return StreamedSegments{[&doc](const MemberSink& sink) { return emit_segments_from_store(doc, sink); }};
}

// The segments of a document whose opened archive can no longer be read: a save over the
// document's own file is refused; one into another file re-emits the data segments and leaves
// any other member out only when asked.
base::Result<GatheredSegments> gather_without_source(const LoadedDocument& doc, const SourceCopy& copy,
                                                     const fs::path& target, const SaveContext& context) {
  const std::string name = quoted_name(doc.path);
  if (is_document_file(doc, target)) {
    return base::make_error(fmt::format(
        "{} was changed, moved or removed after it was opened, so the parts of it that a save keeps cannot be copied "
        "from it. Use Save As to save the document as a new file.",
        name));
  }
  if (auto s = check_segments_emittable(doc); !s.ok()) return std::move(s).take_error();
  const std::vector<std::string> left_out = members_left_out(doc, copy.members);
  if (!left_out.empty() && !(context.leave_out && context.leave_out(left_out))) {
    return base::make_error(fmt::format(
        "{} was changed, moved or removed after it was opened, and the document was not saved without the parts of "
        "it that can no longer be copied.",
        name));
  }
  GatheredSegments out;
  out.segments = reemitted(doc);
  return out;
}

base::Result<GatheredSegments> gather_segments(const LoadedDocument& doc, const fs::path& target,
                                               const SaveContext& context) {
  GatheredSegments out;
  if (const auto* copy = std::get_if<SourceCopy>(&doc.save_materials)) {
    if (!copy->path.empty() && gather_from_store_copy(copy->path, out)) return out;
    auto unchanged = gather_from_unchanged_document(doc, out);
    if (!unchanged.ok()) return std::move(unchanged).take_error();
    if (!*unchanged) return gather_without_source(doc, *copy, target, context);
  } else if (std::holds_alternative<Resident>(doc.save_materials)) {
    const auto* resident = std::get_if<ResidentArchive>(&doc.channels);
    if (resident == nullptr || !resident->archive) {
      return base::make_error("resident save materials without a resident archive");
    }
    auto members = collect_zip_entries(*resident->archive);
    if (!members.ok()) return std::move(members).take_error();
    out.segments = CopiedSegments{std::move(*members)};
  } else {
    // Checked now, so that a refusal writes nothing; the members are made while writing.
    if (auto s = check_segments_emittable(doc); !s.ok()) return std::move(s).take_error();
    out.segments = reemitted(doc);
  }
  return out;
}

// Where a file that cannot be found is kept pointing to: its stored relative location when it
// has one, which moves with the document and its media folder (a stored full path is often a
// camera card on another machine); else where the file should be.
std::optional<fs::path> expected_file(const Asset& asset, const fs::path& folder) {
  if (!asset.relative_path_components.empty()) return join_components(folder, asset.relative_path_components);
  return asset.candidate_file_path(folder);
}

}  // namespace

bool is_document_file(const LoadedDocument& doc, const fs::path& target) {
  const fs::path file = anchored_path(doc.path, doc.working_folder).lexically_normal();
  const fs::path other = anchored_path(target, doc.working_folder).lexically_normal();
  std::error_code unknown;
  return file == other || fs::equivalent(file, other, unknown);
}

bool is_tvd3_path(const fs::path& path) {
  const std::string name = path.filename().string();
  const size_t dot = name.rfind('.');
  if (dot == std::string::npos || dot == 0) return false;
  std::string_view extension = std::string_view(name).substr(dot + 1);
  if (extension.size() != 4) return false;
  return base::ascii_lower(extension) == "tvd3";
}

size_t rederive_relative_paths(JsonValue& body, const Document& document, const fs::path& folder,
                               const fs::path& target, const RelinkMap& relinks) {
  // Both ends of every comparison are full paths; a relative path here, such as a stored path
  // that was looked for from the present working directory, is read from that directory.
  std::error_code unknown;
  const fs::path here = fs::current_path(unknown);
  const fs::path target_folder = anchored_path(document_folder(target), here);
  JsonValue* groups = body.is_object() ? body.as_object().find("mediaGroups") : nullptr;
  if (groups == nullptr || !groups->is_array()) return 0;
  size_t unmatched = 0;
  JsonArray& group_list = groups->as_array();
  for (size_t g = 0; g < group_list.size(); ++g) {
    JsonValue* assets = group_list[g].is_object() ? group_list[g].as_object().find("assets") : nullptr;
    if (assets == nullptr || !assets->is_array()) continue;
    JsonArray& asset_list = assets->as_array();
    for (size_t a = 0; a < asset_list.size(); ++a) {
      const bool matched = g < document.media_groups.size() && a < document.media_groups[g].assets.size() &&
                           asset_list[a].is_object();
      if (!matched) {
        ++unmatched;
        continue;
      }
      const Asset& asset = document.media_groups[g].assets[a];
      JsonObject& record = asset_list[a].as_object();
      std::optional<fs::path> file = asset.locate_file(folder, relinks);
      const bool exists = file.has_value();
      if (!file) file = expected_file(asset, folder);
      if (file) file = anchored_path(*file, here);
      if (exists) record.set("path", base::utf8_lossy(file->native()));
      record.set("pathExists", exists);
      if (file) {
        JsonArray components;
        for (std::string& name : relative_path_between(target_folder, *file)) {
          components.emplace_back(base::utf8_lossy(name));
        }
        record.set("relativePathComponents", std::move(components));
      }
    }
  }
  return unmatched;
}

void write_save_metadata(JsonValue& body, const fs::path& target, const SaveContext& context) {
  if (!body.is_object()) return;
  JsonObject host;
  if (context.host_name) host.set("name", *context.host_name);
  JsonObject metadata;
  metadata.set("host", std::move(host));
  if (target.has_filename()) metadata.set("documentFilename", base::utf8_lossy(target.filename().native()));
  body.as_object().set("metaData", std::move(metadata));
}

namespace {

// save_document_tvd3 but for running out of memory, which it leaves to its caller.
base::Status save_tvd3(LoadedDocument& doc, const fs::path& target, const SaveContext& context,
                       const FileOps& ops) {
  if (!is_tvd3_path(target)) return base::make_error(fmt::format("{}: v3 writes .tvd3 documents only", target.string()));
  if (auto extracted = extract_channels_for_save(doc); !extracted.ok()) return extracted;
  if (const auto* refused = std::get_if<Refused>(&doc.save_materials)) return base::make_error(refused->reason);

  JsonValue body = doc.body;
  // A document opened by a relative path has a relative folder: read from the working
  // directory it was opened in, as the target's own relative path is.
  const size_t unmatched =
      rederive_relative_paths(body, doc.document, anchored_path(doc.folder, doc.working_folder),
                              anchored_path(target, doc.working_folder), context.relinks);
  if (unmatched > 0) {
    return base::make_error(fmt::format(
        "{} media asset(s) could not be matched between the document and its body, so their paths would have been "
        "left describing the previous location",
        unmatched));
  }
  write_save_metadata(body, target, context);
  // The saved body must read back as a document: a body that does not is never written.
  auto typed = Document::from_json_value(body);
  if (!typed.ok()) return base::make_error("document.json: " + typed.error());

  std::string json;
  json.reserve(128);
  base::json::write_compact(json, body);

  auto gathered = gather_segments(doc, target, context);
  if (!gathered.ok()) return std::move(gathered).take_error();
  // The written file's version, taken before it replaces the target, is the one later saves
  // compare the document file with.
  std::optional<base::FileVersion> written;
  const SaveHook note_written = [&](const fs::path& temporary) {
    auto version = base::file_version_at(temporary);
    written = version.ok() ? *version : std::nullopt;
    return context.on_written ? context.on_written(temporary) : base::Status();
  };
  // Made before the target is replaced, so that nothing after it needs memory.
  fs::path path = target;
  fs::path folder = document_folder(target);
  if (auto s = write_container_atomically(target, json, gathered->segments, context.now, note_written,
                                            context.on_replaced, context.on_kept_aside, ops); !s.ok()) {
    return s;
  }

  doc.body = std::move(body);
  doc.document = std::move(*typed);
  doc.path = std::move(path);
  doc.folder = std::move(folder);
  doc.from_tvd3 = true;
  doc.file_version = written;
  return {};
}

}  // namespace

base::Status save_document_tvd3(LoadedDocument& doc, const fs::path& target, const SaveContext& context,
                                const FileOps& ops) {
  // Running out of memory anywhere in the save (a large body, its text, a member) fails this
  // save alone: what it made is gone with the stack, and the document and the target are as
  // they were.
  try {
    return save_tvd3(doc, target, context, ops);
  } catch (const std::bad_alloc&) {
  } catch (const std::length_error&) {
  }
  return base::make_error(fmt::format("{}: not enough memory to save the document", target.string()));
}

}  // namespace datasource
