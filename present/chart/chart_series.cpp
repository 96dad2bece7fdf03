/*
 * Builds a chart's strips for one playhead time. Each metric gets a strip, and each requested boat
 * a line in it. A line holds the samples inside the window as offsets from the playhead, smoothed
 * in damped mode, along with the value at the playhead and the mean of the drawn points. One
 * RangeAccumulator per strip spans every boat's points and playhead value, so all of a strip's
 * lines share one vertical scale. A boat that is missing or lacks the metric's column still gets a
 * line with its key and colour.
 */
#include "present/chart/chart_series.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <variant>

#include "present/chart/metric_source.h"

namespace present {
namespace {

using datasource::ColumnSlice;

constexpr float kFlatRange = 1.1920929e-7f;  // below this spread a strip gets ±0.5 around its values

// The first row whose time is at least `lo`, and one past the last whose time is at most `hi`
// (times ascending); an empty run when none, and for NaN bounds.
std::pair<std::size_t, std::size_t> window_rows(const ColumnSlice& times, double lo, double hi) {
  // A binary search for the first index where `before` is false, which is correct only because
  // `before` holds on a prefix of ascending times.
  auto first_not = [&](auto&& before) {
    std::size_t a = 0, b = times.size();
    while (a < b) {
      const std::size_t mid = a + (b - a) / 2;
      if (before(times[mid])) {
        a = mid + 1;
      } else {
        b = mid;
      }
    }
    return a;
  };
  // With times 0, 1, 2, 3, lo = 0.5 and hi = 2, first is 1 and end is 3, giving rows 1 and 2. A
  // NaN lo makes every test true, so first = size. A NaN hi makes end 0, and the max below then
  // yields an empty run.
  const std::size_t first = first_not([&](double v) { return !(v >= lo); });
  const std::size_t end = first_not([&](double v) { return v <= hi; });
  // Also covers lo > hi, where end can fall before first.
  return {first, std::max(first, end)};
}

struct RangeAccumulator {
  float min = std::numeric_limits<float>::infinity();
  float max = -std::numeric_limits<float>::infinity();

  void widen(float v) {
    min = std::min(min, v);
    max = std::max(max, v);
  }
  std::pair<float, float> range() const {
    // Nothing finite was widened, for example when no boat has the column, so the strip falls back
    // to 0 to 1.
    if (!std::isfinite(min) || !std::isfinite(max)) return {0.0f, 1.0f};
    // A flat strip, for example one where every value is 5, is shown from 4.5 to 5.5.
    if (max - min < kFlatRange) return {min - 0.5f, max + 0.5f};
    return {min, max};
  }
};

std::optional<float> mean_of(const std::vector<ChartPoint>& points) {
  if (points.empty()) return std::nullopt;
  double sum = 0;
  // Summed in double to limit float rounding over long windows.
  for (const ChartPoint& p : points) sum += static_cast<double>(p.second);
  return static_cast<float>(sum / static_cast<double>(points.size()));
}

ChartPoint point_at(double time, double t, double value) {
  // The x value is time minus playhead, so samples before the playhead are negative.
  return {static_cast<float>(time - t), static_cast<float>(value)};
}

// The line of one boat that has the metric's column in memory.
void fill_line(ChartLine& line, const AnalysisModel& model, const AnalysisBoat& boat, const MetricColumn& source,
               double t, double lo, double hi, const ValueSampling& sampling, RangeAccumulator& range) {
  const ColumnSlice times = boat.time_index();
  const ColumnSlice values = source.column->slice();
  const AngleKind kind = angle_kind_of_channel(source.channel);
  const auto [first, end] = window_rows(times, lo, hi);
  const std::shared_ptr<const RunningSums> sums = damping_sums(model, boat, source, sampling);
  // Clamped so that a value column shorter than the time index is never read past its end.
  const std::size_t last = std::min(end, values.size());

  std::vector<ChartPoint> raw;
  raw.reserve(last > first ? last - first : 0);
  for (std::size_t r = first; r < last; ++r) {
    const double v = values[r];
    if (std::isnan(v)) continue;
    raw.push_back(point_at(times[r], t, v));
    // Raw values widen the range in both modes, so the raw points drawn under a damped line also
    // fit.
    range.widen(raw.back().second);
  }

  const auto* damped = std::get_if<ValueSampling::Damped>(&sampling.mode);
  if (damped) {
    std::vector<ChartPoint> smooth;
    smooth.reserve(raw.size());
    const std::vector<std::optional<double>> series =
        damped_series(times, values, first, last, damped->secs, kind, sums.get());
    // The damped series is indexed from `first`; the size check stops at its end if it is shorter
    // than the run.
    for (std::size_t r = first; r < last && r - first < series.size(); ++r) {
      const std::optional<double>& d = series[r - first];
      // Rows that are NaN in the raw data, or that have no damped value, are left out of the
      // smoothed line.
      if (std::isnan(values[r]) || !d) continue;
      smooth.push_back(point_at(times[r], t, *d));
      range.widen(smooth.back().second);
    }
    line.points = std::move(smooth);
    line.raw_points = std::move(raw);
  } else {
    line.points = std::move(raw);
  }

  line.value = sample_value(sampling, times, values, t, kind, sums.get());
  // The playhead value also widens the range when it is finite, so its marker stays on the strip.
  if (line.value && std::isfinite(*line.value)) range.widen(static_cast<float>(*line.value));
  // In damped mode this is the mean of the smoothed values, not the raw ones.
  line.mean = mean_of(line.points);
}

}  // namespace

std::vector<ChartSeries> build_chart_series(const AnalysisModel& model, const std::vector<std::string>& boat_keys,
                                            const std::vector<Metric>& metrics, double t, double before, double after,
                                            const ValueSampling& sampling, const BoatPalette& palette) {
  // A negative or NaN side counts as 0.
  auto side = [](double secs) { return secs > 0 ? secs : 0.0; };
  const double lo = t - side(before);
  const double hi = t + side(after);

  std::vector<FoundBoat> boats;
  boats.reserve(boat_keys.size());
  // Each boat is looked up once, ahead of the metric loop.
  for (const std::string& key : boat_keys) boats.push_back(find_boat_by_key(model, key));

  std::vector<ChartSeries> out;
  out.reserve(metrics.size());
  for (const Metric& metric : metrics) {
    ChartSeries series{metric.label, metric.unit, {}, metric_format_name(metric), {}, metric.decimals};
    series.lines.reserve(boat_keys.size());
    RangeAccumulator range;
    for (std::size_t i = 0; i < boat_keys.size(); ++i) {
      const AnalysisBoat* boat = boats[i].boat;
      ChartLine line;
      line.key = boat_keys[i];
      // The colour is chosen even when the boat is not found, so missing boats keep their slot
      // colour.
      line.colour = request_colour(boat, i, palette);
      if (boat) {
        line.length = boat->boat_length;
        const std::optional<MetricColumn> source = metric_column(*boat, metric);
        // Without a column the line keeps no points, no value and no mean, and it leaves the range
        // as it is.
        if (source && source->column) fill_line(line, model, *boat, *source, t, lo, hi, sampling, range);
      }
      series.lines.push_back(std::move(line));
    }
    series.range = range.range();
    out.push_back(std::move(series));
  }
  return out;
}

}  // namespace present
