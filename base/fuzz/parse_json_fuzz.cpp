// Any bytes: parsing never crashes; whatever parses writes back to a text that parses to the
// same tree; both reading routes agree on a record read from the same bytes.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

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
  auto direct = base::json::read_text<jsontest::Sample>(text);
  if (direct.ok()) {
    auto via = jsontest::via_tree<jsontest::Sample>(text);
    if (!via.ok() || !(*via == *direct)) std::abort();
  }
  return 0;
}
