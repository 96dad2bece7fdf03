#pragma once
// One boat's channel data and race information, wherever the document keeps them: the column
// store, the archive held in memory, or the typed model's inline log files.

#include <optional>
#include <string>
#include <vector>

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
const std::string* main_boat_name(const LoadedDocument& doc);

// The first boat of the document with this key.
const Boat* find_boat(const Document& document, const std::string& key);

}  // namespace datasource
