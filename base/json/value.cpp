#include "base/json/value.h"

#include <algorithm>

namespace base::json {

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
JsonValue::JsonValue(SharedText s) noexcept : t_(s.release()), kind_(JsonKind::String) {}
JsonValue::JsonValue(JsonArray a) : a_(new JsonArray(std::move(a))), kind_(JsonKind::Array) {}
JsonValue::JsonValue(JsonObject o) : o_(new JsonObject(std::move(o))), kind_(JsonKind::Object) {}

JsonValue JsonValue::from_f32(float f) noexcept {
  JsonValue v(static_cast<double>(f));
  v.f32_ = true;
  return v;
}

JsonValue JsonValue::make_object() { return JsonValue(JsonObject{}); }

JsonValue::JsonValue(const JsonValue& other) : u_(0), kind_(other.kind_), f32_(other.f32_) {
  switch (kind_) {
    case JsonKind::String: t_ = SharedText::share(other.t_).release(); break;
    case JsonKind::Array: a_ = new JsonArray(*other.a_); break;
    case JsonKind::Object: o_ = new JsonObject(*other.o_); break;
    default: u_ = other.u_; break;
  }
}

JsonValue& JsonValue::operator=(const JsonValue& other) {
  if (this != &other) {
    JsonValue copy(other);
    *this = std::move(copy);
  }
  return *this;
}

JsonValue& JsonValue::operator=(JsonValue&& other) noexcept {
  if (this != &other) {
    release();
    kind_ = other.kind_;
    f32_ = other.f32_;
    u_ = other.u_;
    other.kind_ = JsonKind::Null;
    other.u_ = 0;
  }
  return *this;
}

void JsonValue::release() noexcept {
  switch (kind_) {
    case JsonKind::String: SharedText::drop(t_); break;
    case JsonKind::Array: delete a_; break;
    case JsonKind::Object: delete o_; break;
    default: break;
  }
  kind_ = JsonKind::Null;
  u_ = 0;
}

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
    case JsonKind::Float: return a.d_ == b.d_;
    case JsonKind::String: return a.as_string() == b.as_string();
    case JsonKind::Array: return *a.a_ == *b.a_;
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

JsonValue& JsonObject::set(std::string_view name, JsonValue value) {
  size_t i = index_of(name);
  if (i != npos) {
    members_[i].value = std::move(value);
    return members_[i].value;
  }
  members_.push_back(JsonMember{std::string(name), std::move(value)});
  return members_.back().value;
}

JsonValue& JsonObject::insert(size_t position, std::string_view name, JsonValue value) {
  erase(name);
  position = std::min(position, members_.size());
  auto it = members_.insert(members_.begin() + static_cast<std::ptrdiff_t>(position),
                            JsonMember{std::string(name), std::move(value)});
  return it->value;
}

bool JsonObject::erase(std::string_view name, JsonValue* removed) {
  size_t i = index_of(name);
  if (i == npos) return false;
  if (removed) *removed = std::move(members_[i].value);
  members_.erase(members_.begin() + static_cast<std::ptrdiff_t>(i));
  return true;
}

}  // namespace base::json
