// Assembling the presentation model of a document file, its title, and the document probe.

#include <gtest/gtest.h>

#include <fstream>

#include <fmt/format.h>

#include "datasource/tests/temp_folder.h"
#include "present/comments/comment_rows.h"
#include "present/overlay/overlay_rows.h"
#include "present/presentation_model.h"

namespace {

// Each test gets its own temporary folder. SetUp turns an environment switch to "off" for the
// loads, and TearDown removes it so later tests do not inherit it.
class PresentationModelTest : public ::testing::Test {
 protected:
  void SetUp() override { ::setenv("ORVAN_TAVIO_COLSTORE", "off", 1); }
  void TearDown() override { ::unsetenv("ORVAN_TAVIO_COLSTORE"); }

  // Binary mode writes the text byte for byte. The returned path is inside the test's own folder.
  std::filesystem::path write(const std::string& name, const std::string& text) {
    const auto path = dir_.path() / name;
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }
  test_support::TempFolder dir_;
};

// A JSON fragment with one boat "A" named Alpha that has one log file. fmt::format splices it into
// documents, where doubled braces stand for literal braces.
const char* kBoats = R"("boats":[{"key":"A","name":"Alpha","logFiles":[{"columns":["SOG"],
    "index":[1717243200,1717243201],"values":[[1],[2]]}]}])";

TEST_F(PresentationModelTest, DocumentWithoutMediaOrMainBoat) {
  // The title drops only the last extension, so this file name yields "Regatta.day.2". Standard
  // error is captured to check the line explaining why there is no overlay.
  const auto path = write("Regatta.day.2.tvd2", fmt::format("{{{}}}", kBoats));
  testing::internal::CaptureStderr();
  auto model = present::load_presentation_model(path, {});
  const std::string log = testing::internal::GetCapturedStderr();
  ASSERT_TRUE(model.ok()) << model.error();
  EXPECT_NE(log.find("[tavio] no metrics overlay: document has no mainBoatKey\n"), std::string::npos) << log;
  EXPECT_FALSE(model->overlay_source);
  EXPECT_EQ(model->title, "Regatta.day.2");
  EXPECT_TRUE(model->plans.empty());
  EXPECT_TRUE(model->unresolved.empty());
  EXPECT_TRUE(model->audio_sources.empty());
  EXPECT_TRUE(model->group_asset_counts.empty());
  EXPECT_TRUE(model->timeline.bands.empty());
  EXPECT_FALSE(model->timeline.main_boat_span);
  EXPECT_FALSE(model->is_tvd3);
  // The analysis is the document's only holder, so edits may go ahead.
  EXPECT_NE(model->analysis.document_mut(), nullptr);
  EXPECT_EQ(model->analysis.boat_list().size(), 1u);
}

// With mainBoatKey set, the title comes from the boat's name and an overlay source exists. An
// empty media group still yields one plan and an asset count of 0.
TEST_F(PresentationModelTest, MainBoatAndAnEmptyMediaGroup) {
  const auto path = write("race.tvd2", fmt::format(R"({{"mainBoatKey":"A",{},"mediaGroups":[{{"name":"cam","assets":[]}}]}})",
                                                   kBoats));
  auto model = present::load_presentation_model(path, {});
  ASSERT_TRUE(model.ok()) << model.error();
  EXPECT_EQ(model->title, "Alpha");
  ASSERT_TRUE(model->overlay_source);
  EXPECT_EQ(model->overlay_source->columns.len(), 2u);
  EXPECT_TRUE(model->overlay_source->metrics.empty());
  ASSERT_TRUE(model->timeline.main_boat_span);
  // The main boat's span ends at the log's last index entry.
  EXPECT_EQ(model->timeline.main_boat_span->hi, 1717243201);
  EXPECT_EQ(model->plans.size(), 1u);
  EXPECT_EQ(model->group_asset_counts, std::vector<uint64_t>{0});
  EXPECT_TRUE(model->timeline.bands.empty());
}

TEST_F(PresentationModelTest, LoadErrorsPassThrough) {
  const auto missing = dir_.path() / "missing.tvd3";
  const auto model = present::load_presentation_model(missing, {});
  ASSERT_FALSE(model.ok());
  // The same error string comes back from load_document, load_presentation_model and
  // probe_document.
  EXPECT_EQ(model.error(), datasource::load_document(missing).error());
  EXPECT_EQ(present::probe_document(missing).error(), model.error());
}

