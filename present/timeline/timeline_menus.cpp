/*
 * Builds the zoom preset rows, opens the comment menu from secondary-button events, and finds
 * comments again. take_secondary_button keeps a press on the track as pending and opens the menu
 * on its release. It then picks the nearest comment within kCommentPickDistance points of the
 * press. find_timeline_event finds a stored comment in a rebuilt list, first by an exact match,
 * then by a single loose one.
 */
#include "present/timeline/timeline_menus.h"

#include <fmt/format.h>

#include <cmath>

#include "present/comment_preview.h"

namespace present {
namespace {

bool same_boat(const TimelineEvent& a, const TimelineEvent& b) {
  // Events without a source never match, not even each other.
  return a.source && b.source && a.source->boat_key == b.source->boat_key;
}

bool exact_match(const TimelineEvent& candidate, const TimelineEvent& stored) {
  if (!same_boat(candidate, stored) || candidate.boat_index != stored.boat_index ||
      candidate.annotation_index != stored.annotation_index) {
    return false;
  }
  // With an annotation key, identity is the key; without one, it is the exact time.
  if (stored.source->annotation_key) return candidate.source->annotation_key == stored.source->annotation_key;
  return candidate.time == stored.time;
}

bool loose_match(const TimelineEvent& candidate, const TimelineEvent& stored) {
  if (!same_boat(candidate, stored)) return false;
  if (stored.source->annotation_key) return candidate.source->annotation_key == stored.source->annotation_key;
  // A keyed stored event matches only by its key. An unkeyed one needs an unkeyed candidate with
  // equal time and text, whatever its indices.
  return !candidate.source->annotation_key && candidate.time == stored.time && candidate.text == stored.text;
}

}  // namespace

std::vector<ZoomMenuRow> zoom_menu_rows(const TimelineModel& model, const ZoomPreset& current) {
  std::vector<ZoomMenuRow> rows;
  const ZoomPreset all{ZoomPreset::AllRaces{}};
  rows.push_back({model.zoom_preset_label(all), current == all, all});
  // Races are numbered from 1, with one row each after the all-races row.
  for (std::size_t n = 1; n <= model.races.size(); ++n) {
    const ZoomPreset race{ZoomPreset::Race{n}};
    rows.push_back({model.zoom_preset_label(race), current == race, race});
  }
  return rows;
}

bool apply_zoom_choice(TimelineState& state, const TimelineModel& model, const ZoomPreset& choice) {
  if (std::holds_alternative<ZoomPreset::AllRaces>(choice.value)) {
    // All races locks the view to the whole data span.
    set_locked_view(state, {model.data_span.lo, model.data_span.hi});
    return true;
  }
  if (const auto* race = std::get_if<ZoomPreset::Race>(&choice.value)) {
    if (const std::optional<TimelineView> view = model.race_zoom_range(race->number)) {
      set_locked_view(state, *view);
      return true;
    }
  }
  // Returns false when the race number has no zoom range, leaving the view unchanged.
  return false;
}

bool take_secondary_button(TimelineState& state, const TimelineGeometry& geometry, const TimelineModel& model,
                           const std::vector<SecondaryButtonEvent>& events) {
  bool opened = false;
  for (const SecondaryButtonEvent& event : events) {
    if (event.down) {
      // Each press replaces any pending one. A press off the track leaves none, so its release
      // opens nothing.
      state.pending_secondary.reset();
      if (event.on_track) {
        state.pending_secondary = CommentMenuRequest{time_at_x(geometry, state.view, event.x), event.x, event.y};
      }
    } else if (state.pending_secondary) {
      // The menu opens at the press's time and place, not the release's.
      state.comment_menu = *std::exchange(state.pending_secondary, std::nullopt);
      opened = true;
    }
  }
  if (opened) {
    // The pick distance in points becomes seconds at the current zoom.
    const double tolerance = kCommentPickDistance / geometry.track_width * view_span(state.view);
    state.comment_target = nearest_timeline_event(model.comments, state.comment_menu->time, tolerance);
  }
  return opened;
}

std::optional<TimelineEvent> nearest_timeline_event(const std::vector<TimelineEvent>& comments, double time,
                                                    double tolerance) {
  const TimelineEvent* nearest = nullptr;
  double best = 0;
  for (const TimelineEvent& comment : comments) {
    const double distance = std::fabs(comment.time - time);
    // Writing the test as !(≤) also skips NaN distances.
    if (!(distance <= tolerance)) continue;
    // Ties go to the earlier comment: at 10 s, with comments at 9 s and 11 s, the one at 9 s wins.
    if (!nearest || distance < best || (distance == best && comment.time < nearest->time)) {
      nearest = &comment;
      best = distance;
    }
  }
  // If the nearest comment has no source, the result is none, even when a sourced comment lies
  // farther away.
  if (!nearest || !nearest->source) return std::nullopt;
  return *nearest;
}

std::optional<TimelineEvent> find_timeline_event(const std::vector<TimelineEvent>& comments,
                                                 const TimelineEvent& stored) {
  if (!stored.source) return std::nullopt;
  for (const TimelineEvent& comment : comments) {
    if (exact_match(comment, stored)) return comment;
  }
  const TimelineEvent* found = nullptr;
  for (const TimelineEvent& comment : comments) {
    if (!loose_match(comment, stored)) continue;
    // A second loose match makes the result ambiguous, so none is returned.
    if (found) return std::nullopt;
    found = &comment;
  }
  if (!found) return std::nullopt;
  return *found;
}

std::string add_comment_label(const TimelineModel& model, double time) {
  return fmt::format("Add Comment at {}…", model.format_clock_hms(time));
}

std::string delete_comment_label(std::string_view text) {
  const std::string preview = comment_preview_text(text);
  // An empty preview gives the label without quotes.
  if (preview.empty()) return "Delete Comment";
  return fmt::format("Delete Comment “{}”", preview);
}

}  // namespace present
