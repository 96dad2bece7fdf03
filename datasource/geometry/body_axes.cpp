/*
 * Parses, prints and applies signed permutations of sensor axes, and lists every right-handed one.
 * parse reads three sign-and-letter groups from trimmed text, then rejects repeated letters and
 * any combination whose determinant is not positive. all_body_axes walks the six permutations in
 * lexicographic order with eight sign patterns each and keeps the same right-handed ones, so its
 * list holds exactly what parse accepts.
 */
#include "datasource/geometry/body_axes.h"

#include <algorithm>

#include "base/unicode_space.h"

namespace datasource {

namespace {

constexpr char kLetters[3] = {'X', 'Y', 'Z'};

// The determinant of the signed permutation matrix: the permutation's parity times the signs.
int determinant(const BodyAxes& axes) {
  const auto& e = axes.entries;
  int inversions = 0;
  for (int i = 0; i < 3; ++i) {
    for (int j = i + 1; j < 3; ++j) {
      if (e[i].axis > e[j].axis) ++inversions;
    }
  }
  // Example "-X-Z-Y": axes 0, 2, 1 give one inversion, so parity -1; the three minus signs
  // multiply to -1; the determinant is +1.
  const int parity = inversions % 2 == 0 ? 1 : -1;
  return parity * e[0].sign * e[1].sign * e[2].sign;
}

std::optional<std::uint8_t> axis_of(char c) {
  switch (c) {
    case 'x': case 'X': return 0;
    case 'y': case 'Y': return 1;
    case 'z': case 'Z': return 2;
    default: return std::nullopt;
  }
}

}  // namespace

std::string BodyAxes::to_spec() const {
  std::string out;
  for (const auto& e : entries) {
    out += e.sign < 0 ? '-' : '+';
    // The modulo keeps the index inside kLetters whatever value axis holds.
    out += kLetters[e.axis % 3];
  }
  return out;
}

std::optional<BodyAxes> BodyAxes::parse(std::string_view text) {
  text = base::trim_unicode_white_space(text);
  BodyAxes axes;
  std::size_t pos = 0;
  for (auto& entry : axes.entries) {
    entry.sign = 1;
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
      entry.sign = text[pos] == '-' ? -1 : 1;
      ++pos;
    }
    // Text that ends before a letter fails here, including empty text and a trailing lone sign
    // such as "+X+Y-".
    if (pos >= text.size()) return std::nullopt;
    const auto axis = axis_of(text[pos++]);
    if (!axis) return std::nullopt;
    entry.axis = *axis;
  }
  // Anything after the third letter, for example "+X+Y+Z+", fails.
  if (pos != text.size()) return std::nullopt;
  const auto& e = axes.entries;
  if (e[0].axis == e[1].axis || e[0].axis == e[2].axis || e[1].axis == e[2].axis) return std::nullopt;
  // Example "-X+Y+Z": no inversions, parity +1, signs multiply to -1, so it is left-handed and
  // rejected.
  if (determinant(axes) <= 0) return std::nullopt;
  return axes;
}

Vec3 BodyAxes::apply(Vec3f sensor) const {
  const double in[3] = {sensor.x, sensor.y, sensor.z};
  // Example "+Z+X+Y" applied to (1, 2, 3) gives (3, 1, 2).
  const auto component = [&](const Entry& e) { return static_cast<double>(e.sign) * in[e.axis % 3]; };
  return {component(entries[0]), component(entries[1]), component(entries[2])};
}

std::vector<BodyAxes> all_body_axes() {
  std::vector<BodyAxes> out;
  std::array<std::uint8_t, 3> permutation{0, 1, 2};
  do {
    for (int signs = 0; signs < 8; ++signs) {
      BodyAxes axes;
      for (int i = 0; i < 3; ++i) {
        // Bit 2 is the first sign, bit 0 the last: the last sign changes fastest.
        const bool negative = (signs >> (2 - i)) & 1;
        axes.entries[i] = {permutation[i], static_cast<std::int8_t>(negative ? -1 : 1)};
      }
      // For each permutation, four of the eight sign triples have the sign product that the parity
      // needs, so 6 × 4 = 24 entries are kept.
      if (determinant(axes) > 0) out.push_back(axes);
    }
  } while (std::next_permutation(permutation.begin(), permutation.end()));
  return out;
}

}  // namespace datasource
