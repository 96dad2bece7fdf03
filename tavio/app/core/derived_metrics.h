#pragma once
// What the panes of every document window need of the analysis, and the application's default
// metric selections pushed into the panes that follow them.

namespace tavio {

class App;

// Asks the analysis for the channels every window's panes show of their boats; nothing
// without a document.
void refresh_derived_metrics(App& app);

// Panes that follow the default metrics take the application's defaults (chart panes the
// chart default, the others the overlay default); nothing without a document or defaults.
void push_settings_to_windows(App& app);

}  // namespace tavio
