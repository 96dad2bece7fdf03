/*
 * Builds the sample document, with its boats, annotations, races with their course, media groups
 * and one highlighted range, and writes it in one of two forms. The archive form holds a version
 * marker, document.json, and for each boat a set of segment files for each 4-hour window of rows:
 * metadata, an index, one file per channel and the window's race information. The single-file form
 * is pretty JSON with each window's rows inlined as a log file. windows_of splits the rows the
 * same way for both forms, and window_race_info cuts the boat's race structure to one window. In
 * both forms the main boat's second window keeps its index in seconds, and every other window uses
 * milliseconds.
 */
#include "tools/sample_race/sample_writer.h"

#include <cmath>
#include <map>

#include <fmt/format.h>

#include "base/json/writer.h"
#include "base/time/utc.h"
#include "datasource/segments/segment_format.h"
#include "datasource/segments/segment_race_info.h"
#include "datasource/zip/buffered_file_writer.h"
#include "datasource/zip/zip_writer.h"
#include "tools/sample_race/sample_media.h"

namespace tools {
namespace {

using base::json::JsonArray;
using base::json::JsonObject;
using base::json::JsonValue;

std::string iso(double seconds) { return base::format_iso_utc(seconds); }
// Rounds to whole milliseconds: 12.3456 s gives 12346.
double ms(double seconds) { return std::round(seconds * 1000.0); }

JsonValue coordinate(const LatLon& p) {
  JsonObject o;
  o.set("lat", p.lat);
  o.set("lon", p.lon);
  return o;
}

// coord2 is written only for the two-ended elements, the lines and the gate.
JsonValue element(const char* type, const LatLon& a, const LatLon* b = nullptr) {
  JsonObject o;
  o.set("type", type);
  o.set("coord1", coordinate(a));
  if (b) o.set("coord2", coordinate(*b));
  return o;
}

// Elements go in sailing order: start line, windward mark, offset, gate, finish line. The boundary
// is always empty.
JsonValue course(const SimCourse& c) {
  JsonArray elements;
  elements.push_back(element("StartLine", c.start_pin, &c.start_boat));
  elements.push_back(element("Mark", c.windward));
  elements.push_back(element("Offset", c.offset));
  elements.push_back(element("Gate", c.gate_left, &c.gate_right));
  elements.push_back(element("FinishLine", c.finish_pin, &c.finish_boat));
  JsonObject o;
  o.set("type", "WindwardLeeward");
  o.set("markZoneRadius", 40);
  o.set("elements", std::move(elements));
  o.set("boundary", JsonArray{});
  return o;
}

// A race ends at the latest of its gun and every boat's finish in it. With a gun at 1000 and
// finishes at 2500, 2560 and 0, it ends at 2560. Each boat must have an entry in races for every
// gun.
JsonValue races(const SimRegatta& r) {
  JsonArray out;
  for (size_t k = 0; k < r.guns.size(); ++k) {
    double end = r.guns[k];
    for (const SimBoat& b : r.boats) end = std::max(end, b.races[k].end);
    JsonObject race;
    race.set("key", fmt::format("Race_{}", k + 1));
    race.set("name", fmt::format("Race {}", k + 1));
    race.set("startTime", iso(r.guns[k]));
    race.set("endTime", iso(end));
    race.set("raceType", "Race");  // the kind whose start and course the calculated channels follow
    race.set("course", course(r.course));
    out.push_back(std::move(race));
  }
  return out;
}

// The boat's race structure as the logging system records it.
JsonValue race_info(const SimRegatta& r, const SimBoat& b) {
  JsonArray race_list, events, legs, marks;
  for (const SimRace& race : b.races) {
    JsonObject o;
    o.set("time", iso(race.start));
    o.set("raceType", "Fleet");
    if (race.end > race.start) o.set("raceDuration", race.end - race.start);
    race_list.push_back(std::move(o));
  }
  for (const SimEvent& e : b.events) {
    JsonObject o;
    o.set("time", iso(e.time));
    o.set("eventType", e.type);
    events.push_back(std::move(o));
  }
  for (const SimLeg& l : b.legs) {
    JsonObject o;
    o.set("time", iso(l.time));
    o.set("eventType", l.type);
    o.set("duration", l.duration);
    legs.push_back(std::move(o));
  }
  for (auto [name, p] : {std::pair{"Windward", r.course.windward}, std::pair{"Offset", r.course.offset}}) {
    JsonObject o;
    o.set("name", name);
    o.set("lat", p.lat);
    o.set("lon", p.lon);
    marks.push_back(std::move(o));
  }
  JsonObject info;
  info.set("races", std::move(race_list));
  info.set("events", std::move(events));
  info.set("legs", std::move(legs));
  info.set("marks", std::move(marks));
  return info;
}

struct CommentSpec {
  size_t boat;
  double after_gun;  // seconds after the first gun
  const char* text;
  double duration;  // 0: none
};

// n counts every spec, not just this boat's, so keys stay unique across boats: boat 1 gets
// Annotation_3 and Annotation_8, and boat 2 gets Annotation_6.
JsonArray annotations_of(const SimRegatta& r, size_t boat) {
  static const CommentSpec comments[] = {
      {0, -240, "Line bias favours the pin by about 5 degrees", 0},
      {0, 5, "Clean start at the pin end", 0},
      {1, 40, "Started late, second row", 0},
      {0, 300, "Left side paying: big header on starboard", 60},
      {0, 780, "Rounded the windward mark second, close behind Kiel Spirit", 0},
      {2, 900, "Wind instruments out: no wind data for two minutes", 120},
      {0, 1500, "Gybe set at the offset was slow", 0},
      {1, 2100, "Overlap at the gate, took the right buoy", 0},
      {0, 2700, "Second beat: stayed in phase with the shifts", 0},
      {0, 5400, "Second race: pin end again, in clear air", 30},
  };
  JsonArray out;
  int n = 0;
  for (const CommentSpec& c : comments) {
    ++n;
    if (c.boat != boat) continue;
    JsonObject o;
    o.set("key", fmt::format("Annotation_{}", n));
    o.set("type", "Comment");
    double t = r.guns[0] + c.after_gun;
    // Stored times come both as texts and as milliseconds.
    if (n % 2) {
      // Odd-numbered annotations get ISO text and even-numbered ones milliseconds: Annotation_1 is
      // text, Annotation_2 is a number.
      o.set("timestamp", iso(t));
    } else {
      o.set("timestamp", ms(t));
    }
    // A zero duration leaves the field out, as the spec's comment says.
    if (c.duration > 0) o.set("duration", c.duration);
    o.set("comment", c.text);
    o.set("userEntry", true);
    out.push_back(std::move(o));
  }
  // Only the main boat gets the SailsUp marker, 60 s after its first data, and it is not marked as
  // a user entry.
  if (boat == 0) {
    JsonObject sails;
    sails.set("key", "Annotation_sails_up");
    sails.set("type", "SailsUp");
    sails.set("timestamp", iso(r.first_time + 60));
    sails.set("userEntry", false);
    out.push_back(std::move(sails));
  }
  return out;
}

// From one minute before the first gun to two minutes after it, in milliseconds.
JsonValue highlighted_ranges(const SimRegatta& r) {
  JsonObject range;
  range.set("start", ms(r.guns[0] - 60));
  range.set("end", ms(r.guns[0] + 120));
  JsonObject h;
  h.set("timeRange", std::move(range));
  h.set("color", "#FFD400");
  h.set("colorPaletteIndex", 2);
  return JsonArray{JsonValue(std::move(h))};
}

// The rows of one boat split into 4-hour windows.
struct Window {
  double start_ms;
  size_t first, end;  // rows
};

// A window is a run of consecutive rows whose window start is the same; a new one opens whenever
// the start changes. If rows 0 to 5399 map to start A and the rest to B, the result is {A, 0,
// 5400} and {B, 5400, size}. A row with no window start counts as start 0.
std::vector<Window> windows_of(const std::vector<double>& times) {
  std::vector<Window> out;
  for (size_t r = 0; r < times.size(); ++r) {
    double start = static_cast<double>(datasource::segment_window_start_ms(ms(times[r])).value_or(0));
    if (out.empty() || out.back().start_ms != start) out.push_back(Window{start, r, r});
    out.back().end = r + 1;
  }
  return out;
}

// The race information that window w of the boat's windows carries.
JsonValue window_race_info(const JsonValue& info, const std::vector<Window>& windows, size_t w) {
  // Passes the start of every window together with the index w, so segment_race_info_value can
  // tell where window w's share ends.
  std::vector<int64_t> starts;
  for (const Window& win : windows) starts.push_back(static_cast<int64_t>(win.start_ms));
  return datasource::segment_race_info_value(info, starts, w);
}

// The index is in seconds or in milliseconds as the caller asks. A NaN cell becomes null, a 64-bit
// channel keeps its double, and every other channel goes through a float, as the segment files
// store it.
JsonValue log_file(const SimBoat& b, const Window& w, JsonValue window_info, bool in_seconds, int number) {
  const auto& names = sim_channel_names();
  JsonArray index, rows;
  for (size_t row = w.first; row < w.end; ++row) {
    index.push_back(in_seconds ? JsonValue(b.times[row]) : JsonValue(ms(b.times[row])));
    JsonArray cells;
    for (size_t c = 0; c < names.size(); ++c) {
      double v = b.channels[c][row];
      if (std::isnan(v)) {
        cells.emplace_back(nullptr);
      } else if (sim_channel_is_f64(names[c])) {
        cells.emplace_back(v);
      } else {
        cells.push_back(JsonValue::from_f32(static_cast<float>(v)));
      }
    }
    rows.push_back(std::move(cells));
  }
  JsonArray columns;
  for (const auto& n : names) columns.emplace_back(n);
  JsonObject log;
  // The number is one-based: the boat's first window is "<key>-log-1".
  log.set("key", fmt::format("{}-log-{}", b.key, number));
  log.set("columns", std::move(columns));
  log.set("index", std::move(index));
  log.set("values", std::move(rows));
  log.set("raceInfo", std::move(window_info));
  return log;
}

// The main boat's second window keeps its times in seconds, every other one in milliseconds.
bool window_in_seconds(size_t boat, size_t window) { return boat == 0 && window == 1; }

}  // namespace

// Adds the boat's index to a fixed base, so each boat's segments carry a different version.
uint32_t sample_segment_version(size_t boat_index) { return 1718400000u + static_cast<uint32_t>(boat_index); }

// With inline_logs, each boat carries its windows as logFiles and no segment version. Without
// them, binColsMetadataVersion ties the boat to the segment files that write_sample_tvd3 adds to
// the archive.
JsonValue sample_document_body(const SimRegatta& r, bool inline_logs) {
  JsonArray boats;
  for (size_t k = 0; k < r.boats.size(); ++k) {
    const SimBoat& b = r.boats[k];
    JsonObject boat;
    boat.set("key", b.key);
    boat.set("name", b.name);
    boat.set("shortName", b.short_name);
    boat.set("className", "J/70");
    boat.set("color", b.colour);
    boat.set("boatLength", 6.93);
    boat.set("gpsOffset", 0.5);
    if (!inline_logs) boat.set("binColsMetadataVersion", sample_segment_version(k));
    boat.set("annotations", annotations_of(r, k));
    if (inline_logs) {
      JsonArray logs;
      auto windows = windows_of(b.times);
      for (size_t w = 0; w < windows.size(); ++w) {
        // The boat's race structure is rebuilt for every window and then cut to that window.
        logs.push_back(log_file(b, windows[w], window_race_info(race_info(r, b), windows, w), window_in_seconds(k, w),
                                static_cast<int>(w + 1)));
      }
      boat.set("logFiles", std::move(logs));
    }
    boats.push_back(std::move(boat));
  }
  JsonObject doc;
  doc.set("version", "3");
  doc.set("eventTimezone", "Europe/Berlin");
  // Boat 0 is the main boat and boat 1 the secondary one, so at least two boats are required.
  doc.set("mainBoatKey", r.boats[0].key);
  doc.set("secondaryBoatKey", r.boats[1].key);
  doc.set("selectedRaceKey", "Race_1");
  doc.set("boats", std::move(boats));
  doc.set("races", races(r));
  // The plan is derived from r again here, so the media groups follow the same regatta as the rest
  // of the document.
  doc.set("mediaGroups", sample_media_groups(r, plan_sample_media(r)));
  doc.set("highlightedTimeRanges", highlighted_ranges(r));
  return doc;
}

// Removes any old file first and ignores errors from that. The archive then holds the version
// marker, document.json, and each boat's segments, in that order; the first step that fails
// returns its status.
base::Status write_sample_tvd3(const SimRegatta& r, const std::filesystem::path& path) {
  std::error_code ec;
  std::filesystem::remove(path, ec);
  auto file = datasource::BufferedFileWriter::create_new(path);
  if (!file.ok()) return std::move(file).take_error();
  datasource::ZipWriter zip(*file, r.first_time);
  auto add_text = [&](const std::string& name, const std::string& text) {
    return zip.add_file(name, {reinterpret_cast<const uint8_t*>(text.data()), text.size()});
  };
  if (auto s = add_text(".orvantavio_version", "3"); !s.ok()) return s;
  if (auto s = add_text("document.json", base::json::to_compact(sample_document_body(r, false))); !s.ok()) return s;
  for (size_t k = 0; k < r.boats.size(); ++k) {
    const SimBoat& b = r.boats[k];
    std::vector<bool> f64;
    for (const auto& n : sim_channel_names()) f64.push_back(sim_channel_is_f64(n));
    // The main boat's seconds window is 1, matching window_in_seconds; every other boat has -1,
    // which no window index equals.
    BoatSeries series{b.key, sample_segment_version(k), &b.times, &sim_channel_names(), &b.channels, f64,
                      race_info(r, b), k == 0 ? 1 : -1};
    if (auto s = add_boat_segments(zip, series); !s.ok()) return s;
  }
  if (auto s = zip.finish(); !s.ok()) return s;
  return file->close();
}

// For each window, writes the metadata, the index and one .dat per channel, all under the prefix
// built from the boat's key and the window's start, and adds a race-info file only when race_info
// is not null.
base::Status add_boat_segments(datasource::ZipWriter& zip, const BoatSeries& b) {
  auto add_text = [&](const std::string& name, const std::string& text) {
    return zip.add_file(name, {reinterpret_cast<const uint8_t*>(text.data()), text.size()});
  };
  const auto& names = *b.names;
  std::vector<std::pair<std::string, bool>> channels;
  for (size_t c = 0; c < names.size(); ++c) channels.emplace_back(names[c], b.f64[c]);
  auto windows = windows_of(*b.times);
  for (size_t w = 0; w < windows.size(); ++w) {
    const Window& win = windows[w];
    auto prefix = datasource::segment_prefix(b.key, static_cast<int64_t>(win.start_ms));
    if (!prefix.ok()) return std::move(prefix).take_error();
    size_t rows = win.end - win.first;
    if (auto s = add_text(*prefix + "_metadata.json", datasource::segment_metadata_text(b.version, rows, channels));
        !s.ok()) {
      return s;
    }
    std::vector<double> index;
    index.reserve(rows);
    for (size_t row = win.first; row < win.end; ++row) {
      double t = (*b.times)[row];
      // Only the window numbered seconds_window keeps raw seconds; every other window stores
      // rounded milliseconds.
      index.push_back(static_cast<int>(w) == b.seconds_window ? t : ms(t));
    }
    if (auto s = zip.add_file(*prefix + "_index.dat", datasource::encode_dat_f64(b.version, index)); !s.ok()) return s;
    for (size_t c = 0; c < names.size(); ++c) {
      const auto& values = (*b.channels)[c];
      std::vector<uint8_t> member;
      if (b.f64[c]) {
        member = datasource::encode_dat_f64(
            b.version, std::span<const double>(values.data() + win.first, win.end - win.first));
      } else {
        // Channels not flagged as 64-bit are narrowed to float before encoding.
        std::vector<float> v(values.begin() + win.first, values.begin() + win.end);
        member = datasource::encode_dat_f32(b.version, v);
      }
      if (auto s = zip.add_file(*prefix + names[c] + ".dat", member); !s.ok()) return s;
    }
    if (!b.race_info.is_null()) {
      JsonValue info = window_race_info(b.race_info, windows, w);
      if (auto s = add_text(*prefix + "_raceinfo.json", base::json::to_compact(info)); !s.ok()) return s;
    }
  }
  return {};
}

// Writes the document with logs inlined as one pretty-printed JSON text, after removing any old
// file.
base::Status write_sample_tvd2(const SimRegatta& r, const std::filesystem::path& path) {
  std::error_code ec;
  std::filesystem::remove(path, ec);
  auto file = datasource::BufferedFileWriter::create_new(path);
  if (!file.ok()) return std::move(file).take_error();
  std::string text = base::json::to_pretty(sample_document_body(r, true));
  if (auto s = file->write({reinterpret_cast<const uint8_t*>(text.data()), text.size()}); !s.ok()) return s;
  return file->close();
}

}  // namespace tools
