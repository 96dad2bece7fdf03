/*
 * Tests GuiWindow, GuiFonts and the vector icons by drawing real frames and reading the pixels
 * back. The frames are drawn under a private X server (Stage) or with no display at all
 * (HeadlessGui). Each chain is built in the same order: event loop, GL device, fonts, OS window,
 * then a GuiWindow over them. Each frame then runs begin_frame, toolkit calls, end_frame and
 * render into a BGRA offscreen texture. Captures are judged by counting pixels of a colour class
 * inside rectangles. Other tests check font lookup by size, which repaint delay end_frame asks
 * for, that a second thread's device can run alongside, and that offscreen frames keep heap use
 * bounded.
 */
#include <gtest/gtest.h>
#include <imgui.h>

#include <malloc.h>

#include <array>
#include <thread>
#include <vector>

#include "gpu/readback.h"
#include "tavio/platform/gui_window.h"
#include "tavio/platform/tests/support/xvfb.h"
#include "tavio/platform/vector_icons.h"

namespace tavio::platform {
namespace {

// Channels as ints, so the colour tests compare without unsigned-byte surprises.
struct Rgb {
  int r, g, b;
};

// Pixels of a BGRA capture inside [x0, x1) × [y0, y1) (rows from the top) that pass `test`.
template <class Test>
int count_pixels(const std::vector<uint8_t>& bgra, uint32_t width, int x0, int y0, int x1, int y1, Test test) {
  // The caller keeps the rectangle inside the capture; nothing is clamped. Pixel (x, y) starts at
  // byte (y × width + x) × 4. For example, (15, 15) at width 320 starts at 19260.
  int count = 0;
  for (int y = y0; y < y1; ++y) {
    for (int x = x0; x < x1; ++x) {
      const size_t at = (static_cast<size_t>(y) * width + static_cast<size_t>(x)) * 4;
      // The capture is BGRA, so red is byte +2 and blue is byte +0.
      if (test(Rgb{bgra[at + 2], bgra[at + 1], bgra[at]})) ++count;
    }
  }
  return count;
}

// Loose thresholds count antialiased text pixels but exclude mixed colours.
bool reddish(Rgb p) { return p.r > 120 && p.g < 60 && p.b < 60; }
bool greenish(Rgb p) { return p.g > 120 && p.r < 60 && p.b < 60; }
// Stricter, because the paint callback's quad is pure blue with no blending.
bool bluish(Rgb p) { return p.b > 200 && p.r < 30 && p.g < 30; }
bool whitish(Rgb p) { return p.r > 120 && p.g > 120 && p.b > 120; }

// Everything one test needs for drawing windows under a private X server.
struct Stage {
  std::unique_ptr<EventLoop> loop;
  std::shared_ptr<WindowGl> gl;
  std::shared_ptr<GuiFonts> fonts;

  // Each failure is reported through ADD_FAILURE and returns nullopt, so the tests only ASSERT on
  // the result. Faces are loaded at 14 and 28, which the text tests ask for.
  static std::optional<Stage> open() {
    if (testing::start_xvfb().empty()) {
      ADD_FAILURE() << "no X server for window tests";
      return std::nullopt;
    }
    Stage stage;
    auto loop = EventLoop::create();
    if (!loop) {
      ADD_FAILURE() << loop.error();
      return std::nullopt;
    }
    // The loop is stored before WindowGl::create, which is handed the stored loop.
    stage.loop = std::move(*loop);
    auto gl = WindowGl::create(*stage.loop);
    if (!gl) {
      ADD_FAILURE() << gl.error();
      return std::nullopt;
    }
    stage.gl = *gl;
    auto files = find_gui_fonts();
    if (!files) {
      ADD_FAILURE() << files.error();
      return std::nullopt;
    }
    auto fonts = GuiFonts::load(*files, {14.0f, 28.0f});
    if (!fonts) {
      ADD_FAILURE() << fonts.error();
      return std::nullopt;
    }
    stage.fonts = *fonts;
    return stage;
  }

  // Returns null after recording the failure, so callers can ASSERT on it.
  std::shared_ptr<OsWindow> window(const char* title, double w = 320, double h = 200) {
    auto window = OsWindow::create(*loop, {title, {w, h}, std::nullopt, std::nullopt, true});
    EXPECT_TRUE(window.ok()) << window.error();
    return window.ok() ? *window : nullptr;
  }

  std::unique_ptr<GuiWindow> gui_for(const std::shared_ptr<OsWindow>& window) {
    auto gui = GuiWindow::create(window, gl, fonts);
    EXPECT_TRUE(gui.ok()) << gui.error();
    return gui.ok() ? std::move(*gui) : nullptr;
  }

