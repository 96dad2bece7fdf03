/*
 * Probes a movie's moov box for its track list, formats, metadata items, dates, duration, rotation
 * and time code, turning raw box fields into display strings. probe_media_file reads the moov
 * through read_moov and hands it to probe_moov, which walks the trak children and the QuickTime
 * metadata. Only for a non-drop time code with a known first sample does it make one more read of
 * the file, to fetch the first time-code frame number. The formatting helpers keep no state and
 * are shared by the probe.
 */
#include "datasource/media/mediaprobe.h"

#include <charconv>
#include <cmath>
#include <cstring>

#include <fmt/format.h>

#include "base/time/civil.h"
#include "datasource/media/isobmff.h"
#include "datasource/media/regular_file.h"
#include "datasource/media/text.h"

namespace datasource {

// A linear search of a fixed table; an unknown code gives nothing.
std::optional<std::string> sample_entry_format(FourCC code) {
  struct Row {
    FourCC code;
    const char* format;
  };
  static constexpr Row kRows[] = {
      {"avc1", "AVC"},  {"avc2", "AVC"},  {"avc3", "AVC"},           {"avc4", "AVC"},  {"hvc1", "HEVC"},
      {"hvc2", "HEVC"}, {"hev1", "HEVC"}, {"hev2", "HEVC"},          {"av01", "AV1"},  {"vp08", "VP8"},
      {"vp09", "VP9"},  {"mp4v", "MPEG-4 Visual"}, {"jpeg", "JPEG"}, {"mjpa", "JPEG"}, {"mjpb", "JPEG"},
      {"mp4a", "AAC"},  {".mp3", "MPEG Audio"},    {"mp3 ", "MPEG Audio"},             {"Opus", "Opus"},
      {"ac-3", "AC-3"}, {"ec-3", "E-AC-3"},        {"alac", "ALAC"}, {"lpcm", "PCM"},  {"sowt", "PCM"},
      {"twos", "PCM"},  {"raw ", "PCM"},  {"in24", "PCM"},           {"in32", "PCM"},  {"fl32", "PCM"},
      {"fl64", "PCM"},
  };
  for (const Row& row : kRows)
    if (row.code == code) return std::string(row.format);
  return std::nullopt;
}

std::optional<std::string> format_mp4_date(std::uint64_t seconds_since_1904) {
  // Zero means no date was set, and values from 2^63 up would not survive the signed conversion
  // below.
  if (seconds_since_1904 == 0 || seconds_since_1904 >= (std::uint64_t{1} << 63)) return std::nullopt;
  // Subtracts the seconds between the 1904 epoch and the Unix epoch (24,107 days), so earlier
  // times become negative.
  const std::int64_t unix = static_cast<std::int64_t>(seconds_since_1904) - 2'082'844'800;
  // Floor division and modulo keep the time of day in 0..86399 for negative values; e.g. unix = -1
  // gives day -1 at 23:59:59.
  const std::int64_t secs = base::floor_mod(unix, 86400);
  const base::CivilDate date = base::civil_from_days(base::floor_div(unix, 86400));
  return fmt::format("UTC {:04}-{:02}-{:02} {:02}:{:02}:{:02}", date.year, date.month, date.day, secs / 3600,
                     secs / 60 % 60, secs % 60);
}

std::optional<std::string> format_time_code(std::uint32_t n, std::uint32_t fps) {
  // The fps range keeps fps × 3600 within 32 bits and rules out division by zero.
  if (fps < 1 || fps > 1000) return std::nullopt;
  // e.g. n = 90061 at 25 fps gives "01:00:02:11"; hours do not wrap at 24.
  return fmt::format("{:02}:{:02}:{:02}:{:02}", n / (fps * 3600), n / (fps * 60) % 60, n / fps % 60, n % fps);
}

namespace {

// Writes the shortest round-trip digits of a finite value in plain positional notation.
template <class F>
std::string plain_decimal(F value) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
  char buf[64];
  // Scientific form with no precision gives the shortest digits that round-trip, e.g. 0.125
  // becomes "1.25e-01".
  auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
  std::string_view sci(buf, static_cast<std::size_t>(res.ptr - buf));
  std::string out;
  if (sci.front() == '-') {
    out += '-';
    sci.remove_prefix(1);
  }
  const std::size_t e = sci.find('e');
  std::string digits;
  for (char c : sci.substr(0, e))
    if (c != '.') digits += c;
  int exponent = 0;
  // Skips an explicit '+', which from_chars does not accept.
  std::from_chars(sci.data() + e + 1 + (sci[e + 1] == '+' ? 1 : 0), sci.data() + sci.size(), exponent);
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
  // The value is 0.d1d2... × 10^(exponent + 1).
  const int point = exponent + 1;
  // With digits 125: exponent -1 gives point 0 and "0.125", exponent 0 gives "1.25", and exponent
  // 4 gives point 5 and "12500".
  if (point <= 0) {
    out += "0.";
    out.append(static_cast<std::size_t>(-point), '0');
    out += digits;
  } else if (static_cast<std::size_t>(point) >= digits.size()) {
    out += digits;
    out.append(static_cast<std::size_t>(point) - digits.size(), '0');
  } else {
    out += digits.substr(0, static_cast<std::size_t>(point));
    out += '.';
    out += digits.substr(static_cast<std::size_t>(point));
  }
  return out;
}

}  // namespace

