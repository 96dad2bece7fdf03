#pragma once
// Gravity from the IMU record of an Insta360 trailer: the accelerometer readings of the record,
// averaged into about 50 gravity samples a second.
//
// The record is found by its 6-byte footer (u16 little-endian 768, then the u32 little-endian
// size of the data just before it), searched backwards through the trailer in bounded windows.
// A candidate is accepted only when its first records look like IMU readings; the accepted record
// is then read in bounded chunks, however large it claims to be.

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>

#include "base/result.h"
#include "datasource/geometry/orientation_streams.h"
#include "datasource/media/bytes.h"

namespace datasource {

struct InstaImuForm {
  std::size_t size = 20;     // bytes per record
  double time_unit = 1e6;    // timestamp ticks per second
};
// u64 timestamp in microseconds, six u16 values each less 32768.
inline constexpr InstaImuForm kInstaImuCompact{20, 1e6};
// u64 timestamp in milliseconds, six f64 values.
inline constexpr InstaImuForm kInstaImuWide{56, 1e3};

struct InstaImuRecord {
  std::uint64_t timestamp = 0;
  std::array<double, 6> values{};  // accelerometer x, y, z, then three values not used here
};

// The record at the start of `bytes`, or nothing when fewer bytes than one record remain.
std::optional<InstaImuRecord> parse_insta360_imu_record(ByteView bytes, const InstaImuForm& form);

// Whether `probe`, the first bytes of a record of `total_size` bytes, reads as IMU readings in
// that form: at least 16 records in all, at least 8 in the probe, and up to 16 of them with
// finite values and steps of 0.1 ms to 100 ms between timestamps below 2^42.
bool is_plausible_imu_record(ByteView probe, std::uint64_t total_size, const InstaImuForm& form);

// The gravity of an Insta360 video's trailer; nothing without a trailer or a plausible IMU
// record. Errors: "open {}: {}", "{path}: " and the system's text of a failed read, "empty IMU
// block", "short IMU block".
base::Result<std::optional<OrientationStreams>> read_insta360_orientation(const std::filesystem::path& path);

}  // namespace datasource
