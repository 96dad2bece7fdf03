// Any bytes: parsing never crashes; whatever parses writes back to a text that parses to the
// same tree; a tree with its dense arrays packed writes, compares and reads records as the plain
// one; both reading routes agree on a record read from the same bytes.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <utility>

#include "base/json/parse.h"
#include "base/json/writer.h"
#include "base/tests/json_test_records.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  auto tree = base::json::parse_json_value(text);
  if (tree.ok()) {
    auto again = base::json::parse_json_value(base::json::to_compact(*tree));
    if (!again.ok() || !(*again == *tree)) std::abort();
    auto pretty = base::json::parse_json_value(base::json::to_pretty(*tree));
    if (!pretty.ok() || !(*pretty == *tree)) std::abort();
  }
  // Every dense array packed, however small, so that short inputs reach the packed paths.
  auto packed = base::json::parse_json_value(text, base::json::JsonPacking::DenseArraysAnySize);
  if (packed.ok() != tree.ok()) std::abort();
  if (tree.ok()) {
    if (base::json::to_compact(*packed) != base::json::to_compact(*tree)) std::abort();
    if (base::json::to_pretty(*packed) != base::json::to_pretty(*tree)) std::abort();
    if (!(*packed == *tree) || !(*tree == *packed)) std::abort();
    auto plain_read = base::json::from_json_value<jsontest::Sample>(*tree);
    auto packed_read = base::json::from_json_value<jsontest::Sample>(*packed);
    if (plain_read.ok() != packed_read.ok()) std::abort();
    if (plain_read.ok() ? !(*plain_read == *packed_read) : plain_read.error() != packed_read.error()) std::abort();
    // Looked into and then changed, it is the plain array.
    if (packed->is_array()) {
      if (!(base::json::JsonValue(std::as_const(*packed).as_array()) == *tree)) std::abort();
      packed->as_array().emplace_back();
      if (packed->is_packed() || packed->as_array().size() != tree->as_array().size() + 1) std::abort();
    }
  }
  auto direct = base::json::read_text<jsontest::Sample>(text);
  if (direct.ok()) {
    auto via = jsontest::via_tree<jsontest::Sample>(text);
    if (!via.ok() || !(*via == *direct)) std::abort();
  }
  return 0;
}
