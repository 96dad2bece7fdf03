/*
 * Finds a video's start time from the GPS data in its GPMF metadata track. gpmf_gps_times picks
 * the first track whose sample entry is gpmd and estimates its length. It reads samples from a
 * window near the end, and from the start when that gives too few fixes, through walk_gpmf_sample.
 * Each sample is walked by walk_gpmf, with handle_element keeping scale, type, fix and time state
 * per stream and passing GPS5 or GPS9 elements to their decoders. The earliest fix and the median
 * position feed gpmf_candidate, which subtracts media time from UTC and expresses the result in
 * the zone of that position.
 */
#include "datasource/timestamps/gpmf_times.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

#include "base/time/civil.h"
#include "base/unicode_space.h"
#include "base/time/zones.h"
#include "datasource/media/gpmf.h"
#include "datasource/media/regular_file.h"
#include "datasource/media/text.h"

namespace datasource {

namespace {

// from_chars takes no leading '+', so a single one is removed when a non-sign follows. "+5"
// becomes "5", while "++5", "+-5" and a lone "+" are kept and then fail.
std::string_view without_plus(std::string_view s) {
  if (s.size() > 1 && s.front() == '+' && s[1] != '+' && s[1] != '-') s.remove_prefix(1);
  return s;
}

std::optional<std::uint32_t> parse_unsigned(std::string_view s) {
  s = without_plus(s);
  std::uint32_t v = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  // The whole text must parse; trailing characters or empty text give nothing.
  if (ec != std::errc() || end != s.data() + s.size() || s.empty()) return std::nullopt;
  return v;
}

std::optional<double> parse_double(std::string_view s) {
  s = without_plus(s);
  double v = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc() || end != s.data() + s.size() || s.empty()) return std::nullopt;
  return v;
}

// The read is dereferenced unchecked, so callers keep `offset` plus 4 inside `b`; the bits are
// reinterpreted as signed.
std::int32_t i32_at(ByteView b, std::size_t offset) { return static_cast<std::int32_t>(*read_u32(b, offset)); }

// One walk's state over a single sample. Once a kind has any fix, later GPS5 or GPS9 elements of
// that kind are ignored.
struct WalkContext {
  double sample_start = 0;
  double sample_duration = 0;
  GpmfStreamState state;
  std::vector<GpsFix> gps5;
  std::vector<GpsFix> gps9;
};

void handle_gps5(const GpmfElement& e, WalkContext& ctx) {
  const auto& s = ctx.state;
  // GPS5 needs 20-byte items, a GPSU time, a fix of at least 2 and a SCAL list.
  if (!ctx.gps5.empty() || e.structure_size != 20 || e.repeat < 1) return;
  if (!s.gpsu_time || !s.gpsf_fix || *s.gpsf_fix < 2 || !s.scal || s.scal->empty()) return;
  const double lat_scale = (*s.scal)[0];
  // A single SCAL value serves both latitude and longitude.
  const double lon_scale = s.scal->size() == 1 ? (*s.scal)[0] : (*s.scal)[1];
  if (!std::isfinite(lat_scale) || !std::isfinite(lon_scale) || lat_scale == 0 || lon_scale == 0) return;
  for (std::size_t j = 0; j < e.repeat; ++j) {
    const ByteView item = e.payload.subspan(j * 20, 20);
    const double lat = i32_at(item, 0) / lat_scale;
    const double lon = i32_at(item, 4) / lon_scale;
    if (!std::isfinite(lat) || !std::isfinite(lon) || !std::isfinite(*s.gpsu_time)) continue;
    // Items are spread evenly over the sample, so with 18 items in a 1 s sample, item 9 lies 0.5 s
    // after its start. Media and UTC times both shift by that amount, since GPS5 has one GPSU time
    // for the whole element.
    const double offset = static_cast<double>(j) * ctx.sample_duration / e.repeat;
    ctx.gps5.push_back({ctx.sample_start + offset, *s.gpsu_time + offset, lat, lon});
  }
}

void handle_gps9(const GpmfElement& e, WalkContext& ctx) {
  static constexpr std::string_view kGps9Type = "lllllllSS";
  const auto& s = ctx.state;
  if (!ctx.gps9.empty() || e.structure_size != 32) return;
  // The stream's TYPE must match this layout exactly.
  if (!s.type || std::string_view(reinterpret_cast<const char*>(s.type->data()), s.type->size()) != kGps9Type) return;
  // SCAL must hold one value for every field or at least nine values.
  if (!s.scal || (s.scal->size() != 1 && s.scal->size() < 9)) return;
  const auto scale = [&](std::size_t i) { return s.scal->size() == 1 ? (*s.scal)[0] : (*s.scal)[i]; };
  // Only the scales of the fields read below are checked.
  for (std::size_t i : {0, 1, 5, 6, 8}) {
    if (!std::isfinite(scale(i)) || scale(i) == 0) return;
  }
  for (std::size_t j = 0; j < e.repeat; ++j) {
    const ByteView item = e.payload.subspan(j * 32, 32);
    const double fix = *read_u16(item, 30) / scale(8);
    // Written as a negation so that a NaN fix is dropped too.
    if (!(fix >= 2)) continue;
    // Each GPS9 item carries its own UTC: the day count at 20 and the seconds at 24, each divided
    // by its scale, with days turned into seconds plus the fixed 946684800.
    const double utc = (i32_at(item, 20) / scale(5)) * 86400.0 + 946684800.0 + i32_at(item, 24) / scale(6);
    if (!std::isfinite(utc)) continue;
    const double lat = i32_at(item, 0) / scale(0);
    const double lon = i32_at(item, 4) / scale(1);
    if (!std::isfinite(lat) || !std::isfinite(lon)) continue;
    const double offset = static_cast<double>(j) * ctx.sample_duration / e.repeat;
    ctx.gps9.push_back({ctx.sample_start + offset, utc, lat, lon});
  }
}

std::string gpsu_text(ByteView payload) {
  std::string text = utf8_lossy(payload);
  // Zero bytes are removed wherever they occur.
  std::erase(text, '\0');
  return text;
}

void handle_element(const GpmfElement& e, WalkContext& ctx) {
  auto& s = ctx.state;
  // A new device or stream clears the state, so SCAL, TYPE, fix and time from an earlier stream
  // never apply. Within a stream they must come before the GPS element to be used.
  if (e.key == FourCC("DEVC") || e.key == FourCC("STRM")) {
    s = {};
  } else if (e.key == FourCC("SCAL")) {
    s.scal = decode_gpmf_values(e.type, e.payload);
  } else if (e.key == FourCC("TYPE")) {
    s.type = Bytes(e.payload.begin(), e.payload.end());
  } else if (e.key == FourCC("GPSF")) {
    if (auto fix = read_u32(e.payload, 0)) s.gpsf_fix = *fix;
  } else if (e.key == FourCC("GPSU")) {
    s.gpsu_time = parse_gpsu(gpsu_text(e.payload));
  } else if (e.key == FourCC("GPS5")) {
    handle_gps5(e, ctx);
  } else if (e.key == FourCC("GPS9")) {
    handle_gps9(e, ctx);
  }
}

// Appends the fixes of the samples whose start lies in `window`, outside `skipped`.
void walk_gpmf_sample(const RegularFile& file, const std::vector<TrackSample>& samples, std::uint32_t timescale,
                      SecondsRange window, std::optional<SecondsRange> skipped, std::vector<GpsFix>& fixes) {
  // A timescale of 0 is treated as one tick per second.
  const double scale = timescale == 0 ? 1.0 : static_cast<double>(timescale);
  Bytes buffer;
  for (std::size_t i = 0; i < samples.size(); ++i) {
    const TrackSample& sample = samples[i];
    const double t = static_cast<double>(sample.time) / scale;
    // The walk stops at the first sample past the window's end. Samples before the window, or
    // inside `skipped`, are passed over.
    if (t > window.end) break;
    if (t < window.start || (skipped && skipped->start <= t && t <= skipped->end)) continue;
    std::uint64_t ticks = 0;
    // A sample's duration is the gap to the next one; the last sample uses the gap before it and a
    // sole sample gets 0. A backwards gap counts as 0.
    if (i + 1 < samples.size()) {
      ticks = samples[i + 1].time >= sample.time ? samples[i + 1].time - sample.time : 0;
    } else if (i > 0) {
      ticks = sample.time >= samples[i - 1].time ? sample.time - samples[i - 1].time : 0;
    }
    // Oversized samples and short reads are skipped without an error.
    if (sample.size > kMaxGpmfSampleBytes) continue;
    buffer.resize(sample.size);
    auto read = file.read_at(sample.offset, buffer.data(), buffer.size());
    if (!read || *read != buffer.size()) continue;
    auto sample_fixes = gpmf_sample_fixes(ByteView(buffer), t, static_cast<double>(ticks) / scale);
    fixes.insert(fixes.end(), sample_fixes.begin(), sample_fixes.end());
  }
}

std::optional<double> media_header_seconds(ByteView trak) {
  auto mdhd = descend_box_path(trak, {"mdia", "mdhd"});
  if (!mdhd || mdhd->empty()) return std::nullopt;
  std::optional<std::uint64_t> timescale, duration;
  // Version 1 uses the 64-bit layout, with the timescale at 20 and the duration at 24. Version 0
  // has them at 12 and 16, and other versions give nothing.
  if ((*mdhd)[0] == 1 && mdhd->size() >= 32) {
    timescale = read_u32(*mdhd, 20);
    duration = read_u64(*mdhd, 24);
  } else if ((*mdhd)[0] == 0 && mdhd->size() >= 20) {
    timescale = read_u32(*mdhd, 12);
    duration = read_u32(*mdhd, 16);
  }
  if (!timescale || *timescale == 0) return std::nullopt;
  const double seconds = static_cast<double>(*duration) / static_cast<double>(*timescale);
  if (!std::isfinite(seconds)) return std::nullopt;
  return seconds;
}

// An even count averages the middle two, so {1,3,5,7} gives 4. The only caller passes at least one
// value.
double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

}  // namespace

