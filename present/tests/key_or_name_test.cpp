/*
 * Table test for key_or_name_matches, which decides whether a stored reference, made of an
 * optional key and an optional name, points at an item described the same way.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "present/media/key_or_name.h"

namespace present {
namespace {

TEST(KeyOrName, AKeyedReferenceNamesByKeyElseByNameAmongTheKeyless) {
  using Text = std::optional<std::string>;
  struct Case {
    const char* what;
    Text reference_key, reference_name, key, name;
    bool matches;
  };
  // The rows show the rule. When either side has a key, both keys must be present and equal, and
  // names are ignored. Names are compared only when both sides are keyless, and two absent names
  // match each other.
  const Case cases[] = {
      {"same key", "k1", std::nullopt, "k1", "Bow", true},
      {"same key, other names", "k1", "Stern", "k1", "Bow", true},
      {"other key", "k1", "Bow", "k2", "Bow", false},
      {"keyed reference, keyless item", "k1", "Bow", std::nullopt, "Bow", false},
      {"keyless reference, same name", std::nullopt, "Bow", std::nullopt, "Bow", true},
      {"keyless reference, keyed item of that name", std::nullopt, "Bow", "k1", "Bow", false},
      {"keyless reference, other name", std::nullopt, "Bow", std::nullopt, "Stern", false},
      {"neither has key nor name", std::nullopt, std::nullopt, std::nullopt, std::nullopt, true},
      {"no name against a name", std::nullopt, std::nullopt, std::nullopt, "Bow", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(key_or_name_matches(c.reference_key, c.reference_name, c.key, c.name), c.matches) << c.what;
  }
}

}  // namespace
}  // namespace present
