// The real program saving a large document while another program saves its own version the way
// editors and sync tools do: a new file written in one go and renamed over the document, here
// the moment the save's file has reached its full size, as the other program's write begins.
//
// A rename waits for a write still going on into the file it moves, and holds the folder locked
// while it waits (ext4 then also starts writing the new file out before it lets go). Until the
// other version lands, looking the document up by name still finds the old file: the save gets
// through its sync and makes its last check with the other version in flight, and its own
// replace waits for the folder and comes right after the other version landed. Exchanging the
// two files shows the save the version it took from the document's place; a plain rename would
// replace that version unseen.
//
// The other program writes from a copy of its version that it maps from disk, out of memory, so
// that its write goes at the pace of reading the device, as the save's sync goes at the pace of
// writing it: from memory, 96 MiB can be written in some 15 ms, less than the sync takes.
// Renaming only once the save has closed its file would leave the other program's thread, woken
// by that close, to race the save's last few hundred microseconds, which a busy machine loses.
//
// However the two meet, the other version is the document afterwards: the save either asked
// about it (and was told Cancel) or was done before it landed. Nothing is replaced unasked, and
// no temporary file is left.
//
// The questions go to zenity (SDL cannot draw its box on a server without core fonts), here a
// stand-in that notes each and answers as a box closed without an answer does.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <system_error>
#include <thread>

#include "tavio/app/tests/support/sample_program.h"
#include "tavio/platform/tests/support/xvfb.h"

