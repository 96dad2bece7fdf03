/*
 * Tests the zip writer and its helpers: dos_date_time and zip_crc32, the header bytes ZipWriter
 * emits into a ByteSink, its limits on entry count, name length and 4 GiB offsets, and
 * BufferedFileWriter as a sink that creates, writes, closes and starts writeback on a file. A
 * ZipWriter is given a sink and a save moment, takes members through add_file or write_entry, and
 * writes the central directory and end record on finish. Archives written into memory are checked
 * byte by byte and then read back with the zip reader, so both sides must agree on the layout.
 * Size limits use untouched address space and a sink that only counts, so no 4 GiB buffer is ever
 * filled.
 */
#include "datasource/zip/zip_writer.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <filesystem>
#include <new>
#include <fstream>
#include <iterator>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "datasource/tests/support/failing_allocations.h"
#include "datasource/tests/temp_folder.h"
#include "datasource/tests/zip_test_support.h"
#include "datasource/zip/buffered_file_writer.h"
#include "datasource/zip/zip_reader.h"

namespace {

using datasource::ZipWriter;
using namespace ziptest;

constexpr double kSaveMoment = 1710006331.0;  // 2024-03-09 17:45:31 UTC

// Little-endian field reads at byte offsets, through the format's own loaders.
std::uint16_t u16_at(const Bytes& b, std::size_t at) { return datasource::zipfmt::load_u16(b.data() + at); }
std::uint32_t u32_at(const Bytes& b, std::size_t at) { return datasource::zipfmt::load_u32(b.data() + at); }

// A read-only span of `size` bytes of address space that is never touched (so never backed by
// memory): it stands for member data far larger than a unit test may write.
class UntouchedSpan {
 public:
  explicit UntouchedSpan(std::size_t size) : size_(size) {
    // Read-only anonymous memory with MAP_NORESERVE reserves address space only. The tests pass it
    // only to a CountingSink, which does not read writes of 65536 bytes or more, so its pages stay
    // unbacked.
    addr_ = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  }
  ~UntouchedSpan() {
    // A failed mmap leaves MAP_FAILED, which must not be unmapped; ok() lets a test stop before
    // using the span.
    if (addr_ != MAP_FAILED) ::munmap(addr_, size_);
  }
  bool ok() const { return addr_ != MAP_FAILED; }
  std::span<const std::uint8_t> span(std::size_t n) const { return {static_cast<const std::uint8_t*>(addr_), n}; }

