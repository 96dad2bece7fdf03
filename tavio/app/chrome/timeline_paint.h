#pragma once
// The painting of a window's timeline strip, layer by layer, onto the GUI's draw list: the
// backgrounds, the races, each group's coverage, the "Data" row, the maneuver and comment
// markers, the clock ticks and the playhead. Painting reads the model and changes nothing.

#include <imgui.h>

#include <string_view>

#include "present/boat_colours.h"
#include "present/media/media_plans.h"
#include "present/timeline/timeline_geometry.h"
#include "present/timeline/timeline_model.h"
#include "tavio/app/widgets/gui_text.h"

namespace tavio {

// An 8-bit colour with its alpha as the GUI toolkit blends it (straight, not premultiplied).
ImU32 gui_colour(present::Rgb rgb, std::uint8_t alpha = 255);

struct TimelinePainter {
  ImDrawList* draw = nullptr;
  const present::TimelineGeometry& g;
  const present::TimelineView& view;
  const GuiText& fonts;

  float x(double t) const { return present::x_of_time(g, view, t); }
  float track_x(double t) const { return g.clamp_to_track(x(t)); }
  ImVec2 text_size(FontChoice font, std::string_view text) const;
  void text(FontChoice font, ImVec2 at, ImU32 colour, std::string_view text) const;
  // Pushes and pops the track area as the clip rectangle.
  void clip_to_track() const;
};

void paint_backgrounds(const TimelinePainter& p);
void paint_races(const TimelinePainter& p, const present::TimelineModel& model, double playhead);
// A group's coverage on track i; `selected` draws the outline form used for selected files.
void paint_coverage(const TimelinePainter& p, const present::CoverageBand& band, std::size_t track, bool selected);
void paint_data_row(const TimelinePainter& p, const present::TimelineModel& model);
void paint_markers(const TimelinePainter& p, const present::TimelineModel& model);
void paint_ticks(const TimelinePainter& p, const present::TimelineModel& model);
void paint_playhead(const TimelinePainter& p, const present::TimelineModel& model, double playhead);
// The database glyph centred on `centre` in a box `width` × `height`.
void paint_database_glyph(ImDrawList& draw, ImVec2 centre, float width, float height, ImU32 colour);

}  // namespace tavio
