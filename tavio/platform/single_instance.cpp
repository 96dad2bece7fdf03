#include "tavio/platform/single_instance.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <utility>

#include "base/log.h"
#include "base/temp_folder.h"
#include "base/thread_name.h"
#include "base/thread_failure.h"
#include "base/unicode_space.h"
#include "tavio/platform/env_flag.h"
#include "tavio/platform/forked_child.h"
#include "tavio/platform/log_text.h"

namespace tavio::platform {

namespace fs = std::filesystem;

namespace {

constexpr auto kRetryPause = std::chrono::milliseconds(50);
constexpr auto kSendTimeout = std::chrono::seconds(5);
// What the server sends back to say it takes a payload's paths.
constexpr char kTaken = '\x06';

std::mutex g_forwarded_mutex;
std::vector<fs::path> g_forwarded;

std::string system_error(int error) { return std::strerror(error); }

// Whether the folder is a real folder (not a link) of this user that no one else may enter.
bool is_private_folder(const fs::path& dir) {
  struct stat info {};
  return ::lstat(dir.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::getuid() &&
         (info.st_mode & 077) == 0;
}

base::Result<sockaddr_un> socket_address(const fs::path& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string text = path.string();
  if (text.size() >= sizeof address.sun_path) return base::make_error(path.string() + ": the path is too long for a socket");
  std::memcpy(address.sun_path, text.c_str(), text.size() + 1);
  return address;
}

void set_send_timeout(int fd, std::chrono::milliseconds limit) {
  const auto ms = std::max<std::chrono::milliseconds::rep>(limit.count(), 1);
  const timeval timeout{static_cast<time_t>(ms / 1000), static_cast<suseconds_t>(ms % 1000 * 1000)};
  ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
}

// The whole payload to the running instance; false when it could not be handed over.
bool send_payload(int fd, const std::string& payload) {
  set_send_timeout(fd, kSendTimeout);
  std::size_t sent = 0;
  while (sent < payload.size()) {
    const ssize_t n = ::send(fd, payload.data() + sent, payload.size() - sent, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    sent += static_cast<std::size_t>(n);
  }
  return ::shutdown(fd, SHUT_WR) == 0;
}

// A connected socket to the running instance, tried until the window closes; the error of the
// last try otherwise.
base::Result<int> connect_to_instance(const fs::path& socket_path, std::chrono::milliseconds window) {
  auto address = socket_address(socket_path);
  if (!address) return std::move(address).take_error();
  const auto deadline = std::chrono::steady_clock::now() + window;
  for (;;) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return base::make_error(system_error(errno));
    // A listener that takes no connections (its queue full) would hold the connection
    // attempt for good: it waits no longer than the window has left.
    set_send_timeout(fd, std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()));
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&*address), sizeof *address) == 0) return fd;
    const int error = errno;
    ::close(fd);
    if (std::chrono::steady_clock::now() >= deadline) return base::make_error(system_error(error));
    std::this_thread::sleep_for(kRetryPause);
  }
}

// Whether the running instance said it took the payload within the window; the reason
// otherwise. An instance that is alive answers at once from its own thread: one that holds the
// guard and the socket but answers nothing (stopped, or gone and survived by a copy of itself)
// must not swallow the documents.
std::optional<std::string> wait_for_answer(int fd, std::chrono::milliseconds window) {
  const auto deadline = std::chrono::steady_clock::now() + window;
  for (;;) {
    const auto now = std::chrono::steady_clock::now();
    if (now >= deadline) return fmt::format("no answer within {} ms", window.count());
    // Rounded up, so that the wait never ends before the deadline.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - now);
    pollfd answer{fd, POLLIN, 0};
    const int ready = ::poll(&answer, 1, static_cast<int>(left.count()));
    if (ready == 0 || (ready < 0 && errno == EINTR)) continue;
    if (ready < 0) return std::string(system_error(errno));
    char byte = 0;
    const ssize_t n = ::recv(fd, &byte, 1, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n == 1 && byte == kTaken) return std::nullopt;
    return std::string("the connection was closed without an answer");
  }
}

// Gives up waiting: once both ways are shut, an answer the running instance sends fails, so it
// does not take the documents this launch opens itself. An answer that arrived before the shutdown
// is still read, and then the documents are the running instance's after all.
bool answered_before_giving_up(int fd) {
  ::shutdown(fd, SHUT_RDWR);
  char byte = 0;
  return ::recv(fd, &byte, 1, MSG_DONTWAIT) == 1 && byte == kTaken;
}

std::vector<fs::path> absolute_paths(const std::vector<fs::path>& documents) {
  std::vector<fs::path> paths;
  for (const fs::path& path : documents) {
    std::error_code ec;
    fs::path absolute = fs::absolute(path, ec);
    paths.push_back(ec ? path : absolute);
  }
  return paths;
}

}  // namespace

