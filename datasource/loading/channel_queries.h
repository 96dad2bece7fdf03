#pragma once
// One boat's channel data and race information, wherever the document keeps them: the column
// store, the archive held in memory, or the typed model's inline log files.

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/shared_text.h"

#include "base/result.h"
#include "datasource/colstore/column_store.h"
#include "datasource/document/race_info.h"
#include "datasource/loading/loaded_document.h"

namespace datasource {

// `names` limits the channels of the in-memory forms (absent: all; empty: none).
base::Result<BoatColumns> boat_channel_data(const LoadedDocument& doc, const std::string& key,
                                            const std::optional<std::vector<std::string>>& names = std::nullopt);
base::Result<BoatColumns> main_boat_channel_data(const LoadedDocument& doc,
                                                 const std::optional<std::vector<std::string>>& names = std::nullopt);
RaceInfo boat_race_info(const LoadedDocument& doc, const std::string& key);
std::vector<std::string> boat_channel_names(const LoadedDocument& doc, const std::string& key);
// The channels a boat stores, sorted and distinct: those its log files list; for a boat without
// listed channels (a .tvd3 boat) those of its data segments, read without their values (a
// segment that does not read names nothing).
std::vector<std::string> boat_stored_channel_names(const LoadedDocument& doc, const std::string& key);

const base::SharedText* main_boat_name(const LoadedDocument& doc);

// The first boat of the document with this key.
const Boat* find_boat(const Document& document, const std::string& key);

// The boats of a document by key, built once for a pass over many boats so that each lookup
// costs no search through the list: the first boat of each key, as find_boat finds it. It points
// into the document and serves only while the document's boats stay as they were.
class BoatIndex {
 public:
  explicit BoatIndex(const Document& document);
  const Boat* find(std::string_view key) const;

 private:
  std::unordered_map<std::string_view, const Boat*> boats_;
};

// The queries above for a pass over many boats, finding the boat through the index.
base::Result<BoatColumns> boat_channel_data(const LoadedDocument& doc, const BoatIndex& boats, const std::string& key,
                                            const std::optional<std::vector<std::string>>& names = std::nullopt);
std::vector<std::string> boat_stored_channel_names(const LoadedDocument& doc, const BoatIndex& boats,
                                                   const std::string& key);
RaceInfo boat_race_info(const LoadedDocument& doc, const BoatIndex& boats, const std::string& key);

}  // namespace datasource
