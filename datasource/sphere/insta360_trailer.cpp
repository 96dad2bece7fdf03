/*
 * Finds the last copy of the magic text in the given tail bytes and reads the two little-endian
 * 32-bit values just before it. It then scans the bytes before the magic for runs of printable
 * ASCII. The first run holding the model prefix gives the model name. Each run of 40 or more
 * characters is split on underscores, and its longest stretch of numeric fields is taken as a
 * calibration. Those numbers are shaped into per-lens lists by the first values-per-lens count
 * whose checks pass.
 */
#include "datasource/sphere/insta360_trailer.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "base/unicode_space.h"
#include "datasource/media/text.h"

namespace datasource {

namespace {

constexpr std::size_t kMinRun = 9;               // shorter printable runs are noise
constexpr std::size_t kMinCalibrationRun = 40;   // shorter runs cannot hold a calibration
constexpr std::string_view kModelPrefix = "Insta360 ";

// Precondition: at + 4 must not exceed the size of bytes; nothing is checked here.
std::uint32_t read_le32(ByteView bytes, std::size_t at) {
  return std::uint32_t{bytes[at]} | (std::uint32_t{bytes[at + 1]} << 8) | (std::uint32_t{bytes[at + 2]} << 16) |
         (std::uint32_t{bytes[at + 3]} << 24);
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// A decimal number as the cameras write it: optional sign, digits with an optional point (at
// least one digit on either side), optional exponent; the whole text must match.
bool is_decimal(std::string_view s) {
  std::size_t i = 0;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
  std::size_t digits = 0;
  while (i < s.size() && is_digit(s[i])) ++i, ++digits;
  if (i < s.size() && s[i] == '.') {
    ++i;
    while (i < s.size() && is_digit(s[i])) ++i, ++digits;
  }
  if (digits == 0) return false;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    std::size_t exponent_digits = 0;
    while (i < s.size() && is_digit(s[i])) ++i, ++exponent_digits;
    if (exponent_digits == 0) return false;
  }
  return i == s.size();
}

// The number a field holds once trailing characters other than digits and "." are dropped.
std::optional<double> numeric_field(std::string_view field) {
  while (!field.empty() && !is_digit(field.back()) && field.back() != '.') field.remove_suffix(1);
  // Example: "12.5mm" trims to "12.5" and parses, while "abc" trims to empty and fails is_decimal.
  // A leading '+' is removed because from_chars does not accept one.
  if (!is_decimal(field)) return std::nullopt;
  if (field.front() == '+') field.remove_prefix(1);
  double value = 0;
  const auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), value);
  // The parse must consume the whole field and be finite, so an overflowing field such as 1e999 is
  // refused through the error code.
  if (error != std::errc() || end != field.data() + field.size() || !std::isfinite(value)) return std::nullopt;
  return value;
}

bool is_integer(double v) { return std::isfinite(v) && v == std::floor(v); }

// F = 27, 19 or 16: every lens list ends in the same calibration frame width, height and a
// further integer.
bool frame_tail_fits(const std::vector<std::vector<double>>& lenses) {
  // Precondition: every list has the same f values (at least 16 here), as shape_record builds
  // them.
  const std::size_t f = lenses.front().size();
  const double w = lenses.front()[f - 3], x = lenses.front()[f - 2], y = lenses.front()[f - 1];
  for (const auto& lens : lenses)
    if (lens[f - 3] != w || lens[f - 2] != x || lens[f - 1] != y) return false;
  // The shared last three values must be integers: a width of at least 1000, a height of at least
  // 500 and no more than the width, and a third under 1e9 in magnitude. For example 6080, 3040, 0
  // passes.
  return is_integer(w) && is_integer(x) && is_integer(y) && w >= x && x >= 500 && w >= 1000 && std::abs(y) < 1e9;
}

// F = 6: three extra values, a frame size S0 of twice the lens spacing R, and the second lens's
// centre about R to the right of the first.
bool simple_fits(const std::vector<std::vector<double>>& lenses, const std::vector<double>& extra) {
  if (extra.size() != 3) return false;
  const double s0 = extra[0], r = extra[1];
  // Example: S0 = 3040 and R = 1520 pass since |3040 - 2·1520| < 1. The second lens's second value
  // must then exceed the first lens's by 1520, within 3 % (45.6).
  if (!is_integer(s0) || s0 < 1000 || !is_integer(r) || std::abs(r) >= 1e9 || std::abs(s0 - 2 * r) >= 1)
    return false;
  return std::abs(lenses[1][1] - lenses[0][1] - r) < 0.03 * r;
}

