// The window compositor on a real display (a private X server): a pane's paint callback draws
// its imported frame inside the GUI pass, and export devices draw on their own threads beside
// the window's.

#include <gtest/gtest.h>
#include <imgui.h>

#include <thread>

#include "gpu/readback.h"
#include "present/interop/compositor_pipeline.h"
#include "present/interop/export_compositor.h"
#include "present/interop/frame_importer.h"
#include "present/tests/support/compose_support.h"
#include "present/tests/support/compositor_reference.h"
#include "present/tests/support/frame_fixtures.h"
#include "tavio/app/core/compositor.h"
#include "tavio/platform/gui_fonts.h"
#include "tavio/platform/tests/support/xvfb.h"

namespace tavio {
namespace {

using present::testing::compare_bgra;
using present::testing::pixel;
using present::testing::Rgb;
using present::testing::reference_composite;
using present::testing::reference_track;

// Holds an X-server window with its GUI and an offscreen target texture; members are destroyed in
// reverse order, so the target and GUI go before the window, the GL context and the event loop.
struct WindowStage {
  std::unique_ptr<platform::EventLoop> loop;
  std::shared_ptr<platform::WindowGl> gl;
  std::shared_ptr<platform::OsWindow> window;
  std::unique_ptr<platform::GuiWindow> gui;
  std::shared_ptr<gpu::Texture> target;