TEST_F(PresentationModelTest, TitleFromTheMainBoatElseTheFileName) {
  datasource::LoadedDocument doc;
  const struct {
    const char* path;
    const char* title;
  } cases[] = {{"/a/race.day.tvd3", "race.day"}, {"/a/.tvd2", ".tvd2"}, {"/a/noext", "noext"},
               {"/a/..", ".."},                  {"/", "Untitled"},       {"", "Untitled"},
               {"/a/b\xff.tvd2", "b\xEF\xBF\xBD"}};
  // The default document has no main boat, so each title comes from the path. Only a non-empty
  // stem loses its extension, so ".tvd2" and ".." stay as they are. An empty name gives
  // "Untitled", and an invalid byte is replaced.
  for (const auto& c : cases) EXPECT_EQ(present::document_title(doc, c.path), c.title) << c.path;
  doc.document.main_boat_key = "A";
  datasource::Boat boat;
  boat.key = "A";
  doc.document.boats.push_back(boat);
  EXPECT_EQ(present::document_title(doc, "/a/x.tvd3"), "x");  // the main boat has no name
  doc.document.boats[0].name = "Alpha";
  EXPECT_EQ(present::document_title(doc, "/a/x.tvd3"), "Alpha");
}

TEST_F(PresentationModelTest, ProbeCountsCommentsSailChangesAndManeuvers) {
  dir_.write("media/here.mp4");
  const auto path = write("probe.tvd2", R"({"mainBoatKey":"B","eventTimezone":"Europe/Berlin",
    "highlightedTimeRanges":[{},{}],
    "boats":[{"key":"A","annotations":[
        {"type":"Comment"}, {"type":"SailsUp","comment":"kite up"}, {"type":"SailsDown"}, {"type":"Other"}],
      "logFiles":[{"columns":["SOG","Lat"],"index":[1717243200],"values":[[1,2]],
        "raceInfo":{"events":[{"eventType":"Tack"},{"eventType":"tack"},{"eventType":"Gybe"},{"eventType":"Start"}],
                    "legs":[{}]}}]},
      {"key":"B"}],
    "races":[{"startTime":"2024-06-01T12:00:00Z","raceType":"Race","course":{"elements":[{},{}]}}, {"name":"R2"}],
    "mediaGroups":[{"assets":[
        {"name":"gone.mp4","path":"/nowhere/gone.mp4","durationSeconds":12,"mediaInfo":{"tracks":[{},{}]},
         "fileStartTimeComponents":{"year":2024,"month":5,"date":1,"hour":14,"minute":0,"second":0,"millisecond":0}},
        {"relativePathComponents":["media","here.mp4"],"kind":"Video"}]}]})");
  // Boat A's columns are listed as SOG, Lat, but the probe returns them as Lat, SOG. Missing names
  // probe as "?". The first asset's path does not exist, so it is not resolvable. The second
  // asset's relative path reaches media/here.mp4, which the fixture wrote.
  const auto probe = present::probe_document(path);
  ASSERT_TRUE(probe.ok()) << probe.error();
  EXPECT_EQ(probe->title, "probe");  // the main boat has no name
  EXPECT_EQ(probe->event_timezone, "Europe/Berlin");
  EXPECT_EQ(probe->main_boat_key, "B");
  EXPECT_FALSE(probe->secondary_boat_key);
  EXPECT_EQ(probe->highlighted_range_count, 2u);
  EXPECT_FALSE(probe->is_tvd3);
  ASSERT_EQ(probe->boats.size(), 2u);
  const present::BoatProbe& a = probe->boats[0];
  EXPECT_EQ(a.name, "?");
  EXPECT_EQ(a.channels, (std::vector<std::string>{"Lat", "SOG"}));
  EXPECT_EQ(a.comments, 2u);
  EXPECT_EQ(a.sail_changes, 1u);
  EXPECT_EQ(a.events, 4u);
  EXPECT_EQ(a.maneuvers, 2u);
  EXPECT_EQ(a.legs, 1u);
  EXPECT_FALSE(a.is_main);
  EXPECT_TRUE(probe->boats[1].is_main);
  ASSERT_EQ(probe->races.size(), 2u);
  EXPECT_EQ(probe->races[0], (present::RaceProbe{"?", "Race", "2024-06-01T12:00:00Z", std::nullopt, 2}));
  EXPECT_EQ(probe->races[1], (present::RaceProbe{"R2", std::nullopt, std::nullopt, std::nullopt, 0}));
  ASSERT_EQ(probe->media_groups.size(), 1u);
  EXPECT_EQ(probe->media_groups[0].name, "?");
  const auto& assets = probe->media_groups[0].assets;
  ASSERT_EQ(assets.size(), 2u);
  // June 1st, 14:00 in Berlin is 12:00 UTC.
  EXPECT_EQ(assets[0], (present::AssetProbe{1717243200.0, 12.0, "gone.mp4", "?", 2, false}));
  EXPECT_EQ(assets[1], (present::AssetProbe{std::nullopt, std::nullopt, "?", "Video", 0, true}));
}

