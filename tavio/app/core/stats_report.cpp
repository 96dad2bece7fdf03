/*
 * Builds the stats report from RunStats: a run header, an optional scrub-test line, then the
 * document's sources with one line per playback session, and each window with its 360 views,
 * overlay drags and selected boats. All text passes through a ReportSink, which hands it to the
 * writer in pieces; format_stats_report gathers those pieces into one string. Each rate divides a
 * count by the wall time.
 */
#include "tavio/app/core/stats_report.h"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>
#include <iterator>

#include "base/log_text.h"
#include "base/number_text.h"
#include "datasource/geometry/camera_model.h"
#include "datasource/geometry/level_rotation.h"
#include "present/media_pane/pane_projection.h"
#include "tavio/app/core/report_sink.h"

namespace tavio {

using base::fixed_number;
using base::plain_number;

namespace {

// Texts from the document and file names, escaped as every foreign text that is printed,
// straight into the report (a name may be hundreds of MB long).
base::ForLog shown(std::string_view text) { return base::for_log(text); }

// A drawn projection is named only when an active session draws something other than its
// projection; PARKED is checked before EOF, so an ended parked session shows PARKED. E.g. 300
// presented over 10 s reads ~30.0 fps.
std::string session_line(const SessionStats& session, double wall) {
  std::string drawn;
  if (session.active && session.drawn != session.projection) drawn = " drawn=" + session.drawn;
  const std::string partner = session.partner ? fmt::format(" partner={}", shown(*session.partner)) : "";
  const char* state = !session.active ? " PARKED" : session.ended ? " EOF" : "";
  return fmt::format("  {}: presented={} (~{} fps) projection={}{}{}{}{}\n", shown(session.label), session.presented,
                     fixed_number(static_cast<double>(session.presented) / wall, 1), session.projection, drawn,
                     partner, session.levelling, state);
}

template <class Text>
void append_list(ReportSink& out, const std::vector<Text>& texts) {
  // Each text is escaped and formatted straight into the sink, with ", " before every one but the
  // first, so no joined string is built.
  for (std::size_t i = 0; i < texts.size(); ++i) fmt::format_to(out.it(), "{}{}", i ? ", " : "", shown(texts[i]));
}

void append_document_lines(ReportSink& out, const DocumentStats& document, double wall) {
  fmt::format_to(out.it(), "document: {} ({})\n", shown(document.title), shown(document.path));
  // Active sessions count as decoding and the rest as parked, so the two counts add up to the
  // number of sources.
  const auto decoding = std::count_if(document.sessions.begin(), document.sessions.end(),
                                      [](const SessionStats& s) { return s.active; });
  fmt::format_to(out.it(), "sources: {} ({} decoding, {} parked)\n", document.sessions.size(), decoding,
                     document.sessions.size() - static_cast<std::size_t>(decoding));
  // A line that would fill the sink's piece flushes what is pending and goes to the writer whole.
  for (const SessionStats& session : document.sessions) out += session_line(session, wall);
  const std::size_t count = document.windows.size();
  for (std::size_t i = 0; i < count; ++i) {
    const WindowStats& window = document.windows[i];
    fmt::format_to(out.it(), "window {} of {}: redraws={} ({} leaves)\n", i + 1, count, window.redraws, window.leaves);
    for (const LeafViewStats& view : window.views) {
      fmt::format_to(out.it(), "  leaf#{} 360 view: yaw={}° pitch={}° fov={}° horizon={}\n", view.pane,
                         fixed_number(view.yaw, 1), fixed_number(view.pitch, 1), fixed_number(view.fov, 1),
                         view.horizon);
    }
    fmt::format_to(out.it(), "  overlay drags: {}\n", window.overlay_drags);
    fmt::format_to(out.it(), "  selected boats: {} of {} (", window.selected_boats.size(), window.boats);
    append_list(out, window.selected_boats);
    out += ")\n";
  }
  if (!document.unresolved_paths.empty()) {
    out += "  unresolved media: ";
    append_list(out, document.unresolved_paths);
    out += "\n";
  }
}

const char* horizon_name(present::HorizonMode mode) {
  switch (mode) {
    case present::HorizonMode::Gravity: return "Gravity";
    case present::HorizonMode::Camera: return "Camera";
    case present::HorizonMode::Unset: break;
  }
  return "Unset";
}

}  // namespace

std::string levelling_piece(const std::optional<datasource::CameraLevellingInfo>& source,
                            const std::optional<datasource::Vec3>& gravity) {
  using datasource::LevelProvenance;
  // No levelling source gives an empty piece; a source whose gravity yields no tilt gives only "
  // gravity".
  if (!source) return {};
  const std::optional<double> tilt = datasource::tilt_degrees(gravity);
  if (!tilt) return " gravity";
  std::string detail;
  // Measured provenances show the model's default axes and the provenance label; any other
  // provenance shows NOT LEVELLED with the reason for the model's index.
  if (source->provenance == LevelProvenance::MeasuredTwoAttitudes ||
      source->provenance == LevelProvenance::MeasuredOneAttitude) {
    detail = fmt::format("{} {}", datasource::levelling_defaults_for(source->model).axes.to_spec(),
                         datasource::level_provenance_label(source->provenance));
  } else {
    detail = "NOT LEVELLED: " + datasource::levelling_unavailable_reason(datasource::camera_model_index(source->model));
  }
  return fmt::format(" gravity(tilt={}deg, {})", fixed_number(*tilt, 0), detail);
}

std::optional<LeafViewStats> leaf_view_stats(std::uint64_t pane, const present::View360& view,
                                             std::optional<datasource::ProjectionKind> drawn,
                                             const std::optional<datasource::CameraLevellingInfo>& source) {
  const bool spherical = drawn && datasource::is_spherical(*drawn);
  // A view that is not drawn spherically and still sits at yaw 0, pitch 0 and fov 90 is left out;
  // a spherical one is always reported.
  if (!spherical && view.yaw == 0.0f && view.pitch == 0.0f && view.fov == 90.0f) return std::nullopt;
  LeafViewStats stats{pane, view.yaw, view.pitch, view.fov, {}};
  if (spherical) {
    stats.horizon = datasource::describe_levelling_source(
        datasource::resolve_levelling(present::horizon_choice(view.horizon), source));
  } else {
    stats.horizon = std::string(horizon_name(view.horizon)) + " (not spherical)";
  }
  return stats;
}

void write_stats_report(const RunStats& stats, const std::function<void(std::string_view)>& write) {
  // The floor keeps a zero or negative wall time from dividing by zero, while the header still
  // prints the real time.
  const double wall = std::max(stats.wall_seconds, 1e-9);
  ReportSink out(write);
  out += "== tavio stats ==\n";
  fmt::format_to(out.it(), "wall={}s redraws={} (~{} fps UI) windows={}\n", fixed_number(stats.wall_seconds, 1),
                 stats.redraws, fixed_number(static_cast<double>(stats.redraws) / wall, 0), stats.windows);
  if (stats.scrub_test) {
    fmt::format_to(out.it(), "scrub-test: {} seeks issued ({}..{} s sweep @ {} Hz, ~{} seeks/s actual)\n",
                   stats.scrub_seeks, plain_number(stats.scrub_test->from), plain_number(stats.scrub_test->to),
                   fixed_number(stats.scrub_test->hz, 0), fixed_number(static_cast<double>(stats.scrub_seeks) / wall, 1));
  }
  if (stats.document) {
    append_document_lines(out, *stats.document, wall);
  } else {
    out += "no document open\n";
  }
  // The last partial piece is handed on here, since the sink does not flush by itself.
  out.flush();
}

std::string format_stats_report(const RunStats& stats) {
  std::string text;
  write_stats_report(stats, [&](std::string_view piece) { text += piece; });
  return text;
}

}  // namespace tavio
