#pragma once
// Modal dialogs: message boxes and the file pickers for opening, saving and choosing a
// folder. One interface, three back-ends:
//   - SystemDialogs: SDL message boxes (zenity's where SDL cannot show one) and zenity file
//     dialogs (dialogs_system.cpp, zenity.cpp);
//   - ScriptedDialogs: answers from a list, for tests and headless runs; never blocks.
// Every call blocks its caller until answered; cancelling and failing give the empty answer.
// Message boxes without an owner window may be asked for on any thread.

#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace tavio::platform {

class OsWindow;

enum class MessageIcon { Error, Information, Question, Warning };
enum class MessageButtons { Ok, YesNo, YesNoCancel };
// Closing a box without choosing a button answers Cancel, whatever its buttons: a two-button
// question closed is answered neither Yes nor No.
enum class MessageAnswer { Ok, Yes, No, Cancel };
// The button Return picks: the first (OK, Yes), or Cancel, for a question whose other answers
// both give something up. Escape picks Cancel, or OK in a box that has only OK; it picks no
// button of a two-button question.
enum class DefaultButton { First, Cancel };

struct MessageBoxRequest {
  MessageIcon icon = MessageIcon::Information;
  MessageButtons buttons = MessageButtons::Ok;
  std::string title;
  std::string text;
  // Labels in place of "OK" / "Yes", "No" / "Yes", "No", "Cancel", in that order; empty
  // keeps the usual ones.
  std::vector<std::string> labels;
  const OsWindow* owner = nullptr;
  // Cancel only where the box has a Cancel button.
  DefaultButton default_button = DefaultButton::First;
};

struct FileFilter {
  std::string name;                   // "Video files"
  std::vector<std::string> patterns;  // "*.mp4", "*.mov"; matched without regard to case
};

struct OpenRequest {
  std::string title;     // empty: the dialog's own
  std::string ok_label;  // empty: the dialog's own
  std::vector<FileFilter> filters;
  bool multiple = false;
  bool folders = false;  // pick folders instead of files
  const OsWindow* owner = nullptr;
};

struct SaveRequest {
  std::string title;
  std::string suggested_name;
  std::filesystem::path folder;  // where the dialog opens; empty: where the dialog itself chooses
  FileFilter filter;
  // Added (after a dot) to a chosen name that has no extension.
  std::string default_extension;
  const OsWindow* owner = nullptr;
};

class Dialogs {
 public:
  virtual ~Dialogs() = default;
  virtual MessageAnswer show_message(const MessageBoxRequest& request) = 0;
  // The chosen paths in the dialog's order; empty when cancelled.
  virtual std::vector<std::filesystem::path> pick_open(const OpenRequest& request) = 0;
  virtual std::optional<std::filesystem::path> pick_save(const SaveRequest& request) = 0;
};

// `path` with `extension` added (after a dot) when its file name has no extension.
std::filesystem::path with_default_extension(const std::filesystem::path& path, const std::string& extension);

// A file-name pattern that matches regardless of letter case ("*.mp4" gives "*.[mM][pP]4").
std::string case_insensitive_pattern(const std::string& pattern);

// One way of showing a message box: the button chosen, or none when the box could not be
// shown (the reason into `why`).
using MessageBoxRoute = std::function<std::optional<MessageAnswer>(const MessageBoxRequest&, std::string& why)>;
// SDL's own box.
std::optional<MessageAnswer> show_sdl_message_box(const MessageBoxRequest& request, std::string& why);

// The zenity command line of an open or save dialog, or of a message box (without the
// program name).
std::vector<std::string> zenity_open_arguments(const OpenRequest& request);
std::vector<std::string> zenity_save_arguments(const SaveRequest& request);
// The paths a file dialog printed when it was accepted, whole, whatever their names hold (a
// newline included): one, or for an open dialog of several files each of them in order.
std::vector<std::string> zenity_chosen_paths(const std::string& out, bool multiple);
std::vector<std::string> zenity_message_arguments(const MessageBoxRequest& request);
// The button a zenity message box answered, from its exit status and what it printed; none
// when zenity failed (any status but 0 and 1).
std::optional<MessageAnswer> zenity_message_answer(const MessageBoxRequest& request, int exit_code,
                                                   const std::string& out);

// SDL message boxes and zenity file dialogs. `zenity` is the program started for file
// dialogs, and for message boxes where SDL cannot show one or that are asked for on another
// thread than the one that made the dialogs (looked up in PATH). A message box
// neither can show answers Cancel, with a log line; a file dialog that cannot be shown says
// so in an error box and answers as cancelled.
//
// `sdl_box` is the first route a message box takes: SDL's box unless a test puts a route of
// its own there (one that fails, say, to reach zenity's box on any machine).
std::unique_ptr<Dialogs> make_system_dialogs(std::string zenity = "zenity",
                                              MessageBoxRoute sdl_box = show_sdl_message_box);

// Answers from a list, in order, and records every request. A request whose next answer is
// of the wrong kind, or that finds the list empty, gets the empty answer (Cancel, nothing).
class ScriptedDialogs final : public Dialogs {
 public:
  // A message answer, or the paths an open or save dialog returns (empty: cancelled).
  using Answer = std::variant<MessageAnswer, std::vector<std::filesystem::path>>;

  struct Record {
    enum class Kind { Message, Open, Save } kind;
    std::string title;
    std::string text;  // message text, or the suggested file name of a save dialog
    std::variant<MessageBoxRequest, OpenRequest, SaveRequest> request;
  };

  explicit ScriptedDialogs(std::vector<Answer> answers = {});

  void push(Answer answer);
  std::vector<Record> records() const;
  size_t answers_left() const;

  MessageAnswer show_message(const MessageBoxRequest& request) override;
  std::vector<std::filesystem::path> pick_open(const OpenRequest& request) override;
  std::optional<std::filesystem::path> pick_save(const SaveRequest& request) override;

 private:
  std::optional<Answer> next();

  mutable std::mutex mutex_;
  std::vector<Answer> answers_;
  size_t next_ = 0;
  std::vector<Record> records_;
};

}  // namespace tavio::platform
