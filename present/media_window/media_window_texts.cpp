/*
 * Builds the media window's user-facing strings from plain state flags and counts. The refusal
 * helpers test their preconditions in a fixed order and report the first one that fails.
 * add_media_refusal and media_drop_answer share the same refusal constants. Only media_drop_answer
 * also refuses while this window's own import runs.
 */
#include "present/media_window/media_window_texts.h"

#include <algorithm>

#include <fmt/format.h>

namespace present {

double ImportProgressView::fraction() const {
  // With nothing to probe, progress reads as complete instead of dividing by zero. std::min keeps
  // the fraction at 1 if the probed count ever passes the total.
  if (files_total == 0) return 1.0;
  return std::min(1.0, static_cast<double>(files_probed) / static_cast<double>(files_total));
}

std::string scan_progress_text(const ImportProgressView& progress) {
  switch (progress.stage) {
    case ImportProgressView::Stage::Probing:
      return fmt::format("Scanning {} of {} files…", progress.files_probed, progress.files_total);
    case ImportProgressView::Stage::Collecting: return "Looking for media files…";
    // The None stage, and any value outside the listed stages, falls through to an empty string.
    case ImportProgressView::Stage::None: break;
  }
  return {};
}

// Order matters: with no document and no group, the document refusal is the one reported. An
// import owned by this window is not a refusal here.
std::optional<std::string_view> add_media_refusal(bool document_open, bool group_shown, ImportOwner import) {
  if (!document_open) return kNoDocumentRefusal;
  if (!group_shown) return kNoGroupRefusal;
  if (import == ImportOwner::OtherWindow) return kOtherImportRefusal;
  return std::nullopt;
}

std::string add_media_hover(std::string_view group_label) {
  return fmt::format("Add media files to “{}”. The files stay where they are — the document records where to find them.",
                     group_label);
}

std::string add_media_destination_text(std::string_view group_label) { return fmt::format("into {}", group_label); }

// Callers already know a group is missing, so this only picks which missing precondition to name.
std::string_view group_command_refusal(bool document_open) {
  return document_open ? kNoGroupRefusal : kNoDocumentRefusal;
}

std::optional<std::string_view> media_empty_state(bool document_open, bool group_shown, std::size_t file_count) {
  if (!document_open) return "No document is open.\nOpen a document to manage the media in it.";
  if (!group_shown) return "This document has no media groups.\nMake one with the New Group… button above, then add files to it.";
  if (file_count == 0) return "No media files in this group.\nUse the Add Media… button below to add some.";
  return std::nullopt;
}

std::string file_count_label(std::size_t count) {
  if (count == 0) return "no media";
  if (count == 1) return "1 file";
  return fmt::format("{} files", count);
}

std::optional<std::string> selection_count_label(std::size_t selected) {
  if (selected == 0) return std::nullopt;
  return fmt::format("{} selected", selected);
}

// Example: an open document showing group "Race 1" with no import running gives accepted with the
// text "Add to “Race 1”".
DropAnswer media_drop_answer(bool document_open, const std::optional<std::string>& shown_group_label,
                             ImportOwner import) {
  if (!document_open) return {false, std::string(kNoDocumentRefusal)};
  if (!shown_group_label) return {false, std::string(kNoGroupRefusal)};
  if (import == ImportOwner::OtherWindow) return {false, std::string(kOtherImportRefusal)};
  if (import == ImportOwner::ThisWindow) return {false, std::string(kOwnImportRefusal)};
  return {true, fmt::format("Add to “{}”", *shown_group_label)};
}

std::string next_group_name(const std::vector<std::string>& labels) {
  // Ends after at most labels.size() + 1 candidates, because only that many names can be taken.
  // Example: labels {"Group 1", "Group 3"} give "Group 2".
  for (std::size_t n = 1;; ++n) {
    std::string name = fmt::format("Group {}", n);
    if (std::find(labels.begin(), labels.end(), name) == labels.end()) return name;
  }
}

}  // namespace present
