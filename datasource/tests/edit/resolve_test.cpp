#include "datasource/edit/resolve.h"

#include "datasource/edit/address_index.h"

#include <gtest/gtest.h>

#include "datasource/tests/edit/edit_fixture.h"

namespace {

using namespace datasource;
using namespace edit_test;

TEST(EntityMatching, KeyDecidesAndKeylessGoesByName) {
  struct Case {
    const char* entity;
    EntityAddress address;
    bool matches;
  };
  const Case cases[] = {
      // A key that is not a text leaves the asset keyless: it goes by its name.
      {R"({"key": 7, "name": "a.mp4"})", name_address("a.mp4"), true},
      {R"({"key": null, "name": "a.mp4"})", name_address("a.mp4"), true},
      {R"({"key": 7, "name": "a.mp4"})", EntityAddress{"7", "a.mp4", 0}, false},
      // An address with a key never matches a keyless entity, whatever the name.
      {R"({"name": "a.mp4"})", EntityAddress{"K", "a.mp4", 0}, false},
      // A keyed entity matches on its key alone, whatever name the address has.
      {R"({"key": "K", "name": "new"})", EntityAddress{"K", "old", 9}, true},
      {R"({"key": "K", "name": "new"})", EntityAddress{"L", "new", 0}, false},
      {R"({"key": "K"})", name_address(std::nullopt), false},
      // Keyless and nameless: only an address with neither.
      {R"({})", name_address(std::nullopt), true},
      {R"({"name": 3})", name_address(std::nullopt), true},
      {R"({})", name_address(""), false},
      {"[1, 2]", name_address(std::nullopt), true},
      {"[1, 2]", name_address("x"), false},
      {"null", key_address("x"), false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(entity_matches_address(json(c.entity), c.address), c.matches) << c.entity;
  }
}

// The index answers every address as the pass over the list does: keys, keys that are not
// texts, names, twins, nameless entities and values that are not objects.
TEST(EntityMatching, AnIndexAnswersAsTheListDoes) {
  const auto list = json(R"([{"key": "K", "name": "a"}, {"key": "K2", "name": "a"}, {"key": "K2"},
                              {"key": 7, "name": "b"}, {"name": "c"}, {"name": "c"}, {"name": "d"},
                              {}, [1, 2], null, {"name": 3}, {"key": null, "name": "e"}])")
                        .as_array();
  const EntityIndex index(list);
  const EntityAddress addresses[] = {
      key_address("K"), key_address("K2"), key_address("7"), key_address("none"), EntityAddress{"K", "zzz", 4},
      name_address("a"), name_address("b"), name_address("c"), name_address("d"), name_address("e"),
      name_address(""), name_address(std::nullopt), name_address("missing")};
  for (const EntityAddress& address : addresses) {
    EXPECT_EQ(index.find_unique(address), find_unique_index(list, address)) << describe_asset_address(address);
  }
  // Without twins of the nameless kind, the one nameless entity is found.
  const auto single = json(R"([{"key": "K"}, {"name": "x"}, {}])").as_array();
  EXPECT_EQ(EntityIndex(single).find_unique(name_address(std::nullopt)), 2u);
  EXPECT_EQ(EntityIndex(json("[]").as_array()).find_unique(key_address("K")), std::nullopt);
}

TEST(EntityMatching, UniqueLookupNeverUsesThePosition) {
  const auto list = json(R"([{"name": "x"}, {}, {"key": "k"}, {}])").as_array();
  // Two keyless entities without a name cannot be told apart, whatever the position says.
  EXPECT_EQ(find_unique_index(list, name_address(std::nullopt, 1)), std::nullopt);
  const UniqueMatch both = find_unique_entity(list, name_address(std::nullopt, 3));
  EXPECT_EQ(both.first, 1u);
  EXPECT_FALSE(both.unique);
  EXPECT_EQ(find_unique_index(list, name_address("x", 2)), 0u);
  EXPECT_EQ(find_unique_index(list, key_address("k", 0)), 2u);
  EXPECT_EQ(find_unique_index({}, key_address("k")), std::nullopt);
  EXPECT_TRUE(any_entity_matches(list, name_address(std::nullopt)));
  EXPECT_FALSE(any_entity_matches(list, name_address("y")));
}

TEST(ResolveAddresses, GroupsAndAssets) {
  LoadedDocument doc;
  doc.body = json(R"({"mediaGroups": [
      {"key": "G", "name": "Renamed", "assets": [{"key": "A", "name": "a"}, {"name": "b"}]},
      {"name": "Keyless now", "assets": [{"name": "c"}]},
      {"key": "NoAssets"},
      {"key": "BadAssets", "assets": {}}]})");
  // A keyed group renamed since the address was taken still resolves; a keyless one does not.
  EXPECT_EQ(resolve_group_address(doc, EntityAddress{"G", "Camera", 5}), 0u);
  EXPECT_EQ(resolve_group_address(doc, name_address("Keyless then", 1)), std::nullopt);
  EXPECT_EQ(resolve_group_address(doc, name_address("Keyless now", 7)), 1u);
  EXPECT_EQ(resolve_asset_address(doc, AssetAddress{key_address("G"), name_address("b")}), (std::pair<size_t, size_t>{0, 1}));
  EXPECT_EQ(resolve_asset_address(doc, AssetAddress{name_address("Keyless now"), name_address("c")}),
            (std::pair<size_t, size_t>{1, 0}));
  EXPECT_EQ(resolve_asset_address(doc, AssetAddress{key_address("G"), name_address("a")}), std::nullopt);
  // The group is found, but its "assets" is missing or not an array.
  EXPECT_EQ(resolve_asset_address(doc, AssetAddress{key_address("NoAssets"), name_address(std::nullopt)}), std::nullopt);
  EXPECT_EQ(resolve_asset_address(doc, AssetAddress{key_address("BadAssets"), name_address(std::nullopt)}), std::nullopt);

  LoadedDocument without = document_from(R"({"mediaGroups": null})");
  EXPECT_EQ(resolve_group_address(without, name_address(std::nullopt)), std::nullopt);
}

TEST(ResolveAddresses, CopiesOfGroupsAndAssets) {
  LoadedDocument doc = document_from(R"({"mediaGroups": [{"key": "G", "assets": [{"key": "A"}]}, {"key": "H"}]})");
  EXPECT_EQ(base::json::to_compact(*media_group_value(doc, 0)), R"({"key":"G","assets":[{"key":"A"}]})");
  EXPECT_EQ(media_group_value(doc, 2), std::nullopt);
  EXPECT_EQ(*asset_value(doc, 0, 0), json(R"({"key": "A"})"));
  EXPECT_EQ(asset_value(doc, 0, 1), std::nullopt);
  EXPECT_EQ(asset_value(doc, 1, 0), std::nullopt);
  EXPECT_EQ(asset_value(document_from("{}"), 0, 0), std::nullopt);
}

TEST(DescribeAddresses, KeysBareAndKeylessQuoted) {
  EXPECT_EQ(describe_group_address(EntityAddress{"MediaGroup_1", "x", 3}), "MediaGroup_1");
  EXPECT_EQ(describe_group_address(name_address(std::nullopt, 2)), "the keyless group \"\" at position 2");
  EXPECT_EQ(describe_asset_address(name_address("a \"b\"\\\t\n", 0)),
            "the keyless asset \"a \\\"b\\\"\\\\\\t\\n\" at position 0");
  EXPECT_EQ(describe_asset_in_group(AssetAddress{key_address("G"), name_address("clip", 4)}),
            "the keyless asset \"clip\" at position 4 in media group G");
}

}  // namespace
