/*
 * Narrows a window's panes to those a pane-directed key may act on. It judges each pane by its
 * kind and by the projection of the media group it shows, matched by key.
 */
#include "present/panes/key_targets.h"

#include <algorithm>

namespace present {

std::vector<std::uint64_t> filter_key_target_panes(const std::vector<PaneEntry>& panes, KeyTargetKind kind,
                                                   const std::vector<KeyTargetSource>& sources) {
  std::vector<std::uint64_t> kept;
  for (const PaneEntry& entry : panes) {
    // Map zoom looks only at the pane's kind and ignores the sources.
    if (kind == KeyTargetKind::MapZoom) {
      if (entry.content.kind() == PaneKind::Map) kept.push_back(entry.pane);
      continue;
    }
    if (!entry.content.is_media()) continue;
    const auto source = std::find_if(sources.begin(), sources.end(),
                                     [&](const KeyTargetSource& s) { return s.key == entry.content.media(); });
    // Fit needs a matching source and judges the projection actually drawn. Rotation keeps a pane
    // with no matching source and judges the source's own kind.
    const bool keep = kind == KeyTargetKind::Fit
                          ? source != sources.end() && !is_sphere_projection(effective_projection(source->projection))
                          : source == sources.end() || !is_sphere_projection(source->projection.kind);
    if (keep) kept.push_back(entry.pane);
  }
  return kept;
}

}  // namespace present
