#pragma once
// A fixture for the edit commands: the sample race open in a headless application, actions
// queued for its main window and drained, the program's log lines and the boxes it showed.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <initializer_list>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "base/json/writer.h"
#include "tavio/app/core/app.h"
#include "tavio/app/core/action_queue.h"
#include "tavio/app/turn/execute_action.h"
#include "tavio/app/tests/support/headless_app.h"

namespace tavio::testing {

// The program's own log lines of what was captured ("[tavio] …"), each with its line break.
inline std::string program_lines(const std::string& captured) {
  std::istringstream lines(captured);
  std::string logged;
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("[tavio]", 0) == 0) logged += line + "\n";
  }
  return logged;
}

class SampleEditTest : public ::testing::Test {
 protected:
  explicit SampleEditTest(const std::string& name) : run_(name) {}

  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(run_.open_sample());
    loaded_body_ = body();
  }

  App& app() { return run_.app(); }
  OpenDocument& document() { return *app().document; }
  datasource::LoadedDocument& loaded() { return *document().model.analysis.document; }
  const datasource::Document& content() { return loaded().document; }
  std::string body() { return base::json::to_compact(loaded().body); }

  // Queues the actions for the main window and drains the queue; returns what the program
  // logged (the boxes are read from the scripted dialogs' records).
  std::string run(std::initializer_list<Action> actions) {
    for (const Action& action : actions) push_action(app(), *app().main_window, action);
    ::testing::internal::CaptureStderr();
    run_pending_actions(app(), run_.loop());
    return program_lines(::testing::internal::GetCapturedStderr());
  }
  std::size_t boxes() { return run_.dialogs().records().size(); }
  platform::ScriptedDialogs::Record last_box() { return run_.dialogs().records().back(); }

  HeadlessApp run_;
  std::string loaded_body_;
};

// Answers the first question with its first button after doing something meanwhile (what
// another window's command would have done while the question was open); records the rest.
class ChangingDialogs final : public platform::Dialogs {
 public:
  explicit ChangingDialogs(std::function<void()> meanwhile) : meanwhile_(std::move(meanwhile)) {}
  platform::MessageAnswer show_message(const platform::MessageBoxRequest& request) override {
    texts.push_back(request.text);
    if (!meanwhile_) return platform::MessageAnswer::Ok;
    std::exchange(meanwhile_, nullptr)();
    return platform::MessageAnswer::Yes;
  }
  std::vector<std::filesystem::path> pick_open(const platform::OpenRequest&) override { return {}; }
  std::optional<std::filesystem::path> pick_save(const platform::SaveRequest&) override { return std::nullopt; }
  std::vector<std::string> texts;

 private:
  std::function<void()> meanwhile_;
};

}  // namespace tavio::testing
