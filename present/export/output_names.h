#pragma once
// Names of the files an export writes into a folder: a photo's name from its file and the
// time it was taken, and the rule that picks a free name without replacing anything,
// "{stem} ({i}){ext}" for i from 2 to 99.

#include <filesystem>
#include <optional>
#include <set>
#include <string>

namespace present {

// The names in use in one output folder (exact, case-sensitive), growing as names are handed out.
using TakenNames = std::set<std::string>;

// "{stem} {stamp}.jpg": the path's file stem (its name without the last extension) when it has
// one that is valid UTF-8, else "photo".
std::string stamped_photo_name(const std::filesystem::path& path, const std::string& stamp);

// The name itself when free, else the first free "{stem} ({i}){ext}" for i = 2 … 99 (the
// extension from the last "." on, empty without one), recorded as taken; none when all are.
std::optional<std::string> unique_file_name_in(const std::string& name, TakenNames& taken);

// Adds the name of every entry of the folder that can be read and whose name is valid UTF-8;
// false (nothing added) when the folder cannot be listed.
bool collect_folder_names(const std::filesystem::path& folder, TakenNames& taken);

}  // namespace present
