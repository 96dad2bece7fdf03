// Reading a 100 MB .tvd2 text: straight into the typed document, and into the JSON body tree.
// Reports the throughput and the memory the result holds; run each filter under
// /usr/bin/time -v for the process's peak.

#include <benchmark/benchmark.h>
#include <malloc.h>

#include "base/json/parse.h"
#include "datasource/document/document.h"
#include "generate_tvd2.h"

namespace {

const std::string& document_text() {
  static const std::string text = bench_support::generate_tvd2(100u << 20);
  return text;
}

template <class Read>
void run(benchmark::State& state, Read read) {
  const std::string& text = document_text();
  size_t held = 0;
  for (auto _ : state) {
    const size_t before = mallinfo2().uordblks;
    auto result = read(text);
    held = mallinfo2().uordblks - before;
    if (!result.ok()) state.SkipWithError(result.error().c_str());
    benchmark::DoNotOptimize(result);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
  state.counters["text_MB"] = static_cast<double>(text.size()) / 1e6;
  state.counters["held_MB"] = static_cast<double>(held) / 1e6;
}

void BM_ParseDocumentJson(benchmark::State& state) {
  run(state, [](const std::string& t) { return datasource::parse_document_json(t); });
}

void BM_ParseBodyTree(benchmark::State& state) {
  run(state, [](const std::string& t) { return base::json::parse_json_value(t); });
}

void BM_BodyTreeThenDocument(benchmark::State& state) {
  run(state, [](const std::string& t) -> base::Result<datasource::Document> {
    auto tree = base::json::parse_json_value(t);
    if (!tree.ok()) return std::move(tree).take_error();
    return datasource::Document::from_json_value(*tree);
  });
}

BENCHMARK(BM_ParseDocumentJson)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ParseBodyTree)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_BodyTreeThenDocument)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
