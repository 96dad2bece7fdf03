#pragma once
// A candidate time of a media file whose source is a known kind; it always has components.

#include <optional>
#include <string>

#include "base/time/time_components.h"
#include "datasource/document/source_type.h"

namespace datasource {

struct KnownTimestamp {
  SourceType source = SourceType::FileName;
  std::optional<std::string> source_details;
  base::TimeComponents time_components;
  std::optional<std::string> time_zone;

  bool operator==(const KnownTimestamp&) const = default;
};

}  // namespace datasource
