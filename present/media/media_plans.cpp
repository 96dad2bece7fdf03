/*
 * Turns a document's media groups into plans. Each group gets a key and label, the disk is asked
 * which assets exist, and each asset becomes a span, an audio entry or an unresolved entry, with
 * audible files gathered per group. Coverage bands and media references are then read from plans
 * alone, never the disk.
 */
#include "present/media/media_plans.h"

#include <algorithm>
#include <map>
#include <set>

#include "present/clamp.h"

namespace present {
namespace {

// Plans without any of these get no coverage band and no media reference.
bool plays_something(const MediaGroupPlan& plan) {
  return !plan.spans.empty() || !plan.unresolved.empty() || !plan.audio.empty();
}

// An unknown duration keeps kUnknownEnd as the end instead of being added to the start.
TimeRange range_of(double start, double duration) {
  return {start, duration == kUnknownEnd ? kUnknownEnd : start + duration};
}

template <class T>
void sort_by_start(std::vector<T>& list) {
  // Stable, so assets with equal starts keep document order.
  std::stable_sort(list.begin(), list.end(), [](const T& a, const T& b) { return a.start < b.start; });
}

}  // namespace

std::string group_label(const datasource::MediaGroup& group, std::size_t position) {
  if (group.name) return *group.name;
  if (group.key) return *group.key;
  return "Group " + std::to_string(position + 1);
}

std::vector<std::string> media_group_keys(const std::vector<datasource::MediaGroup>& groups) {
  // Owned keys are gathered first so a generated key steps past any of them, wherever that group
  // sits in the list.
  std::set<std::string> owned;
  for (const datasource::MediaGroup& g : groups) {
    if (g.key) owned.insert(*g.key);
  }
  std::map<std::string, std::size_t> counters;
  std::vector<std::string> out;
  out.reserve(groups.size());
  for (const datasource::MediaGroup& g : groups) {
    if (g.key) {
      out.push_back(*g.key);
      continue;
    }
    const std::string name = g.name.value_or("media");
    // The counter is per name. Two unnamed groups get grp:0:media and grp:1:media. If some group
    // owns grp:0:media, they get grp:1:media and grp:2:media instead.
    std::size_t& counter = counters[name];
    std::string key;
    do {
      key = "grp:" + std::to_string(counter) + ":" + name;
      ++counter;
    } while (owned.count(key) != 0);
    out.push_back(std::move(key));
  }
  return out;
}

MediaPlans build_media_group_plans(const datasource::Document& document, const std::filesystem::path& document_folder,
                                   const datasource::RelinkMap& relinks) {
  MediaPlans result;
  const std::vector<std::string> keys = media_group_keys(document.media_groups);
  std::optional<std::string_view> zone;
  if (document.event_timezone) zone = *document.event_timezone;

  for (std::size_t i = 0; i < document.media_groups.size(); ++i) {
    const datasource::MediaGroup& group = document.media_groups[i];
    MediaGroupPlan plan;
    plan.group_index = i;
    plan.label = group_label(group, i);
    plan.key = keys[i];
    AudioGroupPlan audible{plan.key, plan.label, {}};

    for (std::size_t j = 0; j < group.assets.size(); ++j) {
      const datasource::Asset& asset = group.assets[j];
      const std::string name = asset.name.value_or("?");
      const double duration = asset.duration_seconds.value_or(kUnknownEnd);
      const std::optional<double> start = asset.start_time(zone);
      const std::optional<std::filesystem::path> located = asset.locate_file(document_folder, relinks);
      // An asset without a candidate path is not listed as missing at all.
      auto unresolved = [&](bool is_audio) {
        std::optional<std::filesystem::path> expected = asset.candidate_file_path(document_folder);
        if (!expected) return;
        plan.unresolved.push_back(UnresolvedAsset{plan.key, plan.label + " / " + name, name, *expected, j,
                                                  start.value_or(kUnknownEnd), duration, is_audio});
      };

      // Missing audio is listed whatever its start, but found audio without a start is left out.
      // Other kinds need a start; without one they are skipped even when missing.
      if (asset.kind && *asset.kind == "Audio") {
        if (located) {
          if (start) plan.audio.push_back(PlannedAudio{j, *start, duration});
        } else {
          unresolved(true);
        }
      } else if (start) {
        if (located) {
          plan.spans.push_back(MediaSpan{*located, std::nullopt, *start, duration, i, j, asset.is_360_video,
                                         asset.kind && *asset.kind == "Image"});
        } else {
          unresolved(false);
        }
      }

      // This is independent of kind, so a found video with a start whose has_audio holds adds its
      // sound track to the audible files.
      if (located && start && asset.has_audio()) {
        audible.files.push_back(AudioFilePlan{*located, j, *start, duration});
      }
    }

    sort_by_start(plan.spans);
    sort_by_start(plan.unresolved);
    sort_by_start(audible.files);
    // audio_groups can be shorter than plans, while asset_counts and plans stay one per group.
    if (!audible.files.empty()) result.audio_groups.push_back(std::move(audible));
    result.unresolved.insert(result.unresolved.end(), plan.unresolved.begin(), plan.unresolved.end());
    result.asset_counts.push_back(group.assets.size());
    result.plans.push_back(std::move(plan));
  }
  return result;
}

std::optional<CoverageBand> coverage_band_of(const MediaGroupPlan& plan) {
  if (!plays_something(plan)) return std::nullopt;
  CoverageBand band;
  band.label = plan.label;
  band.key = plan.key;
  for (const MediaSpan& span : plan.spans) {
    if (span.is_image) {
      band.stills.push_back(span.start);
    } else {
      band.video.push_back(range_of(span.start, span.duration));
    }
  }
  for (const UnresolvedAsset& u : plan.unresolved) {
    // Missing files without a known start get no range.
    if (is_known_time(u.start)) band.unresolved.push_back(range_of(u.start, u.duration));
  }
  for (const PlannedAudio& a : plan.audio) band.audio.push_back(range_of(a.start, a.duration));
  return band;
}

std::vector<CoverageBand> coverage_bands_of(const std::vector<MediaGroupPlan>& plans) {
  std::vector<CoverageBand> out;
  for (const MediaGroupPlan& plan : plans) {
    if (std::optional<CoverageBand> band = coverage_band_of(plan)) out.push_back(std::move(*band));
  }
  return out;
}

CoverageBand selection_coverage_band(const MediaGroupPlan& plan, const SelectedFiles& selected) {
  CoverageBand empty{plan.label, plan.key, {}, {}, {}, {}};
  // binary_search relies on the pairs being sorted ascending. A plan without a group index can
  // match nothing.
  if (!plan.group_index || selected.empty()) return empty;
  const std::uint64_t group = *plan.group_index;
  auto is_selected = [&](std::size_t asset) {
    return std::binary_search(selected.begin(), selected.end(), std::make_pair(group, std::uint64_t{asset}));
  };
  MediaGroupPlan kept = plan;
  std::erase_if(kept.spans, [&](const MediaSpan& s) { return !is_selected(s.asset_index); });
  std::erase_if(kept.unresolved, [&](const UnresolvedAsset& u) { return !is_selected(u.asset_index); });
  std::erase_if(kept.audio, [&](const PlannedAudio& a) { return !is_selected(a.asset_index); });
  // Filtering a copy leaves the caller's plan untouched. When nothing selected remains, the band
  // still carries label and key.
  return coverage_band_of(kept).value_or(std::move(empty));
}

std::vector<MediaRef> playable_media_refs(const std::vector<MediaGroupPlan>& plans) {
  std::vector<MediaRef> out;
  for (const MediaGroupPlan& plan : plans) {
    if (plays_something(plan)) out.push_back(MediaRef{plan.key, plan.label});
  }
  return out;
}

}  // namespace present
