/*
 * Builds what the interpretation bar shows from the selected files' time facts, comparing every
 * file against the first. CheckState counts how many files a menu row applies to. Time Source rows
 * come from the first file's candidates that all other selected files share, each showing the
 * start it implies.
 */
#include "present/media_window/media_bar_state.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <map>

#include "base/time/stored_components.h"
#include "base/time/zones.h"
#include "datasource/document/source_type.h"

namespace present {
namespace {

// Zero files give None, every file gives All, else Some: 2 of 3 gives Some.
CheckState count_state(std::size_t count, std::size_t total) {
  if (count == 0) return CheckState::None;
  return count == total ? CheckState::All : CheckState::Some;
}

// Candidates are the same row when source, start-or-end and media kind match; the stamp's value is
// not compared.
bool same_identity(const datasource::TimestampCandidate& a, const datasource::TimestampCandidate& b) {
  return a.timestamp.source == b.timestamp.source && a.start_or_end == b.start_or_end && a.media_kind == b.media_kind;
}

std::string reading_name(const datasource::TimestampCandidate& candidate) {
  return std::string(datasource::start_or_end_name(candidate.start_or_end));
}

std::string zone_or_utc(std::string_view zone) {
  return base::is_known_time_zone(zone) ? std::string(zone) : std::string("UTC");
}

// The start the candidate implies, as the menu writes it.
std::string candidate_time_text(const datasource::TimestampCandidate& candidate, const FileTimeFacts& first,
                                std::string_view fallback_zone) {
  const std::optional<std::string>& zone = candidate.timestamp.time_zone;
  // Passes whether the reading is the end, the first file's duration, and the candidate's own zone
  // or the fallback zone.
  const std::optional<double> start = datasource::unix_time_of_components(
      candidate.timestamp.time_components, candidate.start_or_end == datasource::StartOrEnd::End, zone,
      first.duration, std::string(fallback_zone));
  // A start that cannot be computed or is not finite shows as a dash.
  if (!start || !std::isfinite(*start)) return "—";
  const std::optional<std::string> text =
      base::format_date_time_zone(*start, zone_or_utc(zone ? std::string_view(*zone) : fallback_zone));
  if (!text) return "—";
  if (zone) return *text;
  // Without a zone of its own the time shows no offset.
  return text->substr(0, text->rfind(' '));
}

std::vector<SourceChoice> source_choices(const std::vector<const FileTimeFacts*>& selected,
                                         std::string_view fallback_zone) {
  const FileTimeFacts& first = *selected.front();
  std::vector<SourceChoice> choices;
  std::vector<const datasource::TimestampCandidate*> kept;
  for (const datasource::TimestampCandidate& candidate : first.candidates) {
    // Only candidates every other selected file also has become rows; with one file all pass.
    // Repeats within the first file are skipped through kept.
    const bool shared = std::all_of(selected.begin() + 1, selected.end(), [&](const FileTimeFacts* other) {
      return std::any_of(other->candidates.begin(), other->candidates.end(),
                         [&](const auto& c) { return same_identity(c, candidate); });
    });
    const bool repeated =
        std::any_of(kept.begin(), kept.end(), [&](const auto* k) { return same_identity(*k, candidate); });
    if (!shared || repeated) continue;
    kept.push_back(&candidate);
    SourceChoice choice;
    choice.source = std::string(datasource::source_type_name(candidate.timestamp.source));
    choice.reading = reading_name(candidate);
    choice.label = datasource::describe_timestamp_source(candidate);
    // Counts files whose preferred source and reading match this row, so 2 of 3 selected gives
    // Some.
    const auto placed_by_it = std::count_if(selected.begin(), selected.end(), [&](const FileTimeFacts* f) {
      return f->preferred_source == choice.source && f->start_or_end == choice.reading;
    });
    choice.state = count_state(static_cast<std::size_t>(placed_by_it), selected.size());
    choice.time_text = candidate_time_text(candidate, first, fallback_zone);
    // The time shown is the first file's, so with several files it is prefixed with that file's
    // name.
    if (selected.size() >= 2) choice.time_text = first.name + ": " + choice.time_text;
    choices.push_back(std::move(choice));
  }
  return choices;
}

std::string source_label(const std::vector<const FileTimeFacts*>& selected) {
  const FileTimeFacts& first = *selected.front();
  // Files agree when their preferred sources are equal and, if set, their readings too;
  // custom-time files agree whatever their reading.
  const bool same = std::all_of(selected.begin(), selected.end(), [&](const FileTimeFacts* f) {
    return f->preferred_source == first.preferred_source && (!f->preferred_source || f->start_or_end == first.start_or_end);
  });
  if (!same) return "Mixed Sources";
  if (!first.preferred_source) return "Custom Time";
  const std::string& preferred = *first.preferred_source;
  // Prefers the first file's own description of the candidate; otherwise uses the type's display
  // name, or the stored name when it names no known type.
  for (const datasource::TimestampCandidate& candidate : first.candidates) {
    if (datasource::source_type_name(candidate.timestamp.source) == preferred &&
        reading_name(candidate) == first.start_or_end) {
      return datasource::describe_timestamp_source(candidate);
    }
  }
  if (const auto type = datasource::source_type_from_name(preferred)) {
    return fmt::format("{} ({})", datasource::source_type_display_name(*type), first.start_or_end);
  }
  return fmt::format("{} ({})", preferred, first.start_or_end);
}

}  // namespace

std::string offset_field_text(double offset) {
  // 2.5 gives "2.500", trimmed to "2.5"; 3 gives "3"; -0.0004 gives "-0.000", trimmed to "-0",
  // then "0".
  std::string text = fmt::format("{:.3f}", offset);
  if (text.find('.') != std::string::npos) {
    while (text.ends_with('0')) text.pop_back();
    while (text.ends_with('.')) text.pop_back();
  }
  if (text == "-0") text = "0";
  return text;
}

std::string file_time_field_text(const std::optional<base::TimeComponents>& time) {
  if (!time || !base::stored_date_is_valid(*time)) return {};
  // Out-of-range fields give an empty text; the month is stored from 0 and printed plus one.
  if (time->hour > 23 || time->minute > 59 || time->second > 59 || time->millisecond > 999) return {};
  return fmt::format("{:04}-{:02}-{:02} {:02}:{:02}:{:02}.{:03}", time->year, time->month + 1, time->date, time->hour,
                     time->minute, time->second, time->millisecond);
}

std::vector<std::pair<std::string, std::size_t>> zones_in_use(const std::vector<datasource::MediaGroup>& groups) {
  std::map<std::string, std::size_t> counts;
  for (const datasource::MediaGroup& group : groups) {
    for (const datasource::Asset& asset : group.assets) {
      // Files without a zone are not counted; std::map keeps the names sorted for the result.
      if (asset.file_time_zone) ++counts[*asset.file_time_zone];
    }
  }
  return {counts.begin(), counts.end()};
}

MediaBarState build_media_bar_state(const std::vector<const FileTimeFacts*>& selected, std::string_view fallback_zone,
                                    const ZoneChoiceContext& context) {
  MediaBarState state;
  // With no selection, the defaults stay: disabled, and both labels read "Select Files".
  if (selected.empty()) return state;
  const FileTimeFacts& first = *selected.front();
  state.enabled = true;
  state.reference_time = first.placing_time;
  state.first_offset = first.offset;
  state.offsets_agree =
      std::all_of(selected.begin(), selected.end(), [&](const FileTimeFacts* f) { return f->offset == first.offset; });
  state.source_choices = source_choices(selected, fallback_zone);
  const auto custom = std::count_if(selected.begin(), selected.end(),
                                    [](const FileTimeFacts* f) { return !f->preferred_source.has_value(); });
  state.custom_state = count_state(static_cast<std::size_t>(custom), selected.size());
  // The file time field shows only when every selected file uses a custom time.
  state.show_file_time = state.custom_state == CheckState::All;
  state.source_label = source_label(selected);
  state.file_time_text = file_time_field_text(first.file_time);

  std::vector<std::optional<std::string>> zones;
  zones.reserve(selected.size());
  for (const FileTimeFacts* f : selected) zones.push_back(f->zone);
  // The shared zone when every file has the same one, "Not set" when none has any, else "Mixed
  // Zones", including some set and some unset.
  if (first.zone && std::all_of(zones.begin(), zones.end(), [&](const auto& z) { return z == first.zone; })) {
    state.zone_label = *first.zone;
    state.common_zone = first.zone;
  } else if (std::none_of(zones.begin(), zones.end(), [](const auto& z) { return z.has_value(); })) {
    state.zone_label = "Not set";
  } else {
    state.zone_label = "Mixed Zones";
  }
  state.offset_text = state.offsets_agree ? offset_field_text(first.offset) : std::string("Mixed");
  state.zone_choices = build_zone_choices(zones, context);
  return state;
}

}  // namespace present
