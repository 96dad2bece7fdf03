/*
 * Checks find_race_event_at, which picks the event in force at an instant from a list, optionally
 * filtered by kind. The chosen helper turns the returned pointer into a list index. The tests
 * cover each kind's time window, the kind filter and how overlapping events are ranked.
 */
#include "ferrow-calc/race_events.h"

#include "ferrow-calc/tests/fixtures.h"

#include <gtest/gtest.h>

namespace ferrow {
namespace {

using testing::race_event;

// The index of the chosen event, or -1 for none.
int chosen(double t, const std::vector<RaceEvent>& events,
           std::optional<std::span<const std::string_view>> kinds = RACE_KINDS) {
  const RaceEvent* e = find_race_event_at(t, events, kinds);
  // Subtracting events.data() gives the index, which relies on the returned pointer pointing into
  // events.
  return e ? static_cast<int>(e - events.data()) : -1;
}

TEST(FindRaceEventAt, WindowsOfEachKind) {
  struct Case {
    const char* what;
    RaceEvent event;
    double t;
    bool in_force;
  };
  // A Race window opens 300000 ms before its start and closes at its end, both bounds included; a
  // race with no end, or a PracticeStart, closes 300000 ms after its start; an event with no kind
  // follows the race rule.
  const std::vector<Case> cases = {
      {"race: 5 minutes before", race_event(1e6, 2e6, "Race"), 700000, true},
      {"race: just earlier", race_event(1e6, 2e6, "Race"), 699999.9, false},
      {"race: its end", race_event(1e6, 2e6, "Race"), 2000000, true},
      {"race: after its end", race_event(1e6, 2e6, "Race"), 2000000.1, false},
      {"race without end: 5 minutes after", race_event(1e6, std::nullopt, "Race"), 1300000, true},
      {"race without end: later", race_event(1e6, std::nullopt, "Race"), 1300001, false},
      {"practice start ignores its end", race_event(1e6, 1e6 + 3.6e6, "PracticeStart"), 1300000, true},
      {"practice start: later", race_event(1e6, 1e6 + 3.6e6, "PracticeStart"), 1300001, false},
      {"no kind: before", race_event(1e6, 2e6, std::nullopt), 700000, true},
      {"no kind: its end", race_event(1e6, 2e6, std::nullopt), 2000000, true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(chosen(c.t, {c.event}), c.in_force ? 0 : -1) << c.what;
  }
}

TEST(FindRaceEventAt, KindFilter) {
  const std::vector<RaceEvent> training = {race_event(1e6, 2e6, "Training")};
  // The default RACE_KINDS leaves out Training, and passing nullopt turns the filter off.
  EXPECT_EQ(chosen(1.5e6, training), -1);
  EXPECT_EQ(chosen(1.5e6, training, std::nullopt), 0);
  // A training window opens at its start, not 5 minutes before.
  EXPECT_EQ(chosen(999999, training, std::nullopt), -1);
  EXPECT_EQ(chosen(1e6, training, std::nullopt), 0);

  const std::vector<RaceEvent> no_kind = {race_event(1e6, 2e6, std::nullopt)};
  EXPECT_EQ(chosen(1.5e6, no_kind), 0);
  // An empty kind list still accepts an event with no kind but rejects a Race.
  const std::vector<std::string_view> none_listed;
  EXPECT_EQ(chosen(1.5e6, no_kind, none_listed), 0);
  EXPECT_EQ(chosen(1.5e6, {race_event(1e6, 2e6, "Race")}, none_listed), -1);
  // Kinds compare exactly.
  EXPECT_EQ(chosen(1.5e6, {race_event(1e6, 2e6, "race")}), -1);
}

TEST(FindRaceEventAt, NearestStartWinsAndTiesGoToTheEarlierInTheList) {
  const std::vector<RaceEvent> events = {race_event(1e6, 5e6, "Race"), race_event(1.2e6, 5e6, "Race"),
                                         race_event(3e6, 5e6, "Race")};
  // At 1.15e6, event 1 is 50000 away from its start and beats event 0 at 150000; at 1.1e6 both are
  // 100000 away, and the earlier list entry wins.
  EXPECT_EQ(chosen(1.05e6, events), 0);
  EXPECT_EQ(chosen(1.15e6, events), 1);
  EXPECT_EQ(chosen(0.95e6, events), 0) << "only the first is in force";
  EXPECT_EQ(chosen(1.1e6, events), 0) << "equal distance";
  EXPECT_EQ(chosen(4.5e6, events), 2);
  const std::vector<RaceEvent> reversed = {events[1], events[0]};
  EXPECT_EQ(chosen(1.1e6, reversed), 0) << "equal distance, list order";
  // 6e6 is past every event's end.
  EXPECT_EQ(chosen(6e6, events), -1);
}

}  // namespace
}  // namespace ferrow
