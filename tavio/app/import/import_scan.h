#pragma once
// The running media import as the event-loop turn sees it: the scan thread's result becomes
// the new assets' JSON objects, and what the user is told once they were added (or not).

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "datasource/import/media_scan.h"
#include "tavio/app/core/worker_ports.h"

namespace tavio {

// Whether the media window with this id is still open.
using MediaWindowOpen = std::function<bool(platform::WindowId)>;
// Whether another holder (an export) shares the open document, so that it cannot be edited.
using DocumentShared = std::function<bool()>;

class ImportScan final : public MediaScanPort {
 public:
  ImportScan(datasource::RunningScan scan, std::string zone_name, GroupReference target, platform::WindowId window,
             std::uint64_t load_generation, MediaWindowOpen window_open, DocumentShared document_shared = {});

  platform::WindowId media_window() const override { return window_; }
  bool media_window_open() const override { return window_open_ && window_open_(window_); }
  std::uint64_t load_generation() const override { return load_generation_; }
  const GroupReference& target() const override { return target_; }
  void cancel() override { scan_.request_cancel(); }
  // A finished scan with files to add waits while an export shares the document (the edit
  // would be refused and the work lost) and is offered again on a later poll; Cancel still
  // ends it.
  std::optional<ScanOutcome> poll() override;
  std::optional<std::string> result_message(std::size_t added) const override;

  // The shared progress the asking media window shows, and its Cancel raises.
  const std::shared_ptr<datasource::ScanProgress>& progress() const { return scan_.progress(); }

 private:
  // What the message needs of a finished scan.
  struct Finished {
    std::vector<std::filesystem::path> selected_files;
    std::size_t folder_count = 0;
    std::vector<datasource::SkippedFile> skipped;
    std::vector<datasource::ScanLimit> limits;
  };

  datasource::RunningScan scan_;
  std::string zone_name_;
  GroupReference target_;
  platform::WindowId window_;
  std::uint64_t load_generation_;
  MediaWindowOpen window_open_;
  DocumentShared document_shared_;
  std::optional<Finished> finished_;
  std::optional<ScanFinished> ready_;  // built, waiting to be added
};

// The asset objects of a finished scan, in scan order, with the files left out: the scan's
// own and those whose record did not read back.
struct ScanAssets {
  std::vector<base::json::JsonValue> assets;
  std::vector<datasource::SkippedFile> skipped;
};
ScanAssets scan_assets(const datasource::ImportScanResult& result, const std::string& zone_name);

}  // namespace tavio
