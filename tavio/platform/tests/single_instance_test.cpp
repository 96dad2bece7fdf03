#include "tavio/platform/single_instance.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>

#include <cerrno>
#include <cstring>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <thread>

namespace tavio::platform {
namespace {

namespace fs = std::filesystem;
using Paths = std::vector<fs::path>;
using namespace std::chrono_literals;

class ScratchFolder {
 public:
  explicit ScratchFolder(const std::string& name)
      : path_(fs::temp_directory_path() / (name + "-" + std::to_string(::getpid()))) {
    fs::remove_all(path_);
    fs::create_directories(path_);
    ::chmod(path_.c_str(), 0700);
  }
  ~ScratchFolder() { fs::remove_all(path_); }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

// Waits (up to five seconds) for forwarded paths.
Paths wait_for_forwarded(std::size_t count) {
  Paths all;
  for (int i = 0; i < 500 && all.size() < count; ++i) {
    for (auto& path : take_forwarded_documents()) all.push_back(std::move(path));
    if (all.size() < count) std::this_thread::sleep_for(10ms);
  }
  return all;
}

enum class Client { WaitsForTheAnswer, GoneBeforeTheAnswer };

// Connects to the socket directly and sends raw bytes; a client that waits reads until the
// server closes the connection, one that is gone closes its end at once.
void send_raw(const fs::path& socket_path, const std::string& bytes, Client client = Client::WaitsForTheAnswer) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  ::strcpy(address.sun_path, socket_path.c_str());
  ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  std::size_t sent = 0;
  while (sent < bytes.size()) {
    const ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) break;
    sent += static_cast<std::size_t>(n);
  }
  if (client == Client::WaitsForTheAnswer) {
    ::shutdown(fd, SHUT_WR);
    char answer;
    while (::recv(fd, &answer, 1, 0) > 0) {
    }
  }
  ::close(fd);
}

TEST(SingleInstanceDir, ThePrivateRuntimeFolderElseOneOfOurOwnInTheTemporaryFolder) {
  ScratchFolder scratch("tavio-si-dir");
  const fs::path runtime = scratch.path() / "runtime";
  const fs::path temp = scratch.path() / "tmp";
  fs::create_directories(runtime);
  fs::create_directories(temp);
  ::chmod(runtime.c_str(), 0700);
  const fs::path fallback = temp / ("orvan-tavio-" + std::to_string(::getuid()));

  EXPECT_EQ(*single_instance_dir(runtime.string(), temp), runtime / "orvan-tavio");
  EXPECT_EQ(fs::status(runtime / "orvan-tavio").permissions() & fs::perms::all, fs::perms::owner_all);
  EXPECT_EQ(*single_instance_dir(std::nullopt, temp), fallback);
  EXPECT_EQ(*single_instance_dir("relative/run", temp), fallback);
  ::chmod(runtime.c_str(), 0755);  // open to others: not the user's private folder
  EXPECT_EQ(*single_instance_dir(runtime.string(), temp), fallback);
  fs::create_directory_symlink(runtime, scratch.path() / "link");
  ::chmod(runtime.c_str(), 0700);
  EXPECT_EQ(*single_instance_dir((scratch.path() / "link").string(), temp), fallback);

  // Ours but open to others: closed again.
  ::chmod(fallback.c_str(), 0777);
  ASSERT_TRUE(single_instance_dir(std::nullopt, temp));
  EXPECT_EQ(fs::status(fallback).permissions() & fs::perms::all, fs::perms::owner_all);
}

TEST(SingleInstanceDir, RefusesALinkOrAFolderOfAnotherUser) {
  ScratchFolder scratch("tavio-si-refuse");
  const fs::path fallback = scratch.path() / ("orvan-tavio-" + std::to_string(::getuid()));
  fs::create_directory(scratch.path() / "elsewhere");
  fs::create_directory_symlink(scratch.path() / "elsewhere", fallback);
  auto linked = single_instance_dir(std::nullopt, scratch.path());
  ASSERT_FALSE(linked);
  EXPECT_EQ(linked.error(), fallback.string() + ": is a link");
  if (::getuid() == 0) {
    fs::remove(fallback);
    fs::create_directory(fallback);
    ASSERT_EQ(::chown(fallback.c_str(), 65534, 65534), 0);
    auto foreign = single_instance_dir(std::nullopt, scratch.path());
    ASSERT_FALSE(foreign);
    EXPECT_EQ(foreign.error(), fallback.string() + ": belongs to another user");
  }
}

// Without the user's runtime folder, a temporary folder that is missing or a file is an error
// naming the folder that could not be made (the claim logs it and the program starts anyway).
TEST(SingleInstanceDir, AnUnusableTemporaryFolderIsAnError) {
  ScratchFolder scratch("tavio-si-unusable");
  const fs::path file = scratch.path() / "file";
  { std::ofstream(file) << "x"; }
  const std::string name = "orvan-tavio-" + std::to_string(::getuid());
  const struct {
    fs::path temp;
    std::string error;
  } cases[] = {
      {scratch.path() / "missing", (scratch.path() / "missing" / name).string() + ": No such file or directory"},
      {file, (file / name).string() + ": Not a directory"},
  };
  for (const auto& c : cases) {
    auto dir = single_instance_dir(std::nullopt, c.temp);
    ASSERT_FALSE(dir) << c.temp;
    EXPECT_EQ(dir.error(), c.error);
  }
}

TEST(ForwardPayload, PathsEndedByNulBlankAndUnfinishedOnesDropped) {
  EXPECT_EQ(encode_forward_payload({"/a/b.tvd3", "/c/line\nfeed.tvd3"}), std::string("/a/b.tvd3\0/c/line\nfeed.tvd3\0", 28));
  EXPECT_EQ(decode_forward_payload(std::string("/a\0 \0\t\n\0 c \0/cut", 15)), (Paths{"/a", " c "}));
  EXPECT_EQ(decode_forward_payload(std::string("/bad\xff\xfe.tvd3\0", 13)), (Paths{"/bad\xff\xfe.tvd3"}));
  EXPECT_TRUE(decode_forward_payload("").empty());
}

class ClaimTest : public ::testing::Test {
 protected:
  void SetUp() override { take_forwarded_documents(); }
  SingleInstanceOptions options(std::chrono::milliseconds window = 2s) {
    SingleInstanceOptions o;
    o.dir = scratch_.path();
    o.connect_window = window;
    return o;
  }
  ScratchFolder scratch_{"tavio-si-claim"};
};

TEST_F(ClaimTest, ALaterLaunchHandsItsDocumentOverAsAnAbsolutePath) {
  ASSERT_EQ(claim_single_instance_with(options(), {}), SingleInstanceOutcome::First);
  EXPECT_TRUE(fs::exists(scratch_.path() / "forward.sock"));
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(claim_single_instance_with(options(), {"sub/B.tvd3"}), SingleInstanceOutcome::Forwarded);
  const Paths forwarded = wait_for_forwarded(1);
  const std::string log = ::testing::internal::GetCapturedStderr();
  const fs::path expected = fs::current_path() / "sub/B.tvd3";
  EXPECT_EQ(forwarded, Paths{expected});
  EXPECT_EQ(log, "[tavio] forwarded document: " + expected.string() + "\n");
  // A launch without a document forwards nothing and logs nothing.
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(claim_single_instance_with(options(), {}), SingleInstanceOutcome::Forwarded);
  std::this_thread::sleep_for(100ms);
  EXPECT_TRUE(take_forwarded_documents().empty());
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}

TEST_F(ClaimTest, WithTheSocketGoneALaunchRetriesThenRunsAsASecondInstance) {
  ASSERT_EQ(claim_single_instance_with(options(), {}), SingleInstanceOutcome::First);
  fs::remove(scratch_.path() / "forward.sock");
  ::testing::internal::CaptureStderr();
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(claim_single_instance_with(options(300ms), {"/x.tvd3"}), SingleInstanceOutcome::Unanswered);
  EXPECT_GE(std::chrono::steady_clock::now() - start, 300ms);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "[tavio] could not reach the running instance (No such file or directory); starting a second one\n");
}

