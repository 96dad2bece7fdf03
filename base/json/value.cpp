/*
 * Implements the tree value's ownership: texts are shared blocks, plain arrays and objects are
 * owned heap copies, and a packed array is a reference-counted buffer whose elements are parsed at
 * most once and published atomically. Copying shares a packed buffer by raising its count.
 * Changing an array through as_array() calls unpack(), which either takes the parsed elements,
 * hands them to a LookedArray that keeps the buffer alive, or parses a private copy. release() is
 * the one teardown path, used by the destructor and by move assignment. Objects keep members in a
 * vector searched linearly.
 */
#include "base/json/value.h"

#include <algorithm>

#include "base/json/array_elements.h"
#include "base/json/packed_array.h"
#include "base/json/text_source.h"

namespace base::json {

// The 8-byte union plus the four one-byte fields after it make 12 under 4-byte packing; adding or
// widening a field breaks this.
static_assert(sizeof(JsonValue) == 12, "a value stays 12 bytes");

// Splits by sign, so 5 becomes UInt 5 and -5 becomes NegInt -5; equality compares kinds, so these
// never meet as the same kind.
JsonValue::JsonValue(long long v) noexcept {
  if (v < 0) {
    kind_ = JsonKind::NegInt;
    i_ = v;
  } else {
    kind_ = JsonKind::UInt;
    u_ = static_cast<uint64_t>(v);
  }
}

JsonValue::JsonValue(std::string s) : JsonValue(SharedText(std::move(s))) {}
// The handle gives its block up to t_, which release() later drops with SharedText::drop.
JsonValue::JsonValue(SharedText s) noexcept : t_(s.release()), kind_(JsonKind::String) {}
JsonValue::JsonValue(JsonArray a) : a_(new JsonArray(std::move(a))), kind_(JsonKind::Array) {}
JsonValue::JsonValue(JsonObject o) : o_(new JsonObject(std::move(o))), kind_(JsonKind::Object) {}

// Widening a float to double is exact, so the 32-bit value survives; the flag makes is_f32() true.
JsonValue JsonValue::from_f32(float f) noexcept {
  JsonValue v(static_cast<double>(f));
  v.f32_ = true;
  return v;
}

JsonValue JsonValue::make_object() { return JsonValue(JsonObject{}); }

// Nothing is parsed here; the text waits until a look or a change needs its elements.
JsonValue JsonValue::packed_array(std::string text, JsonPacking packing) {
  JsonValue v;
  v.kind_ = JsonKind::Array;
  v.packed_ = true;
  v.p_ = new PackedArray(std::move(text), packing);
  return v;
}

JsonPacking JsonValue::packed_rule() const { return packed_ ? p_->packing : JsonPacking::None; }

std::string_view JsonValue::packed_text() const { return packed_ ? std::string_view(p_->text) : std::string_view(); }

// Concurrent readers may each parse, but compare_exchange lets exactly one publish; a loser's
// array is freed by its unique_ptr and it returns the winner's, which every copy sharing the
// buffer then sees.
const JsonArray& JsonValue::read_packed() const {
  JsonArray* elements = p_->elements.load(std::memory_order_acquire);
  if (elements) return *elements;
  auto made = std::make_unique<JsonArray>(TextSource::unpack_array(p_->text, p_->packing));
  if (p_->elements.compare_exchange_strong(elements, made.get(), std::memory_order_acq_rel)) return *made.release();
  return *elements;  // another reader was first
}

void JsonValue::unpack() {
  PackedArray* packed = p_;
  packed_ = false;
  // Sole holder: take the parsed elements, or parse now, and drop the buffer, which frees it.
  if (packed->references.load(std::memory_order_acquire) == 1) {
    // The only holder keeps the elements already read, so what was looked up in them stays valid.
    JsonArray* plain = packed->elements.exchange(nullptr, std::memory_order_acq_rel);
    a_ = plain ? plain : new JsonArray(TextSource::unpack_array(packed->text, packed->packing));
    drop_packed(packed);
  } else if (const JsonArray* shared = packed->elements.load(std::memory_order_acquire)) {
    // The copies look into these elements too: this value changes its own, and holds the buffer
    // so that what it looked up before stays valid while it lives.
    a_ = new LookedArray(*shared, packed);
    keeps_looked_ = true;
  } else {
    // Shared but never looked into: parse a private copy and give back only this value's
    // reference.
    a_ = new JsonArray(TextSource::unpack_array(packed->text, packed->packing));
    drop_packed(packed);
  }
}

// keeps_looked_ is not copied and stays false: a copy of a LookedArray's array is an ordinary
// JsonArray. The relaxed increment is enough because the source already holds a reference.
JsonValue::JsonValue(const JsonValue& other) : u_(0), kind_(other.kind_), f32_(other.f32_), packed_(other.packed_) {
  switch (kind_) {
    case JsonKind::String: t_ = SharedText::share(other.t_).release(); break;
    case JsonKind::Array:
      if (packed_) {
        p_ = other.p_;
        p_->references.fetch_add(1, std::memory_order_relaxed);
      } else {
        a_ = new JsonArray(*other.a_);
      }
      break;
    case JsonKind::Object: o_ = new JsonObject(*other.o_); break;
    default: u_ = other.u_; break;
  }
}

// Copy first, then move: if copying throws, this value is untouched.
JsonValue& JsonValue::operator=(const JsonValue& other) {
  if (this != &other) {
    JsonValue copy(other);
    *this = std::move(copy);
  }
  return *this;
}

// The whole union moves through u_, whatever member is active, and other is left null so its
// destructor frees nothing.
JsonValue& JsonValue::operator=(JsonValue&& other) noexcept {
  if (this != &other) {
    release();
    kind_ = other.kind_;
    f32_ = other.f32_;
    packed_ = other.packed_;
    keeps_looked_ = other.keeps_looked_;
    u_ = other.u_;
    other.kind_ = JsonKind::Null;
    other.u_ = 0;
    other.packed_ = false;
    other.keeps_looked_ = false;
  }
  return *this;
}

// Resets to null after freeing, so a released value can be released again without a double free.
void JsonValue::release() noexcept {
  switch (kind_) {
    case JsonKind::String: SharedText::drop(t_); break;
    case JsonKind::Array:
      if (packed_) {
        drop_packed(p_);
      } else if (keeps_looked_) {
        delete static_cast<LookedArray*>(a_);
      } else {
        delete a_;
      }
      break;
    case JsonKind::Object: delete o_; break;
    default: break;
  }
  kind_ = JsonKind::Null;
  packed_ = false;
  keeps_looked_ = false;
  u_ = 0;
}

// Whoever takes the count from 1 to 0 deletes; acq_rel makes earlier holders' writes visible
// before the delete.
void JsonValue::drop_packed(PackedArray* packed) noexcept {
  if (packed->references.fetch_sub(1, std::memory_order_acq_rel) == 1) delete packed;
}

LookedArray::~LookedArray() { JsonValue::drop_packed(looked); }

double JsonValue::as_double() const {
  switch (kind_) {
    case JsonKind::UInt: return static_cast<double>(u_);
    case JsonKind::NegInt: return static_cast<double>(i_);
    case JsonKind::Float: return d_;
    default: return 0.0;
  }
}

const JsonValue* JsonValue::find(std::string_view name) const {
  return kind_ == JsonKind::Object ? o_->find(name) : nullptr;
}

JsonValue* JsonValue::find(std::string_view name) {
  return kind_ == JsonKind::Object ? o_->find(name) : nullptr;
}

bool operator==(const JsonValue& a, const JsonValue& b) {
  if (a.kind_ != b.kind_) return false;
  switch (a.kind_) {
    case JsonKind::Null: return true;
    case JsonKind::Bool: return a.b_ == b.b_;
    case JsonKind::UInt: return a.u_ == b.u_;
    case JsonKind::NegInt: return a.i_ == b.i_;
    // IEEE comparison: NaN never equals itself, and 0.0 equals -0.0.
    case JsonKind::Float: return a.d_ == b.d_;
    case JsonKind::String: return a.as_string() == b.as_string();
    case JsonKind::Array: {
      // Same buffer or byte-identical text is equal without parsing; texts differing only in white
      // space fall through to the element walk.
      if (a.packed_ && b.packed_ && (a.p_ == b.p_ || a.p_->text == b.p_->text)) return true;
      if (!a.packed_ && !b.packed_) return *a.a_ == *b.a_;
      // Element by element, without keeping a packed side's elements.
      ArrayElements left(a), right(b);
      for (;;) {
        const JsonValue* x = left.next();
        const JsonValue* y = right.next();
        // Equal only when both end together: [1,2] against [1,2,3] gives x null, y not, so false.
        if (!x || !y) return !x && !y;
        if (!(*x == *y)) return false;
      }
    }
    case JsonKind::Object: return *a.o_ == *b.o_;
  }
  return false;
}

size_t JsonObject::index_of(std::string_view name) const {
  for (size_t i = 0; i < members_.size(); ++i) {
    if (members_[i].name == name) return i;
  }
  return npos;
}

const JsonValue* JsonObject::find(std::string_view name) const {
  size_t i = index_of(name);
  return i == npos ? nullptr : &members_[i].value;
}

JsonValue* JsonObject::find(std::string_view name) {
  size_t i = index_of(name);
  return i == npos ? nullptr : &members_[i].value;
}

// An existing name keeps its position; a new one goes last. The returned reference lasts only
// until a later push_back reallocates.
JsonValue& JsonObject::set(std::string_view name, JsonValue value) {
  size_t i = index_of(name);
  if (i != npos) {
    members_[i].value = std::move(value);
    return members_[i].value;
  }
  members_.push_back(JsonMember{std::string(name), std::move(value)});
  return members_.back().value;
}

// Erasing first keeps names unique; clamping comes after, so in a 3-member object, inserting an
// existing name at 10 places it at index 2, the end.
JsonValue& JsonObject::insert(size_t position, std::string_view name, JsonValue value) {
  erase(name);
  position = std::min(position, members_.size());
  auto it = members_.insert(members_.begin() + static_cast<std::ptrdiff_t>(position),
                            JsonMember{std::string(name), std::move(value)});
  return it->value;
}

// The value is moved out before the erase destroys the member; later members shift down by one.
bool JsonObject::erase(std::string_view name, JsonValue* removed) {
  size_t i = index_of(name);
  if (i == npos) return false;
  if (removed) *removed = std::move(members_[i].value);
  members_.erase(members_.begin() + static_cast<std::ptrdiff_t>(i));
  return true;
}

}  // namespace base::json
