// Where a document window's panels sit, the transport's hint without a document, and which
// floating panel is foremost.

#include <gtest/gtest.h>

#include "tavio/app/chrome/floating_panels.h"
#include "tavio/app/chrome/transport_panel.h"
#include "tavio/app/widgets/window_layout.h"

namespace tavio {
namespace {

PanelRect rect(float x0, float y0, float x1, float y1) { return {ImVec2(x0, y0), ImVec2(x1, y1)}; }

TEST(WindowRegions, BottomPanelsStackUpwardsAndTheCentreTakesTheRest) {
  struct Case {
    const char* name;
    float transport, timeline, missing;
    WindowRegions expected;
  };
  const PanelRect work = rect(0, 20, 800, 620);
  const Case cases[] = {
      {"all panels", 30, 100, 26,
       {rect(0, 20, 800, 46), rect(0, 46, 800, 490), rect(0, 490, 800, 590), rect(0, 590, 800, 620)}},
      {"no timeline, no bar", 30, 0, 0,
       {rect(0, 20, 800, 20), rect(0, 20, 800, 590), rect(0, 590, 800, 590), rect(0, 590, 800, 620)}},
      // Panels taller than the window: each gets what is left, the centre is empty, never negative.
      {"too tall", 400, 300, 50,
       {rect(0, 20, 800, 20), rect(0, 20, 800, 20), rect(0, 20, 800, 220), rect(0, 220, 800, 620)}},
  };
  for (const Case& c : cases) {
    const WindowRegions r = window_regions(work, c.transport, c.timeline, c.missing);
    EXPECT_TRUE(r.missing_media == c.expected.missing_media) << c.name;
    EXPECT_TRUE(r.central == c.expected.central) << c.name;
    EXPECT_TRUE(r.timeline == c.expected.timeline) << c.name;
    EXPECT_TRUE(r.transport == c.expected.transport) << c.name;
    EXPECT_GE(r.central.height(), 0.0f) << c.name;
  }
}

TEST(TransportHint, NamesTheDocumentBeingOpenedElseHowToOpenOne) {
  EXPECT_EQ(no_document_hint(std::nullopt), "No document open — File > Open… (Ctrl+O)");
  EXPECT_EQ(no_document_hint(std::filesystem::path("/races/2024/fjord.tvd3")), "Opening fjord.tvd3…");
  // A path without a last component is named whole.
  EXPECT_EQ(no_document_hint(std::filesystem::path("/races/")), "Opening /races/…");
}

TEST(FloatingPanels, ForemostFromFrontToBack) {
  struct Case {
    OpenPanels open;
    bool dialog_window;
    std::optional<FloatingPanel> expected;
  };
  const Case cases[] = {
      {{}, true, std::nullopt},
      {{.metrics_editor = true}, false, FloatingPanel::MetricsEditor},
      {{.metrics_editor = true, .add_comment = true}, false, FloatingPanel::AddComment},
      {{.metrics_editor = true, .export_dialog = true}, true, FloatingPanel::ExportDialog},
      // The application's dialogs belong to their window only.
      {{.metrics_editor = true, .export_dialog = true}, false, FloatingPanel::MetricsEditor},
      {{.export_dialog = true}, false, std::nullopt},
      {{.add_comment = true, .export_dialog = true, .photo_export_summary = true}, true,
       FloatingPanel::PhotoExportSummary},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(topmost_floating_panel(cases[i].open, cases[i].dialog_window), cases[i].expected) << "case " << i;
  }
}

}  // namespace
}  // namespace tavio
