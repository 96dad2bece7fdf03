#pragma once
// What the media commands tell the user when a media window's reference no longer names one
// file or group of the document, and when the document refused an edit the user asked for.

#include <optional>
#include <string_view>

#include "datasource/edit/history_entry.h"
#include "tavio/app/core/media_group_lookup.h"
#include "tavio/platform/event_loop.h"

namespace tavio {

class App;

std::string_view selection_refusal_text(GroupLookupError error);
std::string_view group_refusal_text(GroupLookupError error);

// The box titled as the command, with the text for the error.
void show_selection_refusal(App& app, std::optional<platform::WindowId> window, std::string_view title,
                            GroupLookupError error);
void show_group_refusal(App& app, std::optional<platform::WindowId> window, std::string_view title,
                        GroupLookupError error);

// `apply_media_edit` for an edit the user asked for in a media window: when a pending reload
// or an export refuses it, the user is told in a box titled as the command. True when applied.
bool apply_requested_media_edit(App& app, std::optional<platform::WindowId> window, std::string_view title,
                                datasource::HistoryEntry entry);

}  // namespace tavio
