#pragma once
// The stored form of a window's pane layout: the split tree, every pane with all its settings,
// and the small view records of a pane.

#include "base/json/record.h"
#include "present/layout/persisted_layout.h"
#include "tavio/state/json_text.h"

namespace tavio::state {

JsonValue write_persisted_layout(const present::PersistedLayout& layout);
JsonValue write_layout_node(const present::PersistedLayoutNode& node);
JsonValue write_pane_content(const present::PersistedPaneContent& content);
JsonValue write_view360(const present::View360& view);
// `fallback` stands in for a side that is not finite.
JsonValue write_time_window(const present::TimeWindow& window, const present::TimeWindow& fallback);

present::PersistedLayout read_persisted_layout(base::json::TextSource& s);
present::PersistedLayoutNode read_layout_node(base::json::TextSource& s);
present::PersistedPaneContent read_pane_content(base::json::TextSource& s);
present::View360 read_view360(base::json::TextSource& s);
present::TimeWindow read_time_window(base::json::TextSource& s);

}  // namespace tavio::state

namespace base::json {

template <>
struct JsonReader<present::PersistedLayout> {
  static present::PersistedLayout read(TextSource& s) { return tavio::state::read_persisted_layout(s); }
};

}  // namespace base::json
