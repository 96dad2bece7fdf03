#include "present/pipeline/decode_messages.h"

namespace present {

SeekSlot new_seek_slot() { return std::make_shared<SeekSlotData>(); }

void record_in_seek_slot(SeekSlotData& slot, const DecodeCommand& command) {
  std::lock_guard lock(slot.mutex);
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

StopFlag new_stop_flag() { return std::make_shared<std::atomic<bool>>(false); }

}  // namespace present
