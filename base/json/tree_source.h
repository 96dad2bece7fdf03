#pragma once
// The tree route: reads records from a parsed JSON tree by the same rules as the text route.
// Failures carry no position; a tree object holds each name once, so there are no repeated
// members, and an array longer than its record fails with the invalid-length message.

#include <string>
#include <string_view>

#include "base/json/failure.h"
#include "base/json/text_source.h"
#include "base/json/value.h"

namespace base::json {

std::string describe(const JsonValue& v);

class TreeSource {
 public:
  explicit TreeSource(const JsonValue& v) : v_(&v) {}

  const JsonValue& value() const { return *v_; }

  std::string read_string() {
    if (!v_->is_string()) fail_invalid_type(describe(*v_), kExpectString);
    return v_->as_string();
  }
  SharedText read_shared_text() {
    if (!v_->is_string()) fail_invalid_type(describe(*v_), kExpectString);
    return v_->as_shared_text();
  }
  ParsedNumber read_number(std::string_view expectation) {
    ParsedNumber n;
    switch (v_->kind()) {
      case JsonKind::UInt: n.kind = JsonKind::UInt; n.u = v_->as_uint(); break;
      case JsonKind::NegInt: n.kind = JsonKind::NegInt; n.i = v_->as_negint(); break;
      case JsonKind::Float: n.kind = JsonKind::Float; n.d = v_->as_float(); break;
      default: fail_invalid_type(describe(*v_), expectation);
    }
    return n;
  }
  bool read_bool() {
    if (!v_->is_bool()) fail_invalid_type(describe(*v_), kExpectBool);
    return v_->as_bool();
  }
  JsonValue read_any() { return *v_; }
  void skip_value() {}
  bool consume_null() { return v_->is_null(); }
  // As TextSource::peek_kind: every number reports UInt.
  JsonKind peek_kind() const { return v_->is_number() ? JsonKind::UInt : v_->kind(); }

  template <class F>
  auto positioned(F&& read) {
    return read();
  }

  class SeqAccess {
   public:
    explicit SeqAccess(const JsonArray& a) : a_(a) {}
    bool next() { return k_ < a_.size(); }
    template <class F>
    void read(F&& f) {
      TreeSource s(a_[k_++]);
      f(s);
    }
    size_t remaining() const { return a_.size() - k_; }

   private:
    const JsonArray& a_;
    size_t k_ = 0;
  };

  class MapAccess {
   public:
    explicit MapAccess(const JsonObject& o) : o_(o) {}
    bool next_key(std::string_view& key) {
      if (k_ >= o_.size()) return false;
      key = o_.at(k_).name;
      return true;
    }
    template <class F>
    void read_value(F&& f) {
      TreeSource s(o_.at(k_++).value);
      f(s);
    }
    void skip_value() { ++k_; }

   private:
    const JsonObject& o_;
    size_t k_ = 0;
  };

  template <class F>
  void read_seq(std::string_view expectation, F&& element) {
    if (!v_->is_array()) fail_invalid_type(describe(*v_), expectation);
    for (const JsonValue& e : v_->as_array()) {
      TreeSource s(e);
      element(s);
    }
  }

  template <class F>
  void read_map(F&& entry) {
    if (!v_->is_object()) fail_invalid_type(describe(*v_), kExpectMap);
    for (const JsonMember& m : v_->as_object()) {
      TreeSource s(m.value);
      entry(std::string(m.name), s);
    }
  }

  template <class O, class A>
  void read_struct(std::string_view expectation, O&& object_form, A&& array_form) {
    if (v_->is_object()) {
      MapAccess map(v_->as_object());
      object_form(map);
    } else if (v_->is_array()) {
      read_array_struct(v_->as_array(), array_form);
    } else {
      fail_invalid_type(describe(*v_), expectation);
    }
  }

  template <class A>
  static void read_array_struct(const JsonArray& items, A&& array_form) {
    SeqAccess seq(items);
    array_form(seq);
    if (seq.remaining() != 0) fail_invalid_length(items.size(), "fewer elements in array");
  }

  static constexpr bool kHasPositions = false;

 private:
  const JsonValue* v_;
};

}  // namespace base::json