 private:
  void* addr_;
  std::size_t size_;
};

TEST(DosDateTime, MomentsToHeaderFields) {
  struct Case {
    double moment;
    std::uint16_t date;
    std::uint16_t time;
  };
  // Dates pack (year - 1980) * 512 + month * 32 + day and times hour * 2048 + minute * 32 + second
  // / 2, as the 2107 row spells out. 0x0021 is day 1 of month 1 of the first year, the value that
  // moments before the range, past it, negative or NaN fall back to.
  const Case cases[] = {
      {kSaveMoment, 0x5869, 0x8DAF},          // an odd second counts as the even one below
      {kSaveMoment + 0.9996, 0x5869, 0x8DB0},  // rounded to the millisecond first: 17:45:32
      {0.0, 0x0021, 0},                       // 1970
      {315532799.999, 0x0021, 0},             // 1979-12-31 23:59:59.999
      {315532800.0, 0x0021, 0},               // 1980-01-01 00:00:00
      {4354819198.0, 127 * 512 + 12 * 32 + 31, 23 * 2048 + 59 * 32 + 29},  // 2107-12-31 23:59:58
      {4354819200.0, 0x0021, 0},              // 2108-01-01 wraps to the 1980 date
      {-1e300, 0x0021, 0},
      {std::nan(""), 0x0021, 0},
  };
  for (const Case& c : cases) {
    const auto dos = datasource::dos_date_time(c.moment);
    EXPECT_EQ(dos.date, c.date) << fmt::format("{}", c.moment);
    EXPECT_EQ(dos.time, c.time) << fmt::format("{}", c.moment);
  }
}

TEST(ZipCrc32, KnownValuesAndContinuation) {
  EXPECT_EQ(datasource::zip_crc32({}), 0u);
  // 0xCBF43926 is the standard CRC-32 check value for "123456789". The second argument carries a
  // running CRC, so feeding the text in two pieces gives the same result.
  EXPECT_EQ(datasource::zip_crc32(bytes_of("123456789")), 0xCBF43926u);
  const std::uint32_t head = datasource::zip_crc32(bytes_of("1234"));
  EXPECT_EQ(datasource::zip_crc32(bytes_of("56789"), head), 0xCBF43926u);
  EXPECT_EQ(datasource::zip_crc32(Bytes{}, head), head);  // an empty buffer continues nothing
}

TEST(ZipWriter, EmptyArchiveIsTheEndRecordAlone) {
  MemorySink sink;
  // The save moment fills every header's time and date fields.
  ZipWriter writer(sink, kSaveMoment);
  ASSERT_TRUE(writer.finish().ok());
  ASSERT_EQ(sink.data.size(), 22u);
  EXPECT_EQ(u32_at(sink.data, 0), 0x06054B50u);
  // With no members, every count, size and the directory offset is 0, and there is no comment.
  EXPECT_EQ(Bytes(sink.data.begin() + 4, sink.data.end()), Bytes(18, 0));
}

TEST(ZipWriter, HeaderBytes) {
  MemorySink sink;
  ZipWriter writer(sink, kSaveMoment);
  // write_entry takes method, CRC and uncompressed size as given and writes the bytes unchanged,
  // so the headers can be predicted exactly.
  ASSERT_TRUE(writer.write_entry("ab", 0, 0xCAFEBABE, 3, bytes_of("xyz")).ok());
  ASSERT_TRUE(writer.write_entry("c", 8, 0x01020304, 1000, bytes_of("qq")).ok());
  ASSERT_TRUE(writer.finish().ok());
  const Bytes& b = sink.data;

  // Little-endian fields: signature, version 20, flags 0x0800, method 0, time 0x8DAF, date 0x5869,
  // CRC, compressed size 3, uncompressed size 3, name length 2, extra length 0, then the name and
  // the data: 30 + 2 + 3 = 35 bytes.
  const Bytes local = {'P', 'K', 3, 4, 20, 0, 0x00, 0x08, 0, 0, 0xAF, 0x8D, 0x69, 0x58, 0xBE, 0xBA, 0xFE, 0xCA,
                       3,   0,   0, 0, 3,  0, 0,    0,    2, 0, 0,    0,    'a',  'b',  'x',  'y',  'z'};
  EXPECT_EQ(Bytes(b.begin(), b.begin() + 35), local);
  const std::size_t second = 35;
  EXPECT_EQ(u16_at(b, second + 8), 8);
  EXPECT_EQ(u32_at(b, second + 18), 2u);
  // The declared 1000 is stored as given, although the two data bytes were never deflated from
  // anything.
  EXPECT_EQ(u32_at(b, second + 22), 1000u);

  // The second member adds 30 + 1 (name) + 2 (data), so the directory begins at 35 + 33 = 68.
  const std::size_t cd = second + 30 + 1 + 2;
  // A central record puts "version made by" 20 before the local fields and adds comment length,
  // disk number, internal and external attributes, all zero, plus the local-header offset 0: 46 +
  // 2 = 48 bytes.
  const Bytes central = {'P', 'K', 1,    2,    20,   0,    20,   0,    0x00, 0x08, 0, 0, 0xAF, 0x8D, 0x69, 0x58,
                         0xBE, 0xBA, 0xFE, 0xCA, 3, 0, 0, 0, 3, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                         0,    0,    0,    0,    0,    0,    'a', 'b'};
  EXPECT_EQ(Bytes(b.begin() + cd, b.begin() + cd + 48), central);
  const std::size_t second_record = cd + 48;
  EXPECT_EQ(u32_at(b, second_record), 0x02014B50u);
  EXPECT_EQ(u32_at(b, second_record + 42), second);  // the second member's local header

  const std::size_t end = b.size() - 22;
  // The second record is 46 + 1 = 47 bytes, and the end record follows it at once.
  EXPECT_EQ(end, second_record + 47);
  EXPECT_EQ(u32_at(b, end), 0x06054B50u);
  EXPECT_EQ(u16_at(b, end + 4), 0);
  EXPECT_EQ(u16_at(b, end + 6), 0);
  EXPECT_EQ(u16_at(b, end + 8), 2);
  EXPECT_EQ(u16_at(b, end + 10), 2);
  // Directory size 48 + 47 = 95 at offset 68; both entry counts are 2 and the comment length is 0.
  EXPECT_EQ(u32_at(b, end + 12), 48u + 47u);
  EXPECT_EQ(u32_at(b, end + 16), cd);
  EXPECT_EQ(u16_at(b, end + 20), 0);
}

TEST(ZipWriter, AddFileStoresWhatDeflateCannotShorten) {
  std::string json = "{\"boats\":[";
  for (int i = 0; i < 100; ++i) json += "{\"key\":\"Boat_" + std::to_string(i) + "\"},";
  json += "{}]}";
  struct Case {
    const char* name;
    Bytes bytes;
    std::uint16_t method;
  };
  // Empty and one-byte data cannot be shortened and 5000 random bytes do not compress, so only the
  // repetitive JSON is expected deflated.
  const std::vector<Case> cases = {
      {"empty", {}, 0},
      {".orvantavio_version", bytes_of("3"), 0},
      {"document.json", bytes_of(json), 8},
      {"data/b/s/Bsp.dat", random_bytes(5000, 3), 0},
  };
  MemorySink sink;
  ZipWriter writer(sink, kSaveMoment);
  for (const Case& c : cases) ASSERT_TRUE(writer.add_file(c.name, c.bytes).ok()) << c.name;
  ASSERT_TRUE(writer.finish().ok());

  auto archive = datasource::parse_zip_archive(sink.data);
  ASSERT_TRUE(archive.ok()) << archive.error();
  ASSERT_EQ(archive->entries.size(), cases.size());
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const auto& e = archive->entries[i];
    EXPECT_EQ(e.name, cases[i].name);
    EXPECT_EQ(e.method, cases[i].method) << e.name;
    EXPECT_EQ(e.crc32, datasource::zip_crc32(cases[i].bytes)) << e.name;
    EXPECT_EQ(e.uncompressed_size, cases[i].bytes.size()) << e.name;
    if (cases[i].method == 0) {
      EXPECT_EQ(e.compressed_size, cases[i].bytes.size()) << e.name;
    } else {
      // The deflated JSON must come under a quarter of its size, which shows real compression took
      // place.
      EXPECT_LT(e.compressed_size, cases[i].bytes.size() / 4) << e.name;
    }
    auto contents = datasource::read_zip_entry(*archive, e.name);
    ASSERT_TRUE(contents.ok()) << contents.error();
    EXPECT_EQ(*contents, cases[i].bytes);
  }
  EXPECT_EQ(archive->entries[0].crc32, 0u);
  // The empty member's CRC-32 is 0; the one-byte "3" gives the same value the reader test's stored
  // case reports for it.
  EXPECT_EQ(archive->entries[1].crc32, 0x6DD28E9Bu);
}

