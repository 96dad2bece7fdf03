/*
 * Checks three media_status functions. status_look maps each MediaPaneStatus alternative to a
 * message, a font size, a colour and a background flag. layout_media_status places the text and an
 * optional button in a body rect, given the measured text width and height. status_button_request
 * returns what a status's button would ask for. The layout cases fix the centring arithmetic and
 * the exact room thresholds below which a button is left out.
 */
#include <gtest/gtest.h>

#include "media-ffmpeg/availability.h"
#include "present/media_pane/media_status.h"

namespace present {
namespace {

using namespace media_status;

// Only Loading, NotInDocument and Empty draw a background. StartingVideo uses 13 points and every
// other state uses 14.
TEST(MediaStatusLook, TextsColoursAndSizes) {
  struct Case {
    MediaPaneStatus status;
    std::string message;
    float size;
    Rgb colour;
    bool background;
  };
  // Grey is shared by the four states without their own colour: Loading, StartingVideo,
  // NotInDocument and Empty.
  const Rgb grey = pack_rgb(120, 120, 120);
  for (const Case& c : {
           Case{Loading{}, "Loading…", 14, grey, true},
           Case{StartingVideo{}, "Starting video…", 13, grey, false},
           Case{NotInDocument{"grp:1:Bow"}, "grp:1:Bow is not in this document", 14, grey, true},
           Case{DecoderError{"Bow", "bad frame"}, "Bow\ndecoder error:\nbad frame", 14, pack_rgb(255, 90, 80), false},
           Case{MissingFile{"Bow", "GX010.MP4", "/media/GX010.MP4", false}, "Bow\ncannot find GX010.MP4", 14,
                pack_rgb(230, 170, 60), false},
           Case{NoFootage{"Bow", "k1"}, "Bow\nno footage at this time", 14, pack_rgb(160, 160, 160), false},
           Case{Empty{true}, "Empty", 14, grey, true},
       }) {
    const StatusLook look = status_look(c.status);
    EXPECT_EQ(look.message, c.message);
    EXPECT_EQ(look.font_size, c.size) << c.message;
    EXPECT_EQ(look.colour, c.colour) << c.message;
    EXPECT_EQ(look.background, c.background) << c.message;
  }
}

// A plain decoder error wraps within the body less 24 points (400 gives 376). The text x is (400 -
// 200) / 2 = 100, and the text is centred vertically at 150 - 51/2.
TEST(MediaStatusLayout, DecoderErrorCentresTheTextAloneWithoutTheLink) {
  const Rect body{0, 0, 400, 300};
  const StatusLayout plain = layout_media_status(DecoderError{"Bow", "unsupported codec"}, body, 200, 51);
  EXPECT_TRUE(plain.wrapped);
  EXPECT_FALSE(plain.button);
  EXPECT_EQ(plain.text_top, 150 - 25.5f);
  EXPECT_EQ(plain.text_x, 100);
  EXPECT_EQ(plain.wrap_width, 376);

  // A message containing the HEVC store link adds an install button. The link text itself is what
  // triggers the button.
  const std::string message = "no HEVC decoder; install it from " + std::string(media::kHevcStoreLink);
  const StatusLayout linked = layout_media_status(DecoderError{"Bow", message}, body, 200, 51);
  ASSERT_TRUE(linked.button);
  EXPECT_EQ(linked.button->kind, StatusButtonKind::InstallHevc);
  EXPECT_EQ(linked.button->label, "Install HEVC decoder…");
  EXPECT_EQ(linked.button->hover, media::kHevcStoreLink);
  // With the button, text plus 34 (10 gap and 24 button) is centred as one block: 150 - 85/2 =
  // 107.5.
  EXPECT_EQ(linked.text_top, 150 - (51 + 34) / 2.0f);
  // The button is 230 × 24, centred at x (400 - 230) / 2 = 85 and placed 10 points below the text.
  EXPECT_EQ(linked.button->rect, (Rect{85, linked.text_top + 51 + 10, 230, 24}));
  // The install button carries the link in its hover text and produces no StatusRequest.
  EXPECT_FALSE(status_button_request(DecoderError{"Bow", message}));
}

// The body is only 40 high and 100 wide, yet the Locate button still appears. The 34 + 34 block is
// centred on the body's middle, y 20 + 40/2 = 40.
TEST(MediaStatusLayout, LocateIsPlacedEvenWithoutRoomAndReturnsThePath) {
  const MissingFile missing{"Bow", "GX010.MP4", "/media/card/GX010.MP4", true};
  const StatusLayout layout = layout_media_status(missing, Rect{10, 20, 100, 40}, 80, 34);
  ASSERT_TRUE(layout.button);
  EXPECT_EQ(layout.button->label, "Locate…");
  EXPECT_EQ(layout.button->hover, "Expected at:\n/media/card/GX010.MP4");
  // The button keeps its 150 width even though the body is only 100 wide.
  EXPECT_EQ(layout.button->rect.width, 150);
  EXPECT_EQ(layout.button->rect.height, 24);
  // The body less 24 would be 76, but the wrap width never drops below the text width of 80.
  EXPECT_EQ(layout.wrap_width, 80);  // never narrower
  EXPECT_EQ(layout.text_top, 40 - (34 + 34) / 2.0f);
  // Relink carries the expected path and the flag from the MissingFile status.
  EXPECT_EQ(status_button_request(missing),
            (StatusRequest{status_request::Relink{"/media/card/GX010.MP4", true}}));
}

// The 130 × 22 media button needs a body at least text + 44 tall. The block of text, a 10 gap and
// the 22 button is 66 high, and centring it in 78 leaves 6 above. One point less (text + 43) drops
// the button, and the text is centred alone.
TEST(MediaStatusLayout, NoFootageShowsMediaOnlyWithRoom) {
  const float text = 34;
  const NoFootage status{"Bow", "k1"};
  const StatusLayout roomy = layout_media_status(status, Rect{0, 0, 300, text + 44}, 120, text);
  ASSERT_TRUE(roomy.button);
  // The button x is (300 - 130) / 2 = 85.
  EXPECT_EQ(roomy.button->rect, (Rect{85, 6 + text + 10, 130, 22}));  // a block of 66 centred in 78
  EXPECT_EQ(roomy.button->label_size, 12);
  EXPECT_EQ(roomy.button->hover, "Open this media group's files");
  const StatusLayout tight = layout_media_status(status, Rect{0, 0, 300, text + 43}, 120, text);
  EXPECT_FALSE(tight.button);
  EXPECT_EQ(tight.text_top, (text + 43) / 2 - text / 2);
  // NoFootage opens the media groups for its own key, here k1.
  EXPECT_EQ(status_button_request(status), (StatusRequest{status_request::OpenMediaGroups{"k1"}}));
}

// The empty-pane button (120 × 22) shows only when the body is at least 128 × 74 and a document is
// open. Each case below misses exactly one of these conditions by one point, or lacks the
// document.
TEST(MediaStatusLayout, EmptyPaneButtonNeedsItsRoomAndADocument) {
  struct Case {
    float w, h;
    bool document, shown;
  };
  for (const Case& c : {Case{128, 74, true, true}, Case{127, 74, true, false}, Case{128, 73, true, false},
                        Case{400, 300, false, false}}) {
    const StatusLayout layout = layout_media_status(Empty{c.document}, Rect{5, 5, c.w, c.h}, 40, 16);
    EXPECT_EQ(layout.button.has_value(), c.shown) << c.w << "x" << c.h;
    // An empty pane's text is never wrapped, whatever the size.
    EXPECT_FALSE(layout.wrapped);
    if (layout.button) {
      // The button is centred horizontally and its top sits 11 points below the body's vertical
      // centre.
      EXPECT_EQ(layout.button->rect, (Rect{5 + c.w / 2 - 60, 5 + c.h / 2 + 11, 120, 22}));
      EXPECT_EQ(layout.button->hover, "Open the document's media groups");
    }
  }
  // Unlike NoFootage, the empty pane's request names no key.
  EXPECT_EQ(status_button_request(Empty{true}), (StatusRequest{status_request::OpenMediaGroups{}}));
}

// One-line states are centred with no button: x = (200 - 60) / 2 = 70 and top = 50 - 14/2 = 43.
TEST(MediaStatusLayout, OneLineMessagesAreCentredWithoutButtons) {
  for (const MediaPaneStatus& status : {MediaPaneStatus{Loading{}}, MediaPaneStatus{StartingVideo{}},
                                        MediaPaneStatus{NotInDocument{"k"}}}) {
    const StatusLayout layout = layout_media_status(status, Rect{0, 0, 200, 100}, 60, 14);
    EXPECT_FALSE(layout.wrapped);
    EXPECT_FALSE(layout.button);
    EXPECT_EQ(layout.text_x, 70);
    EXPECT_EQ(layout.text_top, 43);
    EXPECT_FALSE(status_button_request(status));
  }
}

}  // namespace
}  // namespace present
