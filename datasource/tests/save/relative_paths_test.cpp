// Relative paths from a document's folder to its media files, and the save's metadata.

#include <gtest/gtest.h>

#include "base/json/writer.h"
#include "datasource/save/relative_paths.h"
#include "datasource/save/save_document.h"

namespace {

using datasource::path_components;
using datasource::relative_components;
using Names = std::vector<std::string>;

// Each case gives a stored path and the prefix, rootedness and names path_components must split it
// into; "." and empty names drop out and ".." cancels the name before it, so "a/./b//c/../d" gives
// a, b, d.
TEST(RelativePaths, ComponentsOfStoredPaths) {
  struct Case {
    const char* path;
    // The drive or server-and-share part before the names, or none for a Unix path; "C:Races"
    // keeps its prefix but is not rooted.
    std::optional<std::string> prefix;
    // A rooted path drops any ".." that would climb above its root, so "/../x" gives only x.
    bool rooted;
    Names names;
  };
  const Case cases[] = {
      {"/home/sailor/clip.mp4", std::nullopt, true, {"home", "sailor", "clip.mp4"}},
      {"C:\\Races\\2024\\Day1", "C:", true, {"Races", "2024", "Day1"}},
      {"C:Races", "C:", false, {"Races"}},
      {"\\\\server\\share\\x.mp4", "\\\\server\\share", true, {"x.mp4"}},
      {"a/./b//c/../d", std::nullopt, false, {"a", "b", "d"}},
      {"../x", std::nullopt, false, {"..", "x"}},
      // Climbing two levels keeps both; a rooted path cannot climb above its root.
      {"../../x", std::nullopt, false, {"..", "..", "x"}},
      {"a/../../b", std::nullopt, false, {"..", "b"}},
      {"/../x", std::nullopt, true, {"x"}},
      {"C:\\..\\..\\Video", "C:", true, {"Video"}},
  };
  for (const Case& c : cases) {
    auto got = path_components(c.path);
    EXPECT_EQ(got.prefix, c.prefix) << c.path;
    EXPECT_EQ(got.rooted, c.rooted) << c.path;
    EXPECT_EQ(got.names, c.names) << c.path;
  }
}

// Each case gives the names that lead from the folder to the file, as relative_components builds
// them from the two split paths.
TEST(RelativePaths, FromFolderToFile) {
  struct Case {
    const char* folder;
    const char* file;
    // Whether names compare without regard to case, so "C:\Races" and "c:\races" count as the same
    // folder.
    bool ignore_case;
    Names expected;
  };
  // Shared leading names are dropped, one ".." stands for each folder name left, then the file's
  // own names follow: C:\Races\2024\Day1 to C:\Races\Video\clip.mp4 shares Races, leaving 2024 and
  // Day1, hence two ".." then Video and clip.mp4. Another drive starts the result with that drive,
  // a rooted file from an unrooted folder starts it with an empty name, and the same path yields
  // one empty name.
  const Case cases[] = {
      {"C:\\Races\\2024\\Day1", "C:\\Races\\Video\\clip.mp4", true, {"..", "..", "Video", "clip.mp4"}},
      {"C:\\Races", "c:\\races\\clip.mp4", true, {"clip.mp4"}},
      // Names here differ by case, so they are different folders.
      {"C:\\Races", "C:\\races\\clip.mp4", false, {"..", "races", "clip.mp4"}},
      {"C:\\Races", "D:\\Video\\clip.mp4", true, {"D:", "Video", "clip.mp4"}},
      {"/home/a", "/home/a", false, {""}},
      {"/home/a/docs", "/home/a/media/c.mp4", false, {"..", "media", "c.mp4"}},
      {"docs", "/media/c.mp4", false, {"", "media", "c.mp4"}},
      {"/docs", "media/c.mp4", false, {"media", "c.mp4"}},
      {"", "../up/c.mp4", false, {"..", "up", "c.mp4"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(relative_components(path_components(c.folder), path_components(c.file), c.ignore_case), c.expected)
        << c.folder << " -> " << c.file;
  }
  // relative_path_between takes both paths as text and splits them itself; "/Races" and "/races"
  // come out as different folders here.
  EXPECT_EQ(datasource::relative_path_between("/Races/Day1", "/Races/video/c.mp4"), (Names{"..", "video", "c.mp4"}));
  EXPECT_EQ(datasource::relative_path_between("/Races", "/races/c.mp4"), (Names{"..", "races", "c.mp4"}));
}

TEST(RelativePaths, SamePathText) {
  EXPECT_TRUE(datasource::same_path_text("Races", "rACES", true));
  EXPECT_FALSE(datasource::same_path_text("Races", "rACES", false));
  // Folding case does not make a shorter name match a longer one.
  EXPECT_FALSE(datasource::same_path_text("Race", "Races", true));
  // Only A to Z fold.
  EXPECT_FALSE(datasource::same_path_text("\xc3\x84", "\xc3\xa4", true));
}

// is_tvd3_path needs a name before a last ".tvd3" in any case; a bare ".tvd3", a longer extension
// or a trailing slash fails.
TEST(SaveMetadata, ExtensionCheck) {
  struct Case {
    const char* path;
    bool tvd3;
  };
  const Case cases[] = {{"Race.tvd3", true}, {"/a/Race.TVD3", true}, {"Race.Tvd3", true}, {"Race.zip", false},
                        {".tvd3", false},    {"Race", false},        {"Race.tvd3x", false}, {"dir.tvd3/", false},
                        {"a.b.tvd3", true}};
  for (const Case& c : cases) EXPECT_EQ(datasource::is_tvd3_path(c.path), c.tvd3) << c.path;
}

// write_save_metadata replaces an existing "metaData" where it stands, so key order holds, or
// appends one at the end; a body that is not an object is left as it is.
TEST(SaveMetadata, ReplacesOrAppendsTheRecord) {
  using base::json::JsonObject;
  using base::json::JsonValue;
  JsonObject body;
  body.set("version", "3");
  body.set("metaData", JsonObject{});
  body.set("boats", base::json::JsonArray{});
  JsonValue value(body);
  datasource::SaveContext context;
  // documentFilename is the path's last name; host stays empty while the context has no host_name.
  datasource::write_save_metadata(value, "/races/Race 3.tvd3", context);
  EXPECT_EQ(base::json::to_compact(value),
            R"({"version":"3","metaData":{"host":{},"documentFilename":"Race 3.tvd3"},"boats":[]})");

  JsonValue appended = JsonValue::make_object();
  context.host_name = "BOAT-PC";
  // This path ends in a separator and has no file name, so no documentFilename is written, only
  // the host's name.
  datasource::write_save_metadata(appended, "/races/", context);
  EXPECT_EQ(base::json::to_compact(appended), R"({"metaData":{"host":{"name":"BOAT-PC"}}})");

  JsonValue not_object = JsonValue::make_array();
  datasource::write_save_metadata(not_object, "x.tvd3", context);
  EXPECT_EQ(base::json::to_compact(not_object), "[]");
}

}  // namespace
