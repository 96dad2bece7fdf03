#pragma once
// For tests that drive the real program as a user would: where each window's named controls
// were drawn (and which of them the user holds or edits, and which show as chosen), which popups
// are open and which hover texts show, written to the file that
// ORVAN_TAVIO_CONTROL_REPORT names. Without that variable nothing is written.

namespace tavio {

class App;

// Writes the report when a window drew a pass since the last one (the whole file replaced at
// once, so a reader never sees half of it).
void write_control_report(const App& app);

}  // namespace tavio
