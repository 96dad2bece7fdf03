#include "tools/sample_race/sample_video.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

#include "media-ffmpeg/mp4_writer.h"
#include "tools/sample_race/camera_metadata.h"
#include "tools/sample_race/clock_digits.h"

namespace tools {
namespace {

constexpr double kDegree = std::numbers::pi / 180.0;
constexpr std::uint32_t kSampleRate = 48000;

double wrap_to_180(double a) {
  a = std::fmod(a + 180.0, 360.0);
  return (a < 0 ? a + 360.0 : a) - 180.0;
}

struct Attitude {
  double heading = 0;  // degrees
  double heel = 0;     // degrees, positive to starboard
};

// The boat's heading and heel between its once-a-second samples.
class AttitudeTrack {
 public:
  explicit AttitudeTrack(const SimBoat& boat)
      : times_(boat.times), heading_(channel(boat, "Heading")), heel_(channel(boat, "Heel")) {}

  Attitude at(double t) const {
    if (times_.size() < 2) return {};
    const auto after = std::upper_bound(times_.begin(), times_.end(), t);
    const std::size_t i = std::clamp<std::ptrdiff_t>(after - times_.begin() - 1, 0, times_.size() - 2);
    const double f = std::clamp((t - times_[i]) / (times_[i + 1] - times_[i]), 0.0, 1.0);
    return {heading_[i] + wrap_to_180(heading_[i + 1] - heading_[i]) * f, heel_[i] + (heel_[i + 1] - heel_[i]) * f};
  }

 private:
  static const std::vector<double>& channel(const SimBoat& boat, const char* name) {
    const auto& names = sim_channel_names();
    return boat.channels.at(std::find(names.begin(), names.end(), name) - names.begin());
  }
  const std::vector<double>& times_;
  const std::vector<double>& heading_;
  const std::vector<double>& heel_;
};

struct Rgb {
  double r, g, b;
};

Rgb blend(Rgb a, Rgb b, double f) {
  f = std::clamp(f, 0.0, 1.0);
  return {a.r + (b.r - a.r) * f, a.g + (b.g - a.g) * f, a.b + (b.b - a.b) * f};
}

// A colour as the encoder takes it: BT.709 YCbCr in limited range.
struct Yuv {
  std::uint8_t y, u, v;
};

Yuv yuv_of(Rgb c) {
  auto byte = [](double v) { return static_cast<std::uint8_t>(std::clamp(std::lround(v), 0L, 255L)); };
  const double y = 0.2126 * c.r + 0.7152 * c.g + 0.0722 * c.b;
  return {byte(16 + y * 219 / 255), byte(128 + (c.b - y) / 1.8556 * 224 / 255),
          byte(128 + (c.r - y) / 1.5748 * 224 / 255)};
}

const Rgb kSkyTop{60, 110, 190}, kSkyHorizon{175, 205, 235};
const Rgb kSeaHorizon{30, 80, 120}, kSeaBottom{10, 35, 70};
const Yuv kMarks = yuv_of({20, 30, 60});

// One picture in YUV 4:2:0: the chroma planes at half the (even) width and height.
struct Picture {
  int width, height;
  std::vector<std::uint8_t> y, u, v;

  Picture(int w, int h)
      : width(w), height(h), y(static_cast<std::size_t>(w) * h), u(y.size() / 4), v(y.size() / 4) {}

