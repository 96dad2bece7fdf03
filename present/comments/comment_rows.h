#pragma once
// The document's comments as one time-ordered list, and the boat a new comment goes to.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "base/shared_text.h"
#include "datasource/document/boat.h"

namespace present {

struct CommentRow {
  base::SharedText text;  // empty when the annotation has no comment member
  std::string boat_key;
  base::SharedText boat_name;  // the trimmed name, or the key when it is blank or "?"
  std::optional<std::string> key;
  double time = 0;  // epoch seconds, always finite
  // Where the annotation sits in the document from which the rows were collected.
  std::size_t boat_index = 0;
  std::size_t index = 0;
  bool is_comment = false;  // its type is exactly "Comment"

  bool operator==(const CommentRow&) const = default;
};

// Every annotation of type "Comment" or with a comment member, with a usable time, ordered by
// time; at the same instant in the boats' order, then the annotations' order.
std::vector<CommentRow> collect_comment_rows(const std::vector<datasource::Boat>& boats);

// The boat a window's new comment goes to: the first key of its boat selection when the
// document has that boat, else the document's first boat; none without boats.
std::optional<std::string> primary_boat_key(const std::vector<datasource::Boat>& boats,
                                            const std::vector<std::string>& selection);

}  // namespace present
