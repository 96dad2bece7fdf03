/*
 * Turns probed tracks into the JSON stored as media info: media_info_track_values builds one
 * object per track, and media_info_value wraps that array under a "tracks" member.
 */
#include "datasource/media/media_info_value.h"

#include <string>

namespace datasource {

using base::json::JsonArray;
using base::json::JsonObject;
using base::json::JsonValue;

JsonArray media_info_track_values(const std::vector<ProbedTrack>& tracks) {
  JsonArray out;
  out.reserve(tracks.size());
  for (const ProbedTrack& t : tracks) {
    JsonObject o;
    // Members are set in the order the objects list them, with "@type" first.
    o.set("@type", t.kind);
    if (!t.extra.empty()) {
      JsonObject extra;
      // A repeated name keeps its first position and takes the last value.
      for (const auto& [name, value] : t.extra) extra.set(name, value);
      o.set("extra", std::move(extra));
    }
    if (t.format) o.set("Format", *t.format);
    // Width and height go out as strings, e.g. 1920 becomes "1920".
    if (t.width) o.set("Width", std::to_string(*t.width));
    if (t.height) o.set("Height", std::to_string(*t.height));
    if (t.title) o.set("Title", *t.title);
    out.emplace_back(std::move(o));
  }
  return out;
}

JsonValue media_info_value(const std::vector<ProbedTrack>& tracks) {
  JsonObject o;
  o.set("tracks", media_info_track_values(tracks));
  return JsonValue(std::move(o));
}

}  // namespace datasource
