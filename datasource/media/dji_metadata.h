#pragma once
// The lens calibration DJI 360-degree cameras store in a top-level "camd" box: one
// protocol-buffers message in an inner `mdat` box, read into the lenses of the video stream,
// the calibration frame size and the model and schema names. Lens values are delivered by
// their field numbers; what they mean is the lens model's business.
//
// Pure function of its input; never reads outside it, never fails loudly.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "datasource/media/bytes.h"

namespace datasource {

struct DjiLensRecord {
  // Fields 1 to 19 by number (index = field number); 0 and 9 stay unused, 0.0 when absent.
  std::array<double, 20> scalars{};
  std::optional<double> xi;          // field 9
  std::optional<double> lens_model;  // field 24
  std::optional<double> scalar_25;   // field 25
  std::array<double, 2> values_20{};                 // field 20 or 27
  std::optional<std::array<double, 4>> values_21;     // field 21 or 28
  std::vector<std::pair<double, double>> occlusion_outline;  // fields 22 (x) and 23 (y)

  bool operator==(const DjiLensRecord&) const = default;
};

struct DjiMetadata {
  std::vector<DjiLensRecord> lenses;  // empty, or at least 2
  std::optional<std::string> schema;
  std::optional<std::string> model;
  std::optional<std::pair<std::uint32_t, std::uint32_t>> frame_size;  // width, height
};

// The "camd" payload, possibly cut short. Nothing without an `mdat`, or when it holds neither
// an accepted video stream nor a schema.
std::optional<DjiMetadata> read_dji_metadata(ByteView camd);

}  // namespace datasource
