#pragma once
// The one thread that sends reports: first the envelopes spooled by earlier crashes, then
// whatever the process queues, one post at a time. The queue is bounded: when it is full a
// report is dropped rather than holding up its caller.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "base/channel.h"
#include "tavio/telemetry/transport.h"

namespace tavio::telemetry {

class Sender {
 public:
  static constexpr std::size_t kQueueCapacity = 64;

  // `spool_dir`: where earlier crashes left envelopes to send first (none: nothing spooled).
  // `debug` logs every post and its answer.
  Sender(std::unique_ptr<Transport> transport, std::optional<std::filesystem::path> spool_dir, bool debug);
  ~Sender();
  Sender(const Sender&) = delete;
  Sender& operator=(const Sender&) = delete;

  // False when the queue is full or closed (the report is dropped).
  bool enqueue(std::string envelope, std::string what);
  // Waits until everything queued so far (and the spool) is sent or given up; false when the
  // time ran out first.
  bool flush(std::chrono::milliseconds timeout);
  // Stops taking reports, waits up to `timeout` for the queue to empty, then abandons what
  // is left (a post in progress is aborted) and ends the thread.
  void shutdown(std::chrono::milliseconds timeout);

 private:
  struct Item {
    std::string envelope;
    std::string what;
  };

  void run(base::Receiver<Item> queue, std::optional<std::filesystem::path> spool_dir);
  void send_spool(const std::filesystem::path& spool_dir);
  PostAnswer post(const std::string& envelope, const std::string& what);
  void finished_one();

  std::unique_ptr<Transport> transport_;
  bool debug_;
  std::mutex queue_mutex_;
  base::Sender<Item> queue_;
  std::mutex mutex_;
  std::condition_variable idle_;
  std::size_t pending_ = 0;  // queued or in progress, the spool pass counting as one
  std::atomic<bool> stopping_{false};
  std::thread thread_;
};

}  // namespace tavio::telemetry
