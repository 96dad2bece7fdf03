#include "present/export/output_names.h"

#include <system_error>

#include <fmt/format.h>

#include "base/utf8.h"

namespace present {

std::string stamped_photo_name(const std::filesystem::path& path, const std::string& stamp) {
  const std::string stem = path.stem().string();
  const bool usable = !stem.empty() && base::is_valid_utf8(stem);
  return fmt::format("{} {}.jpg", usable ? stem : "photo", stamp);
}

std::optional<std::string> unique_file_name_in(const std::string& name, TakenNames& taken) {
  if (taken.insert(name).second) return name;
  const std::size_t dot = name.rfind('.');
  const std::string stem = dot == std::string::npos ? name : name.substr(0, dot);
  const std::string ext = dot == std::string::npos ? std::string() : name.substr(dot);
  for (int i = 2; i <= 99; ++i) {
    std::string candidate = fmt::format("{} ({}){}", stem, i, ext);
    if (taken.insert(candidate).second) return candidate;
  }
  return std::nullopt;
}

bool collect_folder_names(const std::filesystem::path& folder, TakenNames& taken) {
  std::error_code error;
  std::filesystem::directory_iterator it(folder, error);
  if (error) return false;
  for (; it != std::filesystem::directory_iterator(); it.increment(error)) {
    if (error) break;
    const std::string name = it->path().filename().string();
    if (base::is_valid_utf8(name)) taken.insert(name);
  }
  return true;
}

}  // namespace present
