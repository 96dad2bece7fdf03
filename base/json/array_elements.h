#pragma once
// The elements of an array one after another, whether it is held plain or packed: a packed
// array's element is read from its text when it is reached, and nothing else of it is kept, so
// writing a packed array or reading records from it holds one element at a time.

#include <cstddef>
#include <memory>

#include "base/json/value.h"

namespace base::json {

class TextSource;

class ArrayElements {
 public:
  // `array` must be an array; it must outlive the walk.
  explicit ArrayElements(const JsonValue& array);
  explicit ArrayElements(const JsonArray& items) : plain_(&items) {}
  ArrayElements(const ArrayElements&) = delete;
  ArrayElements& operator=(const ArrayElements&) = delete;
  ~ArrayElements();

  // The next element, or null after the last. A packed array's element lasts until the next call.
  const JsonValue* next();
  // The elements given so far.
  size_t taken() const { return taken_; }
  // How many elements are still to come, counted without reading them into values; the walk is
  // over afterwards.
  size_t count_rest();

 private:
  const JsonArray* plain_ = nullptr;
  std::unique_ptr<TextSource> text_;
  bool first_ = true;
  bool ended_ = false;
  size_t taken_ = 0;
  JsonValue current_;
};

}  // namespace base::json
