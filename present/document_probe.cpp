// The plain summary of a document that the text report prints.

#include <algorithm>

#include "datasource/loading/channel_queries.h"
#include "present/presentation_model.h"

namespace present {
namespace {

// Gathers one boat's counts through the index shared by all boats, rather than searching the
// document for each boat.
BoatProbe probe_boat(const datasource::LoadedDocument& document, const datasource::BoatIndex& index,
                     const datasource::Boat& boat) {
  BoatProbe probe;
  probe.key = boat.key;
  // Boats without a name show "?".
  probe.name = boat.name.value_or("?");
  probe.channels = datasource::boat_stored_channel_names(document, index, boat.key);
  // A boat is main only when the document names a main boat and the keys match.
  probe.is_main = document.document.main_boat_key && *document.document.main_boat_key == boat.key;
  const datasource::RaceInfo info = datasource::boat_race_info(document, index, boat.key);
  probe.events = info.events.size();
  // Of all race-info events, only those typed exactly "Tack" or "Gybe" count as manoeuvres.
  probe.maneuvers = std::count_if(info.events.begin(), info.events.end(), [](const datasource::RiEvent& event) {
    return event.event_type == "Tack" || event.event_type == "Gybe";
  });
  probe.legs = info.legs.size();
  for (const datasource::Annotation& annotation : boat.annotations) {
    // Comment wins: an annotation with comment text counts as a comment even when its type is
    // "SailsUp" or "SailsDown". An absent type matches neither string.
    if (annotation.type == "Comment" || annotation.comment) {
      ++probe.comments;
    } else if (annotation.type == "SailsUp" || annotation.type == "SailsDown") {
      ++probe.sail_changes;
    }
  }
  return probe;
}

RaceProbe probe_race(const datasource::Race& race) {
  // A race without a course reports 0 course elements.
  return {race.name.value_or("?"), race.race_type, race.start_time, race.end_time,
          race.course ? race.course->elements.size() : 0};
}

AssetProbe probe_asset(const datasource::Asset& asset, const datasource::LoadedDocument& document) {
  AssetProbe probe;
  const auto& zone = document.document.event_timezone;
  // The event time zone, when present, is passed to the asset as a view of the document's own
  // string.
  probe.start = asset.start_time(zone ? std::optional<std::string_view>(*zone) : std::nullopt);
  probe.duration = asset.duration_seconds;
  probe.name = asset.name.value_or("?");
  probe.kind = asset.kind.value_or("?");
  probe.tracks = asset.media_info ? asset.media_info->tracks.size() : 0;
  // Resolvable means existing_file_path found a path for the asset, relative to the document's
  // folder.
  probe.resolvable = asset.existing_file_path(document.folder).has_value();
  return probe;
}

}  // namespace

DocumentProbe probe_loaded_document(const datasource::LoadedDocument& document) {
  const datasource::Document& doc = document.document;
  DocumentProbe probe;
  probe.title = document_title(document, document.path);
  // Boats are found through an index built once: a document may hold 100,000 boats.
  const datasource::BoatIndex index(doc);
  // Boats, races and media groups are probed in document order.
  for (const datasource::Boat& boat : doc.boats) probe.boats.push_back(probe_boat(document, index, boat));
  for (const datasource::Race& race : doc.races) probe.races.push_back(probe_race(race));
  for (const datasource::MediaGroup& group : doc.media_groups) {
    MediaGroupProbe& out = probe.media_groups.emplace_back();
    out.name = group.name.value_or("?");
    for (const datasource::Asset& asset : group.assets) out.assets.push_back(probe_asset(asset, document));
  }
  probe.event_timezone = doc.event_timezone;
  probe.main_boat_key = doc.main_boat_key;
  probe.secondary_boat_key = doc.secondary_boat_key;
  probe.highlighted_range_count = doc.highlighted_time_ranges.size();
  probe.is_tvd3 = document.from_tvd3;
  return probe;
}

base::Result<DocumentProbe> probe_document(const std::filesystem::path& path) {
  auto loaded = datasource::load_document(path);
  // A load error is returned as is; only a loaded document is summarised.
  if (!loaded.ok()) return std::move(loaded).take_error();
  return probe_loaded_document(*loaded);
}

}  // namespace present