  // The rectangle [x0, x1) x [y0, y1), clipped; chroma covers every pair of pixels it touches.
  void fill(int x0, int x1, int y0, int y1, Yuv c) {
    x0 = std::max(x0, 0), x1 = std::min(x1, width), y0 = std::max(y0, 0), y1 = std::min(y1, height);
    if (x0 >= x1 || y0 >= y1) return;
    for (int row = y0; row < y1; ++row) std::fill_n(&y[std::size_t(row) * width + x0], x1 - x0, c.y);
    const int half = width / 2;
    for (int row = y0 / 2; row < (y1 + 1) / 2; ++row) {
      std::fill_n(&u[std::size_t(row) * half + x0 / 2], (x1 + 1) / 2 - x0 / 2, c.u);
      std::fill_n(&v[std::size_t(row) * half + x0 / 2], (x1 + 1) / 2 - x0 / 2, c.v);
    }
  }
  media::Yuv420Planes planes() const {
    return {y, u, v, static_cast<std::uint64_t>(width), static_cast<std::uint64_t>(width / 2)};
  }
};

// The compass letters N, E, S and W, five columns by seven rows, the left column in bit 4.
constexpr std::uint8_t kLetters[4][7] = {
    {0b10001, 0b11001, 0b10101, 0b10011, 0b10001, 0b10001, 0b10001},
    {0b11111, 0b10000, 0b10000, 0b11110, 0b10000, 0b10000, 0b11111},
    {0b01111, 0b10000, 0b10000, 0b01110, 0b00001, 0b00001, 0b11110},
    {0b10001, 0b10001, 0b10001, 0b10101, 0b10101, 0b11011, 0b10001},
};

// The letter of a quarter (0 for north), centred on x with its foot at y, in cells of `cell`
// pixels; with `wrap`, columns past an edge come in at the other one.
void draw_letter(Picture& frame, int quarter, int x, int y, int cell, bool wrap) {
  for (int r = 0; r < 7; ++r) {
    for (int c = 0; c < 5; ++c) {
      if (!(kLetters[quarter][r] >> (4 - c) & 1)) continue;
      int left = x + (c - 2) * cell - cell / 2;
      if (wrap) left = ((left % frame.width) + frame.width) % frame.width;
      const int top = y - (7 - r) * cell;
      frame.fill(left, left + cell, top, top + cell, kMarks);
      if (wrap && left + cell > frame.width) frame.fill(0, left + cell - frame.width, top, top + cell, kMarks);
    }
  }
}

// The colours of the sky and the sea, row by row from the top of the picture to the horizon and
// from the horizon to the bottom.
struct Backdrop {
  std::vector<Yuv> sky, sea;

