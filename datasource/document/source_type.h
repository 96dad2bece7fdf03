#pragma once
// The kinds of source a candidate start time of a media file is read from. The numbering
// is fixed: stored documents and candidate lists rely on it.

#include <cstdint>
#include <optional>
#include <string_view>

namespace datasource {

enum class SourceType : uint8_t {
  FileName = 0,
  FileSystemCreationTime = 1,
  FileSystemModificationTime = 2,
  QuicktimeCreationDate = 3,
  QuicktimeTimeCode = 4,
  MediaEncodedDate = 5,
  MediaRecordedDate = 6,
  MediaTaggedDate = 7,
  MediaWrittenDate = 8,
  SRT = 9,
  EXIF = 10,
  IPTC = 11,
  GPMF = 12,
};

inline constexpr int kSourceTypeCount = 13;

// The stored name, e.g. "QuicktimeCreationDate".
std::string_view source_type_name(SourceType type);

// The name shown to the user, e.g. "QuickTime Creation Time".
std::string_view source_type_display_name(SourceType type);

// The kind whose stored name equals the text exactly (letter case significant, no trimming).
std::optional<SourceType> source_type_from_name(std::string_view name);

}  // namespace datasource
