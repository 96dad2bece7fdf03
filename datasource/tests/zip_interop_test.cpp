// Archives written here are read by Info-ZIP and Python, and theirs are read here.

#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>

#include "datasource/tests/temp_folder.h"
#include "datasource/tests/zip_test_support.h"
#include "datasource/zip/buffered_file_writer.h"
#include "datasource/zip/zip_reader.h"
#include "datasource/zip/zip_writer.h"

namespace {

namespace fs = std::filesystem;
using namespace ziptest;

// Runs a program with its arguments (no shell) in `cwd`; returns the exit status, or -1 when it
// did not exit normally.
int run(const std::vector<std::string>& argv, const fs::path& cwd) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (::chdir(cwd.c_str()) != 0) ::_exit(126);
    ::setenv("LC_ALL", "C.UTF-8", 1);  // so that the tools take names as UTF-8
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    ::execvp(args[0], args.data());
    ::_exit(127);
  }
  int status = 0;
  if (pid < 0 || ::waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

Bytes read_bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

void write_bytes(const fs::path& path, const Bytes& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Members of a small document: compressible text, random channel data, an empty member, a
// repetitive series long enough for several Deflate blocks, and a name outside ASCII.
std::map<std::string, Bytes> document_members() {
  std::string json = "{\"version\":3,\"boats\":[";
  for (int i = 0; i < 300; ++i) json += "{\"key\":\"Boat_" + std::to_string(i) + "\",\"color\":\"#ff0000\"},";
  json += "{}]}";
  Bytes series;
  for (int i = 0; i < 400000; ++i) {
    const auto v = static_cast<std::uint32_t>(1000 + (i % 97) * 3 + (i / 1000));
    for (int k = 0; k < 4; ++k) series.push_back(static_cast<std::uint8_t>(v >> (8 * k)));
  }
  return {
      {".orvantavio_version", bytes_of("3")},
      {"document.json", bytes_of(json)},
      {"data/Boat_1/20240309T16/Bsp.dat", random_bytes(50000, 11)},
      {"data/Boat_1/20240309T16/_index.dat", series},
      {"data/Boat_1/20240309T16/empty.dat", {}},
      {"data/B\xC3\xB6t \xE2\x9B\xB5/notes.txt", bytes_of("sail")},
  };
}

void expect_reads_back(const fs::path& zip, const std::map<std::string, Bytes>& members) {
  auto archive = datasource::open_zip_file(zip);
  ASSERT_TRUE(archive.ok()) << archive.error();
  std::size_t files = 0;
  for (const auto& e : archive->entries) {
    if (!e.name.empty() && e.name.back() == '/') continue;  // folder entries of other tools
    ++files;
    auto contents = datasource::read_zip_entry(*archive, e.name);
    ASSERT_TRUE(contents.ok()) << contents.error();
    ASSERT_TRUE(members.count(e.name)) << e.name;
    EXPECT_EQ(*contents, members.at(e.name)) << zip << " " << e.name;
  }
  EXPECT_EQ(files, members.size()) << zip;
}

TEST(ZipInterop, OurArchivesPassInfoZipAndPython) {
  test_support::TempFolder dir;
  const auto members = document_members();
  const fs::path zip = dir.path() / "race.tvd3";
  {
    auto out = datasource::BufferedFileWriter::create_new(zip);
    ASSERT_TRUE(out.ok()) << out.error();
    datasource::ZipWriter writer(*out, 1710006331.0);
    for (const auto& [name, bytes] : members) ASSERT_TRUE(writer.add_file(name, bytes).ok()) << name;
    ASSERT_TRUE(writer.finish().ok());
    ASSERT_TRUE(out->close().ok());
  }
  EXPECT_EQ(run({"unzip", "-tq", zip.string()}, dir.path()), 0);

  // Python tests every CRC, then extracts every member under its UTF-8 name.
  const std::string script =
      "import sys, zipfile\n"
      "z = zipfile.ZipFile(sys.argv[1])\n"
      "assert z.testzip() is None\n"
      "for i in z.infolist():\n"
      "    assert i.date_time == (2024, 3, 9, 17, 45, 30), i.date_time\n"
      "z.extractall(sys.argv[2])\n";
  const fs::path extracted = dir.path() / "py";
  ASSERT_EQ(run({"python3", "-c", script, zip.string(), extracted.string()}, dir.path()), 0);
  for (const auto& [name, bytes] : members) EXPECT_EQ(read_bytes(extracted / name), bytes) << name;

  // Info-ZIP extracts the same bytes. (It reads the names of archives made, as the headers say,
  // by an MS-DOS host in code page 437 despite the UTF-8 flag, so only ASCII names are compared.)
  const fs::path unzipped = dir.path() / "unzipped";
  ASSERT_EQ(run({"unzip", "-q", zip.string(), "-d", unzipped.string()}, dir.path()), 0);
  for (const auto& [name, bytes] : members) {
    if (std::all_of(name.begin(), name.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
      EXPECT_EQ(read_bytes(unzipped / name), bytes) << name;
    }
  }
}

TEST(ZipInterop, ReadsArchivesOfInfoZip) {
  test_support::TempFolder dir;
  const auto members = document_members();
  const fs::path src = dir.path() / "src";
  std::vector<std::string> names;
  for (const auto& [name, bytes] : members) {
    write_bytes(src / name, bytes);
    names.push_back(name);
  }
  // -D leaves out folder entries; the local headers carry time and owner extra fields that
  // differ from the central directory's.
  for (const std::string level : {"-0", "-6", "-9"}) {
    const fs::path zip = dir.path() / ("infozip" + level + ".zip");
    std::vector<std::string> argv = {"zip", "-q", "-D", level, zip.string()};
    argv.insert(argv.end(), names.begin(), names.end());
    ASSERT_EQ(run(argv, src), 0) << level;
    expect_reads_back(zip, members);
    auto archive = datasource::open_zip_file(zip);
    ASSERT_TRUE(archive.ok());
    for (const auto& e : archive->entries) {
      if (level == "-0" || e.uncompressed_size == 0) {
        EXPECT_EQ(e.method, 0) << level << " " << e.name;
      } else if (e.name == "document.json") {
        EXPECT_EQ(e.method, 8) << level;
      }
    }
  }
}

TEST(ZipInterop, ReadsArchivesOfPython) {
  test_support::TempFolder dir;
  const auto members = document_members();
  const fs::path src = dir.path() / "src";
  for (const auto& [name, bytes] : members) write_bytes(src / name, bytes);
  // One archive of each method, written in one run.
  const std::string script =
      "import os, sys, zipfile\n"
      "for name, method in (('stored', zipfile.ZIP_STORED), ('deflated', zipfile.ZIP_DEFLATED)):\n"
      "    with zipfile.ZipFile(os.path.join(sys.argv[1], 'python-' + name + '.zip'), 'w', method) as z:\n"
      "        for root, dirs, files in os.walk('.'):\n"
      "            for f in sorted(files):\n"
      "                path = os.path.join(root, f)\n"
      "                z.write(path, os.path.relpath(path, '.'))\n"
      "        z.writestr('data/written.txt', 'from memory ' * 50)\n";
  ASSERT_EQ(run({"python3", "-c", script, dir.path().string()}, src), 0);
  auto expected = members;
  std::string text;
  for (int i = 0; i < 50; ++i) text += "from memory ";
  expected["data/written.txt"] = bytes_of(text);
  for (const std::string method : {"stored", "deflated"}) {
    const fs::path zip = dir.path() / ("python-" + method + ".zip");
    expect_reads_back(zip, expected);
    auto archive = datasource::open_zip_file(zip);
    ASSERT_TRUE(archive.ok());
    for (const auto& e : archive->entries) EXPECT_EQ(e.method, method == "stored" ? 0 : 8) << e.name;
  }
}

}  // namespace