std::optional<double> parse_gpsu(std::string_view text) {
  text = base::trim_unicode_white_space(text);
  // Layout YYMMDDhhmm followed by seconds with any fraction from offset 10: "230507140309.500"
  // gives 2023-05-07 14:03:09.5 UTC. The month is checked here, the day is left to
  // days_from_civil, and hour and minute are not bounded.
  if (text.size() < 12) return std::nullopt;
  std::uint32_t parts[5];
  for (int i = 0; i < 5; ++i) {
    auto v = parse_unsigned(text.substr(2 * i, 2));
    if (!v) return std::nullopt;
    parts[i] = *v;
  }
  auto seconds = parse_double(text.substr(10));
  if (!seconds) return std::nullopt;
  if (parts[1] < 1 || parts[1] > 12) return std::nullopt;
  auto days = base::days_from_civil(2000 + std::int64_t{parts[0]}, parts[1], parts[2]);
  if (!days) return std::nullopt;
  const double unix_time = static_cast<double>(*days) * 86400.0 + parts[3] * 3600.0 + parts[4] * 60.0 + *seconds;
  if (!std::isfinite(unix_time)) return std::nullopt;
  return unix_time;
}

std::vector<GpsFix> gpmf_sample_fixes(ByteView sample, double start, double duration) {
  WalkContext ctx;
  ctx.sample_start = start;
  ctx.sample_duration = duration;
  walk_gpmf(sample, [&](const GpmfElement& e) { handle_element(e, ctx); });
  // GPS9 fixes win over GPS5 when the sample yields any.
  return ctx.gps9.empty() ? std::move(ctx.gps5) : std::move(ctx.gps9);
}

