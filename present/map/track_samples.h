#pragma once
// The wind samples of a coloured track's points, read when they are asked for rather than
// gathered for every point: a day of 10 Hz tracks holds millions of points, while a frame needs
// the samples of the few thousand its thinned ribbons keep and of the two around the playhead.
// A sample is what `gather_wind_shift_samples_into` gives the point: each requested series'
// value at the point's time, NaN where it has none. The series are held with the columns they
// read, so that they stay valid however the model changes afterwards.

#include <cstddef>
#include <span>
#include <vector>

#include "present/analysis/analysis_model.h"
#include "present/map/map_data.h"
#include "present/map/wind_colouring.h"

namespace present {

class TrackSamples {
 public:
  // Series of the track's rows between its first and last point's times, as
  // gather_wind_shift_samples_into reads them through `window`.
  template <class HeldWindow>
  static TrackSamples gather(HeldWindow&& window, std::span<const TrackPoint> points, const WindSampleRequest& request);

  // The sample at a point's time.
  WindSample at(double time) const;

  // Samples at ascending times: each series resumes its search where the last one stopped.
  class Cursor {
   public:
    explicit Cursor(const TrackSamples& samples);
    WindSample at(double time);

   private:
    const TrackSamples* samples_;
    std::vector<std::size_t> rows_;
    std::vector<std::size_t> same_rows_as_;  // an earlier series searching the same rows, else itself
  };

 private:
  struct Series {
    HeldMetricWindow held;
    double WindSample::*field = nullptr;
    bool absolute = false;
  };
  void add(std::optional<HeldMetricWindow> held, double WindSample::*field, bool absolute);
  static void put(const Series& s, std::size_t row, double time, WindSample& out);

  std::vector<Series> series_;
};

template <class HeldWindow>
TrackSamples TrackSamples::gather(HeldWindow&& window, std::span<const TrackPoint> points,
                                  const WindSampleRequest& request) {
  TrackSamples samples;
  if (points.empty()) return samples;
  const double t0 = points.front().time, t1 = points.back().time;
  auto fill = [&](const std::optional<Metric>& metric, double WindSample::*field, bool absolute) {
    if (metric) samples.add(window(*metric, t0, t1), field, absolute);
  };
  if (request.with_twd) fill(Metric::for_channel("TWD"), &WindSample::twd, false);
  if (request.with_twa) fill(Metric::for_channel("TWA"), &WindSample::twa, false);
  fill(request.width_metric, &WindSample::width_value, request.absolute_width);
  fill(request.second_metric, &WindSample::metric_value, false);
  return samples;
}

}  // namespace present
