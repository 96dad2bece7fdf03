#pragma once
// The decoding window of one audible media group: keeps its track buffer filled from the
// group's files, one file at a time in start order, with silence where no file covers the
// window's end. Owned by the group's decode thread; every call locks the buffer only for a
// short copy or update, and files are opened and decoded outside the lock.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "audio/chunk_source.h"
#include "audio/track_buffer.h"
#include "present/media/media_plans.h"

namespace audio {

class AudioDecoder {
 public:
  // Files are kept sorted by start (stable); all start unflagged with no offsets applied.
  AudioDecoder(std::vector<present::AudioFilePlan> files, double rate, std::uint16_t channels, OpenReader open);

  // The offsets already contained in the files' starts: value[asset index] where it exists
  // and is finite.
  void set_applied_offsets(std::span<const double> values);

  // Drops the reader and empties the window, which now starts at t.
  void restart_at(SharedTrackBuffer& track, double t);
  // Drops the reader and cuts the window at t, so everything from t on is decoded again.
  void seek_all(SharedTrackBuffer& track, double t);
  // Moves the files whose offsets changed since they were applied. When the files that
  // overlap the window (before or after the move) all moved alike the buffered audio moves
  // with them; otherwise the window is cut at the playhead m.
  void apply_offsets(std::span<const double> values, SharedTrackBuffer& track, double m);
  // Appends decoded audio or silence until the window reaches `target` (at most 400 steps).
  void decode_source(SharedTrackBuffer& track, double target);
  // Drops the frames that lie wholly before `keep_from`.
  void trim(SharedTrackBuffer& track, double keep_from);

  // A seek was noticed: clears every file's flag and the failure flag; true when a file had
  // failed since the last seek.
  bool take_failure_and_clear_flags();

  const std::vector<present::AudioFilePlan>& files() const { return files_; }
  bool done(std::size_t file) const { return done_[file]; }
  double applied_offset(std::size_t file) const { return applied_[file]; }
  bool failed() const { return failed_; }
  std::optional<std::size_t> reader_file() const { return reader_ ? reader_file_ : std::nullopt; }

 private:
  bool covers(std::size_t file, double t) const;
  double end_of(std::size_t file) const;
  void drop_reader();
  void append(SharedTrackBuffer& track, const std::vector<float>& samples);
  void append_silence(SharedTrackBuffer& track, double window_end);
  // One step of decode_source for the file that covers the window's end.
  void decode_step(SharedTrackBuffer& track, std::size_t file, double window_end);

  std::vector<present::AudioFilePlan> files_;
  std::vector<bool> done_;
  std::vector<double> applied_;
  double rate_;
  std::uint16_t channels_;
  OpenReader open_;
  std::unique_ptr<AudioChunkSource> reader_;
  std::optional<std::size_t> reader_file_;
  bool failed_ = false;
};

}  // namespace audio
