#pragma once
// Reading records from JSON, by one set of rules along two routes: straight from the text
// (`read_text`) or from a parsed tree (`from_json_value`, `from_json_object`,
// `from_json_array`).
//
// A record declares its members in declaration order inside the struct:
//
//   struct Coordinate {
//     double lat = 0;
//     double lon = 0;
//     static constexpr std::string_view json_name = "Coordinate";
//     static auto json_members() {
//       using namespace base::json;
//       return std::make_tuple(required("lat", &Coordinate::lat), required("lon", &Coordinate::lon));
//     }
//     TAVIO_JSON_RECORD(Coordinate)
//   };
//
// Member rules: `required`; `optional` (the member is a std::optional: absent or null gives no
// value); `with_default` (absent gives V, null is read by the value type); `default_also_null`
// (absent gives V, null gives the empty value); `required_null_empty` (absent fails, null gives
// the empty value).
//
// Value types come from the member's C++ type: std::string (text), SharedText (text sharing the
// tree's buffer on the tree route), double (number), bool,
// uint32_t / uint64_t / int64_t / int32_t (integers), std::vector<T> (list), std::optional<T>
// as a list element (T or null), std::map<std::string, T> and JsonMap<T> (map), JsonValue (any
// JSON, kept as is), and nested records. Other types specialise `JsonReader<T>` with
// `template <class Src> static T read(Src&)`.
//
// Both routes take an optional RecordBudget: lists and maps charge it as they grow (`charge` on
// the source), so that many tiny values are refused before their records exhaust memory.

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "base/json/failure.h"
#include "base/json/parse.h"
#include "base/json/record_budget.h"
#include "base/json/text_source.h"
#include "base/json/tree_source.h"
#include "base/json/value.h"
#include "base/result.h"
#include "base/shared_text.h"

