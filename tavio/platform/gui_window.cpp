#include "tavio/platform/gui_window.h"

#include <fmt/format.h>
#include <imgui_impl_opengl3.h>
#include <imgui_impl_sdl.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>
#include <utility>

#include "gpu/saved_state.h"

namespace tavio::platform {
namespace {

// Makes a GUI context current for a scope and puts the earlier one back.
class ContextScope {
 public:
  explicit ContextScope(ImGuiContext* context) : previous_(ImGui::GetCurrentContext()) {
    ImGui::SetCurrentContext(context);
  }
  ~ContextScope() { ImGui::SetCurrentContext(previous_); }

 private:
  ImGuiContext* previous_;
};

// A window the toolkit shows by itself: not a child drawn inside another (a child popup is
// one of its own).
bool free_standing(const ImGuiWindow& window) {
  return (window.Flags & ImGuiWindowFlags_ChildWindow) == 0 || (window.Flags & ImGuiWindowFlags_Popup) != 0;
}

// Whether the pass laid a window out unseen: a popup or panel on its first pass is measured
// hidden and shown only on the next pass.
bool laid_out_unseen(const ImGuiContext& context) {
  return std::any_of(context.Windows.begin(), context.Windows.end(), [](const ImGuiWindow* window) {
    // A child scrolled out of its parent's view stays hidden pass after pass.
    return window->Active && window->Hidden && free_standing(*window);
  });
}

// Whether a window that sizes itself to its contents (a popup, a menu, a panel fitting them)
// laid out other contents in this pass than those its size was fitted to: the toolkit fits the
// size to a pass's contents on the pass after.
bool contents_outgrew_size(const ImGuiWindow& window) {
  if (!window.Active || window.Hidden || window.Collapsed || !free_standing(window)) return false;
  if ((window.Flags & ImGuiWindowFlags_AlwaysAutoResize) == 0) return false;
  const ImGuiWindowTempData& laid = window.DC;
  const ImVec2 contents(IM_FLOOR(ImMax(laid.CursorMaxPos.x, laid.IdealMaxPos.x) - laid.CursorStartPos.x),
                        IM_FLOOR(ImMax(laid.CursorMaxPos.y, laid.IdealMaxPos.y) - laid.CursorStartPos.y));
  const bool explicit_x = window.ContentSizeExplicit.x != 0.0f;
  const bool explicit_y = window.ContentSizeExplicit.y != 0.0f;
  return (!explicit_x && contents.x != window.ContentSizeIdeal.x) ||
         (!explicit_y && contents.y != window.ContentSizeIdeal.y);
}

// Most passes asked for in a row because windows still fit their contents: a window that never
// comes to rest (its contents following its own size) cannot keep the program drawing.
constexpr int kMostFittingPasses = 8;

bool is_input(const SDL_Event& event) {
  switch (event.type) {
    case SDL_MOUSEMOTION:
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
    case SDL_MOUSEWHEEL:
    case SDL_KEYDOWN:
    case SDL_KEYUP:
    case SDL_TEXTINPUT:
    case SDL_TEXTEDITING:
    case SDL_MULTIGESTURE:
    case SDL_WINDOWEVENT: return true;
    default: return false;
  }
}

}  // namespace

GuiWindow::GuiWindow(std::shared_ptr<OsWindow> window, std::shared_ptr<WindowGl> gl, std::shared_ptr<GuiFonts> fonts)
    : window_(std::move(window)), gl_(std::move(gl)), fonts_(std::move(fonts)) {}

base::Result<std::unique_ptr<GuiWindow>> GuiWindow::create(std::shared_ptr<OsWindow> window,
                                                           std::shared_ptr<WindowGl> gl,
                                                           std::shared_ptr<GuiFonts> fonts) {
  std::unique_ptr<GuiWindow> gui(new GuiWindow(std::move(window), std::move(gl), std::move(fonts)));
  if (!gui->gl_->bind(*gui->window_)) return base::make_error(fmt::format("gui: {}", SDL_GetError()));
  gui->context_ = ImGui::CreateContext(gui->fonts_->atlas());
  ContextScope scope(gui->context_);
  ImGuiIO& io = ImGui::GetIO();
  io.IniFilename = nullptr;  // the program keeps its own state; no imgui.ini files
  io.LogFilename = nullptr;
  ImGui::StyleColorsDark();
  gui->sdl_backend_ = ImGui_ImplSDL2_InitForOpenGL(gui->window_->sdl(), gui->gl_->context());
  if (!gui->sdl_backend_) return base::make_error("gui: the SDL back-end did not start");
  gui->gl_backend_ = ImGui_ImplOpenGL3_Init("#version 330 core");
  if (!gui->gl_backend_) return base::make_error("gui: the OpenGL back-end did not start");
  // The back-end makes a font texture of its own for every context; all windows share one.
  if (!ImGui_ImplOpenGL3_CreateDeviceObjects()) return base::make_error("gui: the OpenGL back-end's shaders failed");
  ImGui_ImplOpenGL3_DestroyFontsTexture();
  auto texture = gui->fonts_->texture(*gui->gl_->device());
  if (!texture) return std::move(texture).take_error();
  return gui;
}

GuiWindow::~GuiWindow() {
  if (context_ == nullptr) return;
  {
    ContextScope scope(context_);
    gl_->bind(*window_);
    if (gl_backend_) ImGui_ImplOpenGL3_Shutdown();
    if (sdl_backend_) ImGui_ImplSDL2_Shutdown();
  }
  // Destroying the current context would leave a dangling current one; the scope has put
  // the earlier context back, which is never this one unless a pass was left open.
  if (ImGui::GetCurrentContext() == context_) ImGui::SetCurrentContext(nullptr);
  ImGui::DestroyContext(context_);
}

bool GuiWindow::handle_event(const SDL_Event& event) {
  ContextScope scope(context_);
  // The back-end only follows the window's focus; the input itself goes through the queue.
  if (event.type == SDL_WINDOWEVENT) ImGui_ImplSDL2_ProcessEvent(&event);
  if (event.type == SDL_MULTIGESTURE) add_pinch(event.mgesture.dDist);
  input_.push_sdl(event);
  if (!is_input(event)) return false;
  settle_passes_ = 2;
  fitting_passes_ = 0;
  return true;
}

void GuiWindow::add_pinch(float distance_change) {
  // SDL gives the change of the fingers' spread as a share of the touch surface; spreading by a
  // tenth of it doubles the zoom.
  if (std::isfinite(distance_change)) pending_pinch_ *= std::exp2(distance_change * 10.0f);
}

void GuiWindow::queue_input(GuiInputEvent event) {
  input_.push(std::move(event));
  settle_passes_ = 2;
  fitting_passes_ = 0;
}

bool GuiWindow::wants_text_input() const {
  ContextScope scope(context_);
  return ImGui::GetIO().WantTextInput;
}

base::Status GuiWindow::begin_frame() {
  if (!gl_->bind(*window_)) return base::make_error(fmt::format("gui: {}", SDL_GetError()));
  ImGui::SetCurrentContext(context_);
  callbacks_.clear();
  auto texture = fonts_->texture(*gl_->device());
  if (!texture) return std::move(texture).take_error();
  ImGui_ImplOpenGL3_NewFrame();
  ImGui_ImplSDL2_NewFrame();
  input_.apply(ImGui::GetIO());
  pinch_zoom_ = std::exchange(pending_pinch_, 1.0f);
  ImGui::NewFrame();
  return {};
}

GuiFrameOutput GuiWindow::end_frame() {
  ImGui::SetCurrentContext(context_);
  ImGui::Render();
  const ImGuiIO& io = ImGui::GetIO();
  GuiFrameOutput output;
  if (settle_passes_ > 0) {
    --settle_passes_;
    output.repaint_after = 0.0;
  }
  // Shown now rather than at the next input, which may be long in coming (a menu item chosen
  // with the pointer then left at rest).
  if (laid_out_unseen(*ImGui::GetCurrentContext())) output.repaint_after = 0.0;
  // A panel or popup whose contents changed fits its size to them on the next pass: that pass
  // follows at once, so that nothing shows cut off or with room to spare until the next input.
  if (windows_fitting()) output.repaint_after = 0.0;
  if (ImGui::IsAnyMouseDown() || !input_.empty()) {
    output.repaint_after = 0.0;
  } else if (io.WantTextInput) {
    // A focused text field only needs its caret to blink.
    if (!output.repaint_after) output.repaint_after = 0.5;
  } else if (ImGui::IsAnyItemActive()) {
    output.repaint_after = 0.0;
  }
  return output;
}

bool GuiWindow::windows_fitting() {
  const ImVector<ImGuiWindow*>& windows = ImGui::GetCurrentContext()->Windows;
  const bool fitting =
      std::any_of(windows.begin(), windows.end(), [](const ImGuiWindow* window) { return contents_outgrew_size(*window); });
  fitting_passes_ = fitting ? fitting_passes_ + 1 : 0;
  return fitting && fitting_passes_ <= kMostFittingPasses;
}

base::Status GuiWindow::render(gpu::Texture* target, gpu::Color clear) {
  ContextScope scope(context_);
  if (!gl_->bind(*window_)) return base::make_error(fmt::format("gui: {}", SDL_GetError()));
  ImDrawData* data = ImGui::GetDrawData();
  if (data == nullptr) return base::make_error("gui: render without a finished pass");
  gpu::Device& device = *gl_->device();
  for (PaintEntry& entry : callbacks_) entry.callback->prepare(device, resources_);
  if (target != nullptr) {
    auto pass = gpu::RenderPass::begin(device, *target, clear);
    if (!pass) return std::move(pass).take_error();
  } else {
    const PhysicalSize size = window_->inner_size();
    gpu::RenderPass::begin_window(device, size.width, size.height, clear);
  }
  ImGui_ImplOpenGL3_RenderDrawData(batches_.regroup(data));
  callbacks_.clear();
  // A window's frame is handed on by its swap; an offscreen one has none.
  if (target != nullptr) device.flush();
  device.check_errors("gui render");
  return {};
}

void GuiWindow::add_paint_callback(ImDrawList* list, ImVec2 min, ImVec2 max, std::shared_ptr<PaintCallback> callback) {
  callbacks_.push_back(PaintEntry{this, min, max, std::move(callback)});
  list->AddCallback(&GuiWindow::paint_trampoline, &callbacks_.back());
}

void GuiWindow::paint_trampoline(const ImDrawList*, const ImDrawCmd* command) {
  auto* entry = static_cast<PaintEntry*>(command->UserCallbackData);
  const ImDrawData* data = ImGui::GetDrawData();
  if (entry == nullptr || data == nullptr) return;
  const ImVec2 origin = data->DisplayPos;
  const ImVec2 scale = data->FramebufferScale;
  const auto fb_width = static_cast<int>(data->DisplaySize.x * scale.x);
  const auto fb_height = static_cast<int>(data->DisplaySize.y * scale.y);
  PaintInfo info;
  info.pixels_per_point = scale.x;
  info.viewport_x = (entry->min.x - origin.x) * scale.x;
  info.viewport_y = (entry->min.y - origin.y) * scale.y;
  info.viewport_width = (entry->max.x - entry->min.x) * scale.x;
  info.viewport_height = (entry->max.y - entry->min.y) * scale.y;
  const int clip_x0 = std::max(0, static_cast<int>((command->ClipRect.x - origin.x) * scale.x));
  const int clip_y0 = std::max(0, static_cast<int>((command->ClipRect.y - origin.y) * scale.y));
  const int clip_x1 = std::min(fb_width, static_cast<int>((command->ClipRect.z - origin.x) * scale.x));
  const int clip_y1 = std::min(fb_height, static_cast<int>((command->ClipRect.w - origin.y) * scale.y));
  if (clip_x1 <= clip_x0 || clip_y1 <= clip_y0 || info.viewport_width <= 0 || info.viewport_height <= 0) return;
  info.clip_x = clip_x0;
  info.clip_y = clip_y0;
  info.clip_width = clip_x1 - clip_x0;
  info.clip_height = clip_y1 - clip_y0;

  gpu::Device& device = *entry->owner->gl_->device();
  gpu::SavedState saved;
  auto pass = gpu::RenderPass::resume(device, static_cast<uint32_t>(fb_width), static_cast<uint32_t>(fb_height));
  pass.set_viewport(info.viewport_x, info.viewport_y, info.viewport_width, info.viewport_height);
  pass.set_scissor(info.clip_x, info.clip_y, info.clip_width, info.clip_height);
  entry->callback->paint(pass, info, entry->owner->resources_);
}

}  // namespace tavio::platform
