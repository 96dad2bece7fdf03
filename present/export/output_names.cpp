/*
 * Turns text into usable file names and finds or claims names no file in a folder has yet.
 * folder_file_names seeds a set of taken names, and unique_file_name_in and reserve_file_in draw
 * from that set, adding each name they hand out so that later calls skip it.
 */
#include "present/export/output_names.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <fmt/format.h>

#include "base/utf8.h"

namespace present {

std::string sanitize_file_name(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    switch (c) {
      case '"': case '*': case '/': case ':': case '<': case '>': case '?': case '\\': case '|':
        c = '-';
        break;
      default:
        // Bytes 0x80 and above stay as they are, so multi-byte UTF-8 characters pass through; e.g.
        // "a/b:c" followed by a newline becomes "a-b-c" followed by a blank.
        if (static_cast<unsigned char>(c) <= 0x20) c = ' ';
    }
  }
  return out;
}

std::optional<std::string> unique_file_name_in(const std::string& name, std::set<std::string>& taken) {
  if (taken.insert(name).second) return name;
  // e.g. with "clip.jpg" taken the result is "clip (2).jpg", "archive.tar.gz" gives "archive.tar
  // (2).gz", and "notes" gives "notes (2)".
  const std::size_t dot = name.rfind('.');
  const std::string stem = dot == std::string::npos ? name : name.substr(0, dot);
  const std::string ext = dot == std::string::npos ? std::string() : name.substr(dot);
  for (int i = 2; i <= 99; ++i) {
    std::string candidate = fmt::format("{} ({}){}", stem, i, ext);
    if (taken.insert(candidate).second) return candidate;
  }
  return std::nullopt;
}

std::set<std::string> folder_file_names(const std::filesystem::path& folder) {
  std::set<std::string> names;
  std::error_code error;
  std::filesystem::directory_iterator it(folder, error);
  if (error) return names;
  // The error_code overloads do not throw; an error while stepping ends the listing with the names
  // gathered so far.
  for (; it != std::filesystem::directory_iterator(); it.increment(error)) {
    if (error) break;
    const std::string name = it->path().filename().string();
    if (base::is_valid_utf8(name)) names.insert(name);
  }
  return names;
}

base::Result<ReservedFile> reserve_file_in(const std::filesystem::path& folder, const std::string& name,
                                           std::set<std::string>& taken) {
  while (true) {
    const std::optional<std::string> free = unique_file_name_in(name, taken);
    if (!free) return base::make_error(fmt::format("no unused file name left for {} in {}", name, folder.string()));
    const std::filesystem::path path = folder / *free;
    // O_EXCL makes creation fail with EEXIST rather than reuse an existing file; since every name
    // tried stays in taken, the loop ends after at most the 99 names unique_file_name_in can
    // offer.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) {
      const int error = errno;
      if (error == EEXIST) continue;  // the name is in the set now: the next one is tried
      return base::make_error(fmt::format("cannot create {}: {}", path.string(), std::strerror(error)));
    }
    struct stat info {};
    const bool known = ::fstat(fd, &info) == 0;
    ::close(fd);
    if (!known) return base::make_error(fmt::format("cannot create {}: {}", path.string(), std::strerror(errno)));
    return ReservedFile{path, FileIdentity{std::uint64_t(info.st_dev), std::uint64_t(info.st_ino)}};
  }
}

}  // namespace present
