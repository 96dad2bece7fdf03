/*
 * Each setting executor compares the requested value, sanitised where the setting has a sanitiser,
 * with app.state.settings. Only on a difference does it store the value and save the whole app
 * state. The remaining two open the settings window or clear the invoking window's overlay
 * positions.
 */
#include "tavio/app/commands/settings_actions.h"

#include "tavio/app/core/app.h"
#include "tavio/app/core/menu_sync.h"
#include "tavio/app/core/settings_window.h"
#include "tavio/state/storage.h"

namespace tavio {

void execute(ActionContext& context, action::SetOverlayScale& set) {
  App& app = context.app;
  // A NaN factor never equals the stored one, so it is stored.
  if (!(set.scale == app.state.settings.overlay_scale)) {
    app.state.settings.overlay_scale = set.scale;
    save_app_state(app.state);
  }
  // The Overlay Size mark follows the scale asked for, changed or not.
  mark_menu_overlay_scale(app, set.scale);
}

void execute(ActionContext& context, action::SetValueSampling& set) {
  App& app = context.app;
  // Because the sanitised form is compared, a request that sanitises to the current value saves
  // nothing.
  const present::ValueSampling sampling = set.sampling.sanitized();
  if (sampling == app.state.settings.value_sampling) return;
  app.state.settings.value_sampling = sampling;
  save_app_state(app.state);
}

void execute(ActionContext& context, action::SetBoatColour& set) {
  App& app = context.app;
  // A copy is edited so that it can be compared with the stored palette.
  present::BoatPalette palette = app.state.settings.boat_colors;
  // Slots are clamped before narrowing, e.g. slot 9 reaches set_slot as 3, as does every slot from
  // 3 up.
  palette.set_slot(static_cast<std::size_t>(std::min<std::uint64_t>(set.slot, 3)), set.colour);
  if (palette == app.state.settings.boat_colors) return;
  app.state.settings.boat_colors = std::move(palette);
  save_app_state(app.state);
}

void execute(ActionContext& context, action::OpenSettings&) { open_settings_window(context.app, context.loop); }

void execute(ActionContext& context, action::ResetOverlayPositions&) {
  // Without an invoking window nothing is cleared.
  if (context.window != nullptr) context.window->overlay_positions.clear();
}

}  // namespace tavio
