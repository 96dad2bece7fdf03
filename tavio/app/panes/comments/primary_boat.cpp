/*
 * Picks the boat a window's new comments go to: the window's own boat selection when it has one,
 * otherwise the document's default primary boats, resolved against the document's boats by
 * present::primary_boat_key.
 */
#include "tavio/app/panes/comments/primary_boat.h"

#include "present/comments/comment_rows.h"
#include "tavio/app/core/app.h"

namespace tavio {

std::optional<std::string> primary_boat_key(const App& app, platform::WindowId window) {
  // No loaded document, or no analysed document inside it, gives none.
  if (!app.document || !app.document->model.analysis.document) return std::nullopt;
  const present::AnalysisModel& analysis = app.document->model.analysis;
  const auto found = app.windows.find(window);
  const std::vector<std::string>& selection =
      found != app.windows.end() && found->second.boat_selection ? *found->second.boat_selection
                                                                  : analysis.primary_boats;
  return present::primary_boat_key(analysis.document->document.boats, selection);
}

}  // namespace tavio
