#pragma once
// Photo fixtures made at test time: pictures drawn here, turned into JPEG, PNG and TIFF by
// ffmpeg, tagged by exiftool.

#include "base/json/parse.h"
#include "tools/fixtures/run_tool.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace still_fixtures {

using Rgb = std::array<std::uint8_t, 3>;

inline void write_bytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                               static_cast<std::streamsize>(bytes.size()));
}

inline std::vector<std::uint8_t> read_bytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A binary PPM of the picture that `colour` draws.
inline void write_ppm(const std::filesystem::path& path, int w, int h, const std::function<Rgb(int, int)>& colour) {
  std::vector<std::uint8_t> bytes;
  const std::string header = "P6\n" + std::to_string(w) + " " + std::to_string(h) + "\n255\n";
  bytes.assign(header.begin(), header.end());
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const Rgb c = colour(x, y);
      bytes.insert(bytes.end(), c.begin(), c.end());
    }
  }
  write_bytes(path, bytes);
}

// Converts with ffmpeg; `extra` are output options such as a pixel format.
inline bool ffmpeg_convert(const std::filesystem::path& in, const std::filesystem::path& out,
                           std::vector<std::string> extra = {}) {
  std::vector<std::string> args = {"ffmpeg", "-v", "error", "-y", "-i", in.string()};
  args.insert(args.end(), extra.begin(), extra.end());
  args.push_back(out.string());
  return tools::run_tool(args).exit_code == 0;
}

// Sets the EXIF orientation of each file, all in one exiftool run.
inline bool set_orientations(const std::vector<std::pair<std::filesystem::path, int>>& files) {
  std::vector<std::string> args = {"exiftool"};
  for (const auto& [file, orientation] : files) {
    if (args.size() > 1) args.push_back("-execute");
    args.insert(args.end(), {"-q", "-overwrite_original", "-Orientation#=" + std::to_string(orientation), file.string()});
  }
  return tools::run_tool(args).exit_code == 0;
}

struct TiffEntry {
  std::uint16_t tag, type;
  std::uint32_t count, value;  // a SHORT value sits in the first two bytes of the field
};

// The bytes of a TIFF header and one IFD holding the entries, in either byte order.
inline std::vector<std::uint8_t> tiff_block(bool little, const std::vector<TiffEntry>& entries) {
  std::vector<std::uint8_t> b;
  auto u16 = [&](std::uint32_t v) {
    b.push_back(std::uint8_t(little ? v : v >> 8));
    b.push_back(std::uint8_t(little ? v >> 8 : v));
  };
  auto u32 = [&](std::uint32_t v) {
    u16(little ? v & 0xFFFF : v >> 16);
    u16(little ? v >> 16 : v & 0xFFFF);
  };
  b.push_back(little ? 'I' : 'M');
  b.push_back(little ? 'I' : 'M');
  u16(42);
  u32(8);
  u16(static_cast<std::uint32_t>(entries.size()));
  for (const auto& e : entries) {
    u16(e.tag);
    u16(e.type);
    u32(e.count);
    if (e.type == 3) {
      u16(e.value);
      u16(0);
    } else {
      u32(e.value);
    }
  }
  u32(0);
  return b;
}

// exiftool's "-j -a -G1" reading of a file, "Group:Tag" to the value as text (numbers in
// their shortest form); empty when exiftool cannot be run or gives no JSON.
inline std::map<std::string, std::string> exiftool_tags(const std::filesystem::path& file) {
  const tools::ToolRun run = tools::run_tool({"exiftool", "-j", "-a", "-G1", file.string()});
  auto parsed = base::json::parse_json_value(run.out);
  std::map<std::string, std::string> tags;
  if (!parsed || !parsed->is_array() || parsed->as_array().empty() || !parsed->as_array()[0].is_object()) return tags;
  for (const auto& member : parsed->as_array()[0].as_object()) {
    const base::json::JsonValue& v = member.value;
    if (v.is_string()) {
      tags[member.name] = v.as_string();
    } else if (v.is_integer()) {
      tags[member.name] = v.is_number() && v.as_double() < 0 ? std::to_string(v.as_negint()) : std::to_string(v.as_uint());
    } else if (v.is_number()) {
      tags[member.name] = std::to_string(v.as_double());
    } else {
      tags[member.name] = "?";
    }
  }
  return tags;
}

}  // namespace still_fixtures
