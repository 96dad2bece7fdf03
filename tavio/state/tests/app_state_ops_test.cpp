/*
 * Checks the operations AppState offers on its lists and ids, as seen through their results.
 * Recent documents are kept newest first, with no duplicate path and at most ten entries, and
 * recent time zones the same way with at most five. Install ids are created once and then reused,
 * and usage-mode words parse both ways.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <regex>
#include <set>
#include <string>

#include "tavio/state/app_state.h"
#include "tavio/state/usage_mode.h"

namespace tavio {
namespace {

// The range is inclusive, so names(1, 3) gives three paths.
std::vector<std::string> names(int from, int to) {
  std::vector<std::string> out;
  for (int i = from; i <= to; ++i) out.push_back("/races/" + std::to_string(i) + ".tvd3");
  return out;
}

TEST(RecentDocuments, PushMovesToTheFrontWithinTheLimit) {
  AppState s;
  for (int i = 1; i <= 10; ++i) s.push_recent_document("/races/" + std::to_string(i) + ".tvd3");
  std::vector<std::string> expected = names(1, 10);
  // Each push goes to the front, so the list ends up in reverse push order.
  std::reverse(expected.begin(), expected.end());
  EXPECT_EQ(s.recent, expected);

  // The third entry pushed again moves to the front; the length stays.
  const std::string third = s.recent[2];
  // A path already in the list is moved to the front, not added a second time, so the length stays
  // at 10.
  s.push_recent_document(third);
  EXPECT_EQ(s.recent.size(), 10u);
  EXPECT_EQ(s.recent[0], third);
  EXPECT_EQ(std::count(s.recent.begin(), s.recent.end(), third), 1);

  // An eleventh distinct document drops the oldest.
  const std::string oldest = s.recent.back();
  s.push_recent_document("/races/new.tvd3");
  EXPECT_EQ(s.recent.size(), 10u);
  EXPECT_EQ(s.recent.front(), "/races/new.tvd3");
  EXPECT_EQ(std::find(s.recent.begin(), s.recent.end(), oldest), s.recent.end());
}

TEST(RecentDocuments, PathsAreMadeAbsoluteAndCompareAsPaths) {
  const std::string cwd = std::filesystem::current_path().string();
  AppState s;
  // A relative path is made absolute against the current folder, with "." and ".." removed.
  s.push_recent_document("a/./b/../c.tvd3");
  EXPECT_EQ(s.recent, std::vector<std::string>{cwd + "/a/c.tvd3"});

  // A trailing slash or a doubled slash does not make another path: the old spelling is removed,
  // and the pushed spelling is stored at the front.
  s.recent = {"/r/x/", "/r//y", "/r/z"};
  s.push_recent_document("/r/x");
  EXPECT_EQ(s.recent, (std::vector<std::string>{"/r/x", "/r//y", "/r/z"}));
  s.push_recent_document("/r/y/");
  EXPECT_EQ(s.recent, (std::vector<std::string>{"/r/y/", "/r/x", "/r/z"}));
  // "/r/q/../z" matches "/r/z" and is stored in that shortened form.
  s.push_recent_document("/r/q/../z");
  EXPECT_EQ(s.recent, (std::vector<std::string>{"/r/z", "/r/y/", "/r/x"}));

  // An empty path is taken as it is, not made absolute, and since it matches no entry the list
  // grows to 4.
  s.push_recent_document("");
  EXPECT_EQ(s.recent.front(), "");
  EXPECT_EQ(s.recent.size(), 4u);
}

// A list loaded longer than the limit comes back within it at the next push.
TEST(RecentDocuments, LoadedLongListIsCutAtTheNextPush) {
  AppState s;
  // The list holds 1 to 14 in that order. Pushing 3 moves it to the front, and the cut to ten
  // keeps 1, 2, 4, and so on after it.
  s.recent = names(1, 14);
  s.push_recent_document("/races/3.tvd3");
  EXPECT_EQ(s.recent.size(), 10u);
  EXPECT_EQ(s.recent[0], "/races/3.tvd3");
  EXPECT_EQ(s.recent[1], "/races/1.tvd3");
}

TEST(RecentZones, PushTrimsAndKeepsFive) {
  AppState s;
  // Surrounding spaces and tabs are trimmed, and a text that is blank or empty after trimming is
  // ignored.
  s.push_recent_zone("  Europe/Paris \t");
  EXPECT_EQ(s.recent_zones, std::vector<std::string>{"Europe/Paris"});
  s.push_recent_zone("   ");
  s.push_recent_zone("");
  EXPECT_EQ(s.recent_zones, std::vector<std::string>{"Europe/Paris"});
  for (const char* z : {"UTC", "Asia/Tokyo", "America/New_York", "Australia/Sydney"}) s.push_recent_zone(z);
  EXPECT_EQ(s.recent_zones.size(), 5u);
  // A sixth zone drops the oldest one, "Europe/Paris"; a zone already in the list is moved to the
  // front.
  s.push_recent_zone("Europe/London");
  EXPECT_EQ(s.recent_zones,
            (std::vector<std::string>{"Europe/London", "Australia/Sydney", "America/New_York", "Asia/Tokyo", "UTC"}));
  s.push_recent_zone("Asia/Tokyo");
  EXPECT_EQ(s.recent_zones,
            (std::vector<std::string>{"Asia/Tokyo", "Europe/London", "Australia/Sydney", "America/New_York", "UTC"}));
  // Exact texts: another spelling is another entry.
  s.push_recent_zone("utc");
  EXPECT_EQ(s.recent_zones.front(), "utc");
  EXPECT_EQ(s.recent_zones.back(), "America/New_York");
}

// Two hundred calls must give two hundred distinct ids, each matching the lower-case version 4
// pattern with its variant digit 8, 9, a or b.
TEST(InstallId, NewIdsAreLowerCaseVersionFourUuids) {
  const std::regex uuid("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$");
  std::set<std::string> seen;
  for (int i = 0; i < 200; ++i) {
    const std::string id = new_install_id();
    EXPECT_TRUE(std::regex_match(id, uuid)) << id;
    seen.insert(id);
  }
  EXPECT_EQ(seen.size(), 200u);
}

TEST(InstallId, CreatedOnceThenKept) {
  AppState s;
  // Returns the id and whether this call created it; the new id is also stored in the state.
  auto [id, created] = s.install_id_or_create();
  EXPECT_TRUE(created);
  EXPECT_EQ(s.install_id, id);
  auto [again, created_again] = s.install_id_or_create();
  EXPECT_FALSE(created_again);
  EXPECT_EQ(again, id);
  // A stored id is used as it is, whatever it looks like.
  s.install_id = "NOT-A-UUID";
  EXPECT_EQ(s.install_id_or_create(), (std::pair<std::string, bool>{"NOT-A-UUID", false}));
}

TEST(UsageModeWords, Parse) {
  const struct {
    const char* text;
    std::optional<UsageMode> mode;
  } cases[] = {{"", UsageMode::Off},          {"  ", UsageMode::Off},          {"0", UsageMode::Off},
               {"No", UsageMode::Off},        {"off", UsageMode::Off},         {"FALSE", UsageMode::Off},
               {"1", UsageMode::Auto},        {"on", UsageMode::Auto},         {"yes", UsageMode::Auto},
               {" Auto\n", UsageMode::Auto},  {"true", UsageMode::Auto},       {"dev", UsageMode::Development},
               {" DEV ", UsageMode::Development}, {"Development", UsageMode::Development},
               {"develop", std::nullopt},     {"2", std::nullopt},             {"o n", std::nullopt}};
  for (const auto& c : cases) EXPECT_EQ(parse_usage_mode(c.text), c.mode) << '"' << c.text << '"';
  // The word written for each mode parses back to that same mode.
  for (UsageMode m : {UsageMode::Auto, UsageMode::Development, UsageMode::Off}) {
    EXPECT_EQ(parse_usage_mode(usage_mode_word(m)), m);
  }
}

}  // namespace
}  // namespace tavio
