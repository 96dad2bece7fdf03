#pragma once
// How many of a map pane's kept meshes and thinnings one frame may rebuild only because the
// view's scale drifted from theirs. Such a rebuild reads every point of a long track; a
// tracking view refits its scale every frame the map turns, so every boat's kept pieces drift
// together. Spending at most one such rebuild a frame spreads them over the next frames, while
// the others keep serving (a little finer or coarser than their ideal, never wrong). Pieces
// that are missing, were made from other data or lie too far off are rebuilt at once.

namespace present {

struct RebuildBudget {
  int deferrable = 1;

  // True when a drifted piece may be rebuilt now (and spends it).
  bool take() {
    if (deferrable <= 0) return false;
    --deferrable;
    return true;
  }
};

}  // namespace present