  // Dereferences the GL context, so it is usable only after open_window has filled the stage.
  gpu::Device& device() { return *gl->device(); }
};

// Brings up a private X server, then the loop, the GL context, the window, the fonts, the GUI and
// the target. Each failure records a non-fatal test failure and returns nullopt, so the caller's
// ASSERT_TRUE(stage) ends the test.
std::optional<WindowStage> open_window(double width, double height) {
  if (platform::testing::start_xvfb().empty()) {
    ADD_FAILURE() << "no X server for window tests";
    return std::nullopt;
  }
  WindowStage stage;
  auto loop = platform::EventLoop::create();
  if (!loop) {
    ADD_FAILURE() << loop.error();
    return std::nullopt;
  }
  stage.loop = std::move(*loop);
  auto gl = platform::WindowGl::create(*stage.loop);
  auto window = platform::OsWindow::create(*stage.loop, {"Compositor", {width, height}, std::nullopt, std::nullopt, true});
  auto files = platform::find_gui_fonts();
  if (!gl || !window || !files) {
    ADD_FAILURE() << "window set-up failed";
    return std::nullopt;
  }
  stage.gl = *gl;
  stage.window = *window;
  auto fonts = platform::GuiFonts::load(*files, {14.0f});
  // A font failure is turned into the GUI's own error result, so the single check below covers
  // both steps.
  auto gui = fonts ? platform::GuiWindow::create(stage.window, stage.gl, *fonts)
                   : base::Result<std::unique_ptr<platform::GuiWindow>>(base::make_error(fonts.error()));
  if (!gui) {
    ADD_FAILURE() << gui.error();
    return std::nullopt;
  }
  stage.gui = std::move(*gui);
  // The target takes the window's reported physical size, not the requested width and height, so
  // the GUI renders into it pixel for pixel.
  const platform::PhysicalSize size = stage.window->inner_size();
  auto target = gpu::Texture::create(stage.device(), {"tavio-offscreen", size.width, size.height,
                                                      gpu::TextureFormat::BGRA8, true});
  if (!target) {
    ADD_FAILURE() << target.error();
    return std::nullopt;
  }
  stage.target = *target;
  return stage;
}

TEST(CompositorTest, APanesCallbackDrawsItsFrameInItsRectangleAndNothingElse) {
  auto stage = open_window(320, 200);
  ASSERT_TRUE(stage);
  gpu::Device& device = stage->device();
  platform::ResourceStore& store = stage->gui->resources();
  // The compositor resources go into the GUI's resource store, where the paint callbacks later
  // look them up by pane number.
  ASSERT_TRUE(install_compositor(device, store).ok());
  auto* compositor = store.get<CompositorResources>();
  ASSERT_NE(compositor, nullptr);
  EXPECT_EQ(compositor->pipeline->label(), "tavio-compositor");
  EXPECT_EQ(compositor->bind_group_layout.label, "tavio-pane");

  // A 400×240 BT.709 test frame, imported at its own size into planes the pane's bind group
  // samples.
  const auto frame = present::testing::make_video_frame(400, 240, present::testing::bt709_video(),
                                                        present::testing::smooth_pattern(3));
  auto importer = present::make_frame_importer(stage->gl->device());
  auto planes = importer->import(*frame, 400, 240);
  ASSERT_TRUE(planes.ok()) << planes.error();
  // Each pane entry gets its own uniform buffer of the pane-uniform size.
  auto uniform_buffer = [&] {
    auto buffer = gpu::Buffer::create_uniform(device, "tavio-leaf-uniform", present::kPaneUniformSize);
    EXPECT_TRUE(buffer.ok());
    return *buffer;
  };
  // Pane 7 has a frame; pane 8 has an entry without a bind group; pane 9 has no entry.
  PaneGpu& framed = compositor->panes[7];
  framed.uniform = uniform_buffer();
  // The pane's own planes come first and the compositor's dummy planes second; the sampler and
  // uniform complete the group.
  framed.bind_group = present::create_pane_bind_group(device, compositor->bind_group_layout,
                                                      present::make_plane_views(*planes),
                                                      present::make_plane_views(compositor->dummy),
                                                      compositor->sampler, framed.uniform);
  // Pane 8 gets a buffer but no bind group, and pane 9 is never added; their callbacks sit over
  // the green and blue rectangles, which must come out unchanged.
  compositor->panes[8].uniform = uniform_buffer();

  // The pane spans x 40..200 and y 30..120, clear of every rectangle the GUI draws.
  const float x0 = 40, y0 = 30, w = 160, h = 90;
  const present::PaneUniform uniform = present::PaneUniform::fresh(w, h, planes->color_id);
  // Renders two GUI frames into the same target; the readback that follows sees the second.
  const auto draw = [&](bool with_callbacks) {
    for (int frame_index = 0; frame_index < 2; ++frame_index) {
      ASSERT_TRUE(stage->gui->begin_frame().ok());
      ImDrawList* list = ImGui::GetForegroundDrawList();
      // What the GUI draws under the panes and beside them.
      list->AddRectFilled(ImVec2(220, 30), ImVec2(300, 90), IM_COL32(0, 200, 0, 255));
      list->AddRectFilled(ImVec2(220, 110), ImVec2(300, 170), IM_COL32(0, 0, 200, 255));
      list->AddRectFilled(ImVec2(20, 140), ImVec2(180, 180), IM_COL32(200, 0, 0, 255));
      // Without callbacks the pass gives the baseline that every pixel outside pane 7 is compared
      // with.
      if (with_callbacks) {
        stage->gui->add_paint_callback(list, ImVec2(x0, y0), ImVec2(x0 + w, y0 + h),
                                       std::make_shared<CompositorCallback>(uniform, 7));
        stage->gui->add_paint_callback(list, ImVec2(220, 30), ImVec2(300, 90),
                                       std::make_shared<CompositorCallback>(uniform, 8));
        stage->gui->add_paint_callback(list, ImVec2(220, 110), ImVec2(300, 170),
                                       std::make_shared<CompositorCallback>(uniform, 9));
      }
      // Drawn after the callbacks, with the GUI renderer's own state.
      list->AddRectFilled(ImVec2(10, 185), ImVec2(310, 195), IM_COL32(255, 255, 0, 255));
      stage->gui->end_frame();
      // Each frame clears the target to dark grey before the GUI draws.
      ASSERT_TRUE(stage->gui->render(stage->target.get(), {0.1f, 0.1f, 0.1f, 1}).ok());
    }
  };
  draw(false);
  // The baseline must be read before the second draw overwrites the same target.
  auto plain = gpu::read_pixels(device, *stage->target);
  draw(true);
  auto composed = gpu::read_pixels(device, *stage->target);
  ASSERT_TRUE(plain.ok() && composed.ok());
  const std::uint32_t width = stage->target->width();

  // The picture fills the pane's rectangle as the reference draws it.
  const auto reference = reference_composite(uniform, reference_track(*frame, 400, 240), nullptr, std::uint32_t(w),
                                             std::uint32_t(h));
  // The w×h reference is compared with the composed image at offset (40, 30), with rows of the
  // target's width.
  present::testing::expect_matches_reference(compare_bgra(reference, *composed, width, std::uint32_t(x0),
                                                          std::uint32_t(y0)),
                                             "pane 7");
  // Everything else is what the GUI drew without the callbacks.
  std::size_t changed = 0;
  // Counts every pixel outside pane 7 that differs from the baseline; one stray write by any
  // callback makes the count non-zero.
  for (std::uint32_t y = 0; y < stage->target->height(); ++y) {
    for (std::uint32_t x = 0; x < width; ++x) {
      const bool in_pane = x >= x0 && x < x0 + w && y >= y0 && y < y0 + h;
      if (!in_pane && pixel(*plain, width, x, y) != pixel(*composed, width, x, y)) ++changed;
    }
  }
  EXPECT_EQ(changed, 0u);
  // (260, 60) lies under pane 8's callback and (260, 140) under pane 9's; both keep the GUI's
  // colours.
  EXPECT_EQ(pixel(*composed, width, 260, 60), (Rgb{0, 200, 0}));
  EXPECT_EQ(pixel(*composed, width, 260, 140), (Rgb{0, 0, 200}));
  // The yellow bar is drawn after the callbacks, so its colour shows the GUI renderer's state was
  // restored.
  EXPECT_EQ(pixel(*composed, width, 100, 190), (Rgb{255, 255, 0}));
  // The prepare step wrote the pane's uniform; the entry without a bind group still has a buffer.
  EXPECT_TRUE(compositor->panes.at(8).uniform);
}

TEST(CompositorTest, TwoExportDevicesOnTheirOwnThreadsBesideAWindowDevice) {
  auto stage = open_window(160, 100);
  ASSERT_TRUE(stage);
  // The window device gets its compositor while each export thread builds its own.
  ASSERT_TRUE(install_compositor(stage->device(), stage->gui->resources()).ok());
  const auto frame = present::testing::make_video_frame(320, 180, present::testing::bt2020_hlg(),
                                                        present::testing::smooth_pattern(5));
  const auto still = present::testing::make_still_frame(300, 200, true, present::testing::smooth_pattern(6));
  // Job 0 composes the HLG video and job 1 the still; each thread writes only its own slot of the
  // results and errors, which are read only after the join.
  const engine::FrameStorage* sources[2] = {frame.get(), still.get()};
  present::testing::Comparison results[2];
  std::string errors[2];
  std::vector<std::thread> jobs;
  for (int job = 0; job < 2; ++job) {
    // The job index is captured by value so each thread keeps its own; everything else is shared
    // by reference.
    jobs.emplace_back([&, job] {
      // Each thread creates its own export GPU, with a compositor and importer separate from the
      // window's.
      auto gpu = present::create_export_gpu();
      if (!gpu) {
        errors[job] = gpu.error();
        return;
      }
      // Three rounds per thread; the results slot keeps the last round's comparison.
      for (int round = 0; round < 3; ++round) {
        auto planes = gpu->compositor.importer->import(*sources[job], 100000, 100000);
        if (!planes) {
          errors[job] = planes.error();
          return;
        }
        const auto pane = present::PaneUniform::fresh(200, 120, planes->color_id);
        const auto pixels = present::testing::compose(gpu->compositor, *planes, nullptr, pane, 200, 120);
        // The video reference takes the frame's 320×180 size; the still's takes no size.
        const auto track = job == 0 ? reference_track(*frame, 320, 180) : reference_track(*still);
        results[job] = compare_bgra(reference_composite(pane, track, nullptr, 200, 120), pixels, 200);
      }
    });
  }
  // Meanwhile the window draws its GUI through its own context.
  for (int i = 0; i < 5; ++i) {
    ASSERT_TRUE(stage->gui->begin_frame().ok());
    ImGui::GetForegroundDrawList()->AddRectFilled(ImVec2(10, 10), ImVec2(60, 60), IM_COL32(255, 0, 0, 255));
    stage->gui->end_frame();
    ASSERT_TRUE(stage->gui->render(stage->target.get(), {0, 0, 0, 1}).ok());
  }
  // Joining first makes the threads' writes to errors and results visible here.
  for (auto& job : jobs) job.join();
  for (int job = 0; job < 2; ++job) {
    // A job that failed leaves its comparison unset, so its error is checked before its result.
    ASSERT_TRUE(errors[job].empty()) << errors[job];
    present::testing::expect_matches_reference(results[job], job == 0 ? "HLG video" : "photo");
  }
  auto pixels = gpu::read_pixels(stage->device(), *stage->target);
  ASSERT_TRUE(pixels.ok());
  // (30, 30) lies in the red square, so the window's target kept its own drawing beside the export
  // work.
  EXPECT_EQ(pixel(*pixels, stage->target->width(), 30, 30), (Rgb{255, 0, 0}));
}

}  // namespace
}  // namespace tavio
