#pragma once
// Everything the panes, the timeline, the audio output and the export read about one open
// document, built in one pass from the document file; and a plain summary of a document for
// the text report.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "base/result.h"
#include "base/shared_text.h"
#include "datasource/colstore/column_store.h"
#include "datasource/document/document.h"
#include "datasource/relink/relink_map.h"
#include "present/analysis/analysis_model.h"
#include "present/map/map_data.h"
#include "present/media/coverage_band.h"
#include "present/media/media_plans.h"
#include "present/metric.h"
#include "present/timeline/timeline_model.h"

namespace present {

// The main boat's channels prepared for the metrics overlay: its columns, the metrics shown
// and one row hint per metric (Last-value lookups).
struct OverlaySource {
  datasource::BoatColumns columns;
  std::vector<Metric> metrics;
  std::vector<std::size_t> row_hints;
};
OverlaySource make_overlay_source(datasource::BoatColumns columns, std::vector<Metric> metrics);

struct PresentationModel {
  TimelineModel timeline;
  std::vector<MediaGroupPlan> plans;  // one per media group, in document order
  base::SharedText title;
  std::vector<UnresolvedAsset> unresolved;  // every plan's, in plan order
  MapData map;
  // The only part of the model that holds the loaded document.
  AnalysisModel analysis;
  std::vector<AudioGroupPlan> audio_sources;
  std::vector<std::uint64_t> group_asset_counts;  // per media group when the model was built
  std::optional<OverlaySource> overlay_source;    // absent when the main boat has no channel data
  bool is_tvd3 = false;
};

PresentationModel presentation_model_from_document(std::shared_ptr<datasource::LoadedDocument> document,
                                                   const datasource::RelinkMap& relinks);
base::Result<PresentationModel> load_presentation_model(const std::filesystem::path& path,
                                                        const datasource::RelinkMap& relinks);

// The main boat's name, else the file name without its last extension, else "Untitled".
base::SharedText document_title(const datasource::LoadedDocument& document, const std::filesystem::path& path);

struct BoatProbe {
  std::string key;
  base::SharedText name;  // "?" when absent
  std::vector<std::string> channels;
  std::uint64_t comments = 0;
  std::uint64_t sail_changes = 0;
  std::uint64_t maneuvers = 0;
  std::uint64_t legs = 0;
  std::uint64_t events = 0;
  bool is_main = false;

  bool operator==(const BoatProbe&) const = default;
};

struct RaceProbe {
  std::string name;  // "?" when absent
  std::optional<std::string> race_type;
  std::optional<std::string> start_time;  // as stored
  std::optional<std::string> end_time;
  std::uint64_t course_elements = 0;

  bool operator==(const RaceProbe&) const = default;
};

struct AssetProbe {
  std::optional<double> start;
  std::optional<double> duration;
  std::string name;  // "?" when absent
  std::string kind;  // "?" when absent
  std::uint64_t tracks = 0;
  bool resolvable = false;  // the recorded file exists (remembered relinks are not applied)

  bool operator==(const AssetProbe&) const = default;
};

struct MediaGroupProbe {
  std::string name;  // the group's own name, "?" when absent
  std::vector<AssetProbe> assets;

  bool operator==(const MediaGroupProbe&) const = default;
};

struct DocumentProbe {
  base::SharedText title;
  std::vector<BoatProbe> boats;
  std::vector<RaceProbe> races;
  std::vector<MediaGroupProbe> media_groups;
  std::optional<std::string> event_timezone;
  std::optional<std::string> main_boat_key;
  std::optional<std::string> secondary_boat_key;
  std::uint64_t highlighted_range_count = 0;
  bool is_tvd3 = false;

  bool operator==(const DocumentProbe&) const = default;
};

DocumentProbe probe_loaded_document(const datasource::LoadedDocument& document);
base::Result<DocumentProbe> probe_document(const std::filesystem::path& path);

}  // namespace present
