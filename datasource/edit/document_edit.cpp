/*
 * Maps an edit to the label its undo history entry shows, chosen by the index of the variant
 * alternative.
 */
#include "datasource/edit/document_edit.h"

namespace datasource {

std::string_view edit_label(const DocumentEdit& edit) {
  static constexpr std::string_view labels[] = {
      "Rotate Media",       "Adjust Media Offset", "Add Comment",       "Add Media",
      "Remove Media",       "Move Media",          "Add Media Group",   "Remove Media Group",
      "Change Time Source", "Change Time Zone",    "Rename Media Group"};
  // The table follows the order of the Kind alternatives; a deleting comment overrides the "Add
  // Comment" label.
  if (const auto* c = std::get_if<DocumentEdit::Comment>(&edit.kind); c && c->deletes) return "Delete Comment";
  return labels[edit.kind_number()];
}

}  // namespace datasource
