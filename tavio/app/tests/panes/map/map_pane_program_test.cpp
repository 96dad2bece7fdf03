// The real program draws a remembered map pane in tactical mode with lifts and headers: at
// 10:50 on the sample race its capture holds the map's fill, the yellow marks, every boat's
// marker in its colour and the legend's bar in the wind-shift ramp's colours.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "present/analysis/derived_requests.h"
#include "present/boat_colours.h"
#include "present/map/race_phase.h"
#include "present/map/track_colouring.h"
#include "present/overlay/lift_dark_colour.h"
#include "present/tests/layout_test_support.h"
#include "tavio/app/tests/support/gui_render.h"
#include "tavio/app/tests/support/program_run.h"
#include "tavio/state/storage.h"

namespace tavio {
namespace {
namespace map_pane_program_test {

namespace fs = std::filesystem;
using namespace present::testing_support;

const fs::path kSource = TAVIO_SOURCE_DIR;
constexpr double k1050 = 1718448600.0;  // 2024-06-15T10:50:00Z

// The colouring the program builds for its pane: the document's default boats over the leg
// at 10:50, in their display colours.
present::TrackColouring expected_colouring(const present::Layout& layout) {
  auto model = present::load_presentation_model(kSource / "samples" / "race.tvd3", {});
  EXPECT_TRUE(model.ok());
  const std::vector<std::string> boats = model->analysis.primary_boats;
  // The channels the program loads for what its window shows.
  present::refresh_derived_channels(
      model->analysis, present::derived_metric_requests({{&layout, &boats}}, boats, model->analysis));
  std::vector<present::Rgb> colours;
  for (std::size_t k = 0; k < boats.size(); ++k) {
    std::optional<std::string> own;
    for (const present::MapBoat& b : model->map.boats) {
      if (b.key == boats[k]) own = b.colour;
    }
    colours.push_back(present::lift_dark_colour(present::boat_display_colour(own, k, present::BoatPalette{})));
  }
  const auto span = present::tactical_span_at(*model, k1050);
  EXPECT_TRUE(span);
  EXPECT_EQ(present::legend_leg_kind(span), 0);  // upwind: "Header" … "Lift"
  std::optional<present::TrackColouring> colouring;
  present::prepare_track_colouring(*model, colouring, boats, colours, span->start, span->end,
                                   {present::MapMode::Tactical, present::MapColorMode::Lifts});
  return *colouring;
}

// The left end of a row of 154 columns whose colours are the ramp's, if the shot has one.
std::optional<std::pair<std::uint32_t, std::uint32_t>> find_legend_bar(const testing::PpmImage& shot,
                                                                        const std::vector<present::PackedColour>& ramp) {
  auto is = [&](std::uint32_t x, std::uint32_t y, present::PackedColour c) {
    const std::uint8_t* p = shot.at(x, y);
    return p[0] == present::colour_red(c) && p[1] == present::colour_green(c) && p[2] == present::colour_blue(c);
  };
  for (std::uint32_t y = 0; y < shot.height; ++y) {
    for (std::uint32_t x = 0; x + 154 <= shot.width; ++x) {
      if (!is(x, y, ramp[0]) || !is(x + 77, y, ramp[77]) || !is(x + 153, y, ramp[153])) continue;
      bool all = true;
      for (std::uint32_t j = 0; j < 154 && all; ++j) all = is(x + j, y, ramp[j]);
      if (all) return std::pair{x, y};
    }
  }
  return std::nullopt;
}

TEST(MapPaneProgramTest, TacticalLiftsCaptureShowsCourseBoatsAndTheLegend) {
  const fs::path dir = fs::temp_directory_path() / ("tavio-map-program-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir / "state");
  present::Layout layout = layout_of(pane(0, present::PaneKind::Map), 1);
  layout.set_map_mode(0, present::MapMode::Tactical);
  layout.set_map_color_mode(0, present::MapColorMode::Lifts);
  AppState state;
  PersistedWindow window;
  window.layout = layout.to_persisted({});
  state.windows.push_back(window);
  save_app_state_to(state, dir / "state");

  const testing::ProgramRun run = testing::run_tavio(
      {"--offscreen", "--start", "2024-06-15T10:50:00Z", "--secs", "2", "--capture", "map", "--capture-dir",
       dir.string(), "samples/race.tvd3"},
      dir, {"ORVAN_TAVIO_STATE_DIR=" + (dir / "state").string()}, {}, kSource);
  ASSERT_EQ(run.code, 0) << run.err;
  const testing::PpmImage shot = testing::read_ppm(dir / "map.ppm");
  ASSERT_GT(shot.width, 0u);

  EXPECT_GT(shot.count(0x10, 0x14, 0x1A, 0, shot.height), 100000u);
  EXPECT_GT(shot.count(0xFF, 0xD1, 0x2F, 0, shot.height), 20u);
  for (const auto& [r, g, b] : {std::tuple{0x1F, 0x77, 0xB4}, std::tuple{0xD6, 0x27, 0x28}, std::tuple{0x2C, 0xA0, 0x2C}}) {
    EXPECT_GT(shot.count(r, g, b, 0, shot.height), 15u) << r << " " << g << " " << b;
  }

  const present::TrackColouring colouring = expected_colouring(layout);
  ASSERT_TRUE(colouring.reference_twd);
  std::vector<present::PackedColour> ramp;
  for (int j = 0; j < 154; ++j) {
    ramp.push_back(present::wind_shift_colour(-colouring.shift_scale + 2 * colouring.shift_scale * ((j + 0.5) / 154)));
  }
  const auto bar = find_legend_bar(shot, ramp);
  ASSERT_TRUE(bar) << "no legend bar in the ramp's colours";
  // In the bottom-right quarter of the window.
  EXPECT_GT(bar->first, shot.width / 2);
  EXPECT_GT(bar->second, shot.height / 2);
  fs::remove_all(dir);
}

}  // namespace map_pane_program_test
}  // namespace
}  // namespace tavio
