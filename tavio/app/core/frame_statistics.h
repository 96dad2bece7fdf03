#pragma once
// The frame rates a document window achieves, measured by its redraw for every frame and shown
// by the transport's frame-rate badge and its popup.

#include <optional>
#include <string>
#include <vector>

namespace tavio {

struct PanePaint {
  bool painted = false;           // the pane was painted in the last second
  double worst_paint_secs = 0;    // the longest single paint of the last second
  std::string name;
};

struct SourceRate {
  std::optional<double> presented_fps;  // none while the source is parked
  std::optional<double> declared_fps;   // the rate the file declares, when it declares one
  std::string name;
};

struct FrameStatistics {
  bool refresh_known = false;
  double refresh_hz = 0;
  std::vector<PanePaint> pane_paints;
  std::vector<SourceRate> sources;
  double ui_fps = 0;     // GUI passes per second of the window over its recent frames
  bool playing = false;  // a document is open and the clock runs
};

}  // namespace tavio
