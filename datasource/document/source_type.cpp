/*
 * Maps each SourceType to its stored and displayed names through one table indexed by the enum's
 * numeric value, and finds a kind from its stored name by a linear search.
 */
#include "datasource/document/source_type.h"

#include <array>

namespace datasource {
namespace {

struct Names {
  std::string_view stored;
  std::string_view shown;
};

// The row at index i must describe the kind numbered i, because both name lookups index by the
// enum value and the reverse lookup casts the index back to the enum.
constexpr std::array<Names, kSourceTypeCount> kNames{{
    {"FileName", "File Name"},
    {"FileSystemCreationTime", "File Creation Time"},
    {"FileSystemModificationTime", "File Modification Time"},
    {"QuicktimeCreationDate", "QuickTime Creation Time"},
    {"QuicktimeTimeCode", "QuickTime Time Code"},
    {"MediaEncodedDate", "Encoded Time"},
    {"MediaRecordedDate", "Recorded Time"},
    {"MediaTaggedDate", "Tagged Time"},
    {"MediaWrittenDate", "Written Time"},
    {"SRT", "SRT Timestamp"},
    {"EXIF", "EXIF Creation Time"},
    {"IPTC", "IPTC Creation Time"},
    {"GPMF", "GPS Time (GoPro GPMF)"},
}};

}  // namespace

std::string_view source_type_name(SourceType type) {
  return kNames[static_cast<size_t>(type)].stored;
}

std::string_view source_type_display_name(SourceType type) {
  return kNames[static_cast<size_t>(type)].shown;
}

std::optional<SourceType> source_type_from_name(std::string_view name) {
  // Compares bytes exactly and returns the first match: "SRT" gives SourceType::SRT, while "srt"
  // or " SRT" give none.
  for (size_t i = 0; i < kNames.size(); ++i) {
    if (kNames[i].stored == name) return static_cast<SourceType>(i);
  }
  return std::nullopt;
}

}  // namespace datasource
