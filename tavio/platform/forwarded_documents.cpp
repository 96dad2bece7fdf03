/*
 * Keeps one process-wide list of forwarded paths behind a mutex: any thread appends to it, and the
 * taker swaps the whole list out, leaving it empty.
 */
#include "tavio/platform/forwarded_documents.h"

#include <mutex>
#include <utility>

namespace tavio::platform {
namespace {

std::mutex forwarded_mutex;
std::vector<std::filesystem::path> forwarded;

}  // namespace

void add_forwarded_documents(std::vector<std::filesystem::path> paths) {
  std::lock_guard lock(forwarded_mutex);
  for (auto& path : paths) forwarded.push_back(std::move(path));
}

std::vector<std::filesystem::path> take_forwarded_documents() {
  std::lock_guard lock(forwarded_mutex);
  return std::exchange(forwarded, {});
}

}  // namespace tavio::platform
