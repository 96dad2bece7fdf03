#pragma once
// Turns the lens records of DJI 360-degree cameras into fisheye lens models.

#include "base/result.h"
#include "datasource/media/dji_metadata.h"
#include "datasource/sphere/lens.h"

namespace datasource {

// Passes a record of the one law this reader takes: Kannala-Brandt with five radial terms
// (lens model 8) and a calibration frame; the refusal says what is missing or different.
base::Status check_lens_record(const DjiLensRecord& record);

}  // namespace datasource
