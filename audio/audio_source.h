#pragma once
// What the application hands the audio output for one audible media group: its label, its
// audible files on the timeline and its time offsets.

#include <string>
#include <vector>

#include "present/media/media_plans.h"
#include "present/pipeline/shared_offsets.h"

namespace audio {

struct AudioSource {
  // Copies the current offsets (under their lock) as the snapshot already contained in the
  // files' starts; later changes are applied relative to it. A null handle means no offsets.
  AudioSource(std::string name, std::vector<present::AudioFilePlan> files, present::SharedOffsets shared_offsets);

  std::string name;  // the group's label
  std::vector<present::AudioFilePlan> files;  // by start
  std::vector<double> offsets;                // the snapshot, one value per asset of the group
  present::SharedOffsets shared_offsets;
};

}  // namespace audio
