#pragma once
// The program's modal message boxes, each a plain blocking call over a `Dialogs` back-end
// (SDL boxes on a desktop; a headless run's scripted back-end logs a "[dialog]" line and
// never blocks). The caller gives every title and text.

#include <string>
#include <vector>

#include "tavio/platform/dialogs.h"

namespace tavio::platform {

// An error icon and an OK button.
void show_error_box(Dialogs& dialogs, const OsWindow* owner, std::string title, std::string text);
// An information icon and an OK button, without owner.
void show_info_box(Dialogs& dialogs, std::string title, std::string text);
// A question with Yes and No (or the two labels given): Yes, No, or Cancel when the box was
// closed without an answer or could not be shown. Return answers Yes; Escape nothing.
MessageAnswer ask_yes_no_answer(Dialogs& dialogs, const OsWindow* owner, std::string title, std::string text,
                                std::vector<std::string> labels = {});
// The same for a question where a box left unanswered may count as No: true only for Yes.
bool ask_yes_no(Dialogs& dialogs, const OsWindow* owner, std::string title, std::string text,
                std::vector<std::string> labels = {});
// The same without owner.
bool ask_question(Dialogs& dialogs, std::string title, std::string text);

enum class YesNoCancel { Yes = 0, No = 1, Cancel = 2 };
// A warning with Yes, No and Cancel (or the three labels given); closing the box, Escape and a
// box that cannot be shown answer Cancel. Return answers the default button.
YesNoCancel ask_yes_no_cancel(Dialogs& dialogs, const OsWindow* owner, std::string title, std::string text,
                              std::vector<std::string> labels = {},
                              DefaultButton default_button = DefaultButton::First);

}  // namespace tavio::platform
