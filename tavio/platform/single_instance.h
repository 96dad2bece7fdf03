#pragma once
// One interactive instance per user. The first to start holds a lock for its whole life and
// serves a local socket; a later launch hands the documents from its command line to it and
// ends, or, when the running instance does not answer, runs on as a second instance.
//
// Both live in a folder of the user's own: "orvan-tavio" in $XDG_RUNTIME_DIR when that is the
// user's private (0700) folder, else "orvan-tavio-{uid}" in the temporary folder, made 0700.
// "instance.lock" is the guard (flock), "forward.sock" the stream socket; neither is kept by a
// copy of the process that fork() makes for a message box, so both end with the process. The
// server takes connections only from the same user id; each connection carries one payload:
// the paths' bytes, each ended by a NUL (a file name may hold a line feed, never a NUL), and
// the server answers one byte and takes them only when that answer went through. A launch that
// gets no answer within a few seconds shuts its end, so that a late answer fails and the paths
// are not taken, and runs as a second instance with its own document.

#include <sys/file.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "base/result.h"

namespace tavio::platform {

enum class SingleInstanceOutcome {
  First,       // this process holds the guard and serves the socket
  Forwarded,   // another instance runs and took the documents: end with code 0
  Unanswered,  // another instance holds the guard but did not take them: run as a second one
};

inline constexpr std::size_t kMaxForwardPayload = 1048576;

// The folder of the guard and socket, made when missing; an error when it is a link, not a
// folder or not this user's.
base::Result<std::filesystem::path> single_instance_dir(std::optional<std::string_view> runtime_dir,
                                                        const std::filesystem::path& temp_dir);

struct SingleInstanceOptions {
  std::filesystem::path dir;
  // How long a later launch keeps trying to reach the running instance.
  std::chrono::milliseconds connect_window = std::chrono::seconds(2);
  // How long a later launch waits for the running instance to say it took the documents.
  std::chrono::milliseconds answer_window = std::chrono::seconds(3);
  // How long the server waits for a connected client to finish its payload.
  std::chrono::milliseconds client_limit = std::chrono::seconds(5);
  uid_t peer_uid = ::getuid();
  // Takes the guard on the open lock file without waiting: 0 when taken, else the error
  // (EWOULDBLOCK when another instance holds it).
  std::function<int(int fd)> take_lock = [](int fd) { return ::flock(fd, LOCK_EX | LOCK_NB) == 0 ? 0 : errno; };
};

// Claims the single instance for this process with the documents it would open (zero or one
// path as the command line gives it; a relative path is made absolute here, since it names a
// file in this launch's folder). Blocks for at most `connect_window` and `answer_window`.
SingleInstanceOutcome claim_single_instance(const std::vector<std::filesystem::path>& documents);
SingleInstanceOutcome claim_single_instance_with(const SingleInstanceOptions& options,
                                                 const std::vector<std::filesystem::path>& documents);

// Appends paths to the forwarded documents, each logged as it arrives.
void add_forwarded_documents(const std::vector<std::filesystem::path>& paths);
// Every path forwarded since the last call, oldest first; each payload's paths arrive
// together.
std::vector<std::filesystem::path> take_forwarded_documents();

// The payload of the paths (their bytes, each ended by a NUL).
std::string encode_forward_payload(const std::vector<std::filesystem::path>& paths);
// The paths of a payload: blank ones (only white space) dropped, and so is a last one
// without its NUL (a payload cut short never names a file).
std::vector<std::filesystem::path> decode_forward_payload(std::string_view payload);

// The server of "forward.sock": a thread ("orvan-single-in") that takes one client at a
// time and appends its paths to the forwarded documents. Dropping it stops the thread.
class ForwardServer {
 public:
  static base::Result<std::unique_ptr<ForwardServer>> start(const std::filesystem::path& socket_path, uid_t peer_uid,
                                                            std::chrono::milliseconds client_limit);
  ~ForwardServer();
  ForwardServer(const ForwardServer&) = delete;
  ForwardServer& operator=(const ForwardServer&) = delete;

 private:
  ForwardServer(int listener, int wake_read, int wake_write, uid_t peer_uid, std::chrono::milliseconds client_limit);
  void serve();
  void serve_client(int client);

  int listener_;
  int wake_read_;
  int wake_write_;
  uid_t peer_uid_;
  std::chrono::milliseconds client_limit_;
  std::thread thread_;
};

}  // namespace tavio::platform
