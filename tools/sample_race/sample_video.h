#pragma once
// The sample's videos, drawn on the CPU frame by frame from the main boat's logged data and
// encoded with the project's own MP4 writer, then given the metadata their camera would write.
//
// The onboard camera looks over the bow: sea and sky split by a horizon that tilts with the
// boat's heel, bearing marks and compass letters on it that drift with the heading, and the data
// clock. Its sound is silence with a short tone at each whole minute before the gun.
// The 360 camera's equirectangular frame holds the whole sphere: a level horizon with the
// compass letters where they lie around the boat (straight ahead is the heading, in the middle
// of the frame) and the data clock straight ahead.

#include <filesystem>

#include "base/result.h"
#include "tools/sample_race/race_simulation.h"
#include "tools/sample_race/sample_media.h"

namespace tools {

base::Status write_sample_clip(const SampleClip& clip, const SimBoat& boat, const std::filesystem::path& path);

}  // namespace tools
