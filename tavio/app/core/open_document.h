#pragma once
// The open document on the application side: created only when a loaded document is
// installed, dropped when it is closed or replaced.

#include <atomic>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "present/pipeline/decode_messages.h"
#include "present/playback/playback_clock.h"
#include "present/presentation_model.h"
#include "tavio/app/core/undo_history.h"
#include "tavio/app/core/playback_session.h"
#include "tavio/platform/event_loop.h"

namespace tavio {

using SharedFlag = std::shared_ptr<std::atomic<bool>>;

// Raises its flag when dropped: the media workers of a document end with it.
class RaiseOnDrop {
 public:
  explicit RaiseOnDrop(present::StopFlag flag = nullptr) : flag_(std::move(flag)) {}
  RaiseOnDrop(RaiseOnDrop&& other) noexcept : flag_(std::move(other.flag_)) {}
  RaiseOnDrop& operator=(RaiseOnDrop&& other) noexcept {
    if (this != &other) {
      raise();
      flag_ = std::move(other.flag_);
    }
    return *this;
  }
  RaiseOnDrop(const RaiseOnDrop&) = delete;
  RaiseOnDrop& operator=(const RaiseOnDrop&) = delete;
  ~RaiseOnDrop() { raise(); }

  const present::StopFlag& flag() const { return flag_; }
  void raise() {
    if (flag_) flag_->store(true);
  }

 private:
  present::StopFlag flag_;
};

struct OpenDocument {
  std::filesystem::path path;
  present::PresentationModel model;  // its `plans` are the document's media-group plans
  // One per media-group plan, in plan order.
  std::vector<PlaybackSession> sessions;
  std::vector<std::string> audible_groups;
  // Groups that were audible when they left the document: heard again when they come back.
  std::vector<std::string> parked_audible_groups;
  UndoHistory history;
  present::PlaybackClock clock;  // with the seek generation
  platform::Instant frame_stats_epoch{};
  // Raised by the media workers' watcher once every worker passed its start.
  SharedFlag workers_done = std::make_shared<std::atomic<bool>>(false);
  bool workers_done_seen = false;
  // Raised to end the media workers; raised when the document is dropped.
  RaiseOnDrop workers_cancel;

  bool is_edited() const { return history.is_edited(); }
};

}  // namespace tavio
