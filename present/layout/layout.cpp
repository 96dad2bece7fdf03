/*
 * Edits and queries a layout tree whose leaves are pane states and whose inner nodes are splits.
 * Panes and splits are found by id, and fresh ids are taken from next_id, which only grows here.
 * Splitting turns a leaf into a split over the old pane and a new empty one; closing replaces a
 * split by its other child. Most per-pane getters and setters go through field_of and set_field,
 * which return nullopt or false when no leaf has the id.
 */
#include "present/layout/layout.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace present {
namespace {

// Ratios are clamped into this range, so each child keeps at least 5% of its split's extent.
constexpr float kMinSplitRatio = 0.05f;
constexpr float kMaxSplitRatio = 0.95f;

bool is_leaf_with_id(const LayoutNode& node, std::uint64_t id) {
  const PaneState* leaf = node.leaf();
  return leaf && leaf->id == id;
}

// Replaces the split whose child `a` or `b` is the leaf `pane` by its other child. Both
// children of a split are looked at before descending, `a` first.
bool close_below(LayoutNode& node, std::uint64_t pane) {
  LayoutNode::Split* s = node.split();
  if (!s) return false;
  if (is_leaf_with_id(*s->a, pane) || is_leaf_with_id(*s->b, pane)) {
    // The survivor is moved out before `node` is assigned, because the assignment destroys the
    // split that owns both children.
    LayoutNode survivor = std::move(is_leaf_with_id(*s->a, pane) ? *s->b : *s->a);
    node = std::move(survivor);
    return true;
  }
  // Only the first matching split is replaced. The result is false when no split has the pane as a
  // direct child.
  return close_below(*s->a, pane) || close_below(*s->b, pane);
}

template <class Pane>
auto& window_of(Pane& pane, TimeWindowKind which) {
  // Any kind other than MapTail selects the chart window. Being a template, it serves both const
  // and mutable panes.
  return which == TimeWindowKind::MapTail ? pane.map_tail : pane.chart_window;
}

}  // namespace

template <class T>
std::optional<T> Layout::field_of(std::uint64_t pane, T PaneState::*field) const {
  const PaneState* state = leaf(pane);
  if (!state) return std::nullopt;
  return state->*field;
}

template <class T>
bool Layout::set_field(std::uint64_t pane, T PaneState::*field, T value) {
  PaneState* state = leaf(pane);
  if (!state) return false;
  state->*field = value;
  return true;
}

std::optional<std::uint64_t> Layout::split_pane(std::uint64_t pane, SplitDir dir) {
  LayoutNode* node = find_leaf_node(root, pane);
  if (!node) return std::nullopt;
  // A pane at kMaxSplitDepth or deeper is not split.
  if (leaf_depth(root, pane).value_or(0) >= kMaxSplitDepth) return std::nullopt;
  const std::uint64_t split_id = next_id;
  // Each split takes two ids: next_id 7 gives split 7 and new pane 8, and leaves next_id at 9.
  next_id += 2;
  // The old pane is moved out before the node is overwritten, since the assignment destroys the
  // leaf. It keeps its id and becomes child a at ratio 0.5.
  PaneState old = std::move(*node->leaf());
  *node = LayoutNode::Split{split_id, dir, 0.5f, LayoutNode(std::move(old)),
                            LayoutNode(PaneState(split_id + 1, PaneKind::Empty))};
  return split_id + 1;
}

ClosedPane Layout::close_pane(std::uint64_t pane) {
  // With a split at the root the tree shrinks, and no new pane id is returned.
  if (root.split()) return ClosedPane{close_below(root, pane), std::nullopt};
  const PaneState& only = *root.leaf();
  // The only pane is never removed: an id mismatch, or a pane that is already empty, closes
  // nothing.
  if (only.id != pane || only.content.is_empty()) return ClosedPane{};
  const std::uint64_t id = next_id++;
  // Otherwise the only pane is replaced by a fresh empty pane with a new id, which is returned to
  // the caller.
  root = PaneState(id, PaneKind::Empty);
  return ClosedPane{true, id};
}

bool Layout::swap_contents(std::uint64_t a, std::uint64_t b) {
  if (a == b) return false;
  const PaneState* first = leaf(a);
  const PaneState* second = leaf(b);
  if (!first || !second) return false;
  // Both contents are taken before either write, since the first set_content replaces one of them.
  PaneContent content_a = first->content;
  PaneContent content_b = second->content;
  // These go through set_content, so each pane with an automatic metric preset gets the defaults
  // for its new content kind.
  set_content(a, std::move(content_b));
  set_content(b, std::move(content_a));
  return true;
}

void apply_content(PaneState& pane, PaneContent content) {
  // The kind is read before the content is moved into the pane. Chart content gets the chart
  // defaults; any other kind gets the pane defaults.
  if (pane.metrics.auto_preset) {
    pane.metrics = content.kind() == PaneKind::Chart ? MetricSet::default_chart() : MetricSet::default_pane();
  }
  pane.content = std::move(content);
}

bool Layout::set_content(std::uint64_t pane, PaneContent content) {
  PaneState* state = leaf(pane);
  if (!state) return false;
  apply_content(*state, std::move(content));
  return true;
}

