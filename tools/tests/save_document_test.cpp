// Saving whole documents: refusals, re-derived paths and metadata, and the sample race saved
// and loaded again through both segment sources.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include <fmt/format.h>

#include "base/json/parse.h"
#include "base/json/writer.h"
#include "datasource/loading/loaded_document.h"
#include "datasource/save/save_document.h"
#include "datasource/tests/loading/colstore_fixture.h"
#include "datasource/tests/save/save_test_support.h"
#include "tools/sample_race/race_simulation.h"
#include "tools/sample_race/sample_writer.h"

namespace {
namespace save_document_test {

namespace fs = std::filesystem;
using base::json::JsonArray;
using base::json::JsonObject;
using base::json::JsonValue;
using save_testing::read_all;

// The regatta is simulated once per test process through a function-local static, and every sample
// file written from it, in either format, carries the same boats and channels.
const tools::SimRegatta& regatta() {
  static const tools::SimRegatta r = tools::simulate_regatta();
  return r;
}

// Each test works under the fixture's temporary root. load_sample writes race.tvd3 there on first
// use and reloads that same file on later calls, so every load in one test starts from identical
// content.
class SaveDocument : public test_support::ColstoreTest {
 protected:
  // Returns a fresh LoadedDocument on each call. Write and load failures are recorded as non-fatal
  // EXPECTs because gtest's ASSERT macros need a void-returning function.
  datasource::LoadedDocument load_sample() {
    const fs::path source = root_.path() / "race.tvd3";
    if (!fs::exists(source)) EXPECT_TRUE(tools::write_sample_tvd3(regatta(), source).ok());
    auto doc = datasource::load_document(source);
    EXPECT_TRUE(doc.ok()) << doc.error();
    return std::move(*doc);
  }
  // Only the save clock is set here. MediaPathsAreRederivedForTheNewPlace adds a host name to its
  // own copy of this context.
  datasource::SaveContext context() const {
    datasource::SaveContext c;
    c.now = 1718452800.0;
    return c;
  }
};

// The body without what a save re-derives.
JsonValue without_rederived(JsonValue body) {
  // The body is taken by value, so erasing keys never touches the caller's document. metaData is
  // dropped because the save rewrites it from the target file name and host.
  body.as_object().erase("metaData");
  // A body without mediaGroups loses only metaData. Within each group, the assets entry is
  // dereferenced without a check.
  if (JsonValue* groups = body.find("mediaGroups")) {
    for (JsonValue& g : groups->as_array()) {
      for (JsonValue& a : g.find("assets")->as_array()) {
        // These three fields are recomputed for the target folder, so two saves of one body to
        // different places differ only here and in metaData.
        for (const char* key : {"path", "pathExists", "relativePathComponents"}) a.as_object().erase(key);
      }
    }
  }
  return body;
}

// Compares the stored column data of two documents boat by boat. It checks the boat count, then
// for each boat of a: row count, index values, channel names, and each column's type, size and
// values. Race info is compared last.
void expect_same_channels(const datasource::LoadedDocument& a, const datasource::LoadedDocument& b) {
  // std::get throws std::bad_variant_access if either document holds something other than Stored
  // channels, which ends the test with an exception.
  const auto& sa = std::get<datasource::Stored>(a.channels);
  const auto& sb = std::get<datasource::Stored>(b.channels);
  ASSERT_EQ(sa.store->boats().size(), sb.store->boats().size());
  // Boats are looked up in b by a's keys. With equal counts, any key missing from b fails at the
  // ASSERT_TRUE below.
  for (const auto& [key, _] : sa.store->boats()) {
    auto ca = sa.store->boat(key);
    auto cb = sb.store->boat(key);
    ASSERT_TRUE(ca && cb) << key;
    ASSERT_EQ(ca->len(), cb->len()) << key;
    for (size_t r = 0; r < ca->len(); ++r) ASSERT_EQ(ca->index()[r], cb->index()[r]) << key << " row " << r;
    ASSERT_EQ(ca->channel_names(), cb->channel_names()) << key;
    for (const auto& [name, column] : ca->columns) {
      const auto va = column.slice();
      const auto vb = cb->columns.at(name).slice();
      ASSERT_EQ(va.type(), vb.type()) << key << " " << name;
      ASSERT_EQ(va.size(), vb.size());
      for (size_t r = 0; r < va.size(); ++r) {
        // NaN never compares equal to itself, so a NaN in both columns at the same row counts as a
        // match.
        ASSERT_TRUE(va[r] == vb[r] || (std::isnan(va[r]) && std::isnan(vb[r]))) << key << " " << name << " " << r;
      }
    }
  }
  EXPECT_EQ(a.race_info_values, b.race_info_values);
}

// Runs the same edit, save and reload twice: first with the SourceCopy materials a tvd3 load
// provides, then forced to Reemit. Both ways of producing segments must give the same body and
// channels.
TEST_F(SaveDocument, RoundTripThroughCopiedAndReemittedSegments) {
  for (bool reemit : {false, true}) {
    datasource::LoadedDocument doc = load_sample();
    ASSERT_TRUE(std::holds_alternative<datasource::SourceCopy>(doc.save_materials));
    // With Reemit, segments are written again from the column store instead of being copied from
    // the source archive.
    if (reemit) doc.save_materials = datasource::Reemit{};
    // Edits as the editing commands make them: a renamed group, a moved asset, a new comment.
    JsonObject& group = doc.body.find("mediaGroups")->as_array()[0].as_object();
    group.set("name", "Renamed");
    group.find("assets")->as_array()[0].as_object().set("timeOffsetSeconds", 12.5);
    JsonObject comment;
    comment.set("key", "Annotation_1");
    comment.set("type", "comment");
    comment.set("comment", "Good tack");
    JsonValue& boat = doc.body.find("boats")->as_array()[0];
    if (!boat.find("annotations")) boat.as_object().set("annotations", JsonArray{});
    boat.find("annotations")->as_array().push_back(JsonValue(comment));
    const JsonValue edited = doc.body;

    const fs::path target = root_.path() / (reemit ? "reemitted.tvd3" : "copied.tvd3");
    auto status = datasource::save_document_tvd3(doc, target, context());
    ASSERT_TRUE(status.ok()) << status.error();
    // After a successful save, the document is re-pointed at the target. Its folder, its from_tvd3
    // flag and its parsed document all follow the edited body.
    EXPECT_EQ(doc.folder, root_.path());
    EXPECT_TRUE(doc.from_tvd3);
    EXPECT_EQ(doc.document.media_groups[0].name, "Renamed");

    auto again = datasource::load_document(target);
    ASSERT_TRUE(again.ok()) << again.error();
    // Apart from re-derived fields, the reloaded body equals the edited one. In full, it equals
    // doc.body, which already holds the re-derived fields.
    EXPECT_EQ(without_rederived(again->body), without_rederived(edited)) << reemit;
    EXPECT_EQ(again->body, doc.body);
    const JsonValue* metadata = again->body.find("metaData");
    ASSERT_NE(metadata, nullptr);
    // Without a host name in the context, host serializes as an empty object. For example,
    // copied.tvd3 gives {"host":{},"documentFilename":"copied.tvd3"}; the doubled braces are fmt
    // escapes.
    EXPECT_EQ(base::json::to_compact(*metadata),
              fmt::format(R"({{"host":{{}},"documentFilename":"{}"}})", target.filename().string()));
    // Channels are compared against a fresh load of the unedited sample, since the edits touched
    // only the JSON body.
    datasource::LoadedDocument original = load_sample();
    expect_same_channels(original, *again);

    // unzip -tq exits with 0 only when every entry tests clean. This checks the archive with a
    // reader independent of open_zip_file.
    EXPECT_EQ(save_testing::run_program({"unzip", "-tq", target.string()}), 0);
    auto archive = datasource::open_zip_file(target);
    ASSERT_TRUE(archive.ok());
    // The version entry must come first, with document.json right after it.
    EXPECT_EQ(archive->entries[0].name, ".orvantavio_version");
    EXPECT_EQ(archive->entries[1].name, "document.json");
  }
}

// Checks the Reemit output with Python's zipfile module. testzip returns None when every entry's
// CRC matches, the version entry must be listed first, and its content must be the bytes 3.
TEST_F(SaveDocument, PythonZipfileAcceptsTheSavedFile) {
  datasource::LoadedDocument doc = load_sample();
  doc.save_materials = datasource::Reemit{};
  const fs::path target = root_.path() / "py.tvd3";
  ASSERT_TRUE(datasource::save_document_tvd3(doc, target, context()).ok());
  const char* script =
      "import sys, zipfile\n"
      "z = zipfile.ZipFile(sys.argv[1])\n"
      "assert z.testzip() is None\n"
      "assert z.namelist()[0] == '.orvantavio_version'\n"
      "assert z.read('.orvantavio_version') == b'3'\n";
  EXPECT_EQ(save_testing::run_program({"python3", "-c", script, target.string()}), 0);
}

TEST_F(SaveDocument, RefusalsWriteNothing) {
  datasource::LoadedDocument doc = load_sample();
  // The untouched sample is kept for the upper-case extension save after the loop.
  const JsonValue body = doc.body;
  struct Case {
    const char* name;
    std::function<void(datasource::LoadedDocument&)> change;
    std::string target_name;
    std::string error;
  };
  const fs::path zip = root_.path() / "Race.zip";
  // Each case alters its own fresh load. The .zip case shows that the full target path leads the
  // extension error.
  const Case cases[] = {
      {"extension", [](auto&) {}, "Race.zip", zip.string() + ": v3 writes .tvd3 documents only"},
      {"refused", [](auto& d) { d.save_materials = datasource::Refused{"cannot save this"}; }, "a.tvd3",
       "cannot save this"},
      {"one extra asset",
       [](auto& d) {
         // Duplicating one asset leaves the body with one asset more than the parsed document, so
         // exactly one cannot be matched.
         auto& assets = d.body.find("mediaGroups")->as_array()[0].find("assets")->as_array();
         assets.push_back(assets[0]);
       },
       "a.tvd3",
       "1 media asset(s) could not be matched between the document and its body, so their paths would have been left "
       "describing the previous location"},
      {"extra group",  // a second copy of the onboard camera's three files
       [](auto& d) {
         // Duplicating the whole first group adds its three assets at once, which gives the count
         // of 3 in the message.
         auto& groups = d.body.find("mediaGroups")->as_array();
         groups.push_back(groups[0]);
       },
       "a.tvd3", "3 media asset(s) could not be matched"},
      {"unreadable body", [](auto& d) { d.body.as_object().set("boats", "not a list"); }, "a.tvd3", "document.json: "},
      {"resident without archive", [](auto& d) { d.save_materials = datasource::Resident{}; }, "a.tvd3",
       "resident save materials without a resident archive"},
      {"no store", [](auto& d) {
         // Reemit combined with ResidentArchive channels leaves no column store to write segments
         // from. The unreadable-body case above checks only the document.json prefix of its parse
         // error.
         d.save_materials = datasource::Reemit{};
         d.channels = datasource::ResidentArchive{};
       },
       "a.tvd3", "no extracted column store to emit segments from"},
  };
  for (const Case& c : cases) {
    datasource::LoadedDocument changed = load_sample();
    c.change(changed);
    const JsonValue before = changed.body;
    const fs::path target = root_.path() / c.target_name;
    auto status = datasource::save_document_tvd3(changed, target, context());
    ASSERT_FALSE(status.ok()) << c.name;
    // Only a prefix of the message is compared, so longer messages may carry further detail after
    // it.
    EXPECT_TRUE(status.error().starts_with(c.error)) << c.name << ": " << status.error();
    EXPECT_FALSE(fs::exists(target)) << c.name;
    EXPECT_EQ(changed.body, before) << c.name;
    // A refused save must not re-point the document at the target, and it must leave both the body
    // and the file system untouched.
    EXPECT_FALSE(changed.folder == root_.path() && changed.path == target) << c.name;
  }
  // Upper-case extensions are fine.
  EXPECT_TRUE(datasource::save_document_tvd3(doc, root_.path() / "Race.TVD3", context()).ok());
}

TEST_F(SaveDocument, MediaPathsAreRederivedForTheNewPlace) {
  datasource::LoadedDocument doc = load_sample();
  // One asset's file exists next to the media folder; the other cannot be found.
  const fs::path media = root_.path() / "media" / "clip.mp4";
  fs::create_directories(media.parent_path());
  save_testing::write_all(media, "x");
  auto& assets = doc.body.find("mediaGroups")->as_array()[0].find("assets")->as_array();
  // The first asset points at a real file under root/media. The second names an absolute path that
  // does not exist, and with its stored relative components erased, only that path remains to
  // derive from.
  assets[0].as_object().set("path", media.string());
  assets[1].as_object().set("path", "/nowhere/IMG_0815.JPG");
  assets[1].as_object().erase("relativePathComponents");
  // The parsed document is rebuilt from the edited body so that it carries the same paths as the
  // body.
  doc.document = *datasource::Document::from_json_value(doc.body);

  // The target sits two levels below root, so reaching root/media/clip.mp4 means climbing twice:
  // ["..","..","media","clip.mp4"].
  const fs::path target = root_.path() / "docs" / "2024" / "race.tvd3";
  fs::create_directories(target.parent_path());
  datasource::SaveContext c = context();
  c.host_name = "BOAT-PC";
  ASSERT_TRUE(datasource::save_document_tvd3(doc, target, c).ok());
  const auto& saved = doc.body.find("mediaGroups")->as_array()[0].find("assets")->as_array();
  EXPECT_EQ(saved[0].find("path")->as_string(), media.string());
  EXPECT_TRUE(saved[0].find("pathExists")->as_bool());
  EXPECT_EQ(base::json::to_compact(*saved[0].find("relativePathComponents")), R"(["..","..","media","clip.mp4"])");
  EXPECT_EQ(saved[1].find("path")->as_string(), "/nowhere/IMG_0815.JPG");
  EXPECT_FALSE(saved[1].find("pathExists")->as_bool());
  JsonArray climb;
  // For the missing file, the expected components climb from the target folder to the filesystem
  // root, one ".." per part of its relative path, then descend to nowhere/IMG_0815.JPG. For
  // example, /tmp/r/docs/2024 gives four "..".
  for (const auto& part : target.parent_path().relative_path()) climb.emplace_back(part.empty() ? "" : "..");
  climb.emplace_back("nowhere");
  climb.emplace_back("IMG_0815.JPG");
  EXPECT_EQ(*saved[1].find("relativePathComponents"), JsonValue(climb));
  // A host name set in the context appears as host.name in the rewritten metaData.
  EXPECT_EQ(base::json::to_compact(*doc.body.find("metaData")),
            R"({"host":{"name":"BOAT-PC"},"documentFilename":"race.tvd3"})");
  EXPECT_EQ(doc.folder, target.parent_path());
}

// Where a saved document points at its media from its new place, and whether that document and
// its media folder, moved elsewhere together, still find them. The sample lies in place/docs/
// with its media in place/docs/media/, all there but the onboard camera's next chapter,
// GX020042.MP4, whose stored full path names the camera card it was imported from. Once saved,
// place/ is moved and the missing chapter is put into the media folder.
TEST_F(SaveDocument, MediaLocationsMoveWithTheDocument) {
  using Names = std::vector<std::string>;
  struct Case {
    const char* name;
    const char* source;  // in place/docs/
    // Opened by a path relative to place/, which stops being the working directory before the
    // save (as the save dialog's choice, the target is a full path).
    bool opened_relative;
    const char* target;     // in place/
    Names found_clip;       // stored for GX010042.MP4
    Names missing_chapter;  // stored for GX020042.MP4
    // True when, after place/ is renamed and the chapter file is added, every asset of the
    // reloaded copy resolves into moved/docs/media.
    bool moved_copy_finds_all;
  };
  const Names in_docs_clip{"media", "GX010042.MP4"}, in_docs_chapter{"media", "GX020042.MP4"};
  // Relative to a target in place/other, the media folder is one level up and then down through
  // docs/media.
  const Names from_sibling_clip{"..", "docs", "media", "GX010042.MP4"};
  const Names from_sibling_chapter{"..", "docs", "media", "GX020042.MP4"};
  const Names from_parent_clip{"docs", "media", "GX010042.MP4"}, from_parent_chapter{"docs", "media", "GX020042.MP4"};
  const Case cases[] = {
      {"saved in place", "race.tvd3", false, "docs/race.tvd3", in_docs_clip, in_docs_chapter, true},
      {"saved into a sibling folder", "race.tvd3", false, "other/race.tvd3", from_sibling_clip, from_sibling_chapter,
       true},
      {"saved into the parent folder", "race.tvd3", false, "race.tvd3", from_parent_clip, from_parent_chapter, true},
      {"opened by a relative path", "race.tvd3", true, "other/race.tvd3", from_sibling_clip, from_sibling_chapter,
       true},
      {".tvd2 opened by a relative path", "race.tvd2", true, "other/race.tvd3", from_sibling_clip,
       from_sibling_chapter, true},
  };
  // Both sample formats are written once here and then copied into each row's own tree.
  const fs::path samples = root_.path() / "samples";
  fs::create_directories(samples);
  ASSERT_TRUE(tools::write_sample_tvd3(regatta(), samples / "race.tvd3").ok());
  ASSERT_TRUE(tools::write_sample_tvd2(regatta(), samples / "race.tvd2").ok());
  const fs::path working = fs::current_path();
  const Names files{"GX010042.MP4", "IMG_0815.JPG", "VID_360_0007.MP4"};

  int row = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets its own rowN directory, so renaming place/ to moved/ in one row cannot
    // collide with another row.
    const fs::path place = root_.path() / fmt::format("row{}", row) / "place";
    const fs::path moved = root_.path() / fmt::format("row{}", row++) / "moved";
    fs::create_directories(place / "docs" / "media");
    fs::create_directories(place / "other");
    fs::copy_file(samples / c.source, place / "docs" / c.source);
    for (const std::string& file : files) save_testing::write_all(place / "docs" / "media" / file, "x");

    // The working directory is switched only for the load and restored before the save. The save
    // therefore cannot rely on resolving the relative source path against the current directory.
    if (c.opened_relative) fs::current_path(place);
    auto doc = datasource::load_document(c.opened_relative ? fs::path("docs") / c.source : place / "docs" / c.source);
    fs::current_path(working);
    ASSERT_TRUE(doc.ok()) << doc.error();
    const fs::path target = place / c.target;
    auto status = datasource::save_document_tvd3(*doc, target, context());
    ASSERT_TRUE(status.ok()) << status.error();

    auto saved = datasource::load_document(target);
    ASSERT_TRUE(saved.ok()) << saved.error();
    const auto& onboard = saved->document.media_groups.at(0).assets;
    EXPECT_EQ(onboard.at(0).relative_path_components, c.found_clip);
    EXPECT_EQ(onboard.at(1).relative_path_components, c.missing_chapter);
    const JsonValue& chapter = saved->body.find("mediaGroups")->as_array()[0].find("assets")->as_array()[1];
    // The chapter file is absent when the save runs, so its pathExists is written as false.
    EXPECT_EQ(*chapter.find("pathExists"), JsonValue(false));

    // Moving place/ as a whole keeps the relation between the target and docs/media. Adding the
    // chapter afterwards tests that the stored relative components find a file that did not exist
    // at save time.
    fs::rename(place, moved);
    save_testing::write_all(moved / "docs" / "media" / "GX020042.MP4", "x");
    auto copy = datasource::load_document(moved / c.target);
    ASSERT_TRUE(copy.ok()) << copy.error();
    std::string not_found;
    for (const datasource::MediaGroup& group : copy->document.media_groups) {
      for (const datasource::Asset& asset : group.assets) {
        // An asset counts as found only when locate_file, given the copy's folder, returns the
        // same file as the one in moved/docs/media under the asset's name.
        const auto located = asset.locate_file(copy->folder, {});
        if (!located || !fs::equivalent(*located, moved / "docs" / "media" / asset.name.value_or(""))) {
          not_found += " " + asset.name.value_or("?");
        }
      }
    }
    EXPECT_EQ(not_found.empty(), c.moved_copy_finds_all) << "not found:" << not_found;
  }
}

// A tvd2 load offers Reemit materials and is not from_tvd3. Saving it as tvd3 sets from_tvd3, and
// the reloaded file must hold the same channels.
TEST_F(SaveDocument, ATvd2DocumentIsSavedAsTvd3WithReemittedSegments) {
  const fs::path source = root_.path() / "race.tvd2";
  ASSERT_TRUE(tools::write_sample_tvd2(regatta(), source).ok());
  auto doc = datasource::load_document(source);
  ASSERT_TRUE(doc.ok()) << doc.error();
  ASSERT_TRUE(std::holds_alternative<datasource::Reemit>(doc->save_materials));
  ASSERT_FALSE(doc->from_tvd3);
  const fs::path target = root_.path() / "converted.tvd3";
  ASSERT_TRUE(datasource::save_document_tvd3(*doc, target, context()).ok());
  EXPECT_TRUE(doc->from_tvd3);
  auto again = datasource::load_document(target);
  ASSERT_TRUE(again.ok()) << again.error();
  EXPECT_TRUE(again->from_tvd3);
  expect_same_channels(*doc, *again);
}

}  // namespace save_document_test
}  // namespace
