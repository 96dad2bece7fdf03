#pragma once
// The stretches of a media group's timeline that cannot be shown, each with its reason. The
// pipeline records and clears them, the media worker adds the whole-group entry when the
// pipeline itself fails, and the media pane reads them.

#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace present {

struct SpanFailure {
  std::string message;
  double start = 0;
  double end = 0;  // kUnknownEnd for an open-ended span
  // The failed span's asset; none for the entry covering the whole group. Entries are matched
  // by it, so two files starting at the same instant keep their own entries.
  std::optional<std::size_t> asset_index;

  bool operator==(const SpanFailure&) const = default;
};

// The entry that covers the whole group: start minus infinity, end kUnknownEnd, no asset.
SpanFailure whole_group_failure(std::string message);
bool covers_whole_group(const SpanFailure& failure);

struct SpanFailureList {
  std::mutex mutex;
  std::vector<SpanFailure> entries;
};

using SharedSpanFailures = std::shared_ptr<SpanFailureList>;

SharedSpanFailures new_span_failures();

// A copy of the entries, taken under the lock.
std::vector<SpanFailure> snapshot_failures(const SharedSpanFailures& shared);

// Appends an entry under the lock.
void add_span_failure(const SharedSpanFailures& shared, SpanFailure failure);

// The failure to show at t: a whole-group entry first, else the first entry with
// start <= t < end.
std::optional<SpanFailure> span_failure_at(const std::vector<SpanFailure>& failures, double t);

}  // namespace present
