/*
 * Runs one frame of a media window: it gathers the app's state into a MediaFrameSnapshot, takes
 * the keys and dropped paths queued since the last pass, draws the panels with Dear ImGui, then
 * applies the frame's requests and renders. The window's keys count only when the previous pass
 * left no text field or popup holding the keyboard, as recorded in text_input_after_pass and
 * popup_open_after_pass. Most outcomes change window state directly and set needs_repaint; the
 * rest become actions pushed for this window at the end. A pass returns early, without drawing,
 * when the window is gone, there is no GPU, the surface can't be drawn or the frame can't begin.
 */
#include "tavio/app/media_window/media_window_pass.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <utility>

#include "base/log.h"
#include "present/analysis/edit_grants.h"
#include "tavio/app/core/offscreen_target.h"
#include "tavio/app/core/app.h"
#include "tavio/app/core/action_queue.h"
#include "tavio/app/import/import_scan.h"
#include "tavio/app/media_window/media_pass_facts.h"
#include "tavio/app/media_window/media_window_ui.h"
#include "tavio/app/media_window/media_windows.h"
#include "tavio/app/menu/menu_bar_ui.h"
#include "tavio/app/core/window_bookkeeping.h"
#include "tavio/state/storage.h"

namespace tavio {
namespace {

// The longest repaint delay the GUI can ask for; longer ones mean "only on input".
constexpr double kLongestRepaintDelay = 86'399.0;
constexpr gpu::Color kClear{0.09f, 0.09f, 0.09f, 1.0f};

// The media import as this window sees it.
void import_state(const App& app, platform::WindowId id, MediaSnapshotInputs& inputs) {
  // No scan running leaves the import fields at their defaults.
  if (!app.media_scan) return;
  if (app.media_scan->media_window() != id) {
    inputs.import_owner = present::ImportOwner::OtherWindow;
    return;
  }
  inputs.import_owner = present::ImportOwner::ThisWindow;
  inputs.import.stage = present::ImportProgressView::Stage::Collecting;
  // Only an ImportScan reports progress; any other scan owned by this window stays at Collecting.
  const auto* scan = dynamic_cast<const ImportScan*>(app.media_scan.get());
  if (scan == nullptr || !scan->progress()) return;
  const datasource::ScanProgress& progress = *scan->progress();
  // The counters are read from atomics, and only once probing has started.
  if (!progress.probing.load()) return;
  inputs.import.stage = present::ImportProgressView::Stage::Probing;
  inputs.import.files_probed = progress.files_probed.load();
  inputs.import.files_total = progress.files_total.load();
}

// Asks about any popup at any level in the window's own ImGui context, then restores whichever
// context was current.
bool popup_open_in(ImGuiContext* context) {
  ImGuiContext* previous = ImGui::GetCurrentContext();
  ImGui::SetCurrentContext(context);
  const bool open = ImGui::IsPopupOpen("", ImGuiPopupFlags_AnyPopupId | ImGuiPopupFlags_AnyPopupLevel);
  ImGui::SetCurrentContext(previous);
  return open;
}

// Turns the GUI's requested delay into an instant: none stays none, zero or less means now, and
// more than kLongestRepaintDelay means none; e.g. 0.5 gives now plus half a second.
std::optional<platform::Instant> repaint_instant(const platform::GuiFrameOutput& output, platform::Instant now) {
  if (!output.repaint_after) return std::nullopt;
  if (*output.repaint_after <= 0) return now;
  if (*output.repaint_after > kLongestRepaintDelay) return std::nullopt;
  return now + std::chrono::duration_cast<platform::Clock::duration>(std::chrono::duration<double>(*output.repaint_after));
}

// Arrow keys and Ctrl+A, in typing order; the row the last one went to.
std::optional<std::size_t> apply_selection_keys(const MediaKeyCommands& commands,
                                                const std::vector<MediaFileReference>& rows,
                                                MediaSelectionState& selection) {
  // Every command is applied in order; only a move that returns a row updates scroll_row, so a
  // later Ctrl+A keeps an earlier move's row.
  std::optional<std::size_t> scroll_row;
  for (const MediaSelectionCommand& command : commands.selection) {
    if (const auto* move = std::get_if<MediaMove>(&command)) {
      if (const auto row = move_selection(rows, selection, move->down, move->extend)) scroll_row = row;
    } else {
      select_all_rows(rows, selection);
    }
  }
  return scroll_row;
}

// A headless app renders into an offscreen texture sized from the surface config; otherwise the
// target stays null and the window's surface is presented. Any failure is logged or returns false,
// so frames_drawn does not count it.
bool draw_into_window(App& app, MediaWindow& window) {
  gpu::Texture* target = nullptr;
  if (app.headless) {
    target = offscreen_target(*app.gpu->gl->device(), window.offscreen_target, "tavio-media-window",
                              window.surface_config.width, window.surface_config.height, app.gpu->surface_format);
    if (!target) return false;
  }
  if (auto status = window.gui->render(target, kClear); !status) {
    base::log("tavio", "{}", status.error());
    return false;
  }
  if (!app.headless) window.window->present();
  return true;
}

}  // namespace

void run_media_window_pass(App& app, platform::EventLoop& loop, platform::WindowId id) {
  MediaWindow* found = find_media_window(app, id);
  if (found == nullptr || !app.gpu) return;
  MediaWindow& window = *found;
  const platform::Instant now = loop.now();

  MediaSnapshotInputs inputs;
  inputs.document = open_loaded_document(app);
  // Model serial and edit grants are set only with an open document.
  if (inputs.document) {
    inputs.model_serial = app.document->model.analysis.serial;
    inputs.document_grants = present::document_edit_grants();
  }
  inputs.relinks = &app.state.relinks;
  inputs.columns = app.state.media_columns;
  inputs.sort = window.sort;
  inputs.now = now;
  import_state(app, id, inputs);
  // The snapshot is built before the surface check, so a skipped pass still has built it, but
  // draws nothing from it.
  const MediaFrameSnapshot snapshot = build_media_frame_snapshot(inputs, window.target, window.rows);

  if (!app.headless) {
    const platform::PhysicalSize size = window.window->inner_size();
    // A zero-size or minimized window, or one the GL context can't bind, schedules a repaint and
    // skips the frame; its queued keys and drops stay queued, since they are taken only below.
    if (size.width == 0 || size.height == 0 || window.window->is_minimized() || !app.gpu->gl->bind(*window.window)) {
      schedule_dialog_repaint(window.needs_repaint, window.next_repaint, now);
      return;
    }
  }

  window.needs_repaint = false;
  // The queued keys and dropped paths are taken and cleared for this pass.
  const std::vector<MediaKeyPress> keys = std::exchange(window.key_presses, {});
  const std::vector<std::filesystem::path> dropped = std::exchange(window.dropped_paths, {});

  // The selection is fitted to the current rows before a pending selection is applied and before
  // any key moves it.
  refresh_selection(snapshot.row_files(), window.selection);
  if (std::optional<MediaSelection> pending = std::exchange(window.pending_selection, std::nullopt)) {
    apply_pending_selection(snapshot.row_files(), *pending, window.selection);
  }
  // A rename in progress ends when there is no document or its group no longer exists.
  if (window.rename && (!inputs.document || !group_exists(inputs.document->document.media_groups, window.rename->group))) {
    window.rename.reset();
  }
  // When the sort no longer suits the visible columns it is replaced, with a repaint so the next
  // frame shows the new order.
  if (const present::MediaSort kept = present::sort_for_visible_columns(window.sort, snapshot.visible_columns);
      kept != window.sort) {
    window.sort = kept;
    window.needs_repaint = true;
  }

  // The window's own keys count only when no text field or popup took the keyboard.
  const MediaKeyCommands commands = read_media_keys(keys);
  // These flags come from the previous pass's end, since this frame's widgets have not run yet.
  const bool keys_free = !window.text_input_after_pass && !window.popup_open_after_pass;
  // The selection before keys and clicks, compared after the frame to see what changed.
  const MediaSelection before = window.selection.selected;
  std::optional<std::size_t> scroll_row;
  if (keys_free) scroll_row = apply_selection_keys(commands, snapshot.row_files(), window.selection);

  if (auto status = window.gui->begin_frame(); !status) {
    base::log("tavio", "{}", status.error());
    return;
  }
  // Escape over an open popup closes the popup and leaves the window.
  if (commands.escape && window.popup_open_after_pass) ImGui::ClosePopupToLevel(0, true);
  if (app.native_menu) draw_menu_bar(*app.native_menu, id, window.window->sdl());
  MediaFrameRequests requests;
  const GuiText text(*app.gpu->fonts);
  // scroll_row is only set when a key moved the selection, which makes the table scroll to that
  // row.
  MediaWindowView view{snapshot, window, requests, text, column_flags(app.state.media_columns), scroll_row};
  view.groups = media_window_groups(app, inputs.document);
  view.bar = media_window_bar_state(app, inputs.document, snapshot, window.selection.selected);
  view.now = unix_now();
  media_window_panels(view);
  // The bar's slots are filled while the panels draw, so the time change is read only after
  // media_window_panels.
  requests.media_time = first_media_time_change(view.bar_slots);
  const platform::GuiFrameOutput output = window.gui->end_frame();
  // Kept for the next pass's keys_free test and Escape handling.
  window.text_input_after_pass = window.gui->wants_text_input();
  window.popup_open_after_pass = popup_open_in(window.gui->context());

  // The frame's outcomes.
  window.next_repaint = repaint_instant(output, now);
  if (requests.sort) {
    // A click on the sorted column and one on another column both go through
    // sort_after_header_click with the current sort.
    window.sort = present::sort_after_header_click(window.sort, *requests.sort);
    window.needs_repaint = true;
  }
  // Renaming starts only with a shown group and a document to read its state from.
  if (requests.rename_start && snapshot.shown_group && inputs.document) {
    window.rename = GroupRenameState::for_group(inputs.document->document.media_groups[*snapshot.shown_group]);
  }
  if (requests.group_switch) {
    // Switching to a different group resets the window's group state; a switch to the group
    // already shown only repaints.
    if (!window.shows_group(*requests.group_switch)) {
      window.target = *requests.group_switch;
      window.reset_group_state();
    }
    window.needs_repaint = true;
  }
  // Delete asks to remove files only with free keys and a non-empty selection.
  if (commands.remove && keys_free && !window.selection.selected.empty()) requests.remove_files = true;
  const bool selection_moved = selection_changed(before, window.selection.selected);
  if (selection_moved) window.needs_repaint = true;
  // A time typed for one selection is never applied to another.
  if (selected_files_differ(before, window.selection.selected)) {
    window.bar_edit.file_time_input.reset();
    window.bar_edit.offset_input.reset();
    // Only file time and offset changes are dropped here; any other media time change still goes
    // out.
    if (requests.media_time && (std::holds_alternative<action::FileTimeChange>(*requests.media_time) ||
                                std::holds_alternative<action::OffsetChange>(*requests.media_time))) {
      requests.media_time.reset();
    }
  }
  if (requests.columns) {
    // The column choice is stored in the app state and saved at once, then every media window
    // repaints below.
    app.state.media_columns = media_columns_from_flags(*requests.columns);
    save_app_state(app.state);
  }

  if (draw_into_window(app, window)) ++window.frames_drawn;

  // While this window's scan runs, the next repaint comes no later than kMediaScanRepaint from
  // now, so its progress keeps updating.
  const bool scan_here = app.media_scan && app.media_scan->media_window() == id;
  if (scan_here) {
    const platform::Instant soon = now + kMediaScanRepaint;
    window.next_repaint = window.next_repaint ? std::min(*window.next_repaint, soon) : soon;
  }
  // Document windows repaint when the selection changed.
  if (selection_moved) mark_document_windows_for_repaint(app);
  if (requests.cancel_scan && scan_here) app.media_scan->cancel();
  if (requests.columns) repaint_media_windows(app);

  // Escape with free keys closes the window and returns before any of this frame's actions are
  // pushed.
  if (commands.escape && keys_free) {
    close_media_window(app, id);
    return;
  }
  MediaFrameFacts facts;
  facts.shown_group = snapshot.shown_reference;
  facts.selection = window.selection.selected;
  facts.dropped = dropped;
  facts.drop_accepted = snapshot.drop.accepted;
  // The next group's name is derived from the snapshot's group labels, for a request that makes a
  // new group.
  facts.next_group_name = present::next_group_name(snapshot.group_labels);
  // The frame's requests and facts become actions, each pushed in order with this window's id.
  for (Action& action : media_frame_actions(requests, facts)) push_action(app, id, std::move(action));
}

}  // namespace tavio
