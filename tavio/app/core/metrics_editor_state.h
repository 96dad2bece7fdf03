#pragma once
// A document window's open metrics editor: which list of which pane it edits, its search text
// and its overlay-size controls.

#include <cstdint>
#include <string>

#include "present/app_settings.h"

namespace tavio {

struct MetricsEditorState {
  std::uint64_t pane = 0;
  std::uint8_t which = 0;  // 0 the list shown before the gun, 1 the one after it
  std::string filter;
  bool match_pane_size = true;
  float fixed_scale = 1.0f;
  // The overlay scale setting the controls last showed: when the setting moves away from it
  // (chosen in the menu or in another window's editor), the controls follow.
  present::OverlayScale seen_scale = present::OverlayScale::automatic();

  // Opened afresh: an empty search, the size controls as the overlay scale setting stands.
  static MetricsEditorState opened(std::uint64_t pane, std::uint8_t which, const present::OverlayScale& scale) {
    return {pane, which, {}, scale.is_auto(), scale.fixed_factor().value_or(1.0f), scale};
  }

  bool operator==(const MetricsEditorState&) const = default;
};

}  // namespace tavio