SecondsRange gpmf_first_window(double length) {
  // A track of 300 s or more uses 240 to 300 s. A shorter one uses its last minute, so 90 gives 30
  // to 90 and 45 gives 0 to 45, and an unknown length uses the first minute.
  if (length >= 300) return {240, 300};
  if (length > 0) return {std::max(length - 60, 0.0), length};
  return {0, 60};
}

// The start of the track, up to 300 s or the track's length.
SecondsRange gpmf_second_window(double length) { return {0, length > 0 ? std::min(length, 300.0) : 300.0}; }

double gpmf_track_length(ByteView trak, const TrackSamples& track) {
  const auto& samples = track.samples;
  std::uint64_t ticks = 0;
  // The table length is the last sample's time plus the last gap: times 0, 1000 and 2000 at
  // timescale 1000 give 3 s. A single sample gives only its start time.
  if (samples.size() == 1) {
    ticks = samples[0].time;
  } else if (samples.size() > 1) {
    const std::uint64_t last = samples.back().time;
    const std::uint64_t previous = samples[samples.size() - 2].time;
    ticks = saturating_add(last, last >= previous ? last - previous : 0);
  }
  const double table = static_cast<double>(ticks) / (track.timescale == 0 ? 1.0 : track.timescale);
  const auto header = media_header_seconds(trak);
  // A positive header duration is used, taking the smaller of the two when the table also gives
  // one, so a header of 2.9 s beats the table's 3 s.
  if (header && *header > 0) return table > 0 ? std::min(*header, table) : *header;
  return table;
}

