/*
 * Replays queued answers in order. Every request is recorded, then takes the next answer under the
 * mutex. It falls back to the empty answer when the list is exhausted or the answer is of the
 * wrong kind. The cursor only advances, so a mismatched answer is still used up. Every public
 * method locks, so answers can be pushed and records read from other threads.
 */
#include "base/log.h"
#include "tavio/platform/dialogs.h"

namespace tavio::platform {

ScriptedDialogs::ScriptedDialogs(std::vector<Answer> answers) : answers_(std::move(answers)) {}

void ScriptedDialogs::push(Answer answer) {
  std::lock_guard lock(mutex_);
  answers_.push_back(std::move(answer));
}

std::vector<ScriptedDialogs::Record> ScriptedDialogs::records() const {
  std::lock_guard lock(mutex_);
  return records_;
}

size_t ScriptedDialogs::answers_left() const {
  std::lock_guard lock(mutex_);
  // This never underflows, because next_ only advances while it is below the size.
  return answers_.size() - next_;
}

// The caller must already hold mutex_.
std::optional<ScriptedDialogs::Answer> ScriptedDialogs::next() {
  if (next_ >= answers_.size()) return std::nullopt;
  return answers_[next_++];
}

MessageAnswer ScriptedDialogs::show_message(const MessageBoxRequest& request) {
  std::lock_guard lock(mutex_);
  // The request is recorded before any answer is taken, so it is listed even when it goes
  // unanswered.
  records_.push_back({Record::Kind::Message, request.title, request.text, request});
  // Nobody sees a box here, so its text goes to the log instead of being lost.
  base::log("dialog", "{}: {}", request.title, request.text);
  const auto answer = next();
  if (!answer || !std::holds_alternative<MessageAnswer>(*answer)) return MessageAnswer::Cancel;
  const MessageAnswer given = std::get<MessageAnswer>(*answer);
  // An answer the box has no button for counts as closing it.
  const bool fits = request.buttons == MessageButtons::Ok
                        ? given == MessageAnswer::Ok
                        : given == MessageAnswer::Yes || given == MessageAnswer::No ||
                              (given == MessageAnswer::Cancel && request.buttons == MessageButtons::YesNoCancel);
  return fits ? given : MessageAnswer::Cancel;
}

std::vector<std::filesystem::path> ScriptedDialogs::pick_open(const OpenRequest& request) {
  std::lock_guard lock(mutex_);
  records_.push_back({Record::Kind::Open, request.title, "", request});
  const auto answer = next();
  if (!answer || !std::holds_alternative<std::vector<std::filesystem::path>>(*answer)) return {};
  auto paths = std::get<std::vector<std::filesystem::path>>(*answer);
  // A single-file open keeps only the first scripted path.
  if (!request.multiple && paths.size() > 1) paths.resize(1);
  return paths;
}

std::optional<std::filesystem::path> ScriptedDialogs::pick_save(const SaveRequest& request) {
  std::lock_guard lock(mutex_);
  records_.push_back({Record::Kind::Save, request.title, request.suggested_name, request});
  const auto answer = next();
  if (!answer || !std::holds_alternative<std::vector<std::filesystem::path>>(*answer)) return std::nullopt;
  const auto& paths = std::get<std::vector<std::filesystem::path>>(*answer);
  // An empty list stands for a cancelled dialog; otherwise only the first path is used, with the
  // default extension added when its name has none.
  if (paths.empty()) return std::nullopt;
  return with_default_extension(paths.front(), request.default_extension);
}

}  // namespace tavio::platform
