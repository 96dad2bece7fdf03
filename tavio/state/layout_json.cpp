/*
 * Converts a window's pane layout tree to and from JSON. The write side builds JsonObject values
 * by hand, node by node. The read side plugs the present:: types into base::json through
 * JsonReader specialisations and record_members lists. A node is stored as an object with a single
 * key, "leaf" or "split", and a split keeps its two children under "a" and "b", so both directions
 * recurse through write_layout_node and read_layout_node. The record_members specialisations must
 * stand before the read_record calls that use them.
 */
#include "tavio/state/layout_json.h"

#include <memory>
#include <utility>

#include "tavio/state/value_readers.h"
#include "tavio/state/metric_json.h"
#include "tavio/state/record_form.h"

namespace tavio::state {
namespace {

using base::json::TextSource;
using present::PersistedLayoutNode;

// Serves twice: as the map_tail default when a leaf omits it, and as the writer's fallback for a
// map_tail side that is not finite.
const present::TimeWindow kMapTail{60.0, 15.0};
// Same double role as kMapTail, for chart_window.
const present::TimeWindow kChartWindow{30.0, 30.0};

// A child node as read: held by pointer, since a node cannot be made before it is read.
struct ChildNode {
  std::shared_ptr<PersistedLayoutNode> node;
};

// A split as read from JSON; read_layout_node moves its two children out of their pointers into a
// PersistedLayoutNode::Split. Every member is required, so a split missing any of id, dir, ratio,
// a or b fails to read.
struct SplitBody {
  std::uint64_t id = 0;
  present::SplitDir dir = present::SplitDir::H;
  float ratio = 0.5f;
  ChildNode a;
  ChildNode b;
  static constexpr std::string_view json_name = "Split";
  static auto json_members() {
    using namespace base::json;
    return std::make_tuple(required("id", &SplitBody::id), required("dir", &SplitBody::dir),
                           required("ratio", &SplitBody::ratio), required("a", &SplitBody::a),
                           required("b", &SplitBody::b));
  }
};

// The whole layout as read; read_persisted_layout moves the root node out of its pointer.
struct LayoutBody {
  ChildNode root;
  std::uint64_t next_id = 0;
  static constexpr std::string_view json_name = "PersistedLayout";
  static auto json_members() {
    using namespace base::json;
    return std::make_tuple(required("root", &LayoutBody::root), required("next_id", &LayoutBody::next_id));
  }
};

}  // namespace
}  // namespace tavio::state

