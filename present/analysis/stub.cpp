/*
 * Gives the analysis and presentation entry points fixed answers. Lookups find no boat, column,
 * value or race, value queries return nullopt or empty results, and refresh_derived_channels
 * reports no change. Loading or probing a file from a path returns an error result. Any code built
 * on these functions therefore sees an analysis whose boats are never found.
 */
#include "present/analysis/analysis_model.h"
#include "present/analysis/analysis_boats.h"
#include "present/analysis/calc_bridge.h"
#include "present/presentation_model.h"

namespace present {
const datasource::Column* AnalysisBoat::column(const std::string&) const { return nullptr; }
std::optional<double> AnalysisBoat::value_at_time(const std::string&, double, std::size_t&) const { return std::nullopt; }
const AnalysisBoat* AnalysisModel::find_boat(const std::string&) const { return nullptr; }
datasource::LoadedDocument* AnalysisModel::document_mut() { return nullptr; }
// Only the document is kept; every other field keeps its default.
AnalysisModel build_analysis(std::shared_ptr<datasource::LoadedDocument> document) { AnalysisModel m; m.document = std::move(document); return m; }
bool refresh_derived_channels(AnalysisModel&, const DerivedRequest&) { return false; }
std::optional<std::size_t> race_number_at(const AnalysisModel&, double) { return std::nullopt; }
// The source model and the requested boats and metrics are ignored, and a default model is
// returned.
AnalysisModel clone_analysis_for_export(const AnalysisModel&, const std::vector<std::string>&, const std::vector<Metric>&) { return {}; }
bool any_boat_has_metric(const AnalysisModel&, const Metric&) { return false; }
std::optional<std::vector<std::string>> channel_names_of_boat(const AnalysisModel&, const std::string&) { return std::nullopt; }
std::optional<double> sample_boat_channel_at(const AnalysisModel&, const std::string&, const std::string&, double) { return std::nullopt; }
std::optional<BoatMetricWindow> boat_metric_window(const AnalysisModel&, const std::string&, const Metric&, double, double) { return std::nullopt; }
std::vector<double> collect_channel_values(const AnalysisModel&, const std::string&, const Metric&, double, double) { return {}; }
void request_metric_channels(DerivedRequest&, const std::string&, const std::vector<Metric>&) {}
// operator[] inserts an empty set for a new key, so the reference always points into `request`.
std::set<std::string>& request_set_for_boat(DerivedRequest& request, const std::string& key) { return request[key]; }
PresentationModel presentation_model_from_document(std::shared_ptr<datasource::LoadedDocument>, const datasource::RelinkMap&) { return {}; }
base::Result<PresentationModel> load_presentation_model(const std::filesystem::path&, const datasource::RelinkMap&) { return base::make_error("not yet"); }
// The same title for every document and path.
std::string document_title(const datasource::LoadedDocument&, const std::filesystem::path&) { return "Untitled"; }
DocumentProbe probe_loaded_document(const datasource::LoadedDocument&) { return {}; }
base::Result<DocumentProbe> probe_document(const std::filesystem::path&) { return base::make_error("not yet"); }
// The columns and metrics are moved into the first two members, and the third is
// default-constructed.
OverlaySource make_overlay_source(datasource::BoatColumns columns, std::vector<Metric> metrics) { return {std::move(columns), std::move(metrics), {}}; }
}
