#include "tavio/app/import/relink_search.h"

namespace tavio {

// The search itself comes with media import and relinking; until then nothing is found and
// every load keeps its first model.
std::size_t search_missing_media(datasource::RelinkMap&, const std::vector<std::filesystem::path>&) { return 0; }

}  // namespace tavio
