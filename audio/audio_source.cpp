/*
 * Builds an AudioSource; offsets is declared before shared_offsets, so the snapshot reads the
 * handle before the constructor moves it into its member.
 */
#include "audio/audio_source.h"

#include <utility>

namespace audio {

AudioSource::AudioSource(std::string name_, std::vector<present::AudioFilePlan> files_,
                         present::SharedOffsets shared_offsets_)
    : name(std::move(name_)),
      files(std::move(files_)),
      offsets(shared_offsets_ ? present::snapshot_offsets(shared_offsets_) : std::vector<double>{}),
      shared_offsets(std::move(shared_offsets_)) {}

}  // namespace audio
