#pragma once
// Reading envelopes back in tests: the header and each item's header and payload.

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "base/json/parse.h"

namespace tavio::telemetry::testing {

struct ReadItem {
  base::json::JsonValue header;
  base::json::JsonValue payload;
};

struct ReadEnvelope {
  base::json::JsonValue header;
  std::vector<ReadItem> items;

  // The first item of that type; null when there is none.
  const base::json::JsonValue* payload_of(std::string_view type) const {
    for (const ReadItem& item : items) {
      if (const auto* t = item.header.find("type"); t && t->as_string() == type) return &item.payload;
    }
    return nullptr;
  }
};

// Every line must be JSON: the header, then pairs of item header and payload.
inline ReadEnvelope read_envelope(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  ReadEnvelope envelope;
  auto parse = [](const std::string& line) {
    auto value = base::json::parse_json_value(line);
    EXPECT_TRUE(value.ok()) << line;
    return value.ok() ? *value : base::json::JsonValue();
  };
  if (lines.empty()) return envelope;
  envelope.header = parse(lines[0]);
  for (size_t i = 1; i + 1 < lines.size(); i += 2) envelope.items.push_back({parse(lines[i]), parse(lines[i + 1])});
  EXPECT_EQ(lines.size() % 2, 1u) << text;
  return envelope;
}

}  // namespace tavio::telemetry::testing
