// Small files that say they hold far more than they do: each is made here by a generator, a few
// KB at most, and each must stay within a bound set by what the file really holds, or fall back.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "datasource/geometry/gpmf_orientation.h"
#include "datasource/geometry/leveller.h"
#include "datasource/loading/channel_queries.h"
#include "datasource/loading/loaded_document.h"
#include "datasource/media/isobmff.h"
#include "datasource/tests/loading/colstore_fixture.h"
#include "datasource/tests/segments/segment_archive.h"
#include "datasource/tests/support/orientation_builder.h"
#include "datasource/zip/zip_reader.h"

namespace datasource {
namespace {
namespace hostile_files_test {

using namespace datasource::testing;
namespace fs = std::filesystem;

// --- generators ---------------------------------------------------------------------------

// A .tvd3 whose boat has `segments` segments of `rows` rows, each carrying one channel of its
// own: padded with every channel, the store would hold segments × segments × rows values.
Bytes segments_lacking_channels(size_t segments, size_t rows) {
  test_support::ArchiveBuilder b;
  b.add_text(".orvantavio_version", "3");
  b.add_text("document.json", R"({"version":"3","mainBoatKey":"B","boats":[{"key":"B"}]})");
  for (size_t k = 0; k < segments; ++k) {
    std::vector<double> index(rows), values(rows);
    for (size_t r = 0; r < rows; ++r) {
      index[r] = 1.7e9 + static_cast<double>(k * rows + r);
      values[r] = static_cast<double>(r);
    }
    b.add_segment(fmt::format("data/B/2024-05-{:02}/{:02}00Z/full/", 1 + k / 24, k % 24), 5, index,
                  {{fmt::format("C{}", k), false, values}});
  }
  return b.bytes();
}

// A .tvd2 whose first log names `channels` channels and fills them in one row, whose second
// log has `rows` rows of one channel, and whose third has rows that stop after their first cell.
std::string logs_lacking_channels(size_t channels, size_t rows) {
  std::string names, row;
  for (size_t c = 0; c < channels; ++c) {
    names += fmt::format("{}\"C{}\"", c ? "," : "", c);
    row += fmt::format("{}{}", c ? "," : "", c);
  }
  std::string index, values, short_rows;
  for (size_t r = 0; r < rows; ++r) {
    index += fmt::format("{}{}", r ? "," : "", 1700000100 + r);
    values += fmt::format("{}[{}]", r ? "," : "", r);
    short_rows += fmt::format("{}[{}]", r ? "," : "", r);
  }
  return fmt::format(R"({{"mainBoatKey":"B","boats":[{{"key":"B","logFiles":[)"
                     R"({{"columns":[{0}],"index":[1700000000],"values":[[{1}]]}},)"
                     R"({{"columns":["Solo"],"index":[{2}],"values":[{3}]}},)"
                     R"({{"columns":[{0}],"index":[{4}],"values":[{5}]}}]}}]}})",
                     names, row, index, values, index, short_rows);
}

Bytes gravity_sample(size_t vectors) {
  std::vector<std::vector<std::int16_t>> down(vectors, {0, -100, 0});
  return gpmf_nest("DEVC", gpmf_nest("STRM", scal_s(100), grav(down)));
}

// A GoPro movie whose telemetry table lists `samples` samples of one second, every one of
// them the same bytes: each chunk points at them again.
Bytes telemetry_read_again(const Bytes& sample, std::uint32_t samples) {
  const Bytes head = ftyp("mp42", {"mp42"});
  const std::uint32_t offset = static_cast<std::uint32_t>(head.size() + 8);
  const Bytes trak = trak_box(tkhd_v0(0, 0), mdhd_v0(1000, samples * 1000), hdlr("meta", "GoPro MET"),
                              stsd(box("gpmd", Be().zeros(6).u16(1))), stts({{samples, 1000}}), stsc({{1, 1}}),
                              stsz_table(std::vector<std::uint32_t>(samples, static_cast<std::uint32_t>(sample.size()))),
                              stco(std::vector<std::uint32_t>(samples, offset)));
  return concat(head, box("mdat", sample), box("moov", mvhd_v0(0, 0, 1000, samples * 1000), trak));
}

// A GoPro movie whose telemetry table declares 100 million samples of one size in one chunk.
Bytes sparse_sample_table(const Bytes& sample) {
  const Bytes head = ftyp("mp42", {"mp42"});
  const std::uint32_t offset = static_cast<std::uint32_t>(head.size() + 8);
  constexpr std::uint32_t kDeclared = 100'000'000;
  const Bytes trak = trak_box(tkhd_v0(0, 0), mdhd_v0(30000, kDeclared), hdlr("meta", "GoPro MET"),
                              stsd(box("gpmd", Be().zeros(6).u16(1))), stts({{kDeclared, 1}}),
                              stsc({{1, kDeclared}}), stsz_uniform(static_cast<std::uint32_t>(sample.size()), kDeclared),
                              stco({offset}));
  return concat(head, box("mdat", sample), box("moov", mvhd_v0(0, 0, 30000, kDeclared), trak));
}

// --- the table ----------------------------------------------------------------------------

// The column files and their index (the store folder may also hold a copy of the source file).
uint64_t store_bytes(const fs::path& folder) {
  uint64_t total = 0;
  for (const auto& entry : fs::directory_iterator(folder)) {
    if (entry.path().extension() == ".cols" || entry.path().filename() == "store.json") total += entry.file_size();
  }
  return total;
}

uint64_t inflated_size(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
  auto archive = parse_zip_archive(bytes);
  if (!archive.ok()) return bytes.size();
  uint64_t total = 0;
  for (const auto& entry : archive->entries) total += entry.uncompressed_size;
  return total;
}

struct HostileFile {
  const char* name;
  std::function<fs::path(test_support::TempFolder&)> make;
  std::function<void(const fs::path&)> check;  // the bound, or the fallback
};

// The column store of a loaded document holds no more than `bound(inflated size)` bytes, and
// the channel data reads right (NaN where a row has no value).
void check_store(const fs::path& file, const std::function<uint64_t(uint64_t)>& bound,
                 const std::function<void(const BoatColumns&)>& read) {
  auto doc = load_document(file);
  ASSERT_TRUE(doc.ok()) << doc.error();
  const auto* stored = std::get_if<Stored>(&doc->channels);
  ASSERT_NE(stored, nullptr);
  const uint64_t inflated = inflated_size(file);
  EXPECT_LE(store_bytes(stored->store->folder()), bound(inflated)) << "inflated " << inflated;
  auto boat = boat_channel_data(*doc, "B");
  ASSERT_TRUE(boat.ok()) << boat.error();
  read(*boat);
}

// Levelling falls back to the camera's horizon with one log line.
void check_not_levelled(const fs::path& file) {
  ::testing::internal::CaptureStderr();
  const auto leveller = Leveller::from_file(file);
  const std::string log = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(leveller, nullptr);
  EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
  EXPECT_NE(log.find("the horizon is not levelled"), std::string::npos) << log;
}

class HostileFiles : public test_support::ColstoreTest {};

TEST_F(HostileFiles, StayWithinWhatTheFileHolds) {
  const HostileFile files[] = {
      {"a .tvd3 whose segments lack most channels",
       [](auto& dir) { return dir.write("lacking.tvd3", as_file(segments_lacking_channels(40, 200))); },
       [](const fs::path& file) {
         // The index and the values (32-bit here) as the segments hold them, and a few pieces.
         check_store(file, [](uint64_t inflated) { return inflated + 64 * 1024; },
                     [](const BoatColumns& boat) {
                       ASSERT_EQ(boat.len(), 40u * 200u);
                       EXPECT_EQ(boat.value("C39", 39 * 200 + 7), 7);
                       EXPECT_EQ(boat.value("C39", 7), std::nullopt);
                       EXPECT_EQ(boat.value("C0", 7), 7);
                       EXPECT_EQ(boat.value("C0", 200), std::nullopt);
                     });
       }},
      {"a .tvd2 whose logs lack most channels",
       [](auto& dir) { return dir.write("lacking.tvd2", logs_lacking_channels(2000, 400)); },
       [](const fs::path& file) {
         // A value takes eight bytes and a piece sixteen, a channel's entry in store.json about a
         // hundred: each a few times the text that gives rise to it.
         check_store(file, [](uint64_t inflated) { return 16 * inflated; },
                     [](const BoatColumns& boat) {
                       ASSERT_EQ(boat.len(), 801u);
                       EXPECT_EQ(boat.value("C1999", 0), 1999);
                       EXPECT_EQ(boat.value("C1999", 1), std::nullopt);
                       EXPECT_EQ(boat.value("C0", 401 + 399), 399);
                       EXPECT_EQ(boat.value("Solo", 400), 399);
                       EXPECT_EQ(boat.value("Solo", 401), std::nullopt);
                     });
       }},
      {"a 360 video whose telemetry table points at the same bytes 2,000 times",
       [](auto& dir) { return dir.write("again.mp4", as_file(telemetry_read_again(gravity_sample(400), 2000))); },
       check_not_levelled},
      {"a 360 video whose one second of telemetry holds 2,000 gravity samples",
       [](auto& dir) { return dir.write("dense.mp4", as_file(gopro_movie({gravity_sample(2000)}, 1000, 1000))); },
       check_not_levelled},
      {"a sample table declaring 100 million samples in a few hundred bytes",
       [](auto& dir) { return dir.write("sparse.mp4", as_file(sparse_sample_table(gravity_sample(4)))); },
       [](const fs::path& file) {
         // The table lists no more samples than the file holds bytes for; the one real sample
         // levels the horizon.
         auto moov = read_moov(file);
         ASSERT_TRUE(moov.ok());
         BoxWalker walker{ByteView(moov->moov)};
         while (auto box = walker.next()) {
           if (box->type != FourCC("trak")) continue;
           const auto samples = track_samples(box->payload, moov->file_size);
           ASSERT_TRUE(samples.has_value());
           EXPECT_LE(samples->samples.size(), fs::file_size(file) / gravity_sample(4).size());
         }
         const auto leveller = Leveller::from_file(file);
         ASSERT_NE(leveller, nullptr);
         EXPECT_EQ(leveller->streams().gravity.size(), 4u);
       }},
  };
  for (const HostileFile& f : files) {
    SCOPED_TRACE(f.name);
    test_support::TempFolder dir;
    const fs::path file = f.make(dir);
    EXPECT_LT(fs::file_size(file), 64u * 1024) << "the generator's file is small";
    f.check(file);
  }
}

}  // namespace hostile_files_test
}  // namespace
}  // namespace datasource
