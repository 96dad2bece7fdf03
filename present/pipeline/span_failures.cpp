/*
 * Builds, tests, stores and looks up the failed spans of a media group. The shared list is read
 * and appended only under its mutex, and a null handle turns both into no-ops: an empty copy, or a
 * dropped entry. Lookup puts a whole-group entry ahead of any ranged one.
 */
#include "present/pipeline/span_failures.h"

#include <limits>

#include "present/clamp.h"

namespace present {

SpanFailure whole_group_failure(std::string message) {
  return SpanFailure{std::move(message), -std::numeric_limits<double>::infinity(), kUnknownEnd, std::nullopt};
}

bool covers_whole_group(const SpanFailure& failure) {
  return failure.start == -std::numeric_limits<double>::infinity() && failure.end == kUnknownEnd;
}

SharedSpanFailures new_span_failures() { return std::make_shared<SpanFailureList>(); }

std::vector<SpanFailure> snapshot_failures(const SharedSpanFailures& shared) {
  if (!shared) return {};
  std::lock_guard lock(shared->mutex);
  return shared->entries;
}

void add_span_failure(const SharedSpanFailures& shared, SpanFailure failure) {
  if (!shared) return;
  std::lock_guard lock(shared->mutex);
  shared->entries.push_back(std::move(failure));
}

// Two passes, so that a whole-group entry wins even when it is listed after a ranged entry that
// covers t.
std::optional<SpanFailure> span_failure_at(const std::vector<SpanFailure>& failures, double t) {
  for (const SpanFailure& failure : failures) {
    if (covers_whole_group(failure)) return failure;
  }
  for (const SpanFailure& failure : failures) {
    if (failure.start <= t && t < failure.end) return failure;
  }
  return std::nullopt;
}

}  // namespace present