  // A BGRA8 texture of the window's inner size, for render to draw into and read_pixels to read
  // back.
  std::shared_ptr<gpu::Texture> target_for(const OsWindow& window) {
    const PhysicalSize size = window.inner_size();
    auto texture = gpu::Texture::create(*gl->device(), {"tavio-offscreen", size.width, size.height,
                                                        gpu::TextureFormat::BGRA8, true});
    EXPECT_TRUE(texture.ok()) << texture.error();
    return texture.ok() ? *texture : nullptr;
  }
};

// Two GuiWindows over one GL device and one font set must each have their own toolkit context.
// Each must draw only its own text into its own target.
TEST(GuiTest, TwoWindowsDrawTheirOwnTextThroughTheirOwnContexts) {
  auto stage = Stage::open();
  ASSERT_TRUE(stage);
  std::array<std::shared_ptr<OsWindow>, 2> windows = {stage->window("Alpha"), stage->window("Beta")};
  ASSERT_TRUE(windows[0] && windows[1]);
  std::array<std::unique_ptr<GuiWindow>, 2> guis;
  std::array<std::shared_ptr<gpu::Texture>, 2> targets;
  for (size_t i = 0; i < 2; ++i) {
    guis[i] = stage->gui_for(windows[i]);
    ASSERT_TRUE(guis[i]);
    targets[i] = stage->target_for(*windows[i]);
    ASSERT_TRUE(targets[i]);
  }
  EXPECT_NE(guis[0]->context(), guis[1]->context());
  const std::array<ImU32, 2> colours = {IM_COL32(255, 0, 0, 255), IM_COL32(0, 255, 0, 255)};
  const std::array<const char*, 2> texts = {"Alpha", "Beta"};
  ImFont* large = stage->fonts->font(FontStyle::Proportional, 28);
  ASSERT_NE(large, nullptr);
  // Three frames, interleaving the two GUIs, so that a context wrongly shared between them would
  // show up as the other window's colour.
  for (int frame = 0; frame < 3; ++frame) {
    for (size_t i = 0; i < 2; ++i) {
      ASSERT_TRUE(guis[i]->begin_frame().ok());
      // A widget window per context keeps its own state (position, size) apart.
      ImGui::SetNextWindowPos(ImVec2(10, 120), ImGuiCond_FirstUseEver);
      ImGui::Begin(texts[i]);
      ImGui::Text("frame %d", frame);
      ImGui::End();
      // Foreground text at (20, 20), 28 pixels high, in red for the first window and green for the
      // second.
      ImGui::GetForegroundDrawList()->AddText(large, 28, ImVec2(20, 20), colours[i], texts[i]);
      guis[i]->end_frame();
      // Each frame is drawn twice: with a null target alongside the window's present, then into
      // the offscreen target that is read back.
      ASSERT_TRUE(guis[i]->render(nullptr, {0, 0, 0, 1}).ok());
      windows[i]->present();
      ASSERT_TRUE(guis[i]->render(targets[i].get(), {0, 0, 0, 1}).ok());
    }
  }
  for (size_t i = 0; i < 2; ++i) {
    SCOPED_TRACE(texts[i]);
    auto pixels = gpu::read_pixels(*stage->gl->device(), *targets[i]);
    ASSERT_TRUE(pixels.ok()) << pixels.error();
    const uint32_t w = targets[i]->width();
    auto own = i == 0 ? reddish : greenish;
    auto other = i == 0 ? greenish : reddish;
    // The text's own colour fills part of its line near the top; none of it anywhere else.
    EXPECT_GT(count_pixels(*pixels, w, 15, 15, 200, 60, own), 150);
    EXPECT_EQ(count_pixels(*pixels, w, 0, 60, 320, 200, own), 0);
    // Neither capture may hold the other window's colour anywhere.
    EXPECT_EQ(count_pixels(*pixels, w, 0, 0, 320, 200, other), 0);
  }
}

// A paint callback that logs its calls and paints a pipeline, taken from the GUI's resource store,
// over its viewport.
class SolidQuad final : public PaintCallback {
 public:
  // The resource type looked up by type in ResourceStore. The test inserts it before the first
  // frame.
  struct Gpu {
    std::shared_ptr<gpu::Pipeline> pipeline;
  };
  explicit SolidQuad(std::vector<std::string>* log) : log_(log) {}
  void prepare(gpu::Device&, ResourceStore& resources) override {
    // The log shows whether the resource was already there when prepare ran.
    log_->push_back(resources.get<Gpu>() != nullptr ? "prepare" : "prepare without resources");
  }
  void paint(gpu::RenderPass& pass, const PaintInfo& info, ResourceStore& resources) override {
    // The logged viewport origin shows where render placed the callback's rectangle.
    log_->push_back("paint " + std::to_string(static_cast<int>(info.viewport_x)) + "," +
                    std::to_string(static_cast<int>(info.viewport_y)));
    // Relies on Gpu having been inserted. Without it, get would give nothing to take the pipeline
    // from.
    pass.set_pipeline(*resources.get<Gpu>()->pipeline);
    EXPECT_TRUE(pass.draw(4).ok());
  }

