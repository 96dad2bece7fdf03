// The real program draws remembered chart, number and comments panes: a capture of the sample
// race at the second start's comment holds every strip's playhead marker where the chart's
// window puts it, the number tiles' values in the boats' colours and the comment's row
// highlighted. A comment with a link and an image opens no connection on its own.

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "datasource/edit/apply_edit.h"
#include "datasource/edit/new_records.h"
#include "datasource/edit/structure_builders.h"
#include "datasource/loading/body_queries.h"
#include "datasource/loading/loaded_document.h"
#include "datasource/save/save_document.h"
#include "present/layout/geometry.h"
#include "present/overlay/lift_dark_colour.h"
#include "present/overlay/overlay_rows.h"
#include "present/panes/pane_frame.h"
#include "present/presentation_model.h"
#include "present/tests/layout_test_support.h"
#include "tavio/app/tests/support/gui_render.h"
#include "tavio/app/tests/support/program_run.h"
#include "tavio/state/storage.h"

namespace tavio {
namespace {
namespace panes_program_test {

namespace fs = std::filesystem;
using namespace present::testing_support;
using present::PaneKind;

const fs::path kSource = TAVIO_SOURCE_DIR;
constexpr double k104005 = 1718448005.0;  // 2024-06-15T10:40:05Z: "Clean start at the pin end"

class ScratchFolder {
 public:
  explicit ScratchFolder(const std::string& name)
      : path_(fs::temp_directory_path() / (name + "-" + std::to_string(::getpid()))) {
    fs::remove_all(path_);
    fs::create_directories(path_ / "state");
  }
  ~ScratchFolder() { fs::remove_all(path_); }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

present::MetricSet metric_set(std::initializer_list<const char*> names) {
  present::MetricSet set;
  set.auto_preset = false;
  for (const char* name : names) set.before_gun.push_back(present::Metric::for_channel(name));
  set.after_gun = set.before_gun;
  return set;
}

// Chart | number | comments side by side, remembered as the main window's layout.
present::Layout remember_panes(const fs::path& state_dir) {
  present::Layout layout = layout_of(split(10, present::SplitDir::H, 0.4f, pane(0, PaneKind::Chart),
                                           split(11, present::SplitDir::H, 0.5f, pane(1, PaneKind::Number),
                                                 pane(2, PaneKind::Comments))),
                                     12);
  layout.leaf(0)->metrics = metric_set({"SOG", "TWS", "BoatSpeed"});
  layout.leaf(1)->metrics = metric_set({"SOG"});
  AppState state;
  PersistedWindow window;
  window.layout = layout.to_persisted({});
  state.windows.push_back(window);
  save_app_state_to(state, state_dir);
  return layout;
}

testing::ProgramRun capture(const fs::path& dir, const std::string& document) {
  return testing::run_tavio({"--offscreen", "--start", "2024-06-15T10:40:05Z", "--secs", "2", "--capture", "c",
                             "--capture-dir", dir.string(), document},
                            dir, {"ORVAN_TAVIO_STATE_DIR=" + (dir / "state").string()}, {}, kSource);
}

bool is(const testing::PpmImage& shot, std::uint32_t x, std::uint32_t y, int r, int g, int b, int tolerance) {
  const std::uint8_t* p = shot.at(x, y);
  return std::abs(p[0] - r) <= tolerance && std::abs(p[1] - g) <= tolerance && std::abs(p[2] - b) <= tolerance;
}

// Runs at least `length` pixels long of the colour in column x.
int vertical_runs(const testing::PpmImage& shot, std::uint32_t x, int r, int g, int b, std::uint32_t length) {
  int runs = 0;
  std::uint32_t run = 0;
  for (std::uint32_t y = 0; y <= shot.height; ++y) {
    if (y < shot.height && is(shot, x, y, r, g, b, 4)) {
      ++run;
      continue;
    }
    if (run >= length) ++runs;
    run = 0;
  }
  return runs;
}

std::uint64_t count_in_columns(const testing::PpmImage& shot, present::Rect columns, int r, int g, int b, int tolerance) {
  std::uint64_t n = 0;
  const auto x0 = static_cast<std::uint32_t>(std::max(columns.x, 0.0f));
  const auto x1 = std::min(static_cast<std::uint32_t>(columns.x + columns.width), shot.width);
  for (std::uint32_t y = 0; y < shot.height; ++y) {
    for (std::uint32_t x = x0; x < x1; ++x) n += is(shot, x, y, r, g, b, tolerance) ? 1 : 0;
  }
  return n;
}

TEST(PanesProgramTest, CaptureShowsMarkersBoatValuesAndTheCurrentComment) {
  const ScratchFolder scratch("tavio-panes-program");
  const fs::path& dir = scratch.path();
  const present::Layout layout = remember_panes(dir / "state");
  const testing::ProgramRun run = capture(dir, "samples/race.tvd3");
  ASSERT_EQ(run.code, 0) << run.err;
  const testing::PpmImage shot = testing::read_ppm(dir / "c.ppm");
  ASSERT_GT(shot.width, 0u);

  // The pane area spans the window's width; only the panes' columns matter here.
  const std::vector<present::PaneRect> panes =
      present::pane_rects(layout, present::Rect{0, 0, static_cast<float>(shot.width), static_cast<float>(shot.height)});
  ASSERT_EQ(panes.size(), 3u);
  const present::Rect chart = present::pane_frame(panes[0].rect).body;
  const present::Rect number = present::pane_frame(panes[1].rect).body;
  const present::Rect comments = present::pane_frame(panes[2].rect).body;

  // Three strips in one column: each plot leaves 34 points on its left and 68 on its right.
  const auto window = layout.time_window(0, present::TimeWindowKind::ChartWindow);
  const double before = window ? window->before_secs : 30.0;
  const double after = window ? window->after_secs : 30.0;
  const float plot_x0 = chart.x + 34.0f;
  const float plot_width = chart.width - 34.0f - 68.0f;
  const auto marker = static_cast<std::uint32_t>(std::floor(plot_x0 + before / (before + after) * plot_width));
  EXPECT_EQ(vertical_runs(shot, marker, 220, 60, 55, 20), 3) << "column " << marker;
  for (std::uint32_t x = static_cast<std::uint32_t>(chart.x); x < static_cast<std::uint32_t>(chart.x + chart.width); ++x) {
    if (x + 1 < marker || x > marker + 1) EXPECT_EQ(vertical_runs(shot, x, 220, 60, 55, 20), 0) << "column " << x;
  }

  // The number tile's values in the colours of the document's default boats.
  auto model = present::load_presentation_model(kSource / "samples" / "race.tvd3", {});
  ASSERT_TRUE(model.ok()) << model.error();
  const std::vector<present::OverlayRow> rows =
      present::build_overlay_rows(model->analysis, model->analysis.primary_boats, {present::Metric::for_channel("SOG")},
                                  k104005, present::ValueSampling::interpolated(), present::BoatPalette{});
  ASSERT_FALSE(rows.empty());
  for (const present::OverlayRow& row : rows) {
    const present::Rgb c = present::lift_dark_colour(row.colour);
    EXPECT_GT(count_in_columns(shot, number, present::red_of(c), present::green_of(c), present::blue_of(c), 8), 20u)
        << row.key;
  }

  // The row of the comment at 12:40:05 in Berlin carries the current row's highlight.
  EXPECT_GT(count_in_columns(shot, comments, 30, 52, 62, 0), 1000u);
  EXPECT_EQ(count_in_columns(shot, chart, 30, 52, 62, 0), 0u);
}

// A loopback listener that counts the connections made to it.
class LoopbackListener {
 public:
  LoopbackListener() {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    EXPECT_EQ(::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    EXPECT_EQ(::listen(fd_, 8), 0);
    socklen_t size = sizeof address;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &size);
    port_ = ntohs(address.sin_port);
  }
  ~LoopbackListener() { ::close(fd_); }
  int port() const { return port_; }
  int accepted() {
    int n = 0;
    while (true) {
      const int client = ::accept(fd_, nullptr, nullptr);
      if (client < 0) return n;
      ::close(client);
      ++n;
    }
  }

