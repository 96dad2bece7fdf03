// Keys pressed in document windows, as the event loop delivers them: key-down, then the text it
// typed; Ctrl chords; a focused text field taking Undo for itself.

#include <gtest/gtest.h>

#include <cstring>

#include "present/media_pane/pane_projection.h"
#include "tavio/app/core/app.h"
#include "tavio/app/core/key_routing.h"
#include "tavio/app/tests/support/headless_app.h"

namespace tavio {
namespace {

class AppKeysTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ::testing::internal::CaptureStderr();
    run_.resume();
    ::testing::internal::GetCapturedStderr();
    app_ = &run_.app();
    loop_ = &run_.loop();
    main_ = *app_->main_window;
  }

  // SDL events into the loop's own queue, delivered by one turn of the real loop.
  void push_and_turn(std::vector<SDL_Event> events) {
    for (SDL_Event& event : events) ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
    // One turn: the events reach the application, and the actions they queued are taken
    // before they run.
    pending_.clear();
    struct Capture final : platform::LoopHandler {
      App& app;
      std::vector<PendingAction>& out;
      Capture(App& a, std::vector<PendingAction>& o) : app(a), out(o) {}
      void resumed(platform::EventLoop&) override {}
      void window_event(platform::EventLoop& loop, WindowId id, const platform::WindowEvent& event) override {
        app.window_event(loop, id, event);
      }
      void about_to_wait(platform::EventLoop& loop) override {
        out = std::exchange(app.pending_actions, {});
        loop.exit();
      }
      void exiting(platform::EventLoop&) override {}
    } capture(*app_, pending_);
    ASSERT_TRUE(loop_->run(capture).ok());
  }

  SDL_Event key(SDL_Keycode sym, SDL_Scancode scancode, std::uint16_t modifiers, bool repeat = false) const {
    SDL_Event event{};
    event.type = SDL_KEYDOWN;
    event.key.windowID = main_;
    event.key.state = SDL_PRESSED;
    event.key.repeat = repeat ? 1 : 0;
    event.key.keysym.sym = sym;
    event.key.keysym.scancode = scancode;
    event.key.keysym.mod = modifiers;
    return event;
  }
  SDL_Event text(const char* typed) const {
    SDL_Event event{};
    event.type = SDL_TEXTINPUT;
    event.text.windowID = main_;
    std::strncpy(event.text.text, typed, sizeof(event.text.text) - 1);
    return event;
  }
  template <class A>
  std::vector<const A*> queued() const {
    std::vector<const A*> found;
    for (const PendingAction& pending : pending_) {
      EXPECT_EQ(std::get<WindowTarget>(pending.target).id, main_);
      if (const auto* a = std::get_if<A>(&pending.action)) found.push_back(a);
    }
    return found;
  }

  testing::HeadlessApp run_{"tavio-app-keys"};
  App* app_ = nullptr;
  platform::EventLoop* loop_ = nullptr;
  WindowId main_ = 0;
  std::vector<PendingAction> pending_;
};

TEST_F(AppKeysTest, KeyDownThenItsTextActsOnce) {
  // "t" cycles the timeline; the key-down waits for its text, which acts once.
  push_and_turn({key(SDLK_t, SDL_SCANCODE_T, 0), text("t")});
  ASSERT_EQ(pending_.size(), 1u);
  EXPECT_EQ(queued<action::SetTimelineVisibility>().at(0)->visibility, TimelineVisibility::Collapsed);
  // Space acts at its key-down; its text " " does nothing more.
  push_and_turn({key(SDLK_SPACE, SDL_SCANCODE_SPACE, 0), text(" ")});
  ASSERT_EQ(pending_.size(), 1u);
  EXPECT_EQ(queued<action::TogglePlayPause>().size(), 1u);
  // A held arrow keeps seeking; held Space toggles once.
  push_and_turn({key(SDLK_RIGHT, SDL_SCANCODE_RIGHT, 0), key(SDLK_RIGHT, SDL_SCANCODE_RIGHT, 0, true),
                 key(SDLK_SPACE, SDL_SCANCODE_SPACE, 0, true)});
  EXPECT_EQ(queued<action::SeekBy>().size(), 2u);
  EXPECT_EQ(pending_.size(), 2u);
  // A text's repeat flag is its key-down's: a repeated "t" does nothing.
  push_and_turn({key(SDLK_t, SDL_SCANCODE_T, 0, true), text("t")});
  EXPECT_TRUE(pending_.empty());
}

