#pragma once
// Names of the files an export writes: a group's name made safe for a file name, a free name
// among those already taken in a folder, and the names a folder already holds.

#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "base/result.h"
#include "present/export/output_files.h"

namespace present {

// The text with each of " * / : < > ? \ | replaced by "-" and every character up to U+0020
// by a blank; other characters, non-ASCII ones included, are kept.
std::string sanitize_file_name(std::string_view text);

// `name` when it is not taken, else "{stem} ({i}){ext}" for the first free i from 2 to 99 (the
// extension is the part from the last "."); the name returned is recorded as taken. None when
// every variant is taken.
std::optional<std::string> unique_file_name_in(const std::string& name, std::set<std::string>& taken);

// The names of a folder's entries; entries that cannot be read and names that are not valid
// UTF-8 are skipped. Empty for a folder that cannot be listed.
std::set<std::string> folder_file_names(const std::filesystem::path& folder);

// A new empty file reserved in `folder` for `name` (or a free numbered variant of it): created
// only when no file of that name exists, never through a link. A name that turns out to exist
// (one the set missed) is skipped for the next free one. The file is closed again at once.
struct ReservedFile {
  std::filesystem::path path;
  FileIdentity identity;
};
base::Result<ReservedFile> reserve_file_in(const std::filesystem::path& folder, const std::string& name,
                                           std::set<std::string>& taken);

}  // namespace present
