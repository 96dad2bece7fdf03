/*
 * Pulls capture-time fields out of a JPEG's bytes and turns them into start-time candidates.
 * read_exif_times walks the JPEG segments to the first APP1 and reads its TIFF header and IFD0
 * through TiffReader and read_ifd. It then follows the Exif, GPS and thumbnail links, and any
 * truncated or inconsistent structure there makes the whole result empty. It then scans the APP13
 * segments for an IPTC resource on its own, and a failure there only leaves IPTC out.
 * exif_candidates later parses the chosen EXIF and IPTC texts through read_digits and
 * checked_millis into calendar components.
 */
#include "datasource/timestamps/exif_times.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include <fmt/format.h>

#include "base/time/civil.h"
#include "base/unicode_space.h"
#include "datasource/media/regular_file.h"
#include "datasource/media/text.h"

namespace datasource {
namespace {

// --- TIFF structure ---------------------------------------------------------------------

class TiffReader {
 public:
  // Bounds-checked reader over the whole file. Offsets inside the TIFF structure count from
  // `base`, and multi-byte numbers follow the byte order found in the TIFF header.
  TiffReader(ByteView file, std::size_t base, bool little_endian)
      : file_(file), base_(base), little_(little_endian) {}

  // Builds the number most significant byte first: big-endian takes the bytes in place and
  // little-endian walks them backwards, so bytes 12 34 give 0x1234 or 0x3412. It gives nothing
  // when fewer than `width` bytes remain at `pos`; the test subtracts rather than adds so that a
  // huge `pos` cannot wrap.
  std::optional<std::uint64_t> number(std::uint64_t pos, std::size_t width) const {
    if (pos > file_.size() || file_.size() - pos < width) return std::nullopt;
    std::uint64_t v = 0;
    for (std::size_t i = 0; i < width; ++i) {
      const std::size_t k = little_ ? width - 1 - i : i;
      v = (v << 8) | file_[static_cast<std::size_t>(pos) + k];
    }
    return v;
  }
  // Absolute position of an offset counted from the TIFF base.
  std::uint64_t at(std::uint64_t offset) const { return base_ + offset; }
  ByteView file() const { return file_; }

 private:
  ByteView file_;
  std::size_t base_;
  bool little_;
};

// One IFD entry, decoded on demand; its value's bytes are known to lie inside the file.
struct Entry {
  std::uint16_t tag = 0;
  std::uint16_t type = 0;
  std::uint32_t count = 0;
  std::uint64_t value_pos = 0;  // absolute position of the value's first byte
};

// Bytes per value of each TIFF field type; the two 8-byte types are read as a pair of 4-byte
// numbers. Zero marks a type of unknown size: read_ifd skips the value bounds check for it, and
// single_number and ascii_text refuse it.
std::size_t type_width(std::uint16_t type) {
  switch (type) {
    case 1: case 2: case 6: case 7: return 1;
    case 3: case 8: return 2;
    case 4: case 9: return 4;
    case 5: case 10: return 8;
    default: return 0;  // unsupported
  }
}

// `next_offset` links to the following IFD, counted from the TIFF base; read_exif treats zero as
// no further IFD.
struct Ifd {
  std::vector<Entry> entries;
  std::uint32_t next_offset = 0;

