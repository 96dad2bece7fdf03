/*
 * Tests filter_key_target_panes, which returns, in pane order, the ids of the panes a key acts on.
 * Map zoom takes map panes; fit and rotation take media panes depending on how the first source
 * with the pane's key is projected. The table shows fit keeping media panes whose source is drawn
 * flat. Rotation keeps panes whose source is Flat, Cubemap or DualHemisphere, or that have no
 * source, so a pane with no source takes rotation but not fit.
 */
#include "present/panes/key_targets.h"

#include <gtest/gtest.h>

namespace present {
namespace {

using datasource::ProjectionKind;

// The three flags fill ProjectionSource after the kind in the order second_planes, first_lens,
// second_lens. Left false, a source has no second track and no lens calibration, as the case names
// read them.
KeyTargetSource source(const std::string& key, ProjectionKind kind, bool second_planes = false,
                       bool first_lens = false, bool second_lens = false) {
  return {key, ProjectionSource{kind, second_planes, first_lens, second_lens}};
}

// One media pane over one source: whether the fit and the rotation keys may act on it.
TEST(KeyTargets, FitKeepsPanesDrawnFlatAndRotationPanesWhoseSourceIsNoSphere) {
  struct Case {
    const char* what;
    std::vector<KeyTargetSource> sources;
    bool fit;
    bool rotation;
  };
  const Case cases[] = {
      {"no source: nothing to fit, free to turn", {}, false, true},
      {"flat", {source("g", ProjectionKind::Flat)}, true, true},
      {"a cube map is drawn as it is", {source("g", ProjectionKind::Cubemap)}, true, true},
      {"dual hemisphere likewise", {source("g", ProjectionKind::DualHemisphere)}, true, true},
      {"equirectangular", {source("g", ProjectionKind::Equirectangular)}, false, false},
      {"GoPro EAC before its second track", {source("g", ProjectionKind::GoproEac)}, true, false},
      {"GoPro EAC with both tracks", {source("g", ProjectionKind::GoproEac, true)}, false, false},
      {"fisheye without calibration is drawn flat", {source("g", ProjectionKind::Fisheye)}, true, false},
      {"fisheye with its calibration", {source("g", ProjectionKind::Fisheye, false, true)}, false, false},
      {"a pair without its second track is one fisheye", {source("g", ProjectionKind::FisheyePair, false, true, true)},
       false, false},
      {"a pair without its second lens likewise", {source("g", ProjectionKind::FisheyePair, true, true, false)}, false,
       false},
      {"a pair without a first lens is drawn flat", {source("g", ProjectionKind::FisheyePair, true, false, true)},
       true, false},
      {"the first source with the key decides",
       {source("g", ProjectionKind::Flat), source("g", ProjectionKind::Equirectangular)}, true, true},
      {"other groups' sources do not count", {source("other", ProjectionKind::Flat)}, false, true},
  };
  // One media pane, id 4, showing group g; a key acts on it when the filter's result is non-empty.
  const std::vector<PaneEntry> panes = {{4, PaneContent::media("g")}};
  for (const Case& c : cases) {
    const bool fit = !filter_key_target_panes(panes, KeyTargetKind::Fit, c.sources).empty();
    const bool rotation = !filter_key_target_panes(panes, KeyTargetKind::Rotation, c.sources).empty();
    EXPECT_EQ(fit, c.fit) << c.what;
    EXPECT_EQ(rotation, c.rotation) << c.what;
  }
}

TEST(KeyTargets, PanesKeepTheirOrderAndEachKeyItsKindOfPane) {
  // Ids skip 4. "unplayed" has no source, so it takes rotation but not fit; "sphere" is
  // equirectangular and takes neither; the chart pane takes none of the three keys.
  const std::vector<PaneEntry> panes = {{1, PaneContent(PaneKind::Map)},        {2, PaneContent::media("flat")},
                                        {3, PaneContent(PaneKind::Chart)},      {5, PaneContent::media("sphere")},
                                        {6, PaneContent::media("unplayed")},   {7, PaneContent(PaneKind::Map)},
                                        {8, PaneContent::media("flat")}};
  const std::vector<KeyTargetSource> sources = {source("sphere", ProjectionKind::Equirectangular),
                                                source("flat", ProjectionKind::Flat)};
  EXPECT_EQ(filter_key_target_panes(panes, KeyTargetKind::MapZoom, sources), (std::vector<std::uint64_t>{1, 7}));
  EXPECT_EQ(filter_key_target_panes(panes, KeyTargetKind::Fit, sources), (std::vector<std::uint64_t>{2, 8}));
  EXPECT_EQ(filter_key_target_panes(panes, KeyTargetKind::Rotation, sources), (std::vector<std::uint64_t>{2, 6, 8}));
  // An empty pane list gives an empty result even when sources are given.
  EXPECT_TRUE(filter_key_target_panes({}, KeyTargetKind::Fit, sources).empty());
}

}  // namespace
}  // namespace present
