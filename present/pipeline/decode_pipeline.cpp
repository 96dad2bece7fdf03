#include "present/pipeline/decode_pipeline.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <compare>
#include <exception>
#include <numeric>
#include <optional>
#include <utility>
#include <vector>

#include "base/log.h"
#include "present/clamp.h"
#include "present/interop/frame_storage_text.h"
#include "present/pipeline/frame_message.h"
#include "present/pipeline/span_queries.h"

namespace present {
namespace {

using Clock = std::chrono::steady_clock;

// The longest sleep on a bell the channels share: every change the pipeline waits for rings
// it, so this only bounds how long a change nobody rang for could go unseen. Long enough that a
// paused window's pipelines never wake on their own.
constexpr auto kWakeBackstop = std::chrono::hours(1);
// The longest sleep on a bell of the pipeline's own, which only the stop flag rings: commands
// and room in the frame channel are looked for this often.
constexpr auto kOwnBellBackstop = std::chrono::seconds(30);

enum class Flow { Go, Finish };

struct Target {
  double time = 0;
  std::uint64_t generation = 0;
};

// A span to open when no decoder is open.
struct Opening {
  std::size_t index = 0;
  double local = 0;
  bool after_boundary = false;  // the previous span just ended: the opening is logged
};

// Passes the start-up barrier once: early when told, else when the pipeline ends.
class BarrierPass {
 public:
  explicit BarrierPass(std::shared_ptr<std::latch> barrier) : barrier_(std::move(barrier)) {}
  ~BarrierPass() { pass(); }
  BarrierPass(const BarrierPass&) = delete;
  BarrierPass& operator=(const BarrierPass&) = delete;

  void pass() {
    if (barrier_ && !passed_) barrier_->count_down();
    passed_ = true;
  }

 private:
  std::shared_ptr<std::latch> barrier_;
  bool passed_ = false;
};

class Pipeline {
 public:
  Pipeline(MediaGroupPlan job, DecodePipelineEnds ends, SpanAccess access)
      : label_(std::move(job.label)),
        spans_(std::move(job.spans)),
        applied_(spans_.size(), 0.0),
        plans_(spans_.size()),
        done_(spans_.size(), false),
        ends_(std::move(ends)),
        access_(std::move(access)),
        barrier_(ends_.barrier) {
    if (!ends_.wake) {
      ends_.wake = std::make_shared<base::Doorbell>();
      backstop_ = kOwnBellBackstop;
    }
    if (ends_.stop) ends_.stop->ring_on_raise(ends_.wake);
    std::stable_sort(spans_.begin(), spans_.end(),
                     [](const MediaSpan& a, const MediaSpan& b) { return std::strong_order(a.start, b.start) < 0; });
  }

  void run() {
    if (spans_.empty()) return idle_without_spans();
    parked_ = !ends_.start_active;
    if (const auto first = span_at_time(spans_, spans_.front().start)) {
      next_open_ = Opening{first->index, first->local, false};
    }
    while (turn() == Flow::Go) {
    }
  }

 private:
  // ---- the main loop ----

  Flow turn() {
    if (stopped()) return Flow::Finish;
    apply_offset_changes();
    adopt_slot_mode();
    if (parked_ && wait_while_parked() == Flow::Finish) return Flow::Finish;
    if (drain_commands() == Flow::Finish) return Flow::Finish;
    if (parked_) return Flow::Go;
    if (const auto target = take_target()) {
      generation_ = target->generation;
      if (seek_to(*target) == Flow::Finish) return Flow::Finish;
      if (!decoder_) return Flow::Go;
    }
    if (!decoder_) return open_next();
    return decode_one();
  }

  // A group without files sends nothing; it only waits to be ended.
  void idle_without_spans() {
    barrier_.pass();
    while (await_command()) {
    }
  }

  bool stopped() const { return ends_.stop && ends_.stop->load(); }

  // ---- waiting ----

  // Sleeps until the bell rings past `seen`: room in the frame channel, a command, a closed
  // channel or the stop flag.
  void sleep_past(std::uint64_t seen) {
    ends_.wake->wait_past(seen, backstop_);
    if (ends_.wakeups) ends_.wakeups->fetch_add(1, std::memory_order_relaxed);
  }

  // Blocks for one command; none once the stop flag is raised or the command channel closed.
  std::optional<DecodeCommand> await_command() {
    DecodeCommand command;
    while (true) {
      const std::uint64_t seen = ends_.wake->rings();
      if (stopped()) return std::nullopt;
      switch (ends_.commands.try_recv(command)) {
        case base::RecvStatus::Received: return command;
        case base::RecvStatus::Closed: return std::nullopt;
        default: break;
      }
      sleep_past(seen);
    }
  }

