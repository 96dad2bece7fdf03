#pragma once
// The media of the sample race: which files make-sample-race writes into the "media" folder
// beside the documents, when each starts on the data clock, and how the documents' media groups
// describe them. Everything here follows from the simulated regatta, so the documents can be
// written with or without the files themselves.
//
//   "Onboard camera": GX010042.MP4, three minutes of the main boat around the first gun (found);
//                     GX020042.MP4, the camera's next chapter (never written: the missing file);
//                     IMG_0815.JPG, a photo at the first windward mark, shown for ten seconds
//                     as an imported photo is (found).
//   "360 camera":     VID_360_0007.MP4, one minute around the main boat's first windward mark.

#include <cstdint>
#include <string>

#include "base/json/value.h"
#include "tools/sample_race/clock_digits.h"
#include "tools/sample_race/race_simulation.h"

namespace tools {

inline constexpr const char* kSampleMediaFolder = "media";

// Every video is written at 30000/1001 frames per second.
inline constexpr std::uint32_t kClipRateNum = 30000;
inline constexpr std::uint32_t kClipRateDen = 1001;

struct SampleClip {
  std::string key;   // the asset's key
  std::string name;  // the file's name in the media folder
  double start = 0;  // data-clock time (UTC seconds) of the first frame, a whole second
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint32_t frames = 0;
  std::uint32_t video_bitrate = 0;  // bit/s
  // Mono AAC with a short tone at each whole minute before `gun`.
  bool sound = false;
  double gun = 0;
  // An equirectangular frame of the whole sphere, with the spherical metadata a 360 camera writes.
  bool spherical = false;
  // Where the clock sits in the picture (see clock_digits.h).
  clock_digits::ClockPlacement clock;
  // The QuickTime creation date the file carries: the camera's wall clock with its UTC offset.
  std::string creation_date;

  double duration() const { return frames * double(kClipRateDen) / kClipRateNum; }
  // The data-clock time of frame i.
  double frame_time(std::uint32_t i) const { return start + i * double(kClipRateDen) / kClipRateNum; }
};

struct SampleMediaPlan {
  SampleClip onboard;
  SampleClip sphere;
  double photo_time = 0;  // when the photo was taken: the main boat's first windward mark
};

SampleMediaPlan plan_sample_media(const SimRegatta& regatta);

// The documents' "mediaGroups": each found file described as the media import describes it
// (its QuickTime creation date as the preferred time, its tracks), by a path on the machine it
// was imported on and by a path relative to the documents, which is where it is found.
base::json::JsonValue sample_media_groups(const SimRegatta& regatta, const SampleMediaPlan& plan);

}  // namespace tools
