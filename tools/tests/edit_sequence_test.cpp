// Random sequences of edits on the sample race, built the way the commands build them from what
// the body holds, with valid and invalid addresses mixed in: every refused edit leaves the body
// byte for byte as it was, undoing the whole sequence restores the starting bytes, and redoing
// it gives the bytes after the sequence again.

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <random>

#include "base/json/parse.h"
#include "base/json/writer.h"
#include "base/uuid.h"
#include "datasource/document/document.h"
#include "datasource/edit/apply_edit.h"
#include "datasource/edit/new_records.h"
#include "datasource/edit/offset_builders.h"
#include "datasource/edit/resolve.h"
#include "datasource/edit/structure_builders.h"
#include "datasource/edit/time_builders.h"
#include "datasource/loading/body_queries.h"
#include "tools/sample_race/race_simulation.h"
#include "tools/sample_race/sample_writer.h"

namespace {

using namespace datasource;
using base::json::JsonValue;

// Beside the sample's keyed camera group: a keyless group with candidate times and a keyless
// asset, a second keyless group of the same name (neither can be addressed), and an empty
// keyed group.
constexpr const char* kExtraGroups = R"([
  {"name": "Phone", "assets": [
    {"name": "IMG_1.JPG", "kind": "Image", "timeOffsetSeconds": 2.0, "userRotation": 100,
     "timestamps": [
       {"source": "EXIF", "timeComponents": {"year": 2024, "month": 5, "date": 15, "hour": 10, "minute": 31, "second": 0, "millisecond": 0}, "timeZone": "UTC"},
       {"source": "FileName", "timeComponents": {"year": 2024, "month": 5, "date": 15, "hour": 12, "minute": 31, "second": 5, "millisecond": 0}}]},
    {"key": "Asset_clip", "name": "CLIP.MP4", "kind": "Video", "startOrEnd": "End", "durationSeconds": 30,
     "preferredSourceType": "QuicktimeCreationDate",
     "timestamps": [{"source": "QuicktimeCreationDate", "timeComponents": {"year": 2024, "month": 5, "date": 15, "hour": 10, "minute": 45, "second": 0, "millisecond": 0}}]}]},
  {"name": "Twin", "assets": []},
  {"name": "Twin", "assets": [{"name": "lost.wav"}]},
  {"key": "MediaGroup_empty", "name": "Empty", "muted": true, "assets": []}])";

// The body is built once per program: the simulated regatta without inline logs, plus the extra
// groups. Each call copies it into a fresh LoadedDocument, so every seed starts from the same
// bytes and no seed sees another's edits.
LoadedDocument sample_document() {
  static const JsonValue body = [] {
    JsonValue b = tools::sample_document_body(tools::simulate_regatta(), false);
    auto extra = base::json::parse_json_value(kExtraGroups);
    // The extra groups are appended after the sample's own groups, so the sample's groups keep
    // their indices.
    for (JsonValue& g : extra->as_array()) b.find("mediaGroups")->as_array().push_back(std::move(g));
    return b;
  }();
  LoadedDocument doc;
  doc.body = body;
  // The typed model is parsed from the same body, so body and model start in step.
  // expect_model_in_step checks that they stay so.
  doc.document = *Document::from_json_value(body);
  return doc;
}

// Every random choice, the UUIDs of new keys included, comes from one mt19937 seeded per test
// round. A failing seed therefore replays the same sequence of edits.
class EditFuzzer {
 public:
  explicit EditFuzzer(uint32_t seed) : rng_(seed) {}

