#pragma once
// A multi-producer, multi-consumer FIFO between threads: bounded (senders see "full") or
// unbounded. Each end is a copyable handle; the channel counts the handles of each side, and
// once every sender is gone the receivers see it closed after the queue drains, once every
// receiver is gone sends fail with `Closed`. A thread that fails drops its handles and so
// disconnects its peers instead of leaving them waiting. A channel may ring a `Doorbell` at
// every change (an item put in or taken out, a side gone), for a thread that waits on this
// channel and on other things at once.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <utility>

#include "base/doorbell.h"

namespace base {

enum class SendResult { Sent, Full, Closed };
enum class RecvStatus { Received, Empty, Closed, TimedOut };

namespace channel_detail {

template <class T>
struct State {
  std::mutex mutex;
  std::condition_variable readable;  // an item arrived or the last sender left
  std::condition_variable writable;  // room appeared or the last receiver left
  std::deque<T> items;
  std::size_t capacity = 0;  // 0: unbounded
  std::size_t senders = 0;
  std::size_t receivers = 0;
  std::shared_ptr<Doorbell> bell;  // rung after every change, outside the lock; may be null

  bool full() const { return capacity != 0 && items.size() >= capacity; }
  void ring() const {
    if (bell) bell->ring();
  }
};

}  // namespace channel_detail

template <class T>
class Sender;
template <class T>
class Receiver;

template <class T>
struct ChannelPair {
  Sender<T> sender;
  Receiver<T> receiver;
};

// capacity 0 makes an unbounded channel; `bell`, when given, rings at every change.
template <class T>
ChannelPair<T> make_channel(std::size_t capacity = 0, std::shared_ptr<Doorbell> bell = nullptr);

template <class T>
class Sender {
 public:
  Sender() = default;
  Sender(const Sender& other) : state_(other.state_) { attach(); }
  Sender(Sender&& other) noexcept : state_(std::move(other.state_)) {}
  Sender& operator=(Sender other) noexcept {
    std::swap(state_, other.state_);
    return *this;
  }
  ~Sender() { reset(); }

  bool valid() const { return state_ != nullptr; }

  // Never blocks: Full when a bounded channel has no room, Closed when no receiver is left.
  SendResult try_send(T value) { return try_send_from(value); }

  // As try_send, but `value` is moved from only when it is sent: on Full or Closed the caller
  // still holds it and can offer it again.
  SendResult try_send_from(T& value) {
    if (!state_) return SendResult::Closed;
    {
      std::lock_guard lock(state_->mutex);
      if (state_->receivers == 0) return SendResult::Closed;
      if (state_->full()) return SendResult::Full;
      state_->items.push_back(std::move(value));
    }
    state_->readable.notify_one();
    state_->ring();
    return SendResult::Sent;
  }

  // Waits for room; false when the channel closed (no receiver left).
  bool send(T value) {
    if (!state_) return false;
    {
      std::unique_lock lock(state_->mutex);
      state_->writable.wait(lock, [&] { return state_->receivers == 0 || !state_->full(); });
      if (state_->receivers == 0) return false;
      state_->items.push_back(std::move(value));
    }
    state_->readable.notify_one();
    state_->ring();
    return true;
  }

  bool is_closed() const {
    if (!state_) return true;
    std::lock_guard lock(state_->mutex);
    return state_->receivers == 0;
  }

  // Drops this handle now (the last one closes the channel for receivers).
  void reset() {
    if (!state_) return;
    bool last = false;
    {
      std::lock_guard lock(state_->mutex);
      last = --state_->senders == 0;
    }
    if (last) {
      state_->readable.notify_all();
      state_->ring();
    }
    state_.reset();
  }

 private:
  friend ChannelPair<T> make_channel<T>(std::size_t, std::shared_ptr<Doorbell>);
  explicit Sender(std::shared_ptr<channel_detail::State<T>> state) : state_(std::move(state)) {
    attach();
  }
  void attach() {
    if (!state_) return;
    std::lock_guard lock(state_->mutex);
    ++state_->senders;
  }
  std::shared_ptr<channel_detail::State<T>> state_;
};

template <class T>
class Receiver {
 public:
  Receiver() = default;
  Receiver(const Receiver& other) : state_(other.state_) { attach(); }
  Receiver(Receiver&& other) noexcept : state_(std::move(other.state_)) {}
  Receiver& operator=(Receiver other) noexcept {
    std::swap(state_, other.state_);
    return *this;
  }
  ~Receiver() { reset(); }

