/*
 * Builds the object that replaces one log file of a body, and gathers each boat's race information
 * keyed by boat key. complete_log_file_times keeps the stored times only when all four are
 * strings. Otherwise it derives start and end from the first and last sample, and display_times
 * may replace those with times from the first and last race leg. collect_body_race_info feeds each
 * boat's log files through collect_race_info_values and merge_race_info_values, charging every
 * merge to one shared budget. race_info_lacks_channel_data then checks one boat's race information
 * against the store's boat list.
 */
#include "datasource/document/log_file_body.h"

#include <array>

#include "base/json/array_elements.h"
#include "base/time/utc.h"
#include "datasource/document/race_info_values.h"

namespace datasource {

using base::json::JsonArray;
using base::json::JsonObject;
using base::json::JsonValue;

namespace {

constexpr std::array<const char*, 4> kTimeMembers = {"startTime", "endTime", "displayStartTime",
                                                     "displayEndTime"};

// Yields the member only when it exists and is a string, so a time held as a number or null is
// treated like a missing one.
const JsonValue* string_member(const JsonValue& v, const char* name) {
  const JsonValue* m = v.find(name);
  return m && m->is_string() ? m : nullptr;
}

// The display times come from the first and the last leg of the log's race information. The legs
// are walked, not looked into: a packed list keeps no expansion.
std::pair<std::string, std::string> display_times(const JsonValue& log_file,
                                                  const std::string& start,
                                                  const std::string& end) {
  // Starts from the sample-based start and end, so a leg without a readable time leaves that side
  // of the pair as it was.
  std::pair<std::string, std::string> out{start, end};
  const JsonValue* info = log_file.find("raceInfo");
  const JsonValue* legs = info && info->is_object() ? info->find("legs") : nullptr;
  if (!legs || !legs->is_array()) return out;
  base::json::ArrayElements walk(*legs);
  const JsonValue* leg = walk.next();
  if (!leg) return out;
  const JsonValue first = *leg;
  // Only the first and the last leg matter: the loop visits every leg and overwrites `last`, so
  // with a single leg both come from it.
  JsonValue last = first;
  while ((leg = walk.next())) last = *leg;
  if (const JsonValue* time = string_member(first, "time")) {
    if (const auto t = base::parse_iso_time(time->as_string())) out.first = base::format_iso_utc(*t);
  }
  const JsonValue* duration = last.find("duration");
  // The display end is the last leg's start plus its duration in seconds: a leg at 12:00:00Z
  // lasting 600 ends at 12:10:00Z. Without a numeric duration the sample end stays.
  if (const JsonValue* time = string_member(last, "time"); time && duration && duration->is_number()) {
    if (const auto t = base::parse_iso_time(time->as_string())) {
      out.second = base::format_iso_utc(*t + duration->as_double());
    }
  }
  return out;
}

}  // namespace

std::optional<JsonValue> complete_log_file_times(const JsonValue& log_file,
                                                 const std::vector<double>& sample_times) {
  std::array<std::string, 4> times;
  // One missing member is enough to recompute all four, so stored times that were present are
  // overwritten too.
  bool all_present = true;
  for (size_t i = 0; i < kTimeMembers.size(); ++i) {
    if (const JsonValue* t = string_member(log_file, kTimeMembers[i])) {
      times[i] = t->as_string();
    } else {
      all_present = false;
    }
  }
  if (!all_present) {
    // This is the only case that yields none: a time is missing and there is no sample to derive
    // one from.
    if (sample_times.empty()) return std::nullopt;
    double first = sample_times.front();
    double last = sample_times.back();
    // The first sample decides whether the index counts milliseconds.
    if (first > 1e11) {
      first /= 1000.0;
      last /= 1000.0;
    }
    times[0] = base::format_iso_utc(first);
    times[1] = base::format_iso_utc(last);
    std::tie(times[2], times[3]) = display_times(log_file, times[0], times[1]);
  }

  JsonObject out;
  // Key and version go first, then the four times, then the columns, which fixes the member order
  // of the result.
  for (const char* copied : {"key", "version"}) {
    const JsonValue* v = log_file.find(copied);
    if (v && !v->is_null()) out.append_unchecked(copied, *v);
  }
  for (size_t i = 0; i < kTimeMembers.size(); ++i) {
    out.append_unchecked(kTimeMembers[i], std::move(times[i]));
  }
  const JsonValue* columns = log_file.find("columns");
  // The columns are copied whatever their type, and a log file without them gets an empty array.
  out.append_unchecked("columns", columns ? *columns : JsonValue::make_array());
  return JsonValue(std::move(out));
}

base::Result<std::map<std::string, JsonValue>> collect_body_race_info(const JsonValue& body,
                                                                      base::json::RecordBudget& budget) {
  std::map<std::string, JsonValue> out;
  const JsonValue* boats = body.find("boats");
  if (!boats || !boats->is_array()) return out;
  // Gives a boat whose "logFiles" is missing or not an array an empty list to pass by reference.
  // That list yields no values, so the merge returns none and the boat is skipped.
  static const std::vector<JsonValue> kNoLogFiles;
  for (const JsonValue& boat : boats->as_array()) {
    const JsonValue* key = string_member(boat, "key");
    if (!key) continue;
    const JsonValue* log_files = boat.find("logFiles");
    const auto values = collect_race_info_values(
        log_files && log_files->is_array() ? log_files->as_array() : kNoLogFiles);
    auto merged = merge_race_info_values(values, budget);
    if (!merged.ok()) return std::move(merged).take_error();
    // None means the boat's log files held no race information that is not null, so the boat gets
    // no entry in the map.
    if (!*merged) continue;
    auto [it, inserted] = out.try_emplace(key->as_string(), std::move(**merged));
    if (!inserted) {
      // Two boats with one key: keep the race information of both.
      auto both = merge_race_info_values({&it->second, &**merged}, budget);
      if (!both.ok()) return std::move(both).take_error();
      it->second = std::move(**both);
    }
  }
  return out;
}

// Yields false for null, for an object whose members are all empty (null, an empty object or an
// array without an element), and for a boat whose key the store lists. A non-object value such as
// a string, or a null store, leads to true.
bool race_info_lacks_channel_data(std::string_view boat_key, const JsonValue& race_info,
                                  const StoreIndex* store) {
  if (race_info.is_null()) return false;
  if (race_info.is_object()) {
    bool has_content = false;
    for (const auto& member : race_info.as_object()) {
      const JsonValue& v = member.value;
      // A packed list is walked to its first element, not looked into: it keeps no expansion.
      const bool empty = v.is_null() || (v.is_object() && v.as_object().empty()) ||
                         (v.is_array() && !base::json::ArrayElements(v).next());
      if (!empty) has_content = true;
    }
    if (!has_content) return false;
  }
  if (store) {
    for (const BoatEntry& boat : store->boats) {
      if (boat.key == boat_key) return false;
    }
  }
  return true;
}

}  // namespace datasource
