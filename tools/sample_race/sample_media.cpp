/*
 * Derives when and how the sample race's media exist from the simulated regatta, then describes
 * them as the documents' media groups. plan_sample_media reads the first gun and the main boat's
 * first leg to place the onboard clip around the start and the 360 clip and the photo at the first
 * windward rounding. sample_media_groups turns that plan into JSON: each found video goes through
 * the same asset builder the media import uses, while the missing chapter and the photo are
 * written as plain objects. Both functions must be given the same regatta, since the photo's
 * offset and the chapter's start are computed from it again.
 */
#include "tools/sample_race/sample_media.h"

#include <cmath>

#include <fmt/format.h>

#include "base/time/utc.h"
#include "base/time/zones.h"
#include "datasource/document/time_values.h"
#include "datasource/edit/new_records.h"
#include "datasource/media/media_info_value.h"
#include "datasource/timestamps/media_analysis.h"
#include "datasource/timestamps/quicktime_times.h"
#include "tools/sample_race/sample_photo.h"

namespace tools {
namespace {

using base::json::JsonArray;
using base::json::JsonObject;
using base::json::JsonValue;

// The onboard camera's clock runs on the event's local time; the 360 camera's on UTC.
constexpr const char* kEventZone = "Europe/Berlin";
// Where the files were when they were imported, on the sailor's laptop.
constexpr const char* kImportFolder = "/media/sailing/2024-06-15/";

// "2024-06-15T12:37:50+0200": the wall clock in the zone with its offset, as cameras write it.
std::string creation_date_in_zone(double t, const char* zone) {
  // Returns an empty string when the zone gives no local time; an unknown offset counts as zero.
  // An offset of 7200 s gives "+0200" (7200 / 3600 = 2, 7200 / 60 % 60 = 0), and -16200 s gives
  // "-0430".
  const auto local = base::local_components_in_zone(t, zone);
  const int offset = base::utc_offset_in_zone(t, zone).value_or(0);
  if (!local) return {};
  return fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}{}{:02}{:02}", local->year, local->month, local->day,
                     local->hour, local->minute, local->second, offset < 0 ? '-' : '+', std::abs(offset) / 3600,
                     std::abs(offset) / 60 % 60);
}

// Rounds to the nearest whole frame at 30000/1001 fps: 180 s gives 5,400,000 / 1001 = 5394.6, so
// 5395 frames; 60 s gives 1798.2, so 1798 frames.
std::uint32_t frames_in(double seconds) {
  return static_cast<std::uint32_t>(std::lround(seconds * kClipRateNum / kClipRateDen));
}

// Two components, the media folder and then the file name, which locate the file next to the
// documents.
JsonArray relative_path(const std::string& name) { return JsonArray{JsonValue(kSampleMediaFolder), JsonValue(name)}; }

// A found video as the media import records it, with its path relative to the documents.
JsonValue imported_clip(const SampleClip& clip) {
  // Fills the import record so asset_value_from_import produces the same object a real import
  // would. If the creation date does not parse, the record gets no timestamp, file zone, preferred
  // source or start components.
  datasource::ImportedAssetRecord record;
  record.key = clip.key;
  record.name = clip.name;
  record.kind = "Video";
  record.path = kImportFolder + clip.name;
  if (auto created = datasource::parse_quicktime_creation_date(clip.creation_date)) {
    record.timestamps.push_back(datasource::Timestamp::to_json_value(*created));
    record.file_time_zone = created->time_zone;
    record.preferred_source_type = "QuicktimeCreationDate";
    record.file_start_time_components = base::TimeComponents::to_json_value(created->time_components);
  }
  record.start_or_end = "Start";
  // There is always one video track; an audio track is appended only for a clip with sound.
  std::vector<datasource::ProbedTrack> tracks(1);
  tracks[0].kind = "Video";
  tracks[0].format = "AVC";
  tracks[0].width = clip.width;
  tracks[0].height = clip.height;
  if (clip.sound) {
    tracks.emplace_back().kind = "Audio";
    tracks.back().format = "AAC";
  }
  record.media_info = datasource::media_info_value(tracks);
  record.duration_seconds = clip.duration();
  record.is_360_video = clip.spherical;
  JsonValue asset = datasource::asset_value_from_import(record);
  // Added after the asset is built, so it sits beside the import's absolute path.
  asset.as_object().set("relativePathComponents", relative_path(clip.name));
  return asset;
}

