// Any bytes sent to the running instance's socket: the server's loop reads them to the end,
// hands on exactly the paths the payload reader reads from them, answers that it took them,
// and closes the connection.

#include <stdlib.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>

#include "datasource/tests/temp_folder.h"
#include "tavio/platform/single_instance.h"

namespace fs = std::filesystem;

namespace {

// A private folder holding the guard and the socket of the instance this process serves.
struct Instance {
  test_support::TempFolder folder;
  const fs::path& dir = folder.path();
  Instance() {
    tavio::platform::SingleInstanceOptions options;
    options.dir = dir;
    options.client_limit = std::chrono::seconds(2);
    if (tavio::platform::claim_single_instance_with(options, {}) != tavio::platform::SingleInstanceOutcome::First) {
      std::abort();
    }
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Instance instance;
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) std::abort();
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string socket_path = (instance.dir / "forward.sock").string();
  if (socket_path.size() >= sizeof address.sun_path) std::abort();
  std::memcpy(address.sun_path, socket_path.c_str(), socket_path.size() + 1);
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) std::abort();
  // libFuzzer's timer (its -timeout) interrupts calls that wait: those are made again.
  for (size_t sent = 0; sent < size;) {
    const ssize_t n = ::send(fd, data + sent, size - sent, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) std::abort();
    sent += static_cast<size_t>(n);
  }
  ::shutdown(fd, SHUT_WR);
  // The server answers one byte once it has handed the paths on (nothing for a payload it
  // refuses), then closes the connection.
  std::string answer;
  for (;;) {
    char byte;
    const ssize_t received = ::recv(fd, &byte, 1, 0);
    if (received < 0 && errno == EINTR) continue;
    if (received < 0) std::abort();
    if (received == 0) break;
    answer += byte;
  }
  ::close(fd);
  const bool accepted = size <= tavio::platform::kMaxForwardPayload;
  if (answer != (accepted ? std::string("\x06") : std::string())) std::abort();
  const std::string_view payload(reinterpret_cast<const char*>(data), size);
  const auto expected = accepted ? tavio::platform::decode_forward_payload(payload) : std::vector<fs::path>{};
  if (tavio::platform::take_forwarded_documents() != expected) std::abort();
  return 0;
}
