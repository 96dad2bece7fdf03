#pragma once
// The cells of the media table's rows: the kind glyph, the elided name, the format, the file
// and event times with their offsets, the offset, the duration and the missing file's prompt.

#include <cstdint>
#include <optional>
#include <string>

#include "present/media_window/media_row.h"
#include "tavio/app/widgets/gui_text.h"

namespace tavio {

struct MediaCellContext {
  const GuiText& text;
  bool selected = false;
  const std::string& event_zone;
};

// Draws the cell of that column; a missing file's "Locate…" click fills `locate`.
void media_table_cell(const MediaCellContext& cell, std::uint8_t column, const present::MediaRow& row,
                      std::optional<present::MissingMediaFile>& locate);

}  // namespace tavio
