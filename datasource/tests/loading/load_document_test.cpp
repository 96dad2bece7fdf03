/*
 * Exercises load_document end to end on files written into a per-test temporary folder, together
 * with the queries that read a loaded document. The format is judged from the bytes: a zip goes
 * down the .tvd3 path and JSON text down the .tvd2 path. The ColstoreTest fixture supplies the
 * column store, which a test can turn off with store_off for the rest of that test. With the
 * store, channel data ends up Stored; without it, a .tvd3 stays a ResidentArchive and a .tvd2
 * stays InlineLogs. Several tests load one file both ways and check that the queries give the same
 * answers.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>

#include <fmt/format.h>

#include "base/json/parse.h"
#include "base/json/writer.h"
#include "datasource/loading/body_queries.h"
#include "datasource/loading/channel_queries.h"
#include "datasource/loading/loaded_document.h"
#include "datasource/save/save_document.h"
#include "datasource/tests/loading/colstore_fixture.h"
#include "datasource/tests/segments/segment_archive.h"

namespace datasource {
namespace {
namespace load_document_test {

using test_support::ArchiveBuilder;
using test_support::same_values;
using test_support::values_of;

// Fixture that writes input files under dir_ and builds a small .tvd3. Store control, the store's
// instance folder and the no-room loader all come from the ColstoreTest base.
class LoadDocument : public test_support::ColstoreTest {
 protected:
  // The ofstream is a temporary, so it is flushed and closed at the end of this statement and the
  // file is complete before the path is returned. Writing an existing name replaces its contents.
  std::filesystem::path write(const std::string& name, const std::vector<uint8_t>& bytes) {
    auto path = dir_.path() / name;
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    return path;
  }
  // Copies the text byte for byte with no terminator and no encoding change, so empty text gives
  // an empty file.
  std::filesystem::path write_text(const std::string& name, const std::string& text) {
    return write(name, std::vector<uint8_t>(text.begin(), text.end()));
  }
  // A small .tvd3: boats "a" (segments) and "B" (segments in two windows), key-less media.
  std::filesystem::path small_tvd3(const std::string& name) {
    // Boat "B" ends up with three rows: two from the 0800Z window and one from the 0400Z window.
    // Several tests depend on that count, and on B's channel names being Lat, SOG and TWS.
    ArchiveBuilder b;
    // A version marker entry next to document.json; the archive below is built the same way in
    // other tests.
    b.add_text(".orvantavio_version", "3");
    // mainBoatKey "B" resolves to the name "Bee". The second media group is in array form, so it
    // has no place for a key, and only the third asset already has a key ("k").
    b.add_text("document.json", R"({"version":"3","mainBoatKey":"B","boats":[{"key":"a"},{"key":"B","name":"Bee"}],
        "mediaGroups":[{"name":"cam","assets":[{"name":"one"},{"name":"two"},{"key":"k"}]},[null,"array form",false,[]]]})");
    b.add_segment("data/a/2024-05-01/0000Z/full/", 1, {1.7e12}, {{"SOG", false, {3}}});
    b.add_segment("data/B/2024-05-01/0800Z/full/", 1, {1.7e12 + 1000, 1.7e12 + 2000},
                  {{"SOG", false, {1, 2}}, {"Lat", true, {59.1, 59.2}}});
    // This segment's index value is on the order of 1.7e9, not 1.7e12 like the other segments, and
    // it carries a channel (TWS) that no other window of B has.
    b.add_segment("data/B/2024-05-01/0400Z/full/", 1, {1.7e9 - 10}, {{"TWS", false, {9}}});
    // Race info sits only beside the 0800Z window, so boat_race_info for B yields exactly one leg.
    b.add_text("data/B/2024-05-01/0800Z/full/_raceinfo.json", R"({"legs":[{"time":"2024-05-01T08:00:00Z"}]})");
    return write(name, b.bytes());
  }
  // Each test gets a fresh folder; every file path in these tests is built under it.
  test_support::TempFolder dir_;
};

// Every input is written under the same name with no telling extension ("doc.any"), so only the
// contents can decide the format.
TEST_F(LoadDocument, FormatIsDetectedFromTheBytes) {
  struct FormatCase {
    std::string text;
    // An empty error_start means the case must load as a .tvd2 document (from_tvd3 false).
    std::string error_start;  // empty: loads
  };
  // Leading spaces, tabs and line breaks are skipped before a brace. A form feed or the three-byte
  // prefix still goes to the JSON reader and fails at column 1. Empty text and a top-level array
  // match neither format. The four-byte "PK" start goes to the zip reader.
  const FormatCase cases[] = {
      {"{}", ""},
      {" \t\r\n{}", ""},
      {"\f{}", "tvd2 JSON: expected value at line 1 column 1"},
      {"\xEF\xBB\xBF{}", "tvd2 JSON: expected value at line 1 column 1"},
      {"", "unrecognized document format for "},
      {"[1]", "unrecognized document format for "},
      {"PK\x05\x06", "zip"},
  };
  for (const auto& c : cases) {
    auto path = write_text("doc.any", c.text);
    auto r = load_document(path);
    if (c.error_start.empty()) {
      ASSERT_TRUE(r.ok()) << c.text << ": " << r.error();
      EXPECT_FALSE(r->from_tvd3);
      continue;
    }
    ASSERT_FALSE(r.ok()) << c.text;
    if (c.error_start == "zip") continue;  // the zip reader's own message
    // rfind with position 0 only matches at the start, so this checks that the error begins with
    // the expected text.
    EXPECT_EQ(r.error().rfind(c.error_start, 0), 0u) << r.error();
  }
  // A path that does not exist fails while reading, before any format check, with an error that
  // begins "read ".
  EXPECT_EQ(load_document(dir_.path() / "empty.x").error().rfind("read ", 0), 0u);
  std::filesystem::remove(dir_.path() / "doc.any");
  write_text("doc.any", "");
  // The full message for unrecognized contents names the path and both formats that were tried.
  EXPECT_EQ(load_document(dir_.path() / "doc.any").error(),
            "unrecognized document format for " + (dir_.path() / "doc.any").string() +
                " (not a .tvd3 zip nor a .tvd2 JSON)");
}

// A zip without a document.json entry and a document.json of the wrong shape each fail the load
// with an exact message.
TEST_F(LoadDocument, Tvd3WithoutOrWithBadDocumentJson) {
  ArchiveBuilder no_doc;
  no_doc.add_text("x", "y");
  EXPECT_EQ(load_document(write("a.tvd3", no_doc.bytes())).error(), "no zip entry document.json");
  ArchiveBuilder bad;
  // "boats" must be a sequence. The type error is prefixed with the entry name and names the value
  // it found.
  bad.add_text("document.json", R"({"boats": 5})");
  EXPECT_EQ(load_document(write("b.tvd3", bad.bytes())).error(),
            "document.json: invalid type: integer `5`, expected a sequence");
}

// A document path that names no regular file is refused at once: a FIFO without a writer must
// not hold the loader and a device must not be read without end.
TEST_F(LoadDocument, SpecialFilesAreRefusedBeforeAnythingWaitsOnThem) {
  // The FIFO has a .tvd3 name, so refusing it depends on the file type and not on the extension.
  // No writer ever opens it.
  const auto fifo = dir_.path() / "pipe.tvd3";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // The three paths are a FIFO, a character device and a directory. Each gets the same "not a
  // regular file" error, and none of them is opened for reading.
  for (const std::filesystem::path& path : {fifo, std::filesystem::path("/dev/zero"), dir_.path()}) {
    EXPECT_EQ(load_document(path).error(), "read " + path.string() + ": not a regular file");
  }
}

// Opening a document removes what an interrupted save of it left beside it.
TEST_F(LoadDocument, OpeningRemovesLeftoversOfInterruptedSaves) {
  const auto path = small_tvd3("kept.tvd3");
  // The leftover's name is a dot, the document's file name and a save suffix, placed in the same
  // folder as the document.
  const auto leftover = write_text(".kept.tvd3.orvansave-0badc0de", "PK half written");
  // Both access and modification times are set a minute into the past. With flags 0, utimensat
  // follows a symlink at that path.
  const struct timespec minute_ago[2] = {{::time(nullptr) - 60, 0}, {::time(nullptr) - 60, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, leftover.c_str(), minute_ago, 0), 0);
  ASSERT_TRUE(load_document(path).ok());
  // Loading the document removed the leftover but left the document itself in place.
  EXPECT_FALSE(std::filesystem::exists(leftover));
  EXPECT_TRUE(std::filesystem::exists(path));
}

TEST_F(LoadDocument, Tvd3IntoTheColumnStore) {
  // The file is named ".data", yet it is still read as a .tvd3 because its contents are a zip.
  auto path = small_tvd3("race.data");
  auto doc = load_document(path);
  ASSERT_TRUE(doc.ok()) << doc.error();
  EXPECT_TRUE(doc->from_tvd3);
  // folder is the directory that holds the document file.
  EXPECT_EQ(doc->folder, dir_.path());
  ASSERT_TRUE(std::holds_alternative<Stored>(doc->channels));
  ASSERT_TRUE(std::holds_alternative<SourceCopy>(doc->save_materials));
  auto copy = std::get<SourceCopy>(doc->save_materials).path;
  // The store keeps a byte-for-byte copy of the source as the save materials; comparing sizes is
  // the cheap check here.
  EXPECT_EQ(std::filesystem::file_size(copy), std::filesystem::file_size(path));
  // load_stamp is at least on the scale of epoch seconds.
  EXPECT_GT(doc->load_stamp, 1.7e9);
  auto b = boat_channel_data(*doc, "B");
  ASSERT_TRUE(b.ok());
  // Rows from both of B's windows are joined: 2 + 1 = 3.
  EXPECT_EQ(b->len(), 3u);
  EXPECT_EQ(boat_race_info(*doc, "B").legs.size(), 1u);
  // A key with no segments is an error, not an empty result.
  EXPECT_EQ(boat_channel_data(*doc, "zz").error(), "no data segments for boat zz");
  EXPECT_EQ(*main_boat_name(*doc), "Bee");
}

// Channel queries keep working after the document file shrinks, because they read from the store's
// copy or from bytes held in memory.
TEST_F(LoadDocument, TheArchiveIsReadFromTheStoresCopyAndTheFileMayChangeAfterwards) {
  auto path = small_tvd3("changing.tvd3");
  std::ifstream in(path, std::ios::binary);
  const std::vector<uint8_t> original((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  for (bool store : {true, false}) {
    // store_off is called only on the second pass and stays in effect afterwards.
    if (!store) store_off();
    auto doc = load_document(path);
    ASSERT_TRUE(doc.ok()) << doc.error();
    // The file shrinks to a few bytes once opened: nothing of the document reads it again.
    std::filesystem::resize_file(path, 7);
    auto b = boat_channel_data(*doc, "B");
    ASSERT_TRUE(b.ok()) << b.error();
    EXPECT_EQ(b->len(), 3u);
    if (store) {
      // Mapping the store's copy after the file was cut to 7 bytes still gives the full original
      // archive.
      auto copy = map_zip_file(std::get<SourceCopy>(doc->save_materials).path);
      ASSERT_TRUE(copy.ok()) << copy.error();
      EXPECT_TRUE(std::equal(original.begin(), original.end(), copy->contents().begin(), copy->contents().end()));
    } else {
      // Without the store the archive lives in memory: no mapping, and bytes hold the whole file.
      const auto& archive = *std::get<ResidentArchive>(doc->channels).archive;
      EXPECT_EQ(archive.mapping, nullptr);  // held in memory, as the document's own
      EXPECT_EQ(archive.bytes, original);
    }
    // Puts the original bytes back under the same name, so the next pass loads the full archive.
    write(path.filename().string(), original);
  }
}

TEST_F(LoadDocument, AFailedExtractionKeepsTheArchiveInMemory) {
  ArchiveBuilder b;
  b.add_text("document.json", R"({"boats":[{"key":"a"}]})");
  // The metadata promises two rows; the index holds one.
  const std::string prefix = "data/a/2024-05-01/0000Z/full/";
  // The metadata declares two rows, but the index written on the next line holds one value. That
  // mismatch makes extraction into the store fail.
  b.add_text(prefix + "_metadata.json", segment_metadata_text(1, 2, {{"SOG", false}}));
  b.add(prefix + "_index.dat", encode_dat_f64(1, std::vector<double>{1.7e12}));
  const std::vector<uint8_t> bytes = b.bytes();
  auto path = write("broken.tvd3", bytes);
  ::testing::internal::CaptureStderr();
  auto doc = load_document(path);
  const std::string log = ::testing::internal::GetCapturedStderr();
  ASSERT_TRUE(doc.ok()) << doc.error();
  // The load still succeeds: the failure is logged and the document falls back to reading channels
  // from an in-memory archive.
  EXPECT_NE(log.find("column store: extraction failed, using the in-memory reader: "), std::string::npos) << log;
  ASSERT_TRUE(std::holds_alternative<ResidentArchive>(doc->channels));
  const auto& archive = *std::get<ResidentArchive>(doc->channels).archive;
  EXPECT_EQ(archive.mapping, nullptr);  // the store's copy went with its folder
  EXPECT_EQ(archive.bytes, bytes);
  // Only plain files may remain in the store's instance folder, so the failed document's folder
  // was removed.
  for (const auto& entry : std::filesystem::directory_iterator(*colstore_instance_dir())) {
    EXPECT_FALSE(entry.is_directory()) << entry.path();  // no document folder is left behind
  }
}

TEST_F(LoadDocument, WithoutRoomForTheSourceCopyTheMembersAreCopiedFromTheDocumentFile) {
  auto path = small_tvd3("no-room.tvd3");
  std::string log;
  // The base class loads with no room for the source copy and hands back what was logged.
  auto doc = load_without_room_for_a_copy(path, log);
  ASSERT_TRUE(doc.ok()) << doc.error();
  EXPECT_TRUE(std::holds_alternative<Stored>(doc->channels));
  ASSERT_TRUE(std::holds_alternative<SourceCopy>(doc->save_materials));
  // An empty path in SourceCopy means no copy exists. The channels are still Stored, and the log
  // says a save will copy the members from the document file instead.
  EXPECT_TRUE(std::get<SourceCopy>(doc->save_materials).path.empty());
  EXPECT_NE(log.find("save materials: could not write the source archive to "), std::string::npos) << log;
  EXPECT_NE(log.find("(a save will copy its members from the document file instead)"), std::string::npos) << log;
  auto b = boat_channel_data(*doc, "B");
  ASSERT_TRUE(b.ok());
  EXPECT_EQ(b->len(), 3u);
}

TEST_F(LoadDocument, KeylessMediaGetKeysInBodyAndModel) {
  int counter = 0;
  // Each call fills its whole buffer with the next counter value. The group's key gets bytes of 01
  // and the two key-less assets get 02 and 03, in document order. The third asset keeps its own
  // key "k".
  auto random = [&](std::span<uint8_t> out) { std::fill(out.begin(), out.end(), static_cast<uint8_t>(++counter)); };
  auto doc = load_document(small_tvd3("keys.tvd3"), random);
  ASSERT_TRUE(doc.ok());
  const auto& group = doc->document.media_groups[0];
  // Every random byte is 01, yet the third group begins with 4 and the fourth with 8, so the key
  // format sets those digits itself.
  EXPECT_EQ(*group.key, "MediaGroup_01010101-0101-4101-8101-010101010101");
  EXPECT_EQ(*group.assets[0].key, "Asset_02020202-0202-4202-8202-020202020202");
  EXPECT_EQ(*group.assets[1].key, "Asset_03030303-0303-4303-8303-030303030303");
  EXPECT_EQ(*group.assets[2].key, "k");
  // The new keys are also written into the body kept for saving, at the same places as in the
  // model.
  const auto& body_group = doc->body.find("mediaGroups")->as_array()[0];
  EXPECT_EQ(body_group.find("key")->as_string(), *group.key);
  EXPECT_EQ(body_group.find("assets")->as_array()[1].find("key")->as_string(), *group.assets[1].key);
  // A group stored as an array has no place for a key: it keeps none.
  EXPECT_EQ(doc->document.media_groups[1].key, std::nullopt);
  // The array-form group stays an array in the body.
  EXPECT_TRUE(doc->body.find("mediaGroups")->as_array()[1].is_array());
}

// A boat's name is held once: the record shares the buffer of the body kept for saving, in
// either format, with the column store or without it.
TEST_F(LoadDocument, BoatNamesShareTheBodysText) {
  // Boat "a" is an object with a name, boat "b" is an array with its name at position 1, and boat
  // "c" has no name.
  const std::string json = R"({"version":"3","boats":[{"key":"a","name":"Alpha"},["b","Bee",null,null,null,0,0,null,[],[]],{"key":"c"}]})";
  ArchiveBuilder archive;
  archive.add_text("document.json", json);
  // The same JSON is loaded once inside a .tvd3 and once as a plain .tvd2.
  const std::filesystem::path paths[] = {write("names.tvd3", archive.bytes()), write_text("names.tvd2", json)};
  for (const bool store : {true, false}) {
    if (!store) store_off();
    for (const std::filesystem::path& path : paths) {
      SCOPED_TRACE(path.filename().string() + (store ? " with the store" : " without it"));
      auto doc = load_document(path);
      ASSERT_TRUE(doc.ok()) << doc.error();
      const base::json::JsonArray& boats = doc->body.find("boats")->as_array();
      ASSERT_EQ(doc->document.boats.size(), 3u);
      ASSERT_TRUE(doc->document.boats[0].name);
      ASSERT_TRUE(doc->document.boats[1].name);
      EXPECT_EQ(*doc->document.boats[0].name, "Alpha");
      EXPECT_EQ(*doc->document.boats[1].name, "Bee");
      // Identical text is not enough: the model's name must point into the same buffer as the
      // body's string value.
      EXPECT_TRUE(doc->document.boats[0].name->shares_buffer_with(boats[0].find("name")->as_shared_text()));
      EXPECT_TRUE(doc->document.boats[1].name->shares_buffer_with(boats[1].as_array()[1].as_shared_text()));
      EXPECT_FALSE(doc->document.boats[2].name);
    }
  }
}

// A comment is held once, like a name: the annotation shares the body's buffer, and saving
// writes every comment exactly as it was read. A document saved, opened and saved again under
// the same name gives the same bytes.
TEST_F(LoadDocument, CommentsShareTheBodysTextAndSaveUnchanged) {
  // A comment of 1 MiB (1 << 20 bytes) is included with the other cases.
  const std::string long_comment(1 << 20, 'w');
  const std::string json = R"({"version":"3","boats":[{"key":"a","annotations":[)"
                           R"({"key":"c1","type":"Comment","timestamp":1714550400000,"comment":"Tack \"early\"\\\n\u00e9 \ud83c\udf0a"},)"
                           R"({"type":"SailsUp","timestamp":1714550401000,"comment":"jib"},)"
                           R"({"key":"c3","type":"Comment","timestamp":1714550402000,"comment":")" +
                           long_comment + R"("},)"
                           R"({"key":"c4","type":"Comment","timestamp":1714550403000},)"
                           R"(["c5","Comment",1714550404000,null,"array form",null]]}]})";
  // The decoded text each annotation's comment must equal; nullopt for the annotation that has
  // none.
  const std::optional<base::SharedText> expected[] = {
      "Tack \"early\"\\\n\u00e9 \U0001F30A", "jib", long_comment, std::nullopt, "array form"};
  ArchiveBuilder archive;
  archive.add_text(".orvantavio_version", "3");
  archive.add_text("document.json", json);
  const std::filesystem::path source = write("comments.tvd3", archive.bytes());
  for (const std::filesystem::path& path : {source, write_text("comments.tvd2", json)}) {
    SCOPED_TRACE(path.filename().string());
    auto doc = load_document(path);
    ASSERT_TRUE(doc.ok()) << doc.error();
    const base::json::JsonArray& held = doc->body.find("boats")->as_array()[0].find("annotations")->as_array();
    const std::vector<Annotation>& annotations = doc->document.boats.at(0).annotations;
    ASSERT_EQ(annotations.size(), 5u);
    for (std::size_t i = 0; i < 5; ++i) {
      EXPECT_EQ(annotations[i].comment, expected[i]) << i;
      if (!expected[i]) continue;
      // An array-form annotation keeps its comment at index 4, and an object keeps it in its
      // "comment" member.
      const base::json::JsonValue& comment = held[i].is_array() ? held[i].as_array()[4] : *held[i].find("comment");
      // The model's comment must share its buffer with that body value, not just have the same
      // text.
      EXPECT_TRUE(annotations[i].comment->shares_buffer_with(comment.as_shared_text())) << i;
    }
  }

  auto doc = load_document(source);
  ASSERT_TRUE(doc.ok()) << doc.error();
  datasource::SaveContext context;
  // Both saves get the same fixed time, so no timestamp written during a save can make the two
  // outputs differ.
  context.now = 1718452800.0;
  std::filesystem::create_directories(dir_.path() / "first");
  std::filesystem::create_directories(dir_.path() / "second");
  // Two different folders but the same file name, so anything the save derives from the name is
  // the same both times.
  const std::filesystem::path first = dir_.path() / "first" / "race.tvd3";
  const std::filesystem::path second = dir_.path() / "second" / "race.tvd3";
  ASSERT_TRUE(save_document_tvd3(*doc, first, context).ok());
  auto reopened = load_document(first);
  ASSERT_TRUE(reopened.ok()) << reopened.error();
  const std::vector<Annotation>& read_again = reopened->document.boats.at(0).annotations;
  ASSERT_EQ(read_again.size(), 5u);
  for (std::size_t i = 0; i < 5; ++i) EXPECT_EQ(read_again[i].comment, expected[i]) << i;
  // The reopened document is saved in turn; a byte-for-byte match shows that the first load, the
  // save and the reload changed nothing.
  ASSERT_TRUE(save_document_tvd3(*reopened, second, context).ok());
  const auto bytes = [](const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  EXPECT_EQ(bytes(first), bytes(second));
}

TEST_F(LoadDocument, ThreeChannelSourcesAgree) {
  auto path = small_tvd3("same.tvd3");
  auto stored = load_document(path);
  store_off();
  // The same archive is loaded with the store and then without it.
  auto resident = load_document(path);
  ASSERT_TRUE(stored.ok() && resident.ok());
  ASSERT_TRUE(std::holds_alternative<ResidentArchive>(resident->channels));
  EXPECT_TRUE(std::holds_alternative<Resident>(resident->save_materials));
  // Without the store, the segment prefixes are kept sorted.
  const auto& prefixes = std::get<ResidentArchive>(resident->channels).segment_prefixes;
  EXPECT_TRUE(std::is_sorted(prefixes.begin(), prefixes.end()));
  // Plain byte order puts 'B' before 'a', so "data/B/" comes first.
  EXPECT_EQ(prefixes.front().substr(0, 7), "data/B/");  // upper case sorts first
  for (const char* key : {"a", "B"}) {
    auto x = boat_channel_data(*stored, key);
    auto y = boat_channel_data(*resident, key);
    ASSERT_TRUE(x.ok() && y.ok());
    EXPECT_TRUE(same_values(values_of(Column::owned({})), {}));
    std::vector<double> ix, iy;
    // Index values are copied into vectors so the two sources can be compared with ==.
    for (double t : x->index()) ix.push_back(t);
    for (double t : y->index()) iy.push_back(t);
    EXPECT_EQ(ix, iy);
    EXPECT_EQ(x->channel_names(), y->channel_names());
    for (const auto& name : x->channel_names()) {
      EXPECT_TRUE(same_values(values_of(x->columns.at(name)), values_of(y->columns.at(name)))) << key << name;
    }
    EXPECT_EQ(boat_race_info(*stored, key), boat_race_info(*resident, key));
  }
  // Asking only for a channel that does not exist still returns every row, but with no columns.
  auto limited = boat_channel_data(*resident, "B", std::vector<std::string>{"nothing"});
  ASSERT_TRUE(limited.ok());
  EXPECT_EQ(limited->len(), 3u);
  EXPECT_TRUE(limited->columns.empty());
}

TEST_F(LoadDocument, StoredChannelNamesOfBoatsWithoutListedChannels) {
  auto path = small_tvd3("names.tvd3");
  auto stored = load_document(path);
  store_off();
  auto resident = load_document(path);
  ASSERT_TRUE(stored.ok() && resident.ok());
  for (const LoadedDocument* doc : {&*stored, &*resident}) {
    // The document lists no channels for B, so boat_channel_names is empty.
    // boat_stored_channel_names reads what the segments hold instead.
    EXPECT_TRUE(boat_channel_names(*doc, "B").empty());
    // Names from both of B's windows are merged and sorted, with no repeats.
    EXPECT_EQ(boat_stored_channel_names(*doc, "B"), (std::vector<std::string>{"Lat", "SOG", "TWS"}));
    EXPECT_EQ(boat_stored_channel_names(*doc, "a"), std::vector<std::string>{"SOG"});
    // An unknown boat gives an empty list here, not an error.
    EXPECT_TRUE(boat_stored_channel_names(*doc, "nobody").empty());
  }
}

TEST_F(LoadDocument, Tvd2InlineLogsImportedAndConverted) {
  // l2's index is in milliseconds and l1's is in seconds. l1 has three index entries but four
  // value rows, and row [3] gives only X. Boat N's log has columns but no index.
  const char* text = R"({"mainBoatKey":"A","boats":[
      {"key":"A","logFiles":[{"key":"l2","columns":["X"],"index":[1700000010000,1700000011000],"values":[[5],[6]]},
                             {"key":"l1","columns":["X","Y"],"index":[1700000000,1700000001,1700000002],
                              "values":[[1,2],[3],[null,4],[7,7]],"raceInfo":{"legs":[{"time":"2023-11-14T22:13:20Z"}]}}]},
      {"key":"N","logFiles":[{"columns":["Z"]}]}]})";
  auto path = write_text("old.tvd2", text);
  auto stored = load_document(path);
  ASSERT_TRUE(stored.ok()) << stored.error();
  EXPECT_TRUE(std::holds_alternative<Stored>(stored->channels));
  EXPECT_TRUE(std::holds_alternative<Reemit>(stored->save_materials));
  // The load stamps each boat with binColsMetadataVersion equal to load_stamp, in the model and in
  // the body alike.
  EXPECT_EQ(*stored->document.boats[0].bin_cols_metadata_version, stored->load_stamp);
  EXPECT_EQ(stored->body.find("boats")->as_array()[0].find("binColsMetadataVersion")->as_uint(), stored->load_stamp);
  // Once the samples are in the store, the log file's index in the model is emptied.
  EXPECT_TRUE(stored->document.boats[0].log_files[0].index.empty());
  EXPECT_EQ(boat_race_info(*stored, "A").legs.size(), 1u);
  store_off();
  auto inline_doc = load_document(path);
  ASSERT_TRUE(inline_doc.ok());
  EXPECT_TRUE(std::holds_alternative<InlineLogs>(inline_doc->channels));
  // Without the store, .tvd2 channels stay inline and a .tvd3 save is refused with a fixed reason.
  ASSERT_TRUE(std::holds_alternative<Refused>(inline_doc->save_materials));
  EXPECT_EQ(std::get<Refused>(inline_doc->save_materials).reason,
            "this document's channel data could not be extracted, so it cannot be written as a .tvd3");
  auto x = boat_channel_data(*stored, "A");
  auto y = boat_channel_data(*inline_doc, "A");
  ASSERT_TRUE(x.ok() && y.ok());
  // Ordered by time in seconds: the file in seconds first; surplus rows ignored.
  std::vector<double> iy;
  for (double t : y->index()) iy.push_back(t);
  // l1's three seconds come first; l2's 1700000010000 ms and 1700000011000 ms become 1700000010
  // and 1700000011. The fourth value row of l1 has no index entry and adds no row.
  EXPECT_EQ(iy, (std::vector<double>{1700000000, 1700000001, 1700000002, 1700000010, 1700000011}));
  for (const char* name : {"X", "Y"}) {
    EXPECT_TRUE(same_values(values_of(x->columns.at(name)), values_of(y->columns.at(name)))) << name;
  }
  // A boat that has a log file but no index reports that it has no inline data, which is distinct
  // from an unknown boat.
  EXPECT_EQ(boat_channel_data(*inline_doc, "N").error(), "no inline log data for boat N");
  EXPECT_EQ(boat_channel_data(*inline_doc, "Q").error(), "no boat Q");
  EXPECT_EQ(boat_channel_names(*inline_doc, "A"), (std::vector<std::string>{"X", "Y"}));
  EXPECT_EQ(boat_stored_channel_names(*stored, "A"), (std::vector<std::string>{"X", "Y"}));
}

// A .tvd2 document opened while the temporary folder had no room for its channel data: each
// save tries the extraction again. While there is still no room the save is refused, naming the
// folder and the cause, and the document stays as it was; once there is room, it is saved whole.
TEST_F(LoadDocument, ATvd2OpenedWithoutRoomIsExtractedWhenItIsSaved) {
  // 16 KiB is far below what the 4000 rows need, so extraction fails for lack of room.
  constexpr uint64_t kRoom = 16 * 1024;  // the channel store below takes about 64 KiB
  std::string text = R"({"mainBoatKey":"A","boats":[{"key":"A","logFiles":[{"key":"l","columns":["X","Y"],)"
                     R"("raceInfo":{"legs":[{"time":"2023-11-14T22:13:20Z"}]},"index":[)";
  std::string values;
  // 4000 rows with X = row % 17 and Y null on every fifth row, starting at row 0.
  for (int row = 0; row < 4000; ++row) {
    text += (row ? "," : "") + std::to_string(1700000000 + row);
    values += fmt::format("{}[{},{}]", row ? "," : "", row % 17, row % 5 == 0 ? "null" : std::to_string(row));
  }
  text += "],\"values\":[" + values + "]}]}]}";
  const auto path = write_text("old.tvd2", text);
  ::testing::internal::CaptureStderr();
  // The RoomLimit lives only inside the lambda, so the limit applies to this load alone and is
  // lifted when the lambda returns.
  auto doc = [&] {
    test_support::RoomLimit no_room(kRoom);
    return load_document(path);
  }();
  const std::string log = ::testing::internal::GetCapturedStderr();
  ASSERT_TRUE(doc.ok()) << doc.error();
  EXPECT_NE(log.find("column store: extraction failed, using the in-memory reader: "), std::string::npos) << log;
  ASSERT_TRUE(std::holds_alternative<InlineLogs>(doc->channels));
  ASSERT_TRUE(std::holds_alternative<Refused>(doc->save_materials));
  auto opened = boat_channel_data(*doc, "A");
  ASSERT_TRUE(opened.ok()) << opened.error();

  const auto target = dir_.path() / "new.tvd3";
  // Counts document folders in the store's instance folder; plain files there are not counted.
  const auto documents_in_store = [] {
    std::size_t folders = 0;
    for (const auto& entry : std::filesystem::directory_iterator(*colstore_instance_dir())) {
      folders += entry.is_directory() ? 1 : 0;
    }
    return folders;
  };
  ::testing::internal::CaptureStderr();
  const base::Status refused = [&] {
    test_support::RoomLimit no_room(kRoom);
    // The save retries the extraction under the same limit and fails.
    return save_document_tvd3(*doc, target, {});
  }();
  ::testing::internal::GetCapturedStderr();
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().rfind("this document's channel data could not be extracted into the temporary folder " +
                                      colstore_instance_dir()->string() + ", so it cannot be written as a .tvd3: ",
                                  0),
            0u)
      << refused.error();
  // The error ends with the system text for EFBIG, the cause of the failed write.
  EXPECT_TRUE(refused.error().ends_with(std::string(": ") + std::strerror(EFBIG))) << refused.error();
  EXPECT_FALSE(std::filesystem::exists(target));
  EXPECT_TRUE(std::holds_alternative<InlineLogs>(doc->channels));
  EXPECT_TRUE(std::holds_alternative<Refused>(doc->save_materials));
  // The refused save leaves no target file, does not change the document's variants, and leaves no
  // folder in the store.
  EXPECT_EQ(documents_in_store(), 0u);

  // Room was made.
  ::testing::internal::CaptureStderr();
  // With no limit in place, the same save extracts into the store, turns the document's channels
  // into Stored, and writes the file.
  const base::Status saved = save_document_tvd3(*doc, target, {});
  ::testing::internal::GetCapturedStderr();
  ASSERT_TRUE(saved.ok()) << saved.error();
  EXPECT_TRUE(std::holds_alternative<Stored>(doc->channels));
  EXPECT_EQ(documents_in_store(), 1u);
  EXPECT_TRUE(doc->document.boats[0].log_files[0].index.empty());  // the samples live in the store alone
  // With the store off, the reopened document reads its channels from the saved .tvd3 itself.
  store_off();  // read back from the saved file itself
  auto reopened = load_document(target);
  ASSERT_TRUE(reopened.ok()) << reopened.error();
  auto read_back = boat_channel_data(*reopened, "A");
  ASSERT_TRUE(read_back.ok()) << read_back.error();
  ASSERT_EQ(read_back->len(), 4000u);
  const auto times = [](const BoatColumns& boat) {
    std::vector<double> out;
    for (double t : boat.index()) out.push_back(t);
    return out;
  };
  // The saved file gives back the same 4000 times and the same X and Y values, nulls included, as
  // the document that was opened.
  EXPECT_EQ(times(*read_back), times(*opened));
  for (const char* name : {"X", "Y"}) {
    EXPECT_TRUE(same_values(values_of(read_back->columns.at(name)), values_of(opened->columns.at(name)))) << name;
  }
  EXPECT_EQ(boat_race_info(*reopened, "A").legs.size(), 1u);
}

TEST_F(LoadDocument, Tvd2RaceInformationWithoutDataRefusesTheSave) {
  // A has legs and B has events but neither has channel data. C's lists are all empty, so it
  // carries nothing that would be lost.
  auto path = write_text("ri.tvd2", R"({"boats":[
      {"key":"A","logFiles":[{"raceInfo":{"legs":[{"time":"2024-01-01T00:00:00Z"}]}}]},
      {"key":"B","logFiles":[{"raceInfo":{"events":[{"time":"2024-01-01T00:00:00Z"}]}}]},
      {"key":"C","logFiles":[{"raceInfo":{"events":[],"legs":[]}}]}]})");
  auto doc = load_document(path);
  ASSERT_TRUE(doc.ok()) << doc.error();
  ASSERT_TRUE(std::holds_alternative<Refused>(doc->save_materials));
  // The reason names only A and B, in order, and uses the plural wording.
  EXPECT_EQ(std::get<Refused>(doc->save_materials).reason,
            "no channel data was found for A, B, so a .tvd3 has nowhere to keep the race information they carry "
            "\u2014 races, legs and events are stored inside a data segment, and a boat with no data has no segment "
            "to hold one. Saving would discard them silently. Keep the .tvd2 instead.");
  // With a single boat the wording becomes "it carries" and "discard it".
  EXPECT_EQ(describe_unsaveable_race_info({"A"}).rfind(
                "no channel data was found for A, so a .tvd3 has nowhere to keep the race information it carries "
                "\u2014", 0),
            0u);
  EXPECT_NE(describe_unsaveable_race_info({"A"}).find("discard it silently"), std::string::npos);
}

TEST(BodyQueries, ReadTheBodyAsItStands) {
  auto body = base::json::parse_json_value(R"({"mediaGroups":[{"key":"g","name":null,"assets":[7,{"key":"x",
      "timeOffsetSeconds":2,"userRotation":90}]},{"assets":"no"}],"boats":[{"key":"b","annotations":[]}]})");
  ASSERT_TRUE(body.ok());
  // A LoadedDocument holding only a parsed body, with no model, store or channels behind it.
  auto doc = std::make_optional<LoadedDocument>();
  doc->body = *body;
  EXPECT_EQ(media_group_count(*doc), 2u);
  EXPECT_EQ(group_asset_count(*doc, 0), 2u);
  // "assets" that is not an array gives nullopt, not zero.
  EXPECT_EQ(group_asset_count(*doc, 1), std::nullopt);
  // A name stored as null comes back as a JSON null value; a group with no name member gives
  // nullopt.
  EXPECT_EQ(current_group_name(*doc, 0), base::json::JsonValue());
  EXPECT_EQ(current_group_name(*doc, 1), std::nullopt);
  EXPECT_EQ(current_user_rotation(*doc, 0, 1), base::json::JsonValue(90));
  // Asset index 2 is past the end of group 0's two assets.
  EXPECT_EQ(asset_address_at(*doc, 0, 2), std::nullopt);
  auto offsets = group_asset_offsets(*doc, 0);
  ASSERT_EQ(offsets.size(), 2u);
  // Asset 7 is not an object: it has no key, keeps its position 0, and has no time offset.
  EXPECT_EQ(offsets[0].asset.key, std::nullopt);
  EXPECT_EQ(offsets[0].asset.position, 0u);
  EXPECT_EQ(offsets[0].time_offset_seconds, std::nullopt);
  EXPECT_EQ(offsets[1].time_offset_seconds, base::json::JsonValue(2));
  EXPECT_EQ(group_asset_time_sources(*doc, 0).size(), 2u);
  EXPECT_EQ(current_annotations(*doc, 0), base::json::JsonValue::make_array());
  // An out-of-range group gives an empty list rather than an error.
  EXPECT_TRUE(group_asset_offsets(*doc, 5).empty());
  LoadedDocument empty;
  // A default-constructed document counts no media groups and has no group identity.
  EXPECT_EQ(media_group_count(empty), 0u);
  EXPECT_EQ(group_identity(empty, 0), std::nullopt);
}

}  // namespace load_document_test
}  // namespace
}  // namespace datasource
