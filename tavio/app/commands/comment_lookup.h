#pragma once
// Finding the comment a delete request names, first by its recorded position, then by its
// identity: the boat's key, and the annotation's key or else its time and text. A search that
// finds more than one counts as not found, so the wrong comment is never deleted.

#include <cstddef>
#include <optional>
#include <string>

#include "base/shared_text.h"
#include "datasource/document/document.h"

namespace tavio {

struct CommentIdentity {
  std::string boat;
  std::optional<std::string> key;
  double time = 0;   // epoch seconds, compared exactly (keyless comments only)
  base::SharedText text;  // compared exactly (keyless comments only)
};

// The boat: `boat_index` when it still carries the key, else the only boat with it.
std::optional<std::size_t> find_comment_boat(const datasource::Document& document, const std::string& boat,
                                             std::size_t boat_index);
// The annotation of `boat`: `index` when it still matches, else the only one that matches.
std::optional<std::size_t> find_comment_annotation(const datasource::Boat& boat, const CommentIdentity& comment,
                                                   std::size_t index);

// The delete question for a comment with its clock text and its preview (either may be empty).
std::string delete_comment_question(const std::string& clock, const std::string& preview);

}  // namespace tavio
