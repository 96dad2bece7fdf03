#pragma once
// A boat of the document with its annotations (comments and marked events) and, in a .tvd2
// document, its inline logs.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/json/record.h"
#include "base/result.h"
#include "base/shared_text.h"
#include "datasource/document/log_file.h"
#include "datasource/document/time_values.h"

namespace datasource {

struct Annotation {
  std::optional<std::string> key;
  std::optional<std::string> type;  // "Comment", "SailsUp", "SailsDown", ...
  std::optional<JsonTime> timestamp;
  std::optional<double> duration;
  // Shared with the document body it was read from, and with the comment lists shown.
  std::optional<base::SharedText> comment;
  std::optional<bool> user_entry;

  static constexpr std::string_view json_name = "Annotation";
  static auto json_members() {
    using namespace base::json;
    return std::make_tuple(optional("key", &Annotation::key), optional("type", &Annotation::type),
                           optional("timestamp", &Annotation::timestamp),
                           optional("duration", &Annotation::duration),
                           optional("comment", &Annotation::comment),
                           optional("userEntry", &Annotation::user_entry));
  }
  TAVIO_JSON_RECORD(Annotation)
  bool operator==(const Annotation&) const = default;
};

struct Boat {
  std::string key;
  // Shared with the document body it was read from, and with the presentation.
  std::optional<base::SharedText> name;
  std::optional<std::string> short_name;
  std::optional<std::string> class_name;
  std::optional<std::string> color;
  double boat_length = 0;
  double gps_offset = 0;
  std::optional<uint32_t> bin_cols_metadata_version;
  std::vector<Annotation> annotations;
  std::vector<LogFile> log_files;

  static constexpr std::string_view json_name = "Boat";
  static auto json_members() {
    using namespace base::json;
    return std::make_tuple(required("key", &Boat::key), optional("name", &Boat::name),
                           optional("shortName", &Boat::short_name),
                           optional("className", &Boat::class_name), optional("color", &Boat::color),
                           default_also_null("boatLength", &Boat::boat_length, 0.0),
                           default_also_null("gpsOffset", &Boat::gps_offset, 0.0),
                           optional("binColsMetadataVersion", &Boat::bin_cols_metadata_version),
                           default_also_null("annotations", &Boat::annotations),
                           default_also_null("logFiles", &Boat::log_files));
  }
  TAVIO_JSON_RECORD(Boat)
  bool operator==(const Boat&) const = default;
};

// A boat's "annotations" array read on its own, after an edit changed it in the body.
base::Result<std::vector<Annotation>> annotations_from_json_value(const base::json::JsonValue& v);

}  // namespace datasource
