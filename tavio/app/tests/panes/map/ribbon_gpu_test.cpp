// Kept ribbons drawn through the GPU's paint callback against the same ribbons drawn through the
// toolkit: the same pixels within rounding, at their place among the other shapes, and a
// rebuilt mesh replacing the uploaded one.

#include "tavio/app/panes/map/ribbon_gpu.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <utility>
#include <vector>

#include "tavio/app/panes/map/map_drawing.h"
#include "tavio/app/tests/support/pane_area_driver.h"

namespace tavio {
namespace {
namespace ribbon_gpu_test {

using testing::PaneAreaDriver;
using testing::Rgb8;

const present::Rect kArea{0, 0, 400, 300};
const present::Rect kBody{40, 30, 300, 220};
constexpr ImU32 kBodyFill = IM_COL32(0x10, 0x14, 0x1A, 255);
constexpr ImU32 kOutside = IM_COL32(200, 40, 160, 255);
constexpr ImU32 kMarker = IM_COL32(255, 255, 255, 255);

// A wavy path across the body, in the mesh's plane (points around its origin), with widths
// from 1 to 9 points and colours changing along it.
present::KeptRibbon wavy_ribbon(std::uint8_t tint, std::uint64_t serial) {
  std::vector<present::RibbonPoint> points;
  for (int i = 0; i <= 120; ++i) {
    const float x = -110 + 1.9f * static_cast<float>(i);
    const float y = 50 * std::sin(static_cast<float>(i) / 9) - 20 * std::cos(static_cast<float>(i) / 23);
    const float width = 1 + 8 * static_cast<float>(i % 40) / 40;
    points.push_back({x, y, width, static_cast<std::uint8_t>(2 * i), tint, static_cast<std::uint8_t>(255 - 2 * i)});
  }
  present::KeptRibbon kept;
  kept.serial = serial;
  kept.mesh = present::build_track_ribbon(points, 1.0f);
  kept.pieces = present::split_ribbon(kept.mesh, 4000);  // several pieces for the toolkit
  return kept;
}

// Turned by 20°, grown by a quarter, the mesh's origin near the body's middle.
present::RibbonPlacement placement() {
  const double a = 20 * std::numbers::pi / 180;
  return {static_cast<float>(std::cos(a)), static_cast<float>(std::sin(a)), 0.25f, kBody.x + 150, kBody.y + 105};
}

class RibbonGpuTest : public ::testing::Test {
 protected:
  void SetUp() override {
    driver_ = std::make_unique<PaneAreaDriver>("map-ribbon-gpu");
    driver_->set_area(kArea);
  }

  // A pass that fills the body, draws the ribbon (through the GPU or the toolkit), then puts a
  // marker over it and a square beside the body; gives the captured pixels of the whole area.
  std::vector<Rgb8> draw(const present::KeptRibbon& kept, bool on_gpu, std::uint64_t pane = 7,
                         const present::PlayheadSplice* splice = nullptr) {
    bool drawn_on_gpu = false;
    driver_->draw = [&](std::vector<Action>&) {
      ImDrawList& list = *ImGui::GetWindowDrawList();
      list.AddRectFilled(ImVec2(4, 4), ImVec2(30, 30), kOutside);
      list.PushClipRect(ImVec2(kBody.x, kBody.y), ImVec2(kBody.x + kBody.width, kBody.y + kBody.height), true);
      list.AddRectFilled(ImVec2(kBody.x, kBody.y), ImVec2(kBody.x + kBody.width, kBody.y + kBody.height), kBodyFill);
      if (on_gpu) {
        gpu::Device& device = *driver_->app().gpu->gl->device();
        drawn_on_gpu =
            add_kept_ribbon_gpu(device, *driver_->window().gui, list, pane, "B", kBody, kept, placement(), splice);
      } else {
        add_kept_ribbon(list, kept, placement(), splice);
      }
      if (splice) add_ribbon_splice(list, *splice, placement());
      list.AddCircleFilled(ImVec2(kBody.x + 150, kBody.y + 105), 6, kMarker);
      list.PopClipRect();
      list.AddRectFilled(ImVec2(350, 260), ImVec2(390, 290), kOutside);
    };
    driver_->pass();
    driver_->draw.reset();
    EXPECT_EQ(drawn_on_gpu, on_gpu);
    driver_->capture();
    std::vector<Rgb8> pixels;
    for (int y = 0; y < static_cast<int>(kArea.height); ++y) {
      for (int x = 0; x < static_cast<int>(kArea.width); ++x) pixels.push_back(driver_->pixel(x, y));
    }
    return pixels;
  }
  Rgb8 at(const std::vector<Rgb8>& pixels, int x, int y) const {
    return pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(kArea.width) + static_cast<std::size_t>(x)];
  }

