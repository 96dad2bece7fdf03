/*
 * Reads just the pieces members of "store.json" text, through the JSON record reader.
 */
#include "datasource/colstore/store_pieces.h"

namespace datasource {

base::Result<StorePieces> parse_store_pieces(std::string_view bytes) { return base::json::read_text<StorePieces>(bytes); }

}  // namespace datasource
