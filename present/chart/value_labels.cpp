#include "present/chart/value_labels.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numeric>

namespace present {
namespace {

// A key whose integer order is the total order of floats: -NaN, -inf ... -0, +0 ... +inf, NaN.
std::int32_t total_order_key(float v) {
  const auto bits = std::bit_cast<std::int32_t>(v);
  return bits < 0 ? static_cast<std::int32_t>(bits ^ 0x7fffffff) : bits;
}

// A NaN clamps like the infinity it sorts next to: NaN as +inf, a negative NaN (which sorts
// first) as -inf.
float finite_wish(float target, float lo, float hi) {
  const float t = std::isnan(target) ? std::copysign(std::numeric_limits<float>::infinity(), target) : target;
  // min after max rather than std::clamp: an empty interval lets the upper bound win.
  return std::min(std::max(t, lo), hi);
}

}  // namespace

std::vector<float> layout_value_labels(float lo, float hi, const std::vector<float>& targets, float gap) {
  const std::size_t n = targets.size();
  if (n == 0) return {};
  if (!std::isfinite(lo) || !std::isfinite(hi) || !std::isfinite(gap)) {
    return std::vector<float>(n, std::isfinite(lo) ? lo : 0.0f);
  }

  std::vector<std::size_t> order(n);
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    return total_order_key(targets[a]) < total_order_key(targets[b]);
  });

  std::vector<float> out(n);
  const float slots = static_cast<float>(n + 1);
  if (gap * slots >= hi - lo) {
    const float step = (hi - lo) / slots;
    for (std::size_t j = 0; j < n; ++j) out[order[j]] = lo + step * static_cast<float>(j + 1);
    return out;
  }

  std::vector<float> wish(n);
  for (std::size_t k = 0; k < n; ++k) wish[k] = finite_wish(targets[order[k]], lo + gap, hi - gap);
  std::vector<float> pos = wish;
  for (std::size_t k = 1; k < n; ++k) pos[k] = std::max(pos[k], pos[k - 1] + gap);
  for (std::size_t k = n - 1; k >= 1; --k) pos[k - 1] = std::min(pos[k - 1], pos[k] - gap);

  float wish_sum = 0.0f;
  float pos_sum = 0.0f;
  for (std::size_t k = 0; k < n; ++k) {
    wish_sum += wish[k];
    pos_sum += pos[k];
  }
  const float count = static_cast<float>(n);
  float shift = wish_sum / count - pos_sum / count;
  shift = std::max(shift, lo + gap - pos[0]);
  shift = std::min(shift, hi - gap - pos[n - 1]);
  for (std::size_t k = 0; k < n; ++k) out[order[k]] = pos[k] + shift;
  return out;
}

CommentEditorOptions measure_wrapped_rows(const WrappedRowCounter& counter, std::string_view text,
                                          float available_width, bool hide_message) {
  CommentEditorOptions options;
  options.comment_width = std::max(available_width - 172.0f, 60.0f);
  options.hide_message = hide_message;
  options.lines = text.empty() ? 1 : std::clamp(counter.wrapped_rows(text, options.comment_width), 1, 4);
  return options;
}

}  // namespace present
