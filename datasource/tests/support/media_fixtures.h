/*
 * Produces the fixtures by running ffmpeg, and exiftool where tags are added afterwards, through a
 * shell command with each argument quoted. Every fixture is recorded with whether its steps
 * reported success, so a missing tool or a failed run shows up as a false entry instead of
 * stopping the rest. make_video_fixtures writes one file per layout, and one of them is derived
 * from an earlier one. make_photo_fixtures renders a single frame per JPEG before exiftool writes
 * its dates.
 */
#pragma once
// Small real media files made with ffmpeg and exiftool for interop tests and benchmarks: tiny
// test-pattern videos (64 × 48, 0.4 s) with the dates, time codes, rotations and container
// layouts cameras and phones write, and JPEGs with EXIF and IPTC dates.

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "datasource/tests/support/run_tool.h"

namespace datasource::testing {

inline bool media_tools_available() {
  return tool_available("ffmpeg") && tool_available("exiftool") && tool_available("mediainfo");
}

namespace detail {

inline bool ffmpeg(const std::filesystem::path& out, std::initializer_list<std::string_view> args) {
  // -y overwrites an existing output, so fixtures can be remade in the same folder; -loglevel
  // error keeps ffmpeg quiet except for errors.
  std::string command = "ffmpeg -hide_banner -loglevel error -y";
  for (auto a : args) command.append(1, ' ').append(shell_quote(a));
  command.append(1, ' ').append(shell_quote(out.string()));
  // Success is taken as run_tool returning a value.
  return run_tool({"sh", "-c", command}).has_value();
}

// 25 frames per second for 0.4 s gives 10 frames.
inline constexpr std::string_view kPicture = "testsrc=size=64x48:rate=25:duration=0.4";
inline constexpr std::string_view kSound = "sine=duration=0.4";

// Turns the 8-byte free box that ffmpeg's MP4 writer leaves before `mdat` into a 64-bit `mdat`
// header: the payload stays where it was, so the chunk offsets stay right.
inline bool widen_mdat(const std::filesystem::path& path) {
  std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
  std::vector<std::uint8_t> d((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  // Each step needs 16 bytes: this box's header and the header of the box after it.
  for (std::size_t pos = 0; pos + 16 <= d.size();) {
    // Box sizes are big-endian 32-bit. A size below 8, which includes the 0 and 1 of to-end and
    // 64-bit boxes, ends the search with failure further down.
    const std::uint32_t size = (d[pos] << 24) | (d[pos + 1] << 16) | (d[pos + 2] << 8) | d[pos + 3];
    const std::string type(d.begin() + static_cast<long>(pos) + 4, d.begin() + static_cast<long>(pos) + 8);
    if (size == 8 && (type == "free" || type == "wide")) {
      const std::size_t mdat = pos + 8;
      // Only a free or wide box directly followed by mdat is merged; anything else fails.
      if (std::string(d.begin() + static_cast<long>(mdat) + 4, d.begin() + static_cast<long>(mdat) + 8) != "mdat") return false;
      // The new size spans the 16-byte header and the old payload. An mdat of 1000 bytes has 992
      // bytes of payload, giving 1008.
      const std::uint64_t large =
          16ull + ((d[mdat] << 24) | (d[mdat + 1] << 16) | (d[mdat + 2] << 8) | d[mdat + 3]) - 8;
      std::uint8_t header[16] = {0, 0, 0, 1, 'm', 'd', 'a', 't'};
      for (int i = 0; i < 8; ++i) header[8 + i] = static_cast<std::uint8_t>(large >> (56 - 8 * i));
      // The 16 bytes go where the free box began and cover both old headers, so the file keeps its
      // length and the payload keeps its offset.
      f.seekp(static_cast<std::streamoff>(pos));
      f.write(reinterpret_cast<const char*>(header), 16);
      return bool(f);
    }
    if (size < 8) return false;
    pos += size;
  }
  return false;
}

}  // namespace detail

struct MediaFixture {
  std::string name;
  bool ok = false;
};

// Writes the set of video and audio fixtures into `dir`; each is reported with whether it was made.
inline std::vector<MediaFixture> make_video_fixtures(const std::filesystem::path& dir) {
  using detail::ffmpeg;
  using detail::kPicture;
  using detail::kSound;
  std::vector<MediaFixture> out;
  auto add = [&](std::string name, bool ok) { out.push_back({std::move(name), ok}); };
  auto p = [&](const std::string& n) { return dir / n; };

  add("avc_aac.mp4", ffmpeg(p("avc_aac.mp4"), {"-f", "lavfi", "-i", kPicture, "-f", "lavfi", "-i", kSound, "-c:v",
                                              "libx264", "-c:a", "aac", "-metadata", "creation_time=2024-06-01T12:03:10Z"}));
  add("timecode.mov", ffmpeg(p("timecode.mov"), {"-f", "lavfi", "-i", kPicture, "-c:v", "libx264", "-timecode",
                                                 "01:02:00:12", "-metadata", "creation_time=2023-11-05T07:08:09Z"}));
  // 30000/1001 frames per second with a semicolon in the time code asks for drop-frame timing.
  add("dropframe.mov", ffmpeg(p("dropframe.mov"), {"-f", "lavfi", "-i", "testsrc=size=64x48:rate=30000/1001:duration=0.4",
                                                   "-c:v", "libx264", "-timecode", "10:20:30;04"}));
  // Made before rotate_tag.mp4, which stream-copies it.
  add("plain.mp4", ffmpeg(p("plain.mp4"), {"-f", "lavfi", "-i", kPicture, "-c:v", "libx264"}));
  // ffmpeg's rotate tag on a stream copy becomes the track matrix.
  add("rotate_tag.mp4", ffmpeg(p("rotate_tag.mp4"), {"-i", p("plain.mp4").string(), "-c", "copy", "-metadata:s:v:0",
                                                     "rotate=90"}));
  {
    // The && makes exiftool run only on a file ffmpeg made.
    const bool made = ffmpeg(p("rotate_exiftool.mp4"), {"-f", "lavfi", "-i", kPicture, "-c:v", "libx264"}) &&
                      run_tool({"exiftool", "-q", "-overwrite_original", "-Rotation=90", p("rotate_exiftool.mp4").string()});
    add("rotate_exiftool.mp4", made);
  }
  // The Apple date, 14:03:07+0200, is 12:03:07 UTC, three seconds before creation_time, so the two
  // sources give different instants.
  add("apple_keys.mov", ffmpeg(p("apple_keys.mov"), {"-f", "lavfi", "-i", kPicture, "-c:v", "libx264", "-movflags",
                                                     "use_metadata_tags", "-metadata",
                                                     "com.apple.quicktime.creationdate=2024-06-01T14:03:07+0200",
                                                     "-metadata", "creation_time=2024-06-01T12:03:10Z"}));
  // frag_keyframe+empty_moov writes a moov without samples and puts the samples in fragments cut
  // at keyframes.
  add("fragmented.mp4", ffmpeg(p("fragmented.mp4"), {"-f", "lavfi", "-i", kPicture, "-c:v", "libx264", "-movflags",
                                                     "frag_keyframe+empty_moov"}));
  // Counted as made only if the widening also succeeded.
  add("mdat64.mp4", ffmpeg(p("mdat64.mp4"), {"-f", "lavfi", "-i", kPicture, "-f", "lavfi", "-i", kSound, "-c:v",
                                             "libx264", "-c:a", "aac", "-metadata", "creation_time=2022-02-02T02:02:02Z"}) &&
                        detail::widen_mdat(p("mdat64.mp4")));
  add("hevc.mp4", ffmpeg(p("hevc.mp4"), {"-f", "lavfi", "-i", kPicture, "-c:v", "libx265", "-tag:v", "hvc1",
                                         "-x265-params", "log-level=none"}));
  add("audio.m4a", ffmpeg(p("audio.m4a"), {"-f", "lavfi", "-i", kSound, "-c:a", "aac"}));
  add("mpeg4_pcm.mov", ffmpeg(p("mpeg4_pcm.mov"), {"-f", "lavfi", "-i", kPicture, "-f", "lavfi", "-i", kSound, "-c:v",
                                                   "mpeg4", "-c:a", "pcm_s16le"}));
  add("mjpeg.mov", ffmpeg(p("mjpeg.mov"), {"-f", "lavfi", "-i", kPicture, "-c:v", "mjpeg"}));
  return out;
}

// Writes the JPEG fixtures: EXIF with sub-seconds and orientation, IPTC alone, and both.
inline std::vector<MediaFixture> make_photo_fixtures(const std::filesystem::path& dir) {
  std::vector<MediaFixture> out;
  auto photo = [&](const std::string& name, std::initializer_list<std::string_view> tags) {
    const auto path = dir / name;
    // One 32 × 24 frame; the .jpg name selects ffmpeg's image output.
    bool ok = detail::ffmpeg(path, {"-f", "lavfi", "-i", "testsrc=size=32x24", "-frames:v", "1"});
    std::string command = "exiftool -q -overwrite_original";
    for (auto t : tags) command.append(1, ' ').append(shell_quote(t));
    command.append(1, ' ').append(shell_quote(path.string()));
    // exiftool runs only if the frame was written.
    ok = ok && run_tool({"sh", "-c", command});
    out.push_back({name, ok});
  };
  // The # after Orientation makes exiftool take 6 as the numeric value; ModifyDate is set apart
  // from the original date.
  photo("exif.jpg", {"-DateTimeOriginal=2024:06:01 14:03:07", "-SubSecTimeOriginal=42", "-Orientation#=6",
                     "-ModifyDate=2024:06:02 00:00:00"});
  photo("iptc.jpg", {"-IPTC:DateCreated=2023:12:24", "-IPTC:TimeCreated=18:30:05+01:00"});
  photo("exif_iptc.jpg", {"-DateTimeOriginal=2021:07:08 09:10:11", "-SubSecTimeOriginal=5", "-Orientation#=8",
                          "-IPTC:DateCreated=2021:07:08", "-IPTC:TimeCreated=09:10:12"});
  return out;
}

}  // namespace datasource::testing