base::Result<std::optional<GpsTimes>> gpmf_gps_times(const std::filesystem::path& path) {
  auto moov = read_moov(path);
  if (!moov) return std::move(moov).take_error();
  std::optional<TrackSamples> track;
  double length = 0;
  BoxWalker walker{ByteView(moov->moov)};
  while (auto box = walker.next()) {
    if (box->type != FourCC("trak")) continue;
    auto media = track_media_box(box->payload);
    // Only the first gpmd track is used.
    if (!media || media->sample_entry_type != FourCC("gpmd")) continue;
    track = track_samples(box->payload, moov->file_size);
    // A sample table that cannot be read means no GPS result rather than an error.
    if (!track) return std::optional<GpsTimes>{};
    length = gpmf_track_length(box->payload, *track);
    break;
  }
  if (!track) return std::optional<GpsTimes>{};

  auto file = RegularFile::open(path);
  if (!file) return std::move(file).take_error();
  std::vector<GpsFix> fixes;
  const SecondsRange first = gpmf_first_window(length);
  walk_gpmf_sample(*file, track->samples, track->timescale, first, std::nullopt, fixes);
  // With fewer than 10 fixes, the second window is walked as well, skipping what the first already
  // covered.
  if (fixes.size() < 10) {
    walk_gpmf_sample(*file, track->samples, track->timescale, gpmf_second_window(length), first, fixes);
  }
  if (fixes.empty()) return std::optional<GpsTimes>{};

  // The fix with the earliest media time anchors the clock.
  const auto earliest = std::min_element(fixes.begin(), fixes.end(), [](const GpsFix& a, const GpsFix& b) {
    return a.media_time < b.media_time;
  });
  // Latitude and longitude medians are taken separately, so the pair need not come from one fix.
  std::vector<double> latitudes, longitudes;
  for (const auto& f : fixes) {
    latitudes.push_back(f.latitude);
    longitudes.push_back(f.longitude);
  }
  return std::optional<GpsTimes>{
      GpsTimes{earliest->media_time, earliest->utc_time, median(latitudes), median(longitudes)}};
}

std::optional<KnownTimestamp> gpmf_candidate(const GpsTimes& times, const PositionZoneFinder& find_zone) {
  // The start is the UTC clock at media time zero: a fix 12.5 s in with UTC 1000012.5 gives
  // 1000000.
  const double start = times.utc_time - times.media_time;
  if (!std::isfinite(start)) return std::nullopt;
  std::optional<std::string> zone;
  if (find_zone) zone = find_zone(times.median_latitude, times.median_longitude);
  // Without a finder, or when it finds no zone, the time is placed in "UTC".
  if (!zone) zone = "UTC";
  const double ms = std::round(start * 1000.0);
  if (!std::isfinite(ms)) return std::nullopt;
  // Flooring keeps the milliseconds within 0 to 999 for times before 1970.
  const double seconds = std::floor(ms / 1000.0);
  const double millis = std::clamp(ms - seconds * 1000.0, 0.0, 4294967295.0);
  auto local = base::local_components_in_zone(seconds, *zone);
  if (!local) return std::nullopt;
  KnownTimestamp ts;
  ts.source = SourceType::GPMF;
  ts.time_components = {local->year, local->month - 1, local->day, local->hour, local->minute, local->second,
                        static_cast<std::uint32_t>(millis)};
  ts.time_zone = *zone;
  return ts;
}

}  // namespace datasource
