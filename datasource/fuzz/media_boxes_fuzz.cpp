// Any bytes, read as a movie box, as the sample table of a track and as QuickTime metadata: the
// box reader and the probe never crash, never read outside their buffer and keep their results
// inside the limits they promise.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "datasource/media/isobmff.h"
#include "datasource/media/media_info_value.h"
#include "datasource/media/mediaprobe.h"
#include "datasource/tests/support/box_builder.h"
#include "datasource/timestamps/quicktime_times.h"

namespace {

using namespace datasource;
using namespace datasource::testing;

// The bytes as the movie box of a file of their own size.
void probe_all(ByteView moov) {
  const MediaProbe probe = probe_moov(moov, moov.size());
  (void)media_info_value(probe.tracks);
  (void)quicktime_candidates(probe);
  BoxWalker walker(moov);
  while (auto box = walker.next()) {
    if (box->type != FourCC("trak")) continue;
    auto samples = track_samples(box->payload, moov.size());
    auto count = track_sample_count(box->payload, moov.size());
    if (samples.has_value() != count.has_value()) std::abort();
    if (samples && samples->samples.size() != *count) std::abort();
    // Either one size for all, no more than the file can hold, or one size entry of 4 bytes per
    // sample.
    if (samples && samples->samples.size() > std::max<std::size_t>(std::min<std::size_t>(kMaxUniformSamples, moov.size()),
                                                                    moov.size() / 4)) {
      std::abort();
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const ByteView input(data, size);
  // The bytes as a whole movie payload.
  probe_all(input);
  (void)check_quicktime_meta(input);
  (void)descend_box_path(input, {"moov", "trak", "mdia"});

  // The bytes as the sample table of a video track and as the entries of a time-code track, so
  // the table readers are reached without first finding a valid header chain.
  const Bytes tail(input.begin(), input.end());
  const Bytes video = box("trak", tkhd_v0(1, 2, rotation_matrix(90)),
                          box("mdia", mdhd_v0(600, 60), hdlr("vide", "v"), box("minf", box("stbl", tail))));
  const Bytes time_code = box("trak", tkhd_v0(1, 2),
                              box("mdia", mdhd_v0(25, 1), hdlr("tmcd", "t"), box("minf", box("stbl", tail))));
  probe_all(ByteView(concat(mvhd_v0(1, 2, 600, 60), video, time_code)));

  // The bytes as a metadata box, with and without a version and flags in front.
  probe_all(ByteView(box("meta", tail)));
  probe_all(ByteView(box("udta", box("meta", Be().u32(0), tail))));
  return 0;
}
