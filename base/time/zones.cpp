#include "base/time/zones.h"

#include <date/tz.h>
#include <fmt/format.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <mutex>
#include <set>
#include <unordered_map>

#include "base/time/civil.h"
#include "base/time/posix_tz_rule.h"
#include "base/unicode_space.h"

namespace base {
namespace {

using std::chrono::seconds;

constexpr const char* kZoneInfoDir = "/usr/share/zoneinfo";

// The zone and link names of the installed database, as its source file lists them.
std::set<std::string, std::less<>> read_zone_names() {
  std::set<std::string, std::less<>> names;
  std::ifstream in(std::string(kZoneInfoDir) + "/tzdata.zi");
  std::string line;
  while (std::getline(in, line)) {
    // "Z name ..." declares a zone, "L target name" a link.
    if (line.size() > 2 && line[0] == 'Z' && line[1] == ' ') {
      const size_t end = line.find(' ', 2);
      names.insert(line.substr(2, end == std::string::npos ? std::string::npos : end - 2));
    } else if (line.size() > 2 && line[0] == 'L' && line[1] == ' ') {
      const size_t last = line.rfind(' ');
      if (last != std::string::npos && last > 1) names.insert(line.substr(last + 1));
    }
  }
  if (names.empty()) {
    // No source file: fall back to the zones the library found in the compiled database.
    try {
      for (const auto& zone : date::get_tzdb().zones) names.insert(std::string(zone.name()));
    } catch (...) {
    }
  }
  return names;
}

// A zone of the database, with the rule its file states for the times after the last
// listed transition when that rule has summer time.
struct ZoneEntry {
  const date::time_zone* zone = nullptr;
  std::optional<PosixTzRule> rule;
  int64_t rule_from = 0;  // Unix time of the last listed transition
};

// The TZ rule that ends a compiled zone file (version 2 and later), between its last two
// line feeds.
std::optional<std::string> read_zone_file_rule(std::string_view name) {
  std::ifstream in(std::string(kZoneInfoDir) + "/" + std::string(name), std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (bytes.size() < 6 || bytes.compare(0, 4, "TZif") != 0 || bytes[4] < '2' || bytes.back() != '\n') {
    return std::nullopt;
  }
  const size_t start = bytes.rfind('\n', bytes.size() - 2);
  if (start == std::string::npos) return std::nullopt;
  return bytes.substr(start + 1, bytes.size() - start - 2);
}

ZoneEntry locate(std::string_view name) {
  ZoneEntry entry;
  try {
    entry.zone = date::locate_zone(name);
  } catch (...) {
    return entry;
  }
  if (const auto text = read_zone_file_rule(name)) {
    auto rule = PosixTzRule::parse(*text);
    if (rule && rule->has_dst()) {
      static const int64_t far = *days_from_civil(32000, 1, 1) * 86400;
      entry.rule = rule;
      entry.rule_from = entry.zone->get_info(date::sys_seconds{seconds{far}}).begin.time_since_epoch().count();
    }
  }
  return entry;
}

const std::set<std::string, std::less<>>& zone_names() {
  static const std::set<std::string, std::less<>> names = read_zone_names();
  return names;
}

class ZoneTable {
 public:
  // Null for a name the database does not list; only listed names ever become file paths.
  const ZoneEntry* find(std::string_view name) {
    const auto& names = zone_names();
    if (names.find(name) == names.end()) return nullptr;
    std::lock_guard lock(mutex_);
    auto it = located_.find(std::string(name));
    if (it == located_.end()) it = located_.emplace(std::string(name), locate(name)).first;
    return it->second.zone ? &it->second : nullptr;
  }

 private:
  std::mutex mutex_;
  std::unordered_map<std::string, ZoneEntry> located_;
};

const ZoneEntry* find_zone(std::string_view name) {
  static ZoneTable table;
  return table.find(name);
}

int32_t offset_at(const ZoneEntry& z, int64_t unix_seconds) {
  if (z.rule && unix_seconds >= z.rule_from) return z.rule->offset_at(unix_seconds);
  return static_cast<int32_t>(z.zone->get_info(date::sys_seconds{seconds{unix_seconds}}).offset.count());
}

// The date library's years run from -32767 to 32767.
constexpr int64_t kLibraryMinYear = -32767;
constexpr int64_t kLibraryMaxYear = 32767;

bool within_library_years(int64_t unix_seconds) {
  static const int64_t lo = *days_from_civil(kLibraryMinYear, 1, 1) * 86400;
  static const int64_t hi = (*days_from_civil(kLibraryMaxYear, 12, 31) + 1) * 86400;
  return unix_seconds >= lo && unix_seconds < hi;
}

// A wall clock with its fraction and the offset it was formed with.
struct Wall {
  LocalComponents c;
  uint32_t nanos = 0;
  int32_t offset = 0;  // seconds east of UTC
};

Wall wall_from_seconds(int64_t wall_seconds, uint32_t nanos, int32_t offset) {
  Wall w;
  const CivilDate date = civil_from_days(floor_div(wall_seconds, 86400));
  const int64_t sod = floor_mod(wall_seconds, 86400);
  w.c = LocalComponents{date.year, date.month, date.day, static_cast<uint32_t>(sod / 3600),
                        static_cast<uint32_t>(sod / 60 % 60), static_cast<uint32_t>(sod % 60)};
  w.nanos = nanos;
  w.offset = offset;
  return w;
}

// Whole seconds rounded toward minus infinity (NaN gives 0, saturating) and the rest in
// nanoseconds.
std::pair<int64_t, uint32_t> split_seconds(double unix_time) {
  if (std::isnan(unix_time)) return {0, 0};
  const double whole = std::floor(unix_time);
  if (whole >= 9223372036854775807.0) return {std::numeric_limits<int64_t>::max(), 0};
  if (whole <= -9223372036854775808.0) return {std::numeric_limits<int64_t>::min(), 0};
  auto secs = static_cast<int64_t>(whole);
  auto nanos = static_cast<int64_t>(std::llround((unix_time - whole) * 1e9));
  if (nanos >= 1'000'000'000) {
    ++secs;
    nanos -= 1'000'000'000;
  }
  return {secs, static_cast<uint32_t>(nanos)};
}

std::optional<Wall> wall_in_zone(double unix_time, std::string_view zone_name) {
  const ZoneEntry* zone = find_zone(zone_name);
  if (!zone) return std::nullopt;
  const auto [secs, nanos] = split_seconds(unix_time);
  if (!within_library_years(secs)) return std::nullopt;
  const int32_t offset = offset_at(*zone, secs);
  return wall_from_seconds(secs + offset, nanos, offset);
}

std::optional<Wall> wall_in_utc(double unix_time) {
  const auto [secs, nanos] = split_seconds(unix_time);
  if (!within_library_years(secs)) return std::nullopt;
  return wall_from_seconds(secs, 0, 0);
}

std::string apply_pattern(const Wall& w, std::string_view pattern) {
  std::string out;
  out.reserve(pattern.size() + 16);
  for (size_t i = 0; i < pattern.size(); ++i) {
    if (pattern[i] != '%' || i + 1 >= pattern.size()) {
      out += pattern[i];
      continue;
    }
    const std::string_view rest = pattern.substr(i + 1);
    if (rest.starts_with(".3f")) {
      out += fmt::format(".{:03}", w.nanos / 1'000'000);
      i += 3;
      continue;
    }
    if (rest.starts_with(":z")) {
      const int32_t abs = w.offset < 0 ? -w.offset : w.offset;
      out += fmt::format("{}{:02}:{:02}", w.offset < 0 ? '-' : '+', abs / 3600, abs / 60 % 60);
      i += 2;
      continue;
    }
    switch (rest.front()) {
      case 'Y': out += fmt::format("{:04}", w.c.year); break;
      case 'm': out += fmt::format("{:02}", w.c.month); break;
      case 'd': out += fmt::format("{:02}", w.c.day); break;
      case 'H': out += fmt::format("{:02}", w.c.hour); break;
      case 'M': out += fmt::format("{:02}", w.c.minute); break;
      case 'S': out += fmt::format("{:02}", w.c.second); break;
      case '%': out += '%'; break;
      default: out += '%'; out += rest.front(); break;
    }
    ++i;
  }
  return out;
}

// The earlier instant of a wall time, or none when the zone skips it.
std::optional<int64_t> resolve_local(const ZoneEntry& z, int64_t wall_seconds) {
  // Two days clear of the last listed transition, the file's own rule decides.
  if (z.rule && wall_seconds >= z.rule_from + 2 * 86400) return z.rule->resolve_local(wall_seconds);
  const auto info = z.zone->get_info(date::local_seconds{seconds{wall_seconds}});
  if (info.result == date::local_info::nonexistent) return std::nullopt;
  // For a repeated wall time `first` holds the offset in force before the change.
  return wall_seconds - info.first.offset.count();
}

}  // namespace

bool is_known_time_zone(std::string_view name) { return find_zone(name) != nullptr; }

const std::vector<std::string>& time_zone_names() {
  // A listed name the date library cannot place ("Factory") is no zone anyone can choose.
  static const std::vector<std::string> names = [] {
    std::vector<std::string> known;
    for (const std::string& name : zone_names()) {
      if (find_zone(name)) known.push_back(name);
    }
    return known;
  }();
  return names;
}

std::optional<double> unix_time_from_local_components(int64_t year, uint32_t month, uint32_t day,
                                                      uint32_t hour, uint32_t minute,
                                                      uint32_t second, uint32_t millisecond,
                                                      std::string_view zone_name) {
  const ZoneEntry* zone = find_zone(zone_name);
  if (!zone) return std::nullopt;
  if (year < kLibraryMinYear || year > kLibraryMaxYear) return std::nullopt;
  const auto days = days_from_civil(year, month, day);
  if (!days) return std::nullopt;
  if (hour >= 24 || minute >= 60 || second >= 60) return std::nullopt;
  // Second 59 may carry 1000 to 1999 milliseconds: a reading taken during a leap second.
  if (!(millisecond < 1000 || (second == 59 && millisecond < 2000))) return std::nullopt;

  const int64_t wall = *days * 86400 + hour * 3600 + minute * 60 + second;
  std::optional<int64_t> instant = resolve_local(*zone, wall);
  if (!instant) {
    // Inside a gap: read the wall time one hour later and take the hour off again.
    const auto later = resolve_local(*zone, wall + 3600);
    if (!later) return std::nullopt;
    instant = *later - 3600;
  }
  return static_cast<double>(*instant) + static_cast<double>(millisecond) / 1000.0;
}

std::optional<LocalComponents> local_components_in_zone(double unix_time, std::string_view zone) {
  const auto wall = wall_in_zone(unix_time, zone);
  if (!wall) return std::nullopt;
  return wall->c;
}

std::optional<int32_t> utc_offset_in_zone(double unix_time, std::string_view zone) {
  const auto wall = wall_in_zone(unix_time, zone);
  if (!wall) return std::nullopt;
  return wall->offset;
}

std::optional<std::string> format_hour_minute_in_zone(double unix_time, std::string_view zone) {
  const auto wall = wall_in_zone(unix_time, zone);
  if (!wall) return std::nullopt;
  return apply_pattern(*wall, "%H:%M");
}

std::optional<std::string> format_iso_in_zone(double unix_time, std::string_view zone) {
  const auto wall = wall_in_zone(unix_time, zone);
  if (!wall) return std::nullopt;
  return apply_pattern(*wall, "%Y-%m-%dT%H:%M:%S%.3f%:z");
}

std::optional<std::string> format_date_time_zone(double unix_time, std::string_view zone) {
  const auto wall = wall_in_zone(unix_time, zone);
  if (!wall) return std::nullopt;
  return apply_pattern(*wall, "%Y-%m-%d %H:%M:%S.") + std::to_string(wall->nanos / 100'000'000) +
         apply_pattern(*wall, " %:z");
}

std::string format_in_zone(double unix_time, const std::optional<std::string>& zone,
                           std::string_view pattern) {
  if (zone) {
    if (const auto wall = wall_in_zone(unix_time, *zone)) return apply_pattern(*wall, pattern);
  }
  if (const auto wall = wall_in_utc(unix_time)) return apply_pattern(*wall, pattern);
  return {};
}

std::string format_file_stamp_in_zone(double unix_time, const std::optional<std::string>& zone) {
  return format_in_zone(unix_time, zone, "%Y-%m-%d %H-%M-%S");
}

std::string format_exif_stamp_in_zone(double unix_time, const std::optional<std::string>& zone) {
  return format_in_zone(unix_time, zone, "%Y:%m:%d %H:%M:%S");
}

std::optional<std::string> system_time_zone_name() {
  const auto zone_after_zoneinfo = [](std::string_view path) -> std::optional<std::string> {
    const size_t at = path.rfind("zoneinfo/");
    if (at == std::string_view::npos) return std::nullopt;
    std::string name(path.substr(at + 9));
    // The "posix/" and "right/" copies of the database hold the same zones.
    for (const char* copy : {"posix/", "right/"}) {
      if (name.starts_with(copy)) name.erase(0, std::string_view(copy).size());
    }
    if (!is_known_time_zone(name)) return std::nullopt;
    return name;
  };

  if (const char* tz = std::getenv("TZ"); tz && *tz) {
    std::string_view name(tz);
    if (name.front() == ':') name.remove_prefix(1);
    if (is_known_time_zone(name)) return std::string(name);
    if (auto from_path = zone_after_zoneinfo(name)) return from_path;
  }
  std::error_code ec;
  const auto target = std::filesystem::read_symlink("/etc/localtime", ec);
  if (!ec) {
    if (auto name = zone_after_zoneinfo(target.string())) return name;
  }
  std::ifstream in("/etc/timezone");
  std::string line;
  if (std::getline(in, line)) {
    const std::string_view name = trim_unicode_white_space(line);
    if (is_known_time_zone(name)) return std::string(name);
  }
  return std::nullopt;
}

}  // namespace base
