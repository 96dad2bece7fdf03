// Comment cards drawn for real: Markdown at its sizes and faces, and links that open only when
// they are web addresses and are clicked.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "tavio/app/panes/comments/comment_card.h"
#include "tavio/app/widgets/window_layout.h"
#include "tavio/app/tests/support/gui_render.h"
#include "tavio/app/tests/support/headless_app.h"

namespace tavio {
namespace {

namespace fs = std::filesystem;

TEST(CommentCard, BoldListAndHeadingAtTheirSizes) {
  // A folder of this run's own: another run of the suite may be cleaning up its folder.
  const fs::path dir = fs::temp_directory_path() / ("tavio-comment-card-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  present::MarkdownCache cache;
  // Made once, as a document holds it: the cache knows a text by its buffer.
  const base::SharedText comment("# Heading\n\n**bold** plain\n\n- item");
  float height = 0;
  ASSERT_TRUE(testing::render_gui(
      [&](const GuiText& text, int) {
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImVec2(400, 200));
        ImGui::Begin("card", nullptr, ImGuiWindowFlags_NoDecoration);
        height = paint_comment_card(text, {ImGui::GetID("comment"), ImVec2(0, 0), 300, "Blue", comment},
                                    cache);
        ImGui::End();
        cache.end_frame();
      },
      400, 200, dir, "card"));
  ASSERT_EQ(cache.size(), 1u);
  EXPECT_EQ(cache.layouts_made(), 1u);  // laid out once, drawn every pass
  const testing::PpmImage image = testing::read_ppm(dir / "card.ppm");
  ASSERT_EQ(image.width, 400u);
  // The boat's name at 10 points, then the heading at 16: the text starts 62 points in.
  EXPECT_EQ(image.count_near(215, 215, 215, 40, 0, 200, 0, 62), 0u);
  EXPECT_GT(image.count_near(140, 140, 140, 30, 3, 15, 62, 400), 5u);
  EXPECT_GT(height, 10 + 2 + 16 + 12 + 12);
  fs::remove_all(dir);
}

TEST(CommentCardLayout, UsesTheBodyHeadingAndBoldFaces) {
  auto files = platform::find_gui_fonts();
  ASSERT_TRUE(files);
  auto fonts = platform::GuiFonts::load(*files, gui_font_sizes());
  ASSERT_TRUE(fonts);
  const GuiText text(**fonts);
  const GuiMarkdownMeasurer measurer(text);
  const present::MdLayout layout = present::layout_markdown("# Heading\n\n**bold** plain\n\n- item", 300, measurer);
  bool heading = false;
  bool bold = false;
  for (const present::MdRun& run : layout.runs) {
    if (run.text == "Heading") heading = run.font == present::MdFont{present::MdFace::Regular, 16} && run.height == 16;
    if (run.text == "bold") bold = run.font == present::MdFont{present::MdFace::Bold, 12};
  }
  EXPECT_TRUE(heading);
  EXPECT_TRUE(bold);
  // Bold text is wider than the same letters in the body face.
  EXPECT_GT(measurer.width("bold", {present::MdFace::Bold, 12}), measurer.width("bold", {present::MdFace::Regular, 12}));
}

class CommentCardLinks : public ::testing::Test {
 protected:
  void SetUp() override {
    ::testing::internal::CaptureStderr();
    run_.resume();
    ::testing::internal::GetCapturedStderr();
    gui_ = run_.app().windows.at(*run_.app().main_window).gui.get();
  }
  // Draws the card a few times; a click may be queued before.
  void passes(const base::SharedText& comment, int count = 2) {
    for (int i = 0; i < count; ++i) {
      ASSERT_TRUE(gui_->begin_frame().ok());
      begin_fixed_panel("cards", gui_work_area(), ImVec2(0, 0));
      paint_comment_card(GuiText(*run_.app().gpu->fonts), {ImGui::GetID("comment"), ImVec2(0, 0), 400, std::nullopt, comment},
                         cache_, [&](std::string_view target) { opened_.emplace_back(target); });
      ImGui::End();
      gui_->end_frame();
      cache_.end_frame();
    }
  }
  // Clicks the first run of the comment's layout.
  void click_first_run(const base::SharedText& comment) {
    passes(comment);
    const GuiText text(*run_.app().gpu->fonts);
    const GuiMarkdownMeasurer measurer(text);
    const present::MdLayout& layout = cache_.layout(comment, 400, measurer);
    ASSERT_FALSE(layout.runs.empty());
    const present::MdRun& run = layout.runs.front();
    const float x = 62 + run.x + run.width / 2;
    const float y = 3 + run.y + run.height / 2;
    gui_->queue_input(platform::PointerMoved{x, y});
    passes(comment, 1);
    gui_->queue_input(platform::PointerButton{0, true});
    passes(comment, 1);
    gui_->queue_input(platform::PointerButton{0, false});
    passes(comment, 2);
  }

  testing::HeadlessApp run_{"tavio-chrome-card"};
  platform::GuiWindow* gui_ = nullptr;
  present::MarkdownCache cache_;
  std::vector<std::string> opened_;
};

TEST_F(CommentCardLinks, AWebLinkOpensOnceOnAClick) {
  click_first_run("[race notes](https://example.com/notes) and more");
  EXPECT_EQ(opened_, std::vector<std::string>{"https://example.com/notes"});
}

TEST_F(CommentCardLinks, FileAndScriptLinksAndImagesDoNothing) {
  click_first_run("[local](file:///etc/passwd)");
  click_first_run("[run](javascript:alert(1))");
  const fs::path fifo = fs::temp_directory_path() / ("tavio-card-fifo-" + std::to_string(::getpid()));
  fs::remove(fifo);
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // Drawing a picture at a FIFO must not read it (a read would block until a writer came).
  click_first_run("![a photo](" + fifo.string() + ")");
  click_first_run("[![a photo](" + fifo.string() + ")](" + fifo.string() + ")");
  EXPECT_TRUE(opened_.empty());
  fs::remove(fifo);
}

}  // namespace
}  // namespace tavio
