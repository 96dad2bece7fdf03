#pragma once
// The `MediaInfo` JSON value an imported asset stores in its "mediaInfo" member, built from the
// tracks the media probe found.

#include <vector>

#include "base/json/value.h"
#include "datasource/media/mediaprobe.h"

namespace datasource {

// One object per track, members in the order "@type", "extra", "Format", "Width", "Height",
// "Title", each only when the track has it; width and height are written as decimal texts.
base::json::JsonArray media_info_track_values(const std::vector<ProbedTrack>& tracks);

// {"tracks": [...]}.
base::json::JsonValue media_info_value(const std::vector<ProbedTrack>& tracks);

}  // namespace datasource
