/*
 * The metrics editor's logic without a window: panel size and title, row names, the channel
 * catalogue filtered by each name's format, search rows built on the export picker's matching, and
 * applying one frame's requests to a MetricSet. apply_metrics_editor_requests sends the move, add
 * and remove through apply_list_requests on the chosen list, then applies the reset, so a reset in
 * the same frame replaces those edits. The overlay helpers turn the size controls into an
 * OverlayScale, decide when a new one is queued, and bring the controls back in line when the
 * setting changes elsewhere.
 */
#include "present/metrics_editor/metrics_editor_rules.h"

#include <algorithm>
#include <cmath>

#include "present/export/metric_picker.h"
#include "present/metric_format.h"

namespace present {
namespace {

// Whether a listed metric already reads the new metric's first channel.
bool first_channel_listed(const std::vector<Metric>& list, const Metric& metric) {
  // A new metric with no channel never counts as listed, so it is always appended.
  if (metric.channels.empty()) return false;
  return std::any_of(list.begin(), list.end(), [&](const Metric& listed) {
    return !listed.channels.empty() && listed.channels.front() == metric.channels.front();
  });
}

bool apply_list_requests(std::vector<Metric>& list, const MetricsEditorRequests& requests) {
  bool changed = false;
  if (requests.reorder) {
    const auto [from, to] = *requests.reorder;
    // A move with equal ends or either index out of range is ignored; `to` is the final position,
    // e.g. [A,B,C] with (0,2): erasing A gives [B,C], inserting at 2 gives [B,C,A].
    if (from != to && from < list.size() && to < list.size()) {
      Metric moved = std::move(list[from]);
      list.erase(list.begin() + static_cast<std::ptrdiff_t>(from));
      list.insert(list.begin() + static_cast<std::ptrdiff_t>(to), std::move(moved));
      changed = true;
    }
  }
  if (requests.edit) {
    // An add whose first channel is already listed, or a removal past the end, leaves the list as
    // it was and reports no change.
    if (const auto* add = std::get_if<MetricAdd>(&*requests.edit)) {
      if (!first_channel_listed(list, add->metric)) {
        list.push_back(add->metric);
        changed = true;
      }
    } else if (const auto* remove = std::get_if<MetricRemove>(&*requests.edit)) {
      if (remove->index < list.size()) {
        list.erase(list.begin() + static_cast<std::ptrdiff_t>(remove->index));
        changed = true;
      }
    }
  }
  return changed;
}

}  // namespace

// Example: a 500 × 400 area gives width min(476, 440) = 440, height 376 and list 376 − 70 − 64 =
// 242; a tiny area still gives at least 1 × 1 with a 48-point list.
MetricsEditorSize metrics_editor_size(float area_width, float area_height) {
  const float height = std::max(area_height - 24.0f, 1.0f);
  return {std::min(std::max(area_width - 24.0f, 1.0f), 440.0f), height, std::max(height - 70.0f - 64.0f, 48.0f)};
}

std::string_view metrics_editor_title(std::uint8_t which) {
  return which == 0 ? "Before-gun metrics" : "After-gun metrics";
}

// List 1 is the after-gun list, so the edited list is on screen when the panes' after-gun state
// agrees with it.
bool edited_list_displayed(bool after_gun, std::uint8_t which) { return after_gun == (which == 1); }

// Returns a reference into `metric`, valid only while that metric lives unchanged.
const std::string& metric_row_name(const Metric& metric) {
  return metric.channels.empty() ? metric.label : metric.channels.front();
}

std::vector<std::string> metric_row_names(const std::vector<Metric>& metrics) {
  std::vector<std::string> names;
  names.reserve(metrics.size());
  for (const Metric& metric : metrics) names.push_back(metric_row_name(metric));
  return names;
}

std::vector<std::string> metrics_editor_catalogue(const std::vector<std::string>& names) {
  std::vector<std::string> offered;
  for (const std::string& name : names) {
    if (metric_format_spec(name).editor_hidden == 0) offered.push_back(name);
  }
  return offered;
}

std::vector<MetricSearchRow> metric_search_rows(const std::vector<std::string>& catalogue, std::string_view filter,
                                                const std::set<std::string>& added) {
  std::vector<MetricSearchRow> rows;
  for (const PickerRow& row : metric_picker_rows(catalogue, metric_query(filter), added)) {
    rows.push_back({row.added ? *row.name + "  (added)" : *row.name, *row.name, row.added});
  }
  return rows;
}

bool apply_metrics_editor_requests(MetricSet& set, std::uint8_t which, bool chart,
                                   const MetricsEditorRequests& requests) {
  bool changed = false;
  // List 0 is before_gun and any other value after_gun; a list edit that took effect stops the set
  // following its preset.
  if (apply_list_requests(which == 0 ? set.before_gun : set.after_gun, requests)) {
    set.auto_preset = false;
    changed = true;
  }
  // The reset replaces the whole set, both lists included, after any list edit of the same frame.
  if (requests.reset_to_preset) {
    set = chart ? MetricSet::default_chart() : MetricSet::default_pane();
    changed = true;
  }
  return changed;
}

OverlayScale overlay_choice(const OverlayControls& controls) {
  return controls.match_pane_size ? OverlayScale::automatic() : OverlayScale::fixed(controls.fixed_scale);
}

OverlayControls controls_following_setting(const OverlayControls& controls, const OverlayScale& setting) {
  // An automatic setting carries no fixed factor, so the controls keep the one they had.
  return {setting.is_auto(), setting.fixed_factor().value_or(controls.fixed_scale)};
}

// Example: content 200 with bound 50 gives max(50, 64) = 64, then min(200, 64) = 64; content 30
// with bound 10 gives 30; negative content gives 0.
float scroll_area_height(float content, float max_height) {
  const float content_height = std::max(content, 0.0f);
  return std::min(content_height, std::max(max_height, std::min(content_height, 64.0f)));
}

// Example: 0.93 / 0.05 = 18.6 rounds to 19, giving 0.95; 0.1 snaps to 0.1 and is then raised to
// 0.25; NaN or infinity gives 1.
float snap_overlay_factor(float factor) {
  if (!std::isfinite(factor)) return 1.0f;
  const float snapped = std::round(factor / 0.05f) * 0.05f;
  return std::clamp(snapped, 0.25f, 2.0f);
}

std::optional<OverlayScale> overlay_scale_to_queue(const OverlayControls& before, const OverlayControls& after,
                                                   const OverlayScale& setting) {
  // Controls the user did not touch in this frame queue nothing, even when they differ from the
  // setting.
  if (after == before) return std::nullopt;
  const OverlayScale choice = overlay_choice(after);
  if (choice == setting) return std::nullopt;
  return choice;
}

}  // namespace present
