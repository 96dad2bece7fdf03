// Any bytes, read as a photo, as the TIFF block of an EXIF segment, as an IPTC block, as a
// subtitle file and as date texts: the readers never crash or read outside their input.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "datasource/tests/support/jpeg_builder.h"
#include "datasource/timestamps/exif_times.h"
#include "datasource/timestamps/file_times.h"
#include "datasource/timestamps/quicktime_times.h"
#include "datasource/timestamps/srt_times.h"

namespace {

using namespace datasource;
using namespace datasource::testing;

void read_photo(ByteView bytes) {
  if (auto times = read_exif_times(bytes)) (void)exif_candidates(*times);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const ByteView input(data, size);
  read_photo(input);
  const Bytes raw(input.begin(), input.end());
  // The TIFF parser and the IPTC scanner behind a valid JPEG start.
  read_photo(ByteView(concat(Be().u8(0xFF).u8(0xD8).u8(0xFF).u8(0xE1).u16(0xFFFF).str("Exif").u16(0), raw)));
  if (size < 0xFFF0) read_photo(ByteView(jpeg(segment(0xED, raw))));

  (void)parse_srt_timestamp(input);
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  (void)parse_quicktime_creation_date(text);
  (void)parse_movie_date(text, SourceType::MediaEncodedDate);
  (void)file_name_candidates(text, "UTC");
  return 0;
}