  // The last entry with the tag: a repeated tag takes its last value.
  const Entry* find(std::uint16_t tag) const {
    for (auto it = entries.rbegin(); it != entries.rend(); ++it)
      if (it->tag == tag) return &*it;
    return nullptr;
  }
};

// Nothing when the IFD, or any entry's value, lies partly outside the file.
std::optional<Ifd> read_ifd(const TiffReader& r, std::uint64_t offset) {
  const std::uint64_t pos = r.at(offset);
  auto count = r.number(pos, 2);
  if (!count) return std::nullopt;
  Ifd ifd;
  for (std::uint64_t i = 0; i < *count; ++i) {
    // Each entry is 12 bytes after the 2-byte count: tag, type, count, then 4 bytes that hold
    // either the value itself or its offset.
    const std::uint64_t e = pos + 2 + 12 * i;
    auto tag = r.number(e, 2), type = r.number(e + 2, 2), n = r.number(e + 4, 4), value = r.number(e + 8, 4);
    if (!tag || !type || !n || !value) return std::nullopt;
    Entry entry{static_cast<std::uint16_t>(*tag), static_cast<std::uint16_t>(*type), static_cast<std::uint32_t>(*n),
                e + 8};
    // A value of at most 4 bytes sits in the entry's last field; a larger one lies at the stored
    // offset from the TIFF base. Type 3 with count 2 is 4 bytes and stays inline, while count 3 is
    // 6 bytes and is read from base plus offset.
    if (const std::size_t width = type_width(entry.type)) {
      // Count times width is taken in 64 bits, so a count near 2^32 cannot wrap before the bounds
      // test.
      const std::uint64_t bytes = std::uint64_t{entry.count} * width;
      if (bytes > 4) entry.value_pos = r.at(*value);
      if (entry.value_pos > r.file().size() || r.file().size() - entry.value_pos < bytes) return std::nullopt;
    }
    ifd.entries.push_back(entry);
  }
  // The 4-byte link to the next IFD follows the last entry; if it cannot be read, the whole IFD
  // counts as unreadable.
  auto next = r.number(pos + 2 + 12 * *count, 4);
  if (!next) return std::nullopt;
  ifd.next_offset = static_cast<std::uint32_t>(*next);
  return ifd;
}

// The entry's value when it is exactly one number.
std::optional<double> single_number(const TiffReader& r, const Entry* e) {
  if (!e || e->count != 1) return std::nullopt;
  const std::size_t width = type_width(e->type);
  if (width == 0 || e->type == 2) return std::nullopt;
  // The two 8-byte types read a 4-byte numerator here and a 4-byte denominator just after it. The
  // dereferences rely on read_ifd having checked the value's bytes.
  const std::uint64_t raw = *r.number(e->value_pos, width == 8 ? 4 : width);
  switch (e->type) {
    case 1: case 3: case 4: case 7: return static_cast<double>(raw);
    // Signed types reinterpret the raw bits, so a 2-byte 0xFFFF gives -1.
    case 6: return static_cast<std::int8_t>(raw);
    case 8: return static_cast<std::int16_t>(raw);
    case 9: return static_cast<std::int32_t>(raw);
    case 5: {
      const double den = static_cast<double>(*r.number(e->value_pos + 4, 4));
      return static_cast<double>(raw) / den;
    }
    case 10: {
      const double den = static_cast<std::int32_t>(*r.number(e->value_pos + 4, 4));
      return static_cast<std::int32_t>(raw) / den;
    }
  }
  return std::nullopt;
}

std::optional<std::string> ascii_text(const TiffReader& r, const Entry* e) {
  if (!e || e->type != 2) return std::nullopt;
  const std::size_t length = e->count == 0 ? 0 : e->count - 1;  // the terminating zero is dropped
  // The last byte is dropped whatever its value, and the remaining bytes are taken as Latin-1.
  return latin1_to_utf8(r.file().subspan(static_cast<std::size_t>(e->value_pos), length));
}

// A pointer tag: absent (nothing inside), invalid (the outer nothing) or an offset.
enum class PointerState { Absent, Invalid, Valid };
struct Pointer {
  PointerState state = PointerState::Absent;
  std::uint64_t offset = 0;
};

// A missing tag, a value that is not exactly one number, and zero all count as absent. A negative,
// non-finite or too-large value, such as one from a zero denominator, is invalid and fails the
// whole read.
Pointer pointer(const TiffReader& r, const Ifd& ifd, std::uint16_t tag) {
  auto v = single_number(r, ifd.find(tag));
  if (!v || *v == 0) return {};
  if (*v < 0 || !std::isfinite(*v) || *v >= 9007199254740991.0) return {PointerState::Invalid, 0};
  return {PointerState::Valid, static_cast<std::uint64_t>(*v)};
}

// Reads the EXIF part into `out`; false when the whole read must give nothing.
bool read_exif(ByteView file, ExifTimes& out) {
  // Segment walk up to the first APP1.
  std::size_t pos = 2;
  std::optional<std::size_t> tiff_base;
  for (;;) {
    // `pos` starts after the two-byte start marker that the caller checked. Running out of bytes
    // before an APP1 fails the whole read, while a byte that is not a marker only means there is
    // no EXIF.
    if (file.size() - pos < 2) return false;
    if (file[pos] != 0xFF) return true;
    // Only the first APP1 is considered; if it lacks the "Exif" signature, the file is taken as
    // having no EXIF.
    if (file[pos + 1] == 0xE1) {
      static constexpr std::uint8_t kExif[] = {'E', 'x', 'i', 'f'};
      if (file.size() - pos < 8 || !std::equal(kExif, kExif + 4, file.begin() + static_cast<std::ptrdiff_t>(pos + 4)))
        return true;
      // The TIFF header starts 10 bytes into the segment: 2 marker bytes, 2 length bytes, the four
      // signature bytes and two more.
      tiff_base = pos + 10;
      break;
    }
    // The segment is skipped by its length field, which counts itself but not the marker. A length
    // running past the end ends the search with no EXIF.
    auto length = read_u16(file, pos + 2);
    if (!length || pos + 2 + *length > file.size()) return true;
    pos += 2 + *length;
  }

  const std::size_t base = *tiff_base;
  if (base > file.size() || file.size() - base < 2) return false;
  // "II" means little-endian and "MM" big-endian; any other pair is treated as no EXIF rather than
  // as damage.
  const bool little = file[base] == 'I' && file[base + 1] == 'I';
  const bool big = file[base] == 'M' && file[base + 1] == 'M';
  if (!little && !big) return true;
  const TiffReader r(file, base, little);
  auto magic = r.number(base + 2, 2);
  if (!magic) return false;
  // A wrong magic number means no EXIF, while a header cut short before the magic fails the read.
  if (*magic != 42) return true;
  auto ifd0_offset = r.number(base + 4, 4);
  if (!ifd0_offset) return false;
  // An IFD0 offset below 8 would overlap the 8-byte header itself, and such a header counts as no
  // EXIF.
  if (*ifd0_offset < 8) return true;
  auto ifd0 = read_ifd(r, *ifd0_offset);
  if (!ifd0) return false;

  // `exif_found` is set only once IFD0 has been read. Any later false return still discards the
  // whole result in read_exif_times.
  out.exif_found = true;
  out.orientation = single_number(r, ifd0->find(274));
  out.date_time = ascii_text(r, ifd0->find(306));

  // The Exif IFD supplies the original and digitized times and their sub-second texts.
  const Pointer exif = pointer(r, *ifd0, 34665);
  if (exif.state == PointerState::Invalid) return false;
  if (exif.state == PointerState::Valid) {
    auto ifd = read_ifd(r, exif.offset);
    if (!ifd) return false;
    out.date_time_original = ascii_text(r, ifd->find(36867));
    out.date_time_digitized = ascii_text(r, ifd->find(36868));
    out.sub_sec_time_original = ascii_text(r, ifd->find(37521));
    out.sub_sec_time_digitized = ascii_text(r, ifd->find(37522));
  }

  const Pointer gps = pointer(r, *ifd0, 34853);
  if (gps.state == PointerState::Invalid) return false;
  // The GPS IFD is read only so that a damaged one fails the read; none of its values are kept.
  if (gps.state == PointerState::Valid && !read_ifd(r, gps.offset)) return false;

  // A thumbnail that claims bytes past the end of the file marks the block as damaged.
  if (ifd0->next_offset != 0 && r.at(ifd0->next_offset) < file.size()) {
    // This is reached only when the IFD1 link lands inside the file, so a link past the end is
    // ignored rather than treated as damage.
    auto ifd1 = read_ifd(r, ifd0->next_offset);
    if (!ifd1) return false;
    auto compression = single_number(r, ifd1->find(259));
    // The thumbnail offset and length are checked only for compression value 6. Counted from the
    // TIFF base, their sum must stay within the file.
    if (compression && *compression == 6) {
      const Pointer offset = pointer(r, *ifd1, 513), length = pointer(r, *ifd1, 514);
      if (offset.state == PointerState::Invalid || length.state == PointerState::Invalid) return false;
      if (offset.state == PointerState::Valid && length.state == PointerState::Valid &&
          base + offset.offset + length.offset > file.size())
        return false;
    }
  }
  return true;
}

// --- IPTC in APP13 ------------------------------------------------------------------------

// The datasets of the first IPTC resource (8BIM 0x0404) inside `segment`; nothing when there is
// none; `bad` set when the block is cut short or inconsistent.
bool read_iptc_block(ByteView segment, ExifTimes& out, bool& bad) {
  // Returns false only when the signature is absent, so the caller can try the next APP13. Once
  // the signature is found, `bad` starts true and is cleared only when every dataset has been read
  // to the end.
  static constexpr std::uint8_t kSignature[] = {'8', 'B', 'I', 'M', 0x04, 0x04};
  auto it = std::search(segment.begin(), segment.end(), std::begin(kSignature), std::end(kSignature));
  if (it == segment.end()) return false;
  std::size_t pos = static_cast<std::size_t>(it - segment.begin()) + 6;
  bad = true;
  if (pos >= segment.size()) return true;
  // The resource name is a length-prefixed string padded to an even total: name length 0 takes 2
  // bytes, 3 takes 4 and 4 takes 6.
  const std::size_t name_field = 1 + segment[pos];
  pos += name_field + (name_field % 2);
  auto size = read_u32(segment, pos);
  if (!size) return true;
  pos += 4;
  if (*size > segment.size() - pos) return true;
  const ByteView data = segment.subspan(pos, *size);

  // Maps a dataset number below 64 to the list it fills. Only record-2 datasets with a slot are
  // kept, and every other dataset is passed over.
  std::vector<std::string>* slots[64] = {};
  slots[55] = &out.date_created;
  slots[60] = &out.time_created;
  slots[62] = &out.digital_creation_date;
  slots[63] = &out.digital_creation_time;
  std::vector<std::string> dropped;  // 2:47 ReferenceDate is read and not used
  slots[47] = &dropped;
  for (std::size_t i = 0; i < data.size(); ++i) {
    // Datasets are found by scanning the data byte by byte for the marker 0x1C; the marker is
    // followed by the record, the dataset number and a 16-bit length.
    if (data[i] != 0x1C) continue;
    if (data.size() - i < 3) return true;
    const std::uint8_t record = data[i + 1], dataset = data[i + 2];
    if (record != 2 || dataset >= 64 || !slots[dataset]) continue;
    auto length = read_u16(data, i + 3);
    if (!length) return true;
    // The length is read as signed, so one with the top bit set, such as 0x8004, comes out
    // negative and marks the block bad. A value that runs past the data does the same.
    const auto value_size = static_cast<std::int16_t>(*length);
    if (value_size < 0 || static_cast<std::size_t>(value_size) > data.size() - i - 5) return true;
    slots[dataset]->push_back(latin1_to_utf8(data.subspan(i + 5, static_cast<std::size_t>(value_size))));
  }
  bad = false;
  return true;
}

// Looks for the IPTC resource in the APP13 segments before the image data. A block that does
// not read leaves every IPTC dataset empty and `iptc_found` false.
void read_iptc(ByteView file, ExifTimes& out) {
  std::size_t pos = 2;
  while (file.size() - pos >= 2 && file[pos] == 0xFF) {
    const std::uint8_t marker = file[pos + 1];
    if (marker == 0xD9 || marker == 0xDA) return;  // end of image, start of scan
    if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7) || marker == 0xFF) {
      pos += marker == 0xFF ? 1 : 2;  // standalone markers and fill bytes
      continue;
    }
    auto length = read_u16(file, pos + 2);
    // A length below 2, or one running past the end of the file, stops the scan with no IPTC.
    if (!length || *length < 2 || *length > file.size() - pos - 2) return;
    if (marker == 0xED) {
      // The block is read into a scratch ExifTimes so that a bad block leaves `out` untouched;
      // only the four date and time lists are moved across.
      ExifTimes datasets;
      bool bad = false;
      // A segment without the resource is skipped and the scan goes on. The first segment that has
      // the resource decides the outcome, good or bad.
      if (read_iptc_block(file.subspan(pos + 4, *length - 2u), datasets, bad)) {
        if (bad) return;
        out.iptc_found = true;
        out.date_created = std::move(datasets.date_created);
        out.time_created = std::move(datasets.time_created);
        out.digital_creation_date = std::move(datasets.digital_creation_date);
        out.digital_creation_time = std::move(datasets.digital_creation_time);
        return;
      }
    }
    pos += 2 + *length;
  }
}