std::string format_plain_decimal(double value) { return plain_decimal(value); }
// The float overload prints the float's own shortest digits, so 0.1f reads "0.1" rather than its
// widened double value.
std::string format_plain_decimal(float value) { return plain_decimal(value); }

namespace {

// The QuickTime metadata payload (`keys` and `ilst` children) of the movie, if any.
std::optional<ByteView> quicktime_meta(ByteView moov) {
  // Two places are tried in order: a meta directly in moov, then one inside udta.
  std::optional<ByteView> candidates[2];
  candidates[0] = find_box(moov, "meta");
  if (auto udta = find_box(moov, "udta")) candidates[1] = find_box(*udta, "meta");
  for (const auto& meta : candidates) {
    if (!meta) continue;
    if (auto as_is = check_quicktime_meta(*meta)) return as_is;
    // The second try skips 4 bytes of version and flags, for a meta laid out as a full box.
    const ByteView after_version = meta->size() < 4 ? ByteView{} : meta->subspan(4);
    if (auto full_box = check_quicktime_meta(after_version)) return full_box;
  }
  return std::nullopt;
}

// Key names of `keys`, 1-based by position; an unusable (non-UTF-8) name is kept as nothing.
std::vector<std::optional<std::string>> metadata_keys(ByteView keys) {
  std::vector<std::optional<std::string>> names;
  // The keys payload holds version and flags, an entry count at 4, then entries of a 4-byte size,
  // a 4-byte namespace and the name.
  const std::uint32_t count = read_u32(keys, 4).value_or(0);
  std::size_t pos = 8;
  for (std::uint32_t i = 0; i < count; ++i) {
    auto size = read_u32(keys, pos);
    // An entry shorter than its own header, or one running past the payload, ends the list;
    // earlier names stay.
    if (!size || *size < 8 || *size > keys.size() - pos) break;
    auto name = utf8_strict(keys.subspan(pos + 8, *size - 8));
    if (name) {
      while (!name->empty() && name->back() == '\0') name->pop_back();
      std::string normalised;
      for (char c : *name) {
        if (c == '.') normalised += '_';
        else if (c != '-') normalised += c;
      }
      *name = std::move(normalised);
    }
    // Undecodable names are still pushed so that later keys keep their item numbers.
    names.push_back(std::move(name));
    pos += *size;
  }
  return names;
}

// The text of one `data` value by its type indicator, or nothing when it is skipped.
std::optional<std::string> metadata_value_text(std::uint32_t type, ByteView value) {
  switch (type) {
    case 0:
    case 1: {
      auto text = utf8_strict(value);
      if (!text) return std::nullopt;
      // Types 0 and 1 are both read as strict UTF-8 and trimmed.
      return trim_nuls_and_space(*text);
    }
    case 21:
    case 22: {
      const std::size_t n = value.size();
      if (n != 1 && n != 2 && n != 4 && n != 8) return std::nullopt;
      // Only widths 1, 2, 4 and 8 are accepted, so n is at least 1 and the shift below is at most
      // 56.
      const std::uint64_t raw = *read_be(value, 0, n);
      if (type == 22) return fmt::format("{}", raw);
      // Sign-extend from the value's own width.
      const unsigned shift = static_cast<unsigned>(64 - 8 * n);
      // e.g. the single byte 0xFF shifts left by 56 and arithmetically back to -1, where type 22
      // prints it as 255.
      const auto signed_value = static_cast<std::int64_t>(raw << shift) >> shift;
      return fmt::format("{}", signed_value);
    }
    case 23: {
      if (value.size() != 4) return std::nullopt;
      const std::uint32_t bits = *read_u32(value, 0);
      float f;
      // memcpy reinterprets the bits without breaking aliasing rules.
      std::memcpy(&f, &bits, 4);
      return format_plain_decimal(f);
    }
    case 24: {
      if (value.size() != 8) return std::nullopt;
      const std::uint64_t bits = *read_u64(value, 0);
      double d;
      std::memcpy(&d, &bits, 8);
      return format_plain_decimal(d);
    }
    default:
      return std::nullopt;
  }
}

std::vector<std::pair<std::string, std::string>> metadata_items(ByteView moov) {
  std::vector<std::pair<std::string, std::string>> items;
  auto meta = quicktime_meta(moov);
  if (!meta) return items;
  const auto keys = metadata_keys(find_box(*meta, "keys").value_or(ByteView{}));
  auto ilst = find_box(*meta, "ilst");
  if (!ilst) return items;
  BoxWalker walker(*ilst);
  while (auto item = walker.next()) {
    // In ilst each item's box type is the 1-based index of its key, read as a number rather than
    // as text.
    const std::uint32_t number = item->type.value();
    // Items numbered 0, pointing past the key list or at an undecodable key are skipped.
    if (number == 0 || number > keys.size() || !keys[number - 1]) continue;
    auto data = find_box(item->payload, "data");
    if (!data || data->size() < 8) continue;
    // The low 24 bits of the first word of a data payload hold the type indicator; 4 more bytes
    // come before the value.
    const std::uint32_t type = *read_u32(*data, 0) & 0xFFFFFF;
    auto text = metadata_value_text(type, data->subspan(8));
    // Empty texts, such as all-space strings after trimming, are dropped.
    if (!text || text->empty()) continue;
    items.emplace_back(*keys[number - 1], std::move(*text));
  }
  return items;
}

// The handler name of a probed track: optionally behind a length byte, valid UTF-8, trimmed.
std::optional<std::string> handler_title(ByteView hdlr) {
  if (hdlr.size() < 24) return std::nullopt;
  std::size_t start = 24;
  // A first byte equal to the remaining length marks a counted string and is skipped: e.g. in a
  // 30-byte payload whose byte 24 is 5, the name starts at 25.
  if (hdlr.size() > 24 && hdlr[24] != 0 && hdlr[24] == hdlr.size() - 25) start = 25;
  auto name = utf8_strict(hdlr.subspan(start));
  if (!name) return std::nullopt;
  std::string title = trim_nuls_and_space(*name);
  if (title.empty()) return std::nullopt;
  return title;
}

std::optional<std::int32_t> fixed_16_16(ByteView bytes, std::size_t offset) {
  auto v = read_u32(bytes, offset);
  if (!v) return std::nullopt;
  return static_cast<std::int32_t>(*v);
}

std::optional<std::uint32_t> rotation_from_tkhd(ByteView tkhd) {
  if (tkhd.empty()) return std::nullopt;
  std::size_t matrix;
  // The matrix follows the times, duration and reserved fields, which are wider in version 1; each
  // size check covers the last word read.
  if (tkhd[0] == 1 && tkhd.size() >= 72) matrix = 52;
  else if (tkhd[0] == 0 && tkhd.size() >= 60) matrix = 40;
  else return std::nullopt;
  // 0x10000 is 1.0 in 16.16 fixed point; a, b, c and d are the upper-left 2×2 entries of the
  // row-major matrix, at offsets 0, 4, 12 and 16.
  constexpr std::int32_t one = 0x10000;
  const std::int32_t a = *fixed_16_16(tkhd, matrix), b = *fixed_16_16(tkhd, matrix + 4);
  const std::int32_t c = *fixed_16_16(tkhd, matrix + 12), d = *fixed_16_16(tkhd, matrix + 16);
  // Only exact quarter turns are recognised; a scaled, flipped or other matrix gives nothing.
  if (a == one && b == 0 && c == 0 && d == one) return 0;
  if (a == 0 && b == one && c == -one && d == 0) return 90;
  if (a == -one && b == 0 && c == 0 && d == -one) return 180;
  if (a == 0 && b == -one && c == one && d == 0) return 270;
  return std::nullopt;
}

// Creation and modification times of a `tkhd` or `mvhd` payload (both start alike).
struct HeaderTimes {
  std::uint64_t creation = 0;
  std::uint64_t modification = 0;
};

std::optional<HeaderTimes> header_times(ByteView box) {
  if (box.empty()) return std::nullopt;
  // Version 1 stores 64-bit times right after version and flags, and version 0 stores 32-bit ones.
  if (box[0] == 1 && box.size() >= 20) return HeaderTimes{*read_u64(box, 4), *read_u64(box, 12)};
  if (box[0] == 0 && box.size() >= 12) return HeaderTimes{*read_u32(box, 4), *read_u32(box, 8)};
  return std::nullopt;
}

// Timescale and duration of an `mdhd` or `mvhd` payload.
struct Timing {
  std::uint32_t timescale = 0;
  std::uint64_t duration = 0;
};

std::optional<Timing> header_timing(ByteView box) {
  if (box.empty()) return std::nullopt;
  // mdhd and mvhd place timescale and duration at the same offsets, right after the two times.
  if (box[0] == 1 && box.size() >= 32) return Timing{*read_u32(box, 20), *read_u64(box, 24)};
  if (box[0] == 0 && box.size() >= 20) return Timing{*read_u32(box, 12), *read_u32(box, 16)};
  return std::nullopt;
}

void read_sample_entries(ByteView mdia, ProbedTrack& track) {
  auto stsd = descend_box_path(mdia, {"minf", "stbl", "stsd"});
  if (!stsd) return;
  const bool video = track.kind == "Video";
  // Skips stsd's version, flags and entry count to reach the sample entries.
  BoxWalker walker(tail_from(*stsd, 8));
  while (auto entry = walker.next()) {
    // The first entry with a known code sets the format; later entries never replace it.
    if (!track.format) track.format = sample_entry_format(entry->type);
    if (video && !track.width && entry->payload.size() >= 28) {
      // In a visual sample entry, width and height sit at 24 and 26 of the payload; a zero in
      // either leaves them unset so that a later entry may supply both.
      const std::uint16_t w = *read_u16(entry->payload, 24), h = *read_u16(entry->payload, 26);
      if (w != 0 && h != 0) {
        track.width = w;
        track.height = h;
      }
    }
  }
}

std::optional<TimeCodeInfo> read_time_code(ByteView trak, ByteView mdia, std::uint64_t file_bytes) {
  auto stsd = descend_box_path(mdia, {"minf", "stbl", "stsd"});
  if (!stsd || stsd->size() < 8) return std::nullopt;
  auto entry = find_box(stsd->subspan(8), "tmcd");
  if (!entry || entry->size() < 25) return std::nullopt;
  // The tmcd entry payload holds 8 bytes of reserved and data-reference index and 4 reserved
  // bytes, then flags at 12, timescale at 16, frame duration at 20 and frame count at 24.
  const std::uint32_t flags = *read_u32(*entry, 12);
  const std::uint32_t timescale = *read_u32(*entry, 16);
  const std::uint32_t frame_duration = *read_u32(*entry, 20);
  const std::uint8_t frames = (*entry)[24];

  TimeCodeInfo info;
  info.frames_per_second = frames;
  // Without a frame count the rate is derived: e.g. 30000 / 1001 gives 29 by integer division,
  // while frame_rate rounds to 29.97.
  if (frames == 0 && frame_duration != 0) info.frames_per_second = timescale / frame_duration;
  if (frame_duration != 0)
    info.frame_rate = std::round(static_cast<double>(timescale) / frame_duration * 1000.0) / 1000.0;
  if (auto tkhd = find_box(trak, "tkhd")) {
    if (auto times = header_times(*tkhd)) {
      info.encoded_date = format_mp4_date(times->creation);
      info.tagged_date = format_mp4_date(times->modification);
    }
  }
  // The first sample must hold at least 4 bytes, because a 32-bit frame number is read from it
  // later.
  if (auto samples = track_samples(trak, file_bytes); samples && !samples->samples.empty() && samples->samples[0].size >= 4)
    info.first_sample_offset = samples->samples[0].offset;
  // Flag bit 0 set marks drop-frame; clear means non-drop.
  info.non_drop = (flags & 1) == 0;
  return info;
}

}  // namespace

