#pragma once
// The JSON tree: null, boolean, number (unsigned 64-bit, negative signed 64-bit or 64-bit float,
// kept apart), text, array, or object. Objects keep their members in the order of the text or of
// insertion and hold each name once.
//
// A value is 12 bytes (its payload is packed to 4-byte alignment): number-heavy documents (rows
// of floats with nulls) stay close to the size of their text. Texts are immutable and shared:
// copying a value, or reading a record member of type SharedText from it, holds the same buffer.
//
// An array may also be held packed: as the JSON text it was read from, one buffer for the whole
// array however many values it holds (see `JsonPacking`). A packed array is an array like any
// other to its users: looking into it reads its elements (once; the elements stay with the value),
// changing it turns it into a plain array, copying it shares the text, and writing it or reading
// records from it walks its text one element at a time. What a look returned stays valid while the
// value lives unchanged, as with plain arrays: a value made plain while its copies share the
// elements it looked into keeps those elements until it goes.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/shared_text.h"

namespace base::json {

class JsonValue;
class JsonObject;
using JsonArray = std::vector<JsonValue>;
struct PackedArray;
struct LookedArray;

enum class JsonKind : uint8_t { Null, Bool, UInt, NegInt, Float, String, Array, Object };

// How a tree read from text holds its arrays.
enum class JsonPacking : uint8_t {
  // Every array plain.
  None,
  // An array whose plain form would take more than three times the bytes of its text, and a MiB
  // more, is held packed (as its text): a small text of many tiny values, which deflate lets grow
  // a thousandfold, then takes no more memory than its text. Its elements follow the same rule
  // when they are read.
  DenseArrays,
  // The same rule without the MiB: every dense array, however small, is packed. For tests and
  // fuzzing, which reach packed arrays with small texts this way.
  DenseArraysAnySize,
};

#pragma pack(push, 4)
class JsonValue {
 public:
  JsonValue() noexcept : u_(0), kind_(JsonKind::Null) {}
  JsonValue(std::nullptr_t) noexcept : JsonValue() {}
  JsonValue(bool b) noexcept : u_(0), kind_(JsonKind::Bool) { b_ = b; }
  // Integers keep their kind: non-negative values are unsigned, negative ones signed.
  JsonValue(int v) noexcept : JsonValue(static_cast<long long>(v)) {}
  JsonValue(long v) noexcept : JsonValue(static_cast<long long>(v)) {}
  JsonValue(long long v) noexcept;
  JsonValue(unsigned v) noexcept : JsonValue(static_cast<unsigned long long>(v)) {}
  JsonValue(unsigned long v) noexcept : JsonValue(static_cast<unsigned long long>(v)) {}
  JsonValue(unsigned long long v) noexcept : u_(v), kind_(JsonKind::UInt) {}
  JsonValue(double d) noexcept : d_(d), kind_(JsonKind::Float) {}
  JsonValue(const char* s) : JsonValue(std::string(s)) {}
  JsonValue(std::string_view s) : JsonValue(std::string(s)) {}
  JsonValue(std::string s);
  // The text's buffer is shared, not copied: records read from this tree can hold it too.
  JsonValue(SharedText s) noexcept;
  JsonValue(JsonArray a);
  JsonValue(JsonObject o);

  // A 32-bit float: written in the shortest text that reads back to the same 32-bit value.
  static JsonValue from_f32(float f) noexcept;
  static JsonValue make_array() { return JsonValue(JsonArray{}); }
  static JsonValue make_object();
  // An array held as its JSON text, from "[" to its "]", which the reader has read without error
  // with this packing.
  static JsonValue packed_array(std::string text, JsonPacking packing);

  JsonValue(const JsonValue& other);
  JsonValue(JsonValue&& other) noexcept
      : u_(other.u_), kind_(other.kind_), f32_(other.f32_), packed_(other.packed_), keeps_looked_(other.keeps_looked_) {
    other.kind_ = JsonKind::Null;
    other.u_ = 0;
    other.packed_ = false;
    other.keeps_looked_ = false;
  }
  JsonValue& operator=(const JsonValue& other);
  JsonValue& operator=(JsonValue&& other) noexcept;
  ~JsonValue() { release(); }

