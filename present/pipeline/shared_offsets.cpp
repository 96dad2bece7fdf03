/*
 * Makes the zero-filled offset store and returns copies of it taken under its mutex.
 */
#include "present/pipeline/shared_offsets.h"

namespace present {

SharedOffsets new_shared_offsets(std::size_t count) {
  auto shared = std::make_shared<SharedOffsetsData>();
  shared->offsets.assign(count, 0.0);
  return shared;
}

std::vector<double> snapshot_offsets(const SharedOffsets& shared) {
  // A null store reads as no offsets.
  if (!shared) return {};
  std::lock_guard lock(shared->mutex);
  return shared->offsets;
}

}  // namespace present
