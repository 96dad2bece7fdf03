/*
 * Tests reading whole files, the size bound, and refusing non-regular files. The fixture gives
 * each test a fresh directory named after the process id. It creates a FIFO and a bound Unix
 * socket on demand and closes the socket and removes the directory at the end. Errors from
 * read_file_bytes start "read <path>: ", those from map_file_read_only start "open <path>: ", and
 * open_regular_file's error is bare.
 */
#include "base/read_file.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "base/file_mapping.h"

namespace {

namespace fs = std::filesystem;

class ReadFile : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("read-file-test-" + std::to_string(::getpid()));
    // Clears any directory left by an earlier process with the same id before creating it anew.
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override {
    // The socket is closed before its file is removed with the directory.
    if (socket_ >= 0) ::close(socket_);
    fs::remove_all(dir_);
  }
  fs::path fifo() {
    const fs::path path = dir_ / "fifo";
    // symlink_status does not follow links, so the FIFO is made once and later calls return the
    // same path.
    if (!fs::exists(fs::symlink_status(path))) {
      EXPECT_EQ(::mkfifo(path.c_str(), 0600), 0);
    }
    return path;
  }
  fs::path socket_file() {
    const fs::path path = dir_ / "sock";
    // The socket is created and bound once. Binding creates the socket file at the path, and the
    // zeroed address keeps sun_path terminated.
    if (socket_ < 0) {
      socket_ = ::socket(AF_UNIX, SOCK_STREAM, 0);
      sockaddr_un addr{};
      addr.sun_family = AF_UNIX;
      std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
      EXPECT_EQ(::bind(socket_, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    }
    return path;
  }
  fs::path dir_;
  int socket_ = -1;
};

TEST_F(ReadFile, ReadsWholeFilesAndNamesThePathOnFailure) {
  const auto path = dir_ / "f.bin";
  std::string contents(200000, '\0');
  // The pattern starts with a zero byte, so the comparison also covers embedded zeros.
  for (std::size_t i = 0; i < contents.size(); ++i) contents[i] = static_cast<char>(i * 7);
  std::ofstream(path, std::ios::binary) << contents;
  auto bytes = base::read_file_bytes(path);
  ASSERT_TRUE(bytes.ok()) << bytes.error();
  EXPECT_EQ(std::string(bytes->begin(), bytes->end()), contents);

  // The temporary stream creates an empty file and closes it at the end of the statement.
  std::ofstream(dir_ / "empty", std::ios::binary);
  EXPECT_TRUE(base::read_file_bytes(dir_ / "empty")->empty());
  // Files that report no size still read whole.
  EXPECT_FALSE(base::read_file_bytes("/proc/self/status")->empty());

  // The system's error text follows the path.
  EXPECT_EQ(base::read_file_bytes(dir_ / "missing").error(),
            "read " + (dir_ / "missing").string() + ": No such file or directory");
}

// Whatever is not a regular file is refused at once: none of these may block (a FIFO without a
// writer) or read without end (/dev/zero).
TEST_F(ReadFile, AnythingButARegularFileIsRefusedBeforeItIsRead) {
  // A FIFO, two character devices, a socket and a directory are all refused, with or without a
  // bound.
  const fs::path special[] = {fifo(), "/dev/zero", "/dev/null", socket_file(), dir_};
  for (const fs::path& path : special) {
    SCOPED_TRACE(path.string());
    EXPECT_EQ(base::open_regular_file(path).error(), "not a regular file");
    EXPECT_EQ(base::read_file_bytes(path).error(), "read " + path.string() + ": not a regular file");
    EXPECT_EQ(base::read_file_bytes(path, 16).error(), "read " + path.string() + ": not a regular file");
    EXPECT_EQ(base::map_file_read_only(path).error(), "open " + path.string() + ": not a regular file");
  }
  // A link to a FIFO is the FIFO.
  fs::create_symlink(fifo(), dir_ / "link");
  EXPECT_EQ(base::open_regular_file(dir_ / "link").error(), "not a regular file");
}

TEST_F(ReadFile, ABoundRefusesLargerFiles) {
  const auto path = dir_ / "ten";
  std::ofstream(path, std::ios::binary) << "0123456789";
  struct Case {
    std::uint64_t max;
    bool ok;
  };
  // A bound of 9 refuses the 10-byte file, while 10 (equal) and 1 MiB accept it. A bound of 0
  // refuses it too, and the message names the bound that was given.
  for (const Case c : {Case{9, false}, Case{10, true}, Case{0, false}, Case{1u << 20, true}}) {
    SCOPED_TRACE(c.max);
    auto bytes = base::read_file_bytes(path, c.max);
    if (c.ok) {
      ASSERT_TRUE(bytes.ok()) << bytes.error();
      EXPECT_EQ(bytes->size(), 10u);
    } else {
      EXPECT_EQ(bytes.error(), "read " + path.string() + ": file is larger than " + std::to_string(c.max) + " bytes");
    }
  }
  // A file that reports no size is held to the bound while it is read.
  const auto status = base::read_file_bytes("/proc/self/status", 8);
  EXPECT_EQ(status.error(), "read /proc/self/status: file is larger than 8 bytes");
}

TEST_F(ReadFile, TheOpenedRegularFileGivesItsSizeAndBlockingDescriptor) {
  const auto path = dir_ / "five";
  std::ofstream(path, std::ios::binary) << "abcde";
  auto file = base::open_regular_file(path);
  ASSERT_TRUE(file.ok()) << file.error();
  EXPECT_EQ(file->size(), 5u);
  // The descriptor must be in blocking mode.
  EXPECT_EQ(::fcntl(file->fd(), F_GETFL) & O_NONBLOCK, 0);
  // release hands the descriptor to the caller and leaves the file holding -1, so closing it
  // succeeds exactly once here.
  const int fd = file->release();
  EXPECT_EQ(file->fd(), -1);
  EXPECT_EQ(::close(fd), 0);
}

}  // namespace