// --- candidates ---------------------------------------------------------------------------

// Reads numbers out of a loosely written date: each number item takes the next run of up to N
// digits wherever it starts; each literal item moves past the next occurrence of its character.
struct DigitItem {
  int digits;    // > 0: a number of at most this many digits
  char literal;  // otherwise: this character
};

struct LooseDate {
  std::optional<std::int64_t> values[6];  // year, month, day, hour, minute, second
  int year_digits = 0;
};

// Number items fill the six slots in pattern order, and a literal that is not found leaves the
// cursor where it is. With the EXIF pattern, "2023-05-07" gives 2023, 5 and 7: the missing ':' and
// ' ' do not move the cursor, the digit search skips the dashes, and once no digit is left the
// hour onward stays empty. `year_digits` is 4 here.
LooseDate read_digits(std::string_view text, std::initializer_list<DigitItem> pattern) {
  LooseDate out;
  std::size_t cursor = 0;
  int slot = 0;
  bool numbers_left = true;
  for (const DigitItem& item : pattern) {
    if (item.digits == 0) {
      const std::size_t at = text.find(item.literal, cursor);
      if (at != std::string_view::npos) cursor = at + 1;
      continue;
    }
    // The slot index moves on even for skipped items, so each number keeps its place.
    const int index = slot++;
    if (!numbers_left) continue;
    std::size_t start = cursor;
    while (start < text.size() && (text[start] < '0' || text[start] > '9')) ++start;
    if (start == text.size()) {
      numbers_left = false;
      continue;
    }
    std::int64_t v = 0;
    int n = 0;
    while (n < item.digits && start + n < text.size() && text[start + n] >= '0' && text[start + n] <= '9') {
      v = v * 10 + (text[start + n] - '0');
      ++n;
    }
    cursor = start + n;
    out.values[index] = v;
    if (index == 0) out.year_digits = n;
  }
  return out;
}

