/*
 * Renders export reports as text: durations scaled to seconds, milliseconds, microseconds or
 * nanoseconds with trailing zeros dropped, and each stats record as "TypeName { field: value, …
 * }". The ExportReport form nests the text of its three records, which use the same duration and
 * word helpers.
 */
#include "present/export/export_report.h"

#include <fmt/format.h>

namespace present {
namespace {

// `whole` units and a `digits`-digit `fraction` as a decimal, trailing zeros dropped.
std::string decimal(std::uint64_t whole, std::uint64_t fraction, int digits, const char* unit) {
  // With no fraction the unit follows the whole part directly: 250'000'000 ns is 250 ms with
  // fraction 0, so "250ms".
  if (fraction == 0) return fmt::format("{}{}", whole, unit);
  // Padding to `digits` keeps the fraction's leading zeros: 1'050'000'000 ns gives 50'000'000,
  // padded to "050000000", trimmed to "05", so "1.05s".
  std::string tail = fmt::format("{:0{}}", fraction, digits);
  while (!tail.empty() && tail.back() == '0') tail.pop_back();
  return fmt::format("{}.{}{}", whole, tail, unit);
}

const char* word(bool b) { return b ? "true" : "false"; }

std::string optional_word(const std::optional<bool>& b) {
  if (!b) return "None";
  return fmt::format("Some({})", word(*b));
}

}  // namespace

std::string duration_text(ExportDuration d) {
  // A negative count is read as 0 and prints "0ns".
  const std::uint64_t ns = d.count() < 0 ? 0 : static_cast<std::uint64_t>(d.count());
  if (ns >= 1'000'000'000) return decimal(ns / 1'000'000'000, ns % 1'000'000'000, 9, "s");
  if (ns >= 1'000'000) return decimal(ns / 1'000'000, ns % 1'000'000, 6, "ms");
  // The unit is the micro sign.
  if (ns >= 1'000) return decimal(ns / 1'000, ns % 1'000, 3, "\u00b5s");
  return fmt::format("{}ns", ns);
}

std::string debug_text(const VideoStats& s) {
  return fmt::format(
      "VideoStats {{ frames_encoded: {}, gap_frames: {}, spans_opened: {}, samples_pushed: {}, wall: {}, "
      "overlay_wall: {}, decode_wall: {}, import_wall: {}, composite_wall: {}, submit_wall: {}, overlay_drawn: {}, "
      "hardware: {}, cancelled: {} }}",
      s.frames_encoded, s.gap_frames, s.spans_opened, s.samples_pushed, duration_text(s.wall),
      duration_text(s.overlay_wall), duration_text(s.decode_wall), duration_text(s.import_wall),
      duration_text(s.composite_wall), duration_text(s.submit_wall), word(s.overlay_drawn), optional_word(s.hardware),
      word(s.cancelled));
}

std::string debug_text(const AudioStats& s) {
  return fmt::format("AudioStats {{ track_written: {}, pcm_frames: {}, silence_frames: {}, chunks: {} }}",
                     word(s.track_written), s.pcm_frames, s.silence_frames, s.chunks);
}

std::string debug_text(const ReadbackTimings& t) {
  return fmt::format("ReadbackTimings {{ readback: {}, encode: {}, audio: {} }}", duration_text(t.readback),
                     duration_text(t.encode), duration_text(t.audio));
}

std::string debug_text(const ExportReport& r) {
  return fmt::format("ExportReport {{ video: {}, audio: {}, target: {} }}", debug_text(r.video), debug_text(r.audio),
                     debug_text(r.target));
}

}  // namespace present
