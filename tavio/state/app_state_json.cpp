/*
 * Reads and writes AppState as the state file's JSON. Reading runs through read_record with the
 * member tables below: a missing member takes its default, and optional ones read null as absent.
 * Writing builds one object by hand in declaration order. It puts null for a frame that is not
 * finite or a layout nested too deep, and leaves out a recent path that is not UTF-8. Members kept
 * only for older files (window_frame, layout, overlay_scale) are read but never written.
 */
#include "tavio/state/app_state_json.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "base/json/writer.h"
#include "base/log.h"
#include "present/layout/layout.h"
#include "tavio/state/value_readers.h"
#include "tavio/state/layout_json.h"
#include "tavio/state/metric_json.h"
#include "tavio/state/record_form.h"
#include "tavio/state/relink_json.h"
#include "tavio/state/settings_json.h"

namespace base::json {

// The usage mode never fails: a word of parse_usage_mode, anything else reads as auto.
template <>
struct JsonReader<tavio::UsageMode> {
  // A string is consumed by read_string and anything else by skip_value, so the source always ends
  // past this member and the next one is read from its start; an unknown word and a number both
  // give auto.
  static tavio::UsageMode read(TextSource& s) {
    if (s.peek_kind() == JsonKind::String) {
      return tavio::parse_usage_mode(s.read_string()).value_or(tavio::UsageMode::Auto);
    }
    s.skip_value();
    return tavio::UsageMode::Auto;
  }
};

// Each of these readers hands its record to read_record, which walks the matching record_members
// table below.
template <>
struct JsonReader<tavio::MediaColumns> {
  static tavio::MediaColumns read(TextSource& s) { return tavio::state::read_record<tavio::MediaColumns>(s); }
};
template <>
struct JsonReader<tavio::PersistedWindow> {
  static tavio::PersistedWindow read(TextSource& s) { return tavio::state::read_record<tavio::PersistedWindow>(s); }
};

template <>
struct JsonReader<tavio::AppState> {
  static tavio::AppState read(TextSource& s) { return tavio::state::read_record<tavio::AppState>(s); }
};

template <>
std::string record_expectation<tavio::MediaColumns>() {
  return "struct MediaColumns";
}
// The defaults repeat MediaColumns' member initialisers. A file without "event_time" reads false
// and one without "format" reads true, as a fresh MediaColumns holds, so the two must change
// together.
template <>
auto record_members<tavio::MediaColumns>() {
  using tavio::MediaColumns;
  return std::make_tuple(with_default("format", &MediaColumns::format, true),
                         with_default("file_time", &MediaColumns::file_time, true),
                         with_default("offset", &MediaColumns::offset, true),
                         with_default("event_time", &MediaColumns::event_time, false),
                         with_default("duration", &MediaColumns::duration, true),
                         with_default("status", &MediaColumns::status, true));
}

template <>
std::string record_expectation<tavio::PersistedWindow>() {
  return "struct PersistedWindow";
}
template <>
auto record_members<tavio::PersistedWindow>() {
  using tavio::PersistedWindow;
  // write_frame and write_window_layout put null for a frame or layout they cannot keep, and
  // reading that null as absent gives a window with none.
  return std::make_tuple(default_also_null("frame", &PersistedWindow::frame),
                         default_also_null("layout", &PersistedWindow::layout),
                         with_default("timeline", &PersistedWindow::timeline, tavio::TimelineVisibility::Full));
}

// Members in their declaration order, which is also the order of the positional form; the
// optional ones read null as absent.
template <>
std::string record_expectation<tavio::AppState>() {
  return "struct AppState";
}
template <>
auto record_members<tavio::AppState>() {
  using tavio::AppState;
  // Every member write_app_state puts has an entry here, so a member added to AppState needs both;
  // the usage mode falls back to auto through its default when missing and through its own reader
  // when unknown.
  return std::make_tuple(
      with_default("recent", &AppState::recent), with_default("windows", &AppState::windows),
      with_default("media_columns", &AppState::media_columns), with_default("recent_zones", &AppState::recent_zones),
      default_also_null("window_frame", &AppState::window_frame), default_also_null("layout", &AppState::layout),
      default_also_null("default_overlay_metrics", &AppState::default_overlay_metrics),
      default_also_null("default_chart_metrics", &AppState::default_chart_metrics),
      default_also_null("default_audible", &AppState::default_audible),
      with_default("media_offset_maintain", &AppState::media_offset_maintain, tavio::MediaOffsetAnchor::PlaybackPosition),
      with_default("media_offset_all_assets", &AppState::media_offset_all_assets, true),
      with_default("relinks", &AppState::relinks), with_default("settings", &AppState::settings),
      default_also_null("overlay_scale", &AppState::overlay_scale),
      with_default("usage_reporting", &AppState::usage_reporting, tavio::UsageMode::Auto),
      default_also_null("install_id", &AppState::install_id));
}

}  // namespace base::json

