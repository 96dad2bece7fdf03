#pragma once
// The course group: "Leg", "VMC", "XTE", "LogAlongCourse" and, when the fleet is known, "Rank"
// and "DistanceToLeader", answered row by row from the boat's passings of the course in force.

#include "ferrow-calc/calc_types.h"

#include <memory>
#include <span>
#include <string>

namespace ferrow {

std::shared_ptr<const CalcDefinition> course_channels_definition(std::span<const std::string> names,
                                                                 const CalcContext& context);

}  // namespace ferrow
