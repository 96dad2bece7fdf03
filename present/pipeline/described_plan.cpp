/*
 * Makes each span's plan on first request, logs it with any levelling line, and keeps it in the
 * caller's slot vector so later requests get the same stored object.
 */
#include "present/pipeline/described_plan.h"

#include <fmt/format.h>

#include "base/log.h"
#include "present/pipeline/span_decoder.h"

namespace present {

// The lens text covers both calibrations, one, or none; two lenses give " (A+B lenses)" and a
// partner adds " paired with" and its file name.
std::string projection_line(const SpanPlan& plan) {
  std::string lenses;
  if (plan.lens && plan.lens2) {
    lenses = fmt::format(" ({}+{} lenses)", lens_model_name(*plan.lens), lens_model_name(*plan.lens2));
  } else if (plan.lens) {
    lenses = fmt::format(" ({} lens)", lens_model_name(*plan.lens));
  }
  const std::string partner =
      plan.partner ? " paired with " + *span_file_name(plan.partner->path) : std::string();
  return fmt::format("projection {}{}{}", datasource::projection_word(plan.kind), lenses, partner);
}

const DescribedPlan& describe_span_plan(std::vector<std::optional<DescribedPlan>>& slots, std::size_t index,
                                 const std::vector<MediaSpan>& spans, const std::string& label,
                                 const SpanPlanner& planner) {
  // at throws std::out_of_range for an index past either vector.
  std::optional<DescribedPlan>& slot = slots.at(index);
  if (!slot) {
    const MediaSpan& span = spans.at(index);
    DescribedPlan described{planner.plan(span), nullptr, nullptr};
    // The leveller is loaded only for levelled plans; a null result just skips the levelling line
    // below.
    if (described.plan.levelled) described.leveller = planner.load_leveller(span.path);
    if (described.plan.partner) described.partner_name = span_file_name(described.plan.partner->path);
    const std::string file = *span_file_name(span.path);
    base::log(label, "{}: {}", file, projection_line(described.plan));
    if (described.leveller) base::log(label, "{}: levelling — {}", file, described.leveller->describe());
    // The slot is filled only after logging, so each slot's plan is logged once.
    slot = std::move(described);
  }
  return *slot;
}

}  // namespace present
