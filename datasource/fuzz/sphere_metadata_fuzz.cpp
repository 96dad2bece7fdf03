// Any bytes, read as a movie payload by every 360-degree metadata reader and as the end of a
// file holding an Insta360 trailer: the readers never crash, never read outside their buffer
// and keep the shapes they promise.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "datasource/media/text.h"
#include "datasource/sphere/garmin_virb.h"
#include "datasource/sphere/gopro_eac.h"
#include "datasource/sphere/insta360_trailer.h"
#include "datasource/sphere/partner_key.h"
#include "datasource/sphere/spherical_metadata.h"
#include "datasource/tests/support/box_builder.h"

namespace {

using namespace datasource;
using namespace datasource::testing;

void read_moov_payload(ByteView moov) {
  const auto tracks = collect_track_spherical_info(moov);
  for (const auto& track : collect_video_tracks(tracks)) {
    if (track.handler_type != FourCC("vide")) std::abort();
    if (track.rotation_recognised && track.rotation % 90 != 0) std::abort();
    if (track.v1_xml) (void)read_spherical_v1(*track.v1_xml, kV1ProjectionTypeKey);
  }
  (void)moov_spherical_v1_xml(moov);
  if (auto settings = read_gpmf_pmod(moov)) (void)check_eac_layout(*settings, 0, 4096, 1344, std::nullopt);
  (void)read_geometry_calibrations(moov);
  const VirbInfo virb = detect_garmin_virb(moov);
  if (virb.model && !virb.model->starts_with(kVirbModelPrefix)) std::abort();
  (void)garmin_partner_key(virb);
}

void read_trailer(ByteView tail) {
  const auto trailer = parse_insta360_trailer(tail);
  if (!trailer) return;
  for (const auto& record : trailer->lens_records) {
    if (record.lens_type < 2 || record.lens_type > 4) std::abort();
    if (record.per_lens.size() != record.lens_type) std::abort();
    for (const auto& lens : record.per_lens)
      if (lens.size() != record.values_per_lens) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const ByteView input(data, size);
  read_moov_payload(input);
  read_trailer(input);
  // The bytes inside the boxes the readers look for, so they are reached without first finding a
  // valid header chain.
  const Bytes tail(input.begin(), input.end());
  read_moov_payload(concat(box("udta", tail), box("trak", box("mdia", hdlr("vide", "v"),
                                                              box("minf", box("stbl", box("stsd", Be().u32(0).u32(1), tail)))))));
  read_moov_payload(box("udta", box("GPMF", tail)));
  (void)read_spherical_v1(as_chars(input), kV1SphericalKey);
  (void)virb_model_field(as_chars(input));
  (void)virb_model_tail(as_chars(input));
  return 0;
}