TEST_F(ClaimTest, WhenTheServerHasStoppedALaunchRunsAsASecondInstance) {
  // Another process holds the guard; its server has ended, leaving its socket behind.
  const int guard = ::open((scratch_.path() / "instance.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  ASSERT_EQ(::flock(guard, LOCK_EX | LOCK_NB), 0);
  { auto server = ForwardServer::start(scratch_.path() / "forward.sock", ::getuid(), 5s); }
  ASSERT_TRUE(fs::exists(scratch_.path() / "forward.sock"));
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(claim_single_instance_with(options(200ms), {"/x.tvd3"}), SingleInstanceOutcome::Unanswered);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "[tavio] could not reach the running instance (Connection refused); starting a second one\n");
  ::close(guard);
}

// Holds the guard and listens on the socket, as a running instance would, but takes no
// connection: an instance that is stopped, or one that is gone while a copy of it made by fork()
// lives on with its descriptors.
class SilentHolder {
 public:
  explicit SilentHolder(const fs::path& dir) {
    guard_ = ::open((dir / "instance.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    EXPECT_EQ(::flock(guard_, LOCK_EX | LOCK_NB), 0);
    listener_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    ::strcpy(address.sun_path, (dir / "forward.sock").c_str());
    EXPECT_EQ(::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    EXPECT_EQ(::listen(listener_, 8), 0);
  }
  ~SilentHolder() {
    ::close(listener_);
    ::close(guard_);
  }

  // Comes to life: takes the waiting connection, reads its payload to the end and answers it;
  // whether the answer could be delivered.
  bool answer_late() {
    const int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0) return false;
    char buffer[4096];
    while (::recv(client, buffer, sizeof buffer, 0) > 0) {
    }
    const bool delivered = ::send(client, "\x06", 1, MSG_NOSIGNAL) == 1;
    ::close(client);
    return delivered;
  }

 private:
  int guard_ = -1;
  int listener_ = -1;
};

// The documents are not handed to an instance that never says it took them: after the answer
// window the launch runs as a second instance, and says why.
TEST_F(ClaimTest, AnInstanceThatNeverAnswersIsNotHandedTheDocuments) {
  SilentHolder holder(scratch_.path());
  SingleInstanceOptions o = options(300ms);
  o.answer_window = 400ms;
  ::testing::internal::CaptureStderr();
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(claim_single_instance_with(o, {"/x.tvd3"}), SingleInstanceOutcome::Unanswered);
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "[tavio] could not reach the running instance (no answer within 400 ms); starting a second one\n");
  EXPECT_GE(took, 400ms);
  EXPECT_LT(took, 5s);
  // The launch that gave up shut its end: an instance that comes back to life cannot answer it,
  // so it does not take the document the launch now opens itself.
  EXPECT_FALSE(holder.answer_late());
}

// The server takes a payload's paths only when its answer reaches the client: a client gone
// before the answer (a launch that gave up waiting) keeps its documents; the next one is served.
TEST(ForwardServer, AClientGoneBeforeTheAnswerIsNotServed) {
  ScratchFolder scratch("tavio-si-gone");
  take_forwarded_documents();
  const fs::path socket = scratch.path() / "forward.sock";
  auto server = ForwardServer::start(socket, ::getuid(), 5s);
  ASSERT_TRUE(server) << server.error();
  ::testing::internal::CaptureStderr();
  send_raw(socket, std::string("/gave/up.tvd3\0", 14), Client::GoneBeforeTheAnswer);
  send_raw(socket, std::string("/waited.tvd3\0", 13));
  EXPECT_EQ(wait_for_forwarded(1), Paths{"/waited.tvd3"});
  EXPECT_TRUE(take_forwarded_documents().empty());
  const std::string log = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(log.rfind("[tavio] single-instance: the launch gave up before the answer (Broken pipe); its documents "
                      "are left to it\n",
                      0),
            0u)
      << log;
}

// A forwarded path is logged by the one escaping rule: C1 controls and bytes that are not UTF-8
// reach no terminal as themselves.
TEST_F(ClaimTest, AForwardedPathIsLoggedEscaped) {
  ASSERT_EQ(claim_single_instance_with(options(), {}), SingleInstanceOutcome::First);
  const fs::path path = "/races/Boat\xc2\x9b" "2J\x9b]0;x\x07.tvd3";
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(claim_single_instance_with(options(), {path}), SingleInstanceOutcome::Forwarded);
  EXPECT_EQ(wait_for_forwarded(1), Paths{path});
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "[tavio] forwarded document: /races/Boat\\u009b2J\\x9b]0;x\\x07.tvd3\n");
}

// A guard that cannot be had for any reason but another instance holding it: this one runs
// as the first and still serves the socket.
TEST_F(ClaimTest, AGuardThatCannotBeTakenStillServesTheSocket) {
  struct Case {
    const char* what;
    bool lock_file_is_a_folder;
    int lock_error;
    const char* log;
  };
  const Case cases[] = {
      {"lock file cannot be opened", true, 0,
       "[tavio] single-instance mutex unavailable (Is a directory); starting anyway\n"},
      {"lock cannot be taken", false, ENOLCK,
       "[tavio] single-instance mutex unavailable (No locks available); starting anyway\n"},
  };
  for (const Case& c : cases) {
    fs::remove_all(scratch_.path() / "instance.lock");
    fs::remove(scratch_.path() / "forward.sock");
    if (c.lock_file_is_a_folder) fs::create_directory(scratch_.path() / "instance.lock");
    SingleInstanceOptions o = options();
    if (c.lock_error != 0) o.take_lock = [&](int) { return c.lock_error; };
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(claim_single_instance_with(o, {}), SingleInstanceOutcome::First) << c.what;
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.log) << c.what;
    ASSERT_TRUE(fs::exists(scratch_.path() / "forward.sock")) << c.what;
    ::testing::internal::CaptureStderr();
    send_raw(scratch_.path() / "forward.sock", std::string("/later.tvd3\0", 12));
    EXPECT_EQ(wait_for_forwarded(1), Paths{"/later.tvd3"}) << c.what;
    ::testing::internal::GetCapturedStderr();
  }
}

