/*
 * Tests the ISO base media helpers. read_moov scans a file's top-level boxes and returns the first
 * moov payload and every top-level type, and read_top_level_box and read_file_tail are smaller
 * file readers. find_box and descend_box_path walk boxes in memory, while check_quicktime_meta,
 * track_media_box and track_samples or track_sample_count decode a trak. Files come from the
 * box_builder helpers and are written into a TempFolder so each test reads a real path. The sample
 * tests combine stts, stsz, stsc and stco or co64 into per-sample offset, size and time, and check
 * how the parser clamps, caps and saturates values it cannot trust.
 */
#include "datasource/media/isobmff.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "datasource/tests/support/box_builder.h"
#include "datasource/tests/temp_folder.h"

namespace datasource {
namespace {

using namespace datasource::testing;
using test_support::TempFolder;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::StartsWith;

// Turns FourCCs into strings so gmock's ElementsAre can compare against plain literals.
std::vector<std::string> type_texts(const std::vector<FourCC>& types) {
  std::vector<std::string> out;
  for (const auto& t : types) out.push_back(t.text());
  return out;
}

ByteView view(const Bytes& b) { return ByteView(b); }

TEST(ReadMoov, FindsMoovAfterLargeMdat) {
  TempFolder dir;
  const Bytes moov_payload = concat(mvhd_v0(1, 2, 1000, 5000));
  // The mdat uses the 64-bit size form, so the scan must honour the large size to land on the moov
  // behind it.
  const Bytes file = concat(ftyp(), large_box("mdat", Be().zeros(100)), box("moov", moov_payload));
  // The returned moov is the payload without its 8-byte header.
  auto data = read_moov(dir.write("a.mp4", as_file(file)));
  ASSERT_TRUE(data.ok()) << data.error();
  EXPECT_EQ(data->moov, moov_payload);
  EXPECT_THAT(type_texts(data->top_level_types), ElementsAre("ftyp", "mdat", "moov"));
}

TEST(ReadMoov, ListsEveryTopLevelBoxAndKeepsTheFirstMoov) {
  TempFolder dir;
  const Bytes first = concat(mvhd_v0(1, 1, 1, 1));
  // Both moovs appear in the type list, but only the first payload is kept (mvhd 1,1,1,1).
  const Bytes file = concat(ftyp(), box("moov", first), box("free", Be().zeros(3)), box("moov", mvhd_v0(2, 2, 2, 2)));
  auto data = read_moov(dir.write("a.mp4", as_file(file)));
  ASSERT_TRUE(data.ok());
  EXPECT_EQ(data->moov, first);
  EXPECT_THAT(type_texts(data->top_level_types), ElementsAre("ftyp", "moov", "free", "moov"));
}

TEST(ReadMoov, SizeZeroRunsToTheEndOfTheFile) {
  TempFolder dir;
  // The top-level moov declares size 0; inside it, a child with size 0 ends the in-memory walk.
  const Bytes payload = concat(box("udta", Be().u32(7)), raw_box(0, "trak", Be().zeros(20)), box("mvex"));
  const Bytes file = concat(ftyp(), raw_box(0, "moov", payload));
  auto data = read_moov(dir.write("a.mp4", as_file(file)));
  ASSERT_TRUE(data.ok());
  // Size 0 at top level makes the payload everything up to end of file, so it equals the whole
  // payload including the bytes after the size-0 trak.
  EXPECT_EQ(data->moov, payload);
  EXPECT_TRUE(find_box(view(data->moov), "udta"));
  EXPECT_FALSE(find_box(view(data->moov), "trak"));
  EXPECT_FALSE(find_box(view(data->moov), "mvex"));
}

TEST(ReadMoov, FilesWithoutMoovFail) {
  TempFolder dir;
  const std::vector<std::pair<std::string, Bytes>> files = {
      {"photo.jpg", Be().u8(0xFF).u8(0xD8).u8(0xFF).u8(0xE0).u16(16).str("JFIF").zeros(20)},
      {"notes.txt", Be().str("just some words in a text file\n")},
      {"seven", Be().zeros(7)},
      {"empty", Bytes{}},
      {"only-ftyp.mp4", ftyp()},
  };
  for (const auto& [name, bytes] : files) {
    auto data = read_moov(dir.write(name, as_file(bytes)));
    ASSERT_FALSE(data.ok()) << name;
    EXPECT_EQ(data.error(), "no moov box found (not an MP4?)") << name;
  }
}

TEST(ReadMoov, MissingFileNamesPathAndReason) {
  TempFolder dir;
  const auto path = dir.path() / "gone.mp4";
  auto data = read_moov(path);
  ASSERT_FALSE(data.ok());
  // The error joins "open", the path and the system's text for a missing file.
  EXPECT_EQ(data.error(), "open " + path.string() + ": No such file or directory");
}

TEST(ReadMoov, BoxRunningPastTheEndStopsTheScan) {
  TempFolder dir;
  // The mdat claims 5000 bytes but the file ends first. The scan stops there, so the later free
  // box is never listed while the earlier moov survives.
  const Bytes file = concat(ftyp(), box("moov", mvhd_v0(1, 1, 1, 1)), raw_box(5000, "mdat", Be().zeros(10)),
                            box("free"));
  auto data = read_moov(dir.write("a.mp4", as_file(file)));
  ASSERT_TRUE(data.ok());
  EXPECT_THAT(type_texts(data->top_level_types), ElementsAre("ftyp", "moov"));

  // The same cut before the moov leaves the file without one.
  const Bytes cut = concat(ftyp(), raw_box(5000, "mdat", Be().zeros(10)), box("moov", mvhd_v0(1, 1, 1, 1)));
  EXPECT_EQ(read_moov(dir.write("b.mp4", as_file(cut))).error(), "no moov box found (not an MP4?)");
}

TEST(ReadMoov, BadLargeSizesEndTheScan) {
  TempFolder dir;
  // A 64-bit size below 16, and a 32-bit size below 8.
  const Bytes small_large = concat(ftyp(), Be().u32(1).fourcc("mdat").u64(12), box("moov"));
  // Each file is otherwise valid with a moov after the bad box, so failure shows the scan stopped
  // at that box.
  EXPECT_FALSE(read_moov(dir.write("a.mp4", as_file(small_large))).ok());
  const Bytes small = concat(ftyp(), Be().u32(4).fourcc("mdat"), box("moov"));
  EXPECT_FALSE(read_moov(dir.write("b.mp4", as_file(small))).ok());
  // A 64-bit size that would overflow offset + size.
  const Bytes huge = concat(ftyp(), Be().u32(1).fourcc("mdat").u64(UINT64_MAX), box("moov"));
  EXPECT_FALSE(read_moov(dir.write("c.mp4", as_file(huge))).ok());
}

TEST(ReadMoov, RefusesAnOversizedMoovWithoutReadingIt) {
  TempFolder dir;
  const auto path = dir.path() / "huge.mp4";
  // The 8-byte header plus the payload, so the payload is exactly one byte over kMaxMoovBytes.
  const std::uint64_t moov_size = kMaxMoovBytes + 8 + 1;
  {
    const Bytes head = concat(ftyp(), Be().u32(static_cast<std::uint32_t>(moov_size)).fourcc("moov"));
    dir.write("huge.mp4", as_file(head));
    // A sparse tail: the file is long enough for the declared box without using disk space.
    ASSERT_EQ(::truncate(path.c_str(), static_cast<off_t>(head.size() - 8 + moov_size)), 0);
  }
  auto data = read_moov(path);
  ASSERT_FALSE(data.ok());
  // The size is refused from the header alone, since the sparse payload is never read.
  EXPECT_EQ(data.error(), path.string() + ": moov box is larger than 512 MiB");
}

TEST(ReadMoov, RefusesFilesThatAreNotRegular) {
  TempFolder dir;
  const auto fifo = dir.path() / "pipe.mp4";
  // The FIFO is created but never opened for writing by the test.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // Would block forever on a FIFO without a writer if it were opened for a plain read.
  auto data = read_moov(fifo);
  ASSERT_FALSE(data.ok());
  EXPECT_EQ(data.error(), "open " + fifo.string() + ": not a regular file");
  // A directory is refused with the same "not a regular file" message. The two small readers
  // report the FIFO only by returning empty.
  EXPECT_EQ(read_moov(dir.path()).error(), "open " + dir.path().string() + ": not a regular file");
  EXPECT_TRUE(read_top_level_box(fifo, "moov", 100).empty());
  EXPECT_TRUE(read_file_tail(fifo, 100).empty());
}

TEST(ReadTopLevelBox, ReadsUpToTheLimit) {
  TempFolder dir;
  const Bytes camd = Be().str("0123456789");
  const auto path = dir.write("a.mp4", as_file(concat(ftyp(), box("camd", camd), box("camd", Be().str("second")),
                                              box("moov"))));
  // Only the first camd is returned, not "second".
  EXPECT_EQ(read_top_level_box(path, "camd", 100), camd);
  // The limit cuts the payload to its first 4 bytes rather than refusing the box.
  EXPECT_EQ(read_top_level_box(path, "camd", 4), Bytes(camd.begin(), camd.begin() + 4));
  EXPECT_TRUE(read_top_level_box(path, "gpmf", 100).empty());
  EXPECT_TRUE(read_top_level_box(dir.path() / "missing", "camd", 100).empty());
}

TEST(ReadFileTail, GivesTheLastBytes) {
  TempFolder dir;
  const auto path = dir.write("t.bin", "abcdefghij");
  // Asking for more than the file holds gives the whole 10 bytes, and a missing file gives empty.
  EXPECT_EQ(read_file_tail(path, 3), Bytes({'h', 'i', 'j'}));
  EXPECT_EQ(read_file_tail(path, 100).size(), 10u);
  EXPECT_TRUE(read_file_tail(path, 0).empty());
  EXPECT_TRUE(read_file_tail(dir.path() / "missing", 3).empty());
}

TEST(BoxWalk, StopsAtTheFirstBadHeader) {
  struct Case {
    const char* name;
    Bytes bytes;
    bool finds_after;
  };
  // finds_after says whether a box placed behind the damaged one can still be reached. Any bad
  // header ends the walk, so "want" is lost.
  const std::vector<Case> cases = {
      {"well formed", concat(box("free"), box("want")), true},
      {"size below 8", concat(raw_box(7, "free"), box("want")), false},
      {"size 0", concat(raw_box(0, "free"), box("want")), false},
      {"past the buffer", concat(raw_box(100, "free"), box("want")), false},
      {"large size cut", concat(Be().u32(1).fourcc("free").u32(0)), false},
      {"large size below 16", concat(Be().u32(1).fourcc("free").u64(15), box("want")), false},
      {"large size ok", concat(large_box("free", Be().u8(1)), box("want")), true},
      {"short tail", concat(box("want"), Be().zeros(7)), true},
  };
  for (const auto& c : cases) EXPECT_EQ(find_box(view(c.bytes), "want").has_value(), c.finds_after) << c.name;
}

TEST(BoxWalk, SearchesFromTheStartAndKeepsTheFirstMatch) {
  const Bytes parent = concat(box("aaaa", Be().u8(1)), box("bbbb", Be().u8(2)), box("aaaa", Be().u8(3)));
  // front() is the first payload byte, which tells the two aaaa boxes apart.
  EXPECT_EQ(find_box(view(parent), "aaaa")->front(), 1);
  EXPECT_EQ(find_box(view(parent), "bbbb")->front(), 2);
  // Case matters: "AAAA" is another type.
  EXPECT_FALSE(find_box(view(parent), "AAAA"));
}

TEST(DescendBoxPath, FollowsFirstChildren) {
  const Bytes leaf = Be().str("leaf");
  // The tree has two udta children, and only the first one is ever followed.
  const Bytes tree = concat(box("moov", box("udta", box("meta", leaf)), box("udta", box("xyz1"))));
  EXPECT_EQ(Bytes(descend_box_path(view(tree), {"moov", "udta", "meta"})->begin(),
                  descend_box_path(view(tree), {"moov", "udta", "meta"})->end()),
            leaf);
  // xyz1 lives in the second udta, so a path through the first udta misses it.
  EXPECT_FALSE(descend_box_path(view(tree), {"moov", "udta", "xyz1"}));
  // An empty path returns the whole input view.
  EXPECT_EQ(descend_box_path(view(tree), std::span<const FourCC>{})->size(), tree.size());
}

TEST(CheckQuicktimeMeta, NeedsKeysAndIlst) {
  const Bytes qt = concat(box("hdlr"), keys_box({"a"}), box("ilst"));
  EXPECT_TRUE(check_quicktime_meta(view(qt)));
  // Four leading bytes shift the children out of place, as an ISO-style meta with a version and
  // flags field would. Skipping them with subspan(4) restores the match.
  const Bytes iso = concat(Be().u32(0), qt);
  EXPECT_FALSE(check_quicktime_meta(view(iso)));
  EXPECT_TRUE(check_quicktime_meta(ByteView(iso).subspan(4)));
  EXPECT_FALSE(check_quicktime_meta(view(concat(keys_box({"a"})))));
}

// One video-style trak with three uniform 10-byte samples in one chunk at offset 1000. Tests swap
// in only the hdlr or mdhd.
Bytes media_trak(const Bytes& hdlr_box, const Bytes& mdhd = mdhd_v0(600, 6000)) {
  return trak_box(tkhd_v0(0, 0), mdhd, hdlr_box, stsd(visual_entry("avc1", 64, 48)), stts({{3, 200}}),
                  stsz_uniform(10, 3), stsc({{1, 3}}), stco({1000}));
}

TEST(TrackMediaBox, ReadsHandlerTimescaleAndEntry) {
  const Bytes trak = media_trak(hdlr("vide", "VideoHandler"));
  const ByteView payload = *find_box(view(trak), "trak");
  auto media = track_media_box(payload);
  ASSERT_TRUE(media);
  EXPECT_EQ(media->handler_type, FourCC("vide"));
  EXPECT_EQ(media->handler_name, "VideoHandler");
  EXPECT_EQ(media->timescale, 600u);
  EXPECT_EQ(media->sample_entry_type, FourCC("avc1"));
  EXPECT_TRUE(find_box(media->sample_table, "stsz"));

  // The version 1 mdhd uses its wider fields, and the timescale 48000 is still read.
  auto v1 = track_media_box(*find_box(view(media_trak(hdlr("soun", ""), mdhd_v1(48000, 1))), "trak"));
  ASSERT_TRUE(v1);
  EXPECT_EQ(v1->timescale, 48000u);
}

TEST(TrackMediaBox, HandlerNames) {
  const struct {
    const char* name;
    std::string raw;
    std::string expected;
  } cases[] = {
      {"trailing NUL", std::string("Core Media Video\0", 17), "Core Media Video"},
      {"blanks", "  GoPro AVC  ", "GoPro AVC"},
      {"NULs then blanks", std::string(" x \0\0", 5), "x"},
      {"invalid UTF-8", "Caf\xE9", "Caf\xEF\xBF\xBD"},
      {"empty", "", ""},
  };
  for (const auto& c : cases) {
    auto media = track_media_box(*find_box(view(media_trak(hdlr("vide", c.raw))), "trak"));
    ASSERT_TRUE(media) << c.name;
    EXPECT_EQ(media->handler_name, c.expected) << c.name;
  }
  // An hdlr of 12 to 23 payload bytes has no name; under 12 the track has no media.
  const Bytes short_hdlr = full_box("hdlr", 0, 0, Be().u32(0).fourcc("vide").zeros(4));
  auto media = track_media_box(*find_box(view(media_trak(short_hdlr)), "trak"));
  ASSERT_TRUE(media);
  EXPECT_EQ(media->handler_name, "");
  EXPECT_EQ(media->handler_type, FourCC("vide"));
  // 4 + 6 = 10 payload bytes, under 12, so the track is refused outright.
  const Bytes tiny_hdlr = full_box("hdlr", 0, 0, Be().u32(0).u16(0));
  EXPECT_FALSE(track_media_box(*find_box(view(media_trak(tiny_hdlr)), "trak")));
}

TEST(TrackMediaBox, MissingOrShortPiecesGiveNothing) {
  const Bytes h = hdlr("vide", "x");
  const Bytes entries = stsd(visual_entry("avc1", 1, 1));
  // Each trak lacks one needed box, has an mdhd version other than 0 or 1, or has a box too short
  // for its fixed fields.
  const std::vector<std::pair<const char*, Bytes>> cases = {
      {"no mdia", box("trak", tkhd_v0(0, 0))},
      {"no hdlr", box("trak", box("mdia", mdhd_v0(1, 1), box("minf", box("stbl", entries))))},
      {"no mdhd", box("trak", box("mdia", h, box("minf", box("stbl", entries))))},
      {"mdhd v2", box("trak", box("mdia", full_box("mdhd", 2, 0, Be().zeros(40)), h, box("minf", box("stbl", entries))))},
      {"short mdhd v0", box("trak", box("mdia", full_box("mdhd", 0, 0, Be().zeros(8)), h, box("minf", box("stbl", entries))))},
      {"no stbl", box("trak", box("mdia", mdhd_v0(1, 1), h, box("minf")))},
      {"no stsd", box("trak", box("mdia", mdhd_v0(1, 1), h, box("minf", box("stbl"))))},
      {"short stsd", box("trak", box("mdia", mdhd_v0(1, 1), h, box("minf", box("stbl", full_box("stsd", 0, 0, Be().u32(1).u32(8))))))},
  };
  for (const auto& [name, trak] : cases) EXPECT_FALSE(track_media_box(*find_box(view(trak), "trak"))) << name;
}

// A file size that limits no table of these tests.
constexpr std::uint64_t kAnyFileSize = 1ull << 40;

// A trak whose sample table is made of the given boxes.
template <class... Parts>
std::optional<TrackSamples> samples_of(const Parts&... stbl_parts) {
  // Every trak gets timescale 1000, a vide handler and an avc1 entry, so tests pass only the
  // sample-table boxes.
  const Bytes trak = trak_box(tkhd_v0(0, 0), mdhd_v0(1000, 0), hdlr("vide", ""), stsd(visual_entry("avc1", 2, 2)),
                              stbl_parts...);
  return track_samples(*find_box(ByteView(trak), "trak"), kAnyFileSize);
}

template <class... Parts>
std::optional<std::uint32_t> count_of(const Parts&... stbl_parts) {
  const Bytes trak = trak_box(tkhd_v0(0, 0), mdhd_v0(1000, 0), hdlr("vide", ""), stsd(visual_entry("avc1", 2, 2)),
                              stbl_parts...);
  return track_sample_count(*find_box(ByteView(trak), "trak"), kAnyFileSize);
}

// Puts each sample in the last chunk whose offset is not above the sample's offset, scanning from
// the end. This needs ascending chunk offsets spaced wider than the samples a chunk holds.
std::vector<std::uint32_t> per_chunk_counts(const TrackSamples& s, const std::vector<std::uint32_t>& chunk_offsets) {
  std::vector<std::uint32_t> counts(chunk_offsets.size(), 0);
  for (const auto& sample : s.samples)
    for (std::size_t i = chunk_offsets.size(); i-- > 0;)
      if (sample.offset >= chunk_offsets[i]) {
        ++counts[i];
        break;
      }
  return counts;
}

TEST(TrackSamples, OffsetsSizesAndTimes) {
  // The zero-count stts entry adds no samples, so times are 0, 100, 200. Chunk 1 holds two samples
  // at 1000 and 1000 + 10, and chunk 2 holds one at 5000.
  auto s = samples_of(stts({{2, 100}, {0, 7}, {1, 50}}), stsz_table({10, 20, 30}), stsc({{1, 2}, {2, 1}}),
                      stco({1000, 5000}));
  ASSERT_TRUE(s);
  EXPECT_EQ(s->timescale, 1000u);
  EXPECT_EQ(s->handler_type, FourCC("vide"));
  EXPECT_EQ(s->sample_entry_type, FourCC("avc1"));
  EXPECT_THAT(s->samples, ElementsAre(TrackSample{1000, 10, 0}, TrackSample{1010, 20, 100}, TrackSample{5000, 30, 200}));
}

TEST(TrackSamples, SampleToChunkRuns) {
  const std::vector<std::uint32_t> chunks = {100, 200, 300, 400, 500};
  // 100 one-byte samples, chunks 100 bytes apart. Pairs {1,4} and {3,2} give 4, 4, 2, 2, 2 = 14
  // samples. The rest do not fit in five chunks.
  auto s = samples_of(stts({{100, 1}}), stsz_uniform(1, 100), stsc({{1, 4}, {3, 2}}), stco(chunks));
  ASSERT_TRUE(s);
  EXPECT_THAT(per_chunk_counts(*s, chunks), ElementsAre(4, 4, 2, 2, 2));

  // A pair that says 0 samples leaves its chunks empty.
  s = samples_of(stts({{100, 1}}), stsz_uniform(1, 100), stsc({{1, 1}, {2, 0}, {4, 3}}), stco(chunks));
  EXPECT_THAT(per_chunk_counts(*s, chunks), ElementsAre(1, 0, 0, 3, 3));

  // No pairs: one sample per chunk.
  s = samples_of(stts({{100, 1}}), stsz_uniform(1, 100), stsc({}), stco(chunks));
  EXPECT_THAT(per_chunk_counts(*s, chunks), ElementsAre(1, 1, 1, 1, 1));

  // Out of order: the last pair in table order whose first chunk fits wins.
  s = samples_of(stts({{100, 1}}), stsz_uniform(1, 100), stsc({{3, 2}, {1, 4}}), stco(chunks));
  EXPECT_THAT(per_chunk_counts(*s, chunks), ElementsAre(4, 4, 4, 4, 4));
  // Chunk 1 fits only {1,1}. Chunks 2 and 3 fit {2,3} and {1,1}, and the later pair {1,1} wins.
  // Chunks 4 and 5 take {4,2}.
  s = samples_of(stts({{100, 1}}), stsz_uniform(1, 100), stsc({{2, 3}, {1, 1}, {4, 2}}), stco(chunks));
  EXPECT_THAT(per_chunk_counts(*s, chunks), ElementsAre(1, 1, 1, 2, 2));
}

TEST(TrackSamples, UniformCountIsCapped) {
  // Chunks of 100,000 samples each; the declared 10,000,000 stops at 4,000,000.
  std::vector<std::uint32_t> chunks(200, 0);
  auto count = count_of(stts({}), stsz_uniform(1, 10'000'000), stsc({{1, 100'000}}), stco(chunks));
  EXPECT_EQ(count, 4'000'000u);
}

// A 28 KB file whose table declares 100 million samples of 100 bytes lists the 280 it can hold,
// before anything is allocated for the others.
TEST(TrackSamples, UniformCountIsNoMoreThanTheFileHolds) {
  const Bytes trak = trak_box(tkhd_v0(0, 0), mdhd_v0(1000, 0), hdlr("meta", ""), stsd(box("gpmd", Be().zeros(8))),
                              stts({{100'000'000, 1}}), stsz_uniform(100, 100'000'000), stsc({{1, 100'000'000}}),
                              stco({0}));
  const ByteView view = *find_box(ByteView(trak), "trak");
  // 28,000 bytes / 100 bytes per sample = 280.
  EXPECT_EQ(track_sample_count(view, 28'000), 280u);
  EXPECT_EQ(track_samples(view, 28'000)->samples.size(), 280u);
  // 99 bytes cannot hold one 100-byte sample.
  EXPECT_EQ(track_samples(view, 99)->samples.size(), 0u);
  // With the file size no limit, the 100 million declared samples stop at kMaxUniformSamples.
  EXPECT_EQ(track_sample_count(view, kAnyFileSize), kMaxUniformSamples);
}

TEST(TrackSamples, TableCountIsClampedToEntries) {
  // Declares 50 sizes but holds 3.
  const Bytes stsz = full_box("stsz", 0, 0, Be().u32(0).u32(50).u32(5).u32(6).u32(7));
  auto s = samples_of(stts({{50, 1}}), stsz, stsc({{1, 50}}), stco({0}));
  ASSERT_TRUE(s);
  EXPECT_EQ(s->samples.size(), 3u);
  EXPECT_EQ(s->samples.back().size, 7u);
}

TEST(TrackSamples, StcoWinsOverCo64) {
  // With both tables present, stco's 77 is used and the co64 offset above 4 GiB is ignored.
  auto both = samples_of(stts({{1, 1}}), stsz_uniform(4, 1), stsc({{1, 1}}), co64({0x100000000ull}), stco({77}));
  ASSERT_TRUE(both);
  EXPECT_EQ(both->samples[0].offset, 77u);
  auto wide = samples_of(stts({{1, 1}}), stsz_uniform(4, 1), stsc({{1, 1}}), co64({0x100000000ull}));
  ASSERT_TRUE(wide);
  EXPECT_EQ(wide->samples[0].offset, 0x100000000ull);
}

TEST(TrackSamples, DecodeTimesShorterOrLongerThanSizes) {
  auto few = samples_of(stts({{2, 10}}), stsz_uniform(1, 4), stsc({{1, 4}}), stco({0}));
  ASSERT_TRUE(few);
  std::vector<std::uint64_t> times;
  for (auto& s : few->samples) times.push_back(s.time);
  // stts covers 2 samples at delta 10. The other two samples still exist, with time 0.
  EXPECT_THAT(times, ElementsAre(0, 10, 0, 0));

  auto many = samples_of(stts({{100, 10}}), stsz_uniform(1, 2), stsc({{1, 4}}), stco({0}));
  ASSERT_TRUE(many);
  // stts announces 100 samples, but the 2 sizes in stsz bound the list.
  EXPECT_EQ(many->samples.size(), 2u);
}

TEST(TrackSamples, SumsSaturate) {
  // Offsets start at UINT64_MAX - 5. Adding 0xFFFFFFFF clamps the second to UINT64_MAX, and the
  // third stays there. Times reach only 2 × 0xFFFFFFFF, which fits in 64 bits.
  auto s = samples_of(stts({{3, 0xFFFFFFFFu}}), stsz_table({0xFFFFFFFFu, 0xFFFFFFFFu, 1}), stsc({{1, 3}}),
                      co64({UINT64_MAX - 5}));
  ASSERT_TRUE(s);
  EXPECT_EQ(s->samples[1].offset, UINT64_MAX);
  EXPECT_EQ(s->samples[2].offset, UINT64_MAX);
  EXPECT_EQ(s->samples[2].time, 2ull * 0xFFFFFFFFull);
}

TEST(TrackSamples, RequiredTablesAndMinimumSizes) {
  const Bytes t = stts({{1, 1}}), z = stsz_uniform(1, 1), c = stsc({{1, 1}}), o = stco({0});
  // All four tables present succeeds. Dropping any one of them fails.
  EXPECT_TRUE(samples_of(t, z, c, o));
  EXPECT_FALSE(samples_of(z, c, o));
  EXPECT_FALSE(samples_of(t, c, o));
  EXPECT_FALSE(samples_of(t, z, o));
  EXPECT_FALSE(samples_of(t, z, c));
  // stsz with only a sample size and no count, and tables with no entry count at all, are too
  // short to use.
  EXPECT_FALSE(samples_of(t, full_box("stsz", 0, 0, Be().u32(1)), c, o));
  EXPECT_FALSE(samples_of(full_box("stts", 0, 0), z, c, o));
  EXPECT_FALSE(samples_of(t, z, c, full_box("stco", 0, 0)));
  EXPECT_FALSE(samples_of(t, z, full_box("stsc", 0, 0), o));
  // Declared counts beyond the bytes are clamped, not trusted.
  EXPECT_EQ(count_of(full_box("stts", 0, 0, Be().u32(1000).u32(1).u32(1)), stsz_uniform(1, 3),
                     full_box("stsc", 0, 0, Be().u32(1000).u32(1).u32(3).u32(1)),
                     full_box("stco", 0, 0, Be().u32(1000).u32(0))),
            3u);
}

}  // namespace
}  // namespace datasource
