// The rotation keys on a copy of the sample race whose 360 clip is a GoPro lens file without
// lens data: its "Geometry Calibrations" stream makes it a fisheye, which is drawn flat for want
// of calibrations. The keys turn the flat photo beside it, whichever pane was pressed last, and
// never the fisheye.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "datasource/media/isobmff.h"
#include "datasource/tests/support/sphere_builder.h"
#include "media-ffmpeg/tests/fixtures.h"
#include "present/layout/geometry.h"
#include "tavio/app/commands/document_open.h"
#include "tavio/app/core/media_pane_source.h"
#include "tavio/app/core/playback.h"
#include "tavio/app/tests/support/pane_area_driver.h"

namespace tavio {
namespace {
namespace rotation_keys_test {

namespace fs = std::filesystem;
using datasource::ProjectionKind;
using datasource::testing::Bytes;

// The movie with its user data replaced by a GPMF stream of the camera's lens geometry: the
// second lens half a turn around the first, and no lens model. The movie box must come last, as
// ffmpeg leaves it, so that no sample moves.
Bytes with_lens_geometry(const Bytes& file) {
  using namespace datasource::testing;
  std::optional<datasource::Box> last;
  datasource::BoxWalker top(file);
  while (auto next = top.next()) last = next;
  EXPECT_TRUE(last && last->type == datasource::FourCC("moov") &&
              last->payload.data() + last->payload.size() == file.data() + file.size());
  if (!last) return {};
  Bytes children;
  datasource::BoxWalker walker(last->payload);
  while (auto child = walker.next()) {
    if (child->type != datasource::FourCC("udta")) {
      append_part(children, box(child->type.text(), Bytes(child->payload.begin(), child->payload.end())));
    }
  }
  append_part(children, gpmf_udta(gpmf_nest("DEVC", gpmf_text("DVNM", "Geometry Calibrations"),
                                            gpmf_angle("ANGX", 0), gpmf_angle("ANGY", 180), gpmf_angle("ANGZ", 0))));
  Bytes rewritten(file.data(), last->payload.data() - 8);
  append_part(rewritten, box("moov", children));
  return rewritten;
}

// The sample race with its onboard clip and photo, and, as its 360 clip, a 40-second 4:3 clip
// (it covers the photo's time) tagged as a lens file.
fs::path race_with_a_fisheye_without_lens_data() {
  const fs::path dir = fs::path(media::test::scratch_dir()) / "rotation-keys";
  fs::create_directories(dir / "media");
  const fs::path samples = testing::sample_document().parent_path();
  for (const fs::path name : {"race.tvd3", "media/GX010042.MP4", "media/IMG_0815.JPG"}) {
    fs::copy_file(samples / name, dir / name, fs::copy_options::overwrite_existing);
  }
  const std::string clip = media::test::ffmpeg_fixture(
      "mp4", {"-f", "lavfi", "-i", "testsrc=size=128x96:rate=5", "-t", "40", "-pix_fmt", "yuv420p", "-g", "5"});
  EXPECT_FALSE(clip.empty());
  const Bytes tagged = with_lens_geometry(media::test::read_file(clip));
  std::ofstream(dir / "media" / "VID_360_0007.MP4", std::ios::binary)
      .write(reinterpret_cast<const char*>(tagged.data()), static_cast<std::streamsize>(tagged.size()));
  return dir / "race.tvd3";
}

class RotationKeysTest : public ::testing::Test {
 protected:
  void SetUp() override {
    App& app = d_.app();
    open_document(app, race_with_a_fisheye_without_lens_data(), false);
    ::testing::internal::CaptureStderr();
    ASSERT_TRUE(d_.run().settle_load());
    ::testing::internal::GetCapturedStderr();
    ASSERT_TRUE(app.document);
    d_.set_area(kArea);
  }

  OpenDocument& document() { return *d_.app().document; }
  PlaybackSession& session(const std::string& key) { return *session_for_group(document(), key); }
  std::uint64_t pane_showing(const std::string& key) {
    for (const present::PaneEntry& leaf : d_.window().layout.leaves()) {
      if (leaf.content.is_media() && leaf.content.media() == key) return leaf.pane;
    }
    ADD_FAILURE() << "no pane shows " << key;
    return 0;
  }
  // The user's turn of the file that the group shows now.
  std::optional<double> turn_of(const std::string& key) {
    const auto [g, a] = *session(key).shown_asset;
    return document().model.analysis.document->document.media_groups[g].assets[a].user_rotation;
  }
  // The key goes down and types its letter in the document window; the actions it queued run.
  void type(SDL_Keycode key, SDL_Scancode scancode, const char* letter) {
    App& app = d_.app();
    app.window_event(d_.run().loop(), d_.id(), {platform::KeyboardInput{key, scancode, true, false}, std::nullopt});
    app.window_event(d_.run().loop(), d_.id(), {platform::TextInput{letter}, std::nullopt});
    run_pending_actions(app, d_.run().loop());
  }
  // Presses the middle of the pane's body.
  void press_pane(std::uint64_t pane) {
    for (const present::PaneRect& leaf : present::pane_rects(d_.window().layout, kArea)) {
      if (leaf.pane == pane) d_.click(leaf.rect.x + leaf.rect.width / 2, leaf.rect.y + leaf.rect.height / 2);
    }
  }

  static constexpr present::Rect kArea{0, 0, 1000, 600};
  testing::PaneAreaDriver d_{"tavio-rotation-keys"};
};

TEST_F(RotationKeysTest, TurnTheFlatPictureNeverTheFisheyeDrawnFlat) {
  const std::string onboard = "MediaGroup_onboard", sphere = "MediaGroup_360";
  // Into the photo's ten seconds, where the 360 clip plays too.
  const std::vector<present::MediaSpan>& spans = session(onboard).spans;
  const auto photo = std::find_if(spans.begin(), spans.end(), [](const present::MediaSpan& s) { return s.is_image; });
  ASSERT_NE(photo, spans.end());
  seek_playback(d_.app(), photo->start + 2);
  const std::uint64_t generation = document().clock.seek_generation;
  ASSERT_TRUE(d_.run().turn_until([&](App&) {
    return session(onboard).shown_generation == generation && session(sphere).shown_generation == generation &&
           session(onboard).shown_frame && session(sphere).shown_frame;
  }));
  // The 360 clip is a fisheye file, drawn flat.
  EXPECT_EQ(session(sphere).shown_frame->source_projection, ProjectionKind::Fisheye);
  EXPECT_EQ(session_effective_projection(session(sphere)), ProjectionKind::Flat);
  ASSERT_EQ(turn_of(onboard), std::nullopt);
  const std::optional<double> fisheye_turn = turn_of(sphere);

  // No pane pressed yet: the photo is the only flat file, so R turns it.
  ASSERT_FALSE(d_.window().active_pane);
  type(SDLK_r, SDL_SCANCODE_R, "r");
  EXPECT_EQ(turn_of(onboard), 90);
  // With the fisheye's pane pressed last, L and F still turn the photo.
  press_pane(pane_showing(sphere));
  ASSERT_EQ(d_.window().active_pane, pane_showing(sphere));
  type(SDLK_l, SDL_SCANCODE_L, "l");
  EXPECT_EQ(turn_of(onboard), 0);
  type(SDLK_f, SDL_SCANCODE_F, "f");
  EXPECT_EQ(turn_of(onboard), 180);
  EXPECT_EQ(turn_of(sphere), fisheye_turn);
  EXPECT_EQ(document().history.entries.size(), 3u);
}

}  // namespace rotation_keys_test
}  // namespace
}  // namespace tavio
