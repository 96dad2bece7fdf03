/*
 * Derives the key shared by the two files of a dual-file recording, either from the file name or
 * from Garmin VIRB metadata. Name patterns are tried in a fixed order, Insta360 first and GoPro
 * Fusion second. Keys from names carry from_metadata false, so filter_partner_candidates can
 * compare them before opening a file; the Garmin key carries true and can only be compared after
 * probing.
 */
#include "datasource/sphere/partner_key.h"

#include <algorithm>
#include <vector>

#include <fmt/format.h>

#include "base/utf8.h"
#include "datasource/media/text.h"

namespace datasource {

namespace {

// exact 0 accepts any length; an empty string never counts as digits.
bool all_digits(std::string_view s, std::size_t exact = 0) {
  if (s.empty() || (exact != 0 && s.size() != exact)) return false;
  return std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// "…_YYYYMMDD_HHMMSS_0L_SEQ": whatever comes before the last four fields is ignored.
std::optional<PartnerKey> insta360_key(std::string_view stem) {
  const auto fields = split_fields(stem, '_');
  // e.g. stem "VID_20230715_101530_00_012" gives date 20230715, time 101530, lens 00 and sequence
  // 012, hence key "insta360:20230715_101530_012" with lens index 0.
  if (fields.size() < 4) return std::nullopt;
  const auto date = fields[fields.size() - 4], time = fields[fields.size() - 3], lens = fields[fields.size() - 2],
             sequence = fields.back();
  if (!all_digits(date, 8) || !all_digits(time, 6) || !all_digits(sequence)) return std::nullopt;
  // Only "00" and "01" are accepted; "01" gives lens index 1.
  if (lens != "00" && lens != "01") return std::nullopt;
  return PartnerKey{fmt::format("insta360:{}_{}_{}", date, time, sequence), static_cast<std::uint8_t>(lens == "01"),
                    false, CameraVendor::Insta360};
}

// "GPFRnnnn" (front, lens 0) or "GPBKnnnn" (back, lens 1), any letter case.
std::optional<PartnerKey> gopro_fusion_key(std::string stem) {
  // Only ASCII a–z are upper-cased, so "gpbk0042" and "GPBK0042" give the same key.
  std::transform(stem.begin(), stem.end(), stem.begin(),
                 [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; });
  if (stem.size() < 4) return std::nullopt;
  const std::string_view prefix = std::string_view(stem).substr(0, 4), digits = std::string_view(stem).substr(4);
  // e.g. "GPBK0042" gives key "gopro-fusion:0042" with lens index 1; a bare "GPFR" has empty
  // digits and is rejected.
  if ((prefix != "GPFR" && prefix != "GPBK") || !all_digits(digits)) return std::nullopt;
  return PartnerKey{fmt::format("gopro-fusion:{}", digits), static_cast<std::uint8_t>(prefix == "GPBK"), false,
                    CameraVendor::GoPro};
}

}  // namespace

std::optional<PartnerKey> partner_key_from_file_name(const std::filesystem::path& path) {
  const std::string stem = base::utf8_lossy(path.filename().stem().string());
  // The GoPro pattern is only tried when the Insta360 pattern fails.
  if (auto key = insta360_key(stem)) return key;
  return gopro_fusion_key(stem);
}

std::optional<PartnerKey> garmin_partner_key(const VirbInfo& virb) {
  if (!virb.model || !virb.vrin) return std::nullopt;
  const LensSide side = virb.vrin->side;
  // A stitched or unknown side gives no key; Back is lens 1, Front is lens 0.
  if (side != LensSide::Front && side != LensSide::Back) return std::nullopt;
  const auto field = virb_model_field(*virb.model);
  const auto tail = virb_model_tail(*virb.model);
  if (!field || !tail) return std::nullopt;
  return PartnerKey{fmt::format("garmin:{}:{}_{}", *field, tail->first, tail->second),
                    static_cast<std::uint8_t>(side == LensSide::Back), true, CameraVendor::Garmin};
}

}  // namespace datasource
