// Hostile documents: small files that expand. Each case is made here by a small generator (a
// .tvd3 of a few KB with a JSON member that inflates to megabytes, or a .tvd2 text) and either
// opens within its bounds on memory, measured around the load, or is refused with its error.

#include <gtest/gtest.h>

#include <malloc.h>

#include <fstream>

#include <fmt/format.h>
#include <iterator>
#include <string>

#include "base/json/parse.h"
#include "base/json/writer.h"
#include "datasource/loading/channel_queries.h"
#include "datasource/loading/loaded_document.h"
#include "datasource/save/save_document.h"
#include "datasource/tests/loading/colstore_fixture.h"
#include "datasource/tests/segments/segment_archive.h"
#include "datasource/tests/support/resident_memory.h"
#include "datasource/zip/zip_reader.h"

namespace datasource {
namespace {
namespace hostile_documents_test {

namespace fs = std::filesystem;
using test_support::reset_resident_peak;
using test_support::status_bytes;

std::string repeated(std::string_view piece, size_t times) {
  std::string out;
  out.reserve(piece.size() * times);
  for (size_t k = 0; k < times; ++k) out += piece;
  return out;
}

// A list of `times` copies of `item`, without a comma after the last.
std::string list_of(std::string_view item, size_t times) {
  return "[" + repeated(std::string(item) + ",", times - 1) + std::string(item) + "]";
}

constexpr size_t kMiB = size_t{1} << 20;

// Bytes of the heap in use (glibc's own count, exact).
uint64_t heap_in_use() {
  const struct mallinfo2 info = ::mallinfo2();
  return info.uordblks + info.hblkhd;
}

constexpr const char* kSegment = "data/a/2024-05-01/0000Z/full/";
constexpr const char* kDocument = "document.json";
constexpr const char* kRaceInfo = "data/a/2024-05-01/0000Z/full/_raceinfo.json";

struct HostileCase {
  const char* name;
  const char* file_name;  // a .tvd3 holds the text deflated as `member`; a .tvd2 is the text
  const char* member;     // document.json, or a data segment's race information beside a small one
  std::string (*text)();
  const char* error;  // the start of the load's error; none when the document opens
  // For one that opens, in bytes per byte of the text: the most the load may add to resident
  // memory at its peak (beside 32 MiB) and the most the open document may hold (beside 4 MiB).
  double peak_per_byte = 0;
  double held_per_byte = 0;
};

const HostileCase kCases[] = {
    {"empty arrays beside the records", "empty_arrays.tvd3", kDocument,
     [] { return R"({"version":"3","boats":[{"key":"a"}],"x":)" + list_of("[]", 2'000'000) + "}"; }, nullptr, 3,
     1.5},
    {"tiny numbers beside the records", "zeros.tvd3", kDocument,
     [] { return R"({"version":"3","boats":[{"key":"a"}],"x":)" + list_of("0", 3'000'000) + "}"; }, nullptr, 3, 1.5},
    {"tiny arrays in a media file's record", "asset_arrays.tvd3", kDocument,
     [] {
       return R"({"version":"3","boats":[{"key":"a"}],"mediaGroups":[{"key":"g","assets":[{"key":"f","x":)" +
              list_of("[0]", 1'500'000) + "}]}]}";
     },
     nullptr, 3, 1.5},
    // A record of hundreds of bytes for each two bytes of the text.
    {"empty race records", "races.tvd3", kDocument,
     [] { return R"({"version":"3","boats":[{"key":"a"}],"races":)" + list_of("{}", 600'000) + "}"; },
     "document.json: too large to open: its records would take more than "},
    {"a .tvd2 of empty rows", "empty_rows.tvd2", kDocument,
     [] {
       return R"({"boats":[{"key":"a","logFiles":[{"columns":["x"],"index":[],"values":)" + list_of("[]", 2'000'000) +
              "}]}]}";
     },
     nullptr, 6, 0.5},
    {"empty arrays in a data segment's race information", "race_info.tvd3", kRaceInfo,
     [] { return R"({"legs":[],"x":)" + list_of("[]", 2'000'000) + "}"; }, nullptr, 3, 1.5},
    // The load asks whether each member of the race information is empty.
    {"empty arrays in a .tvd2 log's race information", "race_info_arrays.tvd2", kDocument,
     [] {
       return R"({"boats":[{"key":"a","logFiles":[{"columns":["x"],"index":[],"values":[],"raceInfo":{"legs":[],"x":)" +
              list_of("[]", 2'000'000) + "}}]}]}";
     },
     nullptr, 6, 1.5},
};

class HostileDocuments : public test_support::ColstoreTest {
 protected:
  fs::path write(const HostileCase& c, const std::string& text) {
    const fs::path path = dir_.path() / c.file_name;
    std::ofstream out(path, std::ios::binary);
    if (path.extension() == ".tvd3") {
      test_support::ArchiveBuilder archive;
      archive.add_text(".orvantavio_version", "3");
      if (c.member != std::string_view(kDocument)) {
        archive.add_text(kDocument, R"({"version":"3","boats":[{"key":"a"}]})");
        archive.add_segment(kSegment, 1, {1.7e12}, {{"SOG", false, {3}}});
      }
      archive.add_text(c.member, text);
      out.write(reinterpret_cast<const char*>(archive.bytes().data()), archive.bytes().size());
    } else {
      out << text;
    }
    return path;
  }
  // The text of a member of the document saved as saved.tvd3 beside it (empty after a failure).
  std::string saved_member(LoadedDocument& doc, const std::string& name) {
    SaveContext context;
    context.now = 1718452800.0;
    const fs::path saved = dir_.path() / "saved.tvd3";
    if (auto written = save_document_tvd3(doc, saved, context); !written.ok()) {
      ADD_FAILURE() << written.error();
      return {};
    }
    auto zip = map_zip_file(saved);
    auto member = zip.ok() ? read_zip_entry(*zip, name) : base::Result<std::vector<uint8_t>>(base::make_error(zip.error()));
    if (!member.ok()) {
      ADD_FAILURE() << member.error();
      return {};
    }
    return std::string(member->begin(), member->end());
  }
  // A .tvd3 of `boats` boats ("b01", "b02", ...), each with one data segment whose race
  // information is `race_info`.
  fs::path write_boats(const std::string& name, int boats, const std::string& race_info) {
    std::string keys;
    for (int b = 1; b <= boats; ++b) keys += fmt::format(R"({}{{"key":"{}"}})", b > 1 ? "," : "", boat_key(b));
    test_support::ArchiveBuilder archive;
    archive.add_text(".orvantavio_version", "3");
    archive.add_text(kDocument, R"({"version":"3","boats":[)" + keys + "]}");
    for (int b = 1; b <= boats; ++b) {
      const std::string segment = "data/" + boat_key(b) + "/2024-05-01/0000Z/full/";
      archive.add_segment(segment, 1, {1.7e12}, {{"SOG", false, {3}}});
      archive.add_text(segment + "_raceinfo.json", race_info);
    }
    const fs::path path = dir_.path() / name;
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(archive.bytes().data()), archive.bytes().size());
    return path;
  }
  static std::string boat_key(int b) { return fmt::format("b{:02}", b); }
  test_support::TempFolder dir_;
};

// Race information of `legs` legs, each `leg(k)` for its number k.
std::string legs_of(size_t legs, std::string (*leg)(size_t)) {
  std::string out = R"({"legs":[)";
  for (size_t k = 0; k < legs; ++k) out += (k ? "," : "") + leg(k);
  return out + "]}";
}

// The refusal of boat `key` once the race information read before and with it passes the budget
// of `text_bytes` of it.
std::string race_info_refusal(const std::string& key, uint64_t text_bytes) {
  return fmt::format("race information of boat {}: too large to open: its records would take more than {} MiB of memory",
                     key, document_record_limit(text_bytes) / kMiB);
}

// The boat named in a race-information refusal found in `text`, and its place among b01, b02, ...
int refused_boat(const std::string& text) {
  const std::string head = "race information of boat b";
  const size_t at = text.find(head);
  if (at == std::string::npos) return 0;
  return std::stoi(text.substr(at + head.size(), 2));
}

TEST_F(HostileDocuments, OpenWithinTheirBoundsOrAreRefused) {
  for (const HostileCase& c : kCases) {
    SCOPED_TRACE(c.name);
    uint64_t text_bytes = 0;
    fs::path path;
    {
      const std::string text = c.text();
      text_bytes = text.size();
      path = write(c, text);
    }
    if (path.extension() == ".tvd3") EXPECT_LT(fs::file_size(path), 64 * 1024) << "a small file";

    const uint64_t heap_before = heap_in_use();
    const bool peak_counted = reset_resident_peak();
    const uint64_t resident_before = status_bytes("VmRSS");
    auto doc = load_document(path);
    const uint64_t peak = status_bytes("VmHWM") - resident_before;
    const uint64_t held = heap_in_use() - heap_before;

    if (c.error) {
      ASSERT_FALSE(doc.ok());
      EXPECT_EQ(doc.error().rfind(c.error, 0), 0u) << doc.error();
      continue;
    }
    ASSERT_TRUE(doc.ok()) << doc.error();
    EXPECT_EQ(doc->document.boats.at(0).key, "a");
    EXPECT_LE(held, c.held_per_byte * text_bytes + 4 * kMiB) << "held while open, for a text of " << text_bytes;
    if (peak_counted) {
      EXPECT_LE(peak, c.peak_per_byte * text_bytes + 32 * kMiB) << "peak while loading, for a text of " << text_bytes;
    }
  }
}

// The refusal names the limit: twice the text and 256 MiB.
TEST_F(HostileDocuments, TheRecordLimitFollowsTheText) {
  EXPECT_EQ(document_record_limit(0), 256 * kMiB);
  EXPECT_EQ(document_record_limit(10 * kMiB), 276 * kMiB);
  const std::string text = kCases[3].text();
  auto doc = load_document(write(kCases[3], text));
  ASSERT_FALSE(doc.ok());
  EXPECT_EQ(doc.error(), "document.json: too large to open: its records would take more than " +
                             std::to_string(document_record_limit(text.size()) / kMiB) + " MiB of memory");
}

// Race information merged for saving holds each distinct leg plain beside its text: past the
// record limit of the members' text the column store is not made, and the document is read from
// its archive, which a save copies with the race information as it was.
TEST_F(HostileDocuments, RaceInformationPastItsLimitStaysInItsArchive) {
  std::string legs = R"({"legs":[[0])";
  for (int k = 1; k < 2'000'000; ++k) legs += ",[" + std::to_string(k) + "]";
  legs += "]}";
  const HostileCase distinct{"distinct legs", "distinct_legs.tvd3", kRaceInfo, nullptr, nullptr};
  ::testing::internal::CaptureStderr();
  auto doc = load_document(write(distinct, legs));
  const std::string log = ::testing::internal::GetCapturedStderr();
  ASSERT_TRUE(doc.ok()) << doc.error();
  EXPECT_TRUE(std::holds_alternative<ResidentArchive>(doc->channels));
  EXPECT_TRUE(doc->race_info_values.empty());
  // A document of one boat: the budget is that of the boat's own text.
  EXPECT_NE(log.find(race_info_refusal("a", legs.size())), std::string::npos) << log;
  EXPECT_TRUE(saved_member(*doc, kRaceInfo) == legs);
}

// The race information of every boat draws on one budget for the document: twice the text of all
// its members and 256 MiB, the fixed part once. Twenty boats whose merged legs each fit the budget
// alone do not fit it together: the extraction stops at the boat that passes it, within the
// budget of the text read so far, and the document is read from its archive; one boat of it alone
// is extracted with its merged legs, budgeted as its own text.
TEST_F(HostileDocuments, TheBoatsOfADocumentShareOneRaceInformationBudget) {
  const std::string legs = legs_of(150'000, [](size_t k) { return "[" + std::to_string(k) + "]"; });
  constexpr int kBoats = 20;
  const fs::path fleet = write_boats("fleet.tvd3", kBoats, legs);
  const fs::path alone = write_boats("alone.tvd3", 1, legs);

  const bool peak_counted = reset_resident_peak();
  const uint64_t resident_before = status_bytes("VmRSS");
  ::testing::internal::CaptureStderr();
  auto doc = load_document(fleet);
  const std::string log = ::testing::internal::GetCapturedStderr();
  const uint64_t peak = status_bytes("VmHWM") - resident_before;
  ASSERT_TRUE(doc.ok()) << doc.error();
  EXPECT_TRUE(std::holds_alternative<ResidentArchive>(doc->channels));
  EXPECT_TRUE(doc->race_info_values.empty());
  const int refused = refused_boat(log);
  ASSERT_GT(refused, 1) << log;
  EXPECT_LT(refused, kBoats) << "the boats together pass a budget that each fits alone";
  EXPECT_NE(log.find("column store: extraction failed, using the in-memory reader: " +
                     race_info_refusal(boat_key(refused), refused * legs.size())),
            std::string::npos)
      << log;
  if (peak_counted) {
    EXPECT_LE(peak, document_record_limit(refused * legs.size()) + 32 * kMiB) << "peak while loading";
  }
  doc = base::make_error("");

  auto one = load_document(alone);
  ASSERT_TRUE(one.ok()) << one.error();
  EXPECT_TRUE(std::holds_alternative<Stored>(one->channels));
  ASSERT_TRUE(one->race_info_values.contains("b01"));
  EXPECT_EQ(one->race_info_values.at("b01").find("legs")->as_array().size(), 150'000u);
}

// Read from its archive (the column store off, or its extraction refused), a document's race
// information is read within the same one budget: twenty boats whose legs each fit it alone are
// refused together with its message, while one boat of them alone opens with its legs.
TEST_F(HostileDocuments, RaceInformationReadFromTheArchiveSharesOneBudget) {
  // Each leg a record of about a hundred bytes for three of the text; equal legs are taken once.
  const std::string legs = legs_of(150'000, [](size_t) { return std::string("{}"); });
  constexpr int kBoats = 20;
  const fs::path fleet = write_boats("fleet.tvd3", kBoats, legs);
  const fs::path alone = write_boats("alone.tvd3", 1, legs);
  for (const bool store : {true, false}) {
    SCOPED_TRACE(store ? "column store" : "no column store");
    if (!store) store_off();
    const bool peak_counted = reset_resident_peak();
    const uint64_t resident_before = status_bytes("VmRSS");
    auto doc = load_document(fleet);
    const uint64_t peak = status_bytes("VmHWM") - resident_before;
    ASSERT_FALSE(doc.ok());
    const int refused = refused_boat(doc.error());
    ASSERT_GT(refused, 1) << doc.error();
    EXPECT_LT(refused, kBoats) << "the boats together pass a budget that each fits alone";
    EXPECT_EQ(doc.error(), race_info_refusal(boat_key(refused), refused * legs.size()));
    if (peak_counted) {
      EXPECT_LE(peak, document_record_limit(refused * legs.size()) + 32 * kMiB) << "peak while loading";
    }

    auto one = load_document(alone);
    ASSERT_TRUE(one.ok()) << one.error();
    EXPECT_EQ(boat_race_info(*one, "b01").legs.size(), 1u);
  }
}

// A packed member of a media file's record is saved as the plain tree writes it, and the saved
// document opens again with it packed.
TEST_F(HostileDocuments, APackedMemberSavesAsRead) {
  const std::string tiny = "[" + repeated("[0],[1.50],", 400'000) + "[-0.0]]";
  const std::string json =
      R"({"version":"3","boats":[{"key":"a"}],"mediaGroups":[{"key":"g","assets":[{"key":"f","x":)" + tiny + "}]}]}";
  test_support::ArchiveBuilder archive;
  archive.add_text(".orvantavio_version", "3");
  archive.add_text("document.json", json);
  const fs::path source = dir_.path() / "source.tvd3";
  std::ofstream(source, std::ios::binary).write(reinterpret_cast<const char*>(archive.bytes().data()), archive.bytes().size());

  auto doc = load_document(source);
  ASSERT_TRUE(doc.ok()) << doc.error();
  const auto& asset = doc->body.find("mediaGroups")->as_array()[0].find("assets")->as_array()[0];
  EXPECT_TRUE(asset.find("x")->is_packed());

  const std::string written = saved_member(*doc, "document.json");
  const auto plain = base::json::parse_json_value(written);
  ASSERT_TRUE(plain.ok()) << plain.error();
  EXPECT_EQ(base::json::to_compact(*plain), written) << "written as the plain tree writes itself";
  const auto* x = plain->find("mediaGroups")->as_array()[0].find("assets")->as_array()[0].find("x");
  ASSERT_NE(x, nullptr);
  EXPECT_EQ(base::json::to_compact(*x), base::json::to_compact(*base::json::parse_json_value(tiny)));

  auto reopened = load_document(dir_.path() / "saved.tvd3");
  ASSERT_TRUE(reopened.ok()) << reopened.error();
  EXPECT_TRUE(reopened->body.find("mediaGroups")->as_array()[0].find("assets")->as_array()[0].find("x")->is_packed());
}

}  // namespace hostile_documents_test
}  // namespace
}  // namespace datasource