  JsonKind kind() const { return kind_; }
  bool is_null() const { return kind_ == JsonKind::Null; }
  bool is_bool() const { return kind_ == JsonKind::Bool; }
  bool is_number() const { return kind_ == JsonKind::UInt || kind_ == JsonKind::NegInt || kind_ == JsonKind::Float; }
  bool is_integer() const { return kind_ == JsonKind::UInt || kind_ == JsonKind::NegInt; }
  bool is_string() const { return kind_ == JsonKind::String; }
  bool is_array() const { return kind_ == JsonKind::Array; }
  bool is_object() const { return kind_ == JsonKind::Object; }
  bool is_f32() const { return kind_ == JsonKind::Float && f32_; }
  // An array still held as its text; its text, empty for any other value.
  bool is_packed() const { return packed_; }
  std::string_view packed_text() const;
  // The packing a packed array's elements are read with.
  JsonPacking packed_rule() const;

  bool as_bool() const { return b_; }
  uint64_t as_uint() const { return u_; }
  int64_t as_negint() const { return i_; }
  double as_float() const { return d_; }
  // Any number as a 64-bit float (integers converted to the nearest float).
  double as_double() const;
  const std::string& as_string() const { return SharedText::text_of(t_); }
  // The text as a handle on this value's own buffer.
  SharedText as_shared_text() const { return SharedText::share(t_); }
  const JsonArray& as_array() const { return packed_ ? read_packed() : *a_; }
  JsonArray& as_array() {
    if (packed_) unpack();
    return *a_;
  }
  const JsonObject& as_object() const { return *o_; }
  JsonObject& as_object() { return *o_; }

  // Convenience look-ups: null when this is not an object or has no such member.
  const JsonValue* find(std::string_view name) const;
  JsonValue* find(std::string_view name);

  // Structural equality: number kinds are compared too (5 is not 5.0); object members
  // are compared in order.
  friend bool operator==(const JsonValue& a, const JsonValue& b);

 private:
  friend struct LookedArray;
  void release() noexcept;
  static void drop_packed(PackedArray* packed) noexcept;
  const JsonArray& read_packed() const;
  void unpack();

  union {
    bool b_;
    uint64_t u_;
    int64_t i_;
    double d_;
    const SharedText::Block* t_;
    JsonArray* a_;
    JsonObject* o_;
    PackedArray* p_;
  };
  JsonKind kind_;
  bool f32_ = false;
  bool packed_ = false;
  // A plain array that was packed: `a_` is the array of a LookedArray, which also holds the
  // packed buffer whose elements were looked into.
  bool keeps_looked_ = false;
};
#pragma pack(pop)

struct JsonMember {
  std::string name;
  JsonValue value;
};

inline bool operator==(const JsonMember& a, const JsonMember& b) { return a.name == b.name && a.value == b.value; }

// Members in order; each name at most once.
class JsonObject {
 public:
  JsonObject() = default;

  size_t size() const { return members_.size(); }
  bool empty() const { return members_.empty(); }
  auto begin() const { return members_.begin(); }
  auto end() const { return members_.end(); }
  auto begin() { return members_.begin(); }
  auto end() { return members_.end(); }
  const JsonMember& at(size_t i) const { return members_[i]; }
  JsonMember& at(size_t i) { return members_[i]; }

  const JsonValue* find(std::string_view name) const;
  JsonValue* find(std::string_view name);
  bool contains(std::string_view name) const { return find(name) != nullptr; }
  // Position of a member, or npos.
  size_t index_of(std::string_view name) const;
  static constexpr size_t npos = static_cast<size_t>(-1);

  // Replaces the value in place when the name exists, else appends the member.
  JsonValue& set(std::string_view name, JsonValue value);
  // Inserts at a position (clamped to the end); an existing member of that name is removed first.
  JsonValue& insert(size_t position, std::string_view name, JsonValue value);
  // Removes the member; returns its value when it was there.
  bool erase(std::string_view name, JsonValue* removed = nullptr);

  // For the parser: appends without looking for an existing member.
  void append_unchecked(std::string name, JsonValue value) {
    members_.push_back(JsonMember{std::move(name), std::move(value)});
  }
  void reserve(size_t n) { members_.reserve(n); }
  std::vector<JsonMember>& members() { return members_; }
  const std::vector<JsonMember>& members() const { return members_; }

  friend bool operator==(const JsonObject& a, const JsonObject& b) { return a.members_ == b.members_; }

 private:
  std::vector<JsonMember> members_;
};


}  // namespace base::json
