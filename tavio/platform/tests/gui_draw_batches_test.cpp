/*
 * Checks that GuiDrawBatches::regroup joins all of a pass's draw lists into one list, and merges
 * commands wherever the scissor would cut away nothing. It also checks that commands are kept
 * separate, with their clip and their order, where merging would change the picture, and that a
 * pass is returned untouched when the join cannot index it. The Lists helper builds the toolkit's
 * draw data by hand: add makes a list, rect appends four vertices, six indices and one command,
 * and finish fills an ImDrawData that points at the lists. It must be called after the last rect.
 * The pixel test renders a real toolkit pass both with and without regrouping and compares the two
 * captures.
 */
#include "tavio/platform/gui_draw_batches.h"

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_impl_opengl3.h>

#include <memory>
#include <vector>

#include "gpu/readback.h"
#include "gpu/render_pass.h"
#include "tavio/platform/gui_window.h"
#include "tavio/platform/tests/support/xvfb.h"

namespace tavio::platform {
namespace {

// Draw data of hand-made lists on a 100 × 80 target.
struct Lists {
  // Each list is held through unique_ptr, so growing the vector never moves a list and the
  // references add returns stay valid.
  std::vector<std::unique_ptr<ImDrawList>> lists;
  // The raw pointer array that data.CmdLists points into. It must live as long as data is used,
  // and finish rebuilds it.
  std::vector<ImDrawList*> addresses;
  ImDrawData data;

  ImDrawList& add() {
    // The lists get no shared data. The tests fill their vertex, index and command buffers
    // directly instead of calling the toolkit's drawing functions.
    lists.push_back(std::make_unique<ImDrawList>(nullptr));
    return *lists.back();
  }

  // A rectangle as two triangles, drawn by its own command under `clip`.
  static void rect(ImDrawList& list, ImVec2 min, ImVec2 max, ImVec4 clip, ImTextureID texture = nullptr) {
    // The index of this rect's first corner within its own list. For example, the second rect of a
    // list starts at vertex 4, so its indices are 4, 5, 6, 4, 6, 7.
    const auto first = static_cast<ImDrawIdx>(list.VtxBuffer.Size);
    // The corners go top-left, top-right, bottom-right, bottom-left, so index triples 0,1,2 and
    // 0,2,3 cover the rectangle as two triangles.
    for (const ImVec2 corner : {min, ImVec2(max.x, min.y), max, ImVec2(min.x, max.y)}) {
      list.VtxBuffer.push_back(ImDrawVert{corner, ImVec2(0, 0), IM_COL32_WHITE});
    }
    ImDrawCmd command;
    command.ClipRect = clip;
    command.TextureId = texture;
    // The command's indices start where the index buffer ends now. VtxOffset is left as
    // constructed, so the indices are counted from the start of the list's vertices.
    command.IdxOffset = static_cast<unsigned>(list.IdxBuffer.Size);
    command.ElemCount = 6;
    for (const int i : {0, 1, 2, 0, 2, 3}) list.IdxBuffer.push_back(static_cast<ImDrawIdx>(first + i));
    list.CmdBuffer.push_back(command);
  }

