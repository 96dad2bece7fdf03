/*
 * Builds a MessageBoxRequest with a fixed icon and button set, hands it to Dialogs::show_message
 * and narrows the answer to what each caller needs. Every call returns only when the back-end's
 * show_message does.
 */
#include "tavio/platform/message_boxes.h"

#include <utility>

namespace tavio::platform {
namespace {

// Labels default to none and the default button to the first.
MessageAnswer show(Dialogs& dialogs, MessageIcon icon, MessageButtons buttons, const OsWindow* owner,
                   std::string title, std::string text, std::vector<std::string> labels = {},
                   DefaultButton default_button = DefaultButton::First) {
  MessageBoxRequest request;
  request.icon = icon;
  request.buttons = buttons;
  request.title = std::move(title);
  request.text = std::move(text);
  request.labels = std::move(labels);
  request.owner = owner;
  request.default_button = default_button;
  return dialogs.show_message(request);
}

}  // namespace

void show_error_box(Dialogs& dialogs, const OsWindow* owner, std::string title, std::string text) {
  // The answer is ignored; the only button is OK.
  show(dialogs, MessageIcon::Error, MessageButtons::Ok, owner, std::move(title), std::move(text));
}

void show_info_box(Dialogs& dialogs, std::string title, std::string text) {
  // Passes no owner window.
  show(dialogs, MessageIcon::Information, MessageButtons::Ok, nullptr, std::move(title), std::move(text));
}

MessageAnswer ask_yes_no_answer(Dialogs& dialogs, const OsWindow* owner, std::string title, std::string text,
                                std::vector<std::string> labels) {
  const MessageAnswer answer = show(dialogs, MessageIcon::Question, MessageButtons::YesNo, owner, std::move(title),
                                    std::move(text), std::move(labels));
  // Any answer other than Yes or No becomes Cancel, so callers see three outcomes.
  return answer == MessageAnswer::Yes || answer == MessageAnswer::No ? answer : MessageAnswer::Cancel;
}

bool ask_yes_no(Dialogs& dialogs, const OsWindow* owner, std::string title, std::string text,
                std::vector<std::string> labels) {
  // Cancel counts as No here: both give false.
  return ask_yes_no_answer(dialogs, owner, std::move(title), std::move(text), std::move(labels)) ==
         MessageAnswer::Yes;
}

bool ask_question(Dialogs& dialogs, std::string title, std::string text) {
  // No owner and no labels.
  return ask_yes_no(dialogs, nullptr, std::move(title), std::move(text));
}

YesNoCancel ask_yes_no_cancel(Dialogs& dialogs, const OsWindow* owner, std::string title, std::string text,
                              std::vector<std::string> labels, DefaultButton default_button) {
  // Only this question uses a warning icon and lets the caller choose the default button.
  switch (show(dialogs, MessageIcon::Warning, MessageButtons::YesNoCancel, owner, std::move(title), std::move(text),
               std::move(labels), default_button)) {
    case MessageAnswer::Yes:
      return YesNoCancel::Yes;
    case MessageAnswer::No:
      return YesNoCancel::No;
    // Covers Cancel and any other answer the back-end gives.
    default:
      return YesNoCancel::Cancel;
  }
}

}  // namespace tavio::platform
