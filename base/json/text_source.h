#pragma once
// The text route: reads JSON values and records straight from the bytes of a JSON text.
//
// Every failure ends with the position at which the reader stopped: the line (from 1) and the
// number of bytes of that line taken so far. Syntax failures count the offending byte; record
// failures count what was being read when they arose (for a missing member, the closing brace).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json/failure.h"
#include "base/json/record_budget.h"
#include "base/json/value.h"

namespace base::json {

// A number as written: an integer without fraction or exponent is unsigned, or negative signed
// when it fits; anything else is a 64-bit float.
struct ParsedNumber {
  JsonKind kind = JsonKind::UInt;
  uint64_t u = 0;
  int64_t i = 0;
  double d = 0;
  std::string describe() const;
};

class TextSource {
 public:
  explicit TextSource(std::string_view text, RecordBudget* budget = nullptr,
                      JsonPacking packing = JsonPacking::None)
      : p_(reinterpret_cast<const uint8_t*>(text.data())), n_(text.size()), budget_(budget), packing_(packing) {}

  // Counts bytes the records being read take against the budget, when there is one.
  void charge(uint64_t bytes) {
    if (budget_) budget_->charge(bytes);
  }

  // The elements of a packed array's text, plain at the top (each element packed by the rule
  // it was packed with).
  static JsonArray unpack_array(std::string_view text, JsonPacking packing);

  // --- plain values (each fails with the invalid-type message on other JSON) ---
  std::string read_string();
  ParsedNumber read_number(std::string_view expectation);
  bool read_bool();
  JsonValue read_any();
  void skip_value();
  // Takes a null when one stands next; false (nothing taken) otherwise.
  bool consume_null();
  // The kind of the value that stands next, without taking it: Null, Bool, String, Array or
  // Object, and UInt for a number. Anything else (or the end) also reports UInt, so the read
  // that follows fails with the text's own message.
  JsonKind peek_kind() {
    switch (parse_whitespace().value_or(0)) {
      case 'n': return JsonKind::Null;
      case 't':
      case 'f': return JsonKind::Bool;
      case '"': return JsonKind::String;
      case '[': return JsonKind::Array;
      case '{': return JsonKind::Object;
      default: return JsonKind::UInt;
    }
  }

  // Runs `read` and gives an unpositioned failure the current position, as every
  // plain read does for the record rules it applies.
  template <class F>
  auto positioned(F&& read) {
    try {
      return read();
    } catch (Failure& f) {
      fix(f);
      throw;
    }
  }

  // --- containers ---
  class SeqAccess {
   public:
    explicit SeqAccess(TextSource& s) : s_(s) {}
    bool next() { return s_.next_element(first_); }
    template <class F>
    void read(F&& f) { f(s_); }

   private:
    TextSource& s_;
    bool first_ = true;
  };

  class MapAccess {
   public:
    explicit MapAccess(TextSource& s) : s_(s) {}
    // The next member's name, or false at the closing brace.
    bool next_key(std::string_view& key) {
      if (!s_.next_key(first_, key_)) return false;
      key = key_;
      return true;
    }
    template <class F>
    void read_value(F&& f) {
      s_.parse_object_colon();
      f(s_);
    }
    void skip_value() {
      s_.parse_object_colon();
      s_.skip_value();
    }

   private:
    TextSource& s_;
    bool first_ = true;
    std::string key_;
  };

  template <class F>
  void read_seq(std::string_view expectation, F&& element) {
    read_container('[', expectation, [&] {
      SeqAccess seq(*this);
      while (seq.next()) element(*this);
    });
  }

  template <class F>
  void read_map(F&& entry) {
    read_container('{', kExpectMap, [&] {
      MapAccess map(*this);
      std::string_view key;
      while (map.next_key(key)) {
        std::string name(key);
        map.read_value([&](TextSource& s) { entry(std::move(name), s); });
      }
    });
  }

  // A record: the object form for "{", the array form for "[".
  template <class O, class A>
  void read_struct(std::string_view expectation, O&& object_form, A&& array_form) {
    auto c = parse_whitespace();
    if (!c) fail_peek("EOF while parsing a value");
    if (*c == '[') {
      read_container('[', expectation, [&] {
        SeqAccess seq(*this);
        array_form(seq);
      });
    } else {
      read_container('{', expectation, [&] {
        MapAccess map(*this);
        object_form(map);
      });
    }
  }

  // After the value: only white space may follow.
  void finish();

  // The error text of a failure, with its position.
  std::string message(const Failure& f) const;

  void fix(Failure& f) const {
    if (!f.positioned) {
      f.positioned = true;
      f.index = i_;
    }
  }

  static constexpr bool kHasPositions = true;

 private:
  friend class ArrayElements;

  std::optional<uint8_t> parse_whitespace() {
    while (i_ < n_) {
      uint8_t c = p_[i_];
      if (c == ' ' || c == '\n' || c == '\t' || c == '\r') {
        ++i_;
      } else {
        return c;
      }
    }
    return std::nullopt;
  }
  std::optional<uint8_t> peek() const {
    if (i_ < n_) return p_[i_];
    return std::nullopt;
  }
  uint8_t peek_or_null() const { return i_ < n_ ? p_[i_] : 0; }
  void eat() { ++i_; }

  [[noreturn]] void fail_peek(const char* message) const;
  [[noreturn]] void fail_here(const char* message) const;

  void enter() {
    if (--remaining_depth_ == 0) fail_peek("recursion limit exceeded");
  }
  void leave() { ++remaining_depth_; }

  // Reads one array or object: `body` consumes its content up to (not including) the closer.
  // The closer is taken even when the body failed, and the body's failure wins.
  template <class Body>
  void read_container(uint8_t open, std::string_view expectation, Body&& body) {
    positioned([&] {
      auto c = parse_whitespace();
      if (!c) fail_peek("EOF while parsing a value");
      if (*c != open) invalid_type_here(expectation);
      enter();
      eat();
      bool failed = false;
      Failure first;
      try {
        body();
      } catch (Failure& f) {
        failed = true;
        first = std::move(f);
      }
      leave();
      auto closing = open == '[' ? end_seq() : end_map();
      if (failed) throw first;
      if (closing) throw *closing;
    });
  }

  [[noreturn]] void invalid_type_here(std::string_view expectation);
  std::optional<Failure> end_seq();
  std::optional<Failure> end_map();

  bool next_element(bool& first);
  bool next_key(bool& first, std::string& key);
  void parse_object_colon();

  void parse_ident(const char* rest);
  ParsedNumber parse_number(bool positive);
  void parse_string(std::string& out);
  void skip_string();
  void parse_escape(std::string& out);
  uint16_t parse_hex4();

  JsonValue parse_value();
  JsonValue parse_array();
  JsonValue parse_object();

  Failure make_failure(const char* message, size_t index) const;

  const uint8_t* p_;
  size_t n_;
  size_t i_ = 0;
  RecordBudget* budget_;
  JsonPacking packing_;
  // The next array read is plain whatever it holds (the one a packed array's text opens with).
  bool keep_next_array_plain_ = false;
  // Estimated heap bytes of the value parse_value() gave last, beside its own 12 bytes.
  uint64_t held_ = 0;
  int remaining_depth_ = 128;
  std::vector<JsonValue> value_stack_;
  std::vector<JsonMember> member_stack_;
  std::string scratch_;
};

}  // namespace base::json