// Milliseconds since 1970 of a loosely read date, after the calendar checks; 24:00:00 is the
// start of the next day.
std::optional<std::int64_t> checked_millis(const LooseDate& d) {
  // A year is required. The other fields default to month 1, day 1 and 00:00:00.
  if (!d.values[0]) return std::nullopt;
  std::int64_t year = *d.values[0];
  // Two-digit years pivot at 69, so 68 becomes 2068 and 69 becomes 1969. Other lengths, such as a
  // three-digit year, are used as read.
  if (d.year_digits == 2) year += year < 69 ? 2000 : 1900;
  const std::int64_t month = d.values[1].value_or(1), day = d.values[2].value_or(1);
  const std::int64_t hour = d.values[3].value_or(0), minute = d.values[4].value_or(0),
                     second = d.values[5].value_or(0);
  // Only coarse ranges are checked here; a date that days_from_civil refuses also gives nothing.
  if (month < 1 || month > 12 || day < 1 || day > 31) return std::nullopt;
  if (minute > 59 || second > 59 || hour > 24 || (hour == 24 && (minute != 0 || second != 0))) return std::nullopt;
  auto days = base::days_from_civil(year, static_cast<std::uint32_t>(month), static_cast<std::uint32_t>(day));
  if (!days) return std::nullopt;
  // Hour 24 adds exactly one day's milliseconds, so 2023-05-07 24:00:00 equals 2023-05-08
  // 00:00:00.
  return *days * 86'400'000 + hour * 3'600'000 + minute * 60'000 + second * 1000;
}

