#pragma once
// How edits name a media group or an asset in the JSON body: by key, else by name; the
// position only serves messages.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "base/json/value.h"

namespace datasource {

struct EntityAddress {
  std::optional<std::string> key;
  std::optional<std::string> name;
  size_t position = 0;

  bool operator==(const EntityAddress&) const = default;
};

using GroupAddress = EntityAddress;

struct AssetAddress {
  GroupAddress group;
  EntityAddress asset;

  bool operator==(const AssetAddress&) const = default;
};

// The address of a JSON entity at a position: its "key" and "name" when they are texts.
EntityAddress asset_identity(const base::json::JsonValue& entity, size_t position);

// Whether one element of a list matches an address (the position is not compared): a keyed
// object by its key alone; a keyless object by its name, or by having no name; anything
// that is not an object only an address with neither.
bool entity_matches_address(const base::json::JsonValue& entity, const EntityAddress& address);

// The key, else "the keyless group {name quoted} at position {n}".
std::string describe_group_address(const GroupAddress& address);
// The key, else "the keyless asset {name quoted} at position {n}".
std::string describe_asset_address(const EntityAddress& address);

// The text in double quotes, with quotes, backslashes and characters that do not print
// escaped.
std::string quoted_text(std::string_view text);

}  // namespace datasource
