#pragma once
// The media layer's environment switches count as set when present with any value,
// the empty one included.

#include <cstdlib>

namespace media {

inline bool env_flag_set(const char* name) { return std::getenv(name) != nullptr; }

inline constexpr const char* kDebugSwitch = "ORVAN_MF_DEBUG";
inline constexpr const char* kNoHevcSwitch = "ORVAN_MF_NO_HEVC";

}  // namespace media
