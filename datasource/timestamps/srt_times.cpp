/*
 * Finds the start time of a video in its subtitle sidecar. The file is split into lines, and the
 * second line's timing gives the first subtitle's start offset. The first date-time found in that
 * subtitle's text is moved back by that offset, giving an "SRT" candidate in UTC.
 * srt_sidecar_candidate only maps an upper-case ".MP4" path to its ".SRT" sibling and reads it
 * under a size cap before handing the bytes to parse_srt_timestamp.
 */
#include "datasource/timestamps/srt_times.h"

#include <charconv>
#include <cmath>
#include <string>
#include <string_view>
#include <vector>

#include "base/time/utc.h"
#include "base/unicode_space.h"
#include "datasource/media/regular_file.h"
#include "datasource/media/text.h"

namespace datasource {
namespace {

bool is_srt_digit(char c) { return c >= '0' && c <= '9'; }

// A decimal number such as 12, 07.5, +3 or 1e2; nothing for anything else or a non-finite value.
std::optional<double> finite_decimal(std::string_view s) {
  // std::from_chars takes no leading plus, so one is stripped here; a sign left after it, as in
  // "+-3", is refused rather than read as negative.
  if (!s.empty() && s.front() == '+') {
    s.remove_prefix(1);
    if (!s.empty() && s.front() == '-') return std::nullopt;
  }
  double v = 0;
  auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  // Trailing characters fail the whole piece, so "12s" gives nothing rather than 12; "inf" and
  // "nan" parse but are refused as not finite.
  if (ec != std::errc{} || ptr != s.data() + s.size() || !std::isfinite(v)) return std::nullopt;
  return v;
}

// Seconds of a subtitle start such as "00:00:00,033".
std::optional<double> start_offset(std::string_view timing) {
  // Only the text before the arrow is the start; with no arrow, find gives npos and the whole line
  // is taken.
  std::string start(timing.substr(0, timing.find(" --> ")));
  // The first comma becomes a decimal point, so "00:00:00,033" reads its last field as 0.033
  // seconds.
  if (auto comma = start.find(','); comma != std::string::npos) start[comma] = '.';
  double total = 0;
  // Fields are read left to right in units of 3600, 60 and then 1 second: "00:01:02.5" gives 0 +
  // 60 + 2.5 = 62.5. An empty field counts as zero, and a lone "5" still means 5 hours.
  double unit = 3600;
  std::string_view rest = start;
  for (;;) {
    const std::size_t colon = rest.find(':');
    const std::string_view piece = base::trim_unicode_white_space(rest.substr(0, colon));
    double value = 0;
    if (!piece.empty()) {
      auto v = finite_decimal(piece);
      if (!v) return std::nullopt;
      value = *v;
    }
    total += value * unit;
    unit /= 60;
    if (colon == std::string_view::npos) break;
    rest.remove_prefix(colon + 1);
  }
  // Finite fields can still sum to infinity, for example 1e308 hours.
  if (!std::isfinite(total)) return std::nullopt;
  return total;
}

struct DateFit {
  std::string_view text;
  std::uint32_t values[7] = {};  // year, month, day, hour, minute, second, millisecond
};

// A date-time such as 2024-06-01 14:03:07,500 starting at `pos`.
std::optional<DateFit> date_at(std::string_view line, std::size_t pos) {
  // The separators allowed before the month, day, hour, minute and second in turn, so
  // "2024-06-01T14:03:07" and "2024.06.01 14-03-07" both fit.
  static constexpr std::string_view kSeparators[] = {"-.", "-.", "T ", ":-", ":-"};
  DateFit fit;
  std::size_t p = pos;
  auto digits = [&](int n, std::uint32_t& out) {
    out = 0;
    for (int i = 0; i < n; ++i, ++p) {
      if (p >= line.size() || !is_srt_digit(line[p])) return false;
      out = out * 10 + static_cast<std::uint32_t>(line[p] - '0');
    }
    return true;
  };
  if (!digits(4, fit.values[0])) return std::nullopt;
  for (int i = 0; i < 5; ++i) {
    if (p >= line.size() || kSeparators[i].find(line[p]) == std::string_view::npos) return std::nullopt;
    ++p;
    if (!digits(2, fit.values[i + 1])) return std::nullopt;
  }
  // The milliseconds are optional. digits() moves p as far as it matched, so a comma not followed
  // by three digits puts p back to the comma, leaves it out of the text and keeps the milliseconds
  // at 0.
  if (p < line.size() && line[p] == ',') {
    const std::size_t before = p++;
    if (!digits(3, fit.values[6])) {
      p = before;
      fit.values[6] = 0;
    }
  }
  fit.text = line.substr(pos, p - pos);
  return fit;
}

}  // namespace

std::optional<KnownTimestamp> parse_srt_timestamp(ByteView subtitle_file) {
  std::string text = utf8_lossy(subtitle_file);
  std::string_view rest = text;
  // A UTF-8 byte order mark is dropped so that the first line is read as the index.
  if (rest.substr(0, 3) == "\xEF\xBB\xBF") rest.remove_prefix(3);
  std::vector<std::string_view> lines;
  while (!rest.empty()) {
    const std::size_t nl = rest.find('\n');
    std::string_view line = rest.substr(0, nl);
    // CRLF line ends lose their carriage return.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    if (nl == std::string_view::npos) break;
    rest.remove_prefix(nl + 1);
  }
  if (lines.size() < 2) return std::nullopt;
  auto offset = start_offset(lines[1]);
  if (!offset) return std::nullopt;

  for (std::size_t i = 2; i < lines.size() && !lines[i].empty(); ++i) {
    const std::string_view line = lines[i];
    // Every position is tried, so a date may follow other words on the line.
    for (std::size_t pos = 0; pos < line.size(); ++pos) {
      auto fit = date_at(line, pos);
      if (!fit) continue;
      const auto* v = fit->values;
      auto instant = base::unix_time_from_utc_components(v[0], v[1], v[2], v[3], v[4], v[5], v[6]);
      // A text that fits the pattern but names no valid moment gives nothing at once rather than
      // trying later positions.
      if (!instant) return std::nullopt;
      // The start offset is taken off: text 2024-06-01 14:03:07,500 in a subtitle starting at
      // 0.033 s gives 14:03:07.467.
      auto components = base::utc_components_from_unix_time(*instant - *offset);
      if (!components) return std::nullopt;
      return KnownTimestamp{SourceType::SRT, std::string(fit->text), *components, std::nullopt};
    }
  }
  return std::nullopt;
}

std::optional<KnownTimestamp> srt_sidecar_candidate(const std::filesystem::path& video_path) {
  const std::string& native = video_path.native();
  // A path that is not valid UTF-8 is refused.
  if (!utf8_strict(ByteView(reinterpret_cast<const std::uint8_t*>(native.data()), native.size()))) return std::nullopt;
  // The match is exact and case-sensitive, so "clip.mp4" gives nothing.
  constexpr std::string_view kVideo = ".MP4";
  if (native.size() < kVideo.size() || native.compare(native.size() - kVideo.size(), kVideo.size(), kVideo) != 0)
    return std::nullopt;
  const std::string sidecar = native.substr(0, native.size() - kVideo.size()) + ".SRT";
  // A missing or unreadable sidecar, or one larger than kMaxSrtSidecarBytes, gives nothing.
  auto bytes = read_file_capped(sidecar, kMaxSrtSidecarBytes);
  if (!bytes) return std::nullopt;
  return parse_srt_timestamp(*bytes);
}

}  // namespace datasource
