/*
 * Runs the one sending thread behind Sender. The constructor opens a bounded channel and starts a
 * thread that first posts the spooled crash envelopes and then drains the channel, one post at a
 * time. A pending count under mutex_ tracks queued items plus the spool pass: enqueue raises it
 * before trying the channel, and finished_one lowers it and wakes flush waiters at zero. shutdown
 * resets the sending end under queue_mutex_ and waits for the count. If time runs out, it sets
 * stopping_ and aborts the transport so the thread skips what is left.
 */
#include "tavio/telemetry/sender.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/file.h>
#include <unistd.h>

#include "base/log.h"
#include "base/thread_name.h"
#include "base/read_file.h"
#include "tavio/telemetry/spool.h"

namespace tavio::telemetry {

namespace fs = std::filesystem;

namespace {

// Spooled envelopes larger than this (1 MiB) are deleted unsent rather than read.
constexpr std::size_t kMaxSpoolFileBytes = 1 << 20;

// Used only in the debug log: the HTTP status when the post got an answer, otherwise the
// transport's error text.
std::string describe(const PostAnswer& answer) {
  return answer.status ? "HTTP " + std::to_string(*answer.status) : answer.error;
}

}  // namespace

Sender::Sender(std::unique_ptr<Transport> transport, std::optional<fs::path> spool_dir, bool debug)
    : transport_(std::move(transport)), debug_(debug) {
  auto [sender, receiver] = base::make_channel<Item>(kQueueCapacity);
  queue_ = std::move(sender);
  // The spool pass counts as one pending item from the start. A flush made before the thread
  // reaches the spool therefore still waits for it; run's first finished_one gives it back.
  if (spool_dir) pending_ = 1;
  thread_ = std::thread([this, receiver = std::move(receiver), spool_dir = std::move(spool_dir)]() mutable {
    base::name_current_thread("sentry-sender");
    try {
      run(std::move(receiver), std::move(spool_dir));
    } catch (const std::exception& e) {
      base::log("tavio", "sentry: the sender stopped: {}", e.what());
    } catch (...) {
      base::log("tavio", "sentry: the sender stopped");
    }
    // Whether run returned or threw, the count is forced to zero and waiters are woken. flush and
    // shutdown then never wait on a thread that has ended.
    std::lock_guard lock(mutex_);
    pending_ = 0;
    idle_.notify_all();
  });
}

// With a zero timeout, whatever is still queued is abandoned at once and a post in progress is
// aborted before the join.
Sender::~Sender() { shutdown(std::chrono::milliseconds(0)); }

bool Sender::enqueue(std::string envelope, std::string what) {
  // Holding queue_mutex_ stops shutdown from resetting queue_ between the count's increase and the
  // try_send.
  std::lock_guard queue_lock(queue_mutex_);
  {
    std::lock_guard lock(mutex_);
    // Counted before the send, so the thread cannot finish the item and reach zero before it was
    // ever counted.
    ++pending_;
  }
  const base::SendResult sent = queue_.try_send(Item{std::move(envelope), what});
  if (sent == base::SendResult::Sent) return true;
  // Not taken by the channel, so the count raised above is given back.
  finished_one();
  if (debug_) base::log("sentry", "dropped {}: the queue is {}", what, sent == base::SendResult::Full ? "full" : "closed");
  return false;
}

bool Sender::flush(std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex_);
  return idle_.wait_for(lock, timeout, [&] { return pending_ == 0; });
}

void Sender::shutdown(std::chrono::milliseconds timeout) {
  {
    std::lock_guard queue_lock(queue_mutex_);
    queue_.reset();
  }
  // A second shutdown, such as the destructor after an explicit one, finds the thread already
  // joined and returns here.
  if (!thread_.joinable()) return;
  if (!flush(timeout)) {
    // stopping_ makes the thread skip posting the remaining items and the rest of the spool, while
    // still counting each item as finished.
    stopping_.store(true);
    transport_->abort();
  }
  thread_.join();
}

void Sender::finished_one() {
  std::lock_guard lock(mutex_);
  // Kept from going below zero because the thread's exit path sets the count to zero directly.
  if (pending_ > 0) --pending_;
  if (pending_ == 0) idle_.notify_all();
}

PostAnswer Sender::post(const std::string& envelope, const std::string& what) {
  PostAnswer answer = transport_->post(envelope);
  if (debug_) base::log("sentry", "sent {} ({} bytes): {}", what, envelope.size(), describe(answer));
  return answer;
}

void Sender::run(base::Receiver<Item> queue, std::optional<fs::path> spool_dir) {
  if (spool_dir) {
    send_spool(*spool_dir);
    finished_one();
  }
  // Each item is counted finished whether it was posted or skipped, and that count is what flush
  // waits on.
  while (std::optional<Item> item = queue.recv()) {
    if (!stopping_.load()) post(item->envelope, item->what);
    finished_one();
  }
}

void Sender::send_spool(const fs::path& spool_dir) {
  for (const fs::path& path : collect_spooled_envelopes(spool_dir)) {
    // Checked before each file, so a shutdown does not wait for the whole spool.
    if (stopping_.load()) return;
    // Another instance starting at the same time may be sending the same file.
    // Not waiting in the open: whatever took the file's place since the folder was listed may
    // be a FIFO, which is then passed over like any other file that is not a regular one.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) continue;
    // fstat works on the opened descriptor, not the name, so these checks apply to the file
    // actually opened. The non-blocking lock skips a file that another instance holds.
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
      ::close(fd);
      continue;
    }
    std::error_code ec;
    if (static_cast<std::uint64_t>(st.st_size) > kMaxSpoolFileBytes) {
      fs::remove(path, ec);  // too large to ever be taken
      ::close(fd);
      continue;
    }
    // Read with the same size limit. A failed read leaves the file in place for a later start.
    auto bytes = base::read_file_bytes(path, kMaxSpoolFileBytes);
    if (!bytes) {
      ::close(fd);
      continue;
    }
    const PostAnswer answer = post(std::string(bytes->begin(), bytes->end()), "spooled crash " + path.filename().string());
    // The file is deleted only when the answer counts as accepted; otherwise it stays in the
    // spool.
    if (answer.accepted()) fs::remove(path, ec);
    ::close(fd);
    // Unreachable or refusing for now: the rest waits for the next start.
    if (!answer.status || *answer.status == 429 || *answer.status >= 500) return;
  }
}

}  // namespace tavio::telemetry
