#pragma once
// Immutable text whose copies share one buffer: a name read from a document is held by the JSON
// tree kept for saving, by the document's records and by the presentation, and a name hundreds
// of MB long must not be stored once per holder. Copies only count references (atomically, so
// holders on other threads may copy and drop it too); nothing changes the text once it is made.
//
// The handle is one pointer, so the JSON tree can keep it in its packed values; an empty text
// holds no buffer.

#include <atomic>
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>

#include <fmt/format.h>

namespace base {

namespace shared_text_detail {
struct Block {
  mutable std::atomic<std::size_t> references{1};
  const std::string text;

  explicit Block(std::string t) : text(std::move(t)) {}
};
}  // namespace shared_text_detail

class SharedText {
 public:
  using Block = shared_text_detail::Block;

  SharedText() noexcept = default;
  SharedText(std::string text) : block_(text.empty() ? nullptr : new Block(std::move(text))) {}
  SharedText(std::string_view text) : SharedText(std::string(text)) {}
  SharedText(const char* text) : SharedText(std::string_view(text)) {}

  SharedText(const SharedText& other) noexcept : block_(other.block_) { hold(block_); }
  SharedText(SharedText&& other) noexcept : block_(std::exchange(other.block_, nullptr)) {}
  SharedText& operator=(const SharedText& other) noexcept {
    SharedText copy(other);
    swap(copy);
    return *this;
  }
  SharedText& operator=(SharedText&& other) noexcept {
    SharedText taken(std::move(other));
    swap(taken);
    return *this;
  }
  ~SharedText() { drop(block_); }

  void swap(SharedText& other) noexcept { std::swap(block_, other.block_); }

  const std::string& str() const { return block_ ? block_->text : empty_string(); }
  std::string_view view() const { return str(); }
  operator std::string_view() const { return str(); }
  const char* c_str() const { return str().c_str(); }
  const char* data() const { return str().data(); }
  std::size_t size() const { return str().size(); }
  bool empty() const { return block_ == nullptr; }

  // Whether both hold the same buffer (two empty texts hold none).
  bool shares_buffer_with(const SharedText& other) const { return block_ != nullptr && block_ == other.block_; }

  // For holders that keep the text as one raw pointer (the JSON tree's packed values): the
  // buffer with this handle's reference, which adopt() or drop() later takes back.
  const Block* release() noexcept { return std::exchange(block_, nullptr); }
  static SharedText adopt(const Block* block) noexcept {
    SharedText text;
    text.block_ = block;
    return text;
  }
  static SharedText share(const Block* block) noexcept {
    hold(block);
    return adopt(block);
  }
  static void drop(const Block* block) noexcept {
    if (block && block->references.fetch_sub(1, std::memory_order_acq_rel) == 1) delete block;
  }
  static const std::string& text_of(const Block* block) { return block ? block->text : empty_string(); }

  friend bool operator==(const SharedText& a, const SharedText& b) { return a.view() == b.view(); }
  friend bool operator==(const SharedText& a, std::string_view b) { return a.view() == b; }
  friend bool operator==(const SharedText& a, const std::string& b) { return a.view() == b; }
  friend bool operator==(const SharedText& a, const char* b) { return a.view() == b; }
  friend auto operator<=>(const SharedText& a, const SharedText& b) { return a.view() <=> b.view(); }
  template <class Stream>
  friend auto operator<<(Stream& out, const SharedText& text) -> decltype(out << std::string_view()) {
    return out << text.view();
  }

 private:
  static void hold(const Block* block) noexcept {
    if (block) block->references.fetch_add(1, std::memory_order_relaxed);
  }
  static const std::string& empty_string() {
    static const std::string empty;
    return empty;
  }

  const Block* block_ = nullptr;
};

}  // namespace base

template <>
struct fmt::formatter<base::SharedText> : fmt::formatter<std::string_view> {
  template <class Context>
  auto format(const base::SharedText& text, Context& context) const {
    return fmt::formatter<std::string_view>::format(text.view(), context);
  }
};
