/*
 * Builds a per-boat ChannelCalculator that answers stored channels from the LogDataSource and
 * calculated ones from the definitions the fixed list of factories create, and works out which
 * channels exist or must be read. Each factory sees the names known so far, so order matters, and
 * a stored channel shadows a calculated output of the same name.
 */
#include "ferrow-calc/calculator.h"

#include "ferrow-calc/course_channels.h"
#include "ferrow-calc/definitions.h"

#include <algorithm>
#include <limits>

namespace ferrow {

// A factory is handed the names gathered so far, so a later definition can take earlier
// definitions' outputs as its inputs.
const std::array<DefinitionFactory, 6> CALC_FACTORIES = {
    time_utc_definition,   time_local_definition,      time_to_gun_definition,
    below_line_definition, course_channels_definition, rot_definition,
};

bool contains_name(std::span<const std::string> names, std::string_view name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

ChannelCalculator build_channel_calculator(const LogDataSource& source, const CalcContext& context) {
  ChannelCalculator calculator;
  calculator.source_ = &source;
  calculator.available_ = source.channel_names();
  for (DefinitionFactory factory : CALC_FACTORIES) {
    const auto definition = factory(calculator.available_, context);
    if (!definition) continue;
    for (std::string& name : definition->outputs()) {
      if (source.has_channel(name)) continue;
      // When a later definition also produces a name, it replaces the earlier one here, and
      // `added` stays false so the name is not listed twice.
      auto [slot, added] = calculator.definitions_.insert_or_assign(name, definition);
      if (added) calculator.available_.push_back(std::move(name));
    }
  }
  return calculator;
}

const CalcDefinition* ChannelCalculator::definition_of(std::string_view name) const {
  const auto found = definitions_.find(name);
  return found == definitions_.end() ? nullptr : found->second.get();
}

bool ChannelCalculator::has_output(std::string_view name) const { return definition_of(name) != nullptr; }

std::optional<double> ChannelCalculator::value_at(std::size_t row, std::string_view name) const {
  // Rows at or past the source length give none before any definition is asked.
  if (row >= source_->len()) return std::nullopt;
  if (const CalcDefinition* definition = definition_of(name)) return definition->compute({*source_, name, row});
  return source_->value(row, name);
}

std::vector<double> ChannelCalculator::values(std::string_view name) const {
  const std::size_t n = source_->len();
  constexpr double none = std::numeric_limits<double>::quiet_NaN();
  // Rows without a value stay NaN, so n entries always come back, even for an unknown name.
  std::vector<double> out(n, none);
  const CalcDefinition* definition = definition_of(name);
  for (std::size_t row = 0; row < n; ++row) {
    const auto value = definition ? definition->compute({*source_, name, row}) : source_->value(row, name);
    if (value) out[row] = *value;
  }
  return out;
}

std::vector<std::string> available_channel_names(std::span<const std::string> stored, const CalcContext& context) {
  std::vector<std::string> names(stored.begin(), stored.end());
  for (DefinitionFactory factory : CALC_FACTORIES) {
    const auto definition = factory(names, context);
    if (!definition) continue;
    for (std::string& name : definition->outputs()) {
      if (!contains_name(names, name)) names.push_back(std::move(name));
    }
  }
  return names;
}

std::set<std::string> required_source_channels(const std::optional<std::vector<std::string>>& wanted,
                                               std::span<const std::string> stored, const CalcContext& context) {
  const std::set<std::string> stored_set(stored.begin(), stored.end());
  if (!wanted) return stored_set;

  // Each factory is given only the stored names here.
  std::vector<std::shared_ptr<const CalcDefinition>> definitions;
  for (DefinitionFactory factory : CALC_FACTORIES) {
    if (auto definition = factory(stored, context)) definitions.push_back(std::move(definition));
  }

  std::set<std::string> result, visited;
  // Depth-first walk from the wanted names: stored names are leaves, names no definition produces
  // pass through as they are, and a calculated name is replaced by its definition's inputs.
  // Example: wanting a channel whose definition reads A and B, both stored, yields {A, B}.
  std::vector<std::string> stack = *wanted;
  while (!stack.empty()) {
    std::string name = std::move(stack.back());
    stack.pop_back();
    // The visited set stops repeats and cycles between definitions.
    if (!visited.insert(name).second) continue;
    if (stored_set.contains(name)) {
      result.insert(name);
      continue;
    }
    // The first definition in factory order that lists the name is taken as its producer.
    const auto producer = std::find_if(definitions.begin(), definitions.end(), [&](const auto& definition) {
      return contains_name(definition->outputs(), name);
    });
    if (producer == definitions.end()) {
      result.insert(name);
      continue;
    }
    for (std::string& input : (*producer)->inputs()) stack.push_back(std::move(input));
  }
  return result;
}

}  // namespace ferrow