std::optional<InstaLensRecord> shape_record(std::uint32_t lens_type, const std::vector<double>& numbers) {
  // Shapes are tried largest first. The numbers must hold lens_type·f values, and whatever follows
  // becomes extra. Example: lens type 2 with 40 numbers skips 27 (54 needed) and tries 19, leaving
  // 2 extras.
  for (std::uint32_t f : {27u, 19u, 16u, 6u}) {
    const std::size_t needed = std::size_t{lens_type} * f;
    if (numbers.size() < needed) continue;
    InstaLensRecord record;
    record.lens_type = lens_type;
    record.values_per_lens = f;
    for (std::uint32_t lens = 0; lens < lens_type; ++lens)
      record.per_lens.emplace_back(numbers.begin() + lens * f, numbers.begin() + (lens + 1) * f);
    record.extra.assign(numbers.begin() + static_cast<std::ptrdiff_t>(needed), numbers.end());
    const bool fits = f == 6 ? simple_fits(record.per_lens, record.extra) : frame_tail_fits(record.per_lens);
    if (fits) return record;
  }
  return std::nullopt;
}

// The lens record a calibration text holds: the longest stretch of numeric fields, its lens
// type, and the first shape its numbers fit.
std::optional<InstaLensRecord> calibration_record(std::string_view run) {
  const auto fields = split_fields(run, '_');
  std::vector<std::optional<double>> values;
  values.reserve(fields.size());
  for (auto field : fields) values.push_back(numeric_field(field));

  std::size_t best_start = 0, best_length = 0;
  // Finds the longest run of consecutive parseable fields; on a tie the earliest stays, because
  // only a strictly longer run replaces it.
  for (std::size_t i = 0; i < values.size();) {
    if (!values[i]) {
      ++i;
      continue;
    }
    std::size_t j = i;
    while (j < values.size() && values[j]) ++j;
    if (j - i > best_length) best_start = i, best_length = j - i;
    i = j;
  }
  if (best_length == 0) return std::nullopt;

  std::vector<double> numbers;
  numbers.reserve(best_length);
  for (std::size_t i = best_start; i < best_start + best_length; ++i) numbers.push_back(*values[i]);

  std::uint32_t lens_type = 0;
  // The lens type is the last digit of the non-numeric field just before the stretch (for example
  // "ab2" gives 2). Without one, it is the stretch's own first number, which is then removed. Any
  // digit outside 2..4 is refused.
  if (best_start > 0 && !fields[best_start - 1].empty() && is_digit(fields[best_start - 1].back())) {
    lens_type = static_cast<std::uint32_t>(fields[best_start - 1].back() - '0');
  } else {
    const double first = numbers.front();
    if (!is_integer(first) || first < 2 || first > 4) return std::nullopt;
    lens_type = static_cast<std::uint32_t>(first);
    numbers.erase(numbers.begin());
  }
  if (lens_type < 2 || lens_type > 4) return std::nullopt;
  return shape_record(lens_type, numbers);
}

bool printable(std::uint8_t c) { return c >= 32 && c <= 126; }

}  // namespace

std::optional<InstaTrailer> parse_insta360_trailer(ByteView tail) {
  const std::size_t magic_size = INSTA360_TRAILER_MAGIC.size();
  if (tail.size() < magic_size) return std::nullopt;
  std::optional<std::size_t> magic;
  // Scans backwards from the last possible start, so the magic nearest the end wins; at-- > 0
  // tests before it decrements, so position 0 is checked too.
  for (std::size_t at = tail.size() - magic_size + 1; at-- > 0;) {
    if (as_chars(tail.subspan(at, magic_size)) == INSTA360_TRAILER_MAGIC) {
      magic = at;
      break;
    }
  }
  if (!magic) return std::nullopt;

  InstaTrailer trailer;
  // With fewer than 8 bytes before the magic, both values stay 0.
  if (*magic >= 8) {
    trailer.trailer_size = read_le32(tail, *magic - 8);
    trailer.before_magic = read_le32(tail, *magic - 4);
  }

  const ByteView body = tail.first(*magic);
  // Only bytes before the magic are scanned, split into maximal runs of bytes 32..126; runs
  // shorter than 9 are skipped.
  for (std::size_t i = 0; i < body.size();) {
    if (!printable(body[i])) {
      ++i;
      continue;
    }
    std::size_t end = i;
    while (end < body.size() && printable(body[end])) ++end;
    const std::string_view run = as_chars(body.subspan(i, end - i));
    i = end;
    if (run.size() < kMinRun) continue;

    if (!trailer.model_name) {
      // The name runs from the prefix to the end of its run, trimmed; only the first run that
      // holds the prefix sets it.
      if (const auto at = run.find(kModelPrefix); at != std::string_view::npos) {
        const auto name = base::trim_unicode_white_space(run.substr(at));
        if (!name.empty()) trailer.model_name = std::string(name);
      }
    }
    // One run can give both the model name and a calibration. A record equal to one already kept
    // is dropped, so first-found order holds.
    if (run.size() >= kMinCalibrationRun) {
      auto record = calibration_record(run);
      if (record && std::find(trailer.lens_records.begin(), trailer.lens_records.end(), *record) ==
                        trailer.lens_records.end())
        trailer.lens_records.push_back(std::move(*record));
    }
  }
  return trailer;
}

}  // namespace datasource