namespace base::json {

// A map from text to T in the order of the text; a repeated name keeps its first place and
// takes its last value.
template <class T>
using JsonMap = std::vector<std::pair<std::string, T>>;

template <class T>
struct JsonReader;

template <class R>
concept JsonRecord = requires {
  R::json_name;
  R::json_members();
};

// ---- member rules -------------------------------------------------------------------------

enum class AbsentRule : uint8_t { Required, None, Default };

template <class R, class T>
struct MemberSpec {
  std::string_view name;
  T R::*field;
  AbsentRule absent;
  bool null_gives_empty;
  T default_value;
};

template <class R, class T>
MemberSpec<R, T> required(std::string_view name, T R::*field) {
  return {name, field, AbsentRule::Required, false, T{}};
}

template <class R, class T>
MemberSpec<R, std::optional<T>> optional(std::string_view name, std::optional<T> R::*field) {
  return {name, field, AbsentRule::None, false, std::nullopt};
}

template <class R, class T, class V = T>
MemberSpec<R, T> with_default(std::string_view name, T R::*field, V value = T{}) {
  return {name, field, AbsentRule::Default, false, T(std::move(value))};
}

template <class R, class T, class V = T>
MemberSpec<R, T> default_also_null(std::string_view name, T R::*field, V value = T{}) {
  return {name, field, AbsentRule::Default, true, T(std::move(value))};
}

template <class R, class T>
MemberSpec<R, T> required_null_empty(std::string_view name, T R::*field) {
  return {name, field, AbsentRule::Required, true, T{}};
}

// ---- value readers ------------------------------------------------------------------------

template <class T>
struct IntegerName;
template <> struct IntegerName<uint8_t> { static constexpr std::string_view value = "u8"; };
template <> struct IntegerName<uint16_t> { static constexpr std::string_view value = "u16"; };
template <> struct IntegerName<uint32_t> { static constexpr std::string_view value = "u32"; };
template <> struct IntegerName<uint64_t> { static constexpr std::string_view value = "u64"; };
template <> struct IntegerName<int32_t> { static constexpr std::string_view value = "i32"; };
template <> struct IntegerName<int64_t> { static constexpr std::string_view value = "i64"; };

// An integer member accepts only numbers written without fraction or exponent, within range.
template <class I>
I integer_from(const ParsedNumber& n) {
  constexpr std::string_view expect = IntegerName<I>::value;
  if (n.kind == JsonKind::Float) fail_invalid_type(n.describe(), expect);
  if (n.kind == JsonKind::UInt) {
    if (n.u > static_cast<uint64_t>(std::numeric_limits<I>::max())) fail_invalid_value(n.describe(), expect);
    return static_cast<I>(n.u);
  }
  if constexpr (std::is_unsigned_v<I>) {
    fail_invalid_value(n.describe(), expect);
  } else {
    if (n.i < static_cast<int64_t>(std::numeric_limits<I>::min())) fail_invalid_value(n.describe(), expect);
    return static_cast<I>(n.i);
  }
}

inline double number_from(const ParsedNumber& n) {
  switch (n.kind) {
    case JsonKind::UInt: return static_cast<double>(n.u);
    case JsonKind::NegInt: return static_cast<double>(n.i);
    default: return n.d;
  }
}

template <>
struct JsonReader<std::string> {
  template <class Src>
  static std::string read(Src& s) { return s.read_string(); }
};

// A text held by a tree shares the tree's buffer; a text read straight from the text is moved in.
template <>
struct JsonReader<SharedText> {
  template <class Src>
  static SharedText read(Src& s) {
    if constexpr (requires { s.read_shared_text(); }) {
      return s.read_shared_text();
    } else {
      return SharedText(s.read_string());
    }
  }
};

template <>
struct JsonReader<double> {
  template <class Src>
  static double read(Src& s) { return number_from(s.read_number(kExpectF64)); }
};

template <>
struct JsonReader<bool> {
  template <class Src>
  static bool read(Src& s) { return s.read_bool(); }
};

template <class I>
  requires(std::is_integral_v<I> && !std::is_same_v<I, bool>)
struct JsonReader<I> {
  template <class Src>
  static I read(Src& s) {
    return s.positioned([&] { return integer_from<I>(s.read_number(IntegerName<I>::value)); });
  }
};

template <>
struct JsonReader<JsonValue> {
  template <class Src>
  static JsonValue read(Src& s) { return s.read_any(); }
};

template <class T>
struct JsonReader<std::optional<T>> {
  template <class Src>
  static std::optional<T> read(Src& s) {
    if (s.consume_null()) return std::nullopt;
    return JsonReader<T>::read(s);
  }
};

// Before a list grows: charges the room its next allocation adds (it doubles).
template <class Src, class V>
void charge_growth(Src& s, const V& list) {
  if (list.size() == list.capacity()) s.charge(sizeof(typename V::value_type) * std::max<size_t>(list.size(), 1));
}

template <class T>
struct JsonReader<std::vector<T>> {
  template <class Src>
  static std::vector<T> read(Src& s) {
    std::vector<T> out;
    s.read_seq(kExpectSequence, [&](Src& e) {
      charge_growth(e, out);
      out.push_back(JsonReader<T>::read(e));
    });
    return out;
  }
};

template <class T>
struct JsonReader<std::map<std::string, T>> {
  template <class Src>
  static std::map<std::string, T> read(Src& s) {
    std::map<std::string, T> out;
    s.read_map([&](std::string key, Src& v) {
      // A node: the entry and the tree's links.
      v.charge(sizeof(typename std::map<std::string, T>::value_type) + 32);
      out.insert_or_assign(std::move(key), JsonReader<T>::read(v));
    });
    return out;
  }
};

template <class T>
struct JsonReader<std::vector<std::pair<std::string, T>>> {
  template <class Src>
  static JsonMap<T> read(Src& s) {
    JsonMap<T> out;
    s.read_map([&](std::string key, Src& v) {
      T value = JsonReader<T>::read(v);
      for (auto& entry : out) {
        if (entry.first == key) {
          entry.second = std::move(value);
          return;
        }
      }
      charge_growth(v, out);
      out.emplace_back(std::move(key), std::move(value));
    });
    return out;
  }
};

// ---- records ------------------------------------------------------------------------------

template <class Tuple, class F, size_t... I>
void for_each_member(const Tuple& t, F&& f, std::index_sequence<I...>) {
  (f(std::get<I>(t), I), ...);
}

template <class R, class T, class Src>
void read_member_value(const MemberSpec<R, T>& m, Src& s, R& out) {
  if (m.null_gives_empty && s.consume_null()) {
    out.*(m.field) = T{};
    return;
  }
  out.*(m.field) = JsonReader<T>::read(s);
}

template <class R>
std::string record_expectation() {
  return "struct " + std::string(R::json_name);
}

template <class R>
auto record_members() {
  return R::json_members();
}

// The object form: members in the order they stand, undeclared ones skipped, then the absent
// ones settled in declaration order.
template <class R, class Map>
R read_object_form(Map& map) {
  R out{};
  const auto members = record_members<R>();
  constexpr size_t N = std::tuple_size_v<std::remove_const_t<decltype(members)>>;
  auto indices = std::make_index_sequence<N>{};
  std::array<bool, N> seen{};
  std::string_view key;
  while (map.next_key(key)) {
    bool matched = false;
    for_each_member(
        members,
        [&](const auto& m, size_t i) {
          if (matched || m.name != key) return;
          matched = true;
          if (seen[i]) fail_duplicate_field(m.name);
          seen[i] = true;
          map.read_value([&](auto& s) { read_member_value(m, s, out); });
        },
        indices);
    if (!matched) map.skip_value();
  }
  for_each_member(
      members,
      [&](const auto& m, size_t i) {
        if (seen[i]) return;
        if (m.absent == AbsentRule::Required) fail_missing_field(m.name);
        out.*(m.field) = m.default_value;
      },
      indices);
  return out;
}

// The array form: one element per member in declaration order; members past the end of the
// array take their default, the first one without a default fails with its position.
template <class R, class Seq>
R read_array_form(Seq& seq) {
  R out{};
  const auto members = record_members<R>();
  constexpr size_t N = std::tuple_size_v<std::remove_const_t<decltype(members)>>;
  bool ended = false;
  for_each_member(
      members,
      [&](const auto& m, size_t i) {
        if (!ended && !seq.next()) ended = true;
        if (!ended) {
          seq.read([&](auto& s) { read_member_value(m, s, out); });
        } else if (m.absent == AbsentRule::Default) {
          out.*(m.field) = m.default_value;
        } else {
          fail_invalid_length(i, record_expectation<R>() + " with " + std::to_string(N) + " elements");
        }
      },
      std::make_index_sequence<N>{});
  return out;
}

template <JsonRecord R>
struct JsonReader<R> {
  template <class Src>
  static R read(Src& src) {
    R out;
    src.read_struct(
        record_expectation<R>(), [&](auto& map) { out = read_object_form<R>(map); },
        [&](auto& seq) { out = read_array_form<R>(seq); });
    return out;
  }
};

// ---- entry points -------------------------------------------------------------------------

// The text route: exactly one T from the bytes, only white space after it.
template <class T>
Result<T> read_text(std::string_view bytes, RecordBudget* budget = nullptr,
                    JsonPacking packing = JsonPacking::None) {
  TextSource src(bytes, budget, packing);
  try {
    T value = JsonReader<T>::read(src);
    src.finish();
    return value;
  } catch (Failure& f) {
    return make_error(src.message(f));
  }
}

// The tree route.
template <class T>
Result<T> from_json_value(const JsonValue& v, RecordBudget* budget = nullptr) {
  TreeSource src(v, budget);
  try {
    return JsonReader<T>::read(src);
  } catch (Failure& f) {
    return make_error(std::move(f.message));
  }
}

template <JsonRecord R>
Result<R> from_json_object(const JsonObject& o) {
  TreeSource::MapAccess map(o, nullptr);
  try {
    return read_object_form<R>(map);
  } catch (Failure& f) {
    return make_error(std::move(f.message));
  }
}

template <JsonRecord R>
Result<R> from_json_array(const JsonArray& a) {
  try {
    R out;
    ArrayElements items(a);
    TreeSource::read_array_struct(items, nullptr, [&](auto& seq) { out = read_array_form<R>(seq); });
    return out;
  } catch (Failure& f) {
    return make_error(std::move(f.message));
  }
}

}  // namespace base::json

// Declares the tree-route operations of a record inside its struct.
#define TAVIO_JSON_RECORD(R)                                                                       \
  static ::base::Result<R> from_json_value(const ::base::json::JsonValue& v) {                     \
    return ::base::json::from_json_value<R>(v);                                                    \
  }                                                                                                \
  static ::base::Result<R> from_json_object(const ::base::json::JsonObject& o) {                   \
    return ::base::json::from_json_object<R>(o);                                                  \
  }                                                                                                \
  static ::base::Result<R> from_json_array(const ::base::json::JsonArray& a) {                     \
    return ::base::json::from_json_array<R>(a);                                                    \
  }
