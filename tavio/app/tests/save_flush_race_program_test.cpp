// The real program saving a large document while another program saves its own version the way
// editors and sync tools do: a large file written just now and renamed over the document, the
// moment the save's file has reached its full size and is being put on the device. A file
// system may hold that rename while it writes the other file out, so the save's last look
// before its replace can still see the old file. However the two meet, the other version is the
// document afterwards: the save either asked about it (and was told Cancel) or was done before
// it landed. Nothing is replaced unasked, and no temporary file is left.
//
// The questions go to zenity (SDL cannot draw its box on a server without core fonts), here a
// stand-in that notes each and answers as a box closed without an answer does.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>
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

  // The other program's version: as large, with a member of its own, written just before it is
  // renamed over the document.
  const fs::path other = program.dir() / "other.tvd3";
  fs::copy_file(program.document(), other);
  add_member(other, "notes/theirs.txt", 0, "theirs");
  const std::string theirs = testing::read_text_file(other);
  std::atomic<bool> renamed{false};
  std::atomic<bool> stop{false};
  std::thread other_program([&] {
    while (!stop) {
      const std::optional<std::uintmax_t> size = temporary_size(program.dir());
      // Full size, give or take the edit.
      if (size && *size + (std::uintmax_t{1} << 20) >= document_size) {
        fs::rename(other, program.document());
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
