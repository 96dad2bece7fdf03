#pragma once
// Keeps the menu bar's changing items in step with the application: the Undo and Redo texts
// with the undo history, Save and Save As with the open document, Open Recent with the recent
// documents, the Rate and Overlay Size marks with their values, and menu clicks turned into
// commands once per turn. Each does nothing before the bar exists (the first resume builds it).

#include <optional>
#include <string>
#include <utility>

#include "present/app_settings.h"
#include "tavio/app/core/open_document.h"

namespace tavio {

class App;

// What Undo and Redo would do now, as the undo history labels its steps: the step just below
// the cursor and the one at it; none without a document or a step.
std::pair<std::optional<std::string>, std::optional<std::string>> undo_redo_labels(
    const std::optional<OpenDocument>& document);

// The Undo and Redo items from `undo_redo_labels`; run after every change of the history.
void refresh_undo_redo_labels(App& app);
// Save and Save As by what the open document allows; both disabled without one.
void refresh_save_items(App& app);
void refresh_open_recent(App& app);
// The Rate items' mark follows the rate asked for, the Overlay Size items' mark the scale.
void mark_menu_rate(App& app, double rate);
void mark_menu_overlay_scale(App& app, const present::OverlayScale& scale);

// The turn's first step: every menu click since the last turn becomes a command, in click
// order. Undo and Redo chosen while a text field had the keyboard go back to that field.
void take_menu_clicks(App& app);

}  // namespace tavio