  // ---- commands, the seek slot and the parked state ----

  // A slot whose mode disagrees with the parked state was written by a command still on its
  // way: act on it now.
  void adopt_slot_mode() {
    if (!ends_.seek_slot) return;
    std::lock_guard lock(ends_.seek_slot->mutex);
    const SeekMode mode = ends_.seek_slot->mode;
    if (mode == SeekMode::NotSet || (mode == SeekMode::Parked) == parked_) return;
    parked_ = mode == SeekMode::Parked;
    if (parked_) {
      pending_.reset();
    } else {
      pending_ = Target{ends_.seek_slot->time, ends_.seek_slot->generation};
    }
  }

  // The effect of one command, wherever it is taken.
  void take_command(const DecodeCommand& command) {
    apply_offset_changes();
    if (const auto* resume = std::get_if<ResumeCommand>(&command)) {
      parked_ = false;
      pending_ = Target{resume->time, resume->generation};
    } else if (std::holds_alternative<ParkCommand>(command)) {
      parked_ = true;
      pending_.reset();
    } else if (!parked_) {
      const auto& seek = std::get<SeekCommand>(command);
      pending_ = Target{seek.time, seek.generation};
    }
  }

  Flow wait_while_parked() {
    while (parked_) {
      decoder_.reset();
      barrier_.pass();
      auto command = await_command();
      if (!command) return Flow::Finish;
      take_command(*command);
      if (stopped()) return Flow::Finish;
      adopt_slot_mode();
    }
    return Flow::Go;
  }

  Flow drain_commands() {
    DecodeCommand command;
    while (true) {
      switch (ends_.commands.try_recv(command)) {
        case base::RecvStatus::Received: take_command(command); break;
        case base::RecvStatus::Closed: return Flow::Finish;
        default: return Flow::Go;
      }
    }
  }

  // Blocks for one command; the decoder is released unless a seek back may reuse it.
  Flow wait_for_command(bool keep_decoder = false) {
    if (!keep_decoder) decoder_.reset();
    barrier_.pass();
    auto command = await_command();
    if (!command) return Flow::Finish;
    take_command(*command);
    return Flow::Go;
  }

  // The slot wins over the pending command when it holds a newer generation than any seen.
  std::optional<Target> take_target() {
    const std::uint64_t watermark = pending_ ? std::max(pending_->generation, generation_) : generation_;
    std::optional<Target> target = std::exchange(pending_, std::nullopt);
    if (ends_.seek_slot) {
      std::lock_guard lock(ends_.seek_slot->mutex);
      if (ends_.seek_slot->generation > watermark) {
        target = Target{ends_.seek_slot->time, ends_.seek_slot->generation};
      }
    }
    return target;
  }

  // ---- positioning ----

  Flow seek_to(const Target& target) {
    std::fill(done_.begin(), done_.end(), false);
    next_open_.reset();
    const auto position = span_at_time(spans_, target.time);
    if (!position) return wait_for_command();
    const MediaSpan& span = spans_[position->index];
    // The frame landed on starts at or before the target; stamped no later than the target, a
    // paused playhead shows it at once even where the span's start is off the tick grid.
    stamp_limit_ = span.start <= target.time ? std::optional<double>(target.time) : std::nullopt;
    if (decoder_ && current_ == position->index) {
      auto moved = decoder_->seek(seek_ticks(position->local), kSeekTimescale);
      if (!moved) {
        base::log(label_, "seek to {:.3f}s failed, releasing reader: {}", target.time, moved.error());
        return wait_for_command();
      }
      enter(position->index, position->local);
      return Flow::Go;
    }
    auto opened = open_span(position->index, position->local);
    if (!opened) {
      record_failure(position->index, opened.error());
      base::log(label_, "seek to {:.3f}s failed, releasing reader: {}", target.time, opened.error());
      return wait_for_command();
    }
    decoder_ = std::move(opened).value();
    enter(position->index, position->local);
    return Flow::Go;
  }

  Flow open_next() {
    if (!next_open_) return wait_for_command();
    const Opening opening = *std::exchange(next_open_, std::nullopt);
    const auto began = Clock::now();
    auto opened = open_span(opening.index, opening.local);
    const MediaSpan& span = spans_[opening.index];
    if (!opened) {
      record_failure(opening.index, opened.error());
      done_[opening.index] = true;
      return move_on(span.start + opening.local);
    }
    decoder_ = std::move(opened).value();
    stamp_limit_.reset();
    enter(opening.index, opening.local);
    if (opening.after_boundary) {
      const double ms = std::chrono::duration<double, std::milli>(Clock::now() - began).count();
      base::log(label_, "boundary -> {} opened in {:.0f} ms (clock_start {:.3f}s)", *span_file_name(span.path), ms,
                span.start);
    }
    return Flow::Go;
  }

