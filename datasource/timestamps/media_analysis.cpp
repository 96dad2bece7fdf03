/*
 * Decides what kind of media one file is and gathers its candidate start times, reading the file
 * only through a MediaFileAccess. The kind comes first from the head bytes (signature, then ISO
 * brand) or an image extension. A non-image then gets GPS and QuickTime candidates and is classed
 * as video or audio from its probed tracks, with the extension as fallback. An image gets EXIF
 * candidates, a rotation and a fixed duration. File-name and SRT candidates always come first and
 * file-system ones last, and the first candidate supplies the result's zone and clock.
 */
#include "datasource/timestamps/media_analysis.h"

#include <algorithm>
#include <array>

#include "datasource/media/media_info_value.h"
#include "datasource/media/regular_file.h"
#include "datasource/timestamps/quicktime_times.h"
#include "datasource/timestamps/srt_times.h"

namespace datasource {

namespace {

using base::json::JsonArray;
using base::json::JsonObject;
using base::json::JsonValue;

// A head shorter than the prefix never matches, so an empty head gives false for every prefix.
bool starts_with(ByteView head, std::initializer_list<std::uint8_t> prefix) {
  return head.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), head.begin());
}

// Four-character codes compared against the brands of an ftyp box; any match classes the file as
// an image, whatever its extension.
constexpr std::array<FourCC, 11> kImageBrands = {"heic", "heix", "heim", "heis", "hevc", "hevx",
                                                  "hevm", "hevs", "mif1", "msf1", "crx "};

// Reads four bytes at `offset`; callers keep `offset + 4` within the head.
bool is_image_brand(ByteView head, std::size_t offset) {
  return std::find(kImageBrands.begin(), kImageBrands.end(), FourCC::at(head.data() + offset)) != kImageBrands.end();
}

// An ISO base media file whose major or a compatible brand names a still-image format.
bool has_image_brand(ByteView head) {
  // Box layout read here: a 32-bit size at 0, "ftyp" at 4, the major brand at 8, a minor version
  // at 12, and compatible brands from 16. At least 8 bytes are needed before the size can be read.
  if (head.size() <= 7 || FourCC::at(head.data() + 4) != FourCC("ftyp")) return false;
  // The declared size is clamped to the bytes actually read, so a large box in a 64-byte head is
  // scanned only as far as the head goes.
  const std::size_t box_size = std::min<std::size_t>(*read_u32(head, 0), head.size());
  if (box_size >= 12 && is_image_brand(head, 8)) return true;
  // Steps over whole four-byte codes only; for a box size of 24, codes at 16 and 20 are checked.
  for (std::size_t at = 16; at + 4 <= box_size; at += 4) {
    if (is_image_brand(head, at)) return true;
  }
  return false;
}

JsonValue empty_media_info() {
  JsonObject o;
  o.set("tracks", JsonArray{});
  return JsonValue(std::move(o));
}

JsonValue photo_media_info() {
  JsonObject track;
  track.set("@type", "Image");
  track.set("Format", "JPG");
  JsonArray tracks;
  tracks.emplace_back(std::move(track));
  JsonObject o;
  o.set("tracks", std::move(tracks));
  return JsonValue(std::move(o));
}

// Only orientations 3, 6 and 8 rotate; every other value, including a missing one, gives 0.
int rotation_of(const ExifTimes& exif) {
  if (exif.orientation == 3) return 180;
  if (exif.orientation == 6) return 90;
  if (exif.orientation == 8) return -90;
  return 0;
}

void append(std::vector<KnownTimestamp>& out, std::vector<KnownTimestamp> more) {
  out.insert(out.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
}

}  // namespace

std::optional<MediaKind> image_kind_from_magic(ByteView head) {
  for (auto prefix : {std::initializer_list<std::uint8_t>{0xff, 0xd8, 0xff, 0xdb}, {0xff, 0xd8, 0xff, 0xe0},
                      {0xff, 0xd8, 0xff, 0xe1}, {0x49, 0x49, 0x2a, 0x00}, {0x4d, 0x4d, 0x00, 0x2a},
                      {0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a}}) {
    if (starts_with(head, prefix)) return MediaKind::Image;
  }
  return std::nullopt;
}

