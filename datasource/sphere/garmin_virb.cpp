/*
 * Reads Garmin VIRB camera metadata from the boxes directly inside moov's "udta". Each box is
 * inspected in order: a "uuid" payload may give the model text, "vrin" the lens side with its raw
 * value, and "calp" a list of calibration doubles. A later box of the same kind that also yields a
 * value replaces the earlier one. The model helpers split the model text on '_' and pick fields by
 * position.
 */
#include "datasource/sphere/garmin_virb.h"

#include <bit>

#include "datasource/media/isobmff.h"
#include "datasource/media/text.h"

namespace datasource {

LensSide lens_side_of(std::uint32_t vrin) {
  switch (vrin) {
    // Only 0, 3 and 4 have named sides; any other value maps to Numbered, and the caller keeps the
    // raw number beside it.
    case 0: return LensSide::Stitched;
    case 3: return LensSide::Front;
    case 4: return LensSide::Back;
    default: return LensSide::Numbered;
  }
}

std::vector<double> read_calp_values(ByteView values) {
  std::vector<double> out;
  out.reserve(values.size() / 8);
  // Each value is 8 bytes, little-endian, reinterpreted as a double; a trailing remainder shorter
  // than 8 bytes is ignored.
  for (std::size_t at = 0; at + 8 <= values.size(); at += 8) {
    std::uint64_t raw = 0;
    for (std::size_t i = 0; i < 8; ++i) raw |= std::uint64_t{values[at + i]} << (8 * i);
    out.push_back(std::bit_cast<double>(raw));
  }
  return out;
}

namespace {

// The model text of a "uuid" box: its whole payload (the 16 bytes of the uuid type included).
std::optional<std::string> virb_model_text(ByteView payload) {
  // The text is taken from the whole payload, trimmed of NULs and spaces, and kept only if it
  // starts with kVirbModelPrefix.
  std::string text = trim_nuls_and_space(utf8_lossy(payload));
  if (!text.starts_with(kVirbModelPrefix)) return std::nullopt;
  return text;
}

// The values of a calp payload, when its count is not 0 and the payload holds them all.
std::optional<std::vector<double>> calp_of(ByteView payload) {
  auto count = read_u32(payload, 4);
  // The count is the 32-bit value at offset 4, and values start at offset 8. Dividing the
  // available space instead of multiplying the count keeps the test from overflowing; for example,
  // a 24-byte payload holds at most 2 values.
  if (!count || *count == 0 || (payload.size() - 8) / 8 < *count) return std::nullopt;
  return read_calp_values(payload.subspan(8, std::size_t{*count} * 8));
}

}  // namespace

VirbInfo detect_garmin_virb(ByteView moov) {
  VirbInfo info;
  auto udta = find_box(moov, "udta");
  if (!udta) return info;
  BoxWalker walker(*udta);
  while (auto box = walker.next()) {
    if (box->type == FourCC("uuid")) {
      // A later uuid box that is not model text leaves an earlier model in place.
      if (auto model = virb_model_text(box->payload)) info.model = std::move(model);
    } else if (box->type == FourCC("vrin")) {
      if (box->payload.size() < 4) continue;
      // The size check above makes the read of the last four bytes possible, and those bytes are
      // the value used.
      const std::uint32_t raw = *read_u32(box->payload, box->payload.size() - 4);
      info.vrin = VirbLens{lens_side_of(raw), raw};
    } else if (box->type == FourCC("calp")) {
      if (auto calp = calp_of(box->payload)) info.calp = std::move(*calp);
    }
  }
  return info;
}

std::optional<std::string> virb_model_field(std::string_view model) {
  const auto fields = split_fields(model, '_');
  // Picks the seventh '_'-separated field (index 6).
  if (fields.size() < 7) return std::nullopt;
  return std::string(fields[6]);
}

std::optional<std::pair<std::string, std::string>> virb_model_tail(std::string_view model) {
  const auto fields = split_fields(model, '_');
  if (fields.size() < 2) return std::nullopt;
  // The last two fields: "a_b_c" gives ("b", "c").
  return std::pair{std::string(fields[fields.size() - 2]), std::string(fields.back())};
}

}  // namespace datasource
