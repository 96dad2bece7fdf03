#pragma once
// A set of media files that the document plays as one source on its timeline.

#include <optional>
#include <string>
#include <vector>

#include "base/json/record.h"
#include "datasource/document/asset.h"

namespace datasource {

struct MediaGroup {
  std::optional<std::string> key;
  std::optional<std::string> name;
  bool muted = false;
  std::vector<Asset> assets;

  static constexpr std::string_view json_name = "MediaGroup";
  static auto json_members() {
    using namespace base::json;
    return std::make_tuple(optional("key", &MediaGroup::key), optional("name", &MediaGroup::name),
                           default_also_null("muted", &MediaGroup::muted, false),
                           default_also_null("assets", &MediaGroup::assets));
  }
  TAVIO_JSON_RECORD(MediaGroup)
  bool operator==(const MediaGroup&) const = default;
};

}  // namespace datasource
