/*
 * ArchiveBuilder streams members through a ZipWriter into a MemorySink, and build() finishes the
 * zip once and parses the bytes back into the ZipArchive the readers take. add_segment lays out a
 * segment's metadata, index and one .dat per channel with the datasource encoders. Failed writes
 * and parses count as EXPECT failures, so the test carries on with whatever was built.
 */
#pragma once
// Builds small .tvd3-style archives in memory: arbitrary members and whole data segments.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "datasource/segments/segment_format.h"
#include "datasource/tests/zip_test_support.h"
#include "datasource/zip/zip_reader.h"
#include "datasource/zip/zip_writer.h"

namespace test_support {
using ziptest::Bytes;
using ziptest::bytes_of;
using ziptest::MemorySink;

// f64 picks the float64 encoding and the metadata's dtype; otherwise values are narrowed to float
// when written.
struct TestChannel {
  std::string name;
  bool f64 = false;
  std::vector<double> values;
};

class ArchiveBuilder {
 public:
  ArchiveBuilder() : zip_(sink_, 1.7e9) {}

  ArchiveBuilder& add(const std::string& name, const std::vector<uint8_t>& bytes) {
    EXPECT_TRUE(zip_.add_file(name, bytes).ok());
    return *this;
  }
  ArchiveBuilder& add_text(const std::string& name, const std::string& text) { return add(name, bytes_of(text)); }

  // A segment as the writer makes it (index in the given unit, channels by their width).
  ArchiveBuilder& add_segment(const std::string& prefix, uint32_t version, const std::vector<double>& index,
                              const std::vector<TestChannel>& channels) {
    // Name and width pairs tell segment_metadata_text which channels to mark float64.
    std::vector<std::pair<std::string, bool>> names;
    for (const auto& c : channels) names.emplace_back(c.name, c.f64);
    add_text(prefix + "_metadata.json", datasource::segment_metadata_text(version, index.size(), names));
    add(prefix + "_index.dat", datasource::encode_dat_f64(version, index));
    for (const auto& c : channels) {
      if (c.f64) {
        add(prefix + c.name + ".dat", datasource::encode_dat_f64(version, c.values));
      } else {
        std::vector<float> f(c.values.begin(), c.values.end());
        add(prefix + c.name + ".dat", datasource::encode_dat_f32(version, f));
      }
    }
    return *this;
  }

  datasource::ZipArchive build() {
    auto archive = datasource::parse_zip_archive(bytes());
    EXPECT_TRUE(archive.ok()) << archive.error();
    return std::move(*archive);
  }
  // The finished archive's bytes.
  const Bytes& bytes() {
    // finish runs only once, so bytes() and build() can be called again and return the same data.
    if (!finished_) {
      EXPECT_TRUE(zip_.finish().ok());
    }
    finished_ = true;
    return sink_.data;
  }

 private:
  MemorySink sink_;
  datasource::ZipWriter zip_;
  bool finished_ = false;
};

inline std::vector<double> values_of(const datasource::Column& c) {
  std::vector<double> out;
  for (double v : c.slice()) out.push_back(v);
  return out;
}

// Equality that treats NaN as equal to NaN.
inline bool same_values(const std::vector<double>& a, const std::vector<double>& b) {
  if (a.size() != b.size()) return false;
  for (size_t k = 0; k < a.size(); ++k) {
    // NaN on both sides counts as equal; any other mismatch, or a size difference, fails.
    if (!(a[k] == b[k] || (std::isnan(a[k]) && std::isnan(b[k])))) return false;
  }
  return true;
}

}  // namespace test_support
