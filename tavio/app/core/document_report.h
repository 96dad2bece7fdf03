#pragma once
// The "--dump" report: a plain-text account of a document on standard output, in two halves:
// the document as stored (boats, races, media groups with their assets), then what the
// presentation model makes of it (data clock, media sources with their spans and projections,
// the default pane layout, the timeline, the coverage of the media groups and the map data).

#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>

#include "present/layout/layout.h"
#include "present/media/media_plans.h"
#include "present/media/span_plan.h"
#include "present/presentation_model.h"

namespace tavio {

// The first half, ended by its "---" line.
std::string format_document_summary(const present::DocumentProbe& probe);

// How a span is to be drawn; asked once per span (plan_span_media, or a stand-in in tests).
using SpanPlanner = std::function<present::SpanPlan(const present::MediaSpan&)>;

// The second half. Times are absolute UTC epoch seconds; the map lines are evaluated at time 0.
std::string format_model_report(const present::PresentationModel& model, const SpanPlanner& plan_span);

// The layout tree from `node` down, one line per node, indented by two blanks per level
// (depth 0: one level).
void print_layout_tree(std::string& out, const present::LayoutNode& node, std::size_t depth);

// Prints the whole report of the document at `path`. A document that cannot be read prints
// "error: " and the reason on standard error and ends the process with code 1.
void dump_document(const std::filesystem::path& path);

}  // namespace tavio
