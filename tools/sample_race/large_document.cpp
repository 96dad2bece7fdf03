/*
 * Writes a synthetic multi-boat document as a zip, for benchmarks. It first writes a version
 * marker and a document.json that lists the boats. Then, one boat at a time, it builds random-walk
 * samples and passes them to add_boat_segments. Last it finishes the zip and closes the file. The
 * rng is shared across boats, so each boat's values depend on every boat written before it.
 */
#include "tools/sample_race/large_document.h"

#include <cmath>
#include <random>

#include <fmt/format.h>

#include "base/json/writer.h"
#include "datasource/zip/buffered_file_writer.h"
#include "datasource/zip/zip_writer.h"
#include "tools/sample_race/sample_writer.h"

namespace tools {

base::Status write_large_tvd3(const LargeDocumentShape& shape, const std::filesystem::path& path) {
  std::error_code ec;
  // The error code swallows any failure here, such as the file not existing yet.
  std::filesystem::remove(path, ec);
  auto file = datasource::BufferedFileWriter::create_new(path);
  if (!file.ok()) return std::move(file).take_error();
  const double start = 1718442000.0;  // 2024-06-15 09:00 UTC
  datasource::ZipWriter zip(*file, start);
  base::json::JsonArray boats;
  for (int b = 0; b < shape.boats; ++b) {
    base::json::JsonObject boat;
    boat.set("key", fmt::format("B{:02}", b));
    boat.set("name", fmt::format("Boat {}", b));
    // The same 1718400000 + b is passed in BoatSeries below, so the two values stay equal.
    boat.set("binColsMetadataVersion", 1718400000u + static_cast<unsigned>(b));
    boats.emplace_back(std::move(boat));
  }
  base::json::JsonObject doc;
  doc.set("version", "3");
  doc.set("eventTimezone", "Europe/Berlin");
  doc.set("mainBoatKey", "B00");
  doc.set("boats", std::move(boats));
  std::string text = base::json::to_compact(base::json::JsonValue(std::move(doc)));
  auto add_text = [&](const char* name, const std::string& t) {
    return zip.add_file(name, {reinterpret_cast<const uint8_t*>(t.data()), t.size()});
  };
  if (auto s = add_text(".orvantavio_version", "3"); !s.ok()) return s;
  if (auto s = add_text("document.json", text); !s.ok()) return s;

  // Truncated toward zero; the defaults give 12 * 3600 * 10 = 432000 rows per boat.
  const size_t rows = static_cast<size_t>(shape.hours * 3600 * shape.hz);
  std::vector<std::string> names;
  std::vector<bool> f64;
  for (int c = 0; c < shape.channels; ++c) {
    names.push_back(c == 0 ? "Lat" : c == 1 ? "Lon" : fmt::format("Channel{:02}", c));
    f64.push_back(c < 2);
  }
  // A fixed seed makes every run write the same samples.
  std::mt19937 rng(11);
  std::normal_distribution<double> step(0, 0.05);
  for (int b = 0; b < shape.boats; ++b) {
    // One boat at a time, so memory holds a single boat's samples.
    std::vector<double> times(rows);
    // Row r lies r / hz seconds after start, e.g. row 25 at 10 Hz is start + 2.5.
    for (size_t r = 0; r < rows; ++r) times[r] = start + static_cast<double>(r) / shape.hz;
    std::vector<std::vector<double>> channels(names.size(), std::vector<double>(rows));
    for (size_t c = 0; c < names.size(); ++c) {
      double v = c == 0 ? 54.4 : c == 1 ? 10.2 : 10.0 + static_cast<double>(c);
      for (size_t r = 0; r < rows; ++r) {
        // Lat and Lon steps are scaled by 1e-4, a standard deviation of 5e-6 degrees, so positions
        // barely drift.
        v += c < 2 ? step(rng) * 1e-4 : step(rng);
        channels[c][r] = v;
      }
    }
    BoatSeries series{fmt::format("B{:02}", b), 1718400000u + static_cast<uint32_t>(b), &times, &names, &channels, f64,
                      base::json::JsonValue(), -1};
    if (auto s = add_boat_segments(zip, series); !s.ok()) return s;
  }
  // The zip must be finished before the file is closed.
  if (auto s = zip.finish(); !s.ok()) return s;
  return file->close();
}

}  // namespace tools