  ImDrawData* finish() {
    // Both arrays are reset before summing, so finish can be called again after more rects without
    // counting any list twice.
    addresses.clear();
    data.Clear();
    for (auto& list : lists) {
      addresses.push_back(list.get());
      data.TotalVtxCount += list->VtxBuffer.Size;
      data.TotalIdxCount += list->IdxBuffer.Size;
    }
    data.Valid = true;
    data.CmdLists = addresses.data();
    data.CmdListsCount = static_cast<int>(addresses.size());
    // A 100 × 80 display at scale 1 matches the tests' full-target clip (0, 0, 100, 80).
    data.DisplaySize = ImVec2(100, 80);
    data.FramebufferScale = ImVec2(1, 1);
    return &data;
  }
};

// Compared exactly: regroup is expected to carry clip rectangles over unchanged, not to recompute
// them.
bool same_clip(const ImVec4& a, const ImVec4& b) { return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w; }

// Does nothing. Only its address is checked to reach the regrouped pass.
void no_op_callback(const ImDrawList*, const ImDrawCmd*) {}

// Every rect lies inside its clip, so the scissor would remove nothing. All three commands, across
// two lists, become one: 3 × 6 = 18 indices over 3 × 4 = 12 vertices, under the first command's
// clip.
TEST(GuiDrawBatches, CommandsTheScissorLeavesWholeShareOneCallAcrossLists) {
  Lists lists;
  ImDrawList& first = lists.add();
  Lists::rect(first, ImVec2(0, 0), ImVec2(100, 80), ImVec4(0, 0, 100, 80));  // a window's background
  Lists::rect(first, ImVec2(10, 10), ImVec2(30, 20), ImVec4(5, 5, 50, 50));  // inside its clip
  ImDrawList& second = lists.add();
  Lists::rect(second, ImVec2(60, 10), ImVec2(90, 30), ImVec4(55, 5, 95, 70));
  ImDrawData* data = lists.finish();

  GuiDrawBatches batches;
  ImDrawData* regrouped = batches.regroup(data);
  // A regrouped pass comes back as new draw data, not as the input altered in place.
  ASSERT_NE(regrouped, data);
  ASSERT_EQ(regrouped->CmdListsCount, 1);
  const ImDrawList& joined = *regrouped->CmdLists[0];
  ASSERT_EQ(joined.CmdBuffer.Size, 1);
  EXPECT_TRUE(same_clip(joined.CmdBuffer[0].ClipRect, ImVec4(0, 0, 100, 80)));
  EXPECT_EQ(joined.CmdBuffer[0].ElemCount, 18u);
  EXPECT_EQ(joined.CmdBuffer[0].VtxOffset, 0u);
  ASSERT_EQ(joined.VtxBuffer.Size, 12);
  // The second list's indices now point past the first list's vertices.
  EXPECT_EQ(joined.IdxBuffer[12], 8);
  // Index 14 is the third index of that rect, its corner 2, which is max (90, 30). Reading x
  // through the joined buffers checks the shift end to end.
  EXPECT_EQ(joined.VtxBuffer[joined.IdxBuffer[14]].pos.x, 90.0f);
  EXPECT_EQ(regrouped->TotalIdxCount, 18);
  EXPECT_EQ(regrouped->DisplaySize.x, 100.0f);
}

// The first and third rects use the full-target clip. Only the middle rect's clip varies, and with
// it whether the scissor would cut it.
TEST(GuiDrawBatches, CommandsTheScissorCutsKeepTheirClipAndOrder) {
  struct Case {
    const char* what;
    ImVec2 min, max;
    ImVec4 clip;
    bool kept;
  };
  const std::vector<Case> cases = {
      {"crosses its clip", ImVec2(10, 10), ImVec2(60, 20), ImVec4(5, 5, 50, 50), true},
      {"on its clip's edges", ImVec2(5, 5), ImVec2(50, 50), ImVec4(5, 5, 50, 50), false},
      // The back-end truncates: the box of 2.7 .. 40.2 is [2, 39], which the corner at 40 leaves.
      {"past a fractional clip's truncated box", ImVec2(10, 10), ImVec2(40, 20), ImVec4(2.7f, 5, 40.2f, 50), true},
      {"inside a fractional clip's box", ImVec2(10, 10), ImVec2(39, 20), ImVec4(2.7f, 5, 40.2f, 50), false},
  };
  // In a kept case, the third rect shares the first rect's clip yet stays its own command after
  // the middle one. That keeps the drawing order, with the third drawn over the middle.
  for (const Case& c : cases) {
    // Names the failing case in gtest's output.
    SCOPED_TRACE(c.what);
    Lists lists;
    ImDrawList& list = lists.add();
    Lists::rect(list, ImVec2(0, 0), ImVec2(100, 80), ImVec4(0, 0, 100, 80));
    Lists::rect(list, c.min, c.max, c.clip);
    Lists::rect(list, ImVec2(70, 60), ImVec2(80, 70), ImVec4(0, 0, 100, 80));
    GuiDrawBatches batches;
    const ImDrawList& joined = *batches.regroup(lists.finish())->CmdLists[0];
    if (c.kept) {
      ASSERT_EQ(joined.CmdBuffer.Size, 3);
      EXPECT_TRUE(same_clip(joined.CmdBuffer[1].ClipRect, c.clip));
      // The kept commands still point at their original index ranges, 6 and 12, since no geometry
      // was moved.
      EXPECT_EQ(joined.CmdBuffer[1].IdxOffset, 6u);
      EXPECT_EQ(joined.CmdBuffer[2].IdxOffset, 12u);
    } else {
      // When the middle rect fits its clip, all three merge, just as in the first test.
      ASSERT_EQ(joined.CmdBuffer.Size, 1);
      EXPECT_EQ(joined.CmdBuffer[0].ElemCount, 18u);
    }
  }
}

// A texture change splits commands, a callback stays its own command with its clip, and a command
// whose clip has zero width (x from 40 to 40) is dropped, indices and all.
TEST(GuiDrawBatches, TexturesCallbacksAndEmptyClipsSeparateOrDropCommands) {
  Lists lists;
  ImDrawList& list = lists.add();
  // An arbitrary non-null texture handle. It is only compared, never sampled.
  ImTextureID icons = reinterpret_cast<ImTextureID>(static_cast<intptr_t>(7));
  Lists::rect(list, ImVec2(0, 0), ImVec2(10, 10), ImVec4(0, 0, 100, 80));
  Lists::rect(list, ImVec2(10, 0), ImVec2(20, 10), ImVec4(0, 0, 100, 80), icons);
  Lists::rect(list, ImVec2(20, 0), ImVec2(30, 10), ImVec4(40, 40, 40, 60));  // an empty clip: never drawn
  ImDrawCmd callback;
  callback.ClipRect = ImVec4(1, 2, 3, 4);
  callback.UserCallback = &no_op_callback;
  // The callback command sits at the current end of the index buffer and draws no elements of its
  // own.
  callback.IdxOffset = static_cast<unsigned>(list.IdxBuffer.Size);
  list.CmdBuffer.push_back(callback);
  Lists::rect(list, ImVec2(30, 0), ImVec2(40, 10), ImVec4(0, 0, 100, 80), icons);
  GuiDrawBatches batches;
  const ImDrawList& joined = *batches.regroup(lists.finish())->CmdLists[0];
  // Four commands remain: plain, icons, callback, icons. The callback keeps the two icon rects
  // from merging with each other.
  ASSERT_EQ(joined.CmdBuffer.Size, 4);
  EXPECT_EQ(joined.CmdBuffer[0].TextureId, nullptr);
  EXPECT_EQ(joined.CmdBuffer[1].TextureId, icons);
  EXPECT_EQ(joined.CmdBuffer[2].UserCallback, &no_op_callback);
  EXPECT_TRUE(same_clip(joined.CmdBuffer[2].ClipRect, ImVec4(1, 2, 3, 4)));
  EXPECT_EQ(joined.CmdBuffer[3].TextureId, icons);
  // The last icon rect follows the 12 indices of the two kept rects before it. The dropped rect's
  // 6 indices are gone, so the total is 24 − 6 = 18.
  EXPECT_EQ(joined.CmdBuffer[3].IdxOffset, 12u);
  EXPECT_EQ(joined.IdxBuffer.Size, 18);
}

// 16385 rects × 4 = 65540 vertices, past 65536. A joined list could not address them with 16-bit
// indices, so regroup hands back the input pointer itself.
TEST(GuiDrawBatches, PassesBeyondTheReachOfSmallIndicesAreLeftAsTheyAre) {
  Lists lists;
  ImDrawList& list = lists.add();
  for (int i = 0; i < 16385; ++i) Lists::rect(list, ImVec2(0, 0), ImVec2(1, 1), ImVec4(0, 0, 100, 80));
  ImDrawData* data = lists.finish();
  ASSERT_GT(data->TotalVtxCount, 65536);
  GuiDrawBatches batches;
  EXPECT_EQ(batches.regroup(data), data);
}

// A busy pass of the toolkit (windows, child windows with clipped text, a scrolled table, a
// window partly off the target, rounded frames, short contents that need no clipping): what the window draws with its commands
// regrouped must equal what the toolkit's renderer draws from the pass as it is, pixel for pixel.
TEST(GuiDrawBatchesPixels, RegroupedPassDrawsTheSamePixels) {
  // An empty result from start_xvfb means no X server could be started.
  ASSERT_FALSE(testing::start_xvfb().empty()) << "no X server for window tests";
  auto loop = EventLoop::create();
  ASSERT_TRUE(loop.ok()) << loop.error();
  auto gl = WindowGl::create(**loop);
  ASSERT_TRUE(gl.ok()) << gl.error();
  auto files = find_gui_fonts();
  ASSERT_TRUE(files.ok()) << files.error();
  auto fonts = GuiFonts::load(*files, {14.0f});
  ASSERT_TRUE(fonts.ok()) << fonts.error();
  auto window = OsWindow::create(**loop, {"Batches", {400, 300}, std::nullopt, std::nullopt, true});
  ASSERT_TRUE(window.ok()) << window.error();
  auto gui = GuiWindow::create(*window, *gl, *fonts);
  ASSERT_TRUE(gui.ok()) << gui.error();
  gpu::Device& device = *(*gl)->device();
  const PhysicalSize size = (*window)->inner_size();
  // Two offscreen targets the size of the window: one drawn through the GUI window, one by the
  // toolkit's OpenGL back-end directly.
  auto regrouped_target = gpu::Texture::create(device, {"tavio-regrouped", size.width, size.height, gpu::TextureFormat::BGRA8, true});
  auto plain_target = gpu::Texture::create(device, {"tavio-plain", size.width, size.height, gpu::TextureFormat::BGRA8, true});
  ASSERT_TRUE(regrouped_target.ok() && plain_target.ok());

  int commands = 0;
  // Only the last frame's pixels and command count are compared. Each frame draws the same draw
  // data into both targets.
  for (int frame = 0; frame < 3; ++frame) {
    ASSERT_TRUE((*gui)->begin_frame().ok());
    // Rounded windows and frames make the pass draw many small clipped commands of the kinds
    // regroup has to judge.
    ImGui::GetStyle().WindowRounding = 6;
    ImGui::GetStyle().FrameRounding = 3;
    ImGui::SetNextWindowPos(ImVec2(10, 10));
    ImGui::SetNextWindowSize(ImVec2(220, 180));
    ImGui::Begin("Files");
    ImGui::BeginChild("rows", ImVec2(0, 90), true);
    for (int i = 0; i < 30; ++i) ImGui::Text("row %d with a name far too long for its narrow column", i);
    ImGui::EndChild();
    if (ImGui::BeginTable("table", 3, ImGuiTableFlags_Borders | ImGuiTableFlags_ScrollY, ImVec2(0, 60))) {
      for (int r = 0; r < 10; ++r) {
        ImGui::TableNextRow();
        for (int c = 0; c < 3; ++c) {
          ImGui::TableSetColumnIndex(c);
          ImGui::Text("cell %d:%d overflowing", r, c);
        }
      }
      ImGui::EndTable();
    }
    ImGui::End();
    ImGui::SetNextWindowPos(ImVec2(300, 200));
    ImGui::SetNextWindowSize(ImVec2(200, 150));
    ImGui::Begin("Half outside");
    ImGui::Button("A button wider than the part in view", ImVec2(180, 0));
    ImGui::End();
    ImGui::SetNextWindowPos(ImVec2(10, 200));
    ImGui::SetNextWindowSize(ImVec2(150, 90));
    ImGui::Begin("Tools");
    bool on = true;
    ImGui::Checkbox("Short", &on);
    ImGui::SmallButton("Go");
    ImGui::End();
    ImGui::SetNextWindowPos(ImVec2(150, 120));
    ImGui::SetNextWindowSize(ImVec2(120, 100));
    ImGui::Begin("Over", nullptr, ImGuiWindowFlags_NoTitleBar);
    ImGui::TextWrapped("Text over the others, wrapped in a small window.");
    ImGui::End();
    (*gui)->end_frame();
    // Draws through GuiWindow::render, the path under test, into the first target.
    ASSERT_TRUE((*gui)->render(regrouped_target->get(), {0.1f, 0.1f, 0.1f, 1}).ok());

    // GetDrawData reads the current context, so this GUI's context is made current to get the pass
    // render just drew.
    ImGui::SetCurrentContext((*gui)->context());
    ImDrawData* data = ImGui::GetDrawData();
    // Counts the unregrouped commands of this frame, across every list.
    commands = 0;
    for (int n = 0; n < data->CmdListsCount; ++n) commands += data->CmdLists[n]->CmdBuffer.Size;
    // The pass binds the plain target with the same clear colour for as long as this loop
    // iteration lasts. The back-end then draws the pass exactly as the toolkit made it.
    auto pass = gpu::RenderPass::begin(device, **plain_target, gpu::Color{0.1f, 0.1f, 0.1f, 1});
    ASSERT_TRUE(pass.ok()) << pass.error();
    ImGui_ImplOpenGL3_RenderDrawData(data);
  }
  GuiDrawBatches batches;
  // Regrouping the last pass must leave at least three fewer commands than the toolkit produced.
  // This shows the pixel match below is not down to regroup doing nothing.
  EXPECT_LE(batches.regroup(ImGui::GetDrawData())->CmdLists[0]->CmdBuffer.Size, commands - 3);
  auto regrouped = gpu::read_pixels(device, **regrouped_target);
  auto plain = gpu::read_pixels(device, **plain_target);
  ASSERT_TRUE(regrouped.ok() && plain.ok());
  int differing = 0;
  // Compared byte by byte, every channel of every pixel.
  for (size_t i = 0; i < plain->size(); ++i) differing += (*plain)[i] != (*regrouped)[i] ? 1 : 0;
  EXPECT_EQ(differing, 0);
  int lit = 0;
  // Byte 1 of each BGRA pixel is green. The 0.1 clear gives about 26, so a value over 60 means
  // something was drawn there.
  for (size_t i = 0; i < plain->size(); i += 4) lit += (*plain)[i + 1] > 60 ? 1 : 0;
  EXPECT_GT(lit, 1000);  // the pass drew something
}

}  // namespace
}  // namespace tavio::platform
