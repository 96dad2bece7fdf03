#pragma once
// Small documents for the edit tests: a body from JSON text with its typed model, and checks
// that a refused edit leaves both exactly as they were.

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "base/json/parse.h"
#include "base/json/writer.h"
#include "datasource/document/document.h"
#include "datasource/edit/apply_edit.h"
#include "datasource/loading/loaded_document.h"

namespace edit_test {

inline base::json::JsonValue json(std::string_view text) {
  auto v = base::json::parse_json_value(text);
  EXPECT_TRUE(v.ok()) << text << ": " << (v.ok() ? "" : v.error());
  return v.ok() ? *v : base::json::JsonValue();
}

inline datasource::LoadedDocument document_from(std::string_view text) {
  datasource::LoadedDocument doc;
  doc.body = json(text);
  auto typed = datasource::Document::from_json_value(doc.body);
  if (!typed.ok()) ADD_FAILURE() << typed.error();
  if (typed.ok()) doc.document = *typed;
  return doc;
}

inline std::string body_text(const datasource::LoadedDocument& doc) { return base::json::to_compact(doc.body); }

// The typed model matches what the body reads as.
inline void expect_in_step(const datasource::LoadedDocument& doc) {
  auto typed = datasource::Document::from_json_value(doc.body);
  ASSERT_TRUE(typed.ok()) << typed.error();
  EXPECT_TRUE(*typed == doc.document) << body_text(doc);
}

// Applies an edit that must succeed; the body and the model stay in step.
inline datasource::EditEffect apply_ok(datasource::LoadedDocument& doc, const datasource::DocumentEdit& edit) {
  auto r = datasource::apply_document_edit(doc, edit);
  EXPECT_TRUE(r.ok()) << (r.ok() ? "" : r.error());
  expect_in_step(doc);
  return r.ok() ? *r : datasource::EditEffect{datasource::EditEffect::Redraw{}};
}

// Applies an edit that must be refused with exactly `message`, changing nothing.
inline void expect_refused(datasource::LoadedDocument& doc, const datasource::DocumentEdit& edit,
                           std::string_view message) {
  const std::string before = body_text(doc);
  const datasource::Document typed_before = doc.document;
  auto r = datasource::apply_document_edit(doc, edit);
  ASSERT_FALSE(r.ok()) << "applied, but should fail with: " << message;
  EXPECT_EQ(r.error(), message);
  EXPECT_EQ(body_text(doc), before);
  EXPECT_TRUE(doc.document == typed_before);
}

inline datasource::EntityAddress key_address(std::string key, size_t position = 0) {
  return datasource::EntityAddress{std::move(key), std::nullopt, position};
}

inline datasource::EntityAddress name_address(std::optional<std::string> name, size_t position = 0) {
  return datasource::EntityAddress{std::nullopt, std::move(name), position};
}

}  // namespace edit_test
