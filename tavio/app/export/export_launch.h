#pragma once
// The export launch: carries out what the export dialog's last pass asked for, after the pass
// (never inside it, so that file dialogs never open in a GUI pass). A video asks where to save
// and queues one job; maneuver clips ask for a folder, reserve one new file per clip and
// queue a batch; photos go to the photo export; a close does nothing.

#include <string>

#include "tavio/app/core/export_request.h"

namespace tavio {

class App;

void start_export_request(App& app, const std::string& key, ExportRequest request);

// The request a window's pass left, if any, taken and carried out.
void start_export_request(App& app);

}  // namespace tavio
