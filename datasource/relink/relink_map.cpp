#include "datasource/relink/relink_map.h"

#include "datasource/document/stored_path.h"

namespace datasource {
namespace {

template <class Remap>
void add_or_replace(std::vector<Remap>& list, std::string from, std::string to) {
  for (Remap& entry : list) {
    if (stored_paths_equal(entry.from, from)) {
      entry.to = std::move(to);
      return;
    }
  }
  list.push_back(Remap{std::move(from), std::move(to)});
}

}  // namespace

void RelinkMap::add_file(std::string from, std::string to) {
  add_or_replace(files, std::move(from), std::move(to));
}

void RelinkMap::add_dir(std::string from, std::string to) {
  add_or_replace(dirs, std::move(from), std::move(to));
}

}  // namespace datasource
