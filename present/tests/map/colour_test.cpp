// Track colour ramps, legend ranges, widths and the wind-shift arithmetic.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "present/map/colour.h"
#include "present/map/colour_scale.h"
#include "present/map/wind_colouring.h"

namespace present {
namespace {

// Splits a 0xRRGGBB literal into its bytes, so expected colours can be written in the usual order
// while pack_rgb stores them with red lowest.
constexpr PackedColour hex(std::uint32_t rrggbb) {
  return pack_rgb(static_cast<std::uint8_t>(rrggbb >> 16), static_cast<std::uint8_t>(rrggbb >> 8),
                  static_cast<std::uint8_t>(rrggbb));
}

TEST(TrackColour, PackingPutsRedInTheLowestByte) {
  // Red goes to bits 0 to 7, green to 8 to 15 and blue to 16 to 23.
  EXPECT_EQ(pack_rgb(0x12, 0x34, 0x56), 0x563412u);
  EXPECT_EQ(colour_green(hex(0xED7D7D)), 0x7D);
}

TEST(TrackColour, RampsGiveTheirColoursAtTheStops) {
  const struct {
    double value;
    std::uint32_t rgb;
  } wind[] = {{-30, 0x470500}, {-15, 0xA01B1A}, {-5, 0xED7D7D}, {0, 0xDDDDDD},
              {5, 0x6AE044},   {15, 0x46952D},  {30, 0x17310F}, {-40, 0x470500}, {40, 0x17310F}};
  // Values beyond the end stops, -40 and 40, take the end colours, so the ramp clamps rather than
  // extrapolating.
  for (const auto& c : wind) EXPECT_EQ(wind_shift_colour(c.value), hex(c.rgb)) << c.value;
  const struct {
    double value;
    std::uint32_t rgb;
  } target[] = {{80, 0x8B0000}, {90, 0xFF0000}, {95, 0xFFA500}, {97.5, 0xFFFF00},
                {100, 0x008000}, {105, 0x006400}, {115, 0x000000}, {79, 0x8B0000}, {120, 0x000000}};
  // 79 and 120 lie outside the stops 80 to 115 and take the colours of the end stops.
  for (const auto& c : target) EXPECT_EQ(ColourRamp::colour_at(TARGET_PERCENT_RAMP, c.value), hex(c.rgb)) << c.value;
}

TEST(TrackColour, RampBlendsBetweenStops) {
  // Halfway from grey (no hue) to green: the green hue, saturation and lightness halfway.
  const PackedColour expected = hsl_to_rgb(105.3846153846154, 0.7155963302752296 / 2,
                                           (0.8666666666666667 + 0.5725490196078431) / 2);
  EXPECT_EQ(wind_shift_colour(2.5), expected);
  // From 105 % to 115 % the green hue and saturation stay while the lightness falls.
  EXPECT_EQ(ColourRamp::colour_at(TARGET_PERCENT_RAMP, 110), hsl_to_rgb(120, 1, 0.19607843137254902 / 2));
  // Missing values are grey.
  EXPECT_EQ(wind_shift_colour(NAN), MISSING_VALUE_GREY);
  EXPECT_EQ(wind_shift_colour(INFINITY), MISSING_VALUE_GREY);
  EXPECT_EQ(ColourRamp::colour_at(TARGET_PERCENT_RAMP, NAN), MISSING_VALUE_GREY);
  // Hues blend the shorter way round.
  const ColourStop wrap[] = {{0, 350, 1, 0.5}, {1, 10, 1, 0.5}};
  // Halfway between hues 350 and 10 is 0, across the wrap, not 180.
  EXPECT_EQ(ColourRamp::colour_at(wrap, 0.5), hsl_to_rgb(0, 1, 0.5));
  // Two stops at one value blend halfway.
  const ColourStop twin[] = {{0, 0, 1, 0.2}, {1, 0, 1, 0.2}, {1, 0, 1, 0.6}, {2, 0, 1, 0.6}};
  EXPECT_EQ(ColourRamp::colour_at(twin, 1), hsl_to_rgb(0, 1, 0.2));
}

TEST(TrackColour, HslToRgb) {
  const struct {
    double h, s, l;
    std::uint32_t rgb;
  } cases[] = {{0, 1, 0.5, 0xFF0000},     {120, 1, 0.5, 0x00FF00}, {240, 1, 0.5, 0x0000FF},
               {-120, 1, 0.5, 0x0000FF},  {480, 1, 0.5, 0x00FF00}, {NAN, 1, 0.5, 0x808080},
               {60, NAN, 0.25, 0x404040}, {0, 0, 1, 0xFFFFFF},     {30, 1, 1.5, 0xFFFFFF},
               {30, 1, NAN, 0x000000}};
  // Hues outside 0 to 360 wrap, so -120 gives blue and 480 gives green. A NaN hue or a NaN
  // saturation gives grey at the given lightness. Lightness above 1 gives white, and a NaN
  // lightness gives black.
  for (const auto& c : cases) EXPECT_EQ(hsl_to_rgb(c.h, c.s, c.l), hex(c.rgb)) << c.h << ' ' << c.s << ' ' << c.l;
}

TEST(TrackColour, Percentiles) {
  // The even and odd cases of the rule are in the performance tests, which share it.
  const std::vector<double> odd{1, 2, 3, 4, 5}, one{7};
  // Fractions below 0, and NaN, both give the smallest sample.
  EXPECT_EQ(percentile(odd, -1), 1);
  EXPECT_EQ(percentile(odd, NAN), 1);
  EXPECT_EQ(percentile(odd, 0.3), 2);  // 1.5 → index 1
  EXPECT_EQ(percentile(odd, 0.6), 4);  // 3 is whole, n odd → index 3
  // A single sample is the answer for any fraction.
  EXPECT_EQ(percentile(one, 0.5), 7);
}

// Selection gives the sorted rule's value at every fraction, for odd and even counts and repeats.
TEST(TrackColour, SelectedPercentilesEqualSortedOnes) {
  // The cases mix odd and even counts, repeats and wide extremes. The fractions include
  // out-of-range values and NaN, so clamping must agree between the two functions as well.
  const std::vector<std::vector<double>> cases{
      {7}, {3, 1, 2}, {4, 1, 3, 2}, {5, 5, 1, 9, 9, 2, 7, 3, 3, 8}, {-1, 2.5, 2.5, 0, 11, 6, 6, 6, -4, 1e9, -1e9}};
  for (const std::vector<double>& samples : cases) {
    std::vector<double> sorted = samples;
    std::sort(sorted.begin(), sorted.end());
    for (const double p : {-1.0, 0.0, 0.05, 0.1, 0.2, 0.25, 0.3, 0.5, 0.6, 0.75, 0.8, 0.95, 1.0, 2.0, double{NAN}}) {
      // Each fraction starts from a fresh unsorted copy, so nothing one call does to its argument
      // carries into the next.
      std::vector<double> any = samples;
      EXPECT_EQ(percentile_selected(any, p), percentile(sorted, p)) << p << " of " << samples.size();
    }
  }
}

TEST(TrackColour, NiceColourRangeRoundsOutward) {
  const std::vector<double> given{19, 12, 10, 15, 11, 18, 13, 17, 14, 16};
  std::vector<double> samples = given;
  const auto range = colour_range_tight(samples);
  ASSERT_TRUE(range);
  EXPECT_EQ(range->lo, 10);
  EXPECT_EQ(range->hi, 19);
  // missing_width is the width a sample with no value gets: 3 for a tight range here and 4 for a
  // wide one below.
  EXPECT_EQ(range->missing_width, 3.0f);
  // Reordered, none lost.
  EXPECT_TRUE(std::is_permutation(samples.begin(), samples.end(), given.begin(), given.end()));

  std::vector<double> single{7.25};
  const auto one = colour_range_wide(single);
  ASSERT_TRUE(one);
  EXPECT_EQ(one->lo, 7.25);
  EXPECT_EQ(one->hi, 7.25);
  EXPECT_EQ(one->missing_width, 4.0f);
  // With lo equal to hi, a value at that point gets 8.5, the midpoint of the 2 to 15 width span.
  EXPECT_EQ(track_width_for(*one, 7.25), 8.5f);

  std::vector<double> none;
  EXPECT_FALSE(colour_range_tight(none));
  std::vector<double> only_nan{NAN, NAN};
  EXPECT_FALSE(colour_range_tight(only_nan));
  // NaN samples go last and stay out of the range.
  std::vector<double> with_nan{NAN, 19, 12, 10, 15, 11, NAN, 18, 13, 17, 14, 16};
  const auto r = colour_range_tight(with_nan);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->lo, 10);
  EXPECT_EQ(r->hi, 19);
  EXPECT_TRUE(std::isnan(with_nan.back()));
  // Small steps land on exact decimals.
  std::vector<double> small{0.1234, 0.2, 0.3, 0.4567};
  const auto s = nice_colour_range(small, 0, 1, 1);
  ASSERT_TRUE(s);
  EXPECT_EQ(s->lo, 0.1);  // step 0.05, repeated in the second pass
  EXPECT_EQ(s->hi, 0.5);
}

TEST(TrackColour, TrackWidths) {
  const TrackColourRange range{10, 20, 3.0f};
  // Widths run linearly from 2 at lo to 15 at hi, so 15 lies halfway and gets (2 + 15) / 2 = 8.5.
  // Values outside the range clamp, and NaN takes missing_width.
  EXPECT_EQ(track_width_for(range, 10), 2.0f);
  EXPECT_EQ(track_width_for(range, 20), 15.0f);
  EXPECT_EQ(track_width_for(range, 15), 8.5f);
  EXPECT_EQ(track_width_for(range, -100), 2.0f);
  EXPECT_EQ(track_width_for(range, 100), 15.0f);
  EXPECT_EQ(track_width_for(range, NAN), 3.0f);
  // With no range the default is returned whatever the value.
  EXPECT_EQ(track_width_or_default(std::nullopt, 15, 4.5f), 4.5f);
  EXPECT_EQ(track_width_or_default(range, 15, 4.5f), 8.5f);
}

TEST(WindShift, StyleTurnsShiftsByTack) {
  const struct {
    double twd, twa, reference;
    bool split;
    double shift;
  } cases[] = {
      {355, -40, 5, false, -10}, {355, -40, 5, true, 10},  {355, 40, 5, true, -10},  {355, 120, 5, true, 10},
      {355, -120, 5, true, -10}, {15, 0, 5, true, 10},     {5, 90, 5, true, 0},      {185, 0, 5, false, -180},
      {4.6, 0, 0, false, 5},     {-355, 0, 0, false, 5},   {720, 0, 15, false, -15},
  };
  // The shift is TWD minus the reference, wrapped so that 180 becomes -180: 355 - 5 = 350 gives
  // -10, and 720 - 15 = 705 gives -15. 4.6 is expected to colour like 5. With split on, the rows
  // flip the sign for TWA -40 and 120 and keep it for 40 and -120.
  for (const auto& c : cases) {
    const TrackStyle style = wind_shift_style(c.twd, c.twa, NAN, c.reference, c.split, std::nullopt);
    EXPECT_EQ(style.colour, wind_shift_colour(c.shift)) << c.twd << ' ' << c.twa;
    // Without a width range every style has width 4.
    EXPECT_EQ(style.width, 4.0f);
  }
  EXPECT_EQ(wind_shift_style(NAN, 0, 0, 5, false, std::nullopt).colour, MISSING_VALUE_GREY);
  EXPECT_EQ(wind_shift_style(5, 0, 0, NAN, false, std::nullopt).colour, MISSING_VALUE_GREY);
  EXPECT_EQ(wind_shift_style(15, NAN, 0, 5, true, std::nullopt).colour, MISSING_VALUE_GREY);
  // With a range, the third argument sets the width. 12 is the middle of 10 to 14, so the width is
  // 8.5, and NaN takes missing_width 3.
  EXPECT_EQ(wind_shift_style(15, 0, 12, 5, false, TrackColourRange{10, 14, 3}).width, 8.5f);
  EXPECT_EQ(wind_shift_style(15, 0, NAN, 5, false, TrackColourRange{10, 14, 3}).width, 3.0f);
}

TEST(WindShift, LegendScale) {
  const std::vector<double> calm{10.1, 9.9, 10.2, 10};
  // Small shifts, no samples and a NaN reference all give the minimum scale of 1.
  EXPECT_EQ(wind_shift_scale(calm, 10), 1);
  EXPECT_EQ(wind_shift_scale({}, 10), 1);
  EXPECT_EQ(wind_shift_scale(calm, NAN), 1);
  std::vector<double> shifts;
  for (int i = 0; i < 20; ++i) shifts.push_back(350 + i);  // shifts -10 … 9 about 0
  shifts.push_back(NAN);
  // 21 samples: the 95th percentile is index 19 of the sorted absolute shifts 0,0,1,1,…,9,9,10.
  EXPECT_EQ(wind_shift_scale(shifts, 0), 9);
  // The scale is rounded up to a whole degree, so 47.3 becomes 48.
  const std::vector<double> wide{0, 0, 0, 47.3};
  EXPECT_EQ(wind_shift_scale(wide, 0), 48);
}

struct TestLeg {
  double start;
  double end;
  int kind;
};

TEST(WindShift, TacticalRange) {
  // Legs are start, end and kind. Leg 4 ends where leg 2 starts, and leg 3 runs past the race end.
  const std::vector<TestLeg> legs{{900, 2000, 1}, {1500, 2600, 2}, {2600, 3000, 3}, {1400, 1500, 4}};
  const RaceWindow race{1000, 2800};
  using Range = TacticalRange<int>;
  auto at = [&](double t, std::optional<RaceWindow> r) { return tactical_range_at<TestLeg>(t, legs, r); };
  // At the gun: the pre-start window.
  auto gun = at(1000, race);
  ASSERT_TRUE(gun);
  EXPECT_EQ(gun->type, Range::Type::PreStart);
  // The pre-start window runs from 180 before the gun to 60 after it: 1000 - 180 = 820 and 1000 +
  // 60 = 1060. 820 itself still counts.
  EXPECT_EQ(gun->start, 820);
  EXPECT_EQ(gun->end, 1060);
  EXPECT_EQ(at(820, race)->type, Range::Type::PreStart);
  // One second after the gun: the leg holding it, from the gun on.
  auto after = at(1001, race);
  ASSERT_TRUE(after);
  EXPECT_EQ(after->type, Range::Type::Leg);
  EXPECT_EQ(after->kind, 1);
  // The leg that holds 1001 started at 900 and is clipped to the gun at 1000.
  EXPECT_EQ(after->start, 1000);
  EXPECT_EQ(after->end, 2000);
  // The longest leg holding t wins; equal lengths go to the later one.
  EXPECT_EQ(at(1500, race)->kind, 2);
  // At 2700 only leg 3 holds t, and its end 3000 is cut to the race end 2800.
  EXPECT_EQ(at(2700, race)->end, 2800);  // clipped to the race end
  const std::vector<TestLeg> late{{3000, 3100, 1}};
  EXPECT_FALSE(tactical_range_at<TestLeg>(3050, late, race));  // nothing of the leg lies in the race
  EXPECT_FALSE(at(500, race));
  // Without a race window nothing is clipped, so the leg keeps its own start 900.
  EXPECT_EQ(at(950, std::nullopt)->start, 900);
  const std::vector<TestLeg> same{{100, 200, 1}, {100, 200, 2}};
  EXPECT_EQ(tactical_range_at<TestLeg>(150, same, std::nullopt)->kind, 2);
  const std::vector<TestLeg> empty_leg{{100, 100, 1}};
  // A zero-length leg holds no time, not even its own start.
  EXPECT_FALSE(tactical_range_at<TestLeg>(100, empty_leg, std::nullopt));
}

TEST(WindShift, ChannelChecksAndMessages) {
  const std::vector<std::string> full{"BoatSpeed", "TWA", "twd"};
  // Channel names match regardless of case, so "twd" counts. With the flag set, TWD alone is not
  // enough. With it clear, TWD alone passes.
  EXPECT_TRUE(boat_has_wind_channels(full, true));
  EXPECT_FALSE(boat_has_wind_channels({"TWD"}, true));
  EXPECT_TRUE(boat_has_wind_channels({"TWD"}, false));
  // TWS is preferred when present, and a lower-case "boatspeed" still yields the metric spelled
  // "BoatSpeed". A boat with none of these gets no metric.
  EXPECT_EQ(wind_width_metric({"SOG", "BoatSpeed", "TWS"})->channels, std::vector<std::string>{"TWS"});
  EXPECT_EQ(wind_width_metric({"SOG", "boatspeed"})->channels, std::vector<std::string>{"BoatSpeed"});
  EXPECT_FALSE(wind_width_metric({"TWD"}));
  const std::vector<std::string> no_twd{"TWS"}, no_width{"TWD", "AWS"};
  // Reasons are checked in this order: no boat selected, no channel list, no TWD, no width
  // channel. A boat that has everything gets no reason.
  EXPECT_EQ(*wind_colouring_unavailable_reason(false, &full),
            "No boat is selected, so there is no wind to colour a track by.");
  EXPECT_EQ(*wind_colouring_unavailable_reason(true, nullptr), "The primary boat has no channels in this document.");
  EXPECT_EQ(*wind_colouring_unavailable_reason(true, &no_twd),
            "The primary boat has no TWD channel, so there is no wind direction to colour the track by.");
  EXPECT_EQ(*wind_colouring_unavailable_reason(true, &no_width),
            "The primary boat has none of TWS, BoatSpeed, SOG, so there is nothing to set the track width from.");
  EXPECT_FALSE(wind_colouring_unavailable_reason(true, &full));
}

TEST(WindShift, AlignToTimes) {
  const std::vector<double> base{10, 11, 12, 13, 14};
  // 10.0004, 0.4 ms off, still lines up with 10, while 14.0006, 0.6 ms off, does not. 11.2 is too
  // far from 11, and nothing lies near 13.
  const std::vector<double> times{9.0, 10.0004, 11.2, 12.0, 12.0003, 14.0006};
  const std::vector<float> values{1, 2, 3, 4, 5, 6};
  const datasource::ColumnSlice t(datasource::ColumnType::Float64, times.data(), times.size());
  const datasource::ColumnSlice v(datasource::ColumnType::Float32, values.data(), values.size());
  const auto out = align_to_times(base, t, v);
  ASSERT_EQ(out.size(), 5u);
  EXPECT_EQ(out[0], 2);
  EXPECT_TRUE(std::isnan(out[1]));
  EXPECT_EQ(out[2], 4);  // the first sample within the tolerance
  EXPECT_TRUE(std::isnan(out[3]));
  EXPECT_TRUE(std::isnan(out[4]));  // 0.6 ms late
}

TEST(WindShift, InterpolateWindRecord) {
  const std::vector<double> times{0, 10, 10, 20};
  const std::vector<WindSample> samples{
      {350, 170, 1, NAN}, {20, -170, 3, 4}, {90, 0, 0, 0}, {NAN, NAN, NAN, 8}};
  auto at = [&](double t) { return interpolate_wind_record(times, samples, t); };
  // TWD 350 and 20 blend across 0: 350 + 30 / 2 = 365, wrapped to 5. The width values 1 and 3
  // average to 2.
  const WindSample mid = at(5);
  EXPECT_NEAR(mid.twd, 5, 1e-12);
  EXPECT_NEAR(mid.twa, 0, 1e-12);  // TWA is not wrapped
  EXPECT_EQ(mid.width_value, 2);
  EXPECT_EQ(mid.metric_value, 4);  // only one side finite
  // Before the first time the first sample is returned, and at or after the last time the last
  // sample is returned.
  EXPECT_EQ(at(-1).twd, 350);
  EXPECT_EQ(at(20).metric_value, 8);
  EXPECT_EQ(at(25).metric_value, 8);
  EXPECT_EQ(at(15).twd, 90);  // the later of two samples at 10 starts the span; only it is finite
  EXPECT_EQ(at(15).metric_value, 4);
  const WindSample none = interpolate_wind_record({}, {}, 5);
  EXPECT_TRUE(std::isnan(none.twd) && std::isnan(none.twa) && std::isnan(none.width_value) &&
              std::isnan(none.metric_value));
  EXPECT_TRUE(std::isnan(at(NAN).twd));
  const std::vector<double> two{0, 10};
  const std::vector<WindSample> wrap{{10, 0, 0, 0}, {340, 0, 0, 0}};
  // 10 and 340 blend the shorter way across 0, so halfway is 355.
  EXPECT_NEAR(interpolate_wind_record(two, wrap, 5).twd, 355, 1e-12);
}

TEST(WindShift, GatherSamplesAlignsEveryRequestedSeries) {
  std::vector<TrackPoint> points{{std::nullopt, 100, 43, 5}, {std::nullopt, 101, 43, 5}, {std::nullopt, 102, 43, 5}};
  const std::vector<double> times{100, 101, 102};
  const std::vector<double> twd{10, 20, 30}, tws{-5, 6, -7}, bsp{1, 2, 3};
  std::vector<std::string> asked;
  // Serves only TWD, TWS and BoatSpeed. It records each channel asked for and checks that the span
  // runs from the first point's time to the last.
  auto window = [&](const Metric& m, double t0, double t1)
      -> std::optional<std::pair<datasource::ColumnSlice, datasource::ColumnSlice>> {
    EXPECT_EQ(t0, 100);
    EXPECT_EQ(t1, 102);
    asked.push_back(m.channels.front());
    const std::vector<double>* v = m.channels.front() == "TWD"   ? &twd
                                   : m.channels.front() == "TWS" ? &tws
                                   : m.channels.front() == "BoatSpeed" ? &bsp
                                                                       : nullptr;
    if (!v) return std::nullopt;
    return std::pair{datasource::ColumnSlice(datasource::ColumnType::Float64, times.data(), times.size()),
                     datasource::ColumnSlice(datasource::ColumnType::Float64, v->data(), v->size())};
  };
  WindSampleRequest request;
  request.with_twd = true;
  request.with_twa = true;
  request.width_metric = Metric::for_channel("TWS");
  request.second_metric = Metric::for_channel("BoatSpeed");
  // The width series is taken as magnitudes, so -7 becomes 7.
  request.absolute_width = true;
  const auto [base, samples] = gather_wind_shift_samples(window, points, request);
  EXPECT_EQ(base, times);
  ASSERT_EQ(samples.size(), 3u);
  EXPECT_EQ(samples[1].twd, 20);
  EXPECT_TRUE(std::isnan(samples[1].twa));  // TWA does not resolve
  EXPECT_EQ(samples[2].width_value, 7);
  EXPECT_EQ(samples[0].metric_value, 1);
  // Series are requested in the order TWD, TWA, width metric, second metric.
  EXPECT_EQ(asked, (std::vector<std::string>{"TWD", "TWA", "TWS", "BoatSpeed"}));

  asked.clear();
  // An empty request asks for nothing, yet still yields one all-NaN sample per point.
  const auto [nothing_base, nothing] = gather_wind_shift_samples(window, points, WindSampleRequest{});
  EXPECT_TRUE(asked.empty());
  ASSERT_EQ(nothing.size(), 3u);
  EXPECT_TRUE(std::isnan(nothing[0].twd));
  // With no points there are no samples.
  EXPECT_TRUE(gather_wind_shift_samples(window, {}, request).second.empty());
}

}  // namespace
}  // namespace present
