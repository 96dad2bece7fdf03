/*
 * Reads what a media window's pass needs from the application: the header's group entries, built
 * from the document's groups with the open document's plans and audible groups, and the
 * interpretation bar's state, built from the selected files' time facts and a zone choice context.
 * It also gives the wall clock as fractional Unix seconds.
 */
#include "tavio/app/media_window/media_pass_facts.h"

#include <chrono>

#include "base/time/zones.h"
#include "tavio/app/core/app.h"
#include "tavio/app/core/media_selection.h"

namespace tavio {

std::vector<MediaGroupEntry> media_window_groups(const App& app, const datasource::LoadedDocument* document) {
  if (!document) return {};
  // When a document is given but app.document holds no open document, the entries get no plans and
  // no audible groups; the empty vectors are static so the references passed on outlive the call.
  static const std::vector<present::MediaGroupPlan> kNoPlans;
  static const std::vector<std::string> kNoneAudible;
  const bool open = app.document.has_value();
  return media_group_entries(document->document.media_groups, open ? app.document->model.plans : kNoPlans,
                             open ? app.document->audible_groups : kNoneAudible);
}

present::MediaBarState media_window_bar_state(const App& app, const datasource::LoadedDocument* document,
                                              const MediaFrameSnapshot& snapshot, const MediaSelection& selection) {
  std::vector<const present::FileTimeFacts*> selected;
  // Each selected file is looked up among the snapshot's rows, and the first match is taken; a
  // file with no row is skipped, so `selected` can be shorter than the selection.
  for (const MediaFileReference& file : selection) {
    for (const MediaTableRow& row : snapshot.rows()) {
      if (same_media_file(row.file, file)) {
        selected.push_back(&row.facts);
        break;
      }
    }
  }
  // No selected file with a row gives the default bar state.
  if (selected.empty()) return {};
  present::ZoneChoiceContext context;
  context.system_zone = base::system_time_zone_name();
  context.recent_zones = app.state.recent_zones;
  if (document) {
    context.event_zone = document->document.event_timezone;
    context.zones_in_use = present::zones_in_use(document->document.media_groups);
  }
  // Without a system zone name, "UTC" is passed as the default zone, while the context keeps the
  // empty system zone.
  return present::build_media_bar_state(selected, context.system_zone.value_or("UTC"), context);
}

double unix_now() {
  return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

}  // namespace tavio
