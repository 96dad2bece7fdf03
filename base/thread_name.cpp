#include "base/thread_name.h"

#include <pthread.h>

namespace base {

std::string cut_thread_name(std::string_view name) {
  if (name.size() <= kThreadNameBytes) return std::string(name);
  std::size_t end = kThreadNameBytes;
  // Step back over continuation bytes (10xxxxxx) to the start of the character that straddles
  // the limit.
  while (end > 0 && (static_cast<unsigned char>(name[end]) & 0xC0) == 0x80) --end;
  return std::string(name.substr(0, end));
}

void name_current_thread(std::string_view name) {
  const std::string cut = cut_thread_name(name);
  pthread_setname_np(pthread_self(), cut.c_str());
}

}  // namespace base
