#pragma once
// The per-asset time shifts of one media group that the user changes while it plays: one
// seconds value per asset of the group (index = the span's asset index), on top of each
// span's planned start. The UI writes them; the group's decoding pipeline and audio source
// compare them with the shifts they have already applied.

#include <cstddef>
#include <memory>
#include <mutex>
#include <vector>

namespace present {

struct SharedOffsetsData {
  std::mutex mutex;
  std::vector<double> offsets;
};

using SharedOffsets = std::shared_ptr<SharedOffsetsData>;

// `count` zeros.
SharedOffsets new_shared_offsets(std::size_t count);

// A copy of the values, taken under the lock.
std::vector<double> snapshot_offsets(const SharedOffsets& shared);

}  // namespace present
