#pragma once
// A scratch folder with a document file in it, changed the way other programs change files,
// for the tests of the document watch.

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "tavio/app/core/document_watch.h"

namespace tavio::testing {

class WatchedFolder {
 public:
  explicit WatchedFolder(const std::string& name)
      : folder_(std::filesystem::temp_directory_path() / (name + "-" + std::to_string(::getpid()))) {
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_);
  }
  ~WatchedFolder() { std::filesystem::remove_all(folder_); }

  const std::filesystem::path& folder() const { return folder_; }
  std::filesystem::path file(const std::string& name) const { return folder_ / name; }

  // Writes `text` into the file in place (same file, new contents and time).
  void write(const std::string& name, const std::string& text) const {
    std::ofstream out(file(name), std::ios::binary | std::ios::trunc);
    out << text;
  }

  // Waits until the watch thread has reported a change, then a little longer, so that every
  // batch of the change is in the channel.
  static bool await_events(DocumentWatch& watch) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (watch.folder->events().size() == 0) {
      if (std::chrono::steady_clock::now() > end) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    return true;
  }

 private:
  std::filesystem::path folder_;
};

// A clock the test moves by hand.
struct FakeClock {
  platform::Instant at = platform::Clock::now();
  platform::Instant operator()() const { return at; }
  platform::Instant after(double seconds) const {
    return at + std::chrono::duration_cast<platform::Clock::duration>(std::chrono::duration<double>(seconds));
  }
  void advance(double seconds) { at = after(seconds); }
};

}  // namespace tavio::testing
