#pragma once
// The export range as the dialog edits it: clock texts read into times near the bound they
// replace, the checks that turn a range into settings or into the reason it cannot be
// exported, and the size estimate of an output.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"
#include "present/export/export_dialog_state.h"

namespace present {

// "HH:MM" or "HH:MM:SS(.fff)" (blanks around pieces allowed, "+" before hour and minute) read
// as a wall-clock time in the zone (UTC without one) on the reference's local date, then moved
// by whole days to within half a day of the reference. None for text that does not parse, a
// time out of range or a reference that is not finite.
std::optional<double> parse_clock_entry(const std::optional<std::string>& zone, std::string_view text,
                                        double reference);

// The footage as [lo, hi] (the group's first and last time in order).
TimeRange footage_bounds(const ExportDialogState& state);

// The range clamped into the footage when it is a valid export range; none otherwise.
std::optional<TimeRange> clamped_export_range(const ExportDialogState& state);

// The range clamped into the footage, or the message that says why it cannot be exported: the
// one check of the dialog's range, for its summary line and its Export alike.
base::Result<TimeRange> checked_export_range(const ExportDialogState& state);

// The settings of a single video over the dialog's range, or the message that says why the
// range cannot be exported (or why no settings can be built).
base::Result<ExportSettings> validate_export_range(const ExportDialogState& state);

// Bytes of `seconds` of output at the video rate plus 128 kbit/s of audio when included;
// 0 unless the length is a positive finite number.
std::uint64_t estimate_export_bytes(double seconds, std::uint32_t video_bitrate, bool include_audio);
// "{:.2} GB" from 10^9 bytes, "{:.0} MB" from 10^6, else "{:.0} kB".
std::string whole_size_text(std::uint64_t bytes);
// The same steps with kB and MB in their shortest decimal form ("1.923 MB"): the status line
// under the dialog.
std::string exact_size_text(std::uint64_t bytes);

}  // namespace present
