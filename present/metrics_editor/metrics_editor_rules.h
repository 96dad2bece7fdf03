#pragma once
// The metrics editor's rules without a window: its size, title and lists, the edits its body
// asks for and how they change a pane's metric set, and when its overlay-size controls change
// the overlay scale setting.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "present/app_settings.h"
#include "present/metric.h"

namespace present {

struct MetricsEditorSize {
  float width = 1;
  float height = 1;
  float list_height = 48;
};

// The panel's size in a GUI area of `area_width` × `area_height` points: 24 points less than
// the area, at most 440 wide; the metric list gets what the heading and buttons leave.
MetricsEditorSize metrics_editor_size(float area_width, float area_height);

// "Before-gun metrics" for list 0, "After-gun metrics" for list 1.
std::string_view metrics_editor_title(std::uint8_t which);

// Whether the edited list is the one the panes show now.
bool edited_list_displayed(bool after_gun, std::uint8_t which);

// A metric's row: its first channel name, or its label when it has no channel.
const std::string& metric_row_name(const Metric& metric);
std::vector<std::string> metric_row_names(const std::vector<Metric>& metrics);

// The channel names the editor offers: `names` in order, less those whose format hides them.
std::vector<std::string> metrics_editor_catalogue(const std::vector<std::string>& names);

struct MetricSearchRow {
  std::string label;  // the name, with "  (added)" when the list has it
  std::string name;
  bool added = false;
};

// The catalogue names matching the typed filter as the export's metric picker matches it
// (surrounding blanks dropped, ASCII letters lowered, contained anywhere; all for an empty
// one), in catalogue order.
std::vector<MetricSearchRow> metric_search_rows(const std::vector<std::string>& catalogue, std::string_view filter,
                                                const std::set<std::string>& added);

struct MetricAdd {
  Metric metric;
  bool operator==(const MetricAdd&) const = default;
};
struct MetricRemove {
  std::size_t index = 0;
  bool operator==(const MetricRemove&) const = default;
};
using MetricEdit = std::variant<MetricAdd, MetricRemove>;

// What the body asked for in one frame.
struct MetricsEditorRequests {
  bool close = false;
  std::optional<std::pair<std::size_t, std::size_t>> reorder;  // from, to
  std::optional<MetricEdit> edit;
  bool reset_to_preset = false;
  bool set_as_default = false;
};

// Applies the requests to the pane's set, in order: the move (taken out at `from`, put in at
// `to`), the addition (unless a listed metric has the same first channel), the removal, then
// the reset to the preset of a chart or of any other pane. Requests that do not fit the list
// are ignored. Each edit of the list stops the set following its preset. True when the set
// changed.
bool apply_metrics_editor_requests(MetricSet& set, std::uint8_t which, bool chart,
                                   const MetricsEditorRequests& requests);

// The overlay-size controls: "Match the pane size" and the fixed factor.
struct OverlayControls {
  bool match_pane_size = true;
  float fixed_scale = 1.0f;
  bool operator==(const OverlayControls&) const = default;
};

OverlayScale overlay_choice(const OverlayControls& controls);

// An open editor's controls after the setting changed elsewhere: they show the new setting,
// keeping their factor when the new setting is automatic.
OverlayControls controls_following_setting(const OverlayControls& controls, const OverlayScale& setting);

// The height of a scroll area at most `max_height` tall for content `content` tall: the
// content's while it fits, else the larger of the bound and 64 points (or the content's when
// shorter).
float scroll_area_height(float content, float max_height);

// The slider's factor: a multiple of 0.05 from 0.25 to 2.
float snap_overlay_factor(float factor);

// The scale to set after a frame whose controls went from `before` to `after`: only when the
// user changed them in that frame and their choice differs from the setting, so an editor left
// alone never undoes a choice made elsewhere.
std::optional<OverlayScale> overlay_scale_to_queue(const OverlayControls& before, const OverlayControls& after,
                                                   const OverlayScale& setting);

}  // namespace present
