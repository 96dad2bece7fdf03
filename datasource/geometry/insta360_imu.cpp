/*
 * Finds the accelerometer record in an Insta360 trailer and turns it into gravity samples.
 * read_insta360_orientation reads the file's tail to learn where the trailer starts and the model
 * name. find_imu_footer then scans backwards through the trailer in windows for a footer whose
 * size and first records pass is_plausible_imu_record. The first and last records give the time
 * span and record rate, and from these a stride is chosen. GravityAverager then sums each stride
 * of records into one gravity sample, while the records are read in chunks and decoded by
 * parse_insta360_imu_record.
 */
#include "datasource/geometry/insta360_imu.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include <fmt/format.h>

#include "datasource/media/regular_file.h"
#include "datasource/sphere/insta360_trailer.h"

namespace datasource {

namespace {

// Bounds the bytes held per read. A trailer longer than this is searched in several windows,
// moving from the file end toward trailer_start.
constexpr std::uint64_t kSearchWindow = 4'194'304;
constexpr std::size_t kFooterSize = 6;
// A footer lying across a window boundary is still seen by the next window.
constexpr std::uint64_t kWindowOverlap = 5;
constexpr std::uint16_t kImuRecordId = 768;
// Bytes read per candidate for the plausibility check: 64 compact or 22 wide records, of which at
// most 16 are examined.
constexpr std::uint64_t kProbeBytes = 1'280;
// Candidates with any examined timestamp at or above 2^42 are rejected.
constexpr std::uint64_t kTimestampLimit = std::uint64_t{1} << 42;
// Gravity samples a second the averaging aims for. Records at higher rates are grouped.
constexpr double kTargetRate = 50;
// Records read per chunk while averaging.
constexpr std::size_t kChunkBytes = 1 << 20;

// Callers have checked that the bytes are there.
std::uint64_t le(ByteView bytes, std::size_t offset, std::size_t width) { return *read_le(bytes, offset, width); }

struct Footer {
  std::uint64_t data_start = 0;
  std::uint64_t data_size = 0;
  InstaImuForm form;
};

base::Error read_error(const std::filesystem::path& path, const std::string& text) {
  return base::make_error(fmt::format("{}: {}", path.string(), text));
}

// Reads up to `count` bytes at `offset`; fewer only where the file ends.
base::Result<Bytes> read_bytes(const RegularFile& file, const std::filesystem::path& path, std::uint64_t offset,
                               std::size_t count) {
  // The buffer is shrunk to what was actually read, so a short read shows up as a smaller size.
  Bytes bytes(count);
  auto n = file.read_at(offset, bytes.data(), bytes.size());
  if (!n) return read_error(path, n.error());
  bytes.resize(*n);
  return bytes;
}

// The first plausible IMU record whose footer lies in [trailer_start, file end), searching
// from the end of the file.
base::Result<std::optional<Footer>> find_imu_footer(const RegularFile& file, const std::filesystem::path& path,
                                                    std::uint64_t trailer_start) {
  // With a file of 10,000,000 bytes and trailer_start 1,000,000, the first window is [5,805,696,
  // 10,000,000) and the next one ends at 5,805,701.
  std::uint64_t window_end = file.size();
  for (;;) {
    const std::uint64_t window_start =
        window_end - trailer_start > kSearchWindow ? window_end - kSearchWindow : trailer_start;
    auto window = read_bytes(file, path, window_start, static_cast<std::size_t>(window_end - window_start));
    if (!window) return std::move(window).take_error();
    const ByteView bytes(*window);
    // Positions run from the last place a whole footer fits down to 0, so within a window the
    // footer nearest the end is tried first. A window shorter than a footer gives no positions.
    for (std::size_t pos = bytes.size() >= kFooterSize ? bytes.size() - kFooterSize + 1 : 0; pos-- > 0;) {
      if (le(bytes, pos, 2) != kImuRecordId) continue;
      const std::uint64_t size = le(bytes, pos + 2, 4);
      const std::uint64_t footer = window_start + pos;
      // The data must fit between trailer_start and the footer. footer - trailer_start cannot
      // wrap, because footer >= window_start >= trailer_start.
      if (size == 0 || size > footer - trailer_start) continue;
      // Compact is tried before wide, so a size that divides by both and reads as plausible in the
      // compact form is taken as compact.
      for (const InstaImuForm& form : {kInstaImuCompact, kInstaImuWide}) {
        if (size % form.size != 0 || size < 16 * form.size) continue;
        const std::uint64_t data_start = footer - size;
        const std::size_t probe_size = static_cast<std::size_t>(std::min(size, kProbeBytes));
        // Most candidates' probes lie in the window already read; others are read on their own.
        Bytes read_probe;
        ByteView probe;
        // The subtraction is evaluated only once data_start >= window_start holds, so it cannot
        // wrap.
        if (data_start >= window_start && data_start - window_start + probe_size <= bytes.size()) {
          probe = bytes.subspan(static_cast<std::size_t>(data_start - window_start), probe_size);
        } else {
          auto read = read_bytes(file, path, data_start, probe_size);
          if (!read) return std::move(read).take_error();
          read_probe = std::move(*read);
          probe = ByteView(read_probe);
        }
        if (is_plausible_imu_record(probe, size, form)) return std::optional<Footer>{{data_start, size, form}};
      }
    }
    // The window that reached trailer_start has been scanned without a match, so there is no
    // record.
    if (window_start == trailer_start) return std::optional<Footer>{};
    window_end = window_start + kWindowOverlap;
  }
}

// Sums groups of `stride` decoded records into gravity samples at the group's mean time.
class GravityAverager {
 public:
  // Timestamps are taken relative to the first record and divided by the form's ticks a second, so
  // sample times are seconds from the first record.
  GravityAverager(std::uint64_t t0, const InstaImuForm& form, std::uint64_t stride)
      : t0_(t0), unit_(form.time_unit), stride_(stride) {}