namespace tavio {
namespace {
namespace save_flush_race_program_test {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::count_of;

constexpr const char* kSaveAsked = "[tavio] race.tvd3 changed on disk; asking before saving over it\n";
// Large enough that writing it out takes the device a while.
constexpr int kPaddingMiB = 96;

// Adds a stored member to the archive: `mebibytes` of random bytes, or the text.
void add_member(const fs::path& archive, const std::string& name, int mebibytes, const std::string& text = {}) {
  const auto [code, out] = testing::run_command(
      {"python3", "-c",
       "import os, sys, zipfile\n"
       "data = os.urandom(int(sys.argv[3]) << 20) if int(sys.argv[3]) else sys.argv[4].encode()\n"
       "zipfile.ZipFile(sys.argv[1], 'a', zipfile.ZIP_STORED).writestr(sys.argv[2], data)\n",
       archive.string(), name, std::to_string(mebibytes), text});
  ASSERT_EQ(code, 0) << out;
}

// The stand-in for zenity, first in the program's PATH: it notes each box's arguments and
// answers as a box closed without an answer.
std::string answering_zenity(const fs::path& dir) {
  const fs::path bin = dir / "bin";
  fs::create_directories(bin);
  std::ofstream(bin / "zenity") << "#!/bin/sh\nprintf '%s\\n' \"$*\" >> '" << (dir / "asked.log").string()
                                << "'\nexit 1\n";
  fs::permissions(bin / "zenity", fs::perms::owner_all);
  const char* found = std::getenv("PATH");
  return "PATH=" + bin.string() + ":" + (found != nullptr ? found : "/usr/bin:/bin");
}

// The size of the save's temporary file in `dir`, none while there is none.
std::optional<std::uintmax_t> temporary_size(const fs::path& dir) {
  std::error_code unknown;
  for (const auto& entry : fs::directory_iterator(dir, unknown)) {
    if (entry.path().filename().string().find(".orvansave-") == std::string::npos) continue;
    const std::uintmax_t size = fs::file_size(entry.path(), unknown);
    if (!unknown) return size;
  }
  return std::nullopt;
}

// A file's bytes mapped for reading, put on the device and out of memory first: each page read
// through the mapping is read from the device (where the file system has one). Empty when the
// file could not be mapped.
class MappedFromDevice {
 public:
  explicit MappedFromDevice(const fs::path& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return;
    struct stat st {};
    if (::fstat(fd, &st) == 0 && st.st_size > 0) {
      // Pages already on the device that nothing maps yet are let go of.
      if (::fdatasync(fd) == 0) (void)::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
      void* at = ::mmap(nullptr, static_cast<std::size_t>(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
      if (at != MAP_FAILED) {
        data_ = static_cast<const char*>(at);
        size_ = static_cast<std::size_t>(st.st_size);
      }
    }
    ::close(fd);
  }
  ~MappedFromDevice() {
    if (data_ != nullptr) ::munmap(const_cast<char*>(data_), size_);
  }
  MappedFromDevice(const MappedFromDevice&) = delete;
  MappedFromDevice& operator=(const MappedFromDevice&) = delete;

  const char* data() const { return data_; }
  std::size_t size() const { return size_; }

 private:
  const char* data_ = nullptr;
  std::size_t size_ = 0;
};

// What the other program did: how much its one write put into the new file, and the rename's
// error, if any.
struct OtherSave {
  ssize_t written = -1;
  std::error_code renamed;
};

// Writes `bytes` into a new file at `other` in one write and renames it over `document` as that
// write begins: once the file holds room for its first pages, the write holds the file and the
// rename waits for it.
OtherSave write_and_rename(const fs::path& other, const fs::path& document, const MappedFromDevice& bytes) {
  OtherSave done;
  const int fd = ::open(other.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) {
    done.renamed = std::error_code(errno, std::generic_category());
    return done;
  }
  std::atomic<bool> returned{false};
  std::thread writer([&] {
    done.written = ::write(fd, bytes.data(), bytes.size());
    returned = true;
  });
  struct stat st {};
  while (!returned && ::fstat(fd, &st) == 0 && st.st_blocks == 0) std::this_thread::yield();
  fs::rename(other, document, done.renamed);
  writer.join();
  ::close(fd);
  return done;
}

TEST(SaveFlushRaceProgramTest, AVersionRenamedOverTheDocumentAsItsSaveIsWrittenOutIsNeverReplacedUnasked) {
  const char* display_before = std::getenv("DISPLAY");
  const std::optional<std::string> previous_display =
      display_before != nullptr ? std::optional<std::string>(display_before) : std::nullopt;
  platform::testing::PrivateXvfb server({"-fp", "built-ins"});
  ASSERT_FALSE(server.display().empty());
  ::setenv("DISPLAY", server.display().c_str(), 1);
  testing::SampleProgram program("tavio-save-flush-race");
  add_member(program.document(), "attachments/padding.bin", kPaddingMiB);
  const std::uintmax_t document_size = fs::file_size(program.document());
  ASSERT_TRUE(program.start(server.display(), {answering_zenity(program.dir())}, 600)) << program.errors();
  ASSERT_TRUE(program.add_comment("Mine, not to be lost")) << program.errors();
  const std::string edited = "^race\\.tvd3 \\(edited\\) ";
  ASSERT_TRUE(testing::wait_until([&] { return !testing::windows_named(edited).empty(); }, 30s));

  // The other program's version: as large, with a member of its own, kept in a copy of its own
  // from which it writes the new file.
  const fs::path their_copy = program.dir() / "theirs.tvd3";
  fs::copy_file(program.document(), their_copy);
  add_member(their_copy, "notes/theirs.txt", 0, "theirs");
  const std::string theirs = testing::read_text_file(their_copy);
  const MappedFromDevice source(their_copy);
  ASSERT_EQ(source.size(), theirs.size()) << "the other program's copy could not be mapped";
  const fs::path other = program.dir() / "other.tvd3";
  std::atomic<bool> renamed{false};
  std::atomic<bool> stop{false};
  OtherSave other_save;
  std::thread other_program([&] {
    while (!stop) {
      const std::optional<std::uintmax_t> size = temporary_size(program.dir());
      // Full size, give or take the edit.
      if (size && *size + (std::uintmax_t{1} << 20) >= document_size) {
        other_save = write_and_rename(other, program.document(), source);
        renamed = true;
        return;
      }
      std::this_thread::sleep_for(1ms);
    }
  });

  const auto asked = [&] { return count_of(program.errors(), kSaveAsked) > 0; };
  const auto saved = [&] { return testing::windows_named(edited).empty(); };
  // Ctrl+S again only while no save has started: one typed while the first runs would save again.
  const bool started = testing::repeat_until(
      [&] { testing::type_into(program.document_window(), "ctrl+s"); },
      [&] { return renamed || asked() || saved() || temporary_size(program.dir()); }, 15s, 120s);
  const bool ended = testing::wait_until([&] { return renamed && (asked() || saved()); }, 120s);
  stop = true;
  other_program.join();
  ASSERT_TRUE(started) << program.errors();
  ASSERT_TRUE(ended) << program.errors();
  ASSERT_EQ(other_save.written, static_cast<ssize_t>(theirs.size())) << "the other program's write fell short";
  ASSERT_FALSE(other_save.renamed) << "the other program's rename failed: " << other_save.renamed.message();

  // However the two met, the other version is the document now.
  EXPECT_TRUE(testing::read_text_file(program.document()) == theirs) << "the other program's version is gone";
  // Asked and told Cancel: the window keeps its edit. Or the save was done before the rename.
  if (asked()) {
    EXPECT_FALSE(saved()) << program.errors();
  } else {
    EXPECT_TRUE(saved()) << program.errors();
  }
  EXPECT_FALSE(temporary_size(program.dir())) << "a temporary file is left";
  std::cout << (asked() ? "the save asked about the other version\n" : "the other version landed after the save\n");

  if (previous_display) {
    ::setenv("DISPLAY", previous_display->c_str(), 1);
  } else {
    ::unsetenv("DISPLAY");
  }
}

}  // namespace save_flush_race_program_test
}  // namespace
}  // namespace tavio
