#pragma once
// A document window's panes: a tree of two-way splits whose leaves are panes. Panes and
// splits are addressed by ids that are never reused within a layout; every operation that
// names a missing id changes nothing and says so.

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "present/layout/pane_state.h"
#include "present/layout/persisted_layout.h"
#include "present/layout/tree.h"

namespace present {

using LayoutNode = TreeNode<PaneState>;

// The most splits a pane may lie under. Splitting stops there, so that every layout stays
// well within the nesting the stored form can be read back with.
inline constexpr std::size_t kMaxSplitDepth = 48;

enum class TimeWindowKind : std::uint8_t { MapTail = 0, ChartWindow = 1 };

struct PaneEntry {
  std::uint64_t pane = 0;
  PaneContent content;

  bool operator==(const PaneEntry&) const = default;
};

struct ClosedPane {
  bool changed = false;
  // Set when the closed pane was the root: the id of the empty pane that took its place.
  std::optional<std::uint64_t> replacement;
};

struct DroppedMedia {
  std::uint64_t pane = 0;
  std::string key;

  bool operator==(const DroppedMedia&) const = default;
};

// Sets a pane's content; when its metrics follow its content (`auto_preset`) they become the
// default set of the new content.
void apply_content(PaneState& pane, PaneContent content);

struct Layout {
  LayoutNode root{PaneState{}};
  std::uint64_t next_id = 1;  // the next free id for a pane or split

  // --- Layouts a window starts with ---
  // No key: one empty pane; one key: that group's pane; more: the first two side by side.
  static Layout default_for_media(const std::vector<std::string>& media_keys);
  static Layout single_pane(PaneContent content);
  // The layout itself unless every pane is empty; then a single map pane.
  static Layout or_map_when_all_empty(Layout layout);

  // --- Tree operations ---
  // Splits a pane; the old pane keeps its place as `a`, a new empty pane becomes `b`.
  // Returns the new pane's id; none when there is no such pane or it already lies under
  // kMaxSplitDepth splits.
  std::optional<std::uint64_t> split_pane(std::uint64_t pane, SplitDir dir);
  // Removes a pane, its sibling taking the split's place. The last pane is never removed,
  // only replaced by an empty one (nothing changes when it is empty already).
  ClosedPane close_pane(std::uint64_t pane);
  // Exchanges two panes' contents; every other setting stays with its pane.
  bool swap_contents(std::uint64_t a, std::uint64_t b);
  // Sets a pane's content; a pane whose metrics follow its content gets the default set of
  // the new content.
  bool set_content(std::uint64_t pane, PaneContent content);
  // Stores the ratio clamped to [0.05, 0.95].
  bool set_split_ratio(std::uint64_t split, float ratio);
  std::optional<float> split_ratio(std::uint64_t split) const;
  bool set_time_window(std::uint64_t pane, TimeWindowKind which, double before, double after);
  std::optional<TimeWindow> time_window(std::uint64_t pane, TimeWindowKind which) const;

  // --- Reading panes ---
  const PaneState* leaf(std::uint64_t pane) const;
  PaneState* leaf(std::uint64_t pane);
  std::optional<PaneContent> content_of(std::uint64_t pane) const;
  std::optional<View360> view360(std::uint64_t pane) const;
  View360* view360_mut(std::uint64_t pane);
  std::uint64_t leaf_count() const;
  // Every pane with its content, in tree order (depth first, `a` before `b`).
  std::vector<PaneEntry> leaves() const;

  // --- Option getters (none without such a pane) and setters (false without one) ---
  std::optional<PaneFit> fit_of(std::uint64_t pane) const;
  bool set_fit(std::uint64_t pane, PaneFit value);
  std::optional<MapBearing> map_bearing_of(std::uint64_t pane) const;
  bool set_map_bearing(std::uint64_t pane, MapBearing value);
  std::optional<MapFollow> map_follow_of(std::uint64_t pane) const;
  bool set_map_follow(std::uint64_t pane, MapFollow value);
  std::optional<MapMode> map_mode_of(std::uint64_t pane) const;
  bool set_map_mode(std::uint64_t pane, MapMode value);
  std::optional<MapRange> map_range_of(std::uint64_t pane) const;
  bool set_map_range(std::uint64_t pane, MapRange value);
  std::optional<MapColorMode> map_color_mode_of(std::uint64_t pane) const;
  bool set_map_color_mode(std::uint64_t pane, MapColorMode value);
  std::optional<PerformanceMetric> map_metric_of(std::uint64_t pane) const;
  bool set_map_metric(std::uint64_t pane, PerformanceMetric value);
  std::optional<bool> chart_raw_of(std::uint64_t pane) const;
  bool set_chart_raw(std::uint64_t pane, bool value);
  std::optional<bool> chart_avg_of(std::uint64_t pane) const;
  bool set_chart_avg(std::uint64_t pane, bool value);
  std::optional<bool> show_overlay_of(std::uint64_t pane) const;
  bool set_show_overlay(std::uint64_t pane, bool value);

  // --- Repairs after media groups disappear or come back ---
  // Empties every media pane whose group is not among `present_keys`; returns those panes
  // with the key they showed, in tree order, for `restore_media`.
  std::vector<DroppedMedia> drop_missing_media(const std::vector<std::string>& present_keys);
  // Gives each remembered pane its group back when the group is present again and the pane
  // still exists and is still empty. `remembered` is emptied; true when a pane was restored.
  bool restore_media(std::map<std::uint64_t, std::string>& remembered, const std::vector<std::string>& present_keys);

  // --- The persisted form ---
  // Same tree, ids and settings; media panes carry the label of their group among `refs`.
  PersistedLayout to_persisted(const std::vector<MediaRef>& refs) const;
  // Without a document: media panes are bound to their remembered labels.
  static Layout from_persisted(const PersistedLayout& persisted);
  // Media panes bound to the document's groups by key, else by label, else to a group that
  // no other pane shows, in tree order.
  static Layout from_persisted_with_media(const PersistedLayout& persisted, const std::vector<MediaRef>& refs);

  bool operator==(const Layout&) const = default;

 private:
  template <class T>
  std::optional<T> field_of(std::uint64_t pane, T PaneState::*field) const;
  template <class T>
  bool set_field(std::uint64_t pane, T PaneState::*field, T value);
};

}  // namespace present
