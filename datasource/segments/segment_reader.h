#pragma once
// Reading one data segment straight from an archive held in memory, when the column store is
// not in use: the index in seconds and the wanted channels as 64-bit values.

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "base/result.h"
#include "datasource/document/channel_index.h"
#include "datasource/zip/zip_reader.h"

namespace datasource {

// A segment's metadata and its checked time index in seconds.
struct SegmentHead {
  Metadata metadata;
  std::vector<double> index;
};
base::Result<SegmentHead> read_segment_head(const ZipArchive& archive, const std::string& prefix);

struct SegmentData {
  std::vector<double> index;
  std::map<std::string, std::vector<double>> channels;
};

// Without `wanted` every channel is read; with it only those named (an empty list reads none).
base::Result<SegmentData> read_segment_in_memory(const ZipArchive& archive, const std::string& prefix,
                                                 const std::optional<std::vector<std::string>>& wanted);

}  // namespace datasource
