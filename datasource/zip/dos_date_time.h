#pragma once
// The MS-DOS date and time that zip headers carry.

#include <cstdint>

namespace datasource {

struct DosDateTime {
  std::uint16_t time = 0;  // hour * 2048 + minute * 32 + second / 2
  std::uint16_t date = 0;  // (year - 1980) * 512 + month * 32 + day
};

// The UTC calendar date and time of a moment (seconds since 1970, to the nearest millisecond).
// Moments before 1980 give 1980-01-01 00:00:00; only the low 16 bits of each value are kept, so
// years after 2107 wrap.
DosDateTime dos_date_time(double moment);

}  // namespace datasource
