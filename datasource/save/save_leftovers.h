#pragma once
// Leftovers of saves that were killed half-way: the temporary files ".<file name>.orvansave-…"
// that a finished or failed save renames or removes, but a killed one leaves beside the
// document, as large as the document itself.

#include <chrono>
#include <filesystem>
#include <vector>

namespace datasource {

// Removes the leftovers of earlier saves of `target` from its folder and gives the paths removed.
// Only names of this document's own pattern are touched, and only regular files (never through a
// link) owned by this user that no running save holds: a save holds a lock on its temporary
// file from just after its creation until it is renamed or removed (take_save_lock), and a file
// changed less than `min_age` ago is left alone too, in case its save has only just created it.
std::vector<std::filesystem::path> remove_save_leftovers(
    const std::filesystem::path& target, std::chrono::seconds min_age = std::chrono::seconds(10));

// Marks a temporary save file, through a descriptor of it, as held by a running save; the lock
// goes when that descriptor is closed.
void take_save_lock(int fd);

}  // namespace datasource
