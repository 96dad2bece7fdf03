#include "datasource/save/save_document.h"

#include <fcntl.h>
#include <unistd.h>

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

// A read-only descriptor of the mapped source archive, closed with the gathered segments.
class SourceDescriptor {
 public:
  SourceDescriptor() = default;
  explicit SourceDescriptor(int fd) : fd_(fd) {}
  SourceDescriptor(SourceDescriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  SourceDescriptor& operator=(SourceDescriptor&& other) noexcept {
    std::swap(fd_, other.fd_);
    return *this;
  }
  ~SourceDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  int fd() const { return fd_; }

 private:
  int fd_ = -1;
};

// The archive a copied save reads its segments from; kept alive while they are written.
struct GatheredSegments {
  std::optional<ZipArchive> source;
  SourceDescriptor source_file;
  ContainerSegments segments;
};

std::string quoted_name(const fs::path& path) {
  return fmt::format("\u201c{}\u201d", base::utf8_lossy(path.filename().string()));
}

// The column store's own copy of the opened file: mapped, its members copied from the mapping
// without passing through memory of this process's own. False when it cannot be read (a
// cleaner of the temporary folder may have removed it), with `out` left as it was.
bool gather_from_store_copy(const fs::path& copy, GatheredSegments& out) {
  const auto unreadable = [](const std::string& error) {
    base::log("tavio", "save: the column store's copy of the document cannot be read ({}); its members are taken "
              "from the document file instead", error);
    return false;
  };
  auto archive = map_zip_file(copy);
  if (!archive.ok()) return unreadable(archive.error());
  // The same file opened once more lets the system copy the members file to file; without it
  // they are written from the mapping. The members' headers are read through it too, so that
  // no page of the mapping is touched unless a member has to be written from it.
  SourceDescriptor file(::open(copy.c_str(), O_RDONLY | O_CLOEXEC));
  auto members = file.fd() >= 0 ? collect_zip_entries(*archive, file_read_at(file.fd(), copy))
                                : collect_zip_entries(*archive);
  if (!members.ok()) return unreadable(members.error());
  out.segments = CopiedSegments{std::move(*members), file.fd()};
  out.source = std::move(*archive);
  out.source_file = std::move(file);
  return true;
}

// The document file read whole, when it is still the version the document was read from or
// last saved as; none when it was changed, moved or removed since (or cannot be opened). It is
// read into memory rather than mapped: another program may shorten it meanwhile.
base::Result<std::optional<ZipArchive>> read_unchanged_document(const LoadedDocument& doc) {
  const fs::path path = anchored_path(doc.path, doc.working_folder);
  auto file = base::open_regular_file(path);
  if (!file) return std::optional<ZipArchive>();
  const std::optional<base::FileVersion> before = base::file_version_of(file->fd());
  if (!before || before != doc.file_version) return std::optional<ZipArchive>();
  auto bytes = base::read_open_file(*file, path);
  if (!bytes.ok()) return std::move(bytes).take_error();
  // Written to while it was read: the bytes may mix two versions.
  if (base::file_version_of(file->fd()) != before) return std::optional<ZipArchive>();
  auto archive = parse_zip_archive(std::move(*bytes));
  if (!archive.ok()) return base::make_error(fmt::format("{}: {}", path.string(), archive.error()));
  return std::optional<ZipArchive>(std::move(*archive));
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
    auto document = read_unchanged_document(doc);
    if (!document.ok()) return std::move(document).take_error();
    if (!*document) return gather_without_source(doc, *copy, target, context);
    out.source = std::move(**document);
    auto members = collect_zip_entries(*out.source);
    if (!members.ok()) return std::move(members).take_error();
    out.segments = CopiedSegments{std::move(*members)};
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

base::Status save_document_tvd3(LoadedDocument& doc, const fs::path& target, const SaveContext& context,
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
    written = base::file_version_at(temporary);
    return context.on_written ? context.on_written(temporary) : base::Status();
  };
  if (auto s = write_container_atomically(target, json, gathered->segments, context.now, note_written, ops); !s.ok()) {
    return s;
  }

  doc.body = std::move(body);
  doc.document = std::move(*typed);
  doc.path = target;
  doc.folder = document_folder(target);
  doc.from_tvd3 = true;
  doc.file_version = written;
  return {};
}

}  // namespace datasource
