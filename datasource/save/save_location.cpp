#include "datasource/save/save_location.h"

#include <system_error>

#include "datasource/loading/loaded_document.h"

namespace fs = std::filesystem;

namespace datasource {

fs::path file_behind_links(const fs::path& target) {
  // As many links as the system itself follows in one path before it gives up.
  constexpr int kMostLinks = 40;
  fs::path path = target;
  for (int followed = 0; followed <= kMostLinks; ++followed) {
    std::error_code ec;
    const fs::file_status status = fs::symlink_status(path, ec);
    if (ec || !fs::is_symlink(status)) return path;
    const fs::path to = fs::read_symlink(path, ec);
    if (ec || to.empty()) return path;
    path = to.is_absolute() ? to : document_folder(path) / to;
  }
  return target;
}

}  // namespace datasource
