#pragma once
// The interpretation bar's editing state, kept by its media window between passes, and what
// one pass of the bar asks for: the text typed into its fields and not yet applied, the zone
// menu's filter, and the change slots that become the window's one time change.

#include <optional>
#include <string>

#include "base/time/time_components.h"
#include "tavio/app/core/action.h"

namespace tavio {

struct MediaBarEdit {
  std::string zone_filter;
  std::optional<std::string> file_time_input;
  std::optional<std::string> offset_input;
  bool zone_menu_open = false;

  bool operator==(const MediaBarEdit&) const = default;
};

// What the bar's controls filled in one pass.
struct MediaBarSlots {
  std::optional<action::TimeSourceChange> source;
  bool custom_time = false;
  std::optional<base::TimeComponents> file_time;
  std::optional<std::string> zone;
  std::optional<double> offset;
};

// The first filled slot in the order source, custom time, file time, zone, offset.
std::optional<action::MediaTimeChange> first_media_time_change(const MediaBarSlots& slots);

// A field's typed text when its editing ended in this pass (Enter or focus lost): text that
// parses is applied and forgotten; text that does not stays as typed, unless it is blank, which
// is forgotten so the field shows the current value again.
std::optional<base::TimeComponents> settle_file_time_input(std::optional<std::string>& typed);
std::optional<double> settle_offset_input(std::optional<std::string>& typed);

}  // namespace tavio
