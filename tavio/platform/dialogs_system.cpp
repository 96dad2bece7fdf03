// The desktop's own dialogs: SDL message boxes, else zenity's; zenity file pickers.

#include <array>
#include <thread>

#include "base/log.h"
#include "tavio/platform/dialogs.h"
#include "tavio/platform/message_wrap.h"
#include "tavio/platform/os_window.h"
#include "tavio/platform/process.h"

// Last: the X11 headers it pulls in define macros such as Status.
#include <SDL_syswm.h>

namespace tavio::platform {
namespace {

void add_owner(std::vector<std::string>& arguments, const OsWindow* owner) {
  if (owner == nullptr) return;
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(owner->sdl(), &info) == SDL_TRUE && info.subsystem == SDL_SYSWM_X11) {
    arguments.push_back("--modal");
    arguments.push_back("--attach=" + std::to_string(static_cast<unsigned long>(info.info.x11.window)));
  }
}

// The last line a helper wrote to its error stream (its reason, after any toolkit warnings).
std::string last_line(const std::string& text) {
  std::size_t end = text.find_last_not_of("\r\n \t");
  if (end == std::string::npos) return {};
  const std::size_t start = text.rfind('\n', end);
  return text.substr(start == std::string::npos ? 0 : start + 1, end + 1 - (start == std::string::npos ? 0 : start + 1));
}

}  // namespace

// SDL 2.26 itself first hands a box without an owner window to zenity (its Wayland route, on
// any display) and draws its own X11 box only when that fails.
std::optional<MessageAnswer> show_sdl_message_box(const MessageBoxRequest& request, std::string& why) {
  static constexpr std::array<const char*, 4> kDefaults = {"OK", "Yes", "No", "Cancel"};
  struct Choice {
    MessageAnswer answer;
    const char* fallback;
  };
  std::vector<Choice> choices;
  switch (request.buttons) {
    case MessageButtons::Ok: choices = {{MessageAnswer::Ok, kDefaults[0]}}; break;
    case MessageButtons::YesNo: choices = {{MessageAnswer::Yes, kDefaults[1]}, {MessageAnswer::No, kDefaults[2]}}; break;
    case MessageButtons::YesNoCancel:
      choices = {{MessageAnswer::Yes, kDefaults[1]}, {MessageAnswer::No, kDefaults[2]}, {MessageAnswer::Cancel, kDefaults[3]}};
      break;
  }
  // A two-button question gives Escape to neither button, as a Windows Yes/No box does: its No
  // (Keep, say) may give something up as much as its Yes. Closing the box answers Cancel.
  const bool cancel_default =
      request.default_button == DefaultButton::Cancel && request.buttons == MessageButtons::YesNoCancel;
  std::vector<SDL_MessageBoxButtonData> buttons;
  for (size_t i = 0; i < choices.size(); ++i) {
    SDL_MessageBoxButtonData button{};
    button.buttonid = static_cast<int>(i);
    button.text = i < request.labels.size() ? request.labels[i].c_str() : choices[i].fallback;
    const bool cancel = choices[i].answer == MessageAnswer::Cancel;
    if (cancel_default ? cancel : i == 0) button.flags |= SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT;
    if (cancel || choices.size() == 1) button.flags |= SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;
    buttons.push_back(button);
  }
  SDL_MessageBoxData data{};
  switch (request.icon) {
    case MessageIcon::Error: data.flags = SDL_MESSAGEBOX_ERROR; break;
    case MessageIcon::Warning: data.flags = SDL_MESSAGEBOX_WARNING; break;
    case MessageIcon::Information:
    case MessageIcon::Question: data.flags = SDL_MESSAGEBOX_INFORMATION; break;
  }
  data.flags |= SDL_MESSAGEBOX_BUTTONS_LEFT_TO_RIGHT;
  data.window = request.owner != nullptr ? request.owner->sdl() : nullptr;
  data.title = request.title.c_str();
  const std::string text = wrap_message_text(request.text);
  data.message = text.c_str();
  data.numbuttons = static_cast<int>(buttons.size());
  data.buttons = buttons.data();
  int chosen = -1;
  if (SDL_ShowMessageBox(&data, &chosen) != 0) {
    why = SDL_GetError();
    return std::nullopt;
  }
  if (chosen < 0 || static_cast<size_t>(chosen) >= choices.size()) return MessageAnswer::Cancel;
  return choices[static_cast<size_t>(chosen)].answer;
}

namespace {

class SystemDialogs final : public Dialogs {
 public:
  SystemDialogs(std::string zenity, MessageBoxRoute sdl_box)
      : zenity_(std::move(zenity)), sdl_box_(std::move(sdl_box)), ui_thread_(std::this_thread::get_id()) {}

