#pragma once
// The body axes of a 360-degree picture, in which straight down is (0, -1, 0), as a signed
// permutation of a camera's sensor axes. Body component i is sign_i × sensor component axis_i;
// only right-handed combinations (determinant +1) exist, 24 of them.
//
// Text form: three groups of a sign and an axis letter, "+Z+X+Y" meaning body x = sensor z,
// body y = sensor x, body z = sensor y. The identity is "+X+Y+Z".

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace datasource {

struct Vec3 {
  double x = 0, y = 0, z = 0;
  friend bool operator==(const Vec3&, const Vec3&) = default;
};

struct Vec3f {
  float x = 0, y = 0, z = 0;
  friend bool operator==(const Vec3f&, const Vec3f&) = default;
};

struct BodyAxes {
  struct Entry {
    std::uint8_t axis = 0;  // 0 = sensor X, 1 = Y, 2 = Z
    std::int8_t sign = 1;   // +1 or -1
    friend bool operator==(const Entry&, const Entry&) = default;
  };
  std::array<Entry, 3> entries{Entry{0, 1}, Entry{1, 1}, Entry{2, 1}};  // body x, y, z

  // "+Z+X+Y": a sign and an upper-case letter per body axis.
  std::string to_spec() const;
  // Surrounding white space allowed; each group an optional sign ('+' when missing) and a letter
  // X, Y or Z in either case; three different letters, right-handed, nothing after the third.
  static std::optional<BodyAxes> parse(std::string_view text);
  // The sensor vector in body axes, computed in double precision.
  Vec3 apply(Vec3f sensor) const;

  friend bool operator==(const BodyAxes&, const BodyAxes&) = default;
};

inline constexpr std::size_t kBodyAxesCount = 24;

// The right-handed candidates in index order: permutations in lexicographic order, and for each
// the sign triples from +++ to ---, the last sign changing fastest.
std::vector<BodyAxes> all_body_axes();

}  // namespace datasource