  // One edit as a command would build it, or none when the builder refuses.
  std::optional<HistoryEntry> build(const LoadedDocument& doc) {
    const size_t groups = media_group_count(doc);
    // Here g can equal the group count, which is one past the last group.
    const size_t g = pick(groups + 1);  // sometimes past the end
    // The eleven choices are cases 0 to 9 plus the default. A refused builder returns no entry and
    // is skipped by the test loop.
    switch (pick(11)) {
      case 0: {
        // i can equal the asset count and then names no asset. The current rotation is passed in
        // as the value that undo restores.
        const size_t i = pick(asset_count(doc, g) + 1);
        const int32_t steps[] = {-90, 90, 180};
        return edit_rotate_media(asset_address(doc, g, i), current_user_rotation(doc, g, i), steps[pick(3)]).entry;
      }
      case 1: {
        // The offset snapshots are a random subset of the group's assets: possibly empty, possibly
        // naming one asset twice. The amounts include negatives, fractions and the tiny 1e-20.
        auto snapshots = subset(group_asset_offsets(doc, g));
        const double amounts[] = {0.5, -0.5, 0.1, 2.0, -3.25, 1e-20, 7.0};
        const double amount = amounts[pick(7)];
        if (chance(2)) return edit_set_media_offset(group_address(doc, g), std::move(snapshots), amount);
        std::optional<size_t> only;
        // When set, the index in 0..2 may point past the snapshots kept.
        if (chance(4)) only = pick(3);
        return edit_shift_media_offset(group_address(doc, g), std::move(snapshots), amount, only);
      }
      case 2: {
        const size_t boat = pick(4);  // the sample has three boats
        if (chance(2)) {
          // With no annotations, or annotations that are not an array, the count is 0. The picked
          // index can then equal the count and point past the end.
          const size_t count = current_annotations(doc, boat) && current_annotations(doc, boat)->is_array()
                                   ? current_annotations(doc, boat)->as_array().size()
                                   : 0;
          return edit_delete_comment(boat, current_annotations(doc, boat), pick(count + 1));
        }
        // One comment in five has whitespace-only text.
        return edit_add_comment(boat, current_annotations(doc, boat), new_annotation_key(random_),
                                1718447400.0 + pick(5000), chance(5) ? "  " : "Note");
      }
      case 3: {
        std::vector<AssetInsert> inserts;
        // Each import adds one or two assets.
        for (size_t n = 1 + pick(2); n > 0; --n) {
          JsonValue asset = JsonValue::make_object();
          // Now and then a key another asset already has.
          asset.as_object().set("key", chance(6) ? std::string("Asset_bow_camera") : "Asset_" + base::uuid_v4(random_));
          asset.as_object().set("name", fmt::format("IMPORT_{}.MP4", pick(3)));
          // The integer 1 and the double 1.0 are both used, since the test compares serialized
          // bytes and these may write differently.
          asset.as_object().set("timeOffsetSeconds", chance(2) ? JsonValue(1) : JsonValue(1.0));
          // The insert position runs up to the count plus one, one beyond the append position.
          inserts.push_back(AssetInsert{group_address(doc, g), std::move(asset), pick(asset_count(doc, g) + 2)});
        }
        return edit_add_media(std::move(inserts));
      }
      case 4: {
        std::vector<AssetRemoval> removals;
        for (size_t n = 1 + pick(2); n > 0; --n) {
          const size_t i = pick(asset_count(doc, g) + 1);
          // For an index that names no asset, an empty object stands in as the removed value.
          removals.push_back(AssetRemoval{asset_address(doc, g, i), asset_value(doc, g, i).value_or(JsonValue::make_object())});
        }
        return edit_remove_media(std::move(removals));
      }
      case 5: {
        std::vector<AssetAddress> selection;
        for (size_t n = 1 + pick(2); n > 0; --n) selection.push_back(asset_address(doc, g, pick(asset_count(doc, g) + 1)));
        // One move in three goes into a new group appended at index groups. Otherwise the target
        // is an existing group h, possibly past the end, at a position up to one beyond its append
        // position.
        if (chance(3)) {
          return edit_move_media(std::move(selection),
                                 NewGroupDestination{new_media_group_value(new_media_group_key(random_), "Moved"), groups});
        }
        const size_t h = pick(groups + 1);
        return edit_move_media(std::move(selection), ExistingGroupDestination{group_address(doc, h), pick(asset_count(doc, h) + 2)});
      }
      case 6: {
        // One in six uses a fixed key instead of a fresh one, so the same key can be added more
        // than once over a sequence.
        const std::string key = chance(6) ? std::string("MediaGroup_onboard") : new_media_group_key(random_);
        // The insert index runs up to groups+1, one past the append position.
        return edit_add_media_group(pick(groups + 2), new_media_group_value(key, "Added"));
      }
      case 7:
        // When g names no group, an empty object is passed as the removed group's value.
        return edit_remove_media_group(group_address(doc, g), media_group_value(doc, g).value_or(JsonValue::make_object()));
      case 8: {
        // Each round picks one of three time edits on a random subset of the group's time
        // snapshots.
        auto snapshots = time_subset(group_asset_time_sources(doc, g));
        switch (pick(3)) {
          case 0: {
            const char* sources[] = {"EXIF", "FileName", "QuicktimeCreationDate", "SRT"};
            return edit_set_time_source(group_address(doc, g), std::move(snapshots), sources[pick(4)],
                                        chance(2) ? "Start" : "End", chance(2) ? std::optional<std::string>("Europe/Berlin") : std::nullopt);
          }
          case 1:
            return edit_set_custom_time(group_address(doc, g), std::move(snapshots), std::string("UTC"));
          default:
            // A fixed day and hour with a random minute from 0 to 59.
            return edit_set_file_time(group_address(doc, g), std::move(snapshots),
                                      base::TimeComponents{2024, 5, 15, 10, static_cast<uint32_t>(pick(60)), 0, 0});
        }
      }
      case 9: {
        // The zones include one with a leading space and one that is only spaces.
        const char* zones[] = {"UTC", "Europe/Berlin", " America/New_York", "  "};
        return edit_set_time_zone(group_address(doc, g), time_subset(group_asset_time_sources(doc, g)), zones[pick(4)]);
      }
      default: {
        // The names include ones the document already uses and one with a trailing space.
        const char* names[] = {"Twin", "Phone", "Onboard camera", "Renamed", "Phone "};
        return edit_rename_media_group(group_address(doc, g), current_group_name(doc, g), names[pick(5)]);
      }
    }
  }

 private:
  // This is uniform over [0, n-1]. Every caller passes n ≥ 1, either a constant or a count plus
  // one.
  size_t pick(size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(rng_); }
  // True with probability 1/one_in, so chance(8) is one in eight.
  bool chance(size_t one_in) { return pick(one_in) == 0; }