  Backdrop(int height, double horizon) {
    for (int y = 0; y < height; ++y) {
      sky.push_back(yuv_of(blend(kSkyTop, kSkyHorizon, y / horizon)));
      sea.push_back(yuv_of(blend(kSeaHorizon, kSeaBottom, (y - horizon) / (height - horizon))));
    }
  }
};

// Looking over the bow with a 90-degree field of view; the horizon a little above the middle.
constexpr double kOnboardHorizon = 0.45;

void draw_onboard(Picture& frame, const Backdrop& backdrop, const Attitude& a) {
  const double cx = frame.width / 2.0, cy = frame.height * kOnboardHorizon, focal = frame.width / 2.0;
  // Heeling to starboard turns the camera clockwise, so the horizon climbs to the right.
  const double slope = -std::tan(a.heel * kDegree);
  for (int y = 0; y < frame.height; ++y) {
    // Where the horizon crosses this row: the sky lies on the side where the horizon is lower.
    int split = y < cy ? frame.width : 0;
    bool sky_left = true;
    if (std::fabs(slope) > 1e-9) {
      split = static_cast<int>(std::clamp(cx + (y - cy) / slope, 0.0, double(frame.width)));
      sky_left = slope < 0;
    }
    frame.fill(0, split, y, y + 1, sky_left ? backdrop.sky[y] : backdrop.sea[y]);
    frame.fill(split, frame.width, y, y + 1, sky_left ? backdrop.sea[y] : backdrop.sky[y]);
  }
  for (int bearing = 0; bearing < 360; bearing += 10) {
    const double off = wrap_to_180(bearing - a.heading);
    if (std::fabs(off) > 47) continue;
    const int x = static_cast<int>(std::lround(cx + focal * std::tan(off * kDegree)));
    const int y = static_cast<int>(std::lround(cy + slope * (x - cx)));
    const int tall = bearing % 30 == 0 ? 16 : 8;
    frame.fill(x - 1, x + 2, y - tall, y + tall / 3, kMarks);
    if (bearing % 90 == 0) draw_letter(frame, bearing / 90, x, y - 22, 5, false);
  }
}

// The whole sphere, longitude across and latitude down; the middle column is straight ahead.
Picture sphere_backdrop(int width, int height) {
  Picture frame(width, height);
  const Backdrop backdrop(height, height / 2.0);
  for (int y = 0; y < height; ++y) frame.fill(0, width, y, y + 1, y < height / 2 ? backdrop.sky[y] : backdrop.sea[y]);
  return frame;
}

void draw_sphere(Picture& frame, const Picture& backdrop, const Attitude& a) {
  frame.y = backdrop.y, frame.u = backdrop.u, frame.v = backdrop.v;
  const int horizon = frame.height / 2;
  for (int bearing = 0; bearing < 360; bearing += 10) {
    const double off = wrap_to_180(bearing - a.heading);
    int x = static_cast<int>(std::lround(frame.width / 2.0 + off / 360.0 * frame.width));
    x = ((x % frame.width) + frame.width) % frame.width;
    const int tall = bearing % 30 == 0 ? 20 : 10;
    frame.fill(x - 1, x + 2, horizon - tall, horizon + tall / 3, kMarks);
    if (bearing % 90 == 0) draw_letter(frame, bearing / 90, x, horizon - 26, 9, true);
  }
}

// A start timer's beep at each whole minute before the gun: 0.4 s of 1 kHz.
std::int16_t sound_at(const SampleClip& clip, double t) {
  constexpr double kLength = 0.4, kRamp = 0.01;
  const double minute = std::floor((t - clip.gun) / 60.0);
  if (minute >= 0) return 0;
  const double since = t - (clip.gun + minute * 60.0);
  if (since >= kLength) return 0;
  const double envelope = std::min({1.0, since / kRamp, (kLength - since) / kRamp});
  return static_cast<std::int16_t>(std::lround(16000 * envelope * std::sin(2 * std::numbers::pi * 1000 * since)));
}

base::Status failed(const std::filesystem::path& path, const engine::MfError& error) {
  return base::make_error(path.string() + ": " + error.display());
}

}  // namespace

base::Status write_sample_clip(const SampleClip& clip, const SimBoat& boat, const std::filesystem::path& path) {
  std::error_code ec;
  std::filesystem::remove(path, ec);
  // Flat colours need the least the encoder can do.
  const media::VideoEncodeSettings video{clip.width, clip.height, kClipRateNum, kClipRateDen, clip.video_bitrate,
                                         media::kCodecH264, media::EncodeSpeed::Fastest};
  std::optional<media::AacSettings> audio;
  if (clip.sound) audio = media::AacSettings{kSampleRate, 1, 64'000};
  auto writer = media::create_mp4_writer(path.string(), video, audio);
  if (!writer) return failed(path, writer.error());

  const AttitudeTrack attitude(boat);
  const int width = static_cast<int>(clip.width), height = static_cast<int>(clip.height);
  Picture frame(width, height);
  const Backdrop onboard_backdrop(height, height * kOnboardHorizon);
  const Picture sphere = clip.spherical ? sphere_backdrop(width, height) : Picture(0, 0);
  std::vector<std::int16_t> sound;
  std::uint64_t samples_written = 0;
  for (std::uint32_t i = 0; i < clip.frames; ++i) {
    const double t = clip.frame_time(i);
    if (clip.spherical) {
      draw_sphere(frame, sphere, attitude.at(t));
    } else {
      draw_onboard(frame, onboard_backdrop, attitude.at(t));
    }
    clock_digits::draw_clock_shapes(clip.clock, width, height, t,
                                    [&](int x0, int y0, int x1, int y1, std::uint8_t level) {
                                      frame.fill(x0, x1, y0, y1, yuv_of({double(level), double(level), double(level)}));
                                    });
    if (auto written = writer->write_yuv420_frame(frame.planes()); !written) return failed(path, written.error());
    if (!clip.sound) continue;
    // The sound up to the end of this frame.
    const auto until = static_cast<std::uint64_t>(
        std::llround((i + 1) * double(kClipRateDen) * kSampleRate / kClipRateNum));
    sound.clear();
    for (; samples_written < until; ++samples_written) {
      sound.push_back(sound_at(clip, clip.start + double(samples_written) / kSampleRate));
    }
    if (auto written = writer->write_audio(sound); !written) return failed(path, written.error());
  }
  if (auto finished = std::move(*writer).finalize(); !finished) return failed(path, finished.error());
  return add_camera_metadata(path, {clip.creation_date, clip.spherical});
}

}  // namespace tools