namespace base::json {

template <>
struct JsonReader<tavio::state::ChildNode> {
  // Reads a complete node first and only then moves it into fresh shared storage, so nesting depth
  // in the JSON becomes recursion depth here.
  static tavio::state::ChildNode read(TextSource& s) {
    return {std::make_shared<present::PersistedLayoutNode>(tavio::state::read_layout_node(s))};
  }
};
template <>
struct JsonReader<present::PersistedPaneContent> {
  static present::PersistedPaneContent read(TextSource& s) { return tavio::state::read_pane_content(s); }
};
template <>
struct JsonReader<present::View360> {
  static present::View360 read(TextSource& s) { return tavio::state::read_view360(s); }
};
template <>
struct JsonReader<present::TimeWindow> {
  static present::TimeWindow read(TextSource& s) { return tavio::state::read_time_window(s); }
};
template <>
struct JsonReader<present::MediaRef> {
  static present::MediaRef read(TextSource& s) { return tavio::state::read_record<present::MediaRef>(s); }
};

template <>
std::string record_expectation<present::MediaRef>() {
  return "struct MediaRef";
}
template <>
auto record_members<present::MediaRef>() {
  return std::make_tuple(required("key", &present::MediaRef::key), required("label", &present::MediaRef::label));
}

template <>
std::string record_expectation<present::View360>() {
  return "struct View360";
}
template <>
auto record_members<present::View360>() {
  using present::View360;
  // Only horizon may be absent, reading as HorizonMode::Unset; yaw, pitch and fov are required.
  return std::make_tuple(required("yaw", &View360::yaw), required("pitch", &View360::pitch),
                         required("fov", &View360::fov),
                         with_default("horizon", &View360::horizon, present::HorizonMode::Unset));
}

template <>
std::string record_expectation<present::TimeWindow>() {
  return "struct TimeWindow";
}
template <>
auto record_members<present::TimeWindow>() {
  using present::TimeWindow;
  return std::make_tuple(required("before_secs", &TimeWindow::before_secs),
                         required("after_secs", &TimeWindow::after_secs));
}

template <>
std::string record_expectation<present::PersistedLeaf>() {
  return "struct Leaf";
}
template <>
auto record_members<present::PersistedLeaf>() {
  using present::PersistedLeaf;
  using namespace present;
  // Only id and content are required; every other member falls back to a default when absent, so a
  // leaf stored with fewer members still loads. The map_tail and chart_window defaults are the
  // same constants the writer substitutes for sides that are not finite.
  return std::make_tuple(
      required("id", &PersistedLeaf::id), required("content", &PersistedLeaf::content),
      with_default("metrics", &PersistedLeaf::metrics, MetricSet::default_pane()),
      with_default("view360", &PersistedLeaf::view360), with_default("fit", &PersistedLeaf::fit, PaneFit::Fit),
      with_default("map_tail", &PersistedLeaf::map_tail, tavio::state::kMapTail),
      with_default("chart_window", &PersistedLeaf::chart_window, tavio::state::kChartWindow),
      with_default("map_bearing", &PersistedLeaf::map_bearing, MapBearing::AvgTwdUp),
      with_default("map_follow", &PersistedLeaf::map_follow, MapFollow::BoatsAndCourse),
      with_default("map_mode", &PersistedLeaf::map_mode, MapMode::Tails),
      with_default("map_range", &PersistedLeaf::map_range, MapRange::Leg),
      with_default("map_color_mode", &PersistedLeaf::map_color_mode, MapColorMode::PortStbd),
      with_default("map_metric", &PersistedLeaf::map_metric, PerformanceMetric::VmgPercOfTarget),
      with_default("chart_raw", &PersistedLeaf::chart_raw, false),
      with_default("chart_avg", &PersistedLeaf::chart_avg, false),
      with_default("show_overlay", &PersistedLeaf::show_overlay, true));
}

}  // namespace base::json