// "Clip.MP4" gives "mp4" and so Video; "README" has no dot and is looked up whole as "readme",
// giving nothing; "name." leaves an empty extension and gives nothing. Only ASCII A to Z are
// lowered.
std::optional<MediaKind> media_kind_from_extension(std::string_view file_name) {
  const auto dot = file_name.rfind('.');
  std::string ext(dot == std::string_view::npos ? file_name : file_name.substr(dot + 1));
  for (char& c : ext) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  if (ext.empty()) return std::nullopt;
  static constexpr std::string_view kVideo[] = {"mp4", "mov", "mts", "mpeg4"};
  static constexpr std::string_view kAudio[] = {"mp3", "m4a", "wav"};
  static constexpr std::string_view kImage[] = {
      "jpg", "jpeg", "png", "tif", "tiff", "heic", "heif", "gif", "bmp", "cr2", "cr3", "crw", "nef", "nrw", "arw",
      "srf", "sr2", "dng", "orf", "rw2", "raf", "pef", "srw", "x3f", "3fr", "iiq", "rwl", "dcr", "kdc", "mrw", "erf"};
  const auto in = [&](const auto& list) { return std::find(std::begin(list), std::end(list), ext) != std::end(list); };
  if (in(kVideo)) return MediaKind::Video;
  if (in(kAudio)) return MediaKind::Audio;
  if (in(kImage)) return MediaKind::Image;
  return std::nullopt;
}

bool has_video_track(const MediaProbe& probe) {
  for (const ProbedTrack& t : probe.tracks) {
    if (t.kind != "Video") continue;
    // A fragmented probe, an unknown frame count or more than one frame settles it at once.
    if (probe.fragmented || !t.frame_count || *t.frame_count > 1) return true;
    // A single-frame track counts when frames times timescale over duration exceeds one: 1 frame,
    // timescale 600, duration 300 gives 2 (video); duration 1200 gives 0.5 (not). A frame count of
    // 0 always gives 0 here.
    if (t.timescale.value_or(0) != 0 && t.duration.value_or(0) != 0 &&
        static_cast<double>(*t.frame_count) * *t.timescale / static_cast<double>(*t.duration) > 1.0) {
      return true;
    }
  }
  return false;
}

