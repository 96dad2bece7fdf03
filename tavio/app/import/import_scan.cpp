/*
 * Wraps a running datasource scan for the event loop. poll turns the scan's result once into asset
 * JSON and keeps it in ready_ until it can be handed out. finished_ keeps the counts and lists
 * that result_message needs after the assets were added.
 */
#include "tavio/app/import/import_scan.h"

#include "datasource/import/asset_records.h"
#include "datasource/import/import_messages.h"

namespace tavio {

ImportScan::ImportScan(datasource::RunningScan scan, std::string zone_name, GroupReference target,
                       platform::WindowId window, std::uint64_t load_generation, MediaWindowOpen window_open,
                       DocumentShared document_shared)
    : scan_(std::move(scan)),
      zone_name_(std::move(zone_name)),
      target_(std::move(target)),
      window_(window),
      load_generation_(load_generation),
      window_open_(std::move(window_open)),
      document_shared_(std::move(document_shared)) {}

ScanAssets scan_assets(const datasource::ImportScanResult& result, const std::string& zone_name) {
  datasource::ImportedAssets imported = datasource::build_imported_assets(result, zone_name);
  ScanAssets out;
  out.skipped = std::move(imported.skipped);
  out.assets.reserve(imported.records.size());
  // Each record becomes one asset value, keeping the records' order.
  for (const datasource::ImportedAssetRecord& record : imported.records) {
    out.assets.push_back(datasource::asset_value_from_import(record));
  }
  return out;
}

std::optional<ScanOutcome> ImportScan::poll() {
  // The scan is asked only until a result has been built; later polls reuse ready_ while it waits.
  if (!ready_) {
    datasource::RunningScan::Poll poll = scan_.poll();
    if (std::holds_alternative<datasource::RunningScan::Pending>(poll)) return std::nullopt;
    if (auto* failed = std::get_if<datasource::RunningScan::Failed>(&poll)) return ScanFailed{std::move(failed->error)};
    datasource::ImportScanResult& result = std::get<datasource::RunningScan::Finished>(poll).result;
    if (result.was_cancelled) return ScanCancelled{};
    ScanAssets built = scan_assets(result, zone_name_);
    finished_ = Finished{std::move(result.selected_files), result.folder_count, std::move(built.skipped),
                         std::move(result.limits)};
    ready_ = ScanFinished{std::move(built.assets)};
  }
  // Cancel is checked on every poll, so a result still waiting for the document is dropped and
  // reported as cancelled.
  if (scan_.progress() && scan_.progress()->cancel_requested.load()) {
    ready_.reset();
    return ScanCancelled{};
  }
  // Only a result with assets waits while the document is shared; an empty one is handed out at
  // once.
  if (!ready_->assets.empty() && document_shared_ && document_shared_()) return std::nullopt;
  // The outcome is moved out and ready_ is cleared, so a built result is delivered once.
  ScanOutcome outcome = std::move(*ready_);
  ready_.reset();
  return outcome;
}

std::optional<std::string> ImportScan::result_message(std::size_t added) const {
  // Before the scan has finished there is no message.
  if (!finished_) return std::nullopt;
  return datasource::import_result_message(added, finished_->selected_files, finished_->folder_count,
                                           finished_->skipped, finished_->limits, false);
}

}  // namespace tavio
