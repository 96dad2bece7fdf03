/*
 * Reads the zone-boundary file into zone names, a flat array of quadtree nodes and a view of the
 * polygon bytes, and checks every node and polygon record up front so that lookups can read with
 * no bounds checks. A node is a 32-bit word: its top two bits give its kind, and its low 30 bits
 * give the index of its first child, a zone index, or a byte offset into the polygons. zone_at
 * walks from node 0, halving the cell at each split, until it reaches a leaf. polygon_zone
 * resolves a polygon leaf with even-odd ray crossings in the leaf's cell units.
 */
#include "datasource/zones/zone_boundaries.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

namespace datasource {
namespace {

constexpr std::uint32_t kVersion = 1;
// The header is the 4-byte magic followed by the version, zone count, node count and polygon byte
// count, each a little-endian 32-bit word.
constexpr std::size_t kHeaderBytes = 20;

// The tree's outer cell; positions beyond it are moved onto its edge.
constexpr double kTop = 89.9999;
constexpr double kBottom = -89.9999;
constexpr double kLeft = -179.9999;
constexpr double kRight = 179.9999;

// Vertex coordinates run from 0 (west or south edge of the leaf's cell) to this (east or north).
constexpr double kCellUnits = 65535.0;

// The children of a split are four consecutive nodes starting at its value, in NE, NW, SW, SE
// order.
enum NodeKind : std::uint32_t { kSplit = 0, kNoZone = 1, kOneZone = 2, kPolygons = 3 };
// A child index, zone index or polygon offset therefore fits in 30 bits.
constexpr std::uint32_t kValueMask = (1u << 30) - 1;

std::uint32_t kind_of(std::uint32_t node) { return node >> 30; }
std::uint32_t value_of(std::uint32_t node) { return node & kValueMask; }

// Little-endian reads; callers have checked the bounds.
std::uint16_t le16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
std::uint32_t le32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

// Checks the polygon record at `offset`: every count and vertex within the leaf bytes,
// every zone index known, every ring at least a triangle.
base::Status check_polygons(ByteView leaves, std::size_t offset, std::size_t zone_count) {
  const auto fail = [&](const char* what) {
    return base::make_error(fmt::format("polygon record at {}: {}", offset, what));
  };
  std::size_t pos = offset;
  // The pos <= size test catches a node offset past the end. Writing the test as a subtraction
  // keeps pos + n from overflowing.
  const auto need = [&](std::size_t n) { return pos <= leaves.size() && leaves.size() - pos >= n; };
  if (!need(2)) return fail("truncated");
  // A record holds a 16-bit zone count. Each zone then has a 16-bit zone index and ring count, and
  // each ring has a 16-bit vertex count followed by that many 4-byte vertices (x, then y).
  const std::size_t zones = le16(leaves.data() + pos);
  pos += 2;
  for (std::size_t z = 0; z < zones; ++z) {
    if (!need(4)) return fail("truncated");
    if (le16(leaves.data() + pos) >= zone_count) return fail("unknown zone");
    const std::size_t rings = le16(leaves.data() + pos + 2);
    pos += 4;
    for (std::size_t r = 0; r < rings; ++r) {
      if (!need(2)) return fail("truncated");
      const std::size_t vertices = le16(leaves.data() + pos);
      pos += 2;
      // crosses_odd starts from the vertex at count − 1, so a ring needs vertices to read; three
      // is the least that encloses an area.
      if (vertices < 3) return fail("ring with fewer than 3 vertices");
      if (!need(vertices * 4)) return fail("truncated");
      pos += vertices * 4;
    }
  }
  return {};
}

// Crossing parity of a horizontal ray from (x, y) towards the east over one ring.
bool crosses_odd(const std::uint8_t* ring, std::size_t vertices, double x, double y) {
  // Each edge from the previous vertex (j) to this one (i) flips the parity when it straddles y
  // and meets the ray east of x. Starting j at the last vertex closes the ring.
  bool inside = false;
  double xj = le16(ring + (vertices - 1) * 4);
  double yj = le16(ring + (vertices - 1) * 4 + 2);
  for (std::size_t i = 0; i < vertices; ++i) {
    const double xi = le16(ring + i * 4);
    const double yi = le16(ring + i * 4 + 2);
    // Straddling means yj ≠ yi, so the division never has a zero divisor. Example: the square
    // (0,0),(10,0),(10,10),(0,10) with the point (5,5); only the edge from (10,0) to (10,10)
    // crosses, at x = 10 > 5, so there is one flip and the point is inside.
    if ((yi > y) != (yj > y) && x < (xj - xi) * (y - yi) / (yj - yi) + xi) inside = !inside;
    xj = xi;
    yj = yi;
  }
  return inside;
}

}  // namespace

base::Result<ZoneBoundaries> ZoneBoundaries::parse(ByteView bytes) {
  if (bytes.size() < kHeaderBytes) return base::make_error("truncated header");
  if (!std::equal(bytes.begin(), bytes.begin() + 4, "TVZB")) return base::make_error("not a zone boundary file");
  const std::uint32_t version = le32(bytes.data() + 4);
  if (version != kVersion) return base::make_error(fmt::format("unsupported version {}", version));
  const std::size_t zone_count = le32(bytes.data() + 8);
  const std::size_t node_count = le32(bytes.data() + 12);
  const std::size_t leaf_bytes = le32(bytes.data() + 16);
  // Polygon records name zones in 16 bits, so more names than that could not be addressed.
  if (zone_count > 0xffff) return base::make_error("too many zones");
  // zone_at always starts at node 0, so the tree needs at least one node.
  if (node_count == 0) return base::make_error("no nodes");

  ZoneBoundaries result;
  std::size_t pos = kHeaderBytes;
  result.zone_names_.reserve(zone_count);
  for (std::size_t i = 0; i < zone_count; ++i) {
    if (pos >= bytes.size()) return base::make_error("truncated zone names");
    // Each name is a length byte (1 to 255) followed by that many bytes.
    const std::size_t length = bytes[pos++];
    if (length == 0) return base::make_error("empty zone name");
    if (bytes.size() - pos < length) return base::make_error("truncated zone names");
    result.zone_names_.emplace_back(reinterpret_cast<const char*>(bytes.data() + pos), length);
    pos += length;
  }
  // Dividing the remaining bytes, rather than multiplying node_count by 4, keeps a huge count from
  // the header from overflowing.
  if ((bytes.size() - pos) / 4 < node_count) return base::make_error("truncated nodes");
  result.nodes_.resize(node_count);
  for (std::size_t i = 0; i < node_count; ++i) result.nodes_[i] = le32(bytes.data() + pos + i * 4);
  pos += node_count * 4;
  if (bytes.size() - pos < leaf_bytes) return base::make_error("truncated polygons");
  // The polygon section must fill the rest of the file exactly.
  if (bytes.size() - pos > leaf_bytes) return base::make_error("unexpected bytes after the polygons");
  // leaves_ views the caller's bytes, which is why those bytes must outlive the result.
  result.leaves_ = bytes.subspan(pos, leaf_bytes);

  for (std::size_t i = 0; i < node_count; ++i) {
    const std::uint32_t value = value_of(result.nodes_[i]);
    switch (kind_of(result.nodes_[i])) {
      case kSplit:
        // Children after their parent keep every walk finite.
        if (node_count < 4 || value <= i || value > node_count - 4) {
          return base::make_error(fmt::format("node {} points outside the tree", i));
        }
        break;
      case kOneZone:
        if (value >= zone_count) return base::make_error(fmt::format("node {} names an unknown zone", i));
        break;
      case kPolygons:
        // Only offsets that a polygon node names are checked; these are the only offsets
        // polygon_zone is ever given.
        if (auto status = check_polygons(result.leaves_, value, zone_count); !status) {
          return std::move(status).take_error();
        }
        break;
      default:
        break;
    }
  }
  return result;
}

std::optional<std::string_view> ZoneBoundaries::zone_at(double latitude, double longitude) const {
  // The negated <= form also rejects NaN, because every comparison with NaN is false.
  if (!(std::abs(latitude) <= 90.0) || !(std::abs(longitude) <= 180.0)) return std::nullopt;
  // Clamping maps ±90 and ±180 onto the outer cell's edge. For example, longitude 180 becomes
  // kRight, which gives x = kCellUnits in its leaf.
  const double lat = std::clamp(latitude, kBottom, kTop);
  const double lon = std::clamp(longitude, kLeft, kRight);
  double top = kTop, bottom = kBottom, left = kLeft, right = kRight;
  std::size_t index = 0;
  for (;;) {
    const std::uint32_t node = nodes_[index];
    switch (kind_of(node)) {
      case kSplit: {
        const double mid_lat = (top + bottom) / 2;
        const double mid_lon = (left + right) / 2;
        std::size_t quadrant;
        // A position exactly on a midline goes north or east.
        if (lat >= mid_lat) {
          bottom = mid_lat;
          if (lon >= mid_lon) {
            quadrant = 0;
            left = mid_lon;
          } else {
            quadrant = 1;
            right = mid_lon;
          }
        } else {
          top = mid_lat;
          if (lon < mid_lon) {
            quadrant = 2;
            right = mid_lon;
          } else {
            quadrant = 3;
            left = mid_lon;
          }
        }
        index = value_of(node) + quadrant;
        break;
      }
      case kNoZone:
        return std::nullopt;
      case kOneZone:
        return zone_names_[value_of(node)];
      default:
        // Scales the position into the leaf cell's units; a longitude halfway across the cell
        // gives x = 32767.5.
        return polygon_zone(value_of(node), (lon - left) / (right - left) * kCellUnits,
                            (lat - bottom) / (top - bottom) * kCellUnits);
    }
  }
}

// Zones are tried in record order, and the first whose rings contain the point wins. Parity is
// flipped across a zone's rings, so a ring inside another acts as a hole. There are no bounds
// checks here, because parse checked this record.
std::optional<std::string_view> ZoneBoundaries::polygon_zone(std::uint32_t offset, double x, double y) const {
  const std::uint8_t* p = leaves_.data() + offset;
  const std::size_t zones = le16(p);
  p += 2;
  for (std::size_t z = 0; z < zones; ++z) {
    const std::size_t zone = le16(p);
    const std::size_t rings = le16(p + 2);
    p += 4;
    bool inside = false;
    for (std::size_t r = 0; r < rings; ++r) {
      const std::size_t vertices = le16(p);
      p += 2;
      if (crosses_odd(p, vertices, x, y)) inside = !inside;
      p += vertices * 4;
    }
    if (inside) return zone_names_[zone];
  }
  return std::nullopt;
}

std::size_t ZoneBoundaries::heap_bytes() const {
  std::size_t bytes = nodes_.capacity() * sizeof(std::uint32_t) + zone_names_.capacity() * sizeof(std::string);
  for (const auto& name : zone_names_) {
    // A name whose capacity is no larger than an empty string's is counted as holding no heap
    // buffer. The +1 counts the terminator.
    if (name.capacity() > std::string().capacity()) bytes += name.capacity() + 1;
  }
  return bytes;
}

}  // namespace datasource