 private:
  int fd_ = -1;
  int port_ = 0;
};

TEST(PanesProgramTest, ACommentsLinkAndImageOpenNoConnection) {
  const ScratchFolder scratch("tavio-panes-links");
  const fs::path& dir = scratch.path();
  LoopbackListener listener;
  const std::string base = "http://127.0.0.1:" + std::to_string(listener.port());

  // A copy of the sample race whose first boat has a comment at the playhead with a link and
  // an image on the listener.
  auto loaded = datasource::load_document(kSource / "samples" / "race.tvd3");
  ASSERT_TRUE(loaded.ok()) << loaded.error();
  const std::string text = "See [the race page](" + base + "/race) and ![the start](" + base + "/start.png)";
  auto entry = datasource::edit_add_comment(0, datasource::current_annotations(*loaded, 0),
                                            datasource::new_annotation_key(), k104005, text);
  ASSERT_TRUE(entry);
  ASSERT_TRUE(datasource::apply_document_edit(*loaded, entry->redo).ok());
  const fs::path copy = dir / "links.tvd3";
  ASSERT_TRUE(datasource::save_document_tvd3(*loaded, copy, {}).ok());

  remember_panes(dir / "state");
  const testing::ProgramRun run = capture(dir, copy.string());
  ASSERT_EQ(run.code, 0) << run.err;
  ASSERT_TRUE(fs::exists(dir / "c.ppm"));
  EXPECT_EQ(listener.accepted(), 0);
}

}  // namespace panes_program_test
}  // namespace
}  // namespace tavio
