/*
 * Applies a time nudge to plans that are already built. shift_listed moves the known starts of the
 * listed assets, then the lists kept in start order are sorted again.
 */
#include "present/media/shifted_plans.h"

#include <algorithm>
#include <compare>

#include "present/clamp.h"

namespace present {
namespace {

template <class T>
void shift_listed(std::vector<T>& list, const std::vector<std::size_t>& assets, double seconds) {
  for (T& item : list) {
    // Entries with an unknown start are left alone, so they keep their unknown mark.
    if (!is_known_time(item.start)) continue;
    if (std::find(assets.begin(), assets.end(), item.asset_index) != assets.end()) item.start += seconds;
  }
}

template <class T>
void sort_shifted_by_start(std::vector<T>& list) {
  // strong_order is a total order on doubles, NaN included, so the comparison stays valid for any
  // start.
  std::stable_sort(list.begin(), list.end(),
                   [](const T& a, const T& b) { return std::strong_order(a.start, b.start) < 0; });
}

}  // namespace

void shift_plan_assets(MediaGroupPlan& plan, const std::vector<std::size_t>& assets, double seconds) {
  shift_listed(plan.spans, assets, seconds);
  shift_listed(plan.unresolved, assets, seconds);
  // The sound files stay in document order, as the plan lists them.
  shift_listed(plan.audio, assets, seconds);
  sort_shifted_by_start(plan.spans);
  sort_shifted_by_start(plan.unresolved);
}

void shift_audio_files(AudioGroupPlan& group, const std::vector<std::size_t>& assets, double seconds) {
  shift_listed(group.files, assets, seconds);
  sort_shifted_by_start(group.files);
}

}  // namespace present
