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

// `size` zero bytes.
std::vector<std::uint8_t> make_byte_buffer(std::size_t size);

}  // namespace base
