#pragma once
// One reversible change of a document's media side or comments. An edit names what it changes
// by address (key, else name), never by pointer or bare index, so that the undo history can keep
// it and apply it again after other changes. It owns all its texts and JSON values.

#include <cstddef>
#include <optional>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "base/json/value.h"
#include "datasource/document/addresses.h"
#include "datasource/document/asset_edit_entries.h"

namespace datasource {

// A new asset and where it goes.
struct AssetInsert {
  GroupAddress group;
  base::json::JsonValue asset;  // an object, or an array of its members in order
  size_t position = 0;          // index in the group's "assets"
  bool operator==(const AssetInsert&) const = default;
};

struct DocumentEdit {
  struct Rotate {
    AssetAddress asset;
    std::optional<base::json::JsonValue> user_rotation;  // none: remove the member
    bool operator==(const Rotate&) const = default;
  };
  struct AdjustOffset {
    std::optional<double> shift;  // every offset moved by one amount: reported, never written
    std::vector<OffsetEntry> entries;
    GroupAddress group;
    bool operator==(const AdjustOffset&) const = default;
  };
  struct Comment {
    std::optional<base::json::JsonValue> annotations;  // none: remove the member
    size_t boat = 0;
    bool deletes = false;  // only chooses the label
    bool operator==(const Comment&) const = default;
  };
  struct AddMedia {
    std::vector<AssetInsert> inserts;
    bool operator==(const AddMedia&) const = default;
  };
  struct RemoveMedia {
    std::vector<AssetAddress> assets;
    bool operator==(const RemoveMedia&) const = default;
  };
  struct MoveMedia {
    std::vector<MoveEntry> moves;
    std::optional<GroupAddress> discard;          // a group the moves empty, removed afterwards
    std::optional<base::json::JsonValue> create;  // a group appended before the moves
    bool operator==(const MoveMedia&) const = default;
  };
  struct AddGroup {
    base::json::JsonValue group;
    size_t position = 0;
    bool operator==(const AddGroup&) const = default;
  };
  struct RemoveGroup {
    GroupAddress group;
    bool operator==(const RemoveGroup&) const = default;
  };
  struct TimeSource {
    std::vector<TimeSourceEntry> entries;
    GroupAddress group;
    bool operator==(const TimeSource&) const = default;
  };
  struct TimeZone {
    std::vector<TimeZoneEntry> entries;
    GroupAddress group;
    bool operator==(const TimeZone&) const = default;
  };
  struct RenameGroup {
    GroupAddress group;
    std::optional<base::json::JsonValue> name;  // none: remove the member
    bool operator==(const RenameGroup&) const = default;
  };

  // The kind number is the index of the alternative.
  using Kind = std::variant<Rotate, AdjustOffset, Comment, AddMedia, RemoveMedia, MoveMedia, AddGroup,
                            RemoveGroup, TimeSource, TimeZone, RenameGroup>;
  Kind kind;

  template <class K>
    requires std::is_constructible_v<Kind, K> && (!std::is_same_v<std::decay_t<K>, DocumentEdit>)
  DocumentEdit(K k) : kind(std::move(k)) {}

  size_t kind_number() const { return kind.index(); }
  bool operator==(const DocumentEdit&) const = default;
};

// The text the undo history shows for an entry whose redo edit this is.
std::string_view edit_label(const DocumentEdit& edit);

// What the caller refreshes after an edit. Indices are positions after the edit.
struct EditEffect {
  struct Redraw {
    bool operator==(const Redraw&) const = default;
  };
  struct OffsetsShifted {
    std::vector<size_t> assets;  // in entry order
    size_t group = 0;
    double delta = 0;
    bool operator==(const OffsetsShifted&) const = default;
  };
  struct Comments {
    bool operator==(const Comments&) const = default;
  };
  struct MediaStructure {
    bool operator==(const MediaStructure&) const = default;
  };
  struct AssetTiming {
    std::vector<std::pair<size_t, size_t>> assets;  // (group, asset), in entry order
    bool operator==(const AssetTiming&) const = default;
  };
  using Kind = std::variant<Redraw, OffsetsShifted, Comments, MediaStructure, AssetTiming>;
  Kind kind;

  template <class K>
    requires std::is_constructible_v<Kind, K> && (!std::is_same_v<std::decay_t<K>, EditEffect>)
  EditEffect(K k) : kind(std::move(k)) {}
  bool operator==(const EditEffect&) const = default;
};

}  // namespace datasource