// Calendar components (month 0 to 11) of milliseconds since 1970 on the plain UTC calendar.
base::TimeComponents components_of_millis(std::int64_t ms) {
  // Floor division keeps the time of day non-negative before 1970: -1 ms falls on day -1 at
  // 23:59:59.999.
  const std::int64_t day_ms = base::floor_mod(ms, 86'400'000);
  const base::CivilDate date = base::civil_from_days(base::floor_div(ms, 86'400'000));
  base::TimeComponents c;
  c.year = date.year;
  c.month = date.month - 1;
  c.date = date.day;
  c.hour = static_cast<std::uint32_t>(day_ms / 3'600'000);
  c.minute = static_cast<std::uint32_t>(day_ms / 60'000 % 60);
  c.second = static_cast<std::uint32_t>(day_ms / 1000 % 60);
  c.millisecond = static_cast<std::uint32_t>(day_ms % 1000);
  return c;
}

// Milliseconds of a sub-second text: its first three digits as a decimal fraction.
std::int64_t sub_second_millis(std::string_view text) {
  // White space, no-break spaces and byte-order marks around the digits are dropped.
  static constexpr std::string_view kBom = "\xEF\xBB\xBF";
  // Trimming repeats until nothing changes, so white space and marks nested inside one another are
  // all removed.
  for (bool changed = true; changed;) {
    const std::size_t before = text.size();
    text = base::trim_unicode_white_space(text);
    while (text.substr(0, kBom.size()) == kBom) text.remove_prefix(kBom.size());
    while (text.size() >= kBom.size() && text.substr(text.size() - kBom.size()) == kBom) text.remove_suffix(kBom.size());
    changed = text.size() != before;
  }
  if (text.empty()) return 0;
  // Any non-digit gives 0 rather than a partial value.
  for (char c : text)
    if (c < '0' || c > '9') return 0;
  std::int64_t ms = 0;
  // Missing digits count as zeros and extra digits are ignored: "5" gives 500, "04" gives 40 and
  // "123456" gives 123.
  for (std::size_t i = 0; i < 3; ++i) ms = ms * 10 + (i < text.size() ? text[i] - '0' : 0);
  return ms;
}

bool present_and_filled(const std::optional<std::string>& text) { return text && !text->empty(); }

// The date text is DateTimeOriginal, then DateTime, each only when non-empty, then
// DateTimeDigitized even when empty; an empty one then fails for lack of a year. Sub-seconds come
// from the original text, else the digitized one, whichever date was picked.
std::optional<KnownTimestamp> exif_candidate(const ExifTimes& t) {
  if (!t.exif_found) return std::nullopt;
  const std::optional<std::string>* date = nullptr;
  if (present_and_filled(t.date_time_original)) date = &t.date_time_original;
  else if (present_and_filled(t.date_time)) date = &t.date_time;
  else if (t.date_time_digitized) date = &t.date_time_digitized;
  if (!date) return std::nullopt;
  const std::optional<std::string>* sub = nullptr;
  if (present_and_filled(t.sub_sec_time_original)) sub = &t.sub_sec_time_original;
  else if (t.sub_sec_time_digitized) sub = &t.sub_sec_time_digitized;

  // The pattern is YYYY:MM:DD HH:MM:SS, so "2023:05:07 14:03:09" gives 2023, 5, 7, 14, 3 and 9.
  auto ms = checked_millis(read_digits(**date, {{4, 0}, {0, ':'}, {2, 0}, {0, ':'}, {2, 0}, {0, ' '}, {2, 0},
                                                {0, ':'}, {2, 0}, {0, ':'}, {2, 0}}));
  if (!ms) return std::nullopt;
  if (sub) *ms += sub_second_millis(**sub);
  // Results outside ±8,640,000,000,000,000 ms give no candidate.
  if (*ms > 8'640'000'000'000'000 || *ms < -8'640'000'000'000'000) return std::nullopt;
  // The candidate's details keep the raw date text.
  return KnownTimestamp{SourceType::EXIF, **date, components_of_millis(*ms), std::nullopt};
}

// Several occurrences of a dataset are joined with ",".
std::optional<std::string> dataset_text(const std::vector<std::string>& preferred,
                                        const std::vector<std::string>& fallback) {
  // The preferred list is used when it holds more than one value or a single non-empty one; a
  // single empty value falls back. Values are joined in order, so ["a","b"] gives "a,b".
  const bool use_preferred = preferred.size() > 1 || (preferred.size() == 1 && !preferred[0].empty());
  const std::vector<std::string>& chosen = use_preferred ? preferred : fallback;
  if (chosen.empty()) return std::nullopt;
  std::string joined;
  for (std::size_t i = 0; i < chosen.size(); ++i) joined += (i ? "," : "") + chosen[i];
  return joined;
}

std::optional<KnownTimestamp> iptc_candidate(const ExifTimes& t) {
  if (!t.iptc_found) return std::nullopt;
  // The digital creation datasets stand in when the created ones are missing or empty.
  auto date = dataset_text(t.date_created, t.digital_creation_date);
  auto time = dataset_text(t.time_created, t.digital_creation_time);
  if (!date || !time) return std::nullopt;
  // Date and time are joined and read as 4- and 2-digit fields without separators: "20230507" and
  // "140309+0200" give 2023-05-07 14:03:09. Anything after the seconds, such as the zone, is
  // ignored.
  auto ms = checked_millis(
      read_digits(*date + *time, {{4, 0}, {2, 0}, {2, 0}, {2, 0}, {2, 0}, {2, 0}}));
  if (!ms) return std::nullopt;
  return KnownTimestamp{SourceType::IPTC, fmt::format("{}, {}", *date, *time), components_of_millis(*ms),
                        std::nullopt};
}

// Milliseconds are not compared.
bool same_to_the_second(const base::TimeComponents& a, const base::TimeComponents& b) {
  return a.year == b.year && a.month == b.month && a.date == b.date && a.hour == b.hour && a.minute == b.minute &&
         a.second == b.second;
}

}  // namespace

