#pragma once
// Turns one lens of an Insta360 trailer calibration into a fisheye lens model.

#include <cstddef>
#include <optional>

#include "datasource/sphere/insta360_trailer.h"
#include "datasource/sphere/lens.h"

namespace datasource {

// Lens `lens_index` of `record` drawn on `frame`. The lens images sit side by side in the
// calibration frame; each is scaled to the coded height and centred across the coded width.
// None for a lens the record does not hold, a shape other than 19, 16 or 6 values per lens, or
// a missing calibration frame. A six-value record has no measured law: it is drawn equidistant
// at the assumed half-angle.
std::optional<FisheyeLens> check_calibration_record(const InstaLensRecord& record, std::size_t lens_index,
                                                    CodedFrame frame);

}  // namespace datasource
