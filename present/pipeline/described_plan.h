#pragma once
// A span's plan as the pipeline keeps it: made and logged once, on the span's first opening,
// with the horizon leveller the plan asks for loaded once and shared by every frame message.

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "datasource/geometry/leveller.h"
#include "present/media/media_plans.h"
#include "present/media/span_plan.h"

namespace present {

struct DescribedPlan {
  SpanPlan plan;
  std::shared_ptr<const datasource::Leveller> leveller;  // set only when the plan is levelled
  std::shared_ptr<const std::string> partner_name;      // the partner file's name, when it has one
};

// How plans are made: from the file's metadata and gravity data (tests give their own).
struct SpanPlanner {
  std::function<SpanPlan(const MediaSpan&)> plan = plan_span_media;
  std::function<std::shared_ptr<const datasource::Leveller>(const std::filesystem::path&)> load_leveller =
      datasource::Leveller::from_file;
};

// The plan of spans[index]: the first time the slot is asked for it is made, logged under the
// group's label ("[{label}] {file}: projection {kind}{lenses}{partner}", then the levelling line
// when a leveller was loaded) and kept for the life of the slot.
const DescribedPlan& describe_span_plan(std::vector<std::optional<DescribedPlan>>& slots, std::size_t index,
                                 const std::vector<MediaSpan>& spans, const std::string& label,
                                 const SpanPlanner& planner = {});

// The plan's log line after "{file}: ".
std::string projection_line(const SpanPlan& plan);

}  // namespace present
