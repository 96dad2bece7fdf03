/*
 * Tests the built-in time-zone boundary data and the file format it is read from. The first part
 * looks up the zone of named places through `time_zone_at_position` and checks the GPMF candidate
 * that uses it. The second part builds small boundary files byte by byte and runs them through
 * `ZoneBoundaries::parse`. These files have a header, length-prefixed zone names, 32-bit tree
 * nodes and polygon records. The tests check lookups in every kind of leaf, rejection of every
 * truncation, and the exact error text for each kind of damage.
 */
#include "datasource/zones/zone_boundaries.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "datasource/timestamps/gpmf_times.h"
#include "datasource/zones/embedded_zone_boundaries.h"
#include "datasource/zones/position_zone.h"

namespace datasource {
namespace {
namespace zone_boundaries_test {

// Returns the parsed embedded data; when parsing fails, the test is marked failed with the
// parser's error text.
const ZoneBoundaries& builtin() {
  const auto& boundaries = builtin_zone_boundaries();
  EXPECT_TRUE(boundaries) << boundaries.error();
  return *boundaries;
}

struct Place {
  const char* name;
  double latitude;
  double longitude;
  const char* zone;  // nullptr: no zone
};

// Looks each place up through `time_zone_at_position` and names the place in any failure message,
// so one bad entry doesn't hide the others.
void expect_zones(const std::vector<Place>& places) {
  for (const auto& p : places) {
    const auto zone = time_zone_at_position(p.latitude, p.longitude);
    if (p.zone) {
      EXPECT_EQ(zone, std::optional<std::string>(p.zone)) << p.name;
    } else {
      EXPECT_EQ(zone, std::nullopt) << p.name;
    }
  }
}

TEST(ZoneBoundaries, BuiltInDataReads) {
  const auto& b = builtin();
  // More than 300 names shows the full embedded table was read, not a stub.
  EXPECT_GT(b.zone_names().size(), 300u);
  // The parsed form must stay below one mebibyte (1 << 20 bytes) of heap.
  EXPECT_LT(b.heap_bytes(), 1u << 20);
}

TEST(ZoneBoundaries, Cities) {
  expect_zones({
      {"Paris", 48.8566, 2.3522, "Europe/Paris"},
      {"New York", 40.7128, -74.0060, "America/New_York"},
      {"Sydney", -33.8688, 151.2093, "Australia/Sydney"},
      {"Tokyo", 35.6762, 139.6503, "Asia/Tokyo"},
      {"Auckland", -36.8485, 174.7633, "Pacific/Auckland"},
      {"Cowes", 50.7628, -1.2975, "Europe/London"},
      {"San Francisco", 37.7749, -122.4194, "America/Los_Angeles"},
      {"Rio de Janeiro", -22.9068, -43.1729, "America/Sao_Paulo"},
      {"Cape Town", -33.9249, 18.4241, "Africa/Johannesburg"},
      {"Honolulu", 21.3069, -157.8583, "Pacific/Honolulu"},
      {"Kolkata", 22.5726, 88.3639, "Asia/Kolkata"},
      {"Valencia", 39.4699, -0.3763, "Europe/Madrid"},
      {"Hobart", -42.88, 147.33, "Australia/Hobart"},
      {"Kiel", 54.3233, 10.1228, "Europe/Berlin"},
      {"Lake Geneva, French shore half", 46.45, 6.55, "Europe/Paris"},
  });
}

TEST(ZoneBoundaries, BothSidesOfBorders) {
  expect_zones({
      {"Perpignan", 42.6987, 2.8956, "Europe/Paris"},
      {"Figueres", 42.2672, 2.9606, "Europe/Madrid"},
      {"Strasbourg", 48.5734, 7.7521, "Europe/Paris"},
      {"Kehl", 48.5726, 7.8150, "Europe/Berlin"},
      {"Detroit", 42.3314, -83.0458, "America/Detroit"},
      {"Windsor", 42.3000, -83.0100, "America/Toronto"},
      {"El Paso", 31.7619, -106.4850, "America/Denver"},
  });
}

// Beyond territorial waters the data has no zone; the GPS candidate then uses UTC.
TEST(ZoneBoundaries, OpenSeaHasNoZone) {
  expect_zones({
      {"mid Atlantic", 30, -40, nullptr},
      {"mid Pacific", 0, -140, nullptr},
      {"mid Channel", 50.2, -1.0, nullptr},
      {"Baltic", 56.5, 19.0, nullptr},
  });
}

// The data is not symmetric at the poles: latitude 90 finds no zone on any meridian, while
// latitude -90 lies inside Antarctica/McMurdo.
TEST(ZoneBoundaries, Poles) {
  expect_zones({
      {"North Pole", 90, 0, nullptr},
      {"North Pole, other meridian", 90, -180, nullptr},
      {"South Pole", -90, 0, "Antarctica/McMurdo"},
      {"near the South Pole", -89.99, 120, "Antarctica/McMurdo"},
  });
}

TEST(ZoneBoundaries, InvalidCoordinatesHaveNoZone) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  // Each pair is just outside the range or not finite. It must give no zone both from the public
  // lookup and from `zone_at` on the parsed data.
  for (auto [lat, lon] : std::vector<std::pair<double, double>>{
           {90.0001, 0}, {-91, 2.35}, {48.85, 180.0001}, {48.85, -181}, {nan, 2.35}, {48.85, nan}, {inf, 0}, {0, -inf}}) {
    EXPECT_EQ(time_zone_at_position(lat, lon), std::nullopt) << lat << " " << lon;
    EXPECT_EQ(builtin().zone_at(lat, lon), std::nullopt) << lat << " " << lon;
  }
  // The edges themselves are positions.
  EXPECT_EQ(time_zone_at_position(-90, 180), std::optional<std::string>("Antarctica/McMurdo"));
}

TEST(ZoneBoundaries, GpsCandidateTakesTheZoneOfItsPosition) {
  // The first field, 2.0, is taken off the fix time, so the expected seconds are 28, not 30. The
  // expected month 6 for a July date shows that the components count months from zero.
  const GpsTimes paris{2.0, 1689416130.0, 48.8566, 2.3522};  // 2023-07-15 10:15:30 UTC at the fix
  const auto local = gpmf_candidate(paris, time_zone_at_position);
  ASSERT_TRUE(local);
  EXPECT_EQ(local->time_zone, "Europe/Paris");
  // Paris in July is two hours ahead of UTC, so 10:15:28 UTC becomes 12:15:28 local.
  EXPECT_EQ(local->time_components, (base::TimeComponents{2023, 6, 15, 12, 15, 28, 0}));
  // Mid-Atlantic has no zone, and latitude 95 is out of range. Both make the candidate fall back
  // to UTC with the unshifted clock time.
  for (auto [lat, lon] : std::vector<std::pair<double, double>>{{30, -40}, {95, 2}}) {
    const auto utc = gpmf_candidate(GpsTimes{2.0, 1689416130.0, lat, lon}, time_zone_at_position);
    ASSERT_TRUE(utc);
    EXPECT_EQ(utc->time_zone, "UTC");
    EXPECT_EQ(utc->time_components, (base::TimeComponents{2023, 6, 15, 10, 15, 28, 0}));
  }
}

// ---- the file format, on small files made here ----------------------------------------------

void le16(Bytes& out, std::uint32_t v) {
  // Only the low 16 bits of `v` are written, low byte first; higher bits are dropped silently.
  out.push_back(static_cast<std::uint8_t>(v));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}
void le32(Bytes& out, std::uint32_t v) {
  le16(out, v & 0xffff);
  le16(out, v >> 16);
}

// Node words carry a tag in their top two bits. Tag 0 is a split whose value is the index of its
// first child. Tag 1 is no zone, tag 2 holds a zone index, and tag 3 holds a byte offset into the
// polygon records.
std::uint32_t split(std::uint32_t first_child) { return first_child; }
std::uint32_t no_zone() { return 1u << 30; }
std::uint32_t one_zone(std::uint32_t zone) { return (2u << 30) | zone; }
std::uint32_t polygons(std::uint32_t offset) { return (3u << 30) | offset; }

using Ring = std::vector<std::pair<std::uint16_t, std::uint16_t>>;
struct LeafZone {
  std::uint32_t zone;
  std::vector<Ring> rings;
};

// Record layout, all 16-bit little-endian: zone count, then for each zone its index and ring
// count, then for each ring its vertex count and x,y pairs.
Bytes leaf_record(const std::vector<LeafZone>& zones) {
  Bytes out;
  le16(out, static_cast<std::uint32_t>(zones.size()));
  for (const auto& z : zones) {
    le16(out, z.zone);
    le16(out, static_cast<std::uint32_t>(z.rings.size()));
    for (const auto& ring : z.rings) {
      le16(out, static_cast<std::uint32_t>(ring.size()));
      for (auto [x, y] : ring) {
        le16(out, x);
        le16(out, y);
      }
    }
  }
  return out;
}

// Header is the four magic bytes plus four 32-bit words: version, name count, node count and
// polygon byte count, 20 bytes in all. Names, nodes and polygon bytes follow in that order.
Bytes boundary_file(const std::vector<std::string>& zones, const std::vector<std::uint32_t>& nodes,
                    const Bytes& leaves, std::uint32_t version = 1) {
  Bytes out{'T', 'V', 'Z', 'B'};
  le32(out, version);
  le32(out, static_cast<std::uint32_t>(zones.size()));
  le32(out, static_cast<std::uint32_t>(nodes.size()));
  le32(out, static_cast<std::uint32_t>(leaves.size()));
  for (const auto& z : zones) {
    // Each name carries a one-byte length, so only the low 8 bits of a longer name's size are
    // kept.
    out.push_back(static_cast<std::uint8_t>(z.size()));
    out.insert(out.end(), z.begin(), z.end());
  }
  for (auto n : nodes) le32(out, n);
  out.insert(out.end(), leaves.begin(), leaves.end());
  return out;
}

// Four corners in order around the square, giving the closed ring from `lo` to `hi` on both axes.
Ring square(std::uint16_t lo, std::uint16_t hi) { return {{lo, lo}, {hi, lo}, {hi, hi}, {lo, hi}}; }

// NE quadrant: a square of Asia/Tokyo with a square hole in the middle; NW: Europe/Paris;
// SW: open sea; SE: a zone no time-zone database knows.
const std::vector<std::string> kZones{"Asia/Tokyo", "Europe/Paris", "Mars/Olympus_Mons"};
// The root splits into nodes 1 to 4, which the lookups below show to be NE, NW, SW and SE. NE
// points at polygon offset 0, where zone 0 has two rings. The inner ring's corners lie inside the
// outer's, so it cuts the hole.
Bytes small_file() {
  return boundary_file(kZones, {split(1), polygons(0), one_zone(1), no_zone(), one_zone(2)},
                       leaf_record({{0, {square(16384, 49151), square(24576, 40959)}}}));
}

TEST(ZoneBoundaryFile, LooksUpEveryKindOfLeaf) {
  const Bytes file = small_file();
  auto parsed = ZoneBoundaries::parse(file);
  ASSERT_TRUE(parsed) << parsed.error();
  const auto at = [&](double lat, double lon) { return parsed->zone_at(lat, lon); };
  // These expectations fix which coordinates fall in the outer ring and which in the inner one.
  EXPECT_EQ(at(27, 90), std::optional<std::string_view>("Asia/Tokyo"));  // in the square
  EXPECT_EQ(at(45, 90), std::nullopt);                                    // in its hole
  EXPECT_EQ(at(10, 10), std::nullopt);                                    // beside it
  EXPECT_EQ(at(10, -10), std::optional<std::string_view>("Europe/Paris"));
  EXPECT_EQ(at(-10, -10), std::nullopt);
  EXPECT_EQ(at(-10, 10), std::optional<std::string_view>("Mars/Olympus_Mons"));
  // Zero latitude and longitude go to the north-east cell; NE is a polygon leaf there, and the
  // point lies outside its square.
  EXPECT_EQ(at(0, 0), std::nullopt);  // the middle belongs to the north-east cell
  EXPECT_EQ(at(0, -0.001), std::optional<std::string_view>("Europe/Paris"));
  // A zone the time-zone database does not know is no zone.
  EXPECT_EQ(known_zone_at(*parsed, -10, 10), std::nullopt);
  EXPECT_EQ(known_zone_at(*parsed, 27, 90), std::optional<std::string>("Asia/Tokyo"));
}

TEST(ZoneBoundaryFile, EveryTruncationIsAnError) {
  const Bytes file = small_file();
  // Every proper prefix of the small file, including the empty one, must be rejected.
  for (std::size_t n = 0; n < file.size(); ++n) {
    EXPECT_FALSE(ZoneBoundaries::parse(ByteView(file).first(n))) << n;
  }
  const ByteView builtin_bytes = embedded_zone_boundaries();
  // 19 bytes is one short of the 20-byte header; the other lengths cut the embedded data at its
  // start, middle and last byte.
  for (std::size_t n : {std::size_t{0}, std::size_t{19}, std::size_t{100}, builtin_bytes.size() / 2, builtin_bytes.size() - 1}) {
    EXPECT_FALSE(ZoneBoundaries::parse(builtin_bytes.first(n))) << n;
  }
}

TEST(ZoneBoundaryFile, DamageIsNamed) {
  const Bytes leaf = leaf_record({{0, {square(1, 2)}}});
  Bytes bad_magic = small_file();
  bad_magic[0] = 'X';
  const Bytes whole = small_file();
  // With kZones the header is 20 bytes and the names 11 + 13 + 18 = 42 bytes, ending at 62. The
  // five nodes end at 82. So 30 stops inside the first name, and 70 stops inside the nodes.
  const auto prefix = [&](std::size_t n) { return Bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(n)); };
  Bytes trailing = small_file();
  trailing.push_back(0);
  struct Case {
    const char* what;
    Bytes file;
    std::string error;
  };
  // `split(0)` makes node 0 its own child. `split(2)` with five nodes would need nodes 2 to 5, one
  // past the end. Both give the same error. An offset equal to the record size points just past
  // the last polygon byte.
  const std::vector<Case> cases{
      {"empty", {}, "truncated header"},
      {"magic", bad_magic, "not a zone boundary file"},
      {"version", boundary_file(kZones, {no_zone()}, {}, 2), "unsupported version 2"},
      {"names", prefix(30), "truncated zone names"},
      {"nodes", prefix(70), "truncated nodes"},
      {"polygons", prefix(whole.size() - 1), "truncated polygons"},
      {"trailing", trailing, "unexpected bytes after the polygons"},
      {"no nodes", boundary_file(kZones, {}, {}), "no nodes"},
      {"empty name", boundary_file({""}, {no_zone()}, {}), "empty zone name"},
      {"loop", boundary_file(kZones, {split(0), no_zone(), no_zone(), no_zone(), no_zone()}, {}),
       "node 0 points outside the tree"},
      {"past the end", boundary_file(kZones, {split(2), no_zone(), no_zone(), no_zone(), no_zone()}, {}),
       "node 0 points outside the tree"},
      {"zone", boundary_file(kZones, {one_zone(3)}, {}), "node 0 names an unknown zone"},
      {"leaf zone", boundary_file(kZones, {polygons(0)}, leaf_record({{7, {square(1, 2)}}})),
       "polygon record at 0: unknown zone"},
      {"ring", boundary_file(kZones, {polygons(0)}, leaf_record({{0, {Ring{{1, 1}, {2, 2}}}}})),
       "polygon record at 0: ring with fewer than 3 vertices"},
      {"leaf offset", boundary_file(kZones, {polygons(static_cast<std::uint32_t>(leaf.size()))}, leaf),
       "polygon record at " + std::to_string(leaf.size()) + ": truncated"},
  };
  for (const auto& c : cases) {
    auto parsed = ZoneBoundaries::parse(c.file);
    ASSERT_FALSE(parsed) << c.what;
    EXPECT_EQ(parsed.error(), c.error) << c.what;
  }
}

}  // namespace zone_boundaries_test
}  // namespace
}  // namespace datasource
