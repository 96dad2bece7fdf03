#pragma once
// Three lists other parts of the program build element by element, each with texts and rules of
// its own: the rows of the media window's group list, the labels of the maneuver clips offered
// for export, and the pane lines of a window's frame statistics. One step per element, in input
// order, one output element per input element.

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "datasource/document/media_group.h"
#include "present/media/media_plans.h"
#include "present/panes/paint_history.h"
#include "present/timeline/timeline_model.h"
#include "tavio/app/core/frame_statistics.h"

namespace tavio {

// A media group as the group list shows it, with the caller's flag for its key.
template <class Flag>
struct MediaGroupRow {
  std::optional<std::string> key;  // the group's own key
  std::optional<std::string> name;
  std::string label;
  std::optional<Flag> flag;
  std::size_t asset_count = 0;

  bool operator==(const MediaGroupRow&) const = default;
};

// The row of the group at `position`. `keys` is the document's media-group key list
// (`present::media_group_keys`); the flag is that of the first pair whose key is the group's
// entry in that list.
template <class Flag>
MediaGroupRow<Flag> media_group_rows_step(const datasource::MediaGroup& group, std::size_t position,
                                          const std::vector<std::string>& keys,
                                          const std::vector<std::pair<std::string, Flag>>& flags) {
  MediaGroupRow<Flag> row;
  row.key = group.key;
  row.name = group.name;
  row.label = present::group_label(group, position);
  if (position < keys.size()) {
    for (const auto& [key, flag] : flags) {
      if (key == keys[position]) {
        row.flag = flag;
        break;
      }
    }
  }
  row.asset_count = group.assets.size();
  return row;
}

template <class Flag>
std::vector<MediaGroupRow<Flag>> media_group_rows(const std::vector<datasource::MediaGroup>& groups,
                                                  const std::vector<std::pair<std::string, Flag>>& flags) {
  const std::vector<std::string> keys = present::media_group_keys(groups);
  std::vector<MediaGroupRow<Flag>> rows;
  for (std::size_t p = 0; p < groups.size(); ++p) rows.push_back(media_group_rows_step(groups[p], p, keys, flags));
  return rows;
}

// "Tack 14:05" or "Gybe 14:05", the time of day in the document's event zone; the clock part
// is empty when the time cannot be written.
std::string maneuver_clip_labels_step(const present::TimelineModel& timeline, const present::TimelineEvent& maneuver);

// The frame statistics' line of one pane that shows no media, counting the panes' labels as
// they come: "Chart" alone, or "Chart 1", "Chart 2" when several panes share the label.
class PanePaintRows {
 public:
  // `panes`: (pane id, kind label) of the window's non-media panes, left to right.
  PanePaintRows(const std::vector<std::pair<std::uint64_t, std::string>>& panes, const present::PaintHistory& history,
                double now);

  PanePaint pane_paint_rows_step(std::uint64_t pane, const std::string& label);

 private:
  std::map<std::string, std::size_t> counts_;
  std::map<std::string, std::size_t> seen_;
  const present::PaintHistory& history_;
  double now_;
};

// Every pane's line, in the order given.
std::vector<PanePaint> pane_paint_rows(const std::vector<std::pair<std::uint64_t, std::string>>& panes,
                                       const present::PaintHistory& history, double now);

}  // namespace tavio
