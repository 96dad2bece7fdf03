#include "base/json/array_elements.h"

#include "base/json/text_source.h"

namespace base::json {

ArrayElements::ArrayElements(const JsonValue& array) {
  if (!array.is_packed()) {
    plain_ = &array.as_array();
    return;
  }
  // The text was read without error when it was packed: it opens with "[" and reads the same again.
  text_ = std::make_unique<TextSource>(array.packed_text(), nullptr, array.packed_rule());
  text_->parse_whitespace();
  text_->enter();
  text_->eat();
}

ArrayElements::~ArrayElements() = default;

const JsonValue* ArrayElements::next() {
  if (plain_) return taken_ < plain_->size() ? &(*plain_)[taken_++] : nullptr;
  if (ended_ || !text_->next_element(first_)) {
    ended_ = true;
    return nullptr;
  }
  current_ = text_->parse_value();
  ++taken_;
  return &current_;
}

size_t ArrayElements::count_rest() {
  if (plain_) {
    const size_t rest = plain_->size() - taken_;
    taken_ = plain_->size();
    return rest;
  }
  size_t rest = 0;
  while (!ended_ && text_->next_element(first_)) {
    text_->skip_value();
    ++rest;
  }
  ended_ = true;
  return rest;
}

}  // namespace base::json
