/*
 * Splits import files by extension into those to probe and camera side files set aside, and turns
 * a skip reason into its label. find_srt_companions first collects the ".SRT" names the list's
 * ".MP4" videos imply, then classes each file against that set.
 */
#include "datasource/import/side_files.h"

#include <optional>
#include <string_view>

#include "base/ascii_text.h"
#include "base/utf8.h"
#include "datasource/document/stored_path.h"

namespace datasource {
namespace {

// The extension of a file name in ASCII lower case; none when the name is not valid UTF-8,
// has no "." or nothing after its last one.
std::optional<std::string> lowercase_extension(const std::filesystem::path& path) {
  const std::string& name = path.filename().native();
  if (!base::is_valid_utf8(name)) return std::nullopt;
  // The last dot counts: "clip.final.LRV" gives "lrv", and a name whose only dot is its first
  // character, such as ".thm", gives "thm".
  const auto dot = name.rfind('.');
  if (dot == std::string::npos || dot + 1 == name.size()) return std::nullopt;
  return base::ascii_lower(std::string_view(name).substr(dot + 1));
}

}  // namespace

std::string file_role_label(const SkipReason& reason) {
  switch (reason.kind) {
    case SkipKind::LowResolutionPreview:
      return "low-resolution preview";
    case SkipKind::Thumbnail:
      return "thumbnail";
    case SkipKind::SubtitlesAsTimestamp:
      return "subtitles, read as a timestamp";
    case SkipKind::Subtitles:
      return "subtitles";
    case SkipKind::Unreadable:
      break;
  }
  // Unreadable falls through to its failure text; the other kinds never read `failure`.
  return reason.failure;
}

std::unordered_set<std::string> add_srt_companion_names(const std::vector<std::filesystem::path>& files) {
  std::unordered_set<std::string> companions;
  for (const std::filesystem::path& path : files) {
    const std::string& text = path.native();
    // The whole path must end in ".MP4" in capitals: "/cam/GX01.MP4" adds the identity of
    // "/cam/GX01.SRT", while "clip.mp4" adds nothing.
    if (!base::is_valid_utf8(text) || !text.ends_with(".MP4")) continue;
    companions.insert(stored_path_identity(text.substr(0, text.size() - 4) + ".SRT"));
  }
  return companions;
}

SideFileSplit find_srt_companions(const std::vector<std::filesystem::path>& files) {
  const std::unordered_set<std::string> companions = add_srt_companion_names(files);
  SideFileSplit split;
  for (const std::filesystem::path& path : files) {
    const std::optional<std::string> ext = lowercase_extension(path);
    std::optional<SkipKind> kind;
    if (ext == "lrv") kind = SkipKind::LowResolutionPreview;
    if (ext == "thm") kind = SkipKind::Thumbnail;
    if (ext == "srt") {
      // An ".srt" file is the timestamp source only when its stored identity equals one of the
      // videos' ".SRT" names; any other is plain subtitles.
      kind = companions.contains(stored_path_identity(path.native())) ? SkipKind::SubtitlesAsTimestamp
                                                                        : SkipKind::Subtitles;
    }
    if (kind) {
      // Side files get an empty failure text; a file without a usable extension, including a name
      // that is not UTF-8, goes to the probe.
      split.skipped.push_back({path, {*kind, {}}});
    } else {
      split.to_probe.push_back(path);
    }
  }
  return split;
}

}  // namespace datasource