  // SDL's X11 boxes need the X server's core fonts, which a desktop may lack; zenity's boxes
  // draw their own text, so the question still reaches the user. SDL's boxes belong to the
  // thread that runs its windows: a box asked for on another thread (an update check's
  // outcome) is zenity's alone.
  MessageAnswer show_message(const MessageBoxRequest& request) override {
    std::string sdl_failure = "asked for off the UI thread";
    if (std::this_thread::get_id() == ui_thread_) {
      if (const std::optional<MessageAnswer> answer = sdl_box_(request, sdl_failure)) return *answer;
    }
    std::vector<std::string> arguments = zenity_message_arguments(request);
    add_owner(arguments, request.owner);
    arguments.insert(arguments.begin(), zenity_);
    const auto result = run_process(arguments);
    std::string zenity_failure;
    if (!result) {
      zenity_failure = result.error();
    } else if (const std::optional<MessageAnswer> answer =
                   zenity_message_answer(request, result->exit_code, result->out)) {
      return *answer;
    } else {
      zenity_failure = zenity_exit_text(*result);
    }
    base::log("tavio", "message box could not be shown ({}; zenity: {}): {}: {}", sdl_failure, zenity_failure,
              request.title, request.text);
    return MessageAnswer::Cancel;
  }

  std::vector<std::filesystem::path> pick_open(const OpenRequest& request) override {
    auto arguments = zenity_open_arguments(request);
    add_owner(arguments, request.owner);
    std::vector<std::filesystem::path> paths;
    for (auto& chosen : zenity_chosen_paths(run_zenity(std::move(arguments), request.owner), request.multiple)) {
      std::filesystem::path path(chosen);
      if (!path.is_absolute()) continue;  // not a file-system path
      paths.push_back(request.folders ? std::filesystem::absolute(path) : path);
      if (!request.multiple) break;
    }
    return paths;
  }

  std::optional<std::filesystem::path> pick_save(const SaveRequest& request) override {
    auto arguments = zenity_save_arguments(request);
    add_owner(arguments, request.owner);
    const auto paths = zenity_chosen_paths(run_zenity(std::move(arguments), request.owner), false);
    if (paths.empty() || !std::filesystem::path(paths.front()).is_absolute()) return std::nullopt;
    const std::filesystem::path chosen(paths.front());
    const auto path = with_default_extension(chosen, request.default_extension);
    if (path != chosen && std::filesystem::exists(path)) {
      // The dialog asked about replacing the name as typed; the added extension names
      // another file, which must not be replaced without asking.
      MessageBoxRequest ask{MessageIcon::Warning, MessageButtons::YesNo, request.title.empty() ? "Save" : request.title,
                            "A file named \u201c" + path.filename().string() + "\u201d already exists. Replace it?",
                            {}, request.owner};
      if (show_message(ask) != MessageAnswer::Yes) return std::nullopt;
    }
    return path;
  }

 private:
  static std::string zenity_exit_text(const ProcessOutput& output) {
    const std::string reason = last_line(output.err);
    return "exit status " + std::to_string(output.exit_code) + (reason.empty() ? "" : " (" + reason + ")");
  }

  // What zenity printed when the user accepted; nothing on cancel (exit status 1) or failure.
  // A dialog that could not be shown is reported in an error box: the user asked for it and
  // would otherwise see nothing happen.
  std::string run_zenity(std::vector<std::string> arguments, const OsWindow* owner) {
    arguments.insert(arguments.begin(), zenity_);
    auto result = run_process(arguments);
    if (!result || (result->exit_code != 0 && result->exit_code != 1)) {
      const std::string reason = !result ? "zenity could not be started: " + result.error()
                                         : "zenity ended with " + zenity_exit_text(*result);
      base::log("tavio", "file dialog could not be shown: {}", reason);
      show_message({MessageIcon::Error, MessageButtons::Ok, "Could not show the file dialog",
                    "The file dialog could not be shown: " + reason + ".", {}, owner});
      return {};
    }
    if (result->exit_code == 1) return {};  // cancelled
    return std::move(result->out);
  }

  std::string zenity_;
  MessageBoxRoute sdl_box_;
  std::thread::id ui_thread_;  // the thread that made these dialogs
};

}  // namespace

std::filesystem::path with_default_extension(const std::filesystem::path& path, const std::string& extension) {
  if (extension.empty() || path.filename().empty() || path.filename().has_extension()) return path;
  std::filesystem::path extended = path;
  extended += "." + extension;
  return extended;
}

std::unique_ptr<Dialogs> make_system_dialogs(std::string zenity, MessageBoxRoute sdl_box) {
  return std::make_unique<SystemDialogs>(std::move(zenity), std::move(sdl_box));
}

}  // namespace tavio::platform
