/*
 * Finds where a run of one group's assets lies on the timeline. It looks up the plan by group
 * index, then folds every video, photo, audio and missing-file entry in that run into a running
 * earliest start and latest end.
 */
#include "present/media/added_extent.h"

#include <algorithm>

#include "present/clamp.h"

namespace present {

std::optional<TimeSpan> added_assets_extent(const std::vector<MediaGroupPlan>& plans, std::size_t group,
                                            std::size_t first, std::size_t count) {
  const auto plan = std::find_if(plans.begin(), plans.end(),
                                 [&](const MediaGroupPlan& p) { return p.group_index == group; });
  if (plan == plans.end()) return std::nullopt;
  std::optional<double> lo, hi;
  const auto take = [&](std::size_t asset, double start, double duration) {
    // Testing `asset < first` before subtracting keeps `asset - first` from wrapping. It also
    // avoids computing `first + count`. With first 3 and count 2, only assets 3 and 4 pass.
    if (asset < first || asset - first >= count || !is_known_time(start)) return;
    lo = lo ? std::min(*lo, start) : start;
    // An entry with an unknown duration counts as ending where it starts.
    const double end = is_known_time(duration) ? start + duration : start;
    if (is_known_time(end)) hi = hi ? std::max(*hi, end) : end;
  };
  for (const MediaSpan& span : plan->spans) take(span.asset_index, span.start, span.duration);
  for (const PlannedAudio& audio : plan->audio) take(audio.asset_index, audio.start, audio.duration);
  for (const UnresolvedAsset& missing : plan->unresolved) take(missing.asset_index, missing.start, missing.duration);
  if (!lo) return std::nullopt;
  return TimeSpan{*lo, *hi};
}

}  // namespace present