TEST(ZipWriter, CopiedMembersKeepTheirStoredBytes) {
  const Bytes doc = bytes_of(std::string(4000, 'a') + "end");
  Bytes source = build_zip({deflated_member("data/b/s/_metadata.json", doc), stored_member("x", bytes_of("raw"))});
  auto archive = datasource::parse_zip_archive(source);
  // Collecting gives each member's stored bytes, which write_entry copies together with the
  // original method, CRC and size.
  auto members = datasource::collect_zip_entries(*archive);
  ASSERT_TRUE(members.ok());
  MemorySink sink;
  ZipWriter writer(sink, kSaveMoment);
  for (const auto& m : *members) {
    ASSERT_TRUE(writer.write_entry(m.name, m.method, m.crc32, m.uncompressed_size, m.raw).ok());
  }
  ASSERT_TRUE(writer.finish().ok());
  auto copy = datasource::parse_zip_archive(sink.data);
  ASSERT_TRUE(copy.ok());
  auto copied = datasource::collect_zip_entries(*copy);
  ASSERT_EQ(copied->size(), 2u);
  for (std::size_t i = 0; i < 2; ++i) {
    // The stored bytes match exactly, so the deflated member was copied, not compressed again.
    EXPECT_EQ(Bytes((*copied)[i].raw.begin(), (*copied)[i].raw.end()),
              Bytes((*members)[i].raw.begin(), (*members)[i].raw.end()));
    EXPECT_EQ((*copied)[i].method, (*members)[i].method);
  }
  EXPECT_EQ(*datasource::read_zip_entry(*copy, "data/b/s/_metadata.json"), doc);
}