  base::Result<SpanDecoder> open_span(std::size_t index, double local) {
    const DescribedPlan& plan = describe_span_plan(plans_, index, spans_, label_, access_.planner);
    auto opened = access_.open(spans_[index], local, partner_hint_for(plan.plan));
    if (opened) clear_failure(index);
    return opened;
  }

  void enter(std::size_t index, double local) {
    current_ = index;
    entered_at_ = spans_[index].start + local;
    reached_ = entered_at_;
  }

  // Where the playing span gives way to one that starts later: the earliest start, after the
  // point the span was entered at, of a span that started after it and has neither ended nor
  // failed since the last seek.
  double cut_point() const {
    const double own_start = spans_[current_].start;
    double cut = kUnknownEnd;
    for (std::size_t j = 0; j < spans_.size(); ++j) {
      const double start = spans_[j].start;
      if (j != current_ && !done_[j] && start > own_start && start > entered_at_) cut = std::min(cut, start);
    }
    return cut;
  }

  // Goes on at timeline time r with the span that plays there among those neither ended nor
  // failed since the last seek, or waits for a command when there is none.
  Flow move_on(double r, bool after_boundary = false, bool keep_decoder = false) {
    const auto position = r < kUnknownEnd ? span_at_time(spans_, r, done_) : std::nullopt;
    if (!position) return wait_for_command(keep_decoder);
    decoder_.reset();
    next_open_ = Opening{position->index, position->local, after_boundary};
    return Flow::Go;
  }

  // ---- decoding ----

  Flow decode_one() {
    auto next = decoder_->next_frame();
    if (!next) return decode_failed(next.error());
    if (!*next) return span_finished();
    if (!(*next)->frame.storage) return decode_failed("decoded frame carries no pixel storage");
    return deliver(std::move(**next));
  }

  Flow decode_failed(const std::string& error) {
    record_failure(current_, error);
    done_[current_] = true;
    decoder_.reset();
    return move_on(reached_);
  }

  // The span's file ended: a photo's time is over at its span's end, a video's at the end of
  // its last frame; a later span may cut in first.
  Flow span_finished() {
    const MediaSpan& span = spans_[current_];
    const double natural = span.is_image ? span_end(span) : reached_;
    const double cut = cut_point();
    if (cut < natural) return move_on(cut, true);
    done_[current_] = true;
    return move_on(natural, true, true);
  }

  Flow deliver(PairedFrame frame) {
    const MediaSpan& span = spans_[current_];
    const double pts = seconds_of(frame.frame.pts);
    double time = span.start + pts;
    const double cut = cut_point();
    if (time >= cut) return move_on(cut, true);
    if (stamp_limit_) time = std::min(time, *std::exchange(stamp_limit_, std::nullopt));
    double length = frame.frame.duration ? seconds_of(*frame.frame.duration) : 0.0;
    if (!(length > 0) && decoder_->frame_rate() > 0) length = 1.0 / decoder_->frame_rate();
    reached_ = std::max(reached_, span.start + pts + length);

    if (described_ != current_) {
      base::log(label_, "{}: {}", *span_file_name(span.path), describe_frame_storage(*frame.frame.storage));
      described_ = current_;
    }
    const DescribedPlan& plan = describe_span_plan(plans_, current_, spans_, label_, access_.planner);
    FrameMessage message =
        frame_message_for(plan, std::move(frame), span, time, generation_, decoder_->frame_rate());
    return offer(message);
  }

  // Offers the message until the channel takes it; while it is full, a waiting command wins
  // over the message, which is dropped. Between offers the pipeline sleeps until the UI takes
  // a frame, a command comes or the stop flag is raised.
  Flow offer(FrameMessage& message) {
    while (true) {
      const std::uint64_t seen = ends_.wake->rings();
      switch (ends_.frames.try_send_from(message)) {
        case base::SendResult::Sent: barrier_.pass(); return Flow::Go;
        case base::SendResult::Closed: return Flow::Finish;
        case base::SendResult::Full: break;
      }
      if (stopped()) return Flow::Finish;
      DecodeCommand command;
      switch (ends_.commands.try_recv(command)) {
        case base::RecvStatus::Received: take_command(command); return Flow::Go;
        case base::RecvStatus::Closed: return Flow::Finish;
        default: break;
      }
      sleep_past(seen);
    }
  }

  // ---- offsets and failures ----

