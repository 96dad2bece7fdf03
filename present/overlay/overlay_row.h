#pragma once
// One boat's column of the metrics overlay, ready to draw.

#include <string>
#include <utility>
#include <vector>

#include "base/shared_text.h"
#include "present/boat_colours.h"

namespace present {

struct OverlayRow {
  std::string key;   // the requested boat key
  base::SharedText name;  // the boat's name, or the key when no boat has it
  // One (label, value text) per metric, in the metrics' order; "—" for a missing value.
  std::vector<std::pair<std::string, std::string>> cells;
  Rgb colour = 0;

  bool operator==(const OverlayRow&) const = default;
};

}  // namespace present
