/*
 * Builds the presentation model of one document. Media plans come first, and their coverage bands
 * feed the timeline. The main boat's channel data, when it loads, feeds the overlay and gives the
 * timeline its span. The analysis is built last from the shared document. A failed file load is
 * passed back as the error, while a main boat without channel data only logs and leaves the
 * overlay absent.
 */
#include "present/presentation_model.h"

#include <utility>

#include "base/log.h"
#include "base/utf8.h"
#include "datasource/loading/channel_queries.h"

namespace present {

OverlaySource make_overlay_source(datasource::BoatColumns columns, std::vector<Metric> metrics) {
  OverlaySource source{std::move(columns), std::move(metrics), {}};
  // One hint per metric, each starting at row 0.
  source.row_hints.assign(source.metrics.size(), 0);
  return source;
}

base::SharedText document_title(const datasource::LoadedDocument& document, const std::filesystem::path& path) {
  if (const base::SharedText* name = datasource::main_boat_name(document)) return *name;
  // stem() drops only the last extension, keeps a name whose only dot leads it, and keeps "..".
  const std::string stem = path.filename().empty() ? std::string() : path.stem().string();
  if (!stem.empty()) return base::utf8_lossy(stem);
  return "Untitled";
}

PresentationModel presentation_model_from_document(std::shared_ptr<datasource::LoadedDocument> document,
                                                   const datasource::RelinkMap& relinks) {
  const datasource::LoadedDocument& doc = *document;
  MediaPlans media = build_media_group_plans(doc.document, doc.folder, relinks);

  std::optional<datasource::BoatColumns> main_columns;
  std::optional<TimeSpan> main_span;
  if (auto data = datasource::main_boat_channel_data(doc, std::vector<std::string>{}); data.ok()) {
    if (auto span = data->time_span()) main_span = TimeSpan{span->first, span->second};
    // The columns are moved out only after their time span has been read from them.
    main_columns = std::move(*data);
  } else {
    base::log("tavio", "no metrics overlay: {}", data.error());
  }

  std::vector<CoverageBand> bands = coverage_bands_of(media.plans);
  PresentationModel model;
  // The overlay starts with no metrics, so its hint list is empty too.
  if (main_columns) model.overlay_source = make_overlay_source(std::move(*main_columns), {});
  model.timeline = build_timeline_model(doc, std::move(bands), main_span);
  model.map = build_map_data(doc);
  model.title = document_title(doc, doc.path);
  model.is_tvd3 = doc.from_tvd3;
  model.plans = std::move(media.plans);
  model.unresolved = std::move(media.unresolved);
  model.audio_sources = std::move(media.audio_groups);
  // The counts are copied element by element into 64-bit values.
  model.group_asset_counts.assign(media.asset_counts.begin(), media.asset_counts.end());
  // Last, handing over this function's reference: the analysis is left the document's only holder.
  model.analysis = build_analysis(std::move(document));
  return model;
}

base::Result<PresentationModel> load_presentation_model(const std::filesystem::path& path,
                                                        const datasource::RelinkMap& relinks) {
  auto loaded = datasource::load_document(path);
  if (!loaded.ok()) return std::move(loaded).take_error();
  // The loaded document moves into a shared owner that presentation_model_from_document hands on
  // to the analysis.
  return presentation_model_from_document(std::make_shared<datasource::LoadedDocument>(std::move(*loaded)), relinks);
}

}  // namespace present
