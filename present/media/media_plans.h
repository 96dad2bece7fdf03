#pragma once
// What playback, the timeline and the export need to know of every media group: which files
// exist, where each sits on the document clock, how long it lasts, what kind it is, and which
// files were not found. Plans are values, rebuilt whole after every media change.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "datasource/document/document.h"
#include "datasource/relink/relink_map.h"
#include "present/layout/pane_state.h"
#include "present/media/coverage_band.h"

namespace present {

// One file of a group placed on the timeline. `duration` is kUnknownEnd when unknown.
struct MediaSpan {
  std::filesystem::path path;
  std::optional<std::uint32_t> track;  // a video track that overrides the decoder's choice
  double start = 0;
  double duration = 0;
  std::size_t group_index = 0;
  std::size_t asset_index = 0;  // counting every asset of the group, skipped ones included
  bool is_360 = false;
  bool is_image = false;

  bool operator==(const MediaSpan&) const = default;
};

// A file that was not found where it was expected.
struct UnresolvedAsset {
  std::string key;      // the group's key
  std::string display;  // "group label / asset name"
  std::string name;     // "?" when the asset has none
  std::filesystem::path path;
  std::size_t asset_index = 0;
  double start = 0;  // kUnknownEnd when the asset has no start time
  double duration = 0;
  bool is_audio = false;

  bool operator==(const UnresolvedAsset&) const = default;
};

struct PlannedAudio {
  std::size_t asset_index = 0;
  double start = 0;
  double duration = 0;

  bool operator==(const PlannedAudio&) const = default;
};

struct MediaGroupPlan {
  std::optional<std::size_t> group_index;
  std::string label;
  std::string key;
  std::vector<MediaSpan> spans;              // videos and photos, by start
  std::vector<UnresolvedAsset> unresolved;   // by start
  std::vector<PlannedAudio> audio;           // assets of kind "Audio", in document order

  bool operator==(const MediaGroupPlan&) const = default;
};

struct AudioFilePlan {
  std::filesystem::path path;
  std::size_t asset_index = 0;
  double start = 0;
  double duration = 0;

  bool operator==(const AudioFilePlan&) const = default;
};

// The audible files of a group (sound tracks of videos included), by start.
struct AudioGroupPlan {
  std::string key;
  std::string label;
  std::vector<AudioFilePlan> files;

  bool operator==(const AudioGroupPlan&) const = default;
};

struct MediaPlans {
  std::vector<MediaGroupPlan> plans;  // one per media group, in document order
  std::vector<AudioGroupPlan> audio_groups;
  std::vector<UnresolvedAsset> unresolved;  // every plan's list, in plan order
  std::vector<std::size_t> asset_counts;    // per media group

  bool operator==(const MediaPlans&) const = default;
};

// Reads the disk (which files exist); never fails.
MediaPlans build_media_group_plans(const datasource::Document& document, const std::filesystem::path& document_folder,
                                   const datasource::RelinkMap& relinks);

// A key per group: its own, else "grp:" + a per-name counter + ":" + its name ("media"
// without one), skipping keys other groups own.
std::vector<std::string> media_group_keys(const std::vector<datasource::MediaGroup>& groups);
// The group's name (even empty), else its key, else "Group " and its position from 1.
std::string group_label(const datasource::MediaGroup& group, std::size_t position);

std::optional<CoverageBand> coverage_band_of(const MediaGroupPlan& plan);
std::vector<CoverageBand> coverage_bands_of(const std::vector<MediaGroupPlan>& plans);

// Media files by (group index, asset index), sorted ascending without duplicates.
using SelectedFiles = std::vector<std::pair<std::uint64_t, std::uint64_t>>;
// The plan's band with only the selected files' entries; empty lists when the plan has no
// group index or nothing is selected.
CoverageBand selection_coverage_band(const MediaGroupPlan& plan, const SelectedFiles& selected);
std::vector<MediaRef> playable_media_refs(const std::vector<MediaGroupPlan>& plans);

}  // namespace present