base::Result<fs::path> single_instance_dir(std::optional<std::string_view> runtime_dir, const fs::path& temp_dir) {
  fs::path dir;
  if (runtime_dir && !runtime_dir->empty() && fs::path(*runtime_dir).is_absolute() &&
      is_private_folder(fs::path(*runtime_dir))) {
    dir = fs::path(*runtime_dir) / "orvan-tavio";
  } else {
    dir = temp_dir / fmt::format("orvan-tavio-{}", ::getuid());
  }
  if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) {
    return base::make_error(fmt::format("{}: {}", dir.string(), system_error(errno)));
  }
  struct stat info {};
  if (::lstat(dir.c_str(), &info) != 0) return base::make_error(fmt::format("{}: {}", dir.string(), system_error(errno)));
  if (S_ISLNK(info.st_mode)) return base::make_error(dir.string() + ": is a link");
  if (!S_ISDIR(info.st_mode)) return base::make_error(dir.string() + ": not a folder");
  if (info.st_uid != ::getuid()) return base::make_error(dir.string() + ": belongs to another user");
  if ((info.st_mode & 077) != 0 && ::chmod(dir.c_str(), 0700) != 0) {
    return base::make_error(fmt::format("{}: {}", dir.string(), system_error(errno)));
  }
  return dir;
}

std::string encode_forward_payload(const std::vector<fs::path>& paths) {
  std::string payload;
  for (const fs::path& path : paths) {
    payload += path.native();
    payload += '\0';
  }
  return payload;
}

std::vector<fs::path> decode_forward_payload(std::string_view payload) {
  std::vector<fs::path> paths;
  std::size_t start = 0;
  for (std::size_t end = payload.find('\0'); end != std::string_view::npos; end = payload.find('\0', start)) {
    const std::string_view path = payload.substr(start, end - start);
    if (!base::trim_unicode_white_space(path).empty()) paths.emplace_back(std::string(path));
    start = end + 1;
  }
  return paths;
}

namespace {

void add_forwarded_documents_locked(const std::vector<fs::path>& paths) {
  for (const fs::path& path : paths) {
    base::log("tavio", "forwarded document: {}", path.native());
    g_forwarded.push_back(path);
  }
}

// Answers the client that its documents are taken, and takes them only when the answer went
// through: a launch that gave up waiting has shut its end, so the answer fails (an error, not
// SIGPIPE) and the launch opens them itself. Under the list's lock, so that once the answer can
// be read the paths are in the list for the next take.
void take_if_answered(int client, const std::vector<fs::path>& paths) {
  std::lock_guard lock(g_forwarded_mutex);
  if (::send(client, &kTaken, 1, MSG_NOSIGNAL) != 1) {
    base::log("tavio", "single-instance: the launch gave up before the answer ({}); its documents are left to it",
              system_error(errno));
    return;
  }
  add_forwarded_documents_locked(paths);
}

}  // namespace

void add_forwarded_documents(const std::vector<fs::path>& paths) {
  std::lock_guard lock(g_forwarded_mutex);
  add_forwarded_documents_locked(paths);
}

std::vector<fs::path> take_forwarded_documents() {
  std::lock_guard lock(g_forwarded_mutex);
  return std::exchange(g_forwarded, {});
}

base::Result<std::unique_ptr<ForwardServer>> ForwardServer::start(const fs::path& socket_path, uid_t peer_uid,
                                                                   std::chrono::milliseconds client_limit) {
  auto address = socket_address(socket_path);
  if (!address) return std::move(address).take_error();
  // Only the holder of the guard gets here: a socket left by an instance that ended is stale.
  ::unlink(socket_path.c_str());
  const int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (listener < 0) return base::make_error(system_error(errno));
  int wake[2];
  if (::bind(listener, reinterpret_cast<const sockaddr*>(&*address), sizeof *address) != 0 ||
      ::listen(listener, 8) != 0 || ::pipe2(wake, O_CLOEXEC) != 0) {
    const int error = errno;
    ::close(listener);
    return base::make_error(system_error(error));
  }
  close_in_forked_children(listener);
  return std::unique_ptr<ForwardServer>(new ForwardServer(listener, wake[0], wake[1], peer_uid, client_limit));
}

ForwardServer::ForwardServer(int listener, int wake_read, int wake_write, uid_t peer_uid,
                             std::chrono::milliseconds client_limit)
    : listener_(listener), wake_read_(wake_read), wake_write_(wake_write), peer_uid_(peer_uid),
      client_limit_(client_limit) {
  thread_ = std::thread([this] {
    base::name_current_thread("orvan-single-in");
    try {
      serve();
    } catch (const std::exception& e) {
      base::log("tavio", "single-instance server stopped: {}", e.what());
      base::report_thread_failure("orvan-single-in", e.what());
    } catch (...) {
      base::log_line("tavio", "single-instance server stopped");
      base::report_thread_failure("orvan-single-in", "unknown failure");
    }
    // Nobody takes documents any more: later launches must not hand theirs to a socket that
    // is never read, so they are refused and run as second instances.
    keep_in_forked_children(listener_);
    ::close(std::exchange(listener_, -1));
  });
}

