/*
 * Builds start-time candidates from a file's own name and from its file-system times.
 * file_name_candidates matches three fixed digit shapes through first_fit and reads the first
 * valid one as a wall clock in the import zone. file_system_times reads the modification and birth
 * times with statx. file_system_candidates turns each of those times into wall-clock components
 * and a text description in the import zone.
 */
#include "datasource/timestamps/file_times.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <span>

#include <fmt/format.h>

#include "base/time/civil.h"
#include "base/time/utc.h"
#include "base/time/zones.h"

namespace datasource {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// One item of a file-name shape: a run of digits, or one literal character.
struct ShapeItem {
  // A zero `digits` makes the item one literal character; otherwise `literal` is unused.
  int digits;
  char literal;
};

// The start and end of the first place where the shape fits in the name.
std::optional<std::pair<std::size_t, std::size_t>> first_fit(std::string_view name,
                                                             std::span<const ShapeItem> shape) {
  // Each start position is tried in turn and the earliest fit wins. A digit run needs exactly
  // `digits` digits, so "IMG_20230507_140309.jpg" fits the underscore shape from 4 to 19.
  for (std::size_t start = 0; start < name.size(); ++start) {
    std::size_t pos = start;
    bool fits = true;
    for (const ShapeItem& item : shape) {
      if (item.digits == 0) {
        fits = pos < name.size() && name[pos] == item.literal;
        ++pos;
      } else {
        for (int i = 0; fits && i < item.digits; ++i, ++pos) fits = pos < name.size() && is_digit(name[pos]);
      }
      if (!fits) break;
    }
    if (fits) return std::make_pair(start, pos);
  }
  return std::nullopt;
}

// One to three digits at `pos` as milliseconds (5 is 500, 12 is 120); further digits ignored.
std::uint32_t fraction_millis(std::string_view name, std::size_t pos) {
  std::uint32_t ms = 0;
  int n = 0;
  for (; n < 3 && pos + n < name.size() && is_digit(name[pos + n]); ++n) ms = ms * 10 + (name[pos + n] - '0');
  // No digit at `pos` gives 0.
  if (n == 1) return ms * 100;
  if (n == 2) return ms * 10;
  return ms;
}

}  // namespace

std::vector<KnownTimestamp> file_name_candidates(std::string_view file_name, const std::string& import_zone) {
  constexpr int D = 0;  // marks a literal item
  static constexpr ShapeItem kDashed[] = {{4, D}, {D, '-'}, {2, D}, {D, '-'}, {2, D}, {D, '_'},
                                          {2, D}, {D, '-'}, {2, D}, {D, '-'}, {2, D}};
  static constexpr ShapeItem kUnderscore[] = {{8, D}, {D, '_'}, {6, D}};
  static constexpr ShapeItem kPlain[] = {{14, D}};
  struct Shape {
    std::span<const ShapeItem> items;
    bool dash_before_fraction;
  };
  const Shape shapes[] = {{kDashed, true}, {kUnderscore, false}, {kPlain, false}};
  for (const Shape& shape : shapes) {
    auto fit = first_fit(file_name, shape.items);
    if (!fit) continue;
    // Every shape holds the fourteen digits YYYYMMDDHHMMSS in order.
    std::uint32_t digits[14];
    std::size_t n = 0;
    // Literals in the shapes are never digits, so exactly fourteen digits are collected.
    for (std::size_t i = fit->first; i < fit->second; ++i)
      if (is_digit(file_name[i])) digits[n++] = static_cast<std::uint32_t>(file_name[i] - '0');
    auto num = [&](std::size_t from, std::size_t len) {
      std::uint32_t r = 0;
      for (std::size_t i = from; i < from + len; ++i) r = r * 10 + digits[i];
      return r;
    };
    const std::uint32_t y = num(0, 4), mo = num(4, 2), d = num(6, 2), h = num(8, 2), mi = num(10, 2), s = num(12, 2);
    // The fraction is read right after the fit, except for the dashed shape, which needs a '-'
    // first: a name ending "14-03-09-5" gives 500 ms and one without the dash gives 0. For the
    // other shapes, "20230507_140309123" gives 123 ms.
    std::size_t fraction_at = fit->second;
    if (shape.dash_before_fraction) {
      if (fraction_at < file_name.size() && file_name[fraction_at] == '-') ++fraction_at;
      else fraction_at = file_name.size();
    }
    const std::uint32_t ms = fraction_millis(file_name, fraction_at);
    // A shape whose digits fail the year range or the date check passes on to the next shape, not
    // to a later position in the name.
    if (y < 1990 || y > 2040 || !base::unix_time_from_utc_components(y, mo, d, h, mi, s, ms)) continue;
    // The month is stored zero-based, and the details are the whole file name.
    return {KnownTimestamp{SourceType::FileName, std::string(file_name), {y, mo - 1, d, h, mi, s, ms}, import_zone}};
  }
  return {};
}

