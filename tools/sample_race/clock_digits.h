#pragma once
// The clock burnt into the sample race's videos: the data clock's UTC time of day as
// "HH:MM:SS.mmm" in a seven-segment font, white on a dark plate, and the reader that gets that
// time back from a decoded or captured picture, so a test can tell which data time a frame
// shows.
//
// Where the clock sits is given as fractions of the picture, so a scaled copy of a frame (an
// export at another size) reads back as well. Header only and without dependencies: any test
// can include it.
//
//   draw_clock(canvas, placement, t);                          // into BGRA pixels
//   auto shown = read_clock({luma, width, height, stride}, placement);  // a test: time of day
//   double when = time_near(*shown, expected);                 // back to a full UTC time

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>

namespace tools::clock_digits {

// The text's centre and its height, as fractions of the picture's width and height.
struct ClockPlacement {
  double centre_x = 0.5;
  double centre_y = 0.1;
  double height = 0.08;
};

// Where the sample race's videos carry their clock: the onboard camera at the bottom, clear of
// the metrics overlay in the top-left corner; the 360 clip straight ahead, a little below the
// horizon, clear of the compass letters above it.
inline constexpr ClockPlacement kOnboardClock{0.5, 0.9, 0.08};
inline constexpr ClockPlacement kSphereClock{0.5, 0.6, 0.05};

// 8-bit samples whose brightness can be read: a luma plane (`pixel_step` 1), or one channel of
// packed RGB or BGRA pixels (`first` at that channel, `pixel_step` 3 or 4).
struct BrightnessView {
  const std::uint8_t* first = nullptr;  // the top-left pixel's sample
  int width = 0;
  int height = 0;
  std::ptrdiff_t row_step = 0;  // bytes from one row to the next
  int pixel_step = 1;
};

// BGRA pixels to draw into, top row first.
struct BgraCanvas {
  std::uint8_t* pixels = nullptr;
  int width = 0;
  int height = 0;
  std::ptrdiff_t stride = 0;
};

namespace detail {

// Glyph metrics in units of a digit's advance; the text is 9 digits and 3 separators wide.
inline constexpr double kGlyphHeight = 1.6;
inline constexpr double kDigitWidth = 0.7;  // drawn inside an advance of 1
inline constexpr double kStroke = 0.2;
inline constexpr double kSeparatorAdvance = 0.5;
inline constexpr double kTextAdvance = 9 + 3 * kSeparatorAdvance;
inline constexpr double kPlateMargin = 0.3;
inline constexpr int kCharacters = 12;  // "HH:MM:SS.mmm"
inline constexpr std::uint8_t kPlate = 24;
inline constexpr std::uint8_t kInk = 240;

// Segments a to g: top, upper right, lower right, bottom, lower left, upper left, middle.
inline constexpr std::array<std::uint8_t, 10> kDigitSegments = {0x3F, 0x06, 0x5B, 0x4F, 0x66,
                                                                  0x6D, 0x7D, 0x07, 0x7F, 0x6F};

struct Rect {
  double x0, y0, x1, y1;  // pixels
};

// The text laid out on a picture of that size: one unit in pixels and the text's top left.
struct Layout {
  double unit = 0;
  double left = 0;
  double top = 0;

