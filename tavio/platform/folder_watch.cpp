#include "tavio/platform/folder_watch.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <exception>
#include <utility>

#include "base/log.h"
#include "base/thread_failure.h"
#include "base/thread_name.h"

namespace tavio::platform {
namespace {

constexpr const char* kThreadName = "orvan-docwatch";

// Files appearing, going, being renamed in or out, written, truncated or touched.
constexpr std::uint32_t kChangeMask =
    IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_CLOSE_WRITE | IN_MODIFY | IN_ATTRIB;

// Room for many events per read; the reads go on until nothing is left anyway.
constexpr std::size_t kReadBytes = 4096;

// The thread's body: watch the folder, say whether that worked, then report every batch of
// changes until told to stop, the receiver is gone or the descriptor fails.
void watch_folder(const std::filesystem::path& folder, int changes_fd, int stop_fd, base::Sender<bool> ready,
                  base::Sender<FolderChanged> events) {
  const bool watching = ::inotify_add_watch(changes_fd, folder.c_str(), kChangeMask) >= 0;
  ready.send(watching);
  ready.reset();
  if (!watching) return;
  for (;;) {
    // The stop descriptor stays readable once written, so the thread sees it wherever it is.
    pollfd fds[2] = {{stop_fd, POLLIN, 0}, {changes_fd, POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (fds[0].revents != 0) return;
    if (fds[1].revents == 0) continue;
    const PendingChanges read = take_pending_changes(changes_fd);
    if (read == PendingChanges::Failed) return;
    if (read == PendingChanges::None) continue;
    if (events.try_send(FolderChanged{}) == base::SendResult::Closed) return;
  }
}

void document_watch_thread(const std::filesystem::path& folder, int changes_fd, int stop_fd, base::Sender<bool> ready,
                      base::Sender<FolderChanged> events) {
  base::name_current_thread(kThreadName);
  try {
    watch_folder(folder, changes_fd, stop_fd, std::move(ready), std::move(events));
  } catch (const std::exception& e) {
    base::log("tavio", "folder watch stopped: {}", e.what());
    base::report_thread_failure(kThreadName, e.what());
  } catch (...) {
    base::log_line("tavio", "folder watch stopped");
    base::report_thread_failure(kThreadName, "unknown failure");
  }
}

void signal_stop(int stop_fd) {
  const std::uint64_t one = 1;
  [[maybe_unused]] const ssize_t ignored = ::write(stop_fd, &one, sizeof one);
}

}  // namespace

std::filesystem::path folder_of(const std::filesystem::path& file) {
  std::filesystem::path folder = file.parent_path();
  return folder.empty() ? std::filesystem::path(".") : folder;
}

PendingChanges take_pending_changes(int changes_fd) {
  alignas(inotify_event) char buffer[kReadBytes];
  bool any = false;
  for (;;) {
    const ssize_t got = ::read(changes_fd, buffer, sizeof buffer);
    if (got > 0) {
      any = true;
      continue;
    }
    if (got < 0 && errno == EINTR) continue;
    if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return any ? PendingChanges::Some : PendingChanges::None;
    return PendingChanges::Failed;
  }
}

std::unique_ptr<FolderWatch> watch_document_folder(const std::filesystem::path& document) {
  // What needs memory is had first, and the watch, which stops its thread before closing its
  // descriptors, holds each as it is made: running out of memory leaves nothing open, and nothing
  // can fail once the thread runs (a thread left unjoined would end the program).
  const std::filesystem::path folder = folder_of(document);
  auto ready = base::make_channel<bool>(1);
  auto events = base::make_channel<FolderChanged>();
  std::unique_ptr<FolderWatch> watch(new FolderWatch(-1, -1, std::thread(), std::move(events.receiver)));
  watch->changes_fd_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (watch->changes_fd_ < 0) return nullptr;
  watch->stop_fd_ = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  if (watch->stop_fd_ < 0) return nullptr;
  try {
    watch->thread_ = std::thread(document_watch_thread, folder, watch->changes_fd_, watch->stop_fd_,
                                 std::move(ready.sender), std::move(events.sender));
  } catch (const std::exception&) {
    // No thread could be had, nor the memory to start one.
    return nullptr;
  }
  if (ready.receiver.recv().value_or(false)) return watch;
  return nullptr;
}

FolderWatch::FolderWatch(int changes_fd, int stop_fd, std::thread thread, base::Receiver<FolderChanged> events)
    : changes_fd_(changes_fd), stop_fd_(stop_fd), thread_(std::move(thread)), events_(std::move(events)) {}

FolderWatch::~FolderWatch() {
  // -1 for a descriptor that could not be had (and then there is no thread either).
  if (stop_fd_ >= 0) signal_stop(stop_fd_);
  if (thread_.joinable()) thread_.join();
  if (changes_fd_ >= 0) ::close(changes_fd_);
  if (stop_fd_ >= 0) ::close(stop_fd_);
}

}  // namespace tavio::platform
