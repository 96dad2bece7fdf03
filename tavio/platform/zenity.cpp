// The command lines zenity is started with and what its answers mean. zenity refuses, with
// exit status 255, an option its dialog kind does not take (its file chooser takes no button
// labels), so each kind is given only the options it lists.

#include <cctype>
#include <string_view>
#include <system_error>

#include "tavio/platform/dialogs.h"
#include "tavio/platform/message_wrap.h"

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

// The label of the box's button `i`: the request's own, else the usual one.
std::string button_label(const MessageBoxRequest& request, std::size_t i) {
  if (i < request.labels.size() && !request.labels[i].empty()) return request.labels[i];
  static const char* const kYesNo[] = {"Yes", "No"};
  static const char* const kYesNoCancel[] = {"Yes", "No", "Cancel"};
  switch (request.buttons) {
    case MessageButtons::Ok: return "OK";
    case MessageButtons::YesNo: return i < 2 ? kYesNo[i] : "";
    case MessageButtons::YesNoCancel: return i < 3 ? kYesNoCancel[i] : "";
  }
  return "";
}

// What an open dialog of several files prints between two paths. The file chooser prints every
// path with single slashes (only a path's very start may hold two, which the system reads as
// one), so two slashes never stand inside a path, and a name may hold any other text.
constexpr std::string_view kPathSeparator = "//";

// A question's answers (0 Yes, 1 No, 2 Cancel) in the order of zenity's buttons. Return picks
// the first button, and the switch mode every answer needs has no way to make another the
// default: where Cancel is the default, it comes first.
std::vector<std::size_t> question_order(const MessageBoxRequest& request) {
  if (request.buttons == MessageButtons::YesNo) return {0, 1};
  if (request.default_button == DefaultButton::Cancel) return {2, 0, 1};
  return {0, 1, 2};
}

const char* icon_name(MessageIcon icon) {
  switch (icon) {
    case MessageIcon::Error: return "dialog-error";
    case MessageIcon::Warning: return "dialog-warning";
    case MessageIcon::Information: return "dialog-information";
    case MessageIcon::Question: break;
  }
  return "dialog-question";
}

}  // namespace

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

// The file chooser keeps its own accept button: `ok_label` has no zenity option.
std::vector<std::string> zenity_open_arguments(const OpenRequest& request) {
  std::vector<std::string> arguments = {"--file-selection"};
  if (request.folders) arguments.push_back("--directory");
  if (request.multiple) {
    arguments.push_back("--multiple");
    arguments.push_back("--separator=" + std::string(kPathSeparator));
  }
  if (!request.title.empty()) arguments.push_back("--title=" + request.title);
  for (const auto& filter : request.filters) arguments.push_back(filter_argument(filter));
  return arguments;
}

std::vector<std::string> zenity_save_arguments(const SaveRequest& request) {
  std::vector<std::string> arguments = {"--file-selection", "--save", "--confirm-overwrite"};
  if (!request.title.empty()) arguments.push_back("--title=" + request.title);
  if (!request.folder.empty()) {
    // zenity opens the folder of a whole path and fills in its last name; a path that is not
    // whole would name the name alone. A folder that no longer exists opens the nearest one
    // above it that does.
    std::error_code unknown;
    const std::filesystem::path folder = std::filesystem::absolute(request.folder, unknown);
    arguments.push_back("--filename=" + ((unknown ? request.folder : folder) / request.suggested_name).string());
  } else if (!request.suggested_name.empty()) {
    arguments.push_back("--filename=" + request.suggested_name);
  }
  if (!request.filter.patterns.empty()) arguments.push_back(filter_argument(request.filter));
  return arguments;
}

std::vector<std::string> zenity_chosen_paths(const std::string& out, bool multiple) {
  // zenity ends its answer with one newline; everything before it is the answer.
  const std::string_view answer =
      std::string_view(out).substr(0, !out.empty() && out.back() == '\n' ? out.size() - 1 : out.size());
  if (answer.empty()) return {};
  if (!multiple) return {std::string(answer)};
  std::vector<std::string> paths;
  for (std::size_t start = 0; start < answer.size();) {
    // Looked for after the path's first character, which with the next may be a leading pair.
    std::size_t end = answer.find(kPathSeparator, start + 1);
    if (end == std::string_view::npos) end = answer.size();
    paths.emplace_back(answer.substr(start, end - start));
    start = end + kPathSeparator.size();
  }
  return paths;
}

std::vector<std::string> zenity_message_arguments(const MessageBoxRequest& request) {
  std::vector<std::string> arguments;
  if (request.buttons == MessageButtons::Ok) {
    switch (request.icon) {
      case MessageIcon::Error: arguments = {"--error"}; break;
      case MessageIcon::Warning: arguments = {"--warning"}; break;
      case MessageIcon::Information: arguments = {"--info"}; break;
      case MessageIcon::Question: arguments = {"--info", std::string("--icon-name=") + icon_name(request.icon)}; break;
    }
    arguments.push_back("--ok-label=" + button_label(request, 0));
  } else {
    // A question. Every answer is an extra button, which prints its label: a box closed, left
    // with Escape or destroyed prints nothing, and so answers none of them. zenity's own OK
    // button is left out: it prints nothing, and a destroyed box ends with its exit status.
    arguments = {"--question", "--switch"};
    if (request.icon != MessageIcon::Question) arguments.push_back(std::string("--icon-name=") + icon_name(request.icon));
    for (const std::size_t i : question_order(request)) {
      arguments.push_back("--extra-button=" + button_label(request, i));
    }
  }
  // The texts are shown as they are written, never read as markup, in the lines the text is
  // wrapped to: zenity's own wrapping leaves a long word such as a path whole, however wide.
  arguments.push_back("--no-markup");
  arguments.push_back("--no-wrap");
  arguments.push_back("--title=" + request.title);
  arguments.push_back("--text=" + wrap_message_text(request.text));
  return arguments;
}

std::optional<MessageAnswer> zenity_message_answer(const MessageBoxRequest& request, int exit_code,
                                                   const std::string& out) {
  if (exit_code != 0 && exit_code != 1) return std::nullopt;  // zenity failed
  std::string printed = out;
  while (!printed.empty() && (printed.back() == '\n' || printed.back() == '\r')) printed.pop_back();
  // A question's answer is the label its button printed; closing the box prints nothing.
  const auto printed_label = [&](std::size_t i) { return !printed.empty() && printed == button_label(request, i); };
  switch (request.buttons) {
    case MessageButtons::Ok: return exit_code == 0 ? MessageAnswer::Ok : MessageAnswer::Cancel;
    case MessageButtons::YesNo:
    case MessageButtons::YesNoCancel:
      if (printed_label(0)) return MessageAnswer::Yes;
      return printed_label(1) ? MessageAnswer::No : MessageAnswer::Cancel;
  }
  return std::nullopt;
}

}  // namespace tavio::platform
