#pragma once
// Work done ahead on a thread of its own: the thread makes items in order (decoded photos,
// video frames) into a small bounded channel while the export's own thread composes and
// writes the ones before, so decoding overlaps drawing and encoding without changing the
// order anything is seen in. Dropping the reader stops the thread after the item it is making.

#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>

#include "base/channel.h"
#include "base/log.h"
#include "base/thread_failure.h"
#include "base/thread_name.h"

namespace present {

template <class T>
class ReadAhead {
 public:
  // Runs `make` on a thread named `name` until it gives none (the end) or the reader is gone;
  // at most `depth` made items wait to be taken.
  ReadAhead(std::string name, std::size_t depth, std::function<std::optional<T>()> make)
      : failure_(std::make_shared<Failure>()) {
    auto [tx, rx] = base::make_channel<T>(depth);
    rx_ = std::move(rx);
    thread_ = std::thread([name = std::move(name), make = std::move(make), tx = std::move(tx),
                           failure = failure_]() mutable {
      base::name_current_thread(name);
      try {
        while (std::optional<T> item = make()) {
          if (!tx.send(std::move(*item))) break;  // the reader is gone
        }
      } catch (const std::exception& e) {
        failure->set(name, e.what());
      } catch (...) {
        failure->set(name, "unknown exception");
      }
    });
  }
  ReadAhead(const ReadAhead&) = delete;
  ReadAhead& operator=(const ReadAhead&) = delete;
  ~ReadAhead() {
    rx_.reset();  // a thread waiting for room sees the channel closed
    if (thread_.joinable()) thread_.join();
  }

  // The next item, waiting for it; none at the end, or when the thread failed (`failure`).
  std::optional<T> next() { return rx_.recv(); }

  // Why the thread stopped early, once `next` gave none; empty when it reached the end.
  std::string failure() const { return failure_->text(); }

 private:
  struct Failure {
    std::mutex mutex;
    std::string what;
    void set(const std::string& name, const std::string& text) {
      base::log("export", "{} failed: {}", name, text);
      base::report_thread_failure(name, text);
      std::lock_guard lock(mutex);
      what = text;
    }
    std::string text() {
      std::lock_guard lock(mutex);
      return what;
    }
  };

  base::Receiver<T> rx_;
  std::shared_ptr<Failure> failure_;
  std::thread thread_;
};

}  // namespace present
