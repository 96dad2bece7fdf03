#pragma once
// The media window's file table: the header with its sort control and column chooser, and
// the rows, which select on clicks.

#include <string>

#include "tavio/app/core/media_table_rows.h"
#include "tavio/app/media_window/media_window_ui.h"

namespace tavio {

// The table and its column chooser, filling the current panel.
void media_table_area(MediaWindowView& view);

}  // namespace tavio