bool Layout::set_split_ratio(std::uint64_t split, float ratio) {
  LayoutNode::Split* s = find_split(root, split);
  if (!s) return false;
  // A NaN ratio would be remembered as a non-number that no later run can read back; the
  // split keeps its ratio instead.
  if (!std::isnan(ratio)) s->ratio = std::clamp(ratio, kMinSplitRatio, kMaxSplitRatio);
  return true;
}

std::optional<float> Layout::split_ratio(std::uint64_t split) const {
  const LayoutNode::Split* s = find_split(root, split);
  if (!s) return std::nullopt;
  return s->ratio;
}

bool Layout::set_time_window(std::uint64_t pane, TimeWindowKind which, double before, double after) {
  PaneState* state = leaf(pane);
  if (!state) return false;
  // Both bounds pass through TimeWindow::sanitized rather than being stored as given.
  window_of(*state, which) = TimeWindow::sanitized(before, after);
  return true;
}

std::optional<TimeWindow> Layout::time_window(std::uint64_t pane, TimeWindowKind which) const {
  const PaneState* state = leaf(pane);
  if (!state) return std::nullopt;
  return window_of(*state, which);
}

const PaneState* Layout::leaf(std::uint64_t pane) const {
  const LayoutNode* node = find_leaf_node(root, pane);
  return node ? node->leaf() : nullptr;
}

PaneState* Layout::leaf(std::uint64_t pane) {
  LayoutNode* node = find_leaf_node(root, pane);
  return node ? node->leaf() : nullptr;
}

std::optional<PaneContent> Layout::content_of(std::uint64_t pane) const { return field_of(pane, &PaneState::content); }

std::optional<View360> Layout::view360(std::uint64_t pane) const { return field_of(pane, &PaneState::view360); }

// The pointer refers into the tree, and split_pane and close_pane move pane states into other
// nodes.
View360* Layout::view360_mut(std::uint64_t pane) {
  PaneState* state = leaf(pane);
  return state ? &state->view360 : nullptr;
}

std::uint64_t Layout::leaf_count() const {
  std::uint64_t n = 0;
  for_each_leaf(root, [&](const PaneState&) { ++n; });
  return n;
}

std::vector<PaneEntry> Layout::leaves() const {
  std::vector<PaneEntry> out;
  // Entries come in the order for_each_leaf visits, each carrying the pane's id and content.
  for_each_leaf(root, [&](const PaneState& leaf) { out.push_back(PaneEntry{leaf.id, leaf.content}); });
  return out;
}

std::optional<PaneFit> Layout::fit_of(std::uint64_t pane) const { return field_of(pane, &PaneState::fit); }
bool Layout::set_fit(std::uint64_t pane, PaneFit value) { return set_field(pane, &PaneState::fit, value); }

std::optional<MapBearing> Layout::map_bearing_of(std::uint64_t pane) const {
  return field_of(pane, &PaneState::map_bearing);
}
bool Layout::set_map_bearing(std::uint64_t pane, MapBearing value) {
  return set_field(pane, &PaneState::map_bearing, value);
}

std::optional<MapFollow> Layout::map_follow_of(std::uint64_t pane) const {
  return field_of(pane, &PaneState::map_follow);
}
bool Layout::set_map_follow(std::uint64_t pane, MapFollow value) {
  return set_field(pane, &PaneState::map_follow, value);
}

std::optional<MapMode> Layout::map_mode_of(std::uint64_t pane) const { return field_of(pane, &PaneState::map_mode); }
bool Layout::set_map_mode(std::uint64_t pane, MapMode value) { return set_field(pane, &PaneState::map_mode, value); }

std::optional<MapRange> Layout::map_range_of(std::uint64_t pane) const {
  return field_of(pane, &PaneState::map_range);
}
bool Layout::set_map_range(std::uint64_t pane, MapRange value) {
  return set_field(pane, &PaneState::map_range, value);
}

std::optional<MapColorMode> Layout::map_color_mode_of(std::uint64_t pane) const {
  return field_of(pane, &PaneState::map_color_mode);
}
bool Layout::set_map_color_mode(std::uint64_t pane, MapColorMode value) {
  return set_field(pane, &PaneState::map_color_mode, value);
}

std::optional<PerformanceMetric> Layout::map_metric_of(std::uint64_t pane) const {
  return field_of(pane, &PaneState::map_metric);
}
bool Layout::set_map_metric(std::uint64_t pane, PerformanceMetric value) {
  return set_field(pane, &PaneState::map_metric, value);
}

std::optional<bool> Layout::chart_raw_of(std::uint64_t pane) const { return field_of(pane, &PaneState::chart_raw); }
bool Layout::set_chart_raw(std::uint64_t pane, bool value) { return set_field(pane, &PaneState::chart_raw, value); }

std::optional<bool> Layout::chart_avg_of(std::uint64_t pane) const { return field_of(pane, &PaneState::chart_avg); }
bool Layout::set_chart_avg(std::uint64_t pane, bool value) { return set_field(pane, &PaneState::chart_avg, value); }

std::optional<bool> Layout::show_overlay_of(std::uint64_t pane) const {
  return field_of(pane, &PaneState::show_overlay);
}
bool Layout::set_show_overlay(std::uint64_t pane, bool value) {
  return set_field(pane, &PaneState::show_overlay, value);
}

}  // namespace present
