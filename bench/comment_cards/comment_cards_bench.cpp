// A scrolling list of 500 comment cards with Markdown in a headless window, 1280 × 760: the
// first frame lays every card out; later frames scroll and draw the visible ones from the
// cache. CPU per frame after the first against a tenth of a 60 Hz frame.

#include <benchmark/benchmark.h>
#include <fmt/format.h>
#include <time.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/shared_text.h"
#include "tavio/app/core/app.h"
#include "tavio/app/panes/comments/comment_card.h"
#include "tavio/app/widgets/window_layout.h"
#include "tavio/app/tests/support/app_driver.h"
#include "bench/support/sample_app.h"

namespace tavio {
namespace {

// Each text is made once, as a document holds it: the layout cache knows texts by their buffers.
std::vector<base::SharedText> comment_texts(std::size_t count) {
  const char* const kinds[] = {
      "Tacked **{}** lengths behind, lost the lane.",
      "# Start {}\n\nLine bias to pin, *gusts* from the right.\n\n- crossed at {} s\n- speed 6.1 kn",
      "Check the [polar notes](https://example.com/polars/{}) before the next race; the jib car was two holes "
      "forward and the leech fluttered on every tack.",
      "`mode {}` — ![photo of the mark](/tmp/mark-{}.jpg) rounding was tight.\n\n1. ease\n2. trim\n3. hike",
  };
  std::vector<base::SharedText> texts;
  for (std::size_t i = 0; i < count; ++i) texts.emplace_back(fmt::format(fmt::runtime(kinds[i % 4]), i, i));
  return texts;
}

void BM_ScrollFiveHundredCommentCards(benchmark::State& state) {
  bench_support::SampleApp run("tavio-bench-comment-cards");
  if (!run.start()) return state.SkipWithError("no window");
  App& app = *run.app;
  DocumentWindow& window = app.windows.at(*app.main_window);
  const GuiText text(*app.gpu->fonts);
  const std::vector<base::SharedText> comments = comment_texts(500);
  present::MarkdownCache cache;

  double first_frame_ms = 0;
  double cpu_after_first = 0;
  double worst_ms = 0;
  std::uint64_t frames = 0;
  float scroll = 0;
  for (auto _ : state) {
    const double start = bench_support::thread_cpu_seconds();
    if (!window.gui->begin_frame().ok()) return state.SkipWithError("no GUI pass");
    begin_fixed_panel("comments", gui_work_area(), ImVec2(4, 4));
    // A scroll bar that is always there keeps the cards' width, so they are laid out once.
    ImGui::BeginChild("comment-list", ImVec2(0, 0), false, ImGuiWindowFlags_AlwaysVerticalScrollbar);
    if (frames > 0) ImGui::SetScrollY(scroll);
    const float width = std::max(ImGui::GetContentRegionAvail().x - 62.0f - 22.0f, 1.0f);
    for (std::size_t i = 0; i < comments.size(); ++i) {
      const CommentCard card{ImGui::GetID(static_cast<const void*>(&comments[i])), ImGui::GetCursorScreenPos(), width,
                             i % 3 == 0 ? std::optional<std::string>("Blue") : std::nullopt, comments[i]};
      const float height = comment_card_height(text, card, cache);
      if (ImGui::IsRectVisible(ImVec2(width + 62.0f, height + 6.0f))) paint_comment_card(text, card, cache);
      ImGui::Dummy(ImVec2(width + 62.0f, height + 6.0f));
    }
    const float max_scroll = ImGui::GetScrollMaxY();
    ImGui::EndChild();
    ImGui::End();
    window.gui->end_frame();
    cache.end_frame();
    const double spent = bench_support::thread_cpu_seconds() - start;
    if (frames == 0) {
      first_frame_ms = 1000.0 * spent;
    } else {
      cpu_after_first += spent;
      worst_ms = std::max(worst_ms, 1000.0 * spent);
    }
    ++frames;
    scroll += 37.0f;  // a wheel's steady scroll through the list and round again
    if (scroll > max_scroll) scroll = 0;
  }
  state.counters["first_frame_ms"] = first_frame_ms;
  state.counters["cpu_ms_per_frame"] = frames > 1 ? 1000.0 * cpu_after_first / double(frames - 1) : 0.0;
  state.counters["worst_frame_ms"] = worst_ms;
  state.counters["budget_ms"] = 1000.0 / 60.0 / 10.0;
  state.counters["layouts_made"] = static_cast<double>(cache.layouts_made());
}
BENCHMARK(BM_ScrollFiveHundredCommentCards)->Unit(benchmark::kMillisecond)->Iterations(600);

}  // namespace
}  // namespace tavio

BENCHMARK_MAIN();
