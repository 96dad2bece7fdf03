#pragma once
// How many times exclusive access to a document was granted so far in this process
// (`AnalysisModel::document_mut`, which every edit of a document goes through). What was built
// from a document may be out of date once this moved; while it stays, no document changed.

#include <cstdint>

namespace present {

std::uint64_t document_edit_grants();

}  // namespace present
