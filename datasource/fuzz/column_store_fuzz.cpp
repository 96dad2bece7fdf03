// Any bytes as a column-store folder: "store.json" and the boats' column files, given as named
// parts (fuzz_members.h). Whatever opens must read every value of every boat's index and
// columns inside the mapped files, and each boat's values must be where its index says.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "datasource/colstore/column_store.h"
#include "base/fuzz/fuzz_members.h"
#include "datasource/tests/temp_folder.h"

namespace fs = std::filesystem;

namespace {

// Only plain names inside the folder are written: the target never writes outside it.
bool plain_name(std::string_view name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos &&
         name.find('\0') == std::string_view::npos && name.size() < 200;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const test_support::TempFolder folder;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(folder.path(), ec)) fs::remove_all(entry.path(), ec);
  for (const auto& [name, body] : fuzzing::split_members(std::string_view(reinterpret_cast<const char*>(data), size))) {
    if (!plain_name(name)) continue;
    std::ofstream out(folder.path() / std::string(name), std::ios::binary | std::ios::trunc);
    out.write(body.data(), static_cast<std::streamsize>(body.size()));
  }
  auto store = datasource::open_column_store(folder.path());
  if (!store.ok()) return 0;
  for (const auto& [key, described] : (*store)->boats()) {
    auto boat = (*store)->boat(key);
    if (!boat || boat->len() != described.rows || boat->index().size() != described.rows) std::abort();
    double sum = 0;
    for (double t : boat->index()) sum += t;
    for (const auto& [name, column] : boat->columns) {
      for (double v : column.slice()) sum += v;
      size_t hint = 0;
      if (boat->len() > 0) (void)boat->value_at_time(name, boat->index()[boat->len() - 1], hint);
      for (size_t row = 0; row < boat->len(); ++row) (void)boat->value(name, row);
    }
    (void)boat->time_span();
    (void)sum;
  }
  return 0;
}
