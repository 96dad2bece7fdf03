/*
 * Identifies media groups and assets in the JSON body by their "key" and "name" texts, matches
 * list elements against such an address, and renders addresses and texts for messages, with
 * quoted_text escaping what would not print.
 */
#include "datasource/document/addresses.h"

#include <fmt/format.h>

namespace datasource {

using base::json::JsonValue;

namespace {

// A member that exists but is not a text counts as absent, the same as a missing one.
std::optional<std::string> text_member(const JsonValue& v, std::string_view name) {
  const JsonValue* m = v.find(name);
  if (m && m->is_string()) return m->as_string();
  return std::nullopt;
}

std::string describe(const EntityAddress& address, std::string_view what) {
  // A present key is returned raw, unquoted; a missing name is shown as an empty quoted text.
  if (address.key) return *address.key;
  return fmt::format("the keyless {} {} at position {}", what, quoted_text(address.name.value_or("")),
                     address.position);
}

}  // namespace

EntityAddress asset_identity(const JsonValue& entity, size_t position) {
  return EntityAddress{text_member(entity, "key"), text_member(entity, "name"), position};
}

bool entity_matches_address(const JsonValue& entity, const EntityAddress& address) {
  if (!entity.is_object()) return !address.key && !address.name;
  // Example: entity {"key":"a","name":"x"} does not match an address with no key and name "x",
  // since a keyed entity compares keys only; an entity with neither member matches an address with
  // neither.
  if (const auto key = text_member(entity, "key")) return address.key == key;
  if (address.key) return false;
  return address.name == text_member(entity, "name");
}

std::string describe_group_address(const GroupAddress& address) { return describe(address, "group"); }

std::string describe_asset_address(const EntityAddress& address) { return describe(address, "asset"); }

std::string quoted_text(std::string_view text) {
  std::string out = "\"";
  // Bytes are handled one at a time, so other multi-byte UTF-8 sequences are copied unchanged.
  for (size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\t': out += "\\t"; break;
      case '\r': out += "\\r"; break;
      case '\n': out += "\\n"; break;
      case '\0': out += "\\0"; break;
      default:
        if (c < 0x20 || c == 0x7f) {
          out += fmt::format("\\u{{{:x}}}", c);
        } else if (c == 0xC2 && i + 1 < text.size() &&
                   static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
                   static_cast<unsigned char>(text[i + 1]) <= 0x9F) {
          // C1 control characters (U+0080 to U+009F) do not print either.
          out += fmt::format("\\u{{{:x}}}", static_cast<unsigned char>(text[i + 1]));
          // Skips the second byte, already written in escaped form.
          ++i;
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  out += '"';
  return out;
}

}  // namespace datasource
