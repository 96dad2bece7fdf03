#pragma once
// Finding a media group of the open document from a reference: by key when the reference
// has one, else by name among the groups without a key; it must name exactly one group.

#include <cstddef>
#include <string>
#include <string_view>
#include <variant>

#include "datasource/document/document.h"
#include "tavio/app/core/action.h"

namespace tavio {

enum class GroupLookupError { Missing, Ambiguous };

// Log lines name the error by its word.
std::string_view group_lookup_error_word(GroupLookupError error);

struct ResolvedGroup {
  std::string label;  // its name, else its key, else "Group {position from 1}"
  std::size_t index = 0;
  std::size_t assets = 0;
};

// Whether the reference names the group: by key when it has one, else a keyless group with
// the same name (or without one when the reference has none).
bool group_reference_matches(const datasource::MediaGroup& group, const GroupReference& reference);

// A missing document finds nothing.
std::variant<ResolvedGroup, GroupLookupError> resolve_media_group(const datasource::Document* document,
                                                                  const GroupReference& reference);

}  // namespace tavio
