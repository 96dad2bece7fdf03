#pragma once
// The conversion of a .tvd2 body once its samples have been taken from the typed model:
// every boat gets the metadata version of its stored channel data, and every log file is
// replaced by its reference times (or dropped when it has neither times nor samples).

#include <cstdint>

#include "base/json/value.h"
#include "datasource/document/document.h"

namespace datasource {

void convert_tvd2_log_files(base::json::JsonValue& body, const Document& model,
                            uint32_t bin_cols_metadata_version);

}  // namespace datasource
