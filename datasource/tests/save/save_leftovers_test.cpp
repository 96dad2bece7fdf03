#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <ctime>
#include <filesystem>

#include "datasource/save/save_leftovers.h"
#include "datasource/save/write_container.h"
#include "datasource/tests/save/save_test_support.h"
#include "datasource/tests/temp_folder.h"

namespace {

namespace fs = std::filesystem;
using save_testing::entries_of;

void age(const fs::path& path) { ASSERT_TRUE(save_testing::age(path)) << path; }

// A table of what lies beside "Race 3.tvd3": only old, unheld regular files of this document's
// own pattern go; everything else stays.
TEST(SaveLeftovers, OnlyUnheldLeftoversOfTheDocumentsOwnNameAreRemoved) {
  test_support::TempFolder folder;
  const fs::path target = folder.path() / "Race 3.tvd3";
  const fs::path old_save = folder.write(".Race 3.tvd3.orvansave-0123abcd", "half a zip");
  const fs::path held = folder.write(".Race 3.tvd3.orvansave-held", "being written");
  const fs::path recent = folder.write(".Race 3.tvd3.orvansave-recent", "just created");
  const fs::path other_document = folder.write(".Race 4.tvd3.orvansave-0123abcd", "another document's");
  const fs::path bare_prefix = folder.write(".Race 3.tvd3.orvansave-", "the prefix alone");
  const fs::path document = folder.write("Race 3.tvd3", "the document");
  const fs::path outside = folder.write("elsewhere/kept", "a link's target");
  const fs::path link = folder.path() / ".Race 3.tvd3.orvansave-link";
  fs::create_symlink(outside, link);
  const fs::path fifo = folder.path() / ".Race 3.tvd3.orvansave-fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const fs::path subfolder = folder.path() / ".Race 3.tvd3.orvansave-folder";
  fs::create_directory(subfolder);
  for (const fs::path& p : {old_save, held, other_document, bare_prefix, document, link, fifo, subfolder}) age(p);

  // A running save (here: another open file description) holds its file.
  const int holder = ::open(held.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(holder, 0);
  datasource::take_save_lock(holder);

  const std::vector<fs::path> removed = datasource::remove_save_leftovers(target);
  EXPECT_EQ(removed, std::vector<fs::path>{old_save});
  EXPECT_EQ(entries_of(folder.path()),
            (std::set<std::string>{".Race 3.tvd3.orvansave-held", ".Race 3.tvd3.orvansave-recent",
                                   ".Race 4.tvd3.orvansave-0123abcd", ".Race 3.tvd3.orvansave-",
                                   "Race 3.tvd3", "elsewhere", ".Race 3.tvd3.orvansave-link",
                                   ".Race 3.tvd3.orvansave-fifo", ".Race 3.tvd3.orvansave-folder"}));
  EXPECT_TRUE(fs::exists(outside));

  // Once its save has ended, the held file is a leftover too.
  ::close(holder);
  EXPECT_EQ(datasource::remove_save_leftovers(target), std::vector<fs::path>{held});
}

// A save removes the leftovers of earlier saves of the same document before it writes.
TEST(SaveLeftovers, ASaveRemovesEarlierLeftovers) {
  test_support::TempFolder folder;
  const fs::path target = folder.path() / "doc.tvd3";
  const fs::path leftover = folder.write(".doc.tvd3.orvansave-feed", std::string(4096, 'z'));
  age(leftover);
  datasource::EmittedSegments none;
  ASSERT_TRUE(datasource::write_container_atomically(target, "{}", none, 0, nullptr).ok());
  EXPECT_EQ(entries_of(folder.path()), std::set<std::string>{"doc.tvd3"});
}

}  // namespace
