/*
 * Implements the seek slot and the stop signal that the UI and the decoding pipelines share. The
 * slot records the newest command under its mutex. Raising the stop signal sets an atomic flag and
 * then rings every registered doorbell that is still alive.
 */
#include "present/pipeline/decode_messages.h"

namespace present {

SeekSlot new_seek_slot() { return std::make_shared<SeekSlotData>(); }

void record_in_seek_slot(SeekSlotData& slot, const DecodeCommand& command) {
  std::lock_guard lock(slot.mutex);
  // A seek leaves the mode as it was, so a seek recorded while parked does not resume.
  if (const auto* seek = std::get_if<SeekCommand>(&command)) {
    slot.time = seek->time;
    slot.generation = seek->generation;
  } else if (const auto* resume = std::get_if<ResumeCommand>(&command)) {
    slot.time = resume->time;
    slot.generation = resume->generation;
    slot.mode = SeekMode::Active;
  } else {
    slot.mode = SeekMode::Parked;
  }
}

void StopSignal::store(bool raised) {
  raised_.store(raised);
  // Lowering the flag rings no bells.
  if (!raised) return;
  std::vector<std::shared_ptr<base::Doorbell>> bells;
  {
    std::lock_guard lock(mutex_);
    // Expired bells are pruned here as well. The strong copies keep each bell alive until it is
    // rung after the lock is released.
    std::erase_if(bells_, [](const std::weak_ptr<base::Doorbell>& bell) { return bell.expired(); });
    for (const auto& bell : bells_) {
      if (auto held = bell.lock()) bells.push_back(std::move(held));
    }
  }
  for (const auto& bell : bells) bell->ring();  // outside the lock: locks are held one at a time
}

void StopSignal::ring_on_raise(const std::shared_ptr<base::Doorbell>& bell) {
  if (!bell) return;
  std::lock_guard lock(mutex_);
  // Pruning on each registration keeps only live bells in the list. A bell registered twice is
  // rung twice.
  std::erase_if(bells_, [](const std::weak_ptr<base::Doorbell>& held) { return held.expired(); });
  bells_.push_back(bell);
}

StopFlag new_stop_flag() { return std::make_shared<StopSignal>(); }

}  // namespace present
