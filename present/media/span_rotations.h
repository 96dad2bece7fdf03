#pragma once
// The rotation with which the export draws each span of a media group: a flat picture turns by
// its video track's header and the file's own quarter turn; a 360-degree projection never turns
// this way.

#include <cstdint>
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "datasource/document/document.h"
#include "datasource/sphere/projection.h"
#include "present/media/media_plans.h"

namespace present {

// (group index, asset index) of a span to its rotation in whole degrees clockwise, 0 to 359.
using SpanRotations = std::map<std::pair<std::uint64_t, std::uint64_t>, std::uint32_t>;

// The rotation of one span whose file the projection decision described as `info`.
std::uint32_t span_rotation(const datasource::ProjectionInfo& info, bool is_360,
                            std::optional<double> user_rotation);

// Probes every span's file and sets its entry, replacing one already there. Without a document,
// or for a span whose indexes lie outside it, only the track header turns a flat picture.
void scan_span_projections(const std::vector<MediaSpan>& spans, const datasource::Document* document,
                           SpanRotations& rotations);

}  // namespace present
