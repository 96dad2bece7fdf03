#pragma once
// The tree route: reads records from a parsed JSON tree by the same rules as the text route.
// Failures carry no position; a tree object holds each name once, so there are no repeated
// members, and an array longer than its record fails with the invalid-length message. A packed
// array is walked one element at a time, never unpacked whole.

#include <string>
#include <string_view>

#include "base/json/array_elements.h"
#include "base/json/failure.h"
#include "base/json/record_budget.h"
#include "base/json/text_source.h"
#include "base/json/value.h"

namespace base::json {

std::string describe(const JsonValue& v);

class TreeSource {
 public:
  explicit TreeSource(const JsonValue& v, RecordBudget* budget = nullptr) : v_(&v), budget_(budget) {}

  const JsonValue& value() const { return *v_; }

  // Counts bytes the records being read take against the budget, when there is one.
  void charge(uint64_t bytes) {
    if (budget_) budget_->charge(bytes);
  }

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
    SeqAccess(ArrayElements& items, RecordBudget* budget) : items_(items), budget_(budget) {}
    bool next() {
      if (!pending_) pending_ = items_.next();
      return pending_ != nullptr;
    }
    template <class F>
    void read(F&& f) {
      const JsonValue* e = pending_;
      pending_ = nullptr;
      TreeSource s(*e, budget_);
      f(s);
    }
    // The elements not read yet; counting them ends the walk.
    size_t count_unread() { return (pending_ ? 1 : 0) + items_.count_rest(); }
    size_t read_count() const { return items_.taken() - (pending_ ? 1 : 0); }

   private:
    ArrayElements& items_;
    RecordBudget* budget_;
    const JsonValue* pending_ = nullptr;
  };

  class MapAccess {
   public:
    MapAccess(const JsonObject& o, RecordBudget* budget) : o_(o), budget_(budget) {}
    bool next_key(std::string_view& key) {
      if (k_ >= o_.size()) return false;
      key = o_.at(k_).name;
      return true;
    }
    template <class F>
    void read_value(F&& f) {
      TreeSource s(o_.at(k_++).value, budget_);
      f(s);
    }
    void skip_value() { ++k_; }

   private:
    const JsonObject& o_;
    RecordBudget* budget_;
    size_t k_ = 0;
  };

  template <class F>
  void read_seq(std::string_view expectation, F&& element) {
    if (!v_->is_array()) fail_invalid_type(describe(*v_), expectation);
    ArrayElements items(*v_);
    while (const JsonValue* e = items.next()) {
      TreeSource s(*e, budget_);
      element(s);
    }
  }

  template <class F>
  void read_map(F&& entry) {
    if (!v_->is_object()) fail_invalid_type(describe(*v_), kExpectMap);
    for (const JsonMember& m : v_->as_object()) {
      TreeSource s(m.value, budget_);
      entry(std::string(m.name), s);
    }
  }

  template <class O, class A>
  void read_struct(std::string_view expectation, O&& object_form, A&& array_form) {
    if (v_->is_object()) {
      MapAccess map(v_->as_object(), budget_);
      object_form(map);
    } else if (v_->is_array()) {
      ArrayElements items(*v_);
      read_array_struct(items, budget_, array_form);
    } else {
      fail_invalid_type(describe(*v_), expectation);
    }
  }

  template <class A>
  static void read_array_struct(ArrayElements& items, RecordBudget* budget, A&& array_form) {
    SeqAccess seq(items, budget);
    array_form(seq);
    const size_t read = seq.read_count();
    if (const size_t unread = seq.count_unread(); unread != 0) {
      fail_invalid_length(read + unread, "fewer elements in array");
    }
  }

  static constexpr bool kHasPositions = false;

 private:
  const JsonValue* v_;
  RecordBudget* budget_;
};

}  // namespace base::json
