/*
 * Writes a text report to the file an environment variable names. For each document, media and
 * settings window it lists the drawn controls, the active and selected ones, the open popups and
 * the shown tooltips. Each window is a "window <id> <kind>" line followed by "control x y w h
 * name" lines and then the state lines. The frame counts of the GUI contexts are compared with
 * those of the last report, so an unchanged set is not rewritten. The text goes to a ".part" file
 * that is then renamed onto the target.
 */
#include "tavio/app/chrome/control_report.h"

#include <imgui_internal.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include <fmt/format.h>

#include "tavio/app/core/app.h"
#include "tavio/app/widgets/control_places.h"

// Last: the X11 headers it pulls in define macros such as Status.
#include <SDL_syswm.h>

namespace tavio {
namespace {

// The window's X id as the X tools print it (decimal), else SDL's id.
std::string window_name(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  // On X11 the native window id is used; otherwise the name is "sdl-" followed by SDL's id.
  if (SDL_GetWindowWMInfo(window, &info) == SDL_TRUE && info.subsystem == SDL_SYSWM_X11) {
    return std::to_string(static_cast<unsigned long>(info.info.x11.window));
  }
  return "sdl-" + std::to_string(SDL_GetWindowID(window));
}

void write_window(std::string& out, const char* kind, SDL_Window* window, ImGuiContext* context) {
  // A window without a native window or a GUI context adds nothing.
  if (window == nullptr || context == nullptr) return;
  out += fmt::format("window {} {}\n", window_name(window), kind);
  // Geometry is printed as origin and size: min (10,20) and max (110,50) print "10 20 100 30".
  for (const auto& [name, rect] : controls_drawn(context)) {
    out += fmt::format("control {} {} {} {} {}\n", rect.min.x, rect.min.y, rect.max.x - rect.min.x,
                       rect.max.y - rect.min.y, name);
  }
  for (const auto& [name, rect] : controls_drawn(context)) {
    if (rect.active) out += "active " + name + "\n";
    if (rect.selected) out += "selected " + name + "\n";
  }
  for (const std::string& popup : open_popups(context)) out += "popup " + popup + "\n";
  for (const std::string& tooltip : shown_tooltips(context)) out += "tooltip " + tooltip + "\n";
}

}  // namespace

void write_control_report(const App& app) {
  // The variable is read once per process; when it is unset or empty, no report is written.
  static const char* const path = std::getenv("ORVAN_TAVIO_CONTROL_REPORT");
  if (path == nullptr || *path == '\0') return;
  // Reported again only when some window drew since.
  static std::map<ImGuiContext*, int> reported;
  std::map<ImGuiContext*, int> frames;
  std::string out;
  for (const auto& [id, window] : app.windows) {
    if (!window.gui || !window.window) continue;
    frames[window.gui->context()] = window.gui->context()->FrameCount;
    write_window(out, "document", window.window->sdl(), window.gui->context());
  }
  for (const MediaWindow& media : app.media_windows) {
    if (!media.gui || !media.window) continue;
    frames[media.gui->context()] = media.gui->context()->FrameCount;
    write_window(out, "media", media.window->sdl(), media.gui->context());
  }
  if (app.settings_window && app.settings_window->gui && app.settings_window->window) {
    ImGuiContext* context = app.settings_window->gui->context();
    frames[context] = context->FrameCount;
    write_window(out, "settings", app.settings_window->window->sdl(), context);
  }
  // The same contexts at the same frame counts mean nothing was drawn since, so nothing is
  // written.
  if (frames == reported) return;
  reported = frames;
  const std::string temporary = std::string(path) + ".part";
  {
    std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
    file << out << "end\n";
  }
  // The report is written in full under .part first, then moved onto the named path.
  std::rename(temporary.c_str(), path);
}

}  // namespace tavio