TEST(ZipWriter, AtMost65534Members) {
  MemorySink sink;
  ZipWriter writer(sink, kSaveMoment);
  for (int i = 0; i < 65534; ++i) ASSERT_TRUE(writer.write_entry(std::to_string(i), 0, 0, 0, {}).ok()) << i;
  const std::size_t written = sink.data.size();
  // Both entry points refuse the 65535th member with the same text.
  EXPECT_EQ(writer.write_entry("one more", 0, 0, 0, {}).error(), "too many entries for a zip without zip64 (65534 maximum)");
  EXPECT_EQ(writer.add_file("one more", bytes_of("x")).error(), "too many entries for a zip without zip64 (65534 maximum)");
  EXPECT_EQ(sink.data.size(), written);  // a refused member writes nothing
  ASSERT_TRUE(writer.finish().ok());
  auto archive = datasource::parse_zip_archive(sink.data);
  ASSERT_TRUE(archive.ok()) << archive.error();
  EXPECT_EQ(archive->entries.size(), 65534u);
  EXPECT_EQ(archive->entries.back().name, "65533");
}

TEST(ZipWriter, NamesUpTo65535Bytes) {
  MemorySink sink;
  ZipWriter writer(sink, kSaveMoment);
  // 65535 is the largest value a 16-bit name length holds. One byte more is refused, with the name
  // leading the message.
  EXPECT_TRUE(writer.write_entry(std::string(65535, 'n'), 0, 0, 0, {}).ok());
  const std::string too_long(65536, 'n');
  EXPECT_EQ(writer.add_file(too_long, {}).error(), too_long + ": entry name longer than 65535 bytes");
}

TEST(ZipWriter, FourGibLimit) {
  const std::uint64_t four_gib = std::uint64_t{1} << 32;
  // Four GiB of address space, never backed by memory.
  UntouchedSpan space(four_gib);
  ASSERT_TRUE(space.ok());
  const std::string past = ": entry or archive is past the 4 GiB limit of a zip without zip64";

  {  // A member's data, or its declared uncompressed size, of 4 GiB.
    CountingSink sink;
    ZipWriter writer(sink, kSaveMoment);
    // Each refusal comes before any byte reaches the sink, whether the data itself is 4 GiB or
    // only the declared uncompressed size is.
    EXPECT_EQ(writer.write_entry("big", 8, 0, 5, space.span(four_gib)).error(), "big" + past);
    EXPECT_EQ(writer.write_entry("big", 8, 0, four_gib, bytes_of("x")).error(), "big" + past);
    EXPECT_EQ(writer.add_file("big", space.span(four_gib)).error(), "big" + past);
    EXPECT_EQ(sink.total, 0u);
    // One byte less is still a member.
    EXPECT_TRUE(writer.write_entry("big", 0, 0, four_gib - 1, space.span(four_gib - 1)).ok());
  }
  {  // The archive grows past 4 GiB: later members and the directory are refused.
    CountingSink sink;
    ZipWriter writer(sink, kSaveMoment);
    // 30 + 1 + data brings the next local header to 0xFFFFFFFF, still addressable.
    ASSERT_TRUE(writer.write_entry("a", 0, 0, 0xFFFFFFFF - 31, space.span(0xFFFFFFFF - 31)).ok());
    // The sink has counted 30 + 1 + (0xFFFFFFFF - 31) = 0xFFFFFFFF bytes.
    ASSERT_EQ(sink.total, 0xFFFFFFFFu);
    // b's header starts at 0xFFFFFFFF and still fits the 32-bit offset field. After it the archive
    // is past 4 GiB, so c and the directory are refused.
    ASSERT_TRUE(writer.write_entry("b", 0, 0, 0, {}).ok());
    EXPECT_EQ(writer.write_entry("c", 0, 0, 0, {}).error(), "c" + past);
    EXPECT_EQ(writer.finish().error(), "archive is past the 4 GiB limit of a zip without zip64");
  }
  {  // A directory at 0xFFFFFFFF would read as a zip64 marker: refused too.
    CountingSink sink;
    ZipWriter writer(sink, kSaveMoment);
    ASSERT_TRUE(writer.write_entry("a", 0, 0, 0xFFFFFFFF - 31, space.span(0xFFFFFFFF - 31)).ok());
    EXPECT_EQ(writer.finish().error(), "archive is past the 4 GiB limit of a zip without zip64");
  }
  {  // One byte lower, the end record carries the offset.
    CountingSink sink;
    ZipWriter writer(sink, kSaveMoment);
    // 30 + 1 + (0xFFFFFFFF - 32) leaves the directory at 0xFFFFFFFE.
    ASSERT_TRUE(writer.write_entry("a", 0, 0, 0xFFFFFFFF - 32, space.span(0xFFFFFFFF - 32)).ok());
    ASSERT_TRUE(writer.finish().ok());
    // The huge data write is missing from small_writes, whose last 22 bytes are the end record;
    // the directory offset field is at +16, so 6 bytes before the end.
    const Bytes& tail = sink.small_writes;
    EXPECT_EQ(u32_at(tail, tail.size() - 22), 0x06054B50u);
    EXPECT_EQ(u32_at(tail, tail.size() - 6), 0xFFFFFFFEu);
  }
}