TEST(ForwardServer, PayloadLimitIsOneMebibyte) {
  ScratchFolder scratch("tavio-si-limit");
  take_forwarded_documents();
  const fs::path socket = scratch.path() / "forward.sock";
  auto server = ForwardServer::start(socket, ::getuid(), 5s);
  ASSERT_TRUE(server) << server.error();
  const std::string exact = "/" + std::string(kMaxForwardPayload - 2, 'a') + '\0';
  ::testing::internal::CaptureStderr();
  send_raw(socket, exact);
  const Paths accepted = wait_for_forwarded(1);
  ::testing::internal::GetCapturedStderr();
  ASSERT_EQ(accepted.size(), 1u);
  EXPECT_EQ(accepted[0].native().size(), kMaxForwardPayload - 1);

  ::testing::internal::CaptureStderr();
  send_raw(socket, "/" + std::string(kMaxForwardPayload - 1, 'a') + '\0');
  send_raw(socket, std::string("/after\0", 7));
  EXPECT_EQ(wait_for_forwarded(1), Paths{"/after"});
  const std::string log = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(log.rfind("[tavio] forwarded payload exceeds 1048576 bytes; ignoring it\n", 0), 0u) << log;
}

TEST(ForwardServer, RefusesAnotherUserAndDropsASilentClient) {
  ScratchFolder scratch("tavio-si-peer");
  take_forwarded_documents();
  const fs::path socket = scratch.path() / "forward.sock";
  {
    auto server = ForwardServer::start(socket, ::getuid() + 1, 5s);
    ASSERT_TRUE(server);
    ::testing::internal::CaptureStderr();
    send_raw(socket, std::string("/from/another/user.tvd3\0", 24));
    std::this_thread::sleep_for(200ms);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "[tavio] single-instance: refused a connection from user id " + std::to_string(::getuid()) + "\n");
    EXPECT_TRUE(take_forwarded_documents().empty());
  }
  auto server = ForwardServer::start(socket, ::getuid(), 200ms);
  ASSERT_TRUE(server);
  const int silent = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  ::strcpy(address.sun_path, socket.c_str());
  ASSERT_EQ(::connect(silent, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ::testing::internal::CaptureStderr();
  send_raw(socket, std::string("/next.tvd3\0", 11));
  EXPECT_EQ(wait_for_forwarded(1), Paths{"/next.tvd3"});
  const std::string log = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(log.find("[tavio] single-instance: dropped a client that sent nothing for 200 ms\n"), std::string::npos) << log;
  ::close(silent);
}

}  // namespace
}  // namespace tavio::platform
