// The real program started with a temporary folder it cannot use: one that is missing, an empty
// TMPDIR (taken as unset), or a regular file. Each run opens its document and ends in order,
// never by an abort.

#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tavio/app/tests/support/sample_program.h"
#include "tavio/platform/tests/support/xvfb.h"

namespace tavio {
namespace {

namespace fs = std::filesystem;

TEST(TempFolderProgramTest, AnUnusableTemporaryFolderStillOpensTheDocument) {
  const std::string display = platform::testing::start_xvfb();
  ASSERT_FALSE(display.empty());
  enum class Kind { Missing, Empty, RegularFile };
  const struct {
    const char* what;
    Kind kind;
  } cases[] = {{"missing", Kind::Missing}, {"empty", Kind::Empty}, {"a-file", Kind::RegularFile}};
  for (const auto& c : cases) {
    testing::SampleProgram program(std::string("tavio-tmpdir-") + c.what);
    std::string tmpdir;
    if (c.kind == Kind::Missing) tmpdir = (program.dir() / "no-such-folder").string();
    if (c.kind == Kind::RegularFile) {
      tmpdir = (program.dir() / "not-a-folder").string();
      std::ofstream(tmpdir) << "a file\n";
    }
    EXPECT_TRUE(program.start(display, {"TMPDIR=" + tmpdir})) << c.what << ": " << program.errors();
    const testing::ProgramRun run = program.end_with_signal(SIGTERM);
    EXPECT_EQ(run.signal, 0) << c.what << ": " << run.err;
    EXPECT_EQ(run.code, 0) << c.what << ": " << run.err;
    EXPECT_EQ(run.err.find("filesystem_error"), std::string::npos) << c.what << ": " << run.err;
  }
}

}  // namespace
}  // namespace tavio
