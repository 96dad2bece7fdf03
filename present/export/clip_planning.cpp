/*
 * Turns the maneuvers of a chosen time range into a plan of short MP4 clips, each set around one
 * tack or gybe by the before and after lengths and cut to where footage exists, while counting
 * maneuvers in range and those left without footage. maneuver_clip_plans builds a key of its
 * inputs, compares it bit for bit with the stored one and, when it differs, replans all three
 * range choices into state.clip_plans, indexed by the ClipRangeSource value. clip_file_stem
 * supplies the file-name prefix every clip shares.
 */
#include "present/export/clip_planning.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>

#include "base/time/zones.h"
#include "present/clamp.h"
#include "present/export/output_names.h"

namespace present {
namespace {

// An end that is not finite or whose magnitude reaches kUnknownEnd counts as unknown.
bool unknown_end(double end) { return !std::isfinite(end) || std::fabs(end) >= kUnknownEnd; }

bool kind_wanted(ManeuverKinds kinds, ManeuverKind kind) {
  switch (kinds) {
    case ManeuverKinds::TacksOnly: return kind == ManeuverKind::Tack;
    case ManeuverKinds::GybesOnly: return kind == ManeuverKind::Gybe;
    case ManeuverKinds::TacksAndGybes: break;
  }
  // Only reached for TacksAndGybes: any kind but Other is wanted.
  return kind != ManeuverKind::Other;
}

// Comparing bits makes a NaN setting equal to itself, so an unchanged NaN input does not force a
// replan on every call; 0.0 and -0.0 count as different.
bool same_bits(double a, double b) { return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b); }

bool same_range(const std::optional<TimeRange>& a, const std::optional<TimeRange>& b) {
  if (a.has_value() != b.has_value()) return false;
  return !a || (same_bits(a->start, b->start) && same_bits(a->end, b->end));
}

bool same_key(const ClipPlanKey& a, const ClipPlanKey& b) {
  return same_range(a.selection, b.selection) && same_range(a.visible_range, b.visible_range) &&
         same_bits(a.clip_before, b.clip_before) && same_bits(a.clip_after, b.clip_after) && a.kinds == b.kinds;
}

// A span of unknown length reaches to the end of time.
bool span_overlaps(const TimeRange& span, double start, double end) {
  const double span_end = unknown_end(span.end) ? INFINITY : span.end;
  // fmax and fmin make the test hold for spans stored with start after end; span 10..20 overlaps
  // clip 15..25 but not 20..30, since both comparisons are strict.
  return std::fmax(span.start, span_end) > start && std::fmin(span.start, span_end) < end;
}

}  // namespace

std::string clip_file_stem(std::string_view group_name) {
  std::string stem = sanitize_file_name(group_name);
  auto trim = [&] {
    const auto first = stem.find_first_not_of(' ');
    if (first == std::string::npos) {
      stem.clear();
      return;
    }
    stem = stem.substr(first, stem.find_last_not_of(' ') - first + 1);
  };
  trim();
  while (!stem.empty() && stem.back() == '.') stem.pop_back();
  // Trimmed again because removing dots can expose spaces: " Race . " becomes "Race .", then "Race
  // ", then "Race".
  trim();
  return stem.empty() ? "Export" : stem;
}

ClipPlan plan_maneuver_clips(const ExportDialogState& state, ClipRangeSource source) {
  ClipPlan plan;
  if (!state.clip_source) return plan;
  const ClipSourceInfo& info = *state.clip_source;
  std::optional<TimeRange> range = source == ClipRangeSource::Selection      ? info.selection
                                   : source == ClipRangeSource::VisibleRange ? info.visible_range
                                                                             : info.document_range;
  if (!range) return plan;
  // The range may be stored backwards; lo and hi order it, as flo and fhi do for the footage.
  const double lo = std::min(range->start, range->end);
  const double hi = std::max(range->start, range->end);
  // Both lengths are held to 0..600 before use.
  const double before = clamp_between(state.clip_before, 0.0, 600.0);
  const double after = clamp_between(state.clip_after, 0.0, 600.0);
  const double length = before + after;
  const double flo = std::min(state.footage_start, state.footage_end);
  const double fhi = std::max(state.footage_start, state.footage_end);
  const std::string stem = clip_file_stem(state.group_name);

  for (const ClipManeuver& maneuver : info.maneuvers) {
    if (!kind_wanted(state.maneuver_kinds, maneuver.kind)) continue;
    const double t = maneuver.time;
    if (!std::isfinite(t) || t < lo || t > hi) continue;
    // Counted before the length and footage checks, so in_range also includes maneuvers that
    // produce no clip.
    plan.in_range += 1;
    // A zero or NaN total length yields no clip and is not counted as missing footage.
    if (!(length > 0)) continue;
    double start = t - before;
    double end = t + after;
    double ehi = fhi;
    // A footage span of unknown end that starts before the clip's end stretches the footage end to
    // at least the clip's end, so an open recording does not cut the clip short.
    for (const TimeRange& span : info.footage_spans) {
      if (span.start < end && unknown_end(span.end)) {
        ehi = std::max(fhi, t + after);
        break;
      }
    }
    const double footage_lo = std::min(flo, ehi);
    const double footage_hi = std::max(flo, ehi);
    // Any non-finite value, or a clip window wholly outside the footage bounds, counts as no
    // footage.
    if (start > end || !std::isfinite(flo) || !std::isfinite(start) || !std::isfinite(end) || !std::isfinite(ehi) ||
        footage_lo >= end || start >= footage_hi) {
      plan.no_footage += 1;
      continue;
    }
    // Example: a maneuver at 100 with 10 before and 5 after gives 90..105; footage 95..200 clamps
    // it to 95..105.
    start = std::clamp(start, footage_lo, footage_hi);
    end = std::clamp(end, footage_lo, footage_hi);
    // The footage bounds alone can span gaps between recordings, so the clamped window must also
    // overlap at least one actual span.
    const bool covered = std::any_of(info.footage_spans.begin(), info.footage_spans.end(),
                                     [&](const TimeRange& span) { return span_overlaps(span, start, end); });
    if (start >= end || !covered) {
      plan.no_footage += 1;
      continue;
    }
    // kind_wanted lets only Tack or Gybe through, so the word and the stored kind are always one
    // of those two.
    const char* word = maneuver.kind == ManeuverKind::Gybe ? "Gybe" : "Tack";
    plan.clips.push_back({stem + " " + base::format_file_stamp_in_zone(t, state.zone) + " " + word + ".mp4", t, start,
                          end, maneuver.kind == ManeuverKind::Gybe ? ManeuverKind::Gybe : ManeuverKind::Tack});
  }
  return plan;
}

void maneuver_clip_plans(ExportDialogState& state) {
  ClipPlanKey key;
  if (state.clip_source) {
    key.selection = state.clip_source->selection;
    key.visible_range = state.clip_source->visible_range;
  }
  key.clip_before = state.clip_before;
  key.clip_after = state.clip_after;
  key.kinds = state.maneuver_kinds;
  // Unchanged inputs leave the three stored plans as they are.
  if (state.plan_key && same_key(*state.plan_key, key)) return;
  for (const ClipRangeSource source :
       {ClipRangeSource::Selection, ClipRangeSource::VisibleRange, ClipRangeSource::WholeDocument}) {
    state.clip_plans[static_cast<std::size_t>(source)] = plan_maneuver_clips(state, source);
  }
  state.plan_key = key;
}

}  // namespace present
