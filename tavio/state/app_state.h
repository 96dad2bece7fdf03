#pragma once
// The application state that outlives a run: recent documents and time zones, the document
// windows with their pane layouts, media-table columns, default metric sets, relink answers,
// settings, the usage-reporting mode and the install id.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "present/app_settings.h"
#include "present/layout/persisted_layout.h"
#include "present/metric.h"
#include "datasource/relink/relink_map.h"
#include "tavio/state/timeline_visibility.h"
#include "tavio/state/usage_mode.h"

namespace tavio {

using datasource::DirRemap;
using datasource::FileRemap;
using datasource::RelinkMap;

// What the media offset adjuster keeps in place while it shifts media.
enum class MediaOffsetAnchor : std::uint8_t { PlaybackPosition, CurrentFrame };

// The optional columns of the media table.
struct MediaColumns {
  bool format = true;
  bool file_time = true;
  bool offset = true;
  bool event_time = false;
  bool duration = true;
  bool status = true;

  bool operator==(const MediaColumns&) const = default;
};

// One document window: its client area [x, y, width, height] in logical pixels, its pane
// layout and its timeline.
struct PersistedWindow {
  std::optional<std::array<double, 4>> frame;
  std::optional<present::PersistedLayout> layout;
  TimelineVisibility timeline = TimelineVisibility::Full;

  bool operator==(const PersistedWindow&) const = default;
};

inline constexpr std::size_t kMaxRecentDocuments = 10;
inline constexpr std::size_t kMaxRecentZones = 5;
// The most document windows a start restores: each is a window of the system's with a GPU
// context of its own, and more than a screen can show is no layout anyone made.
inline constexpr std::size_t kMaxRememberedWindows = 16;

struct AppState {
  std::vector<std::string> recent;  // document paths, newest first
  std::vector<PersistedWindow> windows;
  MediaColumns media_columns;
  std::vector<std::string> recent_zones;  // time-zone names, newest first
  // Read from older files only, moved into `windows` and `settings` by the load.
  std::optional<std::array<double, 4>> window_frame;
  std::optional<present::PersistedLayout> layout;
  std::optional<present::MetricSet> default_overlay_metrics;
  std::optional<present::MetricSet> default_chart_metrics;
  std::optional<std::string> default_audible;
  MediaOffsetAnchor media_offset_maintain = MediaOffsetAnchor::PlaybackPosition;
  bool media_offset_all_assets = true;
  RelinkMap relinks;
  present::AppSettings settings;
  std::optional<present::OverlayScale> overlay_scale;  // older files only
  UsageMode usage_reporting = UsageMode::Auto;
  std::optional<std::string> install_id;

  // Never stored. Set when this process is a second instance: it then never writes the file.
  bool second_instance = false;
  // Never stored. Set by a load that found the file unreadable: the first save keeps the
  // damaged file beside the new one.
  bool loaded_from_damaged_file = false;

  // Moves the path, made absolute, to the front; equal paths (ignoring a trailing separator)
  // are dropped, and the list keeps at most kMaxRecentDocuments.
  void push_recent_document(std::string_view path);
  // Moves the trimmed name to the front (a blank name changes nothing); at most
  // kMaxRecentZones.
  void push_recent_zone(std::string_view zone);
  // The stored install id, or a new random version-4 UUID stored now; the flag tells whether
  // it is new.
  std::pair<std::string, bool> install_id_or_create();

  bool operator==(const AppState&) const = default;
};

// A random version-4 UUID: 36 lower-case characters in the groups 8-4-4-4-12.
std::string new_install_id();

// Whether two paths name the same place, compared component by component.
bool same_path(std::string_view a, std::string_view b);

}  // namespace tavio

namespace present {

template <>
struct EnumWords<tavio::MediaOffsetAnchor> {
  static constexpr std::array<std::string_view, 2> words{"playbackPosition", "currentFrame"};
};
template <>
struct EnumWords<tavio::TimelineVisibility> {
  static constexpr std::array<std::string_view, 3> words{"hidden", "collapsed", "full"};
};

}  // namespace present