TEST(BufferedFileWriter, CreatesOnlyNewFilesForItsOwner) {
  test_support::TempFolder dir;
  const auto path = dir.path() / "doc.tvd3";
  {
    // The created writer is itself the sink the ZipWriter writes to; sync and close each return
    // their own status.
    auto out = datasource::BufferedFileWriter::create_new(path);
    ASSERT_TRUE(out.ok()) << out.error();
    ZipWriter writer(*out, kSaveMoment);
    ASSERT_TRUE(writer.add_file("document.json", bytes_of("{}")).ok());
    ASSERT_TRUE(writer.finish().ok());
    ASSERT_TRUE(out->sync().ok());
    ASSERT_TRUE(out->close().ok());
  }
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  // Only the owner may read or write the created file.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  auto archive = datasource::open_zip_file(path);
  ASSERT_TRUE(archive.ok()) << archive.error();
  EXPECT_EQ(*datasource::read_zip_entry(*archive, "document.json"), bytes_of("{}"));

  // An existing file, or a link where the file would be, is never opened.
  EXPECT_EQ(datasource::BufferedFileWriter::create_new(path).error(), "create " + path.string() + ": File exists");
  const auto victim = dir.path() / "victim";
  const auto link = dir.path() / "link.tvd3";
  std::filesystem::create_symlink(victim, link);
  // The link's target does not exist, yet create_new still refuses the link itself and never
  // creates the target.
  EXPECT_EQ(datasource::BufferedFileWriter::create_new(link).error(), "create " + link.string() + ": File exists");
  EXPECT_FALSE(std::filesystem::exists(victim));
}

TEST(BufferedFileWriter, WriteFailuresReachTheCaller) {
  // /dev/full opens, but every write to it fails with ENOSPC.
  const int fd = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  datasource::BufferedFileWriter out(fd);
  ZipWriter writer(out, kSaveMoment);
  // Small members stay in the buffer; a large one goes straight to the full device.
  ASSERT_TRUE(writer.add_file("small", bytes_of("x")).ok());
  // The write error comes back from add_file itself as "write: " followed by the system's text.
  EXPECT_EQ(writer.add_file("big", random_bytes(20000, 5)).error(), "write: No space left on device");
}

// A close that the system reports failed (its descriptor is gone all the same, as after EIO)
// and whose message finds no memory: the writer gives up its descriptor before the message is
// made, so that nothing closes the same number again later, when it may be another file's.
TEST(BufferedFileWriter, ACloseWhoseErrorFindsNoMemoryClosesOnce) {
  class FailingClose : public datasource::FileOps {
   public:
    // Closes the real descriptor, so its number is freed, and then reports EIO, like a close that
    // failed after releasing the descriptor.
    int close(int fd) const override {
      ++closed;
      (void)FileOps::close(fd);
      return EIO;
    }
    mutable int closed = 0;
  };
  test_support::TempFolder dir;
  const FailingClose ops;
  {
    auto out = datasource::BufferedFileWriter::create_new(dir.path() / "out.bin", ops);
    ASSERT_TRUE(out.ok()) << out.error();
    // From here every allocation throws, so building the close error message raises
    // std::bad_alloc.
    test_support::fail_allocations_from(0);
    EXPECT_THROW((void)out->close(), std::bad_alloc);
    test_support::stop_failing_allocations();
    // The descriptor was already given up before the throw.
    EXPECT_EQ(out->fd(), -1);
  }
  // Checked after the writer's scope has ended, so its destructor did not close the descriptor a
  // second time.
  EXPECT_EQ(ops.closed, 1);
}

