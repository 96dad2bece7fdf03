#pragma once
// Builds camera orientation data for tests: GoPro GRAV, CORI and IORI elements, movies with
// several telemetry tracks, and Insta360 trailers holding IMU records.
//
//   auto sample = gpmf_nest("DEVC", dvnm("GoPro Max"), gpmf_nest("STRM", scal_s(100), grav({{0, -100, 0}})));
//   auto file = concat(Be().zeros(64), insta_trailer(concat(imu_records, imu_footer(size)), "Insta360 X3"));

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <string_view>
#include <optional>
#include <vector>

#include "datasource/tests/support/gpmf_builder.h"

namespace datasource::testing {

inline Bytes dvnm(std::string_view name) { return gpmf_text("DVNM", name); }

inline Bytes scal_s(std::int16_t value) {
  return gpmf_raw("SCAL", 's', 2, 1, Be().u16(static_cast<std::uint16_t>(value)));
}

// A stream of i16 structures of `values` values each, declared with `structure_size` bytes (the
// bytes past the values are zero).
inline Bytes i16_stream(std::string_view key, const std::vector<std::vector<std::int16_t>>& structures,
                        std::uint8_t structure_size, char type = 's') {
  Be b;
  for (const auto& s : structures) {
    for (auto v : s) b.u16(static_cast<std::uint16_t>(v));
    b.zeros(structure_size - 2 * s.size());
  }
  return gpmf_raw(key, type, structure_size, static_cast<std::uint16_t>(structures.size()), b);
}

inline Bytes grav(const std::vector<std::vector<std::int16_t>>& vectors, std::uint8_t structure_size = 6) {
  return i16_stream("GRAV", vectors, structure_size);
}
inline Bytes cori(const std::vector<std::vector<std::int16_t>>& quaternions, std::uint8_t structure_size = 8) {
  return i16_stream("CORI", quaternions, structure_size);
}
inline Bytes iori(const std::vector<std::vector<std::int16_t>>& quaternions, std::uint8_t structure_size = 8) {
  return i16_stream("IORI", quaternions, structure_size);
}

// A movie with one GoPro telemetry track per entry of `tracks`, each sample one chunk, every
// `delta` ticks apart.
inline Bytes gopro_movie_tracks(const std::vector<std::vector<Bytes>>& tracks, std::uint32_t timescale,
                                std::uint32_t delta) {
  const Bytes head = ftyp("mp42", {"mp42"});
  Bytes data;
  Bytes traks;
  std::uint32_t duration = 0;
  for (const auto& samples : tracks) {
    std::vector<std::uint32_t> offsets, sizes;
    for (const auto& s : samples) {
      offsets.push_back(static_cast<std::uint32_t>(head.size() + 8 + data.size()));
      sizes.push_back(static_cast<std::uint32_t>(s.size()));
      append_part(data, s);
    }
    const std::uint32_t track_duration = static_cast<std::uint32_t>(samples.size()) * delta;
    duration = std::max(duration, track_duration);
    const Bytes gpmd_entry = box("gpmd", Be().zeros(6).u16(1));
    append_part(traks, trak_box(tkhd_v0(0, 0), mdhd_v0(timescale, track_duration), hdlr("meta", "GoPro MET"),
                                stsd(gpmd_entry), stts({{static_cast<std::uint32_t>(samples.size()), delta}}),
                                stsc({{1, 1}}), stsz_table(sizes), stco(offsets)));
  }
  return concat(head, box("mdat", data), box("moov", mvhd_v0(0, 0, timescale, duration), traks));
}

// Little-endian writers for the Insta360 side.
inline void put_le(Bytes& out, std::uint64_t value, int width) {
  for (int i = 0; i < width; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

struct ImuReading {
  std::uint64_t timestamp = 0;
  double ax = 0, ay = 0, az = 0;
};

// 20-byte records: timestamp, six u16 values offset by 32768 (accelerometer, then zeros).
inline Bytes imu_compact(const std::vector<ImuReading>& readings) {
  Bytes out;
  for (const auto& r : readings) {
    put_le(out, r.timestamp, 8);
    for (double v : {r.ax, r.ay, r.az, 0.0, 0.0, 0.0}) put_le(out, static_cast<std::uint16_t>(v + 32768), 2);
  }
  return out;
}

// 56-byte records: timestamp, six f64 values.
inline Bytes imu_wide(const std::vector<ImuReading>& readings) {
  Bytes out;
  for (const auto& r : readings) {
    put_le(out, r.timestamp, 8);
    for (double v : {r.ax, r.ay, r.az, 0.0, 0.0, 0.0}) put_le(out, std::bit_cast<std::uint64_t>(v), 8);
  }
  return out;
}

// Readings `step` ticks apart from `start`, all with the same accelerometer vector.
inline std::vector<ImuReading> steady_readings(std::size_t count, std::uint64_t start, std::uint64_t step, double ax,
                                               double ay, double az) {
  std::vector<ImuReading> out;
  for (std::size_t i = 0; i < count; ++i) out.push_back({start + i * step, ax, ay, az});
  return out;
}

// The record's data followed by its footer.
inline Bytes imu_block(const Bytes& records) {
  Bytes out = records;
  put_le(out, 768, 2);
  put_le(out, records.size(), 4);
  return out;
}

// A trailer around `body`: an optional printable model text, the trailer size, a u32 and the
// magic. `size_override` replaces the true size when set.
inline Bytes insta_trailer(const Bytes& body, std::string_view model = "",
                           std::optional<std::uint32_t> size_override = std::nullopt) {
  Bytes out;
  if (!model.empty()) {
    append_part(out, Be().str(model).u8(0));
  }
  append_part(out, body);
  const std::uint32_t size = static_cast<std::uint32_t>(out.size() + 8 + 32);
  put_le(out, size_override.value_or(size), 4);
  put_le(out, 3, 4);
  append_part(out, Be().str("8db42d694ccc418790edff439fe026bf"));
  return out;
}

}  // namespace datasource::testing