std::variant<MediaFileAnalysis, AnalysisFailure> analyze_media_file(MediaFileAccess& access,
                                                                    const std::string& import_zone,
                                                                    bool want_gps_candidates) {
  const std::string name = access.file_name();
  const Bytes head = access.head_bytes();
  // Signatures win; the brand and the extension are consulted only when no signature matched, and
  // each of them can only yield Image.
  std::optional<MediaKind> kind = image_kind_from_magic(ByteView(head));
  if (!kind && (has_image_brand(ByteView(head)) || media_kind_from_extension(name) == MediaKind::Image)) {
    kind = MediaKind::Image;
  }

  MediaFileAnalysis result;
  result.media_info = empty_media_info();
  // File-name candidates go first, so when there is one it is the front candidate that sets
  // time_zone and time_components below.
  append(result.candidates, file_name_candidates(name, import_zone));
  if (auto srt = access.srt_candidate()) result.candidates.push_back(std::move(*srt));

  // Only Image is ever set before this point, so on this branch kind starts empty and is filled
  // from the probe, then from the extension, which can then give only Video or Audio.
  if (kind != MediaKind::Image) {
    if (want_gps_candidates) append(result.candidates, access.gps_candidates());
    if (auto probe = access.media_probe()) {
      result.media_info = media_info_value(probe->tracks);
      append(result.candidates, quicktime_candidates(*probe));
      if (has_video_track(*probe)) {
        kind = MediaKind::Video;
      } else if (std::any_of(probe->tracks.begin(), probe->tracks.end(),
                             [](const ProbedTrack& t) { return t.kind == "Audio"; })) {
        kind = MediaKind::Audio;
      }
      result.duration_seconds = probe->duration_seconds;
    }
    // Reached when there was no probe or no audio or video track in it.
    if (!kind) kind = media_kind_from_extension(name);
    if (!kind) return AnalysisFailure{UnknownKind{}};
  }
  if (kind == MediaKind::Image) {
    if (auto exif = access.image_metadata()) {
      if (exif->exif_found || exif->iptc_found) result.media_info = photo_media_info();
      append(result.candidates, exif_candidates(*exif));
      result.rotation = rotation_of(*exif);
    }
    // Set even when no metadata could be read; rotation stays empty in that case.
    result.duration_seconds = kImportedPhotoSeconds;
  }
  result.kind = *kind;

  auto times = access.file_system_times();
  // A file-system error fails the whole analysis, even when other candidates were already found.
  if (!times) return AnalysisFailure{times.error()};
  append(result.candidates, file_system_candidates(*times, import_zone));
  // Only possible when every source, file-system times included, yielded nothing.
  if (result.candidates.empty()) return AnalysisFailure{NoCandidate{}};
  result.time_zone = result.candidates.front().time_zone;
  result.time_components = result.candidates.front().time_components;
  return result;
}

ImportFailure import_failure_message(std::string path, const AnalysisFailure& failure) {
  std::string message;
  if (std::holds_alternative<UnknownKind>(failure)) {
    message = "unable to detect asset type (video/audio/image)";
  } else if (std::holds_alternative<NoCandidate>(failure)) {
    message = "the file yields no candidate timestamp";
  } else {
    // The string alternative is passed through as the message.
    message = std::get<std::string>(failure);
  }
  return {std::move(path), std::move(message)};
}

LocalMediaFileAccess::LocalMediaFileAccess(std::filesystem::path path, PositionZoneFinder find_zone)
    : path_(std::move(path)), find_zone_(std::move(find_zone)) {}

std::string LocalMediaFileAccess::file_name() {
  const auto name = path_.filename();
  // An empty last component, as for a path ending in a separator, falls back to the whole path
  // text.
  return name.empty() ? path_.string() : name.string();
}

Bytes LocalMediaFileAccess::head_bytes() {
  Bytes head(64);
  auto file = RegularFile::open(path_);
  // An open or read failure leaves an empty head rather than an error, so classification falls
  // through to the extension.
  auto read = file ? file->read_at(0, head.data(), head.size()) : base::Result<std::size_t>(std::size_t{0});
  head.resize(read ? *read : 0);
  return head;
}

std::optional<KnownTimestamp> LocalMediaFileAccess::srt_candidate() { return srt_sidecar_candidate(path_); }

std::vector<KnownTimestamp> LocalMediaFileAccess::gps_candidates() {
  auto times = gpmf_gps_times(path_);
  // A read error and a file without a fix both give an empty list; at most one candidate is
  // returned.
  if (!times || !*times) return {};
  auto candidate = gpmf_candidate(**times, find_zone_);
  if (!candidate) return {};
  return {std::move(*candidate)};
}

std::optional<MediaProbe> LocalMediaFileAccess::media_probe() {
  auto probe = probe_media_file(path_);
  // A failed probe becomes nothing and its error is dropped; image_metadata below does the same.
  if (!probe) return std::nullopt;
  return std::move(*probe);
}

std::optional<ExifTimes> LocalMediaFileAccess::image_metadata() {
  auto exif = read_image_metadata(path_);
  if (!exif) return std::nullopt;
  return std::move(*exif);
}

// Qualified so it calls the free function rather than this member.
base::Result<FileSystemTimes> LocalMediaFileAccess::file_system_times() { return datasource::file_system_times(path_); }

}  // namespace datasource
