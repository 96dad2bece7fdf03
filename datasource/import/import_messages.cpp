#include "datasource/import/import_messages.h"

#include <array>
#include <unordered_set>

#include <fmt/format.h>

#include "base/utf8.h"

namespace datasource {
namespace {

std::string limit_note(ScanLimit limit) {
  switch (limit) {
    case ScanLimit::FileCount:
      return fmt::format(
          "More than {} files were found. Only the first {} were examined \u2014 add the rest in a second import.",
          kImportLimits.max_files, kImportLimits.max_files);
    case ScanLimit::EntryCount:
      return fmt::format(
          "The folders held more than {} entries and were not read to the end. Not everything in them was "
          "examined.",
          kImportLimits.max_entries);
    case ScanLimit::FolderDepth:
      break;
  }
  return fmt::format(
      "Folders more than {} levels below the selection were not read, so there may be media in them that was not "
      "found. Add one of those folders directly to reach the media inside it.",
      kImportLimits.max_depth);
}

struct Noun {
  const char* one;
  const char* many;
};

constexpr std::array<Noun, 5> kNouns = {{
    {"low-resolution preview", "low-resolution previews"},
    {"thumbnail", "thumbnails"},
    {"subtitle file read as a timestamp", "subtitle files read as timestamps"},
    {"subtitle file", "subtitle files"},
    {"file that could not be read", "files that could not be read"},
}};

std::string join_notes(const std::vector<std::string>& notes) {
  std::string out;
  for (const std::string& note : notes) {
    if (!out.empty()) out += "\n\n";
    out += note;
  }
  return out;
}

std::string file_name_text(const std::filesystem::path& path) {
  const std::filesystem::path name = path.filename();
  return base::utf8_lossy(name.empty() ? path.native() : name.native());
}

// Why the directly chosen files were not added.
std::string chosen_files_message(const std::vector<std::filesystem::path>& selected,
                                 const std::vector<SkippedFile>& skipped) {
  std::unordered_set<std::string> chosen;
  for (const auto& path : selected) chosen.insert(path.native());
  std::vector<const SkippedFile*> entries;
  for (const SkippedFile& file : skipped) {
    if (chosen.contains(file.path.native())) entries.push_back(&file);
  }
  if (selected.size() == 1 && entries.size() == 1) {
    return fmt::format("\u201c{}\u201d could not be added \u2014 {}.", file_name_text(entries[0]->path),
                       file_role_label(entries[0]->reason));
  }
  const std::string head = selected.size() == 1
                               ? std::string("That file could not be added")
                               : fmt::format("None of the {} selected files could be added", selected.size());
  if (entries.empty()) return head + ".";
  std::array<std::size_t, kNouns.size()> counts{};
  for (const SkippedFile* file : entries) ++counts[static_cast<std::size_t>(file->reason.kind)];
  std::vector<SkippedFileCount> groups;
  for (std::size_t kind = 0; kind < counts.size(); ++kind) {
    if (counts[kind] != 0) groups.push_back({static_cast<SkipKind>(kind), counts[kind]});
  }
  const std::vector<std::string> items = skipped_file_phrases(groups);
  std::string list = items.back();
  if (items.size() > 1) {
    std::string leading;
    for (std::size_t i = 0; i + 1 < items.size(); ++i) leading += (i ? ", " : "") + items[i];
    list = fmt::format("{} and {}", leading, items.back());
  }
  return fmt::format("{} \u2014 {}.", head, list);
}

}  // namespace

std::vector<std::string> skipped_file_phrases(const std::vector<SkippedFileCount>& entries) {
  std::vector<std::string> phrases;
  for (const SkippedFileCount& entry : entries) {
    const Noun& noun = kNouns.at(static_cast<std::size_t>(entry.kind));
    phrases.push_back(fmt::format("{} {}", entry.count, entry.count == 1 ? noun.one : noun.many));
  }
  return phrases;
}

std::vector<std::string> import_truncation_message(const std::vector<ScanLimit>& limits) {
  std::vector<std::string> notes;
  for (ScanLimit limit : limits) notes.push_back(limit_note(limit));
  return notes;
}

std::optional<std::string> import_result_message(std::size_t added,
                                                 const std::vector<std::filesystem::path>& selected_files,
                                                 std::size_t folder_count, const std::vector<SkippedFile>& skipped,
                                                 const std::vector<ScanLimit>& limits, bool cancelled) {
  if (cancelled) return std::nullopt;
  const std::string notes = join_notes(import_truncation_message(limits));
  if (added > 0) {
    if (notes.empty()) return std::nullopt;
    return notes;
  }
  std::string message;
  if (selected_files.empty()) {
    if (folder_count == 0) {
      message = "No media files were found.";
    } else if (folder_count == 1) {
      message = "No media files were found in the selected folder.";
    } else {
      message = fmt::format("No media files were found in the {} selected folders.", folder_count);
    }
  } else {
    message = chosen_files_message(selected_files, skipped);
  }
  if (!notes.empty()) message = fmt::format("{}\n\n{}", message, notes);
  return message;
}

}  // namespace datasource
