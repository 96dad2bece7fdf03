#pragma once
// Reading a record whose members are listed outside its type (the records of other libraries):
// the object form or the positional array form, by the record rules of base/json.
//
// The .cpp that reads such a record specialises base::json::record_members<R>() and
// base::json::record_expectation<R>() before its first read; no other file reads it.

#include "base/json/record.h"

namespace tavio::state {

template <class R>
R read_record(base::json::TextSource& s) {
  R out{};
  s.read_struct(
      base::json::record_expectation<R>(),
      [&](base::json::TextSource::MapAccess& map) { out = base::json::read_object_form<R>(map); },
      [&](base::json::TextSource::SeqAccess& seq) { out = base::json::read_array_form<R>(seq); });
  return out;
}

}  // namespace tavio::state
