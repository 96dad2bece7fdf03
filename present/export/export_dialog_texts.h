#pragma once
// The texts the export dialog shows, made from its state alone, so that they can be checked
// without drawing the dialog.

#include <cstdint>
#include <optional>
#include <string>

#include "base/result.h"
#include "present/export/export_dialog_state.h"

namespace present {

// "Export photo", "Export {n} photos", "Export video" or "Export maneuver clips".
std::string export_dialog_heading(const ExportDialogState& state);

// "{name} ({w}x{h})" of a resolution preset at the chosen aspect.
std::string resolution_label(const ExportDialogState& state, std::uint8_t preset);

// The quality combo's text of a preset ("High — 10 Mbit/s (approx. 76 MB)") or of the custom
// rate ("Custom — 10.0 Mbit/s"), for the size of the dialog's valid range.
std::string quality_text(const ExportDialogState& state, const QualityChoice& choice);

// A codec choice: its label, with " (hardware accelerated)" when an encoder reports it.
std::string encoder_choice_text(const EncoderChoice& choice);

// "Media group (29.97)", or a chosen rate "{r} fps".
std::string group_rate_label(const ExportDialogState& state);
std::string fixed_rate_label(double fps);

// "Auto (1.00x)": the overlay scale the output would get automatically.
float auto_overlay_scale(const ExportDialogState& state);

// The single-video range line: the message of a range that cannot be exported, or
// "{start} — duration {d} at {r} fps ({n} frames)". `error` tells which.
struct RangeLine {
  std::string text;
  bool error = false;
};
RangeLine range_summary_line(const ExportDialogState& state);

// "approx. {size} output" for valid settings (kB and MB in their shortest decimal form), else
// the message.
RangeLine export_status_line(const ExportDialogState& state, const base::Result<ExportSettings>& validated);

// "{n} maneuvers on the timeline" or "{boat}'s maneuvers — {n} on the timeline".
std::string maneuver_total_label(const ClipSourceInfo& info);
// "no maneuvers", "1 maneuver", "{n} maneuvers".
std::string maneuver_count_text(std::uint64_t n);
// A range choice's row: "{name} ({start} to {end}) — {count}".
std::string clip_range_row_label(const ExportDialogState& state, ClipRangeSource source);
inline constexpr const char* kClipRangeNames[3] = {"Timeline selection", "Visible range", "Whole document"};
inline constexpr const char* kManeuverKindNames[3] = {"Tacks and gybes", "Tacks only", "Gybes only"};

// The settings of the first planned clip, or the reason none can be built; none while the
// chosen plan has no clip.
std::optional<base::Result<ExportSettings>> validate_clip_export(const ExportDialogState& state);

// Under the clip list: the message that says why nothing can be exported, or
// "{n} clips · {d} of media · approx. {size}".
RangeLine clip_list_line(const ExportDialogState& state, const std::optional<base::Result<ExportSettings>>& validated);

// "{m} maneuvers · {c} clips · {s} skipped, no footage in {group}" when a maneuver was
// skipped; none otherwise.
std::optional<std::string> skipped_maneuvers_line(const ExportDialogState& state);

}  // namespace present