TEST_F(PresentationModelTest, ProbeAppliesNoRelinks) {
  dir_.write("moved/clip.mp4");
  const auto path = write("relinked.tvd2", fmt::format(R"({{"mediaGroups":[{{"assets":[{{"name":"clip.mp4","path":"{}"}}]}}]}})",
                                                      (dir_.path() / "old" / "clip.mp4").string()));
  // The relink map points the old path at the moved file. The model's plans use it, while
  // probe_document takes no map and still sees the old, missing path.
  datasource::RelinkMap relinks;
  relinks.add_file_remap((dir_.path() / "old" / "clip.mp4").string(), (dir_.path() / "moved" / "clip.mp4").string());
  auto model = present::load_presentation_model(path, relinks);
  ASSERT_TRUE(model.ok());
  EXPECT_TRUE(model->unresolved.empty());  // the model's plans do apply them
  const auto probe = present::probe_document(path);
  ASSERT_TRUE(probe.ok());
  EXPECT_FALSE(probe->media_groups[0].assets[0].resolvable);
}

// A long name is held once: the title, the analysis boat, the timeline's label, the map's boat,
// the overlay's row and the probe take the buffer of the document body kept for saving.
TEST_F(PresentationModelTest, TheMainBoatsNameIsSharedByItsHolders) {
  const auto path = write("shared.tvd2", R"({"mainBoatKey":"A","boats":[{"key":"A","name":"Alpha of the fjord",
      "logFiles":[{"columns":["Lat","Lon"],"index":[1717243200,1717243201],"values":[[59.1,10.1],[59.2,10.2]]}]}]})");
  auto model = present::load_presentation_model(path, {});
  ASSERT_TRUE(model.ok()) << model.error();
  const datasource::LoadedDocument& document = *model->analysis.document;
  // This walks the kept JSON body to the boat's name as shared text. It is the buffer every other
  // holder must share.
  const base::SharedText name = document.body.find("boats")->as_array()[0].find("name")->as_shared_text();
  ASSERT_EQ(name, "Alpha of the fjord");
  EXPECT_TRUE(document.document.boats[0].name->shares_buffer_with(name));
  EXPECT_TRUE(model->title.shares_buffer_with(name));
  ASSERT_EQ(model->analysis.boat_list().size(), 1u);
  EXPECT_TRUE(model->analysis.boat_list()[0].name.shares_buffer_with(name));
  ASSERT_TRUE(model->timeline.main_boat_label);
  EXPECT_TRUE(model->timeline.main_boat_label->shares_buffer_with(name));
  ASSERT_EQ(model->map.boats.size(), 1u);
  EXPECT_TRUE(model->map.boats[0].name.shares_buffer_with(name));
  // Overlay rows are built for boat A at the log's first index time.
  const std::vector<present::OverlayRow> rows =
      present::build_overlay_rows(model->analysis, {"A"}, {}, 1717243200, {}, present::BoatPalette{});
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_TRUE(rows[0].name.shares_buffer_with(name));
  // probe_loaded_document probes the document already loaded instead of reading the file again.
  const present::DocumentProbe probe = present::probe_loaded_document(document);
  EXPECT_TRUE(probe.title.shares_buffer_with(name));
  EXPECT_TRUE(probe.boats[0].name.shares_buffer_with(name));
}

// A comment is held once: the annotation, the timeline's event and the Comments pane's row take
// the buffer of the document body kept for saving.
TEST_F(PresentationModelTest, ACommentsTextIsSharedByItsHolders) {
  const auto path = write("comment.tvd2", R"({"mainBoatKey":"A","boats":[{"key":"A","name":"Alpha",
      "annotations":[{"key":"c","type":"Comment","timestamp":1717243200500,"comment":"Tacked on the **shift**"}],
      "logFiles":[{"columns":["Lat","Lon"],"index":[1717243200,1717243201],"values":[[59.1,10.1],[59.2,10.2]]}]}]})");
  auto model = present::load_presentation_model(path, {});
  ASSERT_TRUE(model.ok()) << model.error();
  const datasource::LoadedDocument& document = *model->analysis.document;
  // This walks the kept body to the annotation's comment text, the buffer that the annotation, the
  // timeline and the pane rows must share.
  const base::SharedText text =
      document.body.find("boats")->as_array()[0].find("annotations")->as_array()[0].find("comment")->as_shared_text();
  ASSERT_EQ(text, "Tacked on the **shift**");
  ASSERT_TRUE(document.document.boats[0].annotations.at(0).comment);
  EXPECT_TRUE(document.document.boats[0].annotations[0].comment->shares_buffer_with(text));
  ASSERT_EQ(model->timeline.comments.size(), 1u);
  EXPECT_TRUE(model->timeline.comments[0].text.shares_buffer_with(text));
  // The Comments pane's rows are collected straight from the document's boats.
  const std::vector<present::CommentRow> rows = present::collect_comment_rows(document.document.boats);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_TRUE(rows[0].text.shares_buffer_with(text));
}

}  // namespace
