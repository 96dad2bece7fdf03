#include "tavio/telemetry/scrub.h"

#include <gtest/gtest.h>

namespace tavio::telemetry {
namespace {

TEST(ScrubPaths, CutsAbsolutePathsToTheirLastPart) {
  const struct {
    const char* text;
    const char* scrubbed;
  } cases[] = {
      {"read /home/ann/races/Fjord.tvd3: No such file", "read Fjord.tvd3: No such file"},
      {"/srv/a.mp4", "a.mp4"},
      {"open \"/home/ann/My Races/day 2/b.tvd3\" failed", "open \"b.tvd3\" failed"},
      {"(/tmp/x/)", "(x)"},
      {"first=/a/1.mp4, /a/2.mp4", "first=1.mp4, 2.mp4"},
      {"~/clips/c.mp4 gone", "c.mp4 gone"},
      {"https://example.org/page stays", "https://example.org/page stays"},
      {"sub/B.tvd3 and 3/4 stay", "sub/B.tvd3 and 3/4 stay"},
      {"/", "/"},
      {"no path here", "no path here"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(scrub_paths(c.text), c.scrubbed) << c.text;
}

TEST(ScrubPaths, TheBufferFormStopsAtItsCapacity) {
  const std::string text = "at /var/lib/x/file.bin now";
  char out[8];
  const std::size_t n = scrub_paths_into(text.data(), text.size(), out, sizeof out);
  EXPECT_EQ(std::string(out, n), "at file.");
}

}  // namespace
}  // namespace tavio::telemetry
