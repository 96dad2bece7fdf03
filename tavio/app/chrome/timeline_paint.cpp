/*
 * Paints the timeline into an ImGui draw list through TimelinePainter, which bundles the draw
 * list, fonts, geometry g and view. Each paint_ function draws one layer from a
 * present::TimelineModel. The layers are the header and track backgrounds, the race bands, a
 * band's media coverage, the data row's logged span and legs, the maneuver and comment markers,
 * the time ticks and the playhead with its clock. The functions share no state beyond the painter
 * and this file's colour constants, and the order callers use decides which layer covers which.
 * Times become screen x through the painter's x and track_x, and rows come from the geometry.
 */
#include "tavio/app/chrome/timeline_paint.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "present/clamp.h"
#include "present/timeline/timeline_colours.h"
#include "tavio/app/widgets/control_places.h"

namespace tavio {
namespace {

using present::pack_rgb;

// Coverage uses green for audio and video and red for unresolved spans; kSelectedFiles replaces
// both when the band is selected.
constexpr present::Rgb kCoverageGreen = pack_rgb(20, 208, 57);
constexpr present::Rgb kCoverageRed = pack_rgb(208, 20, 20);
constexpr present::Rgb kSelectedFiles = pack_rgb(120, 160, 255);
constexpr present::Rgb kCommentColour = pack_rgb(90, 200, 220);
constexpr present::Rgb kLoggedData = pack_rgb(127, 127, 127);
// The mix passed to blend_toward_grey for the logged span's fill.
constexpr double kLoggedDataMix = 0.22;
constexpr ImU32 kPlayheadRed = IM_COL32(255, 0, 0, 255);

// A span's bar: outlined when it is large enough, else a solid sliver.
void paint_bar(ImDrawList& draw, ImVec2 min, ImVec2 max, present::Rgb colour, double mix, bool outline_only) {
  // When both sides are at least 3 px, the bar gets a fill blended toward grey plus an outline,
  // and outline_only skips the fill. Smaller spans, such as one 2 px wide, get a single solid
  // rectangle in the full colour so they stay visible.
  if (max.y - min.y >= 3 && max.x - min.x >= 3) {
    if (!outline_only) draw.AddRectFilled(min, max, gui_colour(present::blend_toward_grey(colour, mix)), 2);
    draw.AddRect(min, max, gui_colour(colour), 2, 0, 1);
  } else {
    draw.AddRectFilled(min, max, gui_colour(colour), 1);
  }
}

// The end of a stretch whose length is not known is the view's end.
double drawn_end(double end, const present::TimelineView& view) {
  // Infinite ends and the kUnknownEnd marker both stop at the view's end, so an open stretch runs
  // to the view's right edge.
  return std::isfinite(end) && end != present::kUnknownEnd ? end : view.end;
}

void marker_triangle(const TimelinePainter& p, float x, ImU32 colour) {
  const float top = p.g.top;
  // A downward triangle 7 wide, with its base 9 below the top and its tip 16 below.
  p.draw->AddTriangleFilled(ImVec2(x, top + 16), ImVec2(x - 3.5f, top + 9), ImVec2(x + 3.5f, top + 9), colour);
}

ImU32 maneuver_colour(present::TimelineEventKind kind) {
  switch (kind) {
    case present::TimelineEventKind::Tack: return IM_COL32(240, 205, 70, 255);
    case present::TimelineEventKind::Gybe: return IM_COL32(240, 145, 60, 255);
    case present::TimelineEventKind::Comment: return gui_colour(kCommentColour);
  }
  // Reached only for a kind outside the switch; 0 is fully transparent.
  return 0;
}

// Inclusive at both ends.
bool in_view(const present::TimelineView& view, double t) { return view.start <= t && t <= view.end; }

}  // namespace

ImU32 gui_colour(present::Rgb rgb, std::uint8_t alpha) {
  // Splits the packed rgb into its channels and uses the alpha passed in.
  return IM_COL32(present::red_of(rgb), present::green_of(rgb), present::blue_of(rgb), alpha);
}

ImVec2 TimelinePainter::text_size(FontChoice font, std::string_view text) const {
  // With an FLT_MAX width and a wrap width of 0, the text is measured as one unwrapped line at the
  // font choice's own size.
  return fonts.font(font)->CalcTextSizeA(font.size, FLT_MAX, 0, text.data(), text.data() + text.size());
}

void TimelinePainter::text(FontChoice font, ImVec2 at, ImU32 colour, std::string_view text) const {
  draw->AddText(fonts.font(font), font.size, at, colour, text.data(), text.data() + text.size());
}

void TimelinePainter::clip_to_track() const {
  // Pushes a clip that intersects the current one; the caller must pop it.
  draw->PushClipRect(ImVec2(g.track_left, g.top), ImVec2(g.right, g.bottom), true);
}

void paint_backgrounds(const TimelinePainter& p) {
  const present::TimelineGeometry& g = p.g;
  p.draw->AddRectFilled(ImVec2(g.track_left, g.top), ImVec2(g.right, g.bottom), IM_COL32(22, 22, 22, 255));
  p.draw->AddRectFilled(ImVec2(g.left, g.top), ImVec2(g.track_left, g.bottom), IM_COL32(16, 16, 16, 255));
  // The half-pixel offset puts the 1 px line on a pixel's centre, so it is drawn crisp.
  const float line_x = g.track_left - 0.5f;
  p.draw->AddLine(ImVec2(line_x, g.top), ImVec2(line_x, g.bottom), IM_COL32(48, 48, 48, 255), 1);
}

void paint_races(const TimelinePainter& p, const present::TimelineModel& model, double playhead) {
  const present::TimelineGeometry& g = p.g;
  const float top = g.tracks_top - 1;
  const float bottom = g.data_bottom + 3;
  for (const present::TimelineRace& race : model.races) {
    // A race is drawn at least 1 past its start, so one whose end is at or before its start still
    // shows as a band.
    const double end = std::max(race.end, race.start + 1);
    const float x0 = p.track_x(race.start);
    const float x1 = p.track_x(end);
    // Races lying entirely left or right of the track area are skipped.
    if (x0 >= g.right || x1 <= g.track_left) continue;
    // The race containing the playhead, ends included, gets a brighter fill.
    const bool current = race.start <= playhead && playhead <= race.end;
    p.draw->AddRectFilled(ImVec2(x0, top), ImVec2(x1, bottom),
                          current ? IM_COL32(120, 130, 170, 60) : IM_COL32(110, 110, 130, 32));
    p.draw->AddLine(ImVec2(x0, top), ImVec2(x0, bottom), IM_COL32(190, 190, 190, 255), 1.5f);
    p.draw->AddLine(ImVec2(x1, top), ImVec2(x1, bottom), IM_COL32(90, 90, 90, 255), 1);
    // The name is drawn only when the band is over 34 px wide, at the very top of the timeline.
    if (x1 - x0 > 34) p.text(proportional(10), ImVec2(x0 + 3, g.top + 1), IM_COL32(200, 200, 200, 255), race.name);
  }
}

void paint_coverage(const TimelinePainter& p, const present::CoverageBand& band, std::size_t track, bool selected) {
  const present::TimelineGeometry& g = p.g;
  // Expanded tracks leave a 1 px gap above and below each bar, and collapsed tracks use their full
  // height. Height is at least 3 px when expanded, so paint_bar can still outline it, and at least
  // 1 px when collapsed. For example, track_height 20 gives an 18 px bar.
  const float inset = g.collapsed ? 0.0f : 1.0f;
  const float height = std::max(g.track_height - 2 * inset, g.collapsed ? 1.0f : 3.0f);
  const float top = g.track_top(track) + inset;
  const float bottom = top + height;
  const std::pair<const std::vector<present::TimeRange>*, present::Rgb> lists[] = {
      {&band.audio, kCoverageGreen}, {&band.video, kCoverageGreen}, {&band.unresolved, kCoverageRed}};
  for (const auto& [ranges, own_colour] : lists) {
    const present::Rgb colour = selected ? kSelectedFiles : own_colour;
    for (const present::TimeRange& r : *ranges) {
      const float x0 = p.track_x(r.start);
      const float x1 = p.track_x(drawn_end(r.end, p.view));
      // Skips empty and reversed spans; the negated comparison also skips a NaN x.
      if (!(x1 > x0)) continue;
      // Selected bands draw outlines only, in the selection colour.
      paint_bar(*p.draw, ImVec2(x0, top), ImVec2(x1, bottom), colour, 0.5, selected);
    }
  }
  const ImU32 still = gui_colour(selected ? kSelectedFiles : kCoverageGreen);
  for (double t : band.stills) {
    if (!in_view(p.view, t)) continue;
    // Stills are 3 px marks centred on their time and clamped to the track; xe keeps at least 1 px
    // of width even when xs sits at the right edge.
    const float xs = g.clamp_to_track(p.x(t) - 1.5f);
    const float xe = std::max(xs + 1, std::min(g.right, xs + 3));
    p.draw->AddRectFilled(ImVec2(xs, top), ImVec2(xe, bottom), still, 1);
  }
}

void paint_data_row(const TimelinePainter& p, const present::TimelineModel& model) {
  const present::TimelineGeometry& g = p.g;
  // The main boat's logged span, if any, is an unoutlined grey bar drawn behind the legs.
  if (const auto& logged = model.main_boat_span) {
    const float x0 = p.track_x(logged->lo);
    const float x1 = p.track_x(logged->hi);
    if (x1 > x0) {
      p.draw->AddRectFilled(ImVec2(x0, g.data_top), ImVec2(x1, g.data_bottom),
                            gui_colour(present::blend_toward_grey(kLoggedData, kLoggedDataMix)), 1);
    }
  }
  // The arrow's half-size is 30% of the data row's height, kept within 2.5 to 4.5 px; for example,
  // a 10 px row gives 3.
  const float a = present::clamp_between(0.3f * g.data_height, 2.5f, 4.5f);
  const float cy = (g.data_top + g.data_bottom) / 2;
  const ImU32 arrow_colour = IM_COL32(255, 255, 255, 110);
  for (const present::TimelineLeg& leg : model.legs) {
    const float x0 = p.track_x(leg.start);
    // A leg's end is taken as at least its start; zero-length legs then fail the next check.
    const float x1 = p.track_x(std::max(leg.end, leg.start));
    if (!(x0 < x1)) continue;
    const present::LegStyle style = present::leg_style(leg.kind);
    const ImVec2 min(x0, g.data_top);
    const ImVec2 max(x1, g.data_bottom);
    p.draw->AddRectFilled(min, max, gui_colour(present::blend_toward_grey(style.colour, style.mix)), 1);
    p.draw->AddRect(min, max, gui_colour(style.colour), 1, 0, 1);
    // Legs 11 px wide or narrower get no arrow.
    if (x1 - x0 <= 11) continue;
    const float mx = (x0 + x1) / 2;
    // Each arrow fits a 2a by 2a square centred on the leg's midpoint and the row's centre line.
    switch (style.arrow) {
      case present::LegArrow::Up:
        p.draw->AddTriangleFilled(ImVec2(mx, cy - a), ImVec2(mx - a, cy + a), ImVec2(mx + a, cy + a), arrow_colour);
        break;
      case present::LegArrow::Down:
        p.draw->AddTriangleFilled(ImVec2(mx, cy + a), ImVec2(mx - a, cy - a), ImVec2(mx + a, cy - a), arrow_colour);
        break;
      case present::LegArrow::Right:
        p.draw->AddTriangleFilled(ImVec2(mx + a, cy), ImVec2(mx - a, cy - a), ImVec2(mx - a, cy + a), arrow_colour);
        break;
      case present::LegArrow::None:
        break;
    }
  }
}

void paint_markers(const TimelinePainter& p, const present::TimelineModel& model) {
  for (const present::TimelineEvent& maneuver : model.maneuvers) {
    // Maneuvers are scanned in full; only comments use the sorted search below.
    if (in_view(p.view, maneuver.time)) marker_triangle(p, p.x(maneuver.time), maneuver_colour(maneuver.kind));
  }
  const ImU32 colour = gui_colour(kCommentColour);
  // Comments are sorted by time: only those inside the view are visited.
  const auto first = std::lower_bound(model.comments.begin(), model.comments.end(), p.view.start,
                                      [](const present::TimelineEvent& e, double t) { return e.time < t; });
  // The loop stops at the first comment past the view's end; both ends of the view are inclusive.
  for (auto it = first; it != model.comments.end() && it->time <= p.view.end; ++it) {
    const float x = p.x(it->time);
    // A comment's line spans the same height as the race bands, from just above the tracks to just
    // below the data row.
    p.draw->AddLine(ImVec2(x, p.g.tracks_top - 1), ImVec2(x, p.g.data_bottom + 3), colour, 1);
    marker_triangle(p, x, colour);
    // Each visible comment gets a 2 px wide control rectangle named from its text.
    record_control_rect(text_control_name("timeline-comment:", it->text), ImVec2(x - 1, p.g.tracks_top), ImVec2(x + 1, p.g.data_bottom));
  }
}

void paint_ticks(const TimelinePainter& p, const present::TimelineModel& model) {
  const present::TimelineGeometry& g = p.g;
  const present::TimeAxisTicks ticks = present::time_axis_ticks(p.view.start, p.view.end, 9);
  // Each tick is a 3 px mark below the data row with a label from format_clock_hm, whose left edge
  // tick_label_left picks from the tick's x and the label's width.
  for (double t : ticks.ticks) {
    const float x = p.x(t);
    p.draw->AddLine(ImVec2(x, g.data_bottom + 3), ImVec2(x, g.data_bottom + 6), IM_COL32(80, 80, 80, 255), 1);
    const std::string label = model.format_clock_hm(t);
    const float width = p.text_size(proportional(9), label).x;
    p.text(proportional(9), ImVec2(present::tick_label_left(g, x, width), g.data_bottom + 6),
           IM_COL32(150, 150, 150, 255), label);
  }
}

void paint_playhead(const TimelinePainter& p, const present::TimelineModel& model, double playhead) {
  // A playhead outside the view draws nothing, not even its clock.
  if (!in_view(p.view, playhead)) return;
  const present::TimelineGeometry& g = p.g;
  const float x = p.x(playhead);
  p.draw->AddLine(ImVec2(x, g.top), ImVec2(x, g.data_bottom + 3), kPlayheadRed, 1.5f);
  // The red line runs from the top through the data row, with an 8 px wide downward tip at the
  // top.
  p.draw->AddTriangleFilled(ImVec2(x, g.top + 5), ImVec2(x - 4, g.top), ImVec2(x + 4, g.top), kPlayheadRed);
  const std::string clock = model.format_clock_tenths(playhead);
  const ImVec2 size = p.text_size(monospace(9), clock);
  // playhead_clock_left places the clock's left edge from the playhead's x and the text width; the
  // dark box behind it pads 3 px on each side.
  const float left = present::playhead_clock_left(g, x, size.x);
  p.draw->AddRectFilled(ImVec2(left - 3, g.data_bottom + 5), ImVec2(left + size.x + 3, g.data_bottom + 7 + size.y),
                        IM_COL32(20, 20, 20, 225), 2);
  p.text(monospace(9), ImVec2(left, g.data_bottom + 6), kPlayheadRed, clock);
}

void paint_database_glyph(ImDrawList& draw, ImVec2 centre, float width, float height, ImU32 colour) {
  // u is one unit of an 18 by 20 design grid, scaled so the glyph fits both width and height; for
  // example, 10.8 by 12 gives u = min(0.6, 0.6) = 0.6.
  const float u = std::min(height / 20, width / 18);
  const float top = centre.y - 7 * u;
  // The stroke is 2u wide but never thinner than 1 px.
  const float stroke = std::max(2 * u, 1.0f);
  draw.AddLine(ImVec2(centre.x - 9 * u, top), ImVec2(centre.x - 9 * u, top + 14 * u), colour, stroke);
  draw.AddLine(ImVec2(centre.x + 9 * u, top), ImVec2(centre.x + 9 * u, top + 14 * u), colour, stroke);
  // Traces an ellipse with radii 9u and 3u around cy. Closed ellipses stop one step short, so the
  // path's closing edge joins the last point to the first. Half turns draw only the lower half,
  // since screen y grows downward.
  auto ellipse = [&](float cy, int steps, double sweep, bool closed) {
    for (int i = 0; i <= steps; ++i) {
      if (closed && i == steps) break;
      const double a = sweep * i / steps;
      draw.PathLineTo(ImVec2(centre.x + 9 * u * static_cast<float>(std::cos(a)),
                             cy + 3 * u * static_cast<float>(std::sin(a))));
    }
    draw.PathStroke(colour, closed ? ImDrawFlags_Closed : ImDrawFlags_None, stroke);
  };
  // A full ellipse on top, then lower half-ellipses at the middle and bottom, between the two side
  // lines.
  ellipse(top, 28, 2 * std::numbers::pi, true);
  ellipse(top + 7 * u, 14, std::numbers::pi, false);
  ellipse(top + 14 * u, 14, std::numbers::pi, false);
}

}  // namespace tavio
