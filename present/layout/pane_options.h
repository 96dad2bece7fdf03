#pragma once
// The one-byte settings of a pane and their words. Menus and stored forms map these values by
// their words, never by their numbers: the numbers are only the variants' order.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace present {

enum class SplitDir : std::uint8_t { H, V };  // H: `a` left of `b`; V: `a` above `b`
enum class PaneFit : std::uint8_t { Fit, Fill };
enum class MapFollow : std::uint8_t { BoatsAndCourse, Boats };
enum class MapRange : std::uint8_t { Leg, Tail };
enum class MapColorMode : std::uint8_t { PortStbd, Lifts };
enum class MapMode : std::uint8_t { Tails, Tactical, Perf, Wind };
enum class MapBearing : std::uint8_t { CourseUp, StartLineUp, AvgTwdUp, TwdAtGunUp, NorthUp };
enum class PerformanceMetric : std::uint8_t {
  VmgPercOfTarget,
  BoatSpeedPercOfTarget,
  BoatSpeedPercOfPolar,
  BoatSpeed,
  Sog,
  Vmg,
  Vmc,
};
// The horizon a 360-degree pane chose: none yet (the camera's default applies), levelled from
// the recorded gravity, or the camera's own.
enum class HorizonMode : std::uint8_t { Unset, Gravity, Camera };
enum class PaneKind : std::uint8_t { Media, Map, Chart, Number, Comments, Empty };

// The words of each enumeration, in variant order.
template <class E>
struct EnumWords;

template <>
struct EnumWords<SplitDir> {
  static constexpr std::array<std::string_view, 2> words{"h", "v"};
};
template <>
struct EnumWords<PaneFit> {
  static constexpr std::array<std::string_view, 2> words{"fit", "fill"};
};
template <>
struct EnumWords<MapFollow> {
  static constexpr std::array<std::string_view, 2> words{"BoatsAndCourse", "Boats"};
};
template <>
struct EnumWords<MapRange> {
  static constexpr std::array<std::string_view, 2> words{"Leg", "Tail"};
};
template <>
struct EnumWords<MapColorMode> {
  static constexpr std::array<std::string_view, 2> words{"PortStbd", "Lifts"};
};
template <>
struct EnumWords<MapMode> {
  static constexpr std::array<std::string_view, 4> words{"Tails", "Tactical", "Perf", "Wind"};
};
template <>
struct EnumWords<MapBearing> {
  static constexpr std::array<std::string_view, 5> words{"CourseUp", "StartLineUp", "AvgTwdUp",
                                                         "TwdAtGunUp", "NorthUp"};
};
template <>
struct EnumWords<PerformanceMetric> {
  static constexpr std::array<std::string_view, 7> words{
      "VmgPercOfTarget", "BoatSpeedPercOfTarget", "BoatSpeedPercOfPolar", "BoatSpeed", "Sog", "Vmg", "Vmc"};
};
template <>
struct EnumWords<HorizonMode> {
  static constexpr std::array<std::string_view, 3> words{"unset", "gravity", "camera"};
};
template <>
struct EnumWords<PaneKind> {
  static constexpr std::array<std::string_view, 6> words{"media", "map", "chart", "number", "comments", "empty"};
};

template <class E>
constexpr std::string_view word(E value) {
  return EnumWords<E>::words[static_cast<std::size_t>(value)];
}

// The value whose word is exactly `text` (case, blanks and all), or none.
template <class E>
constexpr std::optional<E> from_word(std::string_view text) {
  const auto& words = EnumWords<E>::words;
  for (std::size_t i = 0; i < words.size(); ++i) {
    if (words[i] == text) return static_cast<E>(i);
  }
  return std::nullopt;
}

}  // namespace present
