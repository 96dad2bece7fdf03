#pragma once
// One window's GUI: its own Dear ImGui context with the SDL and OpenGL 3 back-ends, the
// shared font atlas, and paint callbacks that draw with the GPU layer inside the GUI's pass.
//
// The toolkit's current context is process-wide, so GUI passes run on the UI thread only and
// one at a time: begin_frame makes this window's context current until end_frame.

#include <SDL.h>
#include <imgui.h>

#include <deque>
#include <memory>
#include <optional>

#include "base/result.h"
#include "gpu/render_pass.h"
#include "gpu/texture.h"
#include "tavio/platform/gui_fonts.h"
#include "tavio/platform/gui_input.h"
#include "tavio/platform/gui_draw_batches.h"
#include "tavio/platform/os_window.h"
#include "tavio/platform/resource_store.h"
#include "tavio/platform/window_gl.h"

namespace tavio::platform {

// Where a paint callback draws, in physical pixels from the target's top-left corner.
struct PaintInfo {
  float viewport_x = 0;
  float viewport_y = 0;
  float viewport_width = 0;
  float viewport_height = 0;
  int clip_x = 0;
  int clip_y = 0;
  int clip_width = 0;
  int clip_height = 0;
  float pixels_per_point = 1;
};

class PaintCallback {
 public:
  virtual ~PaintCallback() = default;
  // Before the GUI's pass: write what the paint step draws with (uniform buffers and such).
  virtual void prepare(gpu::Device& device, ResourceStore& resources) = 0;
  // Inside the pass, with the viewport set to the callback's rectangle and the scissor to the
  // GUI's clip area. The GUI renderer's own state is restored afterwards.
  virtual void paint(gpu::RenderPass& pass, const PaintInfo& info, ResourceStore& resources) = 0;
};

struct GuiFrameOutput {
  // When the GUI wants its next pass: 0 at once, a delay in seconds, or none (only on input).
  std::optional<double> repaint_after;
};

class GuiWindow {
 public:
  static base::Result<std::unique_ptr<GuiWindow>> create(std::shared_ptr<OsWindow> window,
                                                         std::shared_ptr<WindowGl> gl,
                                                         std::shared_ptr<GuiFonts> fonts);
  ~GuiWindow();
  GuiWindow(const GuiWindow&) = delete;
  GuiWindow& operator=(const GuiWindow&) = delete;

  // Turns one of this window's events into GUI input; true when the GUI should be redrawn.
  bool handle_event(const SDL_Event& event);
  // Queues input that no window event brought (key chords for a text field, tests).
  void queue_input(GuiInputEvent event);
  // The pinch of two fingers on a touch surface: the zoom factor gathered since the last pass
  // (above 1 while spreading), which the current pass reads; 1 without one.
  float pinch_zoom() const { return pinch_zoom_; }
  void add_pinch(float distance_change);
  // Whether a text field had the keyboard focus in the last pass.
  bool wants_text_input() const;

  // Starts a GUI pass; the toolkit's calls go to this window until end_frame.
  base::Status begin_frame();
  GuiFrameOutput end_frame();

  // Draws the finished pass: into `target` when given (an offscreen texture of the window's
  // size), else into the window's framebuffer (then OsWindow::present shows it). The target
  // is first cleared to `clear`.
  base::Status render(gpu::Texture* target, gpu::Color clear);

  // Places a paint callback over the rectangle `min`..`max` (GUI points) of `list`, drawn in
  // order with the list's other shapes.
  void add_paint_callback(ImDrawList* list, ImVec2 min, ImVec2 max, std::shared_ptr<PaintCallback> callback);

  ResourceStore& resources() { return resources_; }
  ImGuiContext* context() const { return context_; }

 private:
  GuiWindow(std::shared_ptr<OsWindow> window, std::shared_ptr<WindowGl> gl, std::shared_ptr<GuiFonts> fonts);

  struct PaintEntry {
    GuiWindow* owner;
    ImVec2 min;
    ImVec2 max;
    std::shared_ptr<PaintCallback> callback;
  };
  static void paint_trampoline(const ImDrawList* list, const ImDrawCmd* command);
  // Whether a window that fits its size to its contents needs the next pass to fit the
  // contents of this one (for at most kMostFittingPasses passes in a row without input).
  bool windows_fitting();

  std::shared_ptr<OsWindow> window_;
  std::shared_ptr<WindowGl> gl_;
  std::shared_ptr<GuiFonts> fonts_;
  ImGuiContext* context_ = nullptr;
  bool sdl_backend_ = false;
  bool gl_backend_ = false;
  ResourceStore resources_;
  GuiDrawBatches batches_;
  std::deque<PaintEntry> callbacks_;
  GuiInputQueue input_;
  // Passes still to run after input, so the toolkit's layout settles (it needs a second pass
  // for popups, sizes and hover states that changed).
  int settle_passes_ = 2;
  // Passes asked for in a row because a window still fitted itself to its contents.
  int fitting_passes_ = 0;
  float pending_pinch_ = 1.0f;
  float pinch_zoom_ = 1.0f;
};

}  // namespace tavio::platform
