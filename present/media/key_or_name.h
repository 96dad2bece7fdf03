#pragma once
// How a reference names a media group or file of the document: by its key when the reference
// has one, else by name among those without a key. The one rule for groups and files alike.

#include <optional>
#include <string>

namespace present {

// Whether a reference of `reference_key` and `reference_name` names the item of `key` and
// `name`: the same key when the reference has one, else an item without a key and with the
// same name (or without one when the reference has none).
bool key_or_name_matches(const std::optional<std::string>& reference_key, const std::optional<std::string>& reference_name,
                         const std::optional<std::string>& key, const std::optional<std::string>& name);

}  // namespace present