// The onboard camera's next chapter, which was never copied off the card.
JsonValue missing_chapter(const SampleClip& first) {
  // The chapter starts where the first clip's frames end, floored to a whole second. Its month is
  // passed one lower than local_components_in_zone reports it. Its duration is fixed, and it has
  // no probed timestamps, so its time rests on the start components in the event zone.
  const double start = first.start + first.duration();
  const auto local = base::local_components_in_zone(std::floor(start), kEventZone);
  JsonObject video;
  video.set("key", "Asset_bow_camera_2");
  video.set("name", "GX020042.MP4");
  video.set("kind", "Video");
  video.set("path", std::string(kImportFolder) + "GX020042.MP4");
  video.set("relativePathComponents", relative_path("GX020042.MP4"));
  if (local) {
    video.set("fileStartTimeComponents",
              base::TimeComponents::to_json_value(
                  {local->year, local->month - 1, local->day, local->hour, local->minute, local->second, 0}));
  }
  video.set("fileTimeZone", kEventZone);
  video.set("startOrEnd", "Start");
  video.set("timeOffsetSeconds", 0);
  video.set("durationSeconds", 1500.0);
  video.set("preferredSourceType", "FileName");
  video.set("timestamps", JsonArray{});
  video.set("is360Video", false);
  return video;
}

// Taken by a clock in UTC at the first data sample, which the offset moves to the mark.
JsonValue photo(const SimRegatta& r, const SampleMediaPlan& plan) {
  // The file clock is the UTC time of the first data sample, floored. timeOffsetSeconds moves it
  // onto photo_time: with first_time 1000.4 and photo_time 1780, the components say 1000 and the
  // offset is 780.
  JsonObject photo;
  photo.set("key", "Asset_mark_photo");
  photo.set("name", kSamplePhotoName);
  photo.set("kind", "Image");
  photo.set("path", std::string(kImportFolder) + kSamplePhotoName);
  photo.set("relativePathComponents", relative_path(kSamplePhotoName));
  if (auto clock = base::utc_components_from_unix_time(std::floor(r.first_time))) {
    photo.set("fileStartTimeComponents", base::TimeComponents::to_json_value(*clock));
  }
  photo.set("fileTimeZone", "UTC");
  photo.set("timeOffsetSeconds", plan.photo_time - std::floor(r.first_time));
  // Shown for as long as an imported photo is: a photo without a duration would cover the rest
  // of the group.
  photo.set("durationSeconds", datasource::kImportedPhotoSeconds);
  return photo;
}

// Every group is written unmuted; the assets keep the order they are given in.
JsonValue group(const char* key, const char* name, JsonArray assets) {
  JsonObject group;
  group.set("key", key);
  group.set("name", name);
  group.set("muted", false);
  group.set("assets", std::move(assets));
  return group;
}

}  // namespace

// Uses at(), so a regatta with no gun, no boat or no leg for the first boat throws
// std::out_of_range. The rounding is the end of the main boat's first leg, floored to a whole
// second.
SampleMediaPlan plan_sample_media(const SimRegatta& r) {
  SampleMediaPlan plan;
  const double gun = r.guns.at(0);
  const SimLeg& first_beat = r.boats.at(0).legs.at(0);
  const double rounding = std::floor(first_beat.time + first_beat.duration);

  // Starts 130 s before the gun and runs 5395 frames (about 180.01 s), so it ends about 50 s after
  // the gun. With the gun set and sound on, its tones fall 120 s and 60 s before the gun. Its
  // creation date uses the event's zone.
  const double onboard_start = gun - 130.0;
  plan.onboard = {.key = "Asset_bow_camera",
                  .name = "GX010042.MP4",
                  .start = onboard_start,
                  .width = 1280,
                  .height = 720,
                  .frames = frames_in(180.0),
                  .video_bitrate = 250'000,
                  .sound = true,
                  .gun = gun,
                  .clock = clock_digits::kOnboardClock,
                  .creation_date = creation_date_in_zone(onboard_start, kEventZone)};
  // One minute that starts 30 s before the rounding, so the rounding falls in the middle. It has
  // no sound, and its creation date is written in UTC.
  const double sphere_start = rounding - 30.0;
  plan.sphere = {.key = "Asset_360_camera",
                 .name = "VID_360_0007.MP4",
                 .start = sphere_start,
                 .width = 1920,
                 .height = 960,
                 .frames = frames_in(60.0),
                 .video_bitrate = 400'000,
                 .spherical = true,
                 .clock = clock_digits::kSphereClock,
                 .creation_date = creation_date_in_zone(sphere_start, "UTC")};
  plan.photo_time = rounding;
  return plan;
}

// The onboard group holds the found clip, the missing chapter and the photo, in that order; the
// 360 group holds only the sphere clip.
JsonValue sample_media_groups(const SimRegatta& r, const SampleMediaPlan& plan) {
  return JsonArray{group("MediaGroup_onboard", "Onboard camera",
                         JsonArray{imported_clip(plan.onboard), missing_chapter(plan.onboard), photo(r, plan)}),
                   group("MediaGroup_360", "360 camera", JsonArray{imported_clip(plan.sphere)})};
}

}  // namespace tools