  Layout(const ClockPlacement& p, int width, int height) {
    unit = p.height * height / kGlyphHeight;
    left = p.centre_x * width - kTextAdvance * unit / 2;
    top = p.centre_y * height - kGlyphHeight * unit / 2;
  }
  bool is_separator(int i) const { return i == 2 || i == 5 || i == 8; }
  // Where character i starts, in units from the text's left.
  double offset(int i) const {
    const int separators = (i > 2) + (i > 5) + (i > 8);
    return (i - separators) + separators * kSeparatorAdvance;
  }
  Rect rect(int i, double x0, double y0, double x1, double y1) const {
    const double x = left + offset(i) * unit;
    return {x + x0 * unit, top + y0 * unit, x + x1 * unit, top + y1 * unit};
  }
  // Segment s of the digit at character i.
  Rect segment(int i, int s) const {
    const double w = kDigitWidth, h = kGlyphHeight, t = kStroke, m = h / 2, p = (1 - w) / 2;
    switch (s) {
      case 0: return rect(i, p, 0, p + w, t);
      case 1: return rect(i, p + w - t, 0, p + w, m);
      case 2: return rect(i, p + w - t, m, p + w, h);
      case 3: return rect(i, p, h - t, p + w, h);
      case 4: return rect(i, p, m, p + t, h);
      case 5: return rect(i, p, 0, p + t, m);
      default: return rect(i, p, m - t / 2, p + w, m + t / 2);
    }
  }
  Rect plate() const {
    return {left - kPlateMargin * unit, top - kPlateMargin * unit, left + (kTextAdvance + kPlateMargin) * unit,
            top + (kGlyphHeight + kPlateMargin) * unit};
  }
};

// A rectangle's pixels (ends excluded), clipped to the picture.
struct PixelBox {
  int x0, y0, x1, y1;
};
inline PixelBox pixels_of(const Rect& r, int width, int height) {
  auto at = [](double v, int limit) { return std::clamp(static_cast<int>(std::lround(v)), 0, limit); };
  return {at(r.x0, width), at(r.y0, height), at(r.x1, width), at(r.y1, height)};
}

// The mean brightness around the rectangle's centre (the middle half of its thinner side).
inline std::optional<double> mean_at(const BrightnessView& v, const Rect& r) {
  const double cx = (r.x0 + r.x1) / 2, cy = (r.y0 + r.y1) / 2;
  const double half = std::max(0.5, std::min(r.x1 - r.x0, r.y1 - r.y0) / 4);
  const int x0 = static_cast<int>(std::floor(cx - half)), x1 = static_cast<int>(std::ceil(cx + half));
  const int y0 = static_cast<int>(std::floor(cy - half)), y1 = static_cast<int>(std::ceil(cy + half));
  if (x0 < 0 || y0 < 0 || x1 > v.width || y1 > v.height || x1 <= x0 || y1 <= y0) return std::nullopt;
  double sum = 0;
  for (int y = y0; y < y1; ++y) {
    for (int x = x0; x < x1; ++x) sum += v.first[y * v.row_step + static_cast<std::ptrdiff_t>(x) * v.pixel_step];
  }
  return sum / ((x1 - x0) * (y1 - y0));
}

}  // namespace detail

// Calls `fill(x0, y0, x1, y1, level)` for each rectangle of the clock that shows the time of day
// of `utc_seconds` (seconds since 1970, UTC) to the millisecond: its pixels, ends excluded and
// clipped to a picture of that size, and a grey level from 0 (black) to 255 (white). The plate
// comes first, the digits after it.
template <class Fill>
void draw_clock_shapes(const ClockPlacement& placement, int width, int height, double utc_seconds, Fill&& fill) {
  const detail::Layout layout(placement, width, height);
  auto paint = [&](const detail::Rect& r, std::uint8_t level) {
    const detail::PixelBox b = detail::pixels_of(r, width, height);
    if (b.x0 < b.x1 && b.y0 < b.y1) fill(b.x0, b.y0, b.x1, b.y1, level);
  };
  paint(layout.plate(), detail::kPlate);
  const long long ms_of_day = static_cast<long long>(std::llround(std::fmod(utc_seconds, 86400.0) * 1000)) % 86400000;
  const int fields[] = {static_cast<int>(ms_of_day / 3600000), static_cast<int>(ms_of_day / 60000 % 60),
                        static_cast<int>(ms_of_day / 1000 % 60), static_cast<int>(ms_of_day % 1000)};
  const int digits[9] = {fields[0] / 10, fields[0] % 10,  fields[1] / 10,      fields[1] % 10, fields[2] / 10,
                         fields[2] % 10, fields[3] / 100, fields[3] / 10 % 10, fields[3] % 10};
  const double t = detail::kStroke, h = detail::kGlyphHeight, a = detail::kSeparatorAdvance;
  for (int i = 0, d = 0; i < detail::kCharacters; ++i) {
    if (i == 8) {
      paint(layout.rect(i, (a - t) / 2, h - t, (a + t) / 2, h), detail::kInk);
    } else if (layout.is_separator(i)) {
      paint(layout.rect(i, (a - t) / 2, h * 0.3 - t / 2, (a + t) / 2, h * 0.3 + t / 2), detail::kInk);
      paint(layout.rect(i, (a - t) / 2, h * 0.7 - t / 2, (a + t) / 2, h * 0.7 + t / 2), detail::kInk);
    } else {
      const std::uint8_t on = detail::kDigitSegments[digits[d++]];
      for (int s = 0; s < 7; ++s) {
        if (on & (1 << s)) paint(layout.segment(i, s), detail::kInk);
      }
    }
  }
}

// Draws the clock into BGRA pixels.
inline void draw_clock(BgraCanvas& canvas, const ClockPlacement& placement, double utc_seconds) {
  draw_clock_shapes(placement, canvas.width, canvas.height, utc_seconds,
                    [&](int x0, int y0, int x1, int y1, std::uint8_t level) {
                      for (int y = y0; y < y1; ++y) {
                        std::uint8_t* row = canvas.pixels + y * canvas.stride;
                        for (int x = x0; x < x1; ++x) {
                          row[4 * x] = row[4 * x + 1] = row[4 * x + 2] = level;
                          row[4 * x + 3] = 255;
                        }
                      }
                    });
}

// The time of day the clock shows, in seconds (milliseconds in the fraction); none when a
// character is no digit of the font or the time is no time of day.
inline std::optional<double> read_clock(const BrightnessView& picture, const ClockPlacement& placement) {
  const detail::Layout layout(placement, picture.width, picture.height);
  const double threshold = (detail::kPlate + detail::kInk) / 2.0;
  int digits[9];
  for (int i = 0, d = 0; i < detail::kCharacters; ++i) {
    if (layout.is_separator(i)) continue;
    std::uint8_t on = 0;
    for (int s = 0; s < 7; ++s) {
      const auto level = detail::mean_at(picture, layout.segment(i, s));
      if (!level) return std::nullopt;
      if (*level > threshold) on |= static_cast<std::uint8_t>(1 << s);
    }
    const auto* found = std::find(detail::kDigitSegments.begin(), detail::kDigitSegments.end(), on);
    if (found == detail::kDigitSegments.end()) return std::nullopt;
    digits[d++] = static_cast<int>(found - detail::kDigitSegments.begin());
  }
  const int hours = digits[0] * 10 + digits[1], minutes = digits[2] * 10 + digits[3];
  const int seconds = digits[4] * 10 + digits[5], ms = digits[6] * 100 + digits[7] * 10 + digits[8];
  if (hours > 23 || minutes > 59 || seconds > 59) return std::nullopt;
  return hours * 3600.0 + minutes * 60.0 + seconds + ms / 1000.0;
}

// The UTC time (seconds since 1970) nearest to `near` whose time of day is `seconds_of_day`.
inline double time_near(double seconds_of_day, double near) {
  const double day = std::floor(near / 86400.0) * 86400.0;
  double best = day + seconds_of_day;
  for (double candidate : {best - 86400.0, best + 86400.0}) {
    if (std::fabs(candidate - near) < std::fabs(best - near)) best = candidate;
  }
  return best;
}

}  // namespace tools::clock_digits