MediaProbe probe_moov(ByteView moov, std::uint64_t file_bytes) {
  MediaProbe probe;
  // Metadata items become a "General" track that comes first, only when there are any.
  if (auto items = metadata_items(moov); !items.empty()) {
    ProbedTrack general;
    general.kind = "General";
    general.extra = std::move(items);
    probe.tracks.push_back(std::move(general));
  }

  bool time_code_seen = false;
  BoxWalker walker(moov);
  while (auto box = walker.next()) {
    if (box->type != FourCC("trak")) continue;
    const ByteView trak = box->payload;
    auto mdia = find_box(trak, "mdia");
    if (!mdia) continue;
    auto hdlr = find_box(*mdia, "hdlr");
    if (!hdlr || hdlr->size() < 12) continue;
    const FourCC handler = FourCC::at(hdlr->data() + 8);
    ProbedTrack track;
    if (handler == FourCC("soun")) {
      track.kind = "Audio";
    } else if (handler == FourCC("vide")) {
      track.kind = "Video";
    } else {
      // Only the first tmcd track is read; every other track that is neither audio nor video is
      // left out of the list.
      if (handler == FourCC("tmcd") && !time_code_seen) {
        time_code_seen = true;
        probe.time_code = read_time_code(trak, *mdia, file_bytes);
      }
      continue;
    }
    track.title = handler_title(*hdlr);
    if (track.kind == "Video") {
      if (auto tkhd = find_box(trak, "tkhd")) track.rotation = rotation_from_tkhd(*tkhd);
      // The frame count is the number of samples the video track's table places.
      track.frame_count = track_sample_count(trak, file_bytes);
      if (auto mdhd = find_box(*mdia, "mdhd")) {
        if (auto timing = header_timing(*mdhd)) {
          track.timescale = timing->timescale;
          track.duration = timing->duration;
        }
      }
    }
    read_sample_entries(*mdia, track);
    probe.tracks.push_back(std::move(track));
  }

  if (auto mvhd = find_box(moov, "mvhd")) {
    auto timing = header_timing(*mvhd);
    auto times = header_times(*mvhd);
    if (timing && times) {
      // All bits set, in either width, means the duration is unknown.
      if (timing->timescale != 0 && timing->duration != UINT32_MAX && timing->duration != UINT64_MAX)
        probe.duration_seconds = static_cast<double>(timing->duration) / timing->timescale;
      probe.encoded_date = format_mp4_date(times->creation);
      probe.tagged_date = format_mp4_date(times->modification);
    }
  }
  // An mvex child of moov marks a fragmented movie.
  probe.fragmented = find_box(moov, "mvex").has_value();
  return probe;
}

base::Result<MediaProbe> probe_media_file(const std::filesystem::path& path) {
  auto moov = read_moov(path);
  if (!moov) return std::move(moov).take_error();
  MediaProbe probe = probe_moov(moov->moov, moov->file_size);
  // A pointer, so the nested steps below can fill in the time code in place.
  TimeCodeInfo* tc = probe.time_code ? &*probe.time_code : nullptr;
  // The frame number is fetched only for non-drop time codes; a drop-frame time code gets no text.
  if (tc && tc->non_drop && tc->first_sample_offset) {
    if (auto file = RegularFile::open(path)) {
      std::uint8_t frame[4];
      // Reads the first sample's 4-byte frame number; a short read or failed open leaves the text
      // unset.
      if (auto got = file->read_at(*tc->first_sample_offset, frame, 4); got && *got == 4)
        tc->time_code_text = format_time_code(*read_u32(ByteView(frame, 4), 0), tc->frames_per_second);
    }
  }
  return probe;
}

}  // namespace datasource
