/*
 * Flattens every boat's annotations into one list of comment rows, sorted by time. It skips
 * annotations that are not comments or that lack a usable finite time. Each row records its boat
 * and annotation indices, so callers can find the annotation in the same boat vector.
 * primary_boat_key chooses the boat that new comments go to.
 */
#include "present/comments/comment_rows.h"

#include <algorithm>
#include <cmath>

#include "present/metric.h"

namespace present {

std::vector<CommentRow> collect_comment_rows(const std::vector<datasource::Boat>& boats) {
  std::vector<CommentRow> rows;
  for (std::size_t b = 0; b < boats.size(); ++b) {
    const datasource::Boat& boat = boats[b];
    for (std::size_t i = 0; i < boat.annotations.size(); ++i) {
      const datasource::Annotation& annotation = boat.annotations[i];
      const bool is_comment = annotation.type && *annotation.type == "Comment";
      // An annotation with comment text counts even without the "Comment" type. A "Comment"
      // annotation without text gets an empty text.
      if (!is_comment && !annotation.comment) continue;
      if (!annotation.timestamp) continue;
      const std::optional<double> time = annotation.timestamp->to_seconds();
      // Dropping timestamps that cannot be converted or are not finite keeps every row's time
      // finite, so the sort compares real numbers.
      if (!time || !std::isfinite(*time)) continue;
      rows.push_back({annotation.comment.value_or(base::SharedText()), boat.key, display_label_or_key(boat.key, boat.name),
                      annotation.key, *time, b, i, is_comment});
    }
  }
  // The sort is stable, so rows at the same time keep the order of collection: by boat, then by
  // annotation.
  std::stable_sort(rows.begin(), rows.end(), [](const CommentRow& a, const CommentRow& b) { return a.time < b.time; });
  return rows;
}

std::optional<std::string> primary_boat_key(const std::vector<datasource::Boat>& boats,
                                            const std::vector<std::string>& selection) {
  if (boats.empty()) return std::nullopt;
  if (!selection.empty()) {
    for (const datasource::Boat& boat : boats) {
      // Only the first selected key is tried; later entries of the selection are never considered.
      if (boat.key == selection.front()) return boat.key;
    }
  }
  return boats.front().key;
}

}  // namespace present
