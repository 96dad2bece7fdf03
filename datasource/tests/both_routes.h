#pragma once
// Reads a record from a JSON text along both routes: straight from the text, and through the
// parsed tree. The two must agree except where the routes are allowed to differ (positions,
// repeated members, overlong arrays).

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "base/json/parse.h"
#include "base/json/record.h"

namespace test_support {

template <class T>
base::Result<T> text_route(std::string_view text) {
  return base::json::read_text<T>(text);
}

template <class T>
base::Result<T> tree_route(std::string_view text) {
  auto tree = base::json::parse_json_value(text);
  if (!tree.ok()) return std::move(tree).take_error();
  return T::from_json_value(*tree);
}

// The message without its " at line L column C" ending.
inline std::string without_position(const std::string& message) {
  const size_t at = message.rfind(" at line ");
  if (at == std::string::npos) return message;
  const std::string tail = message.substr(at + 9);
  const size_t column = tail.find(" column ");
  if (column == std::string::npos || column == 0 || column + 8 >= tail.size()) return message;
  const auto digits = [](std::string_view s) {
    return s.find_first_not_of("0123456789") == std::string_view::npos;
  };
  if (!digits(std::string_view(tail).substr(0, column)) || !digits(std::string_view(tail).substr(column + 8))) {
    return message;
  }
  return message.substr(0, at);
}

// Both routes read the text; the records are equal. Returns the record.
template <class T>
T read_both(std::string_view text) {
  auto a = text_route<T>(text);
  auto b = tree_route<T>(text);
  EXPECT_TRUE(a.ok()) << text << "\n  text route: " << (a.ok() ? "" : a.error());
  EXPECT_TRUE(b.ok()) << text << "\n  tree route: " << (b.ok() ? "" : b.error());
  if (!a.ok() || !b.ok()) return T{};
  EXPECT_TRUE(*a == *b) << text;
  return *a;
}

// Both routes fail with `message`: the text route with a position after it, the tree route
// without one.
template <class T>
void fail_both(std::string_view text, const std::string& message) {
  auto a = text_route<T>(text);
  auto b = tree_route<T>(text);
  ASSERT_FALSE(a.ok()) << text;
  ASSERT_FALSE(b.ok()) << text;
  EXPECT_EQ(without_position(a.error()), message) << text;
  EXPECT_NE(a.error(), message) << "text route without position: " << text;
  EXPECT_EQ(b.error(), message) << text;
}

}  // namespace test_support
