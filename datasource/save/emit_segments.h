#pragma once
// Fresh data segments for a save that has no source archive to copy them from: every boat's
// channels in the column store, cut into 4-hour windows. Members are made one at a time and
// handed on at once, so that a save holds no more than one of them in memory.

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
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

// Receives the members one at a time, in archive order: the full name and the uncompressed
// bytes, valid during the call only. An error ends the emission with it.
using MemberSink = std::function<base::Status(std::string_view name, std::span<const uint8_t> bytes)>;

// Whether emit_segments_from_store can emit the document's segments: an error when its channels
// are not in a column store while a save would need them from one, or when a boat's key cannot
// name a data segment. Checked before a save writes anything.
base::Status check_segments_emittable(const LoadedDocument& doc);

// The members of every boat the store holds, in document order (none for a document whose
// channels are inline logs without samples). Fails only as check_segments_emittable does, or
// with the sink's error.
base::Status emit_segments_from_store(const LoadedDocument& doc, const MemberSink& sink);

// One boat's members, window by window: index, channels in name order, metadata, race
// information. Rows whose time is not finite are left out; a channel is written with the width
// the store holds it in.
base::Status emit_boat_segments(std::string_view boat_key, const BoatColumns& columns,
                                const base::json::JsonValue* race_info, uint32_t version, const MemberSink& sink);

// The text as a JSON string literal, quotes included.
std::string json_string_literal(std::string_view text);

}  // namespace datasource
