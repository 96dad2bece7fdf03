#pragma once
// The records a window's pane layout is remembered as between runs: the same tree and
// settings as the live layout, with every media pane naming its group by key and label.

#include <cstdint>

#include "present/layout/pane_state.h"
#include "present/layout/tree.h"

namespace present {

using PersistedPaneContent = BasicPaneContent<MediaRef>;
using PersistedLeaf = PaneRecord<PersistedPaneContent>;
using PersistedLayoutNode = TreeNode<PersistedLeaf>;

struct PersistedLayout {
  PersistedLayoutNode root{PersistedLeaf{}};
  std::uint64_t next_id = 1;

  bool operator==(const PersistedLayout&) const = default;
};

}  // namespace present
