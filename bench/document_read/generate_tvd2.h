/*
 * Builds one JSON text in a single reserved string, writing every bracket and comma by hand with
 * fmt::format. The boats, annotations, logs, races, media groups and assets are produced by fixed
 * nested loops. Only the number of log rows grows with target_bytes. The cell values come from a
 * xorshift generator with a fixed seed, so the same target_bytes always yields the same text.
 */
#pragma once
// Builds the text of a large .tvd2 document: boats with inline logs (a time index and rows
// of channel values, some missing), annotations, races with courses, media groups with
// assets, highlighted ranges. Deterministic for a given size.

#include <cstddef>
#include <cstdint>
#include <string>

#include <fmt/format.h>

namespace bench_support {

inline std::string generate_tvd2(size_t target_bytes) {
  static const char* kChannels[] = {"Bsp",  "Sog",  "Cog",  "Tws",   "Twa",  "Twd",  "Hdg",
                                    "Heel", "Trim", "Vmg",  "Lat",   "Lon",  "Aws",  "Awa",
                                    "Rud",  "Depth", "Pol", "TgtBsp", "TgtTwa", "Leeway"};
  constexpr int kBoats = 4;
  constexpr int kLogsPerBoat = 2;
  // With 4 boats and 2 logs each, a 100 MiB target (104857600) gives 104857600 / 1368 + 1 = 76651
  // rows per log.
  const size_t rows_per_log = target_bytes / (kBoats * kLogsPerBoat * 171) + 1;

  std::string out;
  // Reserving an eighth more than the target keeps the appends from reallocating if the text
  // overshoots a little.
  out.reserve(target_bytes + target_bytes / 8);
  out += "{\"version\":\"2.4\",\"eventTimezone\":\"Europe/Berlin\",\"mainBoatKey\":\"boat-0\",";
  out += "\"secondaryBoatKey\":\"boat-1\",\"selectedRaceKey\":\"race-1\",\"boats\":[";
  uint64_t state = 0x9E3779B97F4A7C15ull;
  // Xorshift64 on a fixed nonzero seed gives the same sequence on every call. Xorshift never
  // leaves the zero state, so a zero seed would be stuck there.
  auto next = [&state]() {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return state;
  };
  for (int b = 0; b < kBoats; ++b) {
    if (b) out += ',';
    // Doubled braces are literal JSON braces for fmt. {0} fills the key, name, short name and
    // color from the boat number.
    out += fmt::format(
        "{{\"key\":\"boat-{0}\",\"name\":\"Boat {0}\",\"shortName\":\"B{0}\",\"className\":\"AC40\","
        "\"color\":\"#ff00{0}0\",\"boatLength\":12.5,\"gpsOffset\":0.3,\"annotations\":[",
        b);
    for (int a = 0; a < 50; ++a) {
      if (a) out += ',';
      out += fmt::format(
          "{{\"key\":\"ann-{}-{}\",\"type\":\"Comment\",\"timestamp\":{},\"comment\":\"mark "
          "rounding {}\",\"userEntry\":true}}",
          b, a, 1717236000000 + a * 60000, a);
    }
    out += "],\"logFiles\":[";
    for (int l = 0; l < kLogsPerBoat; ++l) {
      if (l) out += ',';
      out += fmt::format("{{\"key\":\"log-{}-{}\",\"columns\":[", b, l);
      for (size_t c = 0; c < std::size(kChannels); ++c) {
        if (c) out += ',';
        out += fmt::format("\"{}\"", kChannels[c]);
      }
      // Each log's index starts 7200 s after the previous log's and steps 0.1, matching the 0.1
      // spacing printed with {:.1f}.
      const double start = 1717236000.0 + l * 7200.0;
      out += "],\"index\":[";
      for (size_t r = 0; r < rows_per_log; ++r) {
        if (r) out += ',';
        out += fmt::format("{:.1f}", start + static_cast<double>(r) * 0.1);
      }
      out += "],\"values\":[";
      for (size_t r = 0; r < rows_per_log; ++r) {
        if (r) out += ',';
        out += '[';
        for (size_t c = 0; c < std::size(kChannels); ++c) {
          if (c) out += ',';
          const uint64_t v = next();
          // About one cell in 50 is null. Otherwise v % 200000 / 1000 − 20 lies in −20.000 to
          // 179.999; for example, 12345 gives −7.655.
          if (v % 50 == 0) {
            out += "null";
          } else {
            out += fmt::format("{:.3f}", static_cast<double>(v % 200000) / 1000.0 - 20.0);
          }
        }
        out += ']';
      }
      out += "],\"raceInfo\":{\"races\":[{\"time\":\"2024-06-01T10:00:00Z\",\"raceType\":\"Fleet\","
             "\"raceDuration\":1800}],\"events\":[{\"time\":\"2024-06-01T10:05:00Z\",\"eventType\":"
             "\"Tack\"}],\"legs\":[{\"time\":\"2024-06-01T10:00:00Z\",\"eventType\":\"Upwind\","
             "\"duration\":600}]}}";
    }
    out += "]}";
  }
  out += "],\"races\":[";
  for (int r = 0; r < 20; ++r) {
    if (r) out += ',';
    // r % 10 is the hour's last digit, so races 0 and 10 share the same start and end times.
    out += fmt::format(
        "{{\"key\":\"race-{0}\",\"name\":\"Race {0}\",\"startTime\":\"2024-06-01T1{1}:00:00Z\","
        "\"endTime\":\"2024-06-01T1{1}:40:00Z\",\"raceType\":\"Fleet\",\"course\":{{\"type\":\"AC36\","
        "\"markZoneRadius\":30,\"elements\":[{{\"type\":\"StartLine\",\"coord1\":{{\"lat\":54.1,\"lon\":"
        "10.2}},\"coord2\":[54.11,10.21]}},{{\"type\":\"Mark\",\"coord1\":{{\"lat\":54.2,\"lon\":10.3}}}}],"
        "\"boundary\":[[54.0,10.0],[54.3,10.0],{{\"lat\":54.3,\"lon\":10.4}}]}}}}",
        r, r % 10);
  }
  out += "],\"mediaGroups\":[";
  for (int g = 0; g < 10; ++g) {
    if (g) out += ',';
    out += fmt::format("{{\"key\":\"MediaGroup_{0}\",\"name\":\"Camera {0}\",\"muted\":false,\"assets\":[", g);
    for (int a = 0; a < 100; ++a) {
      if (a) out += ',';
      // {0:02}{1:02} zero-pads the group and asset numbers, so group 3, asset 7 becomes
      // GX010307.MP4. The minute {2} is a % 60.
      out += fmt::format(
          "{{\"key\":\"Asset_{0}_{1}\",\"name\":\"GX01{0:02}{1:02}.MP4\",\"kind\":\"Video\","
          "\"path\":\"C:\\\\Races\\\\GX01{0:02}{1:02}.MP4\",\"relativePathComponents\":[\"media\","
          "\"GX01{0:02}{1:02}.MP4\"],\"fileStartTimeComponents\":{{\"year\":2024,\"month\":5,\"date\":1,"
          "\"hour\":10,\"minute\":{2},\"second\":0,\"millisecond\":0}},\"fileTimeZone\":\"Europe/Berlin\","
          "\"startOrEnd\":\"Start\",\"timeOffsetSeconds\":0,\"durationSeconds\":300.5,"
          "\"preferredSourceType\":\"QuicktimeCreationDate\",\"timestamps\":[{{\"source\":"
          "\"QuicktimeCreationDate\",\"timeComponents\":[2024,5,1,10,{2},0,0],\"timeZone\":\"UTC\"}},"
          "{{\"source\":\"FileName\",\"sourceDetails\":\"GX01{0:02}{1:02}.MP4\",\"timeComponents\":null}}],"
          "\"mediaInfo\":{{\"tracks\":[{{\"@type\":\"Video\",\"Format\":\"HEVC\",\"Width\":\"3840\","
          "\"Height\":\"2160\",\"Duration\":\"300.5\"}},{{\"@type\":\"Audio\",\"Format\":\"AAC\"}}]}},"
          "\"is360Video\":false,\"pathExists\":true}}",
          g, a, a % 60);
    }
    out += "]}";
  }
  out += "],\"highlightedTimeRanges\":[{\"timeRange\":{\"start\":1717236000000,\"end\":"
         "\"2024-06-01T10:10:00Z\"},\"color\":\"#ff0000\",\"colorPaletteIndex\":2}]}";
  return out;
}

}  // namespace bench_support
