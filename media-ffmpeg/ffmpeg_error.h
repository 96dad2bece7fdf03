#pragma once
// Results of the media layer: a value or an MfError, and the error of a failed FFmpeg call.

#include <string>
#include <string_view>
#include <utility>

#include "engine/expected.h"
#include "engine/media_error.h"

namespace media {

using engine::MfError;
template <class T>
using MfResult = engine::Expected<T, MfError>;
using MfStatus = engine::Expected<void, MfError>;

// A failed FFmpeg call: "{context}: {FFmpeg's text for the code}" with the code as status.
MfError ffmpeg_error(std::string_view context, int code);

// An error as the failing side of a result.
inline engine::Unexpected<MfError> fail(MfError error) { return engine::unexpected(std::move(error)); }
// A check of the media layer's own: the message without a status.
inline engine::Unexpected<MfError> fail(std::string message) { return fail(engine::mf_error(std::move(message))); }

}  // namespace media
