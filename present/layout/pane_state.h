#pragma once
// One pane's settings: what it shows and how it shows it.

#include <cstdint>
#include <string>
#include <utility>

#include "present/layout/pane_options.h"
#include "present/layout/view_values.h"
#include "present/metric.h"

namespace present {

// A document media group as a layout remembers it: its key and its label when remembered.
struct MediaRef {
  std::string key;
  std::string label;

  bool operator==(const MediaRef&) const = default;
};

// What a pane shows. Only media carries data: `MediaData` is the group's key in a live
// layout and its `MediaRef` in the persisted form.
template <class MediaData>
class BasicPaneContent {
 public:
  BasicPaneContent(PaneKind kind = PaneKind::Empty) : kind_(kind) {}  // NOLINT: a unit kind reads as content
  static BasicPaneContent media(MediaData media) {
    BasicPaneContent c(PaneKind::Media);
    c.media_ = std::move(media);
    return c;
  }

  PaneKind kind() const { return kind_; }
  bool is_media() const { return kind_ == PaneKind::Media; }
  bool is_empty() const { return kind_ == PaneKind::Empty; }
  // The media group shown; meaningful only for media content.
  const MediaData& media() const { return media_; }

  bool operator==(const BasicPaneContent&) const = default;

 private:
  PaneKind kind_;
  MediaData media_{};
};

using PaneContent = BasicPaneContent<std::string>;

// The settings of a pane, in their persisted order, with the defaults of a new pane. The
// live layout and its persisted form share these fields and differ only in the content.
template <class Content>
struct PaneRecord {
  std::uint64_t id = 0;
  Content content;
  MetricSet metrics = MetricSet::default_pane();
  View360 view360;
  PaneFit fit = PaneFit::Fit;
  TimeWindow map_tail{60.0, 15.0};
  TimeWindow chart_window{30.0, 30.0};
  MapBearing map_bearing = MapBearing::AvgTwdUp;
  MapFollow map_follow = MapFollow::BoatsAndCourse;
  MapMode map_mode = MapMode::Tails;
  MapRange map_range = MapRange::Leg;
  MapColorMode map_color_mode = MapColorMode::PortStbd;
  PerformanceMetric map_metric = PerformanceMetric::VmgPercOfTarget;
  bool chart_raw = false;
  bool chart_avg = false;
  bool show_overlay = true;

  PaneRecord() = default;
  PaneRecord(std::uint64_t pane_id, Content pane_content) : id(pane_id), content(std::move(pane_content)) {}

  // Every setting of `other` with another content.
  template <class OtherContent>
  PaneRecord(const PaneRecord<OtherContent>& other, Content pane_content)
      : id(other.id),
        content(std::move(pane_content)),
        metrics(other.metrics),
        view360(other.view360),
        fit(other.fit),
        map_tail(other.map_tail),
        chart_window(other.chart_window),
        map_bearing(other.map_bearing),
        map_follow(other.map_follow),
        map_mode(other.map_mode),
        map_range(other.map_range),
        map_color_mode(other.map_color_mode),
        map_metric(other.map_metric),
        chart_raw(other.chart_raw),
        chart_avg(other.chart_avg),
        show_overlay(other.show_overlay) {}

  bool operator==(const PaneRecord&) const = default;
};

using PaneState = PaneRecord<PaneContent>;

}  // namespace present
