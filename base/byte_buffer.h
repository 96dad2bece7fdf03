#pragma once
// Large byte buffers. Filling hundreds of megabytes of fresh memory costs one page fault per
// 4 KiB page, which on virtual machines can cost as much as decompressing the bytes; buffers of
// some size ask the kernel for huge pages before they are first touched.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace base {

// Asks for transparent huge pages over the whole 2 MiB pages inside [data, data + size); a hint
// that may be ignored.
void advise_huge_pages(void* data, std::size_t size);

// `count` zero values of a plain type, on huge pages when the buffer is large enough.
template <class T>
std::vector<T> make_large_buffer(std::size_t count) {
  std::vector<T> values;
  if (count * sizeof(T) >= (std::size_t{4} << 20)) {
    values.reserve(count);
    advise_huge_pages(values.data(), count * sizeof(T));
  }
  values.resize(count);
  return values;
}

// `size` zero bytes.
inline std::vector<std::uint8_t> make_byte_buffer(std::size_t size) { return make_large_buffer<std::uint8_t>(size); }

}  // namespace base