std::vector<KnownTimestamp> exif_candidates(const ExifTimes& times) {
  std::vector<KnownTimestamp> out;
  auto exif = exif_candidate(times);
  if (exif) out.push_back(*exif);
  // The IPTC candidate is kept only when there is no EXIF candidate or the two differ at second
  // level.
  if (auto iptc = iptc_candidate(times); iptc && (!exif || !same_to_the_second(exif->time_components, iptc->time_components)))
    out.push_back(std::move(*iptc));
  return out;
}

std::optional<ExifTimes> read_exif_times(ByteView file) {
  // An empty file or a single 0xFF byte gives nothing at all, unlike other short or non-JPEG
  // input.
  if (file.empty() || (file.size() == 1 && file[0] == 0xFF)) return std::nullopt;
  ExifTimes out;
  if (file.size() < 2 || file[0] != 0xFF || file[1] != 0xD8) return out;
  if (!read_exif(file, out)) return std::nullopt;
  // IPTC is read only once the EXIF read has not failed, and its own failures never make the
  // result empty.
  read_iptc(file, out);
  return out;
}

base::Result<std::optional<ExifTimes>> read_image_metadata(const std::filesystem::path& path) {
  // Both the size cap and read failures come back as the error.
  auto bytes = read_file_capped(path, kMaxImageMetadataFileBytes);
  if (!bytes) return std::move(bytes).take_error();
  return read_exif_times(*bytes);
}

}  // namespace datasource