// Notes every writeback asked for, with the bytes the file held in its range at that moment.
class WritebackOps : public datasource::FileOps {
 public:
  explicit WritebackOps(std::filesystem::path path) : path_(std::move(path)) {}
  // Reads the range through a separate stream at the moment writeback starts, so what it records
  // is what the file held then; gcount trims the copy at the end of the file.
  int start_writeback(int fd, std::uint64_t offset, std::uint64_t length) const override {
    std::ifstream in(path_, std::ios::binary);
    in.seekg(static_cast<std::streamoff>(offset));
    Bytes held(length);
    in.read(reinterpret_cast<char*>(held.data()), static_cast<std::streamsize>(length));
    held.resize(static_cast<std::size_t>(in.gcount()));
    started.push_back({offset, std::move(held)});
    // The recording done, the request goes on to the real start_writeback.
    return FileOps::start_writeback(fd, offset, length);
  }
  mutable std::vector<std::pair<std::uint64_t, Bytes>> started;

 private:
  std::filesystem::path path_;
};

TEST(BufferedFileWriter, WritebackStartsInOrderOnBytesAlreadyInTheirFinalPlace) {
  test_support::TempFolder dir;
  const Bytes source_bytes = random_bytes(300000, 3);
  const auto source_path = dir.path() / "source.bin";
  {
    std::ofstream out(source_path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(source_bytes.data()), static_cast<std::streamsize>(source_bytes.size()));
  }
  const int source = ::open(source_path.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(source, 0);
  // Views of the source file's bytes, used to build the expected output.
  const auto part = [&](std::size_t from, std::size_t to) {
    return std::span<const std::uint8_t>(source_bytes).subspan(from, to - from);
  };
  // A head, two copies end to end in the source with a gap's bytes written between them (laid
  // over the copied stretch afterwards), and a tail; the copies made a step at a time.
  for (const std::uint64_t step : {12288u, 65536u}) {
    SCOPED_TRACE(step);
    const auto path = dir.path() / fmt::format("out-{}", step);
    WritebackOps ops(path);
    const Bytes head_bytes(40, 0x11), gap(46, 0x22), tail(30, 0x33);
    {
      auto out = datasource::BufferedFileWriter::create_new(path, ops);
      ASSERT_TRUE(out.ok()) << out.error();
      // Writeback is asked for every `step` bytes of output.
      out->start_writeback_every(step);
      ASSERT_TRUE(out->write(head_bytes).ok());
      // Copies 100000 bytes from offset 1000 of the source descriptor, as the expected bytes below
      // show.
      ASSERT_TRUE(out->copy({source, 1000, 100000}).ok());
      ASSERT_TRUE(out->write(gap).ok());
      // The second copy starts at 101046, 46 bytes after the first ended, and runs to 250000 in
      // the source.
      ASSERT_TRUE(out->copy({source, 101046, 148954}).ok());
      ASSERT_TRUE(out->write(tail).ok());
      ASSERT_TRUE(out->close().ok());
    }
    // Expected file: 40 + 100000 + 46 + 148954 + 30 = 249070 bytes.
    Bytes expected = head_bytes;
    for (const auto& piece : {part(1000, 101000), std::span<const std::uint8_t>(gap), part(101046, 250000),
                              std::span<const std::uint8_t>(tail)}) {
      expected.insert(expected.end(), piece.begin(), piece.end());
    }
    std::ifstream in(path, std::ios::binary);
    const Bytes written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(written, expected);
    // Each writeback starts where the last ended, at least a step later, on final bytes.
    ASSERT_GE(ops.started.size(), 3u);
    std::uint64_t next = 0;
    for (const auto& [offset, held] : ops.started) {
      // Writebacks cover the file contiguously from 0, with no gap and no overlap.
      EXPECT_EQ(offset, next);
      EXPECT_GE(held.size(), step);
      // The bytes read when writeback started already equal the final content, so no started range
      // was written again afterwards.
      EXPECT_TRUE(std::ranges::equal(held, std::span(expected).subspan(offset, held.size()))) << offset;
      next = offset + held.size();
    }
    // What remains after the last writeback is shorter than one step.
    EXPECT_GT(next + step, expected.size());
  }
  ::close(source);
}

}  // namespace