TEST_F(AppKeysTest, CtrlChordsReadTheKeyAndReleasesDoNothing) {
  push_and_turn({key(SDLK_2, SDL_SCANCODE_2, KMOD_LCTRL)});
  ASSERT_EQ(queued<action::SetPlaybackRate>().size(), 1u);
  EXPECT_EQ(queued<action::SetPlaybackRate>()[0]->rate, 2.0);
  // The modifier change alone only updates the window's modifiers.
  EXPECT_EQ(app_->windows.at(main_).modifiers, KMOD_LCTRL);
  SDL_Event release = key(SDLK_2, SDL_SCANCODE_2, 0);
  release.type = SDL_KEYUP;
  release.key.state = SDL_RELEASED;
  push_and_turn({release});
  EXPECT_TRUE(pending_.empty());
  EXPECT_EQ(app_->windows.at(main_).modifiers, 0);
  // Ctrl+Z with no text field focused queues Undo for the window.
  push_and_turn({key(SDLK_z, SDL_SCANCODE_Z, KMOD_RCTRL)});
  EXPECT_EQ(queued<action::Undo>().size(), 1u);
}

// A GUI pass with one text field holding the keyboard focus; returns its text.
std::string field_pass(platform::GuiWindow& gui, char (&buffer)[64]) {
  EXPECT_TRUE(gui.begin_frame().ok());
  ImGui::SetNextWindowPos(ImVec2(0, 0));
  ImGui::Begin("form");
  if (!ImGui::IsAnyItemActive()) ImGui::SetKeyboardFocusHere();
  ImGui::InputText("comment", buffer, sizeof(buffer));
  ImGui::End();
  gui.end_frame();
  return buffer;
}

TEST_F(AppKeysTest, UndoChordEditsTheFocusedFieldNotTheDocument) {
  platform::GuiWindow& gui = *app_->windows.at(main_).gui;
  char buffer[64] = "";
  for (int i = 0; i < 3; ++i) field_pass(gui, buffer);
  ASSERT_TRUE(gui.wants_text_input());
  gui.queue_input(platform::TextTyped{"abc"});
  EXPECT_EQ(field_pass(gui, buffer), "abc");
  // Typed Ctrl+Z: the field has it, so no document Undo is queued.
  EXPECT_TRUE(route_edit_keys_to_text_field(*app_, main_, action::Undo{}));
  EXPECT_FALSE(route_edit_keys_to_text_field(*app_, main_, action::Save{}));
  // Undo from the menu: the chord goes to the field, down in one pass and up in the next. (The
  // events are kept in a local: a range-for over `*function()` would read a destroyed optional.)
  auto undo_keys = edit_command_key_events(action::Undo{});
  ASSERT_TRUE(undo_keys);
  for (platform::GuiInputEvent& event : *undo_keys) gui.queue_input(std::move(event));
  field_pass(gui, buffer);
  // The field undoes its last typed character.
  EXPECT_EQ(field_pass(gui, buffer), "ab");
  auto redo_keys = edit_command_key_events(action::Redo{});
  ASSERT_TRUE(redo_keys);
  for (platform::GuiInputEvent& event : *redo_keys) gui.queue_input(std::move(event));
  field_pass(gui, buffer);
  EXPECT_EQ(field_pass(gui, buffer), "abc");
  EXPECT_FALSE(edit_command_key_events(action::Quit{}));
}