  void apply_offset_changes() {
    if (!ends_.offsets) return;
    struct Shift {
      std::size_t asset = 0;
      double delta = 0;
    };
    std::vector<Shift> shifts;
    {
      std::lock_guard lock(ends_.offsets->mutex);
      const std::vector<double>& offsets = ends_.offsets->offsets;
      for (std::size_t k = 0; k < spans_.size(); ++k) {
        const std::size_t asset = spans_[k].asset_index;
        if (asset >= offsets.size() || !std::isfinite(offsets[asset]) || offsets[asset] == applied_[k]) continue;
        const double delta = offsets[asset] - applied_[k];
        spans_[k].start += delta;
        applied_[k] = offsets[asset];
        shifts.push_back({asset, delta});
        if (k == current_) {
          entered_at_ += delta;
          reached_ += delta;
        }
      }
    }
    if (shifts.empty()) return;
    if (ends_.failures) {
      std::lock_guard lock(ends_.failures->mutex);
      for (SpanFailure& failure : ends_.failures->entries) {
        for (const Shift& shift : shifts) {
          if (failure.asset_index != shift.asset) continue;
          failure.start += shift.delta;
          if (failure.end != kUnknownEnd) failure.end += shift.delta;
        }
      }
    }
    resort_spans();
  }

  // Keeps the spans in start order after a shift, with everything kept per span.
  void resort_spans() {
    std::vector<std::size_t> order(spans_.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
      return std::strong_order(spans_[a].start, spans_[b].start) < 0;
    });
    if (std::is_sorted(order.begin(), order.end())) return;
    std::vector<std::size_t> new_position(order.size());
    for (std::size_t k = 0; k < order.size(); ++k) new_position[order[k]] = k;
    permute(spans_, order);
    permute(applied_, order);
    permute(plans_, order);
    permute(done_, order);
    current_ = new_position[current_];
    if (described_) described_ = new_position[*described_];
    if (next_open_) next_open_->index = new_position[next_open_->index];
  }

  template <class T>
  static void permute(std::vector<T>& items, const std::vector<std::size_t>& order) {
    std::vector<T> sorted;
    sorted.reserve(items.size());
    for (std::size_t k : order) sorted.push_back(std::move(items[k]));
    items = std::move(sorted);
  }

  void record_failure(std::size_t index, const std::string& error) {
    const MediaSpan& span = spans_[index];
    base::log(label_, "{}: {}; this span shows the error and the rest of the chain plays", span.path.string(), error);
    if (!ends_.failures) return;
    std::lock_guard lock(ends_.failures->mutex);
    std::erase_if(ends_.failures->entries,
                  [&](const SpanFailure& failure) { return failure.asset_index == span.asset_index; });
    ends_.failures->entries.push_back(SpanFailure{error, span.start, span_end(span), span.asset_index});
  }

  void clear_failure(std::size_t index) {
    if (!ends_.failures) return;
    const std::size_t asset = spans_[index].asset_index;
    std::lock_guard lock(ends_.failures->mutex);
    std::erase_if(ends_.failures->entries, [&](const SpanFailure& failure) { return failure.asset_index == asset; });
  }

  // ---- state ----

  const std::string label_;
  std::vector<MediaSpan> spans_;                    // by start
  std::vector<double> applied_;                     // the offset already applied, per span
  std::vector<std::optional<DescribedPlan>> plans_;  // per span, made on first opening
  std::vector<bool> done_;                          // ended or failed since the last seek, per span
  DecodePipelineEnds ends_;
  std::chrono::steady_clock::duration backstop_ = kWakeBackstop;
  SpanAccess access_;
  BarrierPass barrier_;

  std::size_t current_ = 0;
  std::optional<SpanDecoder> decoder_;
  std::optional<std::size_t> described_;  // the span whose first frame was described last
  std::optional<Opening> next_open_;
  std::optional<Target> pending_;
  std::uint64_t generation_ = 0;
  bool parked_ = false;
  double entered_at_ = 0;                 // timeline time at which the current span was entered
  double reached_ = 0;                    // end of the current span's latest frame, timeline time
  std::optional<double> stamp_limit_;     // for the first frame after a seek
};

}  // namespace

std::size_t frame_channel_capacity(const MediaGroupPlan& job) {
  const bool photos = std::any_of(job.spans.begin(), job.spans.end(), [](const MediaSpan& s) { return s.is_image; });
  return photos ? 2 : 8;
}

base::Status start_decode_pipeline(MediaGroupPlan job, DecodePipelineEnds ends, SpanAccess access) {
  try {
    Pipeline pipeline(std::move(job), std::move(ends), std::move(access));
    pipeline.run();
    return {};
  } catch (const std::exception& e) {
    return base::make_error(e.what());
  } catch (...) {
    return base::make_error("unknown exception in the decoding pipeline");
  }
}

}  // namespace present