  bool valid() const { return state_ != nullptr; }

  // Waits for an item; none once the channel is closed and drained.
  std::optional<T> recv() {
    if (!state_) return std::nullopt;
    std::optional<T> out;
    {
      std::unique_lock lock(state_->mutex);
      state_->readable.wait(lock, [&] { return !state_->items.empty() || state_->senders == 0; });
      if (state_->items.empty()) return std::nullopt;
      out.emplace(std::move(state_->items.front()));
      state_->items.pop_front();
    }
    state_->writable.notify_one();
    state_->ring();
    return out;
  }

  // Never blocks. Received fills `out`; Empty while senders remain; Closed when drained and
  // every sender is gone.
  RecvStatus try_recv(T& out) {
    if (!state_) return RecvStatus::Closed;
    {
      std::lock_guard lock(state_->mutex);
      if (state_->items.empty()) return state_->senders == 0 ? RecvStatus::Closed : RecvStatus::Empty;
      out = std::move(state_->items.front());
      state_->items.pop_front();
    }
    state_->writable.notify_one();
    state_->ring();
    return RecvStatus::Received;
  }

  std::optional<T> try_recv() {
    T value{};
    if (try_recv(value) == RecvStatus::Received) return std::optional<T>(std::move(value));
    return std::nullopt;
  }

  // Waits at most `timeout`; TimedOut when nothing came in time.
  template <class Rep, class Period>
  RecvStatus recv_for(T& out, std::chrono::duration<Rep, Period> timeout) {
    return recv_until(out, std::chrono::steady_clock::now() + timeout);
  }

  RecvStatus recv_until(T& out, std::chrono::steady_clock::time_point deadline) {
    if (!state_) return RecvStatus::Closed;
    {
      std::unique_lock lock(state_->mutex);
      bool ready = state_->readable.wait_until(
          lock, deadline, [&] { return !state_->items.empty() || state_->senders == 0; });
      if (!ready) return RecvStatus::TimedOut;
      if (state_->items.empty()) return RecvStatus::Closed;
      out = std::move(state_->items.front());
      state_->items.pop_front();
    }
    state_->writable.notify_one();
    state_->ring();
    return RecvStatus::Received;
  }

  // Items waiting now (a snapshot).
  std::size_t size() const {
    if (!state_) return 0;
    std::lock_guard lock(state_->mutex);
    return state_->items.size();
  }

  // True once every sender is gone (items may still be waiting).
  bool senders_gone() const {
    if (!state_) return true;
    std::lock_guard lock(state_->mutex);
    return state_->senders == 0;
  }

  void reset() {
    if (!state_) return;
    bool last = false;
    // Items no one will read, destroyed outside the lock. Made only when there are some: even an
    // empty deque takes memory, and a handle may be let go of because memory ran out; without it
    // they go with the channel instead.
    std::optional<std::deque<T>> dropped;
    {
      std::lock_guard lock(state_->mutex);
      last = --state_->receivers == 0;
      if (last && !state_->items.empty()) {
        try {
          dropped.emplace().swap(state_->items);
        } catch (const std::bad_alloc&) {
        }
      }
    }
    if (last) {
      state_->writable.notify_all();
      state_->ring();
    }
    state_.reset();
  }

 private:
  friend ChannelPair<T> make_channel<T>(std::size_t, std::shared_ptr<Doorbell>);
  explicit Receiver(std::shared_ptr<channel_detail::State<T>> state) : state_(std::move(state)) {
    attach();
  }
  void attach() {
    if (!state_) return;
    std::lock_guard lock(state_->mutex);
    ++state_->receivers;
  }
  std::shared_ptr<channel_detail::State<T>> state_;
};

template <class T>
ChannelPair<T> make_channel(std::size_t capacity, std::shared_ptr<Doorbell> bell) {
  auto state = std::make_shared<channel_detail::State<T>>();
  state->capacity = capacity;
  state->bell = std::move(bell);
  return ChannelPair<T>{Sender<T>(state), Receiver<T>(state)};
}

}  // namespace base