base::Result<FileSystemTimes> file_system_times(const std::filesystem::path& path) {
  struct statx st {};
  // With AT_FDCWD a relative path is resolved against the current directory; the error text
  // carries errno's message.
  if (::statx(AT_FDCWD, path.c_str(), AT_STATX_SYNC_AS_STAT, STATX_MTIME | STATX_BTIME, &st) != 0)
    return base::make_error(fmt::format("stat {}: {}", path.string(), std::strerror(errno)));
  auto seconds = [](const struct statx_timestamp& t) { return static_cast<double>(t.tv_sec) + t.tv_nsec / 1e9; };
  FileSystemTimes times;
  // Only times the kernel reports in `stx_mask` are kept, each as seconds plus nanoseconds over
  // 1e9.
  if (st.stx_mask & STATX_MTIME) times.modification = seconds(st.stx_mtime);
  if (st.stx_mask & STATX_BTIME) times.creation = seconds(st.stx_btime);
  return times;
}

namespace {

std::optional<KnownTimestamp> file_system_candidate(std::optional<double> time, SourceType source,
                                                    const std::string& zone) {
  if (!time || !std::isfinite(*time)) return std::nullopt;
  // Milliseconds beyond ±9e18 give no candidate.
  const std::int64_t ms = base::unix_millis_saturating(*time);
  if (ms > 9'000'000'000'000'000'000 || ms < -9'000'000'000'000'000'000) return std::nullopt;
  // A floor split keeps the milliseconds within 0 to 999 for negative times: -1500 ms becomes
  // second -2 plus 500 ms.
  const std::int64_t whole = base::floor_div(ms, 1000);
  const auto millisecond = static_cast<std::uint32_t>(base::floor_mod(ms, 1000));

  base::LocalComponents wall;
  // The wall clock comes from the zone, falling back to UTC with its zero-based month shifted to
  // 1-based when the zone gives nothing.
  if (auto local = base::local_components_in_zone(static_cast<double>(whole), zone)) {
    wall = *local;
  } else if (auto utc = base::utc_components_from_unix_time(static_cast<double>(whole))) {
    wall = {utc->year, utc->month + 1, utc->date, utc->hour, utc->minute, utc->second};
  } else {
    return std::nullopt;
  }
  const auto days = base::days_from_civil(wall.year, wall.month, wall.day);
  if (!days) return std::nullopt;
  const std::int64_t wall_as_utc = *days * 86400 + wall.hour * 3600 + wall.minute * 60 + wall.second;
  // The offset is the wall clock read as UTC minus the real time. 12:00 UTC shown as 14:00 gives
  // +7200 s and prints GMT+0200, while -16200 s prints GMT-0430.
  const std::int64_t offset = wall_as_utc - whole;
  const std::int64_t magnitude = std::abs(offset);

  static constexpr const char* kWeekdays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                            "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  // 1970-01-01 was a Thursday.
  const char* weekday = kWeekdays[base::floor_mod(*days + 4, 7)];
  std::string details = fmt::format("{} {} {:02} {:04} {:02}:{:02}:{:02} GMT{}{:02}{:02}", weekday,
                                    kMonths[wall.month - 1], wall.day, wall.year, wall.hour, wall.minute, wall.second,
                                    offset < 0 ? '-' : '+', magnitude / 3600, magnitude % 3600 / 60);
  // The recorded zone is the import zone, even when the UTC fallback was used.
  return KnownTimestamp{source, std::move(details),
                        {wall.year, wall.month - 1, wall.day, wall.hour, wall.minute, wall.second, millisecond}, zone};
}

}  // namespace

std::vector<KnownTimestamp> file_system_candidates(const FileSystemTimes& times, const std::string& import_zone) {
  std::vector<KnownTimestamp> out;
  // The modification time goes first, and either time is left out when it is missing or cannot be
  // placed on a calendar.
  if (auto m = file_system_candidate(times.modification, SourceType::FileSystemModificationTime, import_zone))
    out.push_back(std::move(*m));
  if (auto c = file_system_candidate(times.creation, SourceType::FileSystemCreationTime, import_zone))
    out.push_back(std::move(*c));
  return out;
}

}  // namespace datasource