TEST_F(AppKeysTest, TypedShortcutsOfOtherWindowKinds) {
  const std::uint16_t ctrl = KMOD_LCTRL;
  // The settings window refuses Save and Undo; media and settings windows refuse the rate.
  EXPECT_FALSE(typed_shortcut_action(2, U's', ctrl, {}));
  EXPECT_FALSE(typed_shortcut_action(2, U'z', ctrl, {}));
  EXPECT_FALSE(typed_shortcut_action(1, U'1', ctrl, {}));
  EXPECT_TRUE(typed_shortcut_action(1, U's', ctrl, {}));
  EXPECT_TRUE(typed_shortcut_action(0, U'1', ctrl, {}));
  // Ctrl+Q from the settings window goes to the last focused document window.
  handle_typed_shortcut(*app_, 4242, 2, U'q', ctrl);
  ASSERT_EQ(app_->pending_actions.size(), 1u);
  EXPECT_TRUE(std::holds_alternative<action::Quit>(app_->pending_actions[0].action));
  EXPECT_EQ(std::get<WindowTarget>(app_->pending_actions[0].target).id, main_);
}

// The pane keys act on panes by their groups' newest pictures: the fit key by how the picture
// is drawn, the rotation keys by the kind of file it comes from.
TEST(KeyTargetPanesTest, ThePicturesOnScreenDecideWhichPaneAKeyActsOn) {
  testing::HeadlessApp run("tavio-key-targets");
  run.open_sample();
  App& app = run.app();
  DocumentWindow& window = app.windows.at(*app.main_window);
  const std::vector<present::PaneEntry> leaves = window.layout.leaves();
  ASSERT_EQ(leaves.size(), 2u);
  const std::uint64_t onboard = leaves[0].pane;
  const std::uint64_t sphere = leaves[1].pane;
  ASSERT_EQ(leaves[1].content.media(), "MediaGroup_360");
  using datasource::ProjectionKind;
  // The 360 group's newest picture comes from a file of kind `source`; the onboard group's is flat.
  const auto show = [&](ProjectionKind source, bool lens = false) {
    for (PlaybackSession& session : app.document->sessions) {
      present::FrameMessage frame;
      frame.source_projection = session.key == "MediaGroup_360" ? source : ProjectionKind::Flat;
      if (lens) frame.lens = datasource::FisheyeLens{};
      frame.projection = present::effective_projection({frame.source_projection, false, lens, false});
      session.shown_frame = frame;
    }
    return key_context(app, window);
  };
  KeyContext context = show(ProjectionKind::Equirectangular);
  ASSERT_TRUE(context.fit_pane);
  EXPECT_EQ(context.fit_pane->pane, onboard);
  EXPECT_EQ(context.rotation_pane, onboard);
  EXPECT_FALSE(context.map_pane);

  // A fisheye file without its lens data is drawn flat: both panes may be fitted (the active
  // one is), but only the flat file may be turned.
  window.active_pane.reset();
  context = show(ProjectionKind::Fisheye);
  EXPECT_FALSE(context.fit_pane);
  EXPECT_EQ(context.rotation_pane, onboard);
  window.active_pane = sphere;
  context = show(ProjectionKind::Fisheye);
  ASSERT_TRUE(context.fit_pane);
  EXPECT_EQ(context.fit_pane->pane, sphere);
  EXPECT_EQ(context.rotation_pane, onboard);
  // With its lens data it is drawn as a sphere: neither key acts on it.
  context = show(ProjectionKind::Fisheye, true);
  ASSERT_TRUE(context.fit_pane);
  EXPECT_EQ(context.fit_pane->pane, onboard);
  EXPECT_EQ(context.rotation_pane, onboard);

  // A cube map is drawn as it is: with the pointer last on its pane, both keys act there.
  context = show(ProjectionKind::Cubemap);
  ASSERT_TRUE(context.fit_pane);
  EXPECT_EQ(context.fit_pane->pane, sphere);
  EXPECT_EQ(context.rotation_pane, sphere);
}

}  // namespace
}  // namespace tavio
