#pragma once
// What the interpretation bar shows for the selected files: which recorded time places them,
// their file time, their zone and their offset, and the choices of its two menus. Rebuilt on
// every pass from the selected files' time facts.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "datasource/document/media_group.h"
#include "present/media_window/media_row.h"
#include "present/media_window/zone_search.h"

namespace present {

// How many of the selected files a menu row applies to.
enum class CheckState : std::uint8_t { None = 0, Some = 1, All = 2 };

// One entry of the Time Source menu.
struct SourceChoice {
  std::string source;   // a source type's stored name
  std::string reading;  // "Start" or "End"
  std::string label;
  std::string time_text;
  CheckState state = CheckState::None;

  bool operator==(const SourceChoice&) const = default;
};

struct MediaBarState {
  std::optional<PlacingTime> reference_time;
  bool offsets_agree = false;
  double first_offset = 0;
  std::vector<SourceChoice> source_choices;
  std::string source_label = "Select Files";
  std::string file_time_text;
  std::string zone_label = "Select Files";
  std::vector<ZoneChoice> zone_choices;
  std::string offset_text;
  std::optional<std::string> common_zone;
  bool enabled = false;
  bool show_file_time = false;
  CheckState custom_state = CheckState::None;
};

// Builds the state from the selected files in selection order. `fallback_zone` reads the
// times of time stamps without a zone (the computer's zone, else "UTC").
MediaBarState build_media_bar_state(const std::vector<const FileTimeFacts*>& selected, std::string_view fallback_zone,
                                    const ZoneChoiceContext& context);

// "2.5", "3", "0" (for -0.0004): three decimals without trailing zeros or point.
std::string offset_field_text(double offset);

// "2024-06-01 14:03:07.400"; empty for components that name no real date and time.
std::string file_time_field_text(const std::optional<base::TimeComponents>& time);

// Every zone the document's files carry, with its number of files, ordered by name.
std::vector<std::pair<std::string, std::size_t>> zones_in_use(const std::vector<datasource::MediaGroup>& groups);

}  // namespace present