namespace tavio::state {
namespace {

// Index 0 is a leaf and 1 a split; read_layout_node branches on these indices, so the order must
// match its test.
constexpr std::array<std::string_view, 2> kNodeWords{"leaf", "split"};

JsonValue word_value(std::string_view word) { return JsonValue(word); }

// Writes every member, even those at their defaults, with enums as their words; each time window
// is given its own fallback constant for sides that are not finite.
JsonValue write_leaf(const present::PersistedLeaf& leaf) {
  using present::word;
  JsonObject o;
  put(o, "id", JsonValue(static_cast<unsigned long long>(leaf.id)));
  put(o, "content", write_pane_content(leaf.content));
  put(o, "metrics", write_metric_set(leaf.metrics));
  put(o, "view360", write_view360(leaf.view360));
  put(o, "fit", word_value(word(leaf.fit)));
  put(o, "map_tail", write_time_window(leaf.map_tail, kMapTail));
  put(o, "chart_window", write_time_window(leaf.chart_window, kChartWindow));
  put(o, "map_bearing", word_value(word(leaf.map_bearing)));
  put(o, "map_follow", word_value(word(leaf.map_follow)));
  put(o, "map_mode", word_value(word(leaf.map_mode)));
  put(o, "map_range", word_value(word(leaf.map_range)));
  put(o, "map_color_mode", word_value(word(leaf.map_color_mode)));
  put(o, "map_metric", word_value(word(leaf.map_metric)));
  put(o, "chart_raw", leaf.chart_raw);
  put(o, "chart_avg", leaf.chart_avg);
  put(o, "show_overlay", leaf.show_overlay);
  return o;
}

// A ratio that is not finite is written as 0.5. Both children are dereferenced, so a split must
// hold two non-null children.
JsonValue write_split(const PersistedLayoutNode::Split& split) {
  JsonObject o;
  put(o, "id", JsonValue(static_cast<unsigned long long>(split.id)));
  put(o, "dir", word_value(present::word(split.dir)));
  put(o, "ratio", f32_or(split.ratio, 0.5f));
  put(o, "a", write_layout_node(*split.a));
  put(o, "b", write_layout_node(*split.b));
  return o;
}

}  // namespace

// A pane that is not media is stored as the bare word of its kind. A media pane is stored as
// {"media": {"key": ..., "label": ...}}, which read_pane_content reads back as variant index 0.
JsonValue write_pane_content(const present::PersistedPaneContent& content) {
  if (!content.is_media()) return word_value(present::word(content.kind()));
  JsonObject ref;
  put(ref, "key", text_value(content.media().key));
  put(ref, "label", text_value(content.media().label));
  JsonObject o;
  put(o, "media", std::move(ref));
  return o;
}

// The default-constructed View360 supplies the stored values for any of yaw, pitch or fov that is
// not finite.
JsonValue write_view360(const present::View360& view) {
  const present::View360 fallback;
  JsonObject o;
  put(o, "yaw", f32_or(view.yaw, fallback.yaw));
  put(o, "pitch", f32_or(view.pitch, fallback.pitch));
  put(o, "fov", f32_or(view.fov, fallback.fov));
  put(o, "horizon", word_value(present::word(view.horizon)));
  return o;
}

JsonValue write_time_window(const present::TimeWindow& window, const present::TimeWindow& fallback) {
  JsonObject o;
  put(o, "before_secs", f64_or(window.before_secs, fallback.before_secs));
  put(o, "after_secs", f64_or(window.after_secs, fallback.after_secs));
  return o;
}

// The node object gets "split" when node.split() is non-null, otherwise "leaf", and in that case
// leaf() is dereferenced.
JsonValue write_layout_node(const PersistedLayoutNode& node) {
  JsonObject o;
  if (const auto* split = node.split()) {
    put(o, "split", write_split(*split));
  } else {
    put(o, "leaf", write_leaf(*node.leaf()));
  }
  return o;
}

JsonValue write_persisted_layout(const present::PersistedLayout& layout) {
  JsonObject o;
  put(o, "root", write_layout_node(layout.root));
  put(o, "next_id", JsonValue(static_cast<unsigned long long>(layout.next_id)));
  return o;
}

// read_tagged takes a variant either as a bare word or as a one-key object. A bare word is
// rejected here because both node kinds carry a body. Kind 0 reads a leaf record; any other kind
// reads a SplitBody, whose children are moved into the new Split.
PersistedLayoutNode read_layout_node(TextSource& s) {
  std::shared_ptr<PersistedLayoutNode> out;
  read_tagged(
      s, kNodeWords, "enum PersistedLayoutNode",
      [&](std::size_t) { base::json::fail_invalid_type("unit variant", "struct variant"); },
      [&](std::size_t kind, TextSource& body) {
        if (kind == 0) {
          out = std::make_shared<PersistedLayoutNode>(read_record<present::PersistedLeaf>(body));
          return;
        }
        SplitBody split = base::json::JsonReader<SplitBody>::read(body);
        out = std::make_shared<PersistedLayoutNode>(
            PersistedLayoutNode::Split{split.id, split.dir, split.ratio, std::move(*split.a.node), std::move(*split.b.node)});
      });
  return std::move(*out);
}

present::PersistedLayout read_persisted_layout(TextSource& s) {
  LayoutBody body = base::json::JsonReader<LayoutBody>::read(s);
  return present::PersistedLayout{std::move(*body.root.node), body.next_id};
}

// Kind 0 is media, which must come as an object with a MediaRef body, so a bare word for it is
// rejected. Any other kind is accepted as a bare word or as an object with a unit value. Its index
// is cast straight into PaneKind, so the order of EnumWords<PaneKind>::words must follow the enum.
present::PersistedPaneContent read_pane_content(TextSource& s) {
  present::PersistedPaneContent out;
  const auto& words = present::EnumWords<present::PaneKind>::words;
  read_tagged(
      s, words, "enum PaneContent",
      [&](std::size_t kind) {
        if (kind == 0) base::json::fail_invalid_type("unit variant", "newtype variant");
        out = static_cast<present::PaneKind>(kind);
      },
      [&](std::size_t kind, TextSource& v) {
        if (kind == 0) {
          out = present::PersistedPaneContent::media(base::json::JsonReader<present::MediaRef>::read(v));
        } else {
          read_unit_value(v);
          out = static_cast<present::PaneKind>(kind);
        }
      });
  return out;
}

present::View360 read_view360(TextSource& s) { return read_record<present::View360>(s); }
present::TimeWindow read_time_window(TextSource& s) { return read_record<present::TimeWindow>(s); }

}  // namespace tavio::state
