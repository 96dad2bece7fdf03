#pragma once
// One document window: its OS window, GUI, compositor, pane layout and the flags and timers
// with which the event loop schedules its redraws.

#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/result.h"
#include "gpu/texture.h"
#include "present/comments/comment_draft.h"
#include "present/markdown/markdown_layout.h"
#include "present/interop/frame_importer.h"
#include "present/layout/geometry.h"
#include "present/layout/layout.h"
#include "present/media_pane/overlay_placement.h"
#include "present/media_window/media_offset_rules.h"
#include "present/panes/paint_history.h"
#include "present/timeline/timeline_state.h"
#include "tavio/app/core/frame_stats.h"
#include "present/map/kept_ribbon.h"
#include "tavio/app/core/metrics_editor_state.h"
#include "tavio/app/core/pane_view_state.h"
#include "tavio/app/core/redraw_pacing.h"
#include "tavio/app/core/window_placement.h"
#include "tavio/state/timeline_visibility.h"
#include "tavio/platform/gui_fonts.h"
#include "tavio/platform/gui_window.h"
#include "tavio/platform/os_window.h"
#include "tavio/platform/window_gl.h"

namespace tavio {

// The GPU objects all windows share.
struct GpuContext {
  std::shared_ptr<platform::WindowGl> gl;
  std::shared_ptr<platform::GuiFonts> fonts;
  // Uploads decoded frames and photos through the windows' device, for the media panes.
  std::shared_ptr<present::FrameImporter> importer;
  // The format windows draw in (and offscreen targets are made in).
  gpu::TextureFormat surface_format = gpu::TextureFormat::BGRA8;
};

// The size a window draws at, in physical pixels, each at least 1.
struct SurfaceConfig {
  std::uint32_t width = 1;
  std::uint32_t height = 1;
};

SurfaceConfig surface_config_for(platform::PhysicalSize size);

// A key-down whose typed text is still to come: the text acts with the key's repeat flag and
// the modifiers held when it went down.
struct TypingKey {
  bool repeat = false;
  std::uint16_t modifiers = 0;
};

// The media offset adjuster of a window: the media pane it serves (none while closed) and that
// pane's body rectangle, which the pane area writes every pass; the clip it last acted on (group
// and asset positions), the nudge buttons' hold, its see-through choice, its measured size and
// whether it is still to be placed at the pane. Toggling starts it afresh.
struct OffsetAdjusterPlace {
  std::optional<std::uint64_t> pane;
  std::optional<present::Rect> anchor;
  std::optional<std::pair<std::size_t, std::size_t>> clip;
  present::NudgeHold hold;
  bool see_through = false;
  std::optional<std::pair<float, float>> size;
  bool needs_placement = true;
};

struct DocumentWindow {
  std::shared_ptr<platform::OsWindow> window;
  SurfaceConfig surface_config;
  // The window's GUI context, input and renderer; its store holds the CompositorResources.
  std::unique_ptr<platform::GuiWindow> gui;
  // Headless runs draw here instead of into the window; made by the first headless frame.
  std::shared_ptr<gpu::Texture> offscreen_target;
  present::Layout layout;
  std::optional<present::PersistedLayout> remembered_layout;
  // Media panes emptied because their group left the document, by pane id with the group's
  // key: they show the group again when it comes back while they are still empty.
  std::map<std::uint64_t, std::string> emptied_media_panes;

  // Where the user moved each media pane's metrics overlay (by pane id); kept for the window's
  // life, never saved.
  std::map<std::uint64_t, present::OverlayPlace> overlay_positions;
  // How many times the user dragged an overlay in this window, for the report at exit.
  std::uint64_t overlay_drags = 0;
  // The boats the window shows; none: the document's default selection.
  std::optional<std::vector<std::string>> boat_selection;
  std::optional<std::uint64_t> active_pane;
  std::optional<double> refresh_rate;
  double refresh_queried_at = std::numeric_limits<double>::lowest();
  Instant minimised_checked_at{};
  Instant retry_redraw_at{};
  Instant next_frame_at{};
  std::optional<Instant> gui_repaint_at;
  std::uint64_t serial = 0;
  std::uint64_t frames_drawn = 0;
  FrameTimes frame_times;
  // How long each pane's body took to draw over the last second.
  present::PaintHistory paint_history;
  OffsetAdjusterPlace offset_adjuster;
  // None while the metrics editor is closed.
  std::optional<MetricsEditorState> metrics_editor;
  bool occluded = false;
  bool surface_skipped = false;
  bool minimised = false;
  bool needs_repaint = true;
  bool capture_requested = false;
  bool layout_changed = false;
  bool layout_save = false;
  std::uint16_t modifiers = 0;
  std::optional<TypingKey> typing_key;
  // The open add-comment form: set by the Add Comment command, dropped when the form is
  // submitted or closed.
  std::optional<present::CommentDraft> comment_draft;
  // Each comments pane's add-comment entry, by pane id; made when the pane is first drawn.
  std::map<std::uint64_t, present::CommentDraft> comment_drafts;
  // Each comments pane's laid-out comment texts, by pane id (the pane drops the ones it no
  // longer shows once per frame).
  std::map<std::uint64_t, present::MarkdownCache> comment_layouts;
  // The timeline strip: its view, visibility, selection and gestures.
  present::TimelineState timeline;
  // Map panes that were zoomed or panned, by pane id; kept for the window's life, never saved.
  MapPaneViews map_views;
  // Each map pane's track colouring and kept ribbons, by pane id.
  std::map<std::uint64_t, present::MapPaneCache> track_colourings;
};

// Builds the record of a new OS window: its drawing size, GUI and compositor; its layout is
// one empty pane and every timer starts at `now`.
base::Result<DocumentWindow> setup_window_compositor(std::shared_ptr<platform::OsWindow> window,
                                                     const GpuContext& gpu, TimelineVisibility timeline,
                                                     std::optional<present::PersistedLayout> remembered_layout,
                                                     std::uint64_t serial, Instant now);

// The refresh rate of the window's monitor, asked of the system at most once a second
// (`now` in seconds since start); none when the monitor reports none.
std::optional<double> window_refresh_hz(DocumentWindow& window, double now);

}  // namespace tavio
