/*
 * Keeps AppState's two most-recent lists and its install id. A document path is made absolute and
 * lexically normal before it is stored, so "./a.tav" and "b/../a.tav" push the same entry. A zone
 * name is trimmed and matched exactly. Each push removes earlier equal entries, puts the new one
 * first and cuts the list to its cap. The install id is made once and then returned unchanged with
 * the flag false.
 */
#include "tavio/state/app_state.h"

#include "base/uuid.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <random>
#include <system_error>

namespace tavio {
namespace {

// A lone "/" is kept whole: "/a//" becomes "/a", while "/" stays "/".
std::string_view without_trailing_separators(std::string_view p) {
  while (p.size() > 1 && p.back() == '/') p.remove_suffix(1);
  return p;
}

// Absolute, with "." and ".." resolved by text and links not followed; an empty path, or one
// that cannot be made absolute, stays as it is.
std::string full_path(std::string_view path) {
  if (path.empty()) return std::string(path);
  std::error_code ec;
  std::filesystem::path abs = std::filesystem::absolute(std::filesystem::path(path), ec);
  if (ec) return std::string(path);
  return abs.lexically_normal().string();
}

std::string_view trimmed(std::string_view text) {
  constexpr std::string_view blanks = " \t\n\r\f\v";
  const auto first = text.find_first_not_of(blanks);
  if (first == std::string_view::npos) return {};
  // Example: "  UTC \n" gives first 2 and last 4, so a length of 4 - 2 + 1 = 3 yields "UTC".
  return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

}  // namespace

bool same_path(std::string_view a, std::string_view b) {
  return std::filesystem::path(without_trailing_separators(a)) == std::filesystem::path(without_trailing_separators(b));
}

void AppState::push_recent_document(std::string_view path) {
  std::string full = full_path(path);
  std::erase_if(recent, [&](const std::string& entry) { return same_path(entry, full); });
  recent.insert(recent.begin(), std::move(full));
  if (recent.size() > kMaxRecentDocuments) recent.resize(kMaxRecentDocuments);
}

void AppState::push_recent_zone(std::string_view zone) {
  const std::string name(trimmed(zone));
  if (name.empty()) return;
  std::erase(recent_zones, name);
  recent_zones.insert(recent_zones.begin(), name);
  if (recent_zones.size() > kMaxRecentZones) recent_zones.resize(kMaxRecentZones);
}

std::pair<std::string, bool> AppState::install_id_or_create() {
  if (install_id) return {*install_id, false};
  install_id = new_install_id();
  return {*install_id, true};
}

std::string new_install_id() { return base::uuid_v4(); }

}  // namespace tavio
