#pragma once
// What the media offset adjuster reads of the document: the offset line of a group and the
// name of one of its files; and the panel itself, a floating panel of a document window.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "datasource/loading/loaded_document.h"
#include "tavio/app/core/action.h"
#include "tavio/app/widgets/gui_text.h"
#include "tavio/platform/event_loop.h"

namespace tavio {

// "Offset: +1.500 s" or the mixed line from the group's stored offsets (a member that is not a
// number counts as 0); none without a document.
std::optional<std::string> group_offset_summary(const datasource::LoadedDocument* document, std::size_t group);

// The stored name of that asset; none when the positions are out of range or it has none.
std::optional<std::string> asset_name_at(const datasource::LoadedDocument* document, std::size_t group,
                                         std::size_t asset);

class App;

// The adjuster of the window's media pane offsets, drawn after the panes while a document is
// open.
void media_offset_control(App& app, const GuiText& text, platform::WindowId window, std::vector<Action>& actions);

}  // namespace tavio
