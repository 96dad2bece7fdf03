// Shared texts: copies hold one buffer, the JSON tree keeps texts as shared texts, and a record
// read from a tree holds the tree's buffer instead of a copy of it.

#include "base/shared_text.h"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "base/json/record.h"

namespace {

using base::SharedText;
using base::json::JsonValue;

struct SharedNameRecord {
  std::optional<SharedText> name;
  SharedText label;
  std::string key;

  static constexpr std::string_view json_name = "SharedNameRecord";
  static auto json_members() {
    using namespace base::json;
    return std::make_tuple(optional("name", &SharedNameRecord::name), with_default("label", &SharedNameRecord::label),
                           with_default("key", &SharedNameRecord::key));
  }
  TAVIO_JSON_RECORD(SharedNameRecord)
};

TEST(SharedText, CopiesShareOneBufferAndCompareByText) {
  const SharedText text(std::string(1000, 'W'));
  const SharedText copy = text;
  SharedText assigned;
  assigned = copy;
  EXPECT_TRUE(copy.shares_buffer_with(text));
  EXPECT_TRUE(assigned.shares_buffer_with(text));
  EXPECT_EQ(copy.data(), text.data());

  const SharedText equal(std::string(1000, 'W'));
  EXPECT_FALSE(equal.shares_buffer_with(text));
  EXPECT_EQ(equal, text);
  EXPECT_EQ(SharedText("Orca"), "Orca");
  EXPECT_EQ(SharedText("Orca"), std::string("Orca"));
  EXPECT_EQ(SharedText("Orca"), std::string_view("Orca"));
  EXPECT_NE(SharedText("Orca"), "Orc");
  EXPECT_LT(SharedText("Alpha"), SharedText("Beta"));
  EXPECT_EQ(fmt::format("[{}]", SharedText("Orca")), "[Orca]");
  EXPECT_STREQ(SharedText("Orca").c_str(), "Orca");
}

TEST(SharedText, EmptyTextsHoldNoBufferAndMovesLeaveTheSourceEmpty) {
  const SharedText empty;
  EXPECT_TRUE(empty.empty());
  EXPECT_EQ(empty.size(), 0u);
  EXPECT_STREQ(empty.c_str(), "");
  EXPECT_TRUE(SharedText(std::string()).empty());
  EXPECT_FALSE(empty.shares_buffer_with(SharedText()));

  SharedText source("Orca");
  const char* const buffer = source.data();
  SharedText moved = std::move(source);
  EXPECT_EQ(moved.data(), buffer);
  EXPECT_TRUE(source.empty());  // NOLINT(bugprone-use-after-move): a moved-from text is empty
  source = moved;
  EXPECT_TRUE(source.shares_buffer_with(moved));
}

TEST(SharedText, LastHolderOnAnyThreadFreesTheBuffer) {
  // Copies made and dropped on several threads at once keep one count: the text outlives them
  // all, and a sanitised build finds neither a leak nor a double free.
  const SharedText text("shared by threads");
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([text] {
      for (int i = 0; i < 10000; ++i) {
        SharedText copy = text;
        ASSERT_EQ(copy.size(), text.size());
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(text, "shared by threads");
}

TEST(SharedText, JsonTreeCopiesAndRecordsShareTheTreesText) {
  auto tree = base::json::parse_json_value(R"({"name": "Orca of the fjord", "label": "L", "key": "k"})");
  ASSERT_TRUE(tree.ok());
  const JsonValue& name = *tree->find("name");

  const JsonValue copy = name;
  EXPECT_EQ(copy.as_string().data(), name.as_string().data());
  EXPECT_TRUE(name.as_shared_text().shares_buffer_with(copy.as_shared_text()));

  auto record = SharedNameRecord::from_json_value(*tree);
  ASSERT_TRUE(record.ok());
  ASSERT_TRUE(record->name);
  EXPECT_EQ(*record->name, "Orca of the fjord");
  EXPECT_TRUE(record->name->shares_buffer_with(name.as_shared_text()));
  EXPECT_TRUE(record->label.shares_buffer_with(tree->find("label")->as_shared_text()));

  // The text route gives the same record, from a text of its own.
  auto direct = base::json::read_text<SharedNameRecord>(R"({"name": "Orca of the fjord", "label": "L"})");
  ASSERT_TRUE(direct.ok());
  EXPECT_EQ(direct->name, record->name);
  EXPECT_EQ(direct->label, "L");

  // A shared text put into a tree is held, not copied; the tree still writes and compares it.
  const SharedText held("held");
  const JsonValue value(held);
  EXPECT_TRUE(value.as_shared_text().shares_buffer_with(held));
  EXPECT_EQ(value, JsonValue("held"));
  EXPECT_EQ(JsonValue(std::string()).as_string(), "");
}

TEST(SharedText, RecordsRejectANonTextAsText) {
  auto tree = base::json::parse_json_value(R"({"name": 5})");
  ASSERT_TRUE(tree.ok());
  auto from_tree = SharedNameRecord::from_json_value(*tree);
  auto from_text = base::json::read_text<SharedNameRecord>(R"({"name": 5})");
  ASSERT_FALSE(from_tree.ok());
  ASSERT_FALSE(from_text.ok());
  EXPECT_EQ(from_tree.error(), "invalid type: integer `5`, expected a string");
  EXPECT_EQ(from_text.error().rfind(from_tree.error(), 0), 0u) << from_text.error();
}

}  // namespace
