/*
 * Decodes the progress atomics for readers: the stored phase code clamped into the enum, and the
 * share of frames done, capped at one.
 */
#include "present/export/export_progress.h"

#include <algorithm>

namespace present {

ExportPhase ExportProgress::phase() const {
  return static_cast<ExportPhase>(std::min<std::uint64_t>(phase_.load(std::memory_order_relaxed), 5));
}

std::optional<float> ExportProgress::fraction() const {
  const std::uint64_t total = total_frames();
  if (total == 0) return std::nullopt;
  // Example: 120 frames done against a total later set to 100 reads as 1.
  return std::min(static_cast<float>(frames_done()) / static_cast<float>(total), 1.0f);
}

}  // namespace present
