#pragma once
// The channel calculator of one boat: the value of any channel at any row, stored or
// calculated, with stored channels winning over calculated ones of the same name. And the two
// name-only questions: which names a boat offers, and which stored names must be read to
// evaluate a set of wanted names.

#include "ferrow-calc/calc_types.h"

#include <array>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

namespace ferrow {

// The definition factories in their order: later factories see the names earlier ones added,
// and calculated names are listed in this order.
extern const std::array<DefinitionFactory, 6> CALC_FACTORIES;

class ChannelCalculator {
 public:
  // The source's names in its order, then every calculated name registered, in factory order.
  const std::vector<std::string>& available() const { return available_; }
  const LogDataSource& source() const { return *source_; }

  bool has_output(std::string_view name) const;
  // None for a row at or beyond the source's length.
  std::optional<double> value_at(std::size_t row, std::string_view name) const;
  // One value per row, NaN where value_at gives none.
  std::vector<double> values(std::string_view name) const;

 private:
  friend ChannelCalculator build_channel_calculator(const LogDataSource& source, const CalcContext& context);

  struct NameHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view name) const { return std::hash<std::string_view>{}(name); }
  };
  using DefinitionMap =
      std::unordered_map<std::string, std::shared_ptr<const CalcDefinition>, NameHash, std::equal_to<>>;

  const CalcDefinition* definition_of(std::string_view name) const;

  std::vector<std::string> available_;
  const LogDataSource* source_ = nullptr;
  DefinitionMap definitions_;
};

// The source and the context are borrowed: both must outlive the calculator.
ChannelCalculator build_channel_calculator(const LogDataSource& source, const CalcContext& context);

// The stored names in order, then the calculated names the factories would add.
std::vector<std::string> available_channel_names(std::span<const std::string> stored, const CalcContext& context);

// The stored names (and unknown names, passed through) needed to evaluate `wanted`; every stored
// name when wanted is none.
std::set<std::string> required_source_channels(const std::optional<std::vector<std::string>>& wanted,
                                               std::span<const std::string> stored, const CalcContext& context);

}  // namespace ferrow