  std::unique_ptr<PaneAreaDriver> driver_;
};

int largest_difference(Rgb8 a, Rgb8 b) {
  return std::max({std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)});
}

TEST_F(RibbonGpuTest, TheCallbackDrawsTheToolkitsPixelsAmongTheOtherShapes) {
  const present::KeptRibbon kept = wavy_ribbon(90, 1);
  const std::vector<Rgb8> toolkit = draw(kept, false);
  const std::vector<Rgb8> gpu = draw(kept, true);
  const Rgb8 fill{0x10, 0x14, 0x1A};
  int ribbon_pixels = 0, off = 0, far_off = 0;
  for (int y = 0; y < static_cast<int>(kArea.height); ++y) {
    for (int x = 0; x < static_cast<int>(kArea.width); ++x) {
      const bool in_body = x >= kBody.x && x < kBody.x + kBody.width && y >= kBody.y && y < kBody.y + kBody.height;
      if (in_body && at(toolkit, x, y) != fill) ++ribbon_pixels;
      const int d = largest_difference(at(toolkit, x, y), at(gpu, x, y));
      off += d > 2;
      far_off += d > 24;
    }
  }
  EXPECT_GT(ribbon_pixels, 2000);
  // Rounding of the blend, and a sliver of edge pixels where the vertices' last bits differ.
  EXPECT_LT(off, ribbon_pixels / 100) << off << " of " << ribbon_pixels;
  EXPECT_LT(far_off, 20);
  // The shapes drawn after the ribbon stay on top of it, those before stay under and around it.
  for (const auto* pixels : {&toolkit, &gpu}) {
    EXPECT_EQ(at(*pixels, static_cast<int>(kBody.x) + 150, static_cast<int>(kBody.y) + 105), (Rgb8{255, 255, 255}));
    EXPECT_EQ(at(*pixels, 10, 10), (Rgb8{200, 40, 160}));
    EXPECT_EQ(at(*pixels, 370, 275), (Rgb8{200, 40, 160}));
    EXPECT_EQ(at(*pixels, static_cast<int>(kBody.x) + 2, static_cast<int>(kBody.y) + 2), fill);
    // Nothing of the ribbon outside the body.
    for (int x = 0; x < static_cast<int>(kArea.width); ++x) {
      EXPECT_EQ(at(*pixels, x, static_cast<int>(kBody.y + kBody.height) + 2), (Rgb8{0, 0, 0})) << x;
    }
  }
}

// The stretch from the path's point 30 to its point 31 replaced by two stretches that meet at a
// green vertex 9 points wide, halfway along, joined to the kept runs at both ends.
present::PlayheadSplice green_vertex_splice(const present::KeptRibbon& kept) {
  const std::uint32_t to_run = kept.mesh.point_runs.at(31), from_run = to_run - 1;
  const present::ScreenPoint a = kept.mesh.anchors[from_run], b = kept.mesh.anchors[to_run];
  const std::vector<present::RibbonPoint> three{
      {a.x, a.y, 9, 0, 255, 0}, {(a.x + b.x) / 2, (a.y + b.y) / 2, 9, 0, 255, 0}, {b.x, b.y, 9, 0, 255, 0}};
  const present::RibbonMesh vertex = present::build_track_ribbon(three, 1.0f);
  present::PlayheadSplice splice;
  splice.skip_first = present::ribbon_stretch_index(to_run);
  splice.skip_count = present::kRibbonStretchIndices;
  for (const auto& [mesh, run] : {std::pair{&kept.mesh, from_run}, std::pair{&vertex, 1u}, std::pair{&kept.mesh, to_run}}) {
    splice.mesh.vertices.insert(splice.mesh.vertices.end(), mesh->vertices.begin() + 4 * run,
                                mesh->vertices.begin() + 4 * run + 4);
    splice.mesh.anchors.push_back(mesh->anchors[run]);
  }
  present::add_ribbon_stretch(splice.mesh.indices, 0, 4);
  present::add_ribbon_stretch(splice.mesh.indices, 4, 8);
  return splice;
}

TEST_F(RibbonGpuTest, ASpliceReplacesItsStretchThroughTheGpuAsThroughTheToolkit) {
  const present::KeptRibbon kept = wavy_ribbon(90, 1);
  const present::PlayheadSplice splice = green_vertex_splice(kept);
  const present::ScreenPoint vertex = placement().apply(splice.mesh.anchors[1].x, splice.mesh.anchors[1].y,
                                                        splice.mesh.anchors[1]);
  const int vx = static_cast<int>(std::lround(vertex.x)), vy = static_cast<int>(std::lround(vertex.y));
  const std::vector<Rgb8> plain = draw(kept, false);
  const std::vector<Rgb8> toolkit = draw(kept, false, 7, &splice);
  const std::vector<Rgb8> gpu = draw(kept, true, 7, &splice);
  // The vertex in its own colour on both paths (within the blend toward its neighbours a pixel
  // away): the kept stretch under it is not drawn.
  const Rgb8 green_vertex{0, 255, 0};
  EXPECT_GT(largest_difference(at(plain, vx, vy), green_vertex), 100);
  EXPECT_LT(largest_difference(at(toolkit, vx, vy), green_vertex), 24);
  EXPECT_LT(largest_difference(at(gpu, vx, vy), green_vertex), 24);
  // Only the replaced stretch changed; both paths agree.
  int green = 0, off = 0, changed_far = 0;
  for (int y = 0; y < static_cast<int>(kArea.height); ++y) {
    for (int x = 0; x < static_cast<int>(kArea.width); ++x) {
      green += largest_difference(at(toolkit, x, y), green_vertex) < 24;
      off += largest_difference(at(toolkit, x, y), at(gpu, x, y)) > 2;
      if (largest_difference(at(toolkit, x, y), at(plain, x, y)) > 24 && std::hypot(x - vx, y - vy) > 12) ++changed_far;
    }
  }
  EXPECT_GE(green, 3);
  EXPECT_EQ(changed_far, 0);
  EXPECT_LT(off, 40);
  // Drawn without the splice again, the uploaded mesh draws whole.
  int back = 0;
  const std::vector<Rgb8> whole = draw(kept, true);
  for (std::size_t i = 0; i < whole.size(); ++i) back += largest_difference(whole[i], plain[i]) > 2;
  EXPECT_LT(back, 40);
}

TEST_F(RibbonGpuTest, ARebuiltMeshReplacesTheUploadedOneAndPrunedCopiesGo) {
  const std::vector<Rgb8> first = draw(wavy_ribbon(0, 1), true);
  const present::KeptRibbon rebuilt = wavy_ribbon(255, 2);
  const std::vector<Rgb8> second = draw(rebuilt, true);
  const std::vector<Rgb8> toolkit = draw(rebuilt, false);
  int changed = 0, off = 0;
  for (std::size_t i = 0; i < second.size(); ++i) {
    changed += largest_difference(first[i], second[i]) > 24;
    off += largest_difference(second[i], toolkit[i]) > 2;
  }
  EXPECT_GT(changed, 2000);
  EXPECT_LT(off, changed / 100);
  // A pane's copies go with its kept ribbons; drawing again uploads anew.
  prune_ribbon_gpu(*driver_->window().gui, 7, {});
  prune_ribbon_gpu_panes(*driver_->window().gui, {});
  const std::vector<Rgb8> again = draw(rebuilt, true);
  EXPECT_EQ(again, second);
}

}  // namespace ribbon_gpu_test
}  // namespace
}  // namespace tavio
