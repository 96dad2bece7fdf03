// The undo history's costs on a generated document of 1,000 media files, each against the
// 16.7 ms of a frame at 60 Hz: a nudge of every file's offset (the edit applied and merged
// into the history) and pruning a 10,000-step history should take under a quarter of a frame,
// the undo of a whole group's removal under one frame (restarting the media workers after it
// is not counted).

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "base/json/parse.h"
#include "datasource/document/document.h"
#include "datasource/edit/apply_edit.h"
#include "datasource/edit/offset_builders.h"
#include "datasource/edit/resolve.h"
#include "datasource/edit/structure_builders.h"
#include "datasource/loading/body_queries.h"
#include "datasource/loading/loaded_document.h"
#include "tavio/app/core/undo_history.h"

namespace tavio {
namespace {

constexpr std::size_t kFiles = 1000;
constexpr std::size_t kSteps = 10000;

[[noreturn]] void fail(const char* what, const std::string& why) {
  std::fprintf(stderr, "%s: %s\n", what, why.c_str());
  std::abort();
}

// One media group of 1,000 videos, each with a key, a path, a start time and an offset.
datasource::LoadedDocument generated_document() {
  std::string text = R"({"mediaGroups": [{"key": "MediaGroup_bench", "name": "Bench", "assets": [)";
  for (std::size_t i = 0; i < kFiles; ++i) {
    char asset[512];
    std::snprintf(asset, sizeof asset,
                  R"(%s{"key": "Asset_%zu", "name": "GX%06zu.MP4", "kind": "Video", "path": "/media/GX%06zu.MP4",)"
                  R"( "fileStartTimeComponents": {"year": 2024, "month": 5, "date": 15, "hour": 10, "minute": %zu,)"
                  R"( "second": 0, "millisecond": 0}, "fileTimeZone": "Europe/Oslo", "startOrEnd": "Start",)"
                  R"( "timeOffsetSeconds": 0, "durationSeconds": 60})",
                  i == 0 ? "" : ", ", i, i, i, i % 60);
    text += asset;
  }
  text += "]}]}";
  datasource::LoadedDocument doc;
  auto body = base::json::parse_json_value(text);
  if (!body.ok()) fail("the generated body does not parse", body.error());
  doc.body = std::move(*body);
  auto typed = datasource::Document::from_json_value(doc.body);
  if (!typed.ok()) fail("the generated body is not a document", typed.error());
  doc.document = std::move(*typed);
  return doc;
}

void apply_or_abort(datasource::LoadedDocument& doc, const datasource::DocumentEdit& edit) {
  if (!datasource::apply_document_edit(doc, edit).ok()) std::abort();
}

// A nudge of the whole group, merged into the step before it as quick nudges are.
void NudgeEveryFile(benchmark::State& state) {
  datasource::LoadedDocument doc = generated_document();
  UndoHistory history;
  platform::Instant now{};
  for (auto _ : state) {
    auto entry = datasource::edit_shift_media_offset(*datasource::group_identity(doc, 0),
                                                     datasource::group_asset_offsets(doc, 0), 0.1, std::nullopt);
    if (!entry) std::abort();
    apply_or_abort(doc, entry->redo);
    now += std::chrono::milliseconds(100);
    history.push_coalesced(std::move(*entry), now);
  }
  state.counters["steps"] = static_cast<double>(history.entries.size());
}
BENCHMARK(NudgeEveryFile)->Unit(benchmark::kMillisecond);

// Pruning checks every step below the cursor when all of them still resolve: 10,000 steps,
// each setting one file's offset.
void PruneTenThousandSteps(benchmark::State& state) {
  datasource::LoadedDocument doc = generated_document();
  UndoHistory history;
  for (std::size_t i = 0; i < kSteps; ++i) {
    const std::size_t file = i % kFiles;
    std::vector<datasource::OffsetEntry> offsets = datasource::group_asset_offsets(doc, 0);
    auto entry = datasource::edit_set_media_offset(*datasource::group_identity(doc, 0), {offsets[file]},
                                                   static_cast<double>(i + 1));
    if (!entry) std::abort();
    apply_or_abort(doc, entry->redo);
    history.push(std::move(*entry));
  }
  for (auto _ : state) {
    history.prune_unresolvable(doc);
    benchmark::DoNotOptimize(history.cursor);
  }
  if (history.entries.size() != kSteps) state.SkipWithError("a step was pruned");
}
BENCHMARK(PruneTenThousandSteps)->Unit(benchmark::kMillisecond);

// The undo that puts back a removed group of 1,000 files; the redo between the timings is not
// counted.
void UndoGroupRemoval(benchmark::State& state) {
  datasource::LoadedDocument doc = generated_document();
  UndoHistory history;
  auto entry = datasource::edit_remove_media_group(*datasource::group_identity(doc, 0),
                                                   *datasource::media_group_value(doc, 0));
  if (!entry) std::abort();
  apply_or_abort(doc, entry->redo);
  history.push(std::move(*entry));
  for (auto _ : state) {
    const UndoRedoOutcome undone = step_history(history, doc, false);
    if (undone.kind != UndoRedoOutcome::Kind::Applied) state.SkipWithError("the undo failed");
    state.PauseTiming();
    step_history(history, doc, true);
    state.ResumeTiming();
  }
}
BENCHMARK(UndoGroupRemoval)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tavio

BENCHMARK_MAIN();
