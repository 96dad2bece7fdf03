#pragma once
// The single-channel definitions: the row time ("TimeUTC"), the row time in the event's zone
// ("TimeLocal"), the seconds to the start signal ("TimeToGunCalc"), the bow's distance from the
// start line ("BelowLineCalc") and the rate of turn ("ROT").

#include "ferrow-calc/calc_types.h"

#include <memory>
#include <span>
#include <string>

namespace ferrow {

std::shared_ptr<const CalcDefinition> time_utc_definition(std::span<const std::string> names,
                                                          const CalcContext& context);
std::shared_ptr<const CalcDefinition> time_local_definition(std::span<const std::string> names,
                                                            const CalcContext& context);
std::shared_ptr<const CalcDefinition> time_to_gun_definition(std::span<const std::string> names,
                                                             const CalcContext& context);
std::shared_ptr<const CalcDefinition> below_line_definition(std::span<const std::string> names,
                                                            const CalcContext& context);
std::shared_ptr<const CalcDefinition> rot_definition(std::span<const std::string> names,
                                                     const CalcContext& context);

}  // namespace ferrow