 private:
  std::vector<std::string>* log_;
};

TEST(GuiTest, PaintCallbacksDrawInTheirRectangleAndLeaveTheGuiIntact) {
  auto stage = Stage::open();
  ASSERT_TRUE(stage);
  auto window = stage->window("Paint", 320, 200);
  ASSERT_TRUE(window);
  auto gui = stage->gui_for(window);
  ASSERT_TRUE(gui);
  // The bits of gl_VertexID turn vertices 0..3 into the corners (0,0), (1,0), (0,1), (1,1),
  // stretched to −1..1, so the four vertices span the whole viewport. Only the callback's
  // rectangle and clip decide which pixels turn blue.
  const std::string vertex = R"(#version 330 core
void main() {
  vec2 corner = vec2(float(gl_VertexID & 1), float((gl_VertexID >> 1) & 1));
  gl_Position = vec4(corner * 2.0 - 1.0, 0.0, 1.0);
}
)";
  const std::string fragment = "#version 330 core\nout vec4 c;\nvoid main() { c = vec4(0.0, 0.0, 1.0, 1.0); }\n";
  auto pipeline = gpu::Pipeline::create(*stage->gl->device(), {"tavio-compositor", vertex, fragment, {}, {}});
  ASSERT_TRUE(pipeline.ok()) << pipeline.error();
  gui->resources().insert(SolidQuad::Gpu{*pipeline});
  auto target = stage->target_for(*window);
  ASSERT_TRUE(target);
  std::vector<std::string> log;
  auto quad = std::make_shared<SolidQuad>(&log);
  // Two frames, clearing the log each time, so it holds only the last frame's calls.
  for (int frame = 0; frame < 2; ++frame) {
    log.clear();
    ASSERT_TRUE(gui->begin_frame().ok());
    ImDrawList* list = ImGui::GetForegroundDrawList();
    gui->add_paint_callback(list, ImVec2(40, 30), ImVec2(140, 90), quad);
    // Clipped: only the part inside the clip rectangle is painted.
    list->PushClipRect(ImVec2(200, 30), ImVec2(250, 60));
    gui->add_paint_callback(list, ImVec2(180, 20), ImVec2(280, 90), quad);
    list->PopClipRect();
    // Drawn after the callbacks with the GUI renderer's own state.
    list->AddText(stage->fonts->font(FontStyle::Proportional, 28), 28, ImVec2(20, 130), IM_COL32(255, 0, 0, 255),
                  "after");
    gui->end_frame();
    ASSERT_TRUE(gui->render(target.get(), {0, 0, 0, 1}).ok());
  }
  // prepare runs once per callback before any paint. Each paint gets its rectangle's minimum as
  // its viewport origin, even when clipped.
  EXPECT_EQ(log, (std::vector<std::string>{"prepare", "prepare", "paint 40,30", "paint 180,20"}));
  auto pixels = gpu::read_pixels(*stage->gl->device(), *target);
  ASSERT_TRUE(pixels.ok());
  const uint32_t w = target->width();
  // The whole 100 × 60 rectangle, exactly 6000 pixels.
  EXPECT_EQ(count_pixels(*pixels, w, 40, 30, 140, 90, bluish), 100 * 60);
  // Only the clip's 50 × 30 = 1500 pixels of the second rectangle.
  EXPECT_EQ(count_pixels(*pixels, w, 200, 30, 250, 60, bluish), 50 * 30);
  // 6000 + 1500 = 7500 in the whole capture, so no blue spills out.
  EXPECT_EQ(count_pixels(*pixels, w, 0, 0, 320, 200, bluish), 100 * 60 + 50 * 30);
  // The red text drawn after the callbacks still shows, so the GUI's drawing state is in place
  // again after painting.
  EXPECT_GT(count_pixels(*pixels, w, 15, 125, 200, 170, reddish), 100);
}

// When loaded, the bold and oblique faces must be fonts of their own and come from files with
// those names. When loaded with one size list only, the bold lookup falls back to the regular
// face.
TEST(GuiFontsTest, BoldAndObliqueFacesAreTheirOwnAndFallBackWhenNotLoaded) {
  auto files = find_gui_fonts();
  ASSERT_TRUE(files) << files.error();
  EXPECT_NE(files->bold.find("Bold"), std::string::npos) << files->bold;
  EXPECT_NE(files->oblique.find("Oblique"), std::string::npos) << files->oblique;
  auto fonts = GuiFonts::load(*files, FontSizes{{12.0f}, {12.0f}, {12.0f}, {12.0f}});
  ASSERT_TRUE(fonts) << fonts.error();
  ImFont* regular = (*fonts)->font(FontStyle::Proportional, 12);
  ImFont* bold = (*fonts)->font(FontStyle::Bold, 12);
  ImFont* oblique = (*fonts)->font(FontStyle::Oblique, 12);
  ASSERT_TRUE(regular && bold && oblique);
  EXPECT_NE(bold, regular);
  EXPECT_NE(oblique, regular);
  // Bold letters are wider than regular ones.
  EXPECT_GT(bold->FindGlyph(U'W')->AdvanceX, regular->FindGlyph(U'W')->AdvanceX);
  auto plain = GuiFonts::load(*files, {12.0f});
  ASSERT_TRUE(plain) << plain.error();
  EXPECT_EQ((*plain)->font(FontStyle::Bold, 12), (*plain)->font(FontStyle::Proportional, 12));
}

// A size between loaded ones takes the next larger face, and a size past every face takes the
// largest. For example, proportional 15 gives 18, 19 gives 40, and 60 stays at 40. The 40 and 96
// faces come from the later size lists, not the first two.
TEST(GuiFontsTest, SizesBetweenLoadedOnesTakeTheNextLargerAndLargeSizesHoldTheSignsOfValues) {
  auto files = find_gui_fonts();
  ASSERT_TRUE(files) << files.error();
  auto fonts = GuiFonts::load(*files, FontSizes{{14.0f, 18.0f}, {12.0f}, {}, {}, {40.0f}, {96.0f}});
  ASSERT_TRUE(fonts) << fonts.error();
  const auto at = [&](FontStyle style, float size) { return (*fonts)->font(style, size)->FontSize; };
  struct Case {
    FontStyle style;
    float asked;
    float loaded;
  };
  const Case cases[] = {
      {FontStyle::Proportional, 9, 14},  {FontStyle::Proportional, 15, 18}, {FontStyle::Proportional, 18, 18},
      {FontStyle::Proportional, 19, 40}, {FontStyle::Proportional, 60, 40}, {FontStyle::Monospace, 11, 12},
      {FontStyle::Monospace, 50, 96},    {FontStyle::Monospace, 200, 96},
  };
  // Streams the asked size, so a failure shows which case failed.
  for (const Case& c : cases) EXPECT_EQ(at(c.style, c.asked), c.loaded) << c.asked;
  // The large faces hold digits and the signs of values, not the symbols of the GUI's texts.
  for (FontStyle style : {FontStyle::Proportional, FontStyle::Monospace}) {
    // Asked for at 40, a large face is returned for both styles.
    ImFont* large = (*fonts)->font(style, 40);
    for (ImWchar c : {ImWchar('0'), ImWchar('9'), ImWchar('.'), ImWchar('%'), ImWchar(0x00B0), ImWchar(0x2212),
                      ImWchar(0x2014), ImWchar('k')}) {
      EXPECT_NE(large->FindGlyphNoFallback(c), nullptr) << std::hex << c;
    }
    // The large faces lack 0x2699, the first of the GUI symbols listed in the next test, while the
    // 18-size face below has it.
    EXPECT_EQ(large->FindGlyphNoFallback(0x2699), nullptr);
  }
  EXPECT_NE((*fonts)->font(FontStyle::Proportional, 18)->FindGlyphNoFallback(0x2699), nullptr);
}

TEST(GuiTest, SymbolsOfTheTextsHaveGlyphsAndWideOnesAreDrawnAsShapes) {
  auto stage = Stage::open();
  ASSERT_TRUE(stage);
  // ⚙ ⚠ ✖ ⬇ ⬌ ⬍ ⌖ ⏸ ▶ ▸ ⛵ ↩ — and the typographic marks and signs of the texts.
  const ImWchar symbols[] = {0x2699, 0x26A0, 0x2716, 0x2B07, 0x2B0C, 0x2B0D, 0x2316, 0x23F8, 0x25B6,
                             0x25B8, 0x26F5, 0x21A9, 0x2014, 0x2026, 0x201C, 0x201D, 0x2212, 0x2264,
                             0x00B0, 0x00D7, 0x03B8, 0x2192};
  for (float size : {14.0f, 28.0f}) {
    ImFont* font = stage->fonts->font(FontStyle::Proportional, size);
    ASSERT_NE(font, nullptr);
    for (ImWchar c : symbols) EXPECT_NE(font->FindGlyphNoFallback(c), nullptr) << std::hex << c << " at " << size;
  }
  EXPECT_NE(stage->fonts->font(FontStyle::Monospace, 14)->FindGlyphNoFallback(U'0'), nullptr);

  auto window = stage->window("Icons", 200, 100);
  ASSERT_TRUE(window);
  auto gui = stage->gui_for(window);
  auto target = stage->target_for(*window);
  ASSERT_TRUE(gui && target);
  ASSERT_TRUE(gui->begin_frame().ok());
  ImDrawList* list = ImGui::GetForegroundDrawList();
  // The two known icons report true as they draw. A plain letter has no vector form, so it draws
  // nothing and reports false.
  EXPECT_TRUE(draw_vector_icon(*list, kWastebasket, ImVec2(10, 10), 40, IM_COL32_WHITE));
  EXPECT_TRUE(draw_vector_icon(*list, kOverlapWindows, ImVec2(110, 10), 40, IM_COL32_WHITE));
  EXPECT_FALSE(draw_vector_icon(*list, U'x', ImVec2(60, 60), 40, IM_COL32_WHITE));
  gui->end_frame();
  ASSERT_TRUE(gui->render(target.get(), {0, 0, 0, 1}).ok());
  auto pixels = gpu::read_pixels(*stage->gl->device(), *target);
  ASSERT_TRUE(pixels.ok());
  // Each 40 × 40 icon box must hold some white.
  EXPECT_GT(count_pixels(*pixels, 200, 10, 10, 50, 50, whitish), 60);
  EXPECT_GT(count_pixels(*pixels, 200, 110, 10, 150, 50, whitish), 60);
  // The box around the letter's spot stays black.
  EXPECT_EQ(count_pixels(*pixels, 200, 55, 55, 105, 100, whitish), 0);
}

TEST(GuiTest, ExportDeviceOnItsOwnThreadBesideTheWindows) {
  // An export job draws on a surfaceless device of its own thread while the UI thread draws
  // its windows through the window system's context.
  auto stage = Stage::open();
  // The export thread renders 20 passes that clear its own 4 × 2 texture to red and reads each
  // back. Meanwhile this thread draws 5 GUI frames, and neither may disturb the other.
  ASSERT_TRUE(stage);
  auto window = stage->window("UI", 200, 100);
  ASSERT_TRUE(window);
  auto gui = stage->gui_for(window);
  auto target = stage->target_for(*window);
  ASSERT_TRUE(gui && target);
  std::vector<uint8_t> exported;
  std::string export_error;
  // Captures by reference. exported and export_error are only read after join.
  std::thread job([&] {
    auto device = gpu::create_surfaceless_device();
    if (!device) {
      export_error = device.error();
      return;
    }
    auto frame = gpu::Texture::create(**device, {"export", 4, 2, gpu::TextureFormat::BGRA8, true});
    if (!frame) {
      export_error = frame.error();
      return;
    }
    for (int i = 0; i < 20; ++i) {
      auto pass = gpu::RenderPass::begin(**device, **frame, gpu::Color{1, 0, 0, 1});
      auto pixels = gpu::read_pixels(**device, **frame);
      // Each successful read replaces the previous one, so exported holds the last pass.
      if (pixels) exported = *pixels;
    }
  });
  for (int frame = 0; frame < 5; ++frame) {
    ASSERT_TRUE(gui->begin_frame().ok());
    ImGui::GetForegroundDrawList()->AddRectFilled(ImVec2(0, 0), ImVec2(50, 50), IM_COL32(0, 255, 0, 255));
    gui->end_frame();
    ASSERT_TRUE(gui->render(target.get(), {0, 0, 0, 1}).ok());
  }
  job.join();
  ASSERT_EQ(export_error, "");
  // 4 × 2 pixels × 4 bytes = 32 bytes.
  ASSERT_EQ(exported.size(), 4u * 2u * 4u);
  // Byte 2 of each BGRA pixel is red, fully on from the red clear.
  for (size_t i = 0; i < exported.size(); i += 4) EXPECT_EQ(exported[i + 2], 255);
  auto pixels = gpu::read_pixels(*stage->gl->device(), *target);
  ASSERT_TRUE(pixels.ok());
  // The 50 × 50 green square, every one of its 2500 pixels.
  EXPECT_EQ(count_pixels(*pixels, 200, 0, 0, 50, 50, greenish), 2500);
}

TEST(GuiTest, HeadlessWindowsDrawOffscreenWithoutAnyDisplay) {
  // With both display variables gone, nothing could connect to a display, so only the headless
  // path can succeed.
  unsetenv("DISPLAY");
  unsetenv("WAYLAND_DISPLAY");
  auto loop = EventLoop::create(/*headless=*/true);
  ASSERT_TRUE(loop.ok()) << loop.error();
  auto gl = WindowGl::create(**loop);
  ASSERT_TRUE(gl.ok()) << gl.error();
  // The headless GL object has no window-system context, yet its device still draws offscreen.
  EXPECT_EQ((*gl)->context(), nullptr);
  auto files = find_gui_fonts();
  ASSERT_TRUE(files.ok());
  auto fonts = GuiFonts::load(*files, {28.0f});
  ASSERT_TRUE(fonts.ok());
  auto window = OsWindow::create(**loop, {"capture", {240, 120}, std::nullopt, std::nullopt, true});
  ASSERT_TRUE(window.ok()) << window.error();
  // The window reports the asked size as its inner size, with no real window behind it.
  EXPECT_EQ((*window)->inner_size().width, 240u);
  EXPECT_EQ((*window)->inner_size().height, 120u);
  auto gui = GuiWindow::create(*window, *gl, *fonts);
  ASSERT_TRUE(gui.ok()) << gui.error();
  auto target = gpu::Texture::create(*(*gl)->device(), {"tavio-offscreen", 240, 120, gpu::TextureFormat::BGRA8, true});
  ASSERT_TRUE(target.ok());
  for (int frame = 0; frame < 2; ++frame) {
    ASSERT_TRUE((*gui)->begin_frame().ok());
    ImGui::GetForegroundDrawList()->AddText((*fonts)->font(FontStyle::Proportional, 28), 28, ImVec2(10, 10),
                                            IM_COL32(255, 0, 0, 255), "Headless");
    (*gui)->end_frame();
    ASSERT_TRUE((*gui)->render(target->get(), {0, 0, 0, 1}).ok());
  }
  auto pixels = gpu::read_pixels(*(*gl)->device(), **target);
  ASSERT_TRUE(pixels.ok());
  // Red text at (10, 10), 28 pixels high, lights pixels within rows 5..50 and none below.
  EXPECT_GT(count_pixels(*pixels, 240, 5, 5, 200, 50, reddish), 150);
  EXPECT_EQ(count_pixels(*pixels, 240, 0, 50, 240, 120, reddish), 0);
}

// A headless stage: no display needed.
struct HeadlessGui {
  // Members are destroyed in reverse order, so gui goes before the window, fonts, GL and loop it
  // was made from.
  std::unique_ptr<EventLoop> loop;
  std::shared_ptr<WindowGl> gl;
  std::shared_ptr<GuiFonts> fonts;
  std::shared_ptr<OsWindow> window;
  std::unique_ptr<GuiWindow> gui;

