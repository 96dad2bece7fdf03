/*
 * Checks the zip reader against archives built byte by byte with the test support builder. It
 * covers parse_zip_archive over a buffer in memory, read_zip_entry to inflate and verify one
 * member, collect_zip_entries for raw member views, the read-callback scanners scan_zip and
 * scan_zip_members, and the file front ends scan_zip_file, map_zip_file and open_zip_file. One
 * shared table of malformed archives pins each failure to its exact error text. The same table is
 * replayed through the scanners, which must agree with parsing plus collecting on every archive,
 * good or bad. Offsets patched in the table follow the builder's layout: per member a 30-byte
 * local header plus name and data, then 46-byte central records plus name, then the 22-byte end
 * record.
 */
#include "datasource/zip/zip_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>

#include <fmt/format.h>

#include "base/read_file.h"
#include "datasource/tests/temp_folder.h"
#include "datasource/tests/zip_test_support.h"

namespace {
namespace zip_reader_test {

using datasource::parse_zip_archive;
using datasource::read_zip_entry;
using namespace ziptest;

// Two hundred near-identical objects make a text that Deflate shrinks well and whose compressed
// stream is long enough to cut in half. The closing {} keeps the loop's trailing comma valid JSON.
Bytes json_text() {
  std::string s = "{\"boats\":[";
  for (int i = 0; i < 200; ++i) s += "{\"key\":\"Boat_" + std::to_string(i) + "\",\"name\":\"Boat\"},";
  s += "{}]}";
  return bytes_of(s);
}

// Builds the archive, parses it and, when a member is named, reads that member; the result is
// the first error text, or "" when everything succeeded.
struct BadCase {
  // Streamed with each failed expectation so the failing case can be told apart.
  const char* label;
  // Called anew by each consumer of the table, so every one gets a fresh buffer to patch or parse.
  std::function<Bytes()> build;
  // Empty means the case stops after parsing; otherwise this name is read from the parsed archive.
  std::string member;
  // Compared exactly; an empty text would mean both steps are expected to succeed.
  std::string error;
};

std::string first_error(const BadCase& c) {
  auto archive = parse_zip_archive(c.build());
  if (!archive) return archive.error();
  if (c.member.empty()) return "";
  auto contents = read_zip_entry(*archive, c.member);
  return contents ? "" : contents.error();
}

Bytes with_member(Member m) { return build_zip({std::move(m)}); }

// Truncates, so a shorter archive written later to the same path leaves none of the earlier bytes
// behind.
void write_bytes(const std::filesystem::path& path, const Bytes& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(bytes.data()),
                                                                static_cast<std::streamsize>(bytes.size()));
}

// Overwrites bytes of the copy starting at `at`. vector::at throws std::out_of_range if the patch
// would run past the end, so a wrong offset fails the test loudly instead of writing out of
// bounds.
Bytes patched(Bytes bytes, std::size_t at, std::vector<std::uint8_t> value) {
  for (std::size_t i = 0; i < value.size(); ++i) bytes.at(at + i) = value[i];
  return bytes;
}

std::vector<BadCase> malformed_cases() {
  // Built once and captured by value in the Deflate cases, whose expected texts also use its size.
  const Bytes plain = json_text();
  // A 21-byte buffer is below the 22-byte size of an end record. Twenty-two zero bytes have the
  // size but not the signature. A count of 0xFFFF or a directory offset of 0xFFFFFFFF is refused
  // as zip64 before anything is followed.
  return {
      {"21 bytes", [] { return Bytes(21, 0); }, "", "too small to be a zip"},
      {"22 bytes without a signature", [] { return Bytes(22, 0); }, "", "no end-of-central-directory record"},
      {"0xFFFF entries", [] { return build_zip({}, end_with_count(0xFFFF)); }, "", "zip64 archives not supported"},
      {"directory at 0xFFFFFFFF", [] { return build_zip({}, end_with_directory(0xFFFFFFFF)); }, "",
       "zip64 archives not supported"},
      {"directory past the end", [] { return build_zip({stored_member("a", bytes_of("x"))}, end_with_directory(5000)); },
       "", "corrupt central directory"},
      {"directory record signature wrong",
       [] {
         // Changing only the first byte of the central record's signature is enough to fail the
         // record check.
         Bytes b = build_zip({stored_member("a", bytes_of("x"))});
         return patched(b, 32, {'X'});  // the directory starts right after the 32-byte member
       },
       "", "corrupt central directory"},
      {"more entries counted than recorded", [] { return build_zip({stored_member("a", bytes_of("x"))}, end_with_count(2)); },
       "", "corrupt central directory"},
      {"record's comment runs past the end",
       [] {
         Bytes b = build_zip({stored_member("a", bytes_of("x"))});
         // Offset 32 within a central record is its comment length; 0x00FF claims 255 comment
         // bytes where only the 22-byte end record follows.
         return patched(b, 32 + 32, {0xFF, 0x00});
       },
       "", "corrupt central directory: entry record runs past the end"},
      {"local header signature wrong",
       [] { return patched(build_zip({stored_member("a.txt", bytes_of("hello"))}), 0, {'X'}); }, "a.txt",
       "corrupt local header for a.txt"},
      {"local header past the end",
       [] {
         // The 5-byte name and 5-byte data put the directory at 30 + 5 + 5 = 40. The patched
         // offset becomes 240 in a 113-byte file, so parsing succeeds and only the read fails.
         Bytes b = build_zip({stored_member("a.txt", bytes_of("hello"))});
         return patched(b, 40 + 42, {0xF0, 0x00, 0x00, 0x00});  // the record's local-header offset
       },
       "a.txt", "corrupt local header for a.txt"},
      {"data runs past the end",
       [] {
         Member m = stored_member("seg.dat", random_bytes(100, 1));
         // The local part is 30 + 7 (name) + 100 (data) = 137 bytes; offset 20 in the central
         // record right after it is the compressed size, patched to 0x1000 = 4096.
         Bytes b = with_member(m);
         // Claim a compressed size larger than the whole file in the central directory.
         return patched(b, 30 + 7 + 100 + 20, {0x00, 0x10, 0x00, 0x00});
       },
       "seg.dat", "truncated entry seg.dat"},
      {"bzip2 member",
       [] {
         Member m = stored_member("a.bz2", bytes_of("BZh9"));
         // 12 is the zip method number for bzip2. The archive still parses; the refusal comes at
         // read time and names the number.
         m.method = 12;
         return with_member(m);
       },
       "a.bz2", "unsupported compression method 12 for a.bz2"},
      {"member not there", [] { return with_member(stored_member("a", bytes_of("x"))); }, "document.json",
       "no zip entry document.json"},
      {"invalid Deflate block type",
       [] {
         Member m = stored_member("document.json", bytes_of("{}"));
         // Method 8 with hand-written data: 0x07 sets the final-block bit and both block-type
         // bits, so inflating fails on the first block header.
         m.method = 8;
         m.stored = {0x07, 0x00};  // a final block of the reserved type 3
         return with_member(m);
       },
       "document.json", "deflate document.json: invalid block type"},
      {"Deflate stream cut short",
       [plain] {
         Member m = deflated_member("document.json", plain);
         // The headers declare the shortened size, so the data lies within the file and it is the
         // inflater that runs out mid-stream.
         m.stored.resize(m.stored.size() / 2);
         return with_member(m);
       },
       "document.json", "deflate document.json: unexpected end of the compressed data"},
      {"Deflate stream gives more than declared",
       [plain] {
         Member m = deflated_member("document.json", plain);
         // One byte less than the stream inflates to. The expected text is built from plain.size()
         // - 1, so it shows the declared size, not the real one.
         m.uncompressed_size -= 1;
         return with_member(m);
       },
       "document.json", "document.json: data is longer than the declared " + std::to_string(plain.size() - 1) + " bytes"},
      {"Deflate stream gives less than declared",
       [plain] {
         Member m = deflated_member("document.json", plain);
         // One byte more than the stream gives; the stream ends cleanly and the shortfall is
         // reported against the declared size.
         m.uncompressed_size += 1;
         return with_member(m);
       },
       "document.json",
       "document.json: data is shorter than the declared " + std::to_string(plain.size() + 1) + " bytes"},
      {"stored data longer than declared",
       [] {
         Member m = stored_member("a", bytes_of("abc"));
         // Three stored bytes against a declared 2: the stored-size check runs even without
         // Deflate.
         m.uncompressed_size = 2;
         return with_member(m);
       },
       "a", "a: data is longer than the declared 2 bytes"},
      {"stored data shorter than declared",
       [] {
         Member m = stored_member("a", bytes_of("abc"));
         // Three stored bytes against a declared 4.
         m.uncompressed_size = 4;
         return with_member(m);
       },
       "a", "a: data is shorter than the declared 4 bytes"},
      {"stored CRC-32 wrong",
       [] {
         Member m = stored_member("a", bytes_of("3"));
         // Only the declared CRC is wrong. The message shows the declared and the computed values,
         // each as eight lowercase hex digits.
         m.crc32 = 0x12345678;
         return with_member(m);
       },
       "a", "a: CRC-32 mismatch (declared 12345678, data 6dd28e9b)"},
      {"deflated CRC-32 wrong",
       [plain] {
         Member m = deflated_member("b", plain);
         // Flipping the lowest bit gives a CRC certain to differ from the data's; the expected
         // text pads both values to eight hex digits.
         m.crc32 ^= 1;
         return with_member(m);
       },
       "b",
       fmt::format("b: CRC-32 mismatch (declared {:08x}, data {:08x})", datasource::zip_crc32(plain) ^ 1,
                   datasource::zip_crc32(plain))},
  };
}

// All cases run in one test; the label attached to each expectation identifies the one that
// failed.
TEST(ZipReader, MalformedArchivesGiveTheirTexts) {
  for (const BadCase& c : malformed_cases()) EXPECT_EQ(first_error(c), c.error) << c.label;
}

// scan_zip over bytes in memory.
base::Result<std::vector<datasource::ZipEntry>> scan_bytes(const Bytes& b) {
  return datasource::scan_zip(b.size(), [&](std::uint64_t offset, std::span<std::uint8_t> out) -> base::Status {
    // Testing offset > size first keeps b.size() - offset from wrapping around. A request reaching
    // past the end becomes an error status instead of an out-of-range copy.
    if (offset > b.size() || b.size() - offset < out.size()) return base::make_error("read past the end");
    std::copy_n(b.begin() + static_cast<std::ptrdiff_t>(offset), out.size(), out.begin());
    return {};
  });
}

// The entries' names when parsing and collecting every member's stored bytes succeed, else the
// first error.
std::string parsed_and_collected(const Bytes& b) {
  auto archive = parse_zip_archive(b);
  if (!archive) return archive.error();
  // Collecting visits every member's local header, so it reports member-level errors that parsing
  // alone lets through.
  auto members = datasource::collect_zip_entries(*archive);
  if (!members) return members.error();
  std::string names;
  // Names joined with ';' let one string comparison check both the set and the order of members.
  for (const auto& m : *members) names += m.name + ";";
  return names;
}

// The same with the archive read through `read_at` over the bytes.
std::string collected_through_reads(const Bytes& b) {
  auto members = datasource::scan_zip_members(b.size(), [&](std::uint64_t offset, std::span<std::uint8_t> out) {
    std::copy_n(b.begin() + static_cast<std::ptrdiff_t>(offset), out.size(), out.begin());
    return base::Status{};
  });
  if (!members) return members.error();
  std::string names;
  for (const auto& m : *members) names += m.name + ";";
  return names;
}

std::string scanned(const Bytes& b) {
  auto entries = scan_bytes(b);
  if (!entries) return entries.error();
  std::string names;
  for (const auto& e : *entries) names += e.name + ";";
  return names;
}

TEST(ZipReader, ScanningAgreesWithParsingAndCollecting) {
  std::vector<std::pair<std::string, Bytes>> archives;
  // Every malformed archive is included, so the scanners must give the same first error, not
  // merely some error.
  for (const BadCase& c : malformed_cases()) archives.emplace_back(c.label, c.build());
  const Bytes doc = json_text();
  // The same text stored twice, once deflated and once as is.
  archives.emplace_back("plain", build_zip({deflated_member("document.json", doc), stored_member("a", doc)}));
  // The longest comment puts the directory before the last 65558 bytes: read a second time.
  archives.emplace_back("long comment", build_zip({deflated_member("document.json", doc)},
                                                  end_with_comment(std::string(65535, 'c'))));
  // Random bytes do not compress, so the first local header lies about 200000 bytes before the end
  // record.
  archives.emplace_back("large members", build_zip({stored_member("a", random_bytes(200000, 3)),
                                                    stored_member("b", random_bytes(100, 4))}));
  // The 22-byte empty archive must give an empty name list on every path.
  archives.emplace_back("empty", build_zip({}));
  for (const auto& [label, bytes] : archives) {
    // Because error texts take the place of the name lists, equal strings demand either the same
    // members in order or the same first error.
    EXPECT_EQ(scanned(bytes), parsed_and_collected(bytes)) << label;
    EXPECT_EQ(collected_through_reads(bytes), parsed_and_collected(bytes)) << label;
  }
  // archives[size - 2] is the "large members" archive, so at least one case agrees on real names
  // rather than on two matching errors.
  EXPECT_EQ(scanned(archives[archives.size() - 2].second), "a;b;");
}

TEST(ZipReader, FilesAreScannedWithSmallReadsAndMappedWithoutCopies) {
  test_support::TempFolder dir;
  const Bytes doc = json_text();
  const Bytes zip = build_zip({deflated_member("document.json", doc), stored_member("b", bytes_of("xyz"))});
  const std::filesystem::path path = dir.path() / "a.zip";
  write_bytes(path, zip);

  // scan_zip_file reads through the file, while map_zip_file maps it.
  auto entries = datasource::scan_zip_file(path);
  ASSERT_TRUE(entries.ok()) << entries.error();
  EXPECT_EQ(entries->size(), 2u);
  auto mapped = datasource::map_zip_file(path);
  ASSERT_TRUE(mapped.ok()) << mapped.error();
  // A mapped archive owns no buffer: contents() is served from the mapping, so the comparison
  // below reads the mapped pages.
  EXPECT_TRUE(mapped->bytes.empty());
  ASSERT_NE(mapped->mapping, nullptr);
  EXPECT_TRUE(std::equal(zip.begin(), zip.end(), mapped->contents().begin(), mapped->contents().end()));
  EXPECT_EQ(*read_zip_entry(*mapped, "document.json"), doc);
  // entries[1] is "b". Its data starts after the 30-byte header and the 1-byte name, and the
  // pointer check shows the view lies inside the mapping rather than in a copy.
  auto raw = datasource::zip_entry_raw_bytes(*mapped, mapped->entries[1]);
  ASSERT_TRUE(raw.ok());
  EXPECT_EQ(raw->data(), mapped->mapping->data() + mapped->entries[1].local_header_offset + 30 + 1);

  // Scanned through reads of the file, the members lie where the mapping's views into it do,
  // without a view of their own; a failed read ends it with the read's error.
  auto from_contents = datasource::collect_zip_entries(*mapped);
  ASSERT_TRUE(from_contents.ok()) << from_contents.error();
  auto file = base::open_regular_file(path);
  ASSERT_TRUE(file.ok()) << file.error();
  {
    // file_read_at makes a read callback over the open descriptor; the path only labels its error
    // texts, as the -1 case below shows.
    auto from_reads = datasource::scan_zip_members(file->size(), datasource::file_read_at(file->fd(), path));
    ASSERT_TRUE(from_reads.ok()) << from_reads.error();
    ASSERT_EQ(from_reads->size(), from_contents->size());
    for (std::size_t i = 0; i < from_reads->size(); ++i) {
      const auto& a = (*from_reads)[i];
      const auto& b = (*from_contents)[i];
      EXPECT_EQ(a.name, b.name);
      // Members scanned through reads own no bytes, so their raw view stays empty and only offsets
      // and sizes tie them to the file.
      EXPECT_TRUE(a.raw.empty());
      // When collected from the mapping, the raw view begins at the member's data offset inside
      // contents().
      EXPECT_EQ(b.raw.data(), mapped->contents().data() + b.offset);
      // stored_size must equal the byte count of the collected raw view on both paths.
      EXPECT_EQ(a.stored_size, b.raw.size());
      EXPECT_EQ(b.stored_size, b.raw.size());
      EXPECT_EQ(a.offset, b.offset);
      EXPECT_EQ(a.crc32, b.crc32);
      EXPECT_EQ(a.method, b.method);
      EXPECT_EQ(a.uncompressed_size, b.uncompressed_size);
    }
  }
  // With descriptor -1 the first read fails with EBADF, and the message joins "read", the path and
  // the system's text.
  EXPECT_EQ(datasource::scan_zip_members(file->size(), datasource::file_read_at(-1, path)).error(),
            "read " + path.string() + ": Bad file descriptor");

  // Cut short: the member's bytes are no longer all there.
  write_bytes(path, Bytes(zip.begin(), zip.begin() + 40));
  // The first 40 bytes end inside the first member's header and name, so no end record can be
  // found.
  EXPECT_EQ(datasource::scan_zip_file(path).error(), "no end-of-central-directory record");
  // Removing 15 data bytes shifts every later offset, so the directory no longer points where
  // records lie. The exact text is whatever parsing plus collecting gives for the same bytes.
  Bytes cut = zip;
  cut.erase(cut.begin() + 45, cut.begin() + 60);  // inside the first member's data
  write_bytes(path, cut);
  EXPECT_EQ(datasource::scan_zip_file(path).error(), parsed_and_collected(cut));

  const std::filesystem::path missing = dir.path() / "missing.zip";
  EXPECT_EQ(datasource::scan_zip_file(missing).error(), "read " + missing.string() + ": No such file or directory");
  EXPECT_EQ(datasource::map_zip_file(missing).error(), "read " + missing.string() + ": No such file or directory");
  // A missing path and a directory both fail before any zip parsing; only regular files are
  // accepted.
  EXPECT_EQ(datasource::scan_zip_file(dir.path()).error(), "read " + dir.path().string() + ": not a regular file");
}

TEST(ZipReader, EmptyArchiveIsTheEndRecordAlone) {
  Bytes b = build_zip({});
  ASSERT_EQ(b.size(), 22u);
  auto archive = parse_zip_archive(b);
  ASSERT_TRUE(archive.ok()) << archive.error();
  EXPECT_TRUE(archive->entries.empty());
  // With no entries the directory offset is never followed.
  EXPECT_TRUE(parse_zip_archive(build_zip({}, end_with_directory(12345))).ok());
}

TEST(ZipReader, FindsTheEndRecordBehindTheLongestComment) {
  const Bytes doc = json_text();
  // 65535 is the largest comment a 16-bit length allows, which puts the end record 65557 bytes
  // before the end.
  Bytes b = build_zip({deflated_member("document.json", doc)}, end_with_comment(std::string(65535, 'c')));
  auto archive = parse_zip_archive(b);
  ASSERT_TRUE(archive.ok()) << archive.error();
  auto contents = read_zip_entry(*archive, "document.json");
  ASSERT_TRUE(contents.ok()) << contents.error();
  EXPECT_EQ(*contents, doc);

  // The farthest position searched is 65558 bytes before the end; one further is not found.
  Bytes reach = build_zip({});
  // An empty archive's end record at offset 0 followed by 65536 filler bytes begins 65558 bytes
  // before the end. It is still found and accepted even though its zero comment length does not
  // cover the filler.
  reach.resize(65558, 'x');
  EXPECT_TRUE(parse_zip_archive(reach).ok());
  reach.push_back('x');
  EXPECT_EQ(parse_zip_archive(reach).error(), "no end-of-central-directory record");
}

TEST(ZipReader, StrayEndRecordInTheCommentWins) {
  // The comment holds a record of an empty archive; nearer the end, it is the one taken.
  Bytes stray = build_zip({});
  std::string comment = "note ";
  comment.append(stray.begin(), stray.end());
  // The stray record ends exactly at the file's end, where its own zero comment length fits. The
  // real record lies 27 comment bytes further back, so the stray one's zero entry count is what
  // parsing reports.
  Bytes b = build_zip({stored_member("a", bytes_of("x"))}, end_with_comment(comment));
  auto archive = parse_zip_archive(b);
  ASSERT_TRUE(archive.ok()) << archive.error();
  EXPECT_TRUE(archive->entries.empty());
}

TEST(ZipReader, ReadsStoredAndDeflatedMembersWithTheirFields) {
  const Bytes doc = json_text();
  const Bytes data = random_bytes(3000, 7);
  Bytes b = build_zip({stored_member(".orvantavio_version", bytes_of("3")), deflated_member("document.json", doc),
                       stored_member("data/b/s/_index.dat", data), stored_member("empty", {})});
  const Bytes copy = b;
  // The archive takes the moved buffer; `copy` is checked at the end to show that parsing and
  // reading left it unchanged.
  auto archive = parse_zip_archive(std::move(b));
  ASSERT_TRUE(archive.ok()) << archive.error();
  ASSERT_EQ(archive->entries.size(), 4u);
  const datasource::ZipEntry& e = archive->entries[1];
  EXPECT_EQ(e.name, "document.json");
  EXPECT_EQ(e.method, 8);
  EXPECT_EQ(e.crc32, datasource::zip_crc32(doc));
  EXPECT_EQ(e.uncompressed_size, doc.size());
  EXPECT_EQ(e.compressed_size, raw_deflate(doc).size());
  // The first member takes 30 + 19 (name) + 1 (data) = 50 bytes, so the second local header starts
  // at 50.
  EXPECT_EQ(e.local_header_offset, 30u + 19 + 1);

  EXPECT_EQ(*read_zip_entry(*archive, ".orvantavio_version"), bytes_of("3"));
  EXPECT_EQ(*read_zip_entry(*archive, "document.json"), doc);
  EXPECT_EQ(*read_zip_entry(*archive, "data/b/s/_index.dat"), data);
  // A zero-length stored member reads as an empty buffer, not an error.
  EXPECT_TRUE(read_zip_entry(*archive, "empty")->empty());
  // Names are exact, case-sensitive texts.
  EXPECT_EQ(read_zip_entry(*archive, "Document.json").error(), "no zip entry Document.json");

  // Raw bytes are views into the archive's own buffer, and collecting keeps the order.
  auto raw = datasource::zip_entry_raw_bytes(*archive, e);
  ASSERT_TRUE(raw.ok());
  // Both bounds hold, so the raw view lies inside archive->bytes and no copy was made.
  EXPECT_GE(raw->data(), archive->bytes.data());
  EXPECT_LE(raw->data() + raw->size(), archive->bytes.data() + archive->bytes.size());
  EXPECT_EQ(Bytes(raw->begin(), raw->end()), raw_deflate(doc));
  auto members = datasource::collect_zip_entries(*archive);
  ASSERT_TRUE(members.ok()) << members.error();
  ASSERT_EQ(members->size(), 4u);
  EXPECT_EQ((*members)[1].name, "document.json");
  EXPECT_EQ((*members)[1].method, 8);
  EXPECT_EQ((*members)[1].crc32, e.crc32);
  EXPECT_EQ((*members)[1].uncompressed_size, doc.size());
  // Collecting returns the very view zip_entry_raw_bytes gives for the same entry.
  EXPECT_EQ((*members)[1].raw.data(), raw->data());
  EXPECT_EQ(archive->bytes, copy);
}

TEST(ZipReader, CollectStopsAtTheFirstUnreachableMember) {
  Bytes b = build_zip({stored_member("a", bytes_of("x")), stored_member("b", bytes_of("y"))});
  // Point the second record's local-header offset at the middle of the first member.
  const std::size_t second_record = 2 * 32 + 47;
  b = patched(b, second_record + 42, {0x05, 0, 0, 0});
  auto archive = parse_zip_archive(b);
  ASSERT_TRUE(archive.ok()) << archive.error();
  // Parsing never visits local headers, so the error appears only when collecting reaches "b"; "a"
  // was collected before it.
  EXPECT_EQ(datasource::collect_zip_entries(*archive).error(), "corrupt local header for b");
}

TEST(ZipReader, DuplicateNamesReadTheFirst) {
  // Both members are named "dup"; the lookup returns the first, stored one, whose content differs
  // from the deflated second.
  auto archive = parse_zip_archive(build_zip({stored_member("dup", bytes_of("first")),
                                              deflated_member("dup", bytes_of("second second second"))}));
  ASSERT_TRUE(archive.ok());
  EXPECT_EQ(*read_zip_entry(*archive, "dup"), bytes_of("first"));
}

TEST(ZipReader, DataStartComesFromTheLocalHeader) {
  const Bytes doc = json_text();
  // The data start must use the local header's own name and extra lengths, which here differ from
  // the central record's: 36 against 5 extra bytes, and 19 against 1 name byte for "x".
  Member m = deflated_member("document.json", doc);
  m.local_extra = Bytes(36, 0xAB);  // e.g. a time stamp extra field only the local header carries
  m.central_extra = Bytes(5, 0xCD);
  Member n = stored_member("x", bytes_of("xyz"));
  n.local_name = "a longer local name";
  auto archive = parse_zip_archive(build_zip({m, n}));
  ASSERT_TRUE(archive.ok()) << archive.error();
  EXPECT_EQ(*read_zip_entry(*archive, "document.json"), doc);
  EXPECT_EQ(*read_zip_entry(*archive, "x"), bytes_of("xyz"));
}

TEST(ZipReader, InvalidUtf8NamesAreRepaired) {
  // 0xFF never occurs in valid UTF-8, and the builder sets the 0x0800 name-encoding flag on every
  // member.
  auto archive = parse_zip_archive(build_zip({stored_member("a\xFF" "b.dat", bytes_of("v"))}));
  ASSERT_TRUE(archive.ok());
  // The bad byte becomes U+FFFD (EF BF BD); lookups then match only the repaired name, not the raw
  // bytes.
  EXPECT_EQ(archive->entries[0].name, "a\xEF\xBF\xBD" "b.dat");
  EXPECT_EQ(read_zip_entry(*archive, "a\xFF" "b.dat").error(), "no zip entry a\xFF" "b.dat");
  EXPECT_EQ(*read_zip_entry(*archive, "a\xEF\xBF\xBD" "b.dat"), bytes_of("v"));
}

TEST(ZipReader, CraftedSizesCannotExhaustMemory) {
  // 2 MiB of zeros deflate to a few KiB; with a declared size near 4 GiB the reader must stop
  // where the stream ends instead of reserving what the header claims.
  const Bytes zeros(2 << 20, 0);
  Member m = deflated_member("bomb", zeros);
  // 0xFFFFFFFF is the largest 32-bit size. The error shows the reader inflated to the stream's
  // real end and only then compared the length.
  m.uncompressed_size = 0xFFFFFFFF;
  auto archive = parse_zip_archive(with_member(m));
  ASSERT_TRUE(archive.ok());
  EXPECT_EQ(read_zip_entry(*archive, "bomb").error(), "bomb: data is shorter than the declared 4294967295 bytes");
  // And a small declared size stops the output there.
  m.uncompressed_size = 1000;
  archive = parse_zip_archive(with_member(m));
  EXPECT_EQ(read_zip_entry(*archive, "bomb").error(), "bomb: data is longer than the declared 1000 bytes");
}

TEST(ZipReader, OpenZipFileReportsTheReadError) {
  // The parent folder is missing too. open_zip_file reports the failed open in the same "read
  // <path>: <system text>" form as the scanners.
  const auto missing = std::filesystem::temp_directory_path() / "no-such-folder-zip-test" / "x.tvd3";
  EXPECT_EQ(datasource::open_zip_file(missing).error(), "read " + missing.string() + ": No such file or directory");
}

}  // namespace zip_reader_test
}  // namespace
