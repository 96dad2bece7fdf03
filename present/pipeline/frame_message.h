#pragma once
// Turns a decoded frame of a span into the message the UI draws, choosing what can actually
// be drawn: a two-track projection whose second picture has not come draws with one track, a
// fisheye without its calibration draws flat.

#include <cstdint>

#include "present/media/media_plans.h"
#include "present/pipeline/decode_messages.h"
#include "present/pipeline/described_plan.h"
#include "present/pipeline/span_decoder.h"

namespace present {

// `time` is the frame's time on the group's timeline; `frame_rate` the decoder's.
FrameMessage frame_message_for(const DescribedPlan& plan, PairedFrame frame, const MediaSpan& span, double time,
                               std::uint64_t generation, double frame_rate);

}  // namespace present