  static std::optional<HeadlessGui> open(uint32_t w, uint32_t h) {
    HeadlessGui stage;
    auto loop = EventLoop::create(true);
    // The GL step runs only after a loop exists; otherwise it holds an error, so the single check
    // below covers both.
    auto gl = loop ? WindowGl::create(**loop) : base::Result<std::shared_ptr<WindowGl>>(base::make_error("no loop"));
    auto files = find_gui_fonts();
    if (!loop || !gl || !files) {
      ADD_FAILURE() << "headless GUI cannot start";
      return std::nullopt;
    }
    auto fonts = GuiFonts::load(*files, {16.0f});
    auto window = OsWindow::create(**loop, {"w", {double(w), double(h)}, std::nullopt, std::nullopt, true});
    if (!fonts || !window) {
      ADD_FAILURE() << "headless GUI cannot start";
      return std::nullopt;
    }
    auto gui = GuiWindow::create(*window, *gl, *fonts);
    if (!gui) {
      ADD_FAILURE() << gui.error();
      return std::nullopt;
    }
    // Members are moved in only once every step has succeeded.
    stage.loop = std::move(*loop);
    stage.gl = *gl;
    stage.fonts = *fonts;
    stage.window = *window;
    stage.gui = std::move(*gui);
    return stage;
  }
};

// repaint_after is 0.0 for asking the next pass at once, nullopt for waiting on input, and a
// positive delay for timed repaints.
TEST(GuiTest, RepaintIsAskedWhileInputSettles) {
  auto stage = HeadlessGui::open(200, 100);
  ASSERT_TRUE(stage);
  auto pass = [&](auto&& draw) {
    EXPECT_TRUE(stage->gui->begin_frame().ok());
    draw();
    return stage->gui->end_frame().repaint_after;
  };
  auto nothing = [] {};
  // A new GUI settles over two passes, then waits for input.
  EXPECT_EQ(pass(nothing), 0.0);
  EXPECT_EQ(pass(nothing), 0.0);
  EXPECT_EQ(pass(nothing), std::nullopt);
  SDL_Event motion{};
  motion.type = SDL_MOUSEMOTION;
  // The event carries this window's id, so handle_event takes it and the GUI again asks for two
  // immediate passes.
  motion.motion.windowID = stage->window->id();
  EXPECT_TRUE(stage->gui->handle_event(motion));
  EXPECT_EQ(pass(nothing), 0.0);
  EXPECT_EQ(pass(nothing), 0.0);
  EXPECT_EQ(pass(nothing), std::nullopt);
  SDL_Event user{};
  user.type = SDL_USEREVENT;
  // A user event is not taken and asks for nothing.
  EXPECT_FALSE(stage->gui->handle_event(user));
  EXPECT_EQ(pass(nothing), std::nullopt);
  // A focused text field blinks its caret.
  static char text[32] = "caret";
  // The text field is focused on every pass. The third pass asks for a repaint in 0.5 seconds, the
  // caret's blink.
  auto field = [] {
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::Begin("field");
    ImGui::SetKeyboardFocusHere();
    ImGui::InputText("##name", text, sizeof text);
    ImGui::End();
  };
  pass(field);
  pass(field);
  EXPECT_EQ(pass(field), 0.5);
}

// A popup's first pass lays it out unseen: the next pass is asked for at once, so that it shows
// without waiting for input. A child scrolled out of its window's view, hidden on every pass,
// asks for nothing.
TEST(GuiTest, APopupLaidOutUnseenAsksForTheNextPass) {
  // A 200 × 100 host with a child placed at y 400, below what the host shows.
  auto stage = HeadlessGui::open(200, 100);
  ASSERT_TRUE(stage);
  auto pass = [&](bool open) {
    EXPECT_TRUE(stage->gui->begin_frame().ok());
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(ImVec2(200, 100));
    ImGui::Begin("host", nullptr, ImGuiWindowFlags_NoDecoration);
    ImGui::SetCursorPos(ImVec2(0, 400));
    ImGui::BeginChild("below", ImVec2(50, 50));
    ImGui::TextUnformatted("out of view");
    ImGui::EndChild();
    if (open) ImGui::OpenPopup("panel");
    if (ImGui::BeginPopup("panel")) {
      ImGui::TextUnformatted("Add Comment");
      ImGui::EndPopup();
    }
    ImGui::End();
    return stage->gui->end_frame().repaint_after;
  };
  pass(false);
  pass(false);
  EXPECT_EQ(pass(false), std::nullopt);
  // The pass that opens the popup asks for 0.0. Passes after it, with the popup shown and nothing
  // new, ask for nothing.
  EXPECT_EQ(pass(true), 0.0);
  EXPECT_EQ(pass(false), std::nullopt);
  EXPECT_EQ(pass(false), std::nullopt);
}

// A panel that fits its size to its contents follows new contents only on the pass after: that
// pass is asked for at once (contents may change without input: an export that ended), and
// none once the size fits them. Contents that follow the panel's own size never fit: they ask
// for a bounded run of passes, not for passes without end.
TEST(GuiTest, APanelWhoseContentsChangedAsksForThePassThatFitsThem) {
  // An auto-resizing panel at (10, 10). Its first passes settle its size before the checks.
  auto stage = HeadlessGui::open(400, 200);
  ASSERT_TRUE(stage);
  auto pass = [&](auto&& contents) {
    EXPECT_TRUE(stage->gui->begin_frame().ok());
    ImGui::SetNextWindowPos(ImVec2(10, 10));
    ImGui::Begin("panel", nullptr, ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoSavedSettings);
    contents();
    ImGui::End();
    return stage->gui->end_frame().repaint_after;
  };
  float width = 50;
  auto row = [&] { ImGui::Dummy(ImVec2(width, 20)); };
  for (int i = 0; i < 3; ++i) pass(row);
  EXPECT_EQ(pass(row), std::nullopt);
  width = 120;
  // The row widens from 50 to 120: one immediate pass to fit it, then none.
  EXPECT_EQ(pass(row), 0.0);
  EXPECT_EQ(pass(row), std::nullopt);
  EXPECT_EQ(pass(row), std::nullopt);

  // Each pass makes the row one pixel wider than the panel's current width, so the panel never
  // catches up. The GUI must stop asking within 20 passes, but ask at least once.
  auto wider_than_the_panel = [] { ImGui::Dummy(ImVec2(ImGui::GetWindowSize().x + 1, 20)); };
  int asked = 0;
  for (int i = 0; i < 20; ++i) asked += pass(wider_than_the_panel) == 0.0 ? 1 : 0;
  EXPECT_GT(asked, 0);
  EXPECT_LT(asked, 20);
  EXPECT_EQ(pass(wider_than_the_panel), std::nullopt);
}

// Offscreen frames have no buffer swap to hand their commands on. Mesa's software rasteriser
// kept every unsubmitted frame's commands in memory: a headless run grew with every frame (over
// 100 KiB a frame here). Submitted frames reuse the driver's memory once its queue is full
// (about 25 MB here), so the heap stops growing.
TEST(GuiTest, OffscreenFramesDoNotPileUpInMemory) {
  // A 640 × 400 window drawing 20 child rows of text per frame, rendered offscreen.
  auto stage = HeadlessGui::open(640, 400);
  ASSERT_TRUE(stage);
  auto target = gpu::Texture::create(*stage->gl->device(), {"t", 640, 400, gpu::TextureFormat::BGRA8, true});
  ASSERT_TRUE(target.ok());
  auto frames = [&](int count) {
    for (int i = 0; i < count; ++i) {
      ASSERT_TRUE(stage->gui->begin_frame().ok());
      ImGui::SetNextWindowPos(ImVec2(0, 0));
      ImGui::SetNextWindowSize(ImVec2(640, 400));
      ImGui::Begin("rows", nullptr, ImGuiWindowFlags_NoDecoration);
      for (int row = 0; row < 20; ++row) {
        ImGui::PushID(row);
        ImGui::BeginChild("row", ImVec2(600, 18));
        ImGui::Text("Row %d: Europe/London +01:00 and some more text", row);
        ImGui::EndChild();
        ImGui::PopID();
      }
      ImGui::End();
      stage->gui->end_frame();
      ASSERT_TRUE(stage->gui->render(target->get(), {0, 0, 0, 1}).ok());
    }
    // Waits for the device to finish its queued work, so each measurement follows completed
    // frames.
    stage->gl->device()->finish();
  };
  auto heap_in_use = [] {
    // Bytes in use from the heap plus bytes in separately mapped blocks, both from glibc's
    // mallinfo2.
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
  };
  // 200 warm-up frames let caches and the driver's queue fill before the baseline is taken.
  frames(200);
  const std::size_t before = heap_in_use();
  frames(600);
  const std::size_t after = heap_in_use();
  // 24 << 20 is 24 MiB. At the 100 KiB a frame described above, 600 frames would add about 60 MB
  // and fail this bound.
  EXPECT_LT(after, before + (24u << 20)) << "the heap grew by " << (after - before) / 1024 << " KiB over 600 frames";
}

// Over two frames with no input, the button reports no click. It must be square (as wide as the
// frame height), show some white inside its box, and leave the area to its right, past a 4-pixel
// margin, black.
TEST(GuiTest, VectorIconButtonShowsItsIcon) {
  auto stage = HeadlessGui::open(120, 80);
  ASSERT_TRUE(stage);
  auto target = gpu::Texture::create(*stage->gl->device(), {"t", 120, 80, gpu::TextureFormat::BGRA8, true});
  ASSERT_TRUE(target.ok());
  ImVec2 min, max;
  bool clicked = true;
  for (int frame = 0; frame < 2; ++frame) {
    ASSERT_TRUE(stage->gui->begin_frame().ok());
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(ImVec2(120, 80));
    ImGui::Begin("icons", nullptr, ImGuiWindowFlags_NoDecoration);
    clicked = vector_icon_button("##bin", kWastebasket);
    min = ImGui::GetItemRectMin();
    max = ImGui::GetItemRectMax();
    ImGui::End();
    stage->gui->end_frame();
    ASSERT_TRUE(stage->gui->render(target->get(), {0, 0, 0, 1}).ok());
  }
  EXPECT_FALSE(clicked);
  EXPECT_NEAR(max.x - min.x, ImGui::GetFrameHeight(), 0.5f);
  auto pixels = gpu::read_pixels(*stage->gl->device(), **target);
  ASSERT_TRUE(pixels.ok());
  EXPECT_GT(count_pixels(*pixels, 120, int(min.x), int(min.y), int(max.x), int(max.y), whitish), 15);
  EXPECT_EQ(count_pixels(*pixels, 120, int(max.x) + 4, 0, 120, 80, whitish), 0);
}

// vector_icon_of maps a UTF-8 string to an icon only when the string is exactly one four-byte
// symbol with a vector form. A trailing byte, a three-byte symbol the fonts draw, a cut-off
// sequence, or plain letters all give nullopt.
TEST(VectorIconTest, RecognisesExactlyOneWideSymbol) {
  EXPECT_EQ(vector_icon_of("\xF0\x9F\x97\x91"), kWastebasket);
  EXPECT_EQ(vector_icon_of("\xF0\x9F\x97\x97"), kOverlapWindows);
  EXPECT_EQ(vector_icon_of("\xF0\x9F\x98\x80"), std::nullopt);  // a symbol without a vector form
  EXPECT_EQ(vector_icon_of("\xF0\x9F\x97\x91 "), std::nullopt);
  EXPECT_EQ(vector_icon_of("\xE2\x9A\x99"), std::nullopt);      // ⚙ is a font glyph
  EXPECT_EQ(vector_icon_of("\xF0\x9F\x97"), std::nullopt);
  EXPECT_EQ(vector_icon_of("abcd"), std::nullopt);
}

}  // namespace
}  // namespace tavio::platform
