/*
 * Finds a comment again in the document's current content from what a delete request recorded, and
 * words the question asked before deleting it. Both lookups try the recorded index first and
 * otherwise accept a position only when exactly one entry matches, so an ambiguous identity finds
 * nothing rather than the wrong comment.
 */
#include "tavio/app/commands/comment_lookup.h"

#include <fmt/format.h>

namespace tavio {
namespace {

bool matches(const datasource::Annotation& annotation, const CommentIdentity& comment) {
  if (annotation.type != "Comment") return false;
  // A keyed comment matches on its key alone; an unkeyed one matches only unkeyed annotations with
  // exactly the same time in seconds and the same text, an absent text counting as empty.
  if (comment.key) return annotation.key == comment.key;
  if (annotation.key) return false;
  const std::optional<double> at = annotation.timestamp ? annotation.timestamp->to_seconds() : std::nullopt;
  return at && *at == comment.time && annotation.comment.value_or(base::SharedText()) == comment.text;
}

// The only index in [0, count) that `fits`; none for no match or for two.
template <class Fits>
std::optional<std::size_t> only_match(std::size_t count, Fits fits) {
  std::optional<std::size_t> found;
  for (std::size_t i = 0; i < count; ++i) {
    if (!fits(i)) continue;
    if (found) return std::nullopt;
    found = i;
  }
  return found;
}

}  // namespace

std::optional<std::size_t> find_comment_boat(const datasource::Document& document, const std::string& boat,
                                             std::size_t boat_index) {
  const auto& boats = document.boats;
  // Example: boats A, B, A and a request for A at index 1. Index 1 holds B, and A occurs twice, so
  // no boat is found.
  if (boat_index < boats.size() && boats[boat_index].key == boat) return boat_index;
  return only_match(boats.size(), [&](std::size_t i) { return boats[i].key == boat; });
}

std::optional<std::size_t> find_comment_annotation(const datasource::Boat& boat, const CommentIdentity& comment,
                                                   std::size_t index) {
  const auto& annotations = boat.annotations;
  if (index < annotations.size() && matches(annotations[index], comment)) return index;
  return only_match(annotations.size(), [&](std::size_t i) { return matches(annotations[i], comment); });
}

std::string delete_comment_question(const std::string& clock, const std::string& preview) {
  std::string question;
  // An empty clock or preview drops its part of the sentence; with both empty the question names
  // neither.
  if (!clock.empty() && !preview.empty()) {
    question = fmt::format("Delete the comment at {}, \u201c{}\u201d?", clock, preview);
  } else if (!clock.empty()) {
    question = fmt::format("Delete the comment at {}?", clock);
  } else if (!preview.empty()) {
    question = fmt::format("Delete the comment \u201c{}\u201d?", preview);
  } else {
    question = "Delete this comment?";
  }
  return question + "\n\nIt is removed from this document only, and Edit \u25b8 Undo brings it back.";
}

}  // namespace tavio
