// Any bytes: reading a document, a race-information member or the channel-data index never
// crashes; a document that reads from the text reads the same through the tree, plain or with its
// dense arrays packed, and the packed tree writes as the plain one; the asset rules answer for
// every asset; a date-time text either reads or does not.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "base/json/parse.h"
#include "base/json/writer.h"
#include "base/time/utc.h"
#include "datasource/document/channel_index.h"
#include "datasource/document/document.h"
#include "datasource/document/log_file_body.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  (void)base::parse_iso_time(text);
  (void)datasource::parse_race_info_json(text);
  (void)datasource::parse_segment_metadata(text);
  (void)datasource::parse_store_index(text);

  auto direct = datasource::parse_document_json(text);
  auto tree = base::json::parse_json_value(text);
  // Every dense array packed, however small, so that short inputs reach the packed paths.
  auto packed = base::json::parse_json_value(text, base::json::JsonPacking::DenseArraysAnySize);
  if (tree.ok() != packed.ok()) std::abort();
  if (tree.ok()) {
    if (base::json::to_compact(*packed) != base::json::to_compact(*tree) || !(*packed == *tree)) std::abort();
    auto plain_read = datasource::Document::from_json_value(*tree);
    auto packed_read = datasource::Document::from_json_value(*packed);
    if (plain_read.ok() != packed_read.ok()) std::abort();
    if (plain_read.ok() ? !(*plain_read == *packed_read) : plain_read.error() != packed_read.error()) std::abort();
  }
  if (direct.ok()) {
    if (!tree.ok()) std::abort();
    auto via = datasource::Document::from_json_value(*tree);
    if (!via.ok() || !(*via == *direct)) std::abort();
    for (const auto& group : direct->media_groups) {
      for (const auto& asset : group.assets) {
        (void)asset.start_time(direct->event_timezone);
        (void)asset.known_timestamps();
        (void)asset.has_audio();
      }
    }
  }
  if (tree.ok()) {
    base::json::RecordBudget race_info_budget(datasource::document_record_limit(size));
    (void)datasource::collect_body_race_info(*tree, race_info_budget);
    if (const auto* boats = tree->find("boats"); boats && boats->is_array()) {
      for (const auto& boat : boats->as_array()) {
        if (const auto* logs = boat.find("logFiles"); logs && logs->is_array()) {
          for (const auto& log : logs->as_array()) (void)datasource::complete_log_file_times(log, {1e12, 2e12});
        }
      }
    }
  }
  return 0;
}