ForwardServer::~ForwardServer() {
  const char stop = 0;
  [[maybe_unused]] const ssize_t ignored = ::write(wake_write_, &stop, 1);
  thread_.join();
  ::close(wake_read_);
  ::close(wake_write_);
}

void ForwardServer::serve() {
  for (;;) {
    pollfd fds[2] = {{listener_, POLLIN, 0}, {wake_read_, POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      base::log_line("tavio", "single-instance pipe unavailable; this instance will not receive forwarded documents");
      return;
    }
    if (fds[1].revents != 0) return;
    const int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0) {
      // Out of descriptors or memory: give the process a moment instead of spinning.
      if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
      }
      continue;
    }
    serve_client(client);
    ::close(client);
  }
}

void ForwardServer::serve_client(int client) {
  ucred peer{};
  socklen_t size = sizeof peer;
  if (::getsockopt(client, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 || peer.uid != peer_uid_) {
    base::log("tavio", "single-instance: refused a connection from user id {}", peer.uid);
    return;
  }
  std::string payload;
  const auto deadline = std::chrono::steady_clock::now() + client_limit_;
  char buffer[4096];
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    pollfd fds[2] = {{client, POLLIN, 0}, {wake_read_, POLLIN, 0}};
    const int ready = left.count() > 0 ? ::poll(fds, 2, static_cast<int>(left.count())) : 0;
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) {
      base::log("tavio", "single-instance: dropped a client that sent nothing for {} ms", client_limit_.count());
      return;
    }
    if (fds[1].revents != 0) return;
    const ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    payload.append(buffer, static_cast<std::size_t>(n));
    if (payload.size() > kMaxForwardPayload) {
      base::log("tavio", "forwarded payload exceeds {} bytes; ignoring it", kMaxForwardPayload);
      return;
    }
  }
  take_if_answered(client, decode_forward_payload(payload));
}

SingleInstanceOutcome claim_single_instance_with(const SingleInstanceOptions& options,
                                                 const std::vector<fs::path>& documents) {
  const fs::path lock_path = options.dir / "instance.lock";
  const fs::path socket_path = options.dir / "forward.sock";
  const int lock = ::open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  const int lock_error = lock < 0 ? errno : options.take_lock(lock);
  if (lock_error == EWOULDBLOCK) {
    ::close(lock);
    // Another instance holds the guard: hand it the documents.
    auto connected = connect_to_instance(socket_path, options.connect_window);
    if (!connected) {
      base::log("tavio", "could not reach the running instance ({}); starting a second one", connected.error());
      return SingleInstanceOutcome::Unanswered;
    }
    const bool sent = send_payload(*connected, encode_forward_payload(absolute_paths(documents)));
    std::optional<std::string> unanswered =
        sent ? wait_for_answer(*connected, options.answer_window) : "the documents could not be sent";
    if (unanswered && answered_before_giving_up(*connected)) unanswered.reset();
    ::close(*connected);
    if (unanswered) {
      base::log("tavio", "could not reach the running instance ({}); starting a second one", *unanswered);
      return SingleInstanceOutcome::Unanswered;
    }
    return SingleInstanceOutcome::Forwarded;
  }
  if (lock_error != 0) {
    // No guard to be had, and no sign of another instance: run as the first one, serving
    // the socket so that later launches still reach this one.
    if (lock >= 0) ::close(lock);
    base::log("tavio", "single-instance mutex unavailable ({}); starting anyway", system_error(lock_error));
  }
  // Held, the guard is ours until the process ends: the descriptor is never closed here, and
  // a copy of this process (a message box's) does not keep it, so it ends with this process.
  if (lock_error == 0) close_in_forked_children(lock);
  static std::unique_ptr<ForwardServer> server;
  auto started = ForwardServer::start(socket_path, options.peer_uid, options.client_limit);
  if (started) {
    server = std::move(*started);
  } else {
    base::log("tavio", "single-instance pipe unavailable ({}); this instance will not receive forwarded documents",
              started.error());
  }
  return SingleInstanceOutcome::First;
}

SingleInstanceOutcome claim_single_instance(const std::vector<fs::path>& documents) {
  auto dir = single_instance_dir(env_text("XDG_RUNTIME_DIR"), base::temp_folder());
  if (!dir) {
    base::log("tavio", "single-instance folder refused ({}); starting anyway", dir.error());
    return SingleInstanceOutcome::First;
  }
  SingleInstanceOptions options;
  options.dir = *dir;
  return claim_single_instance_with(options, documents);
}

}  // namespace tavio::platform