namespace tavio::state {
namespace {

// A split depth the app can reach but the reader cannot take back would be written as null on
// every save; this assertion stops the build instead.
static_assert(present::kMaxSplitDepth <= kMaxStoredSplitDepth, "split layouts must stay readable");

JsonValue optional_text(const std::optional<std::string>& text) { return text ? text_value(*text) : JsonValue(); }

JsonValue write_frame(const std::optional<std::array<double, 4>>& frame) {
  // A frame that is not wholly finite can never place a window: it is stored as none.
  if (!frame || !std::all_of(frame->begin(), frame->end(), [](double v) { return std::isfinite(v); })) {
    return JsonValue();
  }
  JsonArray out;
  for (double v : *frame) out.emplace_back(v);
  return out;
}

JsonValue write_window_layout(const std::optional<present::PersistedLayout>& layout) {
  if (!layout) return JsonValue();
  // With the limit at 58, a layout of 58 nested splits is written and one of 59 is logged and
  // written as null.
  const std::size_t depth = present::split_depth(layout->root);
  if (depth > kMaxStoredSplitDepth) {
    base::log("tavio", "window layout of {} nested splits is too deep to keep; the window gets a fresh layout", depth);
    return JsonValue();
  }
  return write_persisted_layout(*layout);
}

JsonValue optional_metric_set(const std::optional<present::MetricSet>& set) {
  return set ? write_metric_set(*set) : JsonValue();
}

}  // namespace

JsonValue write_persisted_window(const PersistedWindow& window) {
  JsonObject o;
  put(o, "frame", write_frame(window.frame));
  put(o, "layout", write_window_layout(window.layout));
  // The timeline is written as its EnumWords word (hidden, collapsed or full), the form its reader
  // takes back.
  put(o, "timeline", JsonValue(present::word(window.timeline)));
  return o;
}

JsonValue write_media_columns(const MediaColumns& c) {
  JsonObject o;
  put(o, "format", c.format);
  put(o, "file_time", c.file_time);
  put(o, "offset", c.offset);
  put(o, "event_time", c.event_time);
  put(o, "duration", c.duration);
  put(o, "status", c.status);
  return o;
}

JsonValue write_usage_reporting(UsageMode mode) { return JsonValue(usage_mode_word(mode)); }

base::Result<std::string> write_app_state(const AppState& state) {
  // A document whose path is not UTF-8 cannot be named in the file; it is left out of the
  // recent list rather than stopping every later save of the run.
  JsonArray recent;
  for (const auto& path : state.recent) {
    if (is_valid_utf8(path)) recent.push_back(JsonValue(path));
  }
  auto relinks = write_relink_map(state.relinks);
  // write_relink_map is the only step here that can fail; its error is returned and no text is
  // made.
  if (!relinks.ok()) return std::move(relinks).take_error();

  JsonArray windows;
  for (const auto& w : state.windows) windows.push_back(write_persisted_window(w));
  JsonArray zones;
  // Zone names, unlike paths, are kept, with each bad byte turned into U+FFFD by text_value rather
  // than dropped.
  for (const auto& z : state.recent_zones) zones.push_back(text_value(z));

  JsonObject o;
  put(o, "recent", std::move(recent));
  put(o, "windows", std::move(windows));
  put(o, "media_columns", write_media_columns(state.media_columns));
  put(o, "recent_zones", std::move(zones));
  put(o, "default_overlay_metrics", optional_metric_set(state.default_overlay_metrics));
  put(o, "default_chart_metrics", optional_metric_set(state.default_chart_metrics));
  put(o, "default_audible", optional_text(state.default_audible));
  put(o, "media_offset_maintain", JsonValue(present::word(state.media_offset_maintain)));
  put(o, "media_offset_all_assets", state.media_offset_all_assets);
  put(o, "relinks", std::move(*relinks));
  put(o, "settings", write_app_settings(state.settings));
  put(o, "usage_reporting", write_usage_reporting(state.usage_reporting));
  put(o, "install_id", optional_text(state.install_id));
  return base::json::to_pretty(JsonValue(std::move(o)));
}

base::Result<AppState> read_app_state(std::string_view bytes) {
  // read_text drives JsonReader<AppState> above, and through it read_record with the AppState
  // table.
  return base::json::read_text<AppState>(bytes);
}

}  // namespace tavio::state