  void add(const InstaImuRecord& record) {
    // Only the first three values, the accelerometer axes, are summed. The sum goes to from_vector
    // as is, not divided by the count.
    for (int i = 0; i < 3; ++i) sum_[i] += record.values[i];
    time_sum_ += (static_cast<double>(record.timestamp) - static_cast<double>(t0_)) / unit_;
    // A group is emitted as soon as it holds stride records. flush must be called once more at the
    // end to emit the final partial group.
    if (++count_ == stride_) flush();
  }

  void flush() {
    // An empty group emits nothing, so a final flush after an exact multiple of stride adds no
    // sample.
    if (count_ == 0) return;
    if (auto v = GravitySample::from_vector(sum_[0], sum_[1], sum_[2])) {
      // The group's time is the mean of its record times: records at 0, 0.01, 0.02 and 0.03 s with
      // stride 4 give 0.015 s. Sums that from_vector rejects produce no sample.
      samples_.push_back({time_sum_ / static_cast<double>(count_), *v});
    }
    sum_ = {};
    time_sum_ = 0;
    count_ = 0;
  }

  // Meant to be called once, after the final flush.
  std::vector<GravitySample> take() { return std::move(samples_); }

 private:
  std::uint64_t t0_;
  double unit_;
  std::uint64_t stride_;
  std::array<double, 3> sum_{};
  double time_sum_ = 0;
  std::uint64_t count_ = 0;
  std::vector<GravitySample> samples_;
};

}  // namespace

std::optional<InstaImuRecord> parse_insta360_imu_record(ByteView bytes, const InstaImuForm& form) {
  // Only one record's width is read; callers pass a subspan that starts at each record.
  if (bytes.size() < form.size) return std::nullopt;
  InstaImuRecord record;
  record.timestamp = le(bytes, 0, 8);
  for (std::size_t i = 0; i < 6; ++i) {
    // The form is told apart by its record size alone.
    if (form.size == kInstaImuCompact.size) {
      // Compact values are offset binary: a stored 32768 gives 0, 0 gives -32768 and 65535 gives
      // 32767.
      record.values[i] = static_cast<double>(static_cast<std::int64_t>(le(bytes, 8 + 2 * i, 2)) - 32768);
    } else {
      // Wide values are the bit pattern of a little-endian f64. NaN and infinity pass through here
      // and are turned away by is_plausible_imu_record.
      record.values[i] = std::bit_cast<double>(le(bytes, 8 + 8 * i, 8));
    }
  }
  return record;
}

bool is_plausible_imu_record(ByteView probe, std::uint64_t total_size, const InstaImuForm& form) {
  const std::size_t r = form.size;
  if (total_size < 16 * r || total_size % r != 0) return false;
  const std::size_t in_probe = probe.size() / r;
  // With at least 8 whole records in the probe, every parse below has a full record to read, so
  // the results are dereferenced without checks.
  if (in_probe < 8) return false;
  const auto finite = [](const InstaImuRecord& rec) {
    return std::all_of(rec.values.begin(), rec.values.end(), [](double v) { return std::isfinite(v); });
  };
  const auto first = parse_insta360_imu_record(probe, form);
  // The two timestamp tests are the same bound: both reject 2^42 and above.
  if (!finite(*first) || first->timestamp >= kTimestampLimit) return false;
  std::uint64_t previous = first->timestamp;
  for (std::size_t i = 1; i < std::min<std::size_t>(in_probe, 16); ++i) {
    const auto rec = parse_insta360_imu_record(probe.subspan(i * r), form);
    if (rec->timestamp > kTimestampLimit - 1 || !finite(*rec)) return false;
    const double step = (static_cast<double>(rec->timestamp) - static_cast<double>(previous)) / form.time_unit;
    // Each step in seconds must lie in [0.0001, 0.1], and the negated form also rejects NaN. In
    // the compact form, 1000 ticks is 1 ms and passes, while a repeated timestamp (step 0) fails.
    if (!(step >= 0.0001 && step <= 0.1)) return false;
    previous = rec->timestamp;
  }
  return true;
}

base::Result<std::optional<OrientationStreams>> read_insta360_orientation(const std::filesystem::path& path) {
  auto file = RegularFile::open(path);
  if (!file) return std::move(file).take_error();
  const std::uint64_t length = file->size();
  // Reads at most kInstaTrailerTailBytes from the end, or the whole file when it is shorter.
  const std::uint64_t tail_size = std::min<std::uint64_t>(length, kInstaTrailerTailBytes);
  auto tail_bytes = read_bytes(*file, path, length - tail_size, static_cast<std::size_t>(tail_size));
  if (!tail_bytes) return std::move(tail_bytes).take_error();
  const auto tail = parse_insta360_trailer(ByteView(*tail_bytes));
  // A trailer size of 0 or larger than the file gives no start, so the file is treated as having
  // no trailer gravity. The check also keeps length - trailer_size from wrapping.
  if (!tail || tail->trailer_size == 0 || tail->trailer_size > length) return std::optional<OrientationStreams>{};

  auto found = find_imu_footer(*file, path, length - tail->trailer_size);
  if (!found) return std::move(found).take_error();
  if (!*found) return std::optional<OrientationStreams>{};
  const Footer footer = **found;
  const std::size_t r = footer.form.size;
  // n is at least 16, because the footer passed the size check of is_plausible_imu_record, so (n -
  // 1) * r below is a real record.
  const std::uint64_t n = footer.data_size / r;

  auto first_bytes = read_bytes(*file, path, footer.data_start, r);
  if (!first_bytes) return std::move(first_bytes).take_error();
  const auto first = parse_insta360_imu_record(ByteView(*first_bytes), footer.form);
  if (!first) return base::make_error("empty IMU block");
  auto last_bytes = read_bytes(*file, path, footer.data_start + (n - 1) * r, r);
  if (!last_bytes) return std::move(last_bytes).take_error();
  const auto last = parse_insta360_imu_record(ByteView(*last_bytes), footer.form);
  if (!last) return base::make_error("short IMU block");

  const std::uint64_t t0 = first->timestamp;
  // A last timestamp not later than the first gives a duration of 0, hence a rate of 0 and a
  // stride of 1.
  const double duration = static_cast<double>(last->timestamp > t0 ? last->timestamp - t0 : 0) / footer.form.time_unit;
  const double rate = duration > 0 ? static_cast<double>(n) / duration : 0;
  std::uint64_t stride = 1;
  // 1000 records a second gives 1000 / 50 = 20, so every 20 records become one sample. A rate of
  // 70 rounds 1.4 down to 1, meaning no grouping.
  if (rate > kTargetRate) {
    // Bounded only so the conversion is defined: a group larger than the record is simply one
    // incomplete group of every record.
    stride = static_cast<std::uint64_t>(std::clamp(std::round(rate / kTargetRate), 1.0, 0x1p53));
  }

  GravityAverager averager(t0, footer.form, stride);
  // Chunks hold whole records: 1,048,576 / 20 = 52,428 compact or 18,724 wide records.
  const std::uint64_t chunk_records = kChunkBytes / r;
  for (std::uint64_t done = 0; done < n;) {
    const std::uint64_t count = std::min(chunk_records, n - done);
    auto chunk = read_bytes(*file, path, footer.data_start + done * r, static_cast<std::size_t>(count * r));
    if (!chunk) return std::move(chunk).take_error();
    const ByteView bytes(*chunk);
    // A trailing partial record in a short chunk fails to parse and is skipped.
    for (std::size_t offset = 0; offset < bytes.size(); offset += r) {
      if (auto record = parse_insta360_imu_record(bytes.subspan(offset), footer.form)) averager.add(*record);
    }
    // The file shrank under the reader: the records that are gone do not decode.
    if (bytes.size() < count * r) break;
    done += count;
  }
  // Emits the last, possibly partial, group.
  averager.flush();

  OrientationStreams streams;
  streams.gravity = averager.take();
  // Nothing is returned when from_vector rejected every group.
  if (streams.gravity.empty()) return std::optional<OrientationStreams>{};
  std::stable_sort(streams.gravity.begin(), streams.gravity.end(),
                   [](const GravitySample& a, const GravitySample& b) { return a.time < b.time; });
  streams.device_name = tail->model_name;
  // sample_rate is the rate of the raw records, not of the averaged samples; stride tells how many
  // records each sample sums.
  streams.sample_rate = rate;
  streams.stride = stride;
  streams.source = GravitySource::Insta360Trailer;
  streams.from_accelerometer = true;
  return std::optional<OrientationStreams>{std::move(streams)};
}

}  // namespace datasource
