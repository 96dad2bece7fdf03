#pragma once
// The media window's wording: why the import buttons are disabled, their hover texts, the
// scan progress line, the empty-table texts, the counts, the answer to dropped files and the
// name of a new group.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace present {

inline constexpr std::string_view kNoDocumentRefusal = "Open a document first.";
inline constexpr std::string_view kNoGroupRefusal = "This document has no media groups yet.";
inline constexpr std::string_view kOtherImportRefusal = "Another media import is still running.";
inline constexpr std::string_view kOwnImportRefusal = "A media import is already running.";

inline constexpr std::string_view kAddFolderHover = "Add every media file in a folder, including its subfolders";
inline constexpr std::string_view kCancelScanHover = "Stop looking for media files. Nothing is added.";

// Which window's import runs, as one media window sees it.
enum class ImportOwner { None, ThisWindow, OtherWindow };

// The media import as the footer shows it: nothing of this window's, looking for files, or
// probing them.
struct ImportProgressView {
  enum class Stage { None, Collecting, Probing } stage = Stage::None;
  std::size_t files_probed = 0;
  std::size_t files_total = 0;

  // probed / total, at most 1, and 1 with no files.
  double fraction() const;
  bool operator==(const ImportProgressView&) const = default;
};

// "Scanning {probed} of {total} files…" while probing, "Looking for media files…" while
// collecting; empty with no progress.
std::string scan_progress_text(const ImportProgressView& progress);

// Why "Add Media…" and "Add Folder…" are disabled (the first reason that applies); none when
// they are enabled.
std::optional<std::string_view> add_media_refusal(bool document_open, bool group_shown, ImportOwner import);
std::string add_media_hover(std::string_view group_label);
std::string add_media_destination_text(std::string_view group_label);

// Why a group command (it needs a document and a group) is disabled.
std::string_view group_command_refusal(bool document_open);

// The text the table area shows instead of the table; none when the table shows.
std::optional<std::string_view> media_empty_state(bool document_open, bool group_shown, std::size_t file_count);

// "no media", "1 file", "{n} files".
std::string file_count_label(std::size_t count);
// "{n} selected"; none for an empty selection.
std::optional<std::string> selection_count_label(std::size_t selected);

// What dropped files would do.
struct DropAnswer {
  bool accepted = false;
  std::string text;

  bool operator==(const DropAnswer&) const = default;
};
DropAnswer media_drop_answer(bool document_open, const std::optional<std::string>& shown_group_label,
                             ImportOwner import);

// "Group {n}" with the smallest n ≥ 1 no label equals.
std::string next_group_name(const std::vector<std::string>& labels);

}  // namespace present
