// Parse throughput of a number-heavy document (rows of floats with nulls, like inline logs)
// against nlohmann-json's ordered_json, and the memory the parsed tree holds.

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <nlohmann/json.hpp>
#include <random>
#include <string>

#include "base/json/number_text.h"
#include "base/json/parse.h"

namespace {

// About `bytes` of JSON: {"logFiles":[{"key":..,"columns":[..],"index":[..],"values":[[..],..]}]}
std::string make_document(size_t bytes) {
  // Fixed seed, so every run parses the same document.
  std::mt19937 rng(1);
  std::normal_distribution<float> noise(0.0f, 1.0f);
  const int columns = 24;
  std::string out = R"({"version":2,"boats":[{"key":"b1","logFiles":[{"key":"log","columns":[)";
  // Column names ch0 to ch23, with a comma before all but the first.
  for (int c = 0; c < columns; ++c) out += (c ? ",\"ch" : "\"ch") + std::to_string(c) + "\"";
  out += R"(],"values":[)";
  double t = 1.7e12;
  bool first = true;
  // Whole rows are added until the text reaches `bytes`, so it overshoots by less than one row.
  while (out.size() < bytes) {
    out += first ? "[" : ",[";
    first = false;
    // Column 0 starts at 1.7e12 and rises by 100 per row; the other 23 are floats near 3.7 × c,
    // about one in 20 of them null.
    base::json::append_f64(out, t);
    t += 100;
    for (int c = 1; c < columns; ++c) {
      out += ',';
      if (rng() % 20 == 0) {
        out += "null";
      } else {
        float v = static_cast<float>(c) * 3.7f + noise(rng);
        base::json::append_f32(out, v);
      }
    }
    out += ']';
  }
  // Closes values, the log object, logFiles, the boat object, boats and the root, in that order.
  out += "]}]}]}";
  return out;
}

const std::string& document() {
  // 100u << 20 is 104,857,600 bytes, built once and shared by both benchmarks.
  static const std::string doc = make_document(100u << 20);
  return doc;
}

void BM_ParseTree(benchmark::State& state) {
  const std::string& doc = document();
  size_t held = 0;
  for (auto _ : state) {
    // Allocator bytes in use before and after, read while v is alive, so the difference is what
    // the parsed tree holds.
    size_t before = mallinfo2().uordblks;
    auto v = base::json::parse_json_value(doc);
    held = mallinfo2().uordblks - before;
    if (!v.ok()) state.SkipWithError(v.error().c_str());
    benchmark::DoNotOptimize(v);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * doc.size()));
  // For example, a tree of 314,572,800 bytes over 104,857,600 bytes of text gives 3.0.
  state.counters["tree_bytes_per_text_byte"] = static_cast<double>(held) / static_cast<double>(doc.size());
}

void BM_ParseNlohmannOrdered(benchmark::State& state) {
  const std::string& doc = document();
  size_t held = 0;
  for (auto _ : state) {
    size_t before = mallinfo2().uordblks;
    auto v = nlohmann::ordered_json::parse(doc);
    held = mallinfo2().uordblks - before;
    benchmark::DoNotOptimize(v);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * doc.size()));
  state.counters["tree_bytes_per_text_byte"] = static_cast<double>(held) / static_cast<double>(doc.size());
}

BENCHMARK(BM_ParseTree)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ParseNlohmannOrdered)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
