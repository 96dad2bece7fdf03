#pragma once
// Message boxes that stay open until the test closes them: answered as ScriptedDialogs answers,
// each held until the test releases the boxes (ten seconds at most, so a test that waits in
// the wrong place fails rather than hangs), with the thread that asked for each noted.

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "tavio/platform/dialogs.h"

namespace tavio::platform::testing {

class HeldBoxes final : public Dialogs {
 public:
  explicit HeldBoxes(std::vector<ScriptedDialogs::Answer> answers = {}) : answers_(std::move(answers)) {}

  MessageAnswer show_message(const MessageBoxRequest& request) override {
    {
      std::unique_lock lock(mutex_);
      threads_.push_back(std::this_thread::get_id());
      changed_.notify_all();
      changed_.wait_for(lock, std::chrono::seconds(10), [this] { return released_; });
    }
    return answers_.show_message(request);
  }
  std::vector<std::filesystem::path> pick_open(const OpenRequest& request) override {
    return answers_.pick_open(request);
  }
  std::optional<std::filesystem::path> pick_save(const SaveRequest& request) override {
    return answers_.pick_save(request);
  }

  // Waits until `count` boxes were asked for (five seconds at most).
  bool wait_asked(std::size_t count) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(5), [&] { return threads_.size() >= count; });
  }
  void release() {
    std::lock_guard lock(mutex_);
    released_ = true;
    changed_.notify_all();
  }
  std::vector<std::thread::id> threads() {
    std::lock_guard lock(mutex_);
    return threads_;
  }
  std::vector<ScriptedDialogs::Record> records() const { return answers_.records(); }

 private:
  ScriptedDialogs answers_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::thread::id> threads_;
  bool released_ = false;
};

}  // namespace tavio::platform::testing
