#pragma once
// Where a report's text goes: gathered in pieces of kPiece bytes, each handed on as it fills,
// so that a name or comment of hundreds of MB passes through without being held whole.

#include <cstddef>
#include <functional>
#include <iterator>
#include <string>
#include <string_view>
#include <utility>

namespace tavio {

class ReportSink {
 public:
  using Write = std::function<void(std::string_view)>;
  explicit ReportSink(Write write) : write_(std::move(write)) { pending_.reserve(kPiece); }
  ReportSink(const ReportSink&) = delete;
  ReportSink& operator=(const ReportSink&) = delete;

  void put(char c) {
    pending_.push_back(c);
    if (pending_.size() >= kPiece) flush();
  }
  ReportSink& operator+=(std::string_view text) {
    if (pending_.size() + text.size() >= kPiece) {
      flush();
      write_(text);
    } else {
      pending_ += text;
    }
    return *this;
  }
  void flush() {
    if (pending_.empty()) return;
    write_(pending_);
    pending_.clear();
  }

  // An output iterator for fmt::format_to.
  struct Iterator {
    using iterator_category = std::output_iterator_tag;
    using value_type = void;
    using difference_type = std::ptrdiff_t;
    using pointer = void;
    using reference = void;
    ReportSink* sink;
    Iterator& operator*() { return *this; }
    Iterator& operator++() { return *this; }
    Iterator& operator++(int) { return *this; }
    Iterator& operator=(char c) {
      sink->put(c);
      return *this;
    }
  };
  Iterator it() { return Iterator{this}; }

 private:
  static constexpr std::size_t kPiece = 64 * 1024;
  Write write_;
  std::string pending_;
};

}  // namespace tavio
