/*
 * Checks the words each pane option enum is stored as. word() returns the entry at the variant's
 * index in EnumWords<E>::words, and from_word reads that entry back to the same variant. from_word
 * rejects any text that differs in case, has extra spaces, is empty or belongs to another enum.
 */
#include "present/layout/pane_options.h"

#include <gtest/gtest.h>

#include <string>

namespace present {
namespace {

// Casts each index to E, so it relies on the variants being numbered 0, 1, 2 in the table's order;
// the MapRange::Leg check below pins that down for one enum.
template <class E>
void expect_words_round_trip() {
  const auto& words = EnumWords<E>::words;
  for (std::size_t i = 0; i < words.size(); ++i) {
    const E value = static_cast<E>(i);
    EXPECT_EQ(word(value), words[i]);
    EXPECT_EQ(from_word<E>(words[i]), value) << words[i];
  }
}

TEST(PaneOptionWords, EveryWordReadsBackToItsVariant) {
  expect_words_round_trip<SplitDir>();
  expect_words_round_trip<PaneFit>();
  expect_words_round_trip<MapFollow>();
  expect_words_round_trip<MapRange>();
  expect_words_round_trip<MapColorMode>();
  expect_words_round_trip<MapMode>();
  expect_words_round_trip<MapBearing>();
  expect_words_round_trip<PerformanceMetric>();
  expect_words_round_trip<HorizonMode>();
  expect_words_round_trip<PaneKind>();
}

TEST(PaneOptionWords, NamesAreTheStoredWordsInVariantOrder) {
  EXPECT_EQ(word(MapRange::Leg), "Leg");
  EXPECT_EQ(word(MapRange::Tail), "Tail");
  EXPECT_EQ(static_cast<int>(MapRange::Leg), 0);
  EXPECT_EQ(word(PerformanceMetric::Vmg), "Vmg");
  EXPECT_EQ(word(MapBearing::AvgTwdUp), "AvgTwdUp");
  EXPECT_EQ(word(SplitDir::V), "v");
  EXPECT_EQ(word(PaneFit::Fill), "fill");
  EXPECT_EQ(word(HorizonMode::Camera), "camera");
  EXPECT_EQ(word(PaneKind::Comments), "comments");
}

TEST(PaneOptionWords, WordsMatchExactlyAndNeverAcrossTypes) {
  EXPECT_FALSE(from_word<MapBearing>("northup"));
  EXPECT_FALSE(from_word<MapBearing>("NorthUP"));
  EXPECT_FALSE(from_word<MapBearing>(" NorthUp"));
  EXPECT_FALSE(from_word<MapRange>("Tails"));
  // Tail is a MapRange word, so only MapRange accepts it.
  EXPECT_FALSE(from_word<MapMode>("Tail"));
  EXPECT_FALSE(from_word<PerformanceMetric>("VMG"));
  EXPECT_FALSE(from_word<HorizonMode>("Gravity"));
  EXPECT_FALSE(from_word<SplitDir>("H"));
  EXPECT_FALSE(from_word<PaneFit>(""));
}

}  // namespace
}  // namespace present
