#pragma once
// A media window: a window of its own that lists the files of one media group of the open
// document as a table. Its record holds the OS window, its GUI and what the user chose in it
// (group, selection, order, column layout); everything it shows is rebuilt from the document
// on every pass, except what is kept while it stays the same (the rows, the zone search).

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "gpu/texture.h"
#include "present/media_window/media_table_model.h"
#include "tavio/app/core/document_window.h"
#include "tavio/app/core/media_bar_edit.h"
#include "tavio/app/core/media_keys.h"
#include "tavio/app/core/media_rows_cache.h"
#include "tavio/app/core/media_selection.h"
#include "tavio/app/core/media_targets.h"
#include "tavio/platform/gui_window.h"
#include "tavio/platform/os_window.h"

namespace tavio {

inline constexpr const char* kMediaWindowTitle = "Media";

// The group name being edited in the window's group header.
struct GroupRenameState {
  std::string name;
  GroupReference group;
  bool focus_requested = true;

  // The editor for a group: its name (empty without one) and a request to focus the field.
  static GroupRenameState for_group(const datasource::MediaGroup& group);
};

// The width and columns the table's column widths were last worked out for.
struct MediaTableLayout {
  float width = 0;
  std::vector<std::uint8_t> columns;

  bool operator==(const MediaTableLayout&) const = default;
};

struct MediaWindow {
  std::shared_ptr<platform::OsWindow> window;
  SurfaceConfig surface_config;
  std::unique_ptr<platform::GuiWindow> gui;
  // Headless runs draw here instead of into the window; made by the first headless pass.
  std::shared_ptr<gpu::Texture> offscreen_target;
  std::uint16_t modifiers = 0;

  std::optional<MediaWindowTarget> target;
  MediaSelectionState selection;
  std::optional<MediaSelection> pending_selection;
  std::optional<GroupRenameState> rename;
  MediaBarEdit bar_edit;
  // The shown group's rows, kept between passes while they stay what building them afresh
  // would give.
  MediaRowsCache rows;
  std::optional<MediaTableLayout> table_layout;
  present::MediaSort sort;

  std::optional<platform::Instant> next_repaint;
  bool needs_repaint = true;
  std::uint64_t frames_drawn = 0;

  // Keys that went down since the last pass (repeats included), and what the GUI said after
  // that pass: whether a text field had the keyboard and whether a popup was open.
  std::vector<MediaKeyPress> key_presses;
  bool text_input_after_pass = false;
  bool popup_open_after_pass = false;

  // Files being dragged over the window, and the paths dropped on it since the last pass.
  bool drag_active = false;
  std::vector<std::filesystem::path> dropped_paths;

  platform::WindowId id() const { return window->id(); }
  // Forgets what belonged to the group shown so far: selection, pending selection, rename and
  // the interpretation bar's unfinished texts.
  void reset_group_state();
  // Whether the window's target is the group the reference names.
  bool shows_group(const GroupReference& group) const;
  // The files to select once the rows are next built; replaces an earlier request.
  void request_selection(MediaSelection files);
};

}  // namespace tavio
