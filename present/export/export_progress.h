#pragma once
// The one thing a running export shares with the user interface: frames written, the planned
// total, the phase and the cancel request. Atomics only; no ordering between the fields is
// relied on.

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>

namespace present {

enum class ExportPhase : std::uint64_t {
  Queued = 0,     // at creation; also while the job prepares and when preparing fails
  Rendering = 1,  // the compose pass runs
  Finishing = 2,  // the file is finalised
  Done = 3,
  Cancelled = 4,
  Failed = 5,
};

class ExportProgress {
 public:
  explicit ExportProgress(std::uint64_t total_frames) : total_frames_(total_frames) {}

  static std::shared_ptr<ExportProgress> create(std::uint64_t total_frames) {
    return std::make_shared<ExportProgress>(total_frames);
  }

  std::uint64_t frames_done() const { return frames_done_.load(std::memory_order_relaxed); }
  void add_frame() { frames_done_.fetch_add(1, std::memory_order_relaxed); }

  std::uint64_t total_frames() const { return total_frames_.load(std::memory_order_relaxed); }
  void set_total_frames(std::uint64_t total) { total_frames_.store(total, std::memory_order_relaxed); }

  // A stored code above 5 reads as Failed.
  ExportPhase phase() const;
  void set_phase(ExportPhase phase) { phase_.store(static_cast<std::uint64_t>(phase), std::memory_order_relaxed); }

  // Frames done over the total in single precision, at most 1; none while the total is 0.
  std::optional<float> fraction() const;

  // There is no way to clear the request.
  void request_cancel() { cancel_requested_.store(true, std::memory_order_relaxed); }
  bool cancel_requested() const { return cancel_requested_.load(std::memory_order_relaxed); }

 private:
  std::atomic<std::uint64_t> frames_done_{0};
  std::atomic<std::uint64_t> total_frames_{0};
  std::atomic<std::uint64_t> phase_{0};
  std::atomic<bool> cancel_requested_{false};
};

}  // namespace present
