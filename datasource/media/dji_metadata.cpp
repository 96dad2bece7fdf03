/*
 * Reads camera metadata from a `camd` box's bytes: it finds the first `mdat` payload among the
 * top-level boxes, then walks that payload as protobuf wire fields. Field 1 messages give the
 * schema and model names, and field 2 messages are candidate streams. Stream messages are tried in
 * order until one is a video stream with at least two lenses. Each lens message yields scalars,
 * two- and four-value lists, and an outline built from paired x and y lists. The result is nothing
 * when neither a schema nor an accepted stream was found.
 */
#include "datasource/media/dji_metadata.h"

#include <variant>

#include "datasource/media/proto_wire.h"
#include "datasource/media/text.h"

namespace datasource {

namespace {

// The payload of the first `mdat` among the boxes of `bytes`, cut at the end of the input.
std::optional<ByteView> find_mdat(ByteView bytes) {
  std::size_t pos = 0;
  // Eight bytes remain at every pass, so the 32-bit size and the four-letter type can be read
  // without a check.
  while (bytes.size() - pos >= 8) {
    std::uint64_t size = *read_u32(bytes, pos);
    std::size_t header = 8;
    // A size of 1 means a 64-bit size follows the type, which makes the header 16 bytes.
    if (size == 1) {
      auto large = read_u64(bytes, pos + 8);
      if (!large) return std::nullopt;
      size = *large;
      header = 16;
    }
    // This also stops a size of 0, which would otherwise never advance `pos`.
    if (size < header) return std::nullopt;
    const bool is_mdat = FourCC::at(bytes.data() + pos + 4) == FourCC("mdat");
    const std::size_t left = bytes.size() - pos;
    // The payload is cut to the bytes present. For example, size 100 with 60 bytes left and an
    // 8-byte header gives 52 bytes.
    if (is_mdat) return bytes.subspan(pos + header, static_cast<std::size_t>(std::min<std::uint64_t>(size, left)) - header);
    // A box other than `mdat` that runs past the end ends the search.
    if (size > left) return std::nullopt;
    pos += static_cast<std::size_t>(size);
  }
  return std::nullopt;
}

// This covers the C0 controls, DEL and the C1 controls.
bool is_control(char32_t c) { return c < 0x20 || (c >= 0x7f && c <= 0x9f); }

// Valid UTF-8, trimmed of trailing NULs and surrounding blanks, not empty, no control character.
std::optional<std::string> usable_text(ByteView bytes) {
  auto text = utf8_strict(bytes);
  if (!text) return std::nullopt;
  std::string trimmed = trim_nuls_and_space(*text);
  if (trimmed.empty()) return std::nullopt;
  // ASCII bytes are checked directly. For the C1 range, the byte after a C2 lead byte, 80 to 9F,
  // falls in is_control's upper range.
  for (std::size_t i = 0; i < trimmed.size(); ++i) {
    const auto b = static_cast<unsigned char>(trimmed[i]);
    if (b < 0x80) {
      if (is_control(b)) return std::nullopt;
    } else if (b == 0xc2 && i + 1 < trimmed.size()) {
      // U+0080 to U+009F are C2 80 to C2 9F.
      if (is_control(static_cast<unsigned char>(trimmed[i + 1]))) return std::nullopt;
    }
  }
  return trimmed;
}

const ByteView* bytes_of(const ProtoField& f) { return std::get_if<ByteView>(&f.value); }

std::optional<double> fixed_of(const ProtoField& f) {
  if (auto* v = std::get_if<ProtoFixed64>(&f.value)) return v->value;
  if (auto* v = std::get_if<ProtoFixed32>(&f.value)) return v->value;
  return std::nullopt;
}

// A field's values as a list: one fixed value, or the packed floats of a byte range.
std::vector<double> list_of(const ProtoField& f) {
  // Any other shape gives an empty list, including a byte range whose length is not a multiple of
  // 4.
  if (auto v = fixed_of(f)) return {*v};
  if (auto* b = bytes_of(f); b && b->size() % 4 == 0) return dji_floats_to_f64(*b);
  return {};
}

DjiLensRecord read_lens(ByteView message) {
  DjiLensRecord lens;
  std::vector<double> xs, ys;
  std::size_t pos = 0;
  while (auto f = next_proto_field(message, pos)) {
    const std::uint64_t n = f->number;
    // Fields 1 to 19, 24 and 25 hold single fixed values, and any other encoding of them is
    // skipped. Field 9 goes to `xi`, and the rest of 1 to 19 are stored under their field number.
    if ((n >= 1 && n <= 19) || n == 24 || n == 25) {
      auto v = fixed_of(*f);
      if (!v) continue;
      if (n == 9) lens.xi = *v;
      else if (n == 24) lens.lens_model = *v;
      else if (n == 25) lens.scalar_25 = *v;
      else lens.scalars[n] = *v;
    } else if ((n >= 20 && n <= 23) || n == 27 || n == 28) {
      std::vector<double> list = list_of(*f);
      if (n == 20 || n == 27) {
        // Each later field 20 or 27 with two values replaces the earlier pair.
        if (list.size() >= 2) lens.values_20 = {list[0], list[1]};
      } else if (n == 21 || n == 28) {
        // Packed floats giving fewer than four values are reread as fixed values. Only the first
        // field yielding four values is kept.
        if (auto* b = bytes_of(*f); b && list.size() < 4) list = proto_fixed_values(*b);
        if (!lens.values_21 && list.size() >= 4) lens.values_21 = std::array<double, 4>{list[0], list[1], list[2], list[3]};
      } else if (n == 22) {
        xs = std::move(list);
      } else {
        ys = std::move(list);
      }
    }
  }
  // Points pair by index up to the shorter list. For example, 5 xs and 3 ys give 3 points.
  for (std::size_t i = 0; i < std::min(xs.size(), ys.size()); ++i) lens.occlusion_outline.emplace_back(xs[i], ys[i]);
  return lens;
}

struct Stream {
  std::vector<DjiLensRecord> lenses;
  std::optional<std::pair<std::uint32_t, std::uint32_t>> frame_size;
};

bool names_video(ByteView description) {
  std::size_t pos = 0;
  while (auto f = next_proto_field(description, pos)) {
    if (f->number != 3) continue;
    auto* b = bytes_of(*f);
    if (!b) continue;
    // Any field 3 whose usable text is exactly "video" marks the description as a video.
    if (auto text = usable_text(*b); text && *text == "video") return true;
  }
  return false;
}

// The stream's lenses and frame size when it is a video stream with at least two lenses.
std::optional<Stream> read_stream(ByteView message) {
  Stream stream;
  bool video = false;
  std::size_t pos = 0;
  while (auto f = next_proto_field(message, pos)) {
    auto* b = bytes_of(*f);
    if (!b) continue;
    if (f->number == 1) {
      // A later field 1 overrides an earlier decision.
      video = names_video(*b);
    } else if (f->number == 3) {
      std::uint32_t width = 0, height = 0;
      std::size_t at = 0;
      while (auto g = next_proto_field(*b, at)) {
        auto* v = std::get_if<std::uint64_t>(&g->value);
        if (!v) continue;
        if (g->number == 1) width = static_cast<std::uint32_t>(*v);
        if (g->number == 2) height = static_cast<std::uint32_t>(*v);
      }
      // The frame size is set only when both the width and the height are nonzero varints.
      if (width != 0 && height != 0) stream.frame_size = std::pair{width, height};
    } else if (f->number == 6) {
      std::size_t at = 0;
      while (auto g = next_proto_field(*b, at)) {
        // Sub-fields 1 and 2 that are byte ranges are each read as one lens.
        if ((g->number == 1 || g->number == 2) && bytes_of(*g)) stream.lenses.push_back(read_lens(*bytes_of(*g)));
      }
    } else if (f->number == 7) {
      std::size_t at = 0;
      while (auto g = next_proto_field(*b, at)) {
        // Any nonzero varint under field 7 rejects the whole stream.
        if (auto* v = std::get_if<std::uint64_t>(&g->value); v && *v != 0) return std::nullopt;
      }
    }
  }
  if (!video || stream.lenses.size() < 2) return std::nullopt;
  return stream;
}

void read_names(ByteView message, DjiMetadata& out) {
  std::size_t pos = 0;
  while (auto f = next_proto_field(message, pos)) {
    auto* b = bytes_of(*f);
    if (f->number != 1 || !b) continue;
    std::size_t at = 0;
    while (auto g = next_proto_field(*b, at)) {
      auto* text = bytes_of(*g);
      if (!text) continue;
      // A later field replaces an earlier one, even with nothing when its text is not usable.
      if (g->number == 1) out.schema = usable_text(*text);
      if (g->number == 10) out.model = usable_text(*text);
    }
  }
}

}  // namespace

std::optional<DjiMetadata> read_dji_metadata(ByteView camd) {
  auto message = find_mdat(camd);
  if (!message) return std::nullopt;
  DjiMetadata out;
  std::optional<Stream> accepted;
  std::size_t pos = 0;
  while (auto f = next_proto_field(*message, pos)) {
    auto* b = bytes_of(*f);
    if (!b) continue;
    // Names are read again from a later field 1 only while no schema has been found.
    if (f->number == 1 && !out.schema) read_names(*b, out);
    if (f->number == 2 && !accepted) accepted = read_stream(*b);
  }
  if (!accepted && !out.schema) return std::nullopt;
  if (accepted) {
    out.lenses = std::move(accepted->lenses);
    out.frame_size = accepted->frame_size;
  }
  return out;
}

}  // namespace datasource
