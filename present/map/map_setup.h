#pragma once
// What a map pane works out before its header is drawn: the bearing it turns to and what
// every bearing would be, and which track colourings it can draw for the primary boat. The
// header, its menus and the map body read the same values.

#include <optional>
#include <span>
#include <string>

#include "present/layout/layout.h"
#include "present/map/race_phase.h"
#include "present/panes/header_inputs.h"
#include "present/presentation_model.h"

namespace present {

// The mean direction of angles in degrees (non-finite ones skipped), in [0, 360]; none without
// an angle or when they cancel out.
std::optional<double> circular_mean_deg(std::span<const double> angles);
// The same from the sums of sines and cosines of radians.
std::optional<double> circular_mean_from_sums(double sin_sum, double cos_sum, std::size_t count);

// The circular mean of a boat's "TWD" over [t0, t1]; long spans read the column's running
// sums instead of every sample.
std::optional<double> mean_twd_between(const AnalysisModel& model, const std::string& boat_key, double t0, double t1);

// `selection` is the window's boats (else the application's), its first key the primary boat;
// `pane` the pane's settings (a new pane's when the layout has none).
BearingChoices map_bearing_choices_at(const PresentationModel& model, const PaneState& pane,
                                      std::span<const std::string> selection, double playhead);

// `with_window` is false when the pane's window is missing: the choices are then absent.
MapColouringChoices map_colouring_choices_at(const PresentationModel& model, const PaneState& pane,
                                             std::span<const std::string> selection, double playhead);

// The tactical span a map pane colours: only for a colouring mode that can colour, over a leg.
std::optional<TacticalSpan> colouring_span_of(const PresentationModel& model, const MapColouringChoices& choices,
                                              double playhead);

}  // namespace present
