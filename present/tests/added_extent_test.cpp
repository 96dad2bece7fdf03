/*
 * Checks added_assets_extent against a two-group plan. Each case names a group, a first asset
 * place and a count, and expects the span covered by the known times of those assets, or none when
 * no asset there has a known time. Spans, planned audio and unresolved assets all count toward the
 * extent.
 */
#include "present/media/added_extent.h"

#include <gtest/gtest.h>

#include <cmath>

#include "present/clamp.h"

namespace present {
namespace {

// Group 1 holds six assets: 0 and 1 were there before, 2..5 are the added ones (a video, an
// audio file, a missing file and a photo of unknown start).
std::vector<MediaGroupPlan> plans() {
  MediaGroupPlan other;
  other.group_index = 0;
  other.spans = {MediaSpan{"/o.mp4", std::nullopt, 10, 5, 0, 2}};
  MediaGroupPlan group;
  group.group_index = 1;
  // Asset 0 spans 100..150 and the unresolved asset 1 spans 900..910, which gives the {100, 910}
  // case below.
  group.spans = {MediaSpan{"/a.mp4", std::nullopt, 100, 50, 1, 0}, MediaSpan{"/b.mp4", std::nullopt, 400, 20, 1, 2},
                 MediaSpan{"/p.jpg", std::nullopt, kUnknownEnd, 0, 1, 5}};
  group.audio = {PlannedAudio{3, 380, kUnknownEnd}};
  group.unresolved = {UnresolvedAsset{"g", "G / m", "m", "/m.mp4", 4, 500, 30, false},
                      UnresolvedAsset{"g", "G / n", "n", "/n.mp4", 1, 900, 10, false}};
  return {other, group};
}

TEST(AddedAssetsExtent, TakesTheKnownTimesOfTheAddedAssetsOnly) {
  struct Case {
    const char* what;
    std::size_t group, first, count;
    std::optional<TimeSpan> extent;
  };
  // For all four added assets: the video covers 400..420, the audio counts only its start at 380,
  // the missing file covers 500..530 and the photo adds nothing, so the extent is 380..530.
  const Case cases[] = {
      {"all four added", 1, 2, 4, TimeSpan{380, 530}},
      {"an audio file of unknown length counts by its start", 1, 3, 1, TimeSpan{380, 380}},
      {"the video alone", 1, 2, 1, TimeSpan{400, 420}},
      {"a photo of unknown start gives nothing", 1, 5, 1, std::nullopt},
      {"the assets asked for, whatever they are", 1, 0, 2, TimeSpan{100, 910}},
      {"nothing added", 1, 2, 0, std::nullopt},
      {"past the group's end", 1, 6, 3, std::nullopt},
      {"another group: only its own asset at those places", 0, 2, 4, TimeSpan{10, 15}},
      {"a group without a plan", 7, 0, 4, std::nullopt},
  };
  // plans() is rebuilt for every case, and the case text is printed when an expectation fails.
  for (const Case& c : cases) EXPECT_EQ(added_assets_extent(plans(), c.group, c.first, c.count), c.extent) << c.what;
}

}  // namespace
}  // namespace present
