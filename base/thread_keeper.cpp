/*
 * Moves thread making and joining onto a keeper thread. `start` queues a Start and wakes `keep`.
 * `keep` takes the queued starts and the ended ids under the lock and hands them to `serve`.
 * `serve` joins ended threads and makes new ones through the ThreadMaker. Each made thread runs
 * `run_kept`, which adds its id to `ended` when its body returns. `unjoined` counts starts until
 * each is answered by a join or by `if_not_started`. When the keeper thread cannot be made, the
 * asking thread does the serving itself, and the destructor runs the final wait.
 */
#include "base/thread_keeper.h"

#include <condition_variable>
#include <cstdint>
#include <exception>
#include <map>
#include <mutex>
#include <optional>
#include <system_error>
#include <utility>
#include <vector>

#include "base/log.h"
#include "base/thread_failure.h"
#include "base/thread_name.h"

namespace base {

struct ThreadKeeper::State {
  struct Start {
    std::function<void()> body;
    std::function<void()> if_not_started;
  };

  std::string name;
  std::chrono::steady_clock::duration exit_wait;
  ThreadMaker make;

  std::mutex mutex;
  std::condition_variable changed;
  std::vector<Start> starts;         // asked for, not made yet
  std::vector<std::uint64_t> ended;  // made threads whose body has returned, not joined yet
  // Raised by `start`, lowered by `serve` once a start is answered by a join or by its
  // `if_not_started`.
  std::size_t unjoined = 0;
  // Set only by the destructor; it switches `keep` from its unbounded wait to the final wait
  // limited by `exit_wait`.
  bool closing = false;

