/*
 * Checks that temp_folder uses TMPDIR when it is set and not empty, even for a missing path or a
 * file, and otherwise "/tmp". TmpdirAs sets or unsets TMPDIR for one case and restores the earlier
 * value when it goes out of scope.
 */
#include "base/temp_folder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace {

// TMPDIR as the case gives it (none: unset), restored afterwards.
class TmpdirAs {
 public:
  explicit TmpdirAs(const char* value) {
    // The earlier value is saved before any change, so the destructor can restore or unset it.
    if (const char* now = std::getenv("TMPDIR")) saved_ = now;
    if (value != nullptr) {
      ::setenv("TMPDIR", value, 1);
    } else {
      ::unsetenv("TMPDIR");
    }
  }
  ~TmpdirAs() {
    if (saved_) {
      ::setenv("TMPDIR", saved_->c_str(), 1);
    } else {
      ::unsetenv("TMPDIR");
    }
  }

 private:
  std::optional<std::string> saved_;
};

TEST(TempFolder, TmpdirWhenSetAndNotEmptyElseTmp) {
  const struct {
    const char* tmpdir;
    const char* folder;
  } cases[] = {
      {nullptr, "/tmp"},
      {"", "/tmp"},
      {"/no/such/folder", "/no/such/folder"},
      {"/etc/hostname", "/etc/hostname"},
  };
  for (const auto& c : cases) {
    // One guard per iteration, destroyed at the end of the iteration, so no case sees another's
    // TMPDIR.
    TmpdirAs tmpdir(c.tmpdir);
    EXPECT_EQ(base::temp_folder(), c.folder) << (c.tmpdir ? c.tmpdir : "(unset)");
  }
}

}  // namespace
