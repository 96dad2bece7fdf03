// The desktop's own dialogs: SDL message boxes, zenity file pickers.

#include <array>
#include <cctype>

#include "base/log.h"
#include "tavio/platform/dialogs.h"
#include "tavio/platform/os_window.h"
#include "tavio/platform/process.h"

// Last: the X11 headers it pulls in define macros such as Status.
#include <SDL_syswm.h>

namespace tavio::platform {
namespace {

// zenity's filter syntax is "name | pattern pattern"; a bar in the name would split it.
std::string filter_argument(const FileFilter& filter) {
  std::string name = filter.name;
  for (char& c : name) {
    if (c == '|') c = '/';
  }
  std::string argument = "--file-filter=" + name + " |";
  for (const auto& pattern : filter.patterns) {
    // Windows' "*.*" means every file; on Linux it would skip names without a dot.
    argument += ' ';
    argument += pattern == "*.*" ? "*" : case_insensitive_pattern(pattern);
  }
  return argument;
}

void add_owner(std::vector<std::string>& arguments, const OsWindow* owner) {
  if (owner == nullptr) return;
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(owner->sdl(), &info) == SDL_TRUE && info.subsystem == SDL_SYSWM_X11) {
    arguments.push_back("--modal");
    arguments.push_back("--attach=" + std::to_string(static_cast<unsigned long>(info.info.x11.window)));
  }
}

class SystemDialogs final : public Dialogs {
 public:
  explicit SystemDialogs(std::string zenity) : zenity_(std::move(zenity)) {}

  MessageAnswer show_message(const MessageBoxRequest& request) override {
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
    std::vector<SDL_MessageBoxButtonData> buttons;
    for (size_t i = 0; i < choices.size(); ++i) {
      SDL_MessageBoxButtonData button{};
      button.buttonid = static_cast<int>(i);
      button.text = i < request.labels.size() ? request.labels[i].c_str() : choices[i].fallback;
      if (i == 0) button.flags |= SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT;
      if (i + 1 == choices.size()) button.flags |= SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;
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
    data.message = request.text.c_str();
    data.numbuttons = static_cast<int>(buttons.size());
    data.buttons = buttons.data();
    int chosen = -1;
    if (SDL_ShowMessageBox(&data, &chosen) != 0) {
      base::log("tavio", "message box could not be shown ({}): {}: {}", SDL_GetError(), request.title, request.text);
      return MessageAnswer::Cancel;
    }
    if (chosen < 0 || static_cast<size_t>(chosen) >= choices.size()) return MessageAnswer::Cancel;
    return choices[static_cast<size_t>(chosen)].answer;
  }

  std::vector<std::filesystem::path> pick_open(const OpenRequest& request) override {
    auto arguments = zenity_open_arguments(request);
    add_owner(arguments, request.owner);
    auto lines = run_zenity(std::move(arguments));
    std::vector<std::filesystem::path> paths;
    for (auto& line : lines) {
      std::filesystem::path path(line);
      if (!path.is_absolute()) continue;  // not a file-system path
      paths.push_back(request.folders ? std::filesystem::absolute(path) : path);
      if (!request.multiple) break;
    }
    return paths;
  }

  std::optional<std::filesystem::path> pick_save(const SaveRequest& request) override {
    auto arguments = zenity_save_arguments(request);
    add_owner(arguments, request.owner);
    const auto lines = run_zenity(std::move(arguments));
    if (lines.empty() || !std::filesystem::path(lines.front()).is_absolute()) return std::nullopt;
    const std::filesystem::path chosen(lines.front());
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
  // The lines zenity printed when the user accepted; nothing on cancel or failure.
  std::vector<std::string> run_zenity(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), zenity_);
    auto result = run_process(arguments);
    if (!result) {
      base::log("tavio", "file dialogs need zenity, which could not be started: {}", result.error());
      return {};
    }
    if (result->exit_code == 1) return {};  // cancelled
    if (result->exit_code != 0) {
      base::log("tavio", "file dialog failed (zenity exit status {})", result->exit_code);
      return {};
    }
    std::vector<std::string> lines;
    size_t start = 0;
    const std::string& out = result->out;
    while (start < out.size()) {
      size_t end = out.find('\n', start);
      if (end == std::string::npos) end = out.size();
      if (end > start) lines.push_back(out.substr(start, end - start));
      start = end + 1;
    }
    return lines;
  }

  std::string zenity_;
};

}  // namespace

std::filesystem::path with_default_extension(const std::filesystem::path& path, const std::string& extension) {
  if (extension.empty() || path.filename().empty() || path.filename().has_extension()) return path;
  std::filesystem::path extended = path;
  extended += "." + extension;
  return extended;
}

std::string case_insensitive_pattern(const std::string& pattern) {
  std::string out;
  for (char c : pattern) {
    const auto u = static_cast<unsigned char>(c);
    if (std::isalpha(u) != 0) {
      out += '[';
      out += static_cast<char>(std::tolower(u));
      out += static_cast<char>(std::toupper(u));
      out += ']';
    } else {
      out += c;
    }
  }
  return out;
}

std::vector<std::string> zenity_open_arguments(const OpenRequest& request) {
  std::vector<std::string> arguments = {"--file-selection"};
  if (request.folders) arguments.push_back("--directory");
  if (request.multiple) {
    arguments.push_back("--multiple");
    arguments.push_back("--separator=\n");
  }
  if (!request.title.empty()) arguments.push_back("--title=" + request.title);
  if (!request.ok_label.empty()) arguments.push_back("--ok-label=" + request.ok_label);
  for (const auto& filter : request.filters) arguments.push_back(filter_argument(filter));
  return arguments;
}

std::vector<std::string> zenity_save_arguments(const SaveRequest& request) {
  std::vector<std::string> arguments = {"--file-selection", "--save", "--confirm-overwrite"};
  if (!request.title.empty()) arguments.push_back("--title=" + request.title);
  if (!request.suggested_name.empty()) arguments.push_back("--filename=" + request.suggested_name);
  if (!request.filter.patterns.empty()) arguments.push_back(filter_argument(request.filter));
  return arguments;
}

std::unique_ptr<Dialogs> make_system_dialogs(std::string zenity) {
  return std::make_unique<SystemDialogs>(std::move(zenity));
}

}  // namespace tavio::platform