  // Touched only by the one that serves: the keeper's thread, or the asking thread when the
  // keeper's own could not be made.
  std::map<std::uint64_t, std::thread> threads;
  std::uint64_t next_id = 0;
};

namespace {

using State = ThreadKeeper::State;

std::string failure_text(std::exception_ptr failure) {
  try {
    std::rethrow_exception(std::move(failure));
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "unknown failure";
  }
}

void log_failure(const State& s, std::string_view what, std::exception_ptr failure) {
  const std::string text = failure_text(std::move(failure));
  base::log("tavio", "{}: {}: {}", s.name, what, text);
  report_thread_failure(s.name, text);
}

// A started thread's whole life: its body (whose captures go with it), then word to the keeper.
void run_kept(State& s, std::uint64_t id, std::function<void()> body) {
  try {
    body();
  } catch (...) {
    log_failure(s, "a thread ended by a failure", std::current_exception());
  }
  // The body's captures are destroyed on this thread before the keeper is told that the thread has
  // ended.
  body = nullptr;
  {
    std::lock_guard lock(s.mutex);
    s.ended.push_back(id);
  }
  s.changed.notify_all();
}

// Joins the threads that ended and makes those asked for.
void serve(const std::shared_ptr<State>& self, std::vector<State::Start> starts, std::vector<std::uint64_t> ended) {
  State& s = *self;
  std::size_t answered = 0;
  for (const std::uint64_t id : ended) {
    const auto thread = s.threads.find(id);
    // An id with no entry in the map is skipped and not counted as answered.
    if (thread == s.threads.end()) continue;
    thread->second.join();
    s.threads.erase(thread);
    ++answered;
  }
  for (State::Start& start : starts) {
    const std::uint64_t id = s.next_id++;
    try {
      // The thread's lambda holds its own copy of the shared State, so the State outlives the
      // ThreadKeeper while a made thread still runs. On success the start is answered later, when
      // the thread is joined.
      s.threads.emplace(id, s.make([self, id, body = std::move(start.body)]() mutable {
        run_kept(*self, id, std::move(body));
      }));
      continue;
    } catch (...) {
      log_failure(s, "could not start a thread", std::current_exception());
    }
    // A start whose thread could not be made counts as answered at once, since no thread will ever
    // report its end.
    ++answered;
    try {
      if (start.if_not_started) start.if_not_started();
    } catch (...) {
      log_failure(s, "a failed start's answer failed", std::current_exception());
    }
  }
  // When nothing was joined or refused, the lock and the wake-up are skipped.
  if (answered == 0) return;
  {
    std::lock_guard lock(s.mutex);
    s.unjoined -= answered;
  }
  s.changed.notify_all();
}

// Serves until the keeper closes and every thread it made has been joined, or until the wait
// at the end runs out.
void keep(const std::shared_ptr<State>& self) {
  State& s = *self;
  std::optional<std::chrono::steady_clock::time_point> deadline;
  const auto has_work = [&] { return !s.starts.empty() || !s.ended.empty(); };
  for (;;) {
    std::unique_lock lock(s.mutex);
    if (!s.closing) {
      s.changed.wait(lock, [&] { return has_work() || s.closing; });
    } else {
      // The deadline is set once, on the first pass after closing, so `exit_wait` bounds the whole
      // wind-down rather than each wait.
      if (!deadline) deadline = std::chrono::steady_clock::now() + s.exit_wait;
      // Done once every made thread is joined and no start is still queued.
      if (s.threads.empty() && s.starts.empty()) return;
      // `wait_until` with a predicate returns false only when the deadline passes with no new
      // work.
      if (!s.changed.wait_until(lock, *deadline, has_work)) {
        base::log("tavio", "{}: {} thread(s) still running {:g} s after they were told to end; left to end with "
                  "the process", s.name, s.threads.size(),
                  std::chrono::duration<double>(s.exit_wait).count());
        // Detached threads keep the State alive through their own shared pointer.
        for (auto& [id, thread] : s.threads) thread.detach();
        s.threads.clear();
        return;
      }
    }
    // Both queues are taken under the lock and served outside it, so `start` and finishing threads
    // never wait while a thread is made or joined.
    std::vector<State::Start> starts = std::exchange(s.starts, {});
    std::vector<std::uint64_t> ended = std::exchange(s.ended, {});
    lock.unlock();
    serve(self, std::move(starts), std::move(ended));
  }
}

}  // namespace

std::thread ThreadKeeper::make_thread(std::function<void()> body) { return std::thread(std::move(body)); }

ThreadKeeper::ThreadKeeper(std::string name, std::chrono::steady_clock::duration exit_wait, ThreadMaker make)
    : state_(std::make_shared<State>()) {
  state_->name = std::move(name);
  state_->exit_wait = exit_wait;
  state_->make = std::move(make);
  try {
    keeper_ = std::thread([state = state_] {
      name_current_thread(state->name);
      try {
        keep(state);
      } catch (...) {
        log_failure(*state, "the keeper stopped", std::current_exception());
      }
    });
  } catch (const std::system_error& e) {
    // The threads are then made and joined by the asking thread itself.
    base::log("tavio", "{}: could not start its thread ({}); threads are started in place", state_->name, e.what());
  }
}

ThreadKeeper::~ThreadKeeper() {
  {
    std::lock_guard lock(state_->mutex);
    state_->closing = true;
  }
  state_->changed.notify_all();
  // With a keeper thread, that thread runs the final wait; otherwise the destructor runs `keep`
  // here, already in its closing mode.
  if (keeper_.joinable()) {
    keeper_.join();
    return;
  }
  try {
    keep(state_);
  } catch (...) {
    log_failure(*state_, "the keeper stopped", std::current_exception());
  }
}

void ThreadKeeper::start(std::function<void()> body, std::function<void()> if_not_started) {
  std::vector<std::uint64_t> ended;
  {
    std::lock_guard lock(state_->mutex);
    ++state_->unjoined;
    // `keeper_` is set only in the constructor, so the check below, made outside the lock, gives
    // the same answer as this one.
    if (keeper_.joinable()) {
      state_->starts.push_back({std::move(body), std::move(if_not_started)});
    } else {
      // Without a keeper thread, the caller takes the ended ids and serves them together with this
      // start; `if_not_started` then runs on the caller's thread.
      ended = std::exchange(state_->ended, {});
    }
  }
  if (keeper_.joinable()) {
    state_->changed.notify_all();
  } else {
    serve(state_, {{std::move(body), std::move(if_not_started)}}, std::move(ended));
  }
}

std::size_t ThreadKeeper::unjoined() const {
  std::lock_guard lock(state_->mutex);
  return state_->unjoined;
}

}  // namespace base
