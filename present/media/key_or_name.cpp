/*
 * Matches a reference to an item by key when the reference has one, else by name among items
 * without a key.
 */
#include "present/media/key_or_name.h"

namespace present {

bool key_or_name_matches(const std::optional<std::string>& reference_key, const std::optional<std::string>& reference_name,
                         const std::optional<std::string>& key, const std::optional<std::string>& name) {
  if (reference_key) return key == reference_key;
  return !key && name == reference_name;
}

}  // namespace present
