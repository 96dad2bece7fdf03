#pragma once
// Fresh data segments for a save that has no source archive to copy them from: every boat's
// channels in the column store, cut into 4-hour windows.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json/value.h"
#include "base/result.h"
#include "datasource/colstore/column_store.h"
#include "datasource/loading/loaded_document.h"

namespace datasource {

// One new archive member: its full name and its uncompressed bytes.
struct EmittedMember {
  std::string name;
  std::vector<uint8_t> bytes;
};

// The members of every boat the store holds, in document order; an error when the document's
// channels are not in a column store while a save would need them from one.
base::Result<std::vector<EmittedMember>> emit_segments_from_store(const LoadedDocument& doc);

// One boat's members, window by window: index, channels in name order, metadata, race
// information. Rows whose time is not finite are left out; a channel is written with the width
// the store holds it in.
base::Result<std::vector<EmittedMember>> emit_boat_segments(std::string_view boat_key, const BoatColumns& columns,
                                                            const base::json::JsonValue* race_info, uint32_t version);

// The text as a JSON string literal, quotes included.
std::string json_string_literal(std::string_view text);

}  // namespace datasource