  // A group index past the end counts as having no assets.
  static size_t asset_count(const LoadedDocument& doc, size_t g) { return group_asset_count(doc, g).value_or(0); }

  // The group's address as the body gives it, now and then one that matches nothing.
  GroupAddress group_address(const LoadedDocument& doc, size_t g) {
    // One in eight of these addresses carries a key that no group has, and no name.
    if (chance(8)) return EntityAddress{fmt::format("MediaGroup_gone{}", pick(3)), std::nullopt, g};
    // When the body has no identity for g, the address is made by the name "Nowhere" at index g.
    return group_identity(doc, g).value_or(EntityAddress{std::nullopt, "Nowhere", g});
  }

  AssetAddress asset_address(const LoadedDocument& doc, size_t g, size_t i) {
    // The real address is used unless one in eight says otherwise or the body has none. The
    // fallback names an asset by "nothing.mp4" in a group address that may itself be bogus.
    if (auto a = asset_address_at(doc, g, i); a && !chance(8)) return *a;
    return AssetAddress{group_address(doc, g), EntityAddress{std::nullopt, "nothing.mp4", i}};
  }

  template <class T>
  std::vector<T> subset(std::vector<T> all) {
    std::vector<T> out;
    for (T& t : all) {
      // Each item is kept with probability two in three.
      if (!chance(3)) out.push_back(std::move(t));
    }
    // Now and then an asset named twice.
    if (!out.empty() && chance(10)) out.push_back(out.front());
    return out;
  }
  std::vector<AssetTimeSnapshot> time_subset(std::vector<AssetTimeSnapshot> all) { return subset(std::move(all)); }

  std::mt19937 rng_;
  // UUIDs for new keys draw their bytes from rng_, so the generated keys also depend only on the
  // seed.
  base::RandomBytes random_ = [this](std::span<uint8_t> out) {
    for (uint8_t& b : out) b = static_cast<uint8_t>(pick(256));
  };
};

// Comparisons are made on the compact serialization, so any change to key order, number form or
// spacing counts as a change.
std::string bytes_of(const LoadedDocument& doc) { return base::json::to_compact(doc.body); }

// The model is rebuilt from the edited body and compared with the one apply_document_edit updated
// in place. A mismatch means the edit changed the two differently.
void expect_model_in_step(const LoadedDocument& doc) {
  auto typed = Document::from_json_value(doc.body);
  ASSERT_TRUE(typed.ok()) << typed.error();
  ASSERT_TRUE(*typed == doc.document);
}

TEST(EditSequences, UndoAllThenRedoAll) {
  size_t applied_total = 0, refused_total = 0;
  // There is one counter per edit kind, indexed by kind_number.
  size_t applied_by_kind[11] = {};
  // Ten seeds of 300 build attempts each.
  for (uint32_t seed = 1; seed <= 10; ++seed) {
    SCOPED_TRACE(fmt::format("seed {}", seed));
    LoadedDocument doc = sample_document();
    const std::string start = bytes_of(doc);
    EditFuzzer fuzz(seed);
    std::vector<HistoryEntry> history;
    for (int step = 0; step < 300; ++step) {
      auto entry = fuzz.build(doc);
      // A builder that refuses is neither applied nor counted as refused.
      if (!entry) continue;
      const std::string before = bytes_of(doc);
      const Document typed_before = doc.document;
      auto applied = apply_document_edit(doc, entry->redo);
      if (!applied) {
        ++refused_total;
        // A refused edit must leave both the bytes and the typed model untouched.
        ASSERT_EQ(bytes_of(doc), before) << applied.error();
        ASSERT_TRUE(doc.document == typed_before) << applied.error();
        continue;
      }
      ++applied_total;
      ++applied_by_kind[entry->redo.kind_number()];
      expect_model_in_step(doc);
      // Only applied entries enter the history, in the order they were applied.
      history.push_back(std::move(*entry));
    }
    const std::string end = bytes_of(doc);
    // Undo runs from the newest entry back, since each undo expects the body its own redo
    // produced.
    for (auto it = history.rbegin(); it != history.rend(); ++it) {
      auto undone = apply_document_edit(doc, it->undo);
      ASSERT_TRUE(undone.ok()) << undone.error();
    }
    EXPECT_EQ(bytes_of(doc), start);
    expect_model_in_step(doc);
    // Redo replays the entries from the restored start in their original order.
    for (const HistoryEntry& e : history) {
      auto redone = apply_document_edit(doc, e.redo);
      ASSERT_TRUE(redone.ok()) << redone.error();
    }
    EXPECT_EQ(bytes_of(doc), end);
    expect_model_in_step(doc);
  }
  // Both roads were taken often, and every kind of edit was applied.
  EXPECT_GT(applied_total, 500u);
  // The thresholds show that the fuzzer exercised both the applied and the refused paths, not just
  // one.
  EXPECT_GT(refused_total, 200u);
  for (size_t kind = 0; kind < 11; ++kind) EXPECT_GT(applied_by_kind[kind], 5u) << "kind " << kind;
}

}  // namespace
