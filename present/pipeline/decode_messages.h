#pragma once
// What the UI thread and a media group's decoding pipeline exchange: the commands it sends,
// the slot holding the newest requested position, the stop flag, and the decoded frames that
// come back.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "base/doorbell.h"
#include "datasource/geometry/body_axes.h"
#include "datasource/geometry/levelling_decision.h"
#include "datasource/sphere/lens.h"
#include "datasource/sphere/projection.h"
#include "engine/frame.h"

namespace present {

// Move to `time` (timeline seconds); ignored while parked.
struct SeekCommand {
  double time = 0;
  std::uint64_t generation = 0;
  bool operator==(const SeekCommand&) const = default;
};

// Stop decoding, release the decoder and wait.
struct ParkCommand {
  bool operator==(const ParkCommand&) const = default;
};

// Leave the parked state and move to `time`.
struct ResumeCommand {
  double time = 0;
  std::uint64_t generation = 0;
  bool operator==(const ResumeCommand&) const = default;
};

// In this order, so that `index()` is the command's tag: 0 seek, 1 park, 2 resume.
using DecodeCommand = std::variant<SeekCommand, ParkCommand, ResumeCommand>;

enum class SeekMode : std::uint8_t { Active = 0, Parked = 1, NotSet = 2 };

// The newest requested position of one group, written by the UI before it sends the command
// that asks for it, so that a pipeline still busy with older work finds the newest target.
struct SeekSlotData {
  std::mutex mutex;
  double time = 0;
  std::uint64_t generation = 0;
  SeekMode mode = SeekMode::NotSet;
};

using SeekSlot = std::shared_ptr<SeekSlotData>;

// A slot in mode "not yet set".
SeekSlot new_seek_slot();

// Writes what `command` asks for into the slot, under its lock: a seek its time and
// generation; a park the parked mode; a resume its time, generation and the active mode.
void record_in_seek_slot(SeekSlotData& slot, const DecodeCommand& command);

// Raised by the application to end its pipelines; tested between every step of their work.
// Raising it also rings the bell of every pipeline that waits on it, so that one waiting for
// room, a command or nothing at all sees it at once.
class StopSignal {
 public:
  void store(bool raised);
  bool load() const { return raised_.load(); }
  // `bell` rings whenever the signal is raised from now on; held weakly, so the bell of a
  // pipeline that has ended is let go.
  void ring_on_raise(const std::shared_ptr<base::Doorbell>& bell);

 private:
  std::atomic<bool> raised_{false};
  std::mutex mutex_;
  std::vector<std::weak_ptr<base::Doorbell>> bells_;
};

using StopFlag = std::shared_ptr<StopSignal>;
StopFlag new_stop_flag();

struct FrameSize {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  bool operator==(const FrameSize&) const = default;
};

// One decoded picture as the UI receives it, with everything needed to draw it.
struct FrameMessage {
  // Gravity at the frame's media time, only for a levelled span drawn as a 360-degree kind.
  std::optional<datasource::Vec3> gravity;
  std::optional<datasource::FisheyeLens> lens;
  std::optional<datasource::FisheyeLens> lens2;
  // What the span offers for levelling; none without gravity data or for a kind not levelled.
  std::optional<datasource::CameraLevellingInfo> camera_levelling;
  std::shared_ptr<const engine::FrameStorage> storage;
  double time = 0;  // timeline seconds: the span's current start + the frame's presentation time
  std::shared_ptr<const engine::FrameStorage> storage2;  // the paired second-track frame, or null
  std::uint64_t generation = 0;                          // the seek generation in force
  std::size_t group_index = 0;
  std::size_t asset_index = 0;
  // The partner file's name, for the two-track kinds of a dual-file rig.
  std::shared_ptr<const std::string> partner_name;
  double frame_rate = 0;  // 0 when the file states none, and for photos
  FrameSize size;         // display size of `storage`
  FrameSize size2;        // of `storage2`; zero without one
  std::uint32_t rotation = 0;
  datasource::ProjectionKind projection = datasource::ProjectionKind::Flat;
  // The file's own kind before the fallbacks: whether the document's turn of the file applies
  // is judged on it.
  datasource::ProjectionKind source_projection = datasource::ProjectionKind::Flat;
};

}  // namespace present
