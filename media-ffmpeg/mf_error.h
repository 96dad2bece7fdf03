#pragma once
// The error value of the media layer: a message and, for a failed library call, the
// library's status code. It displays as "{message} (os status {status})".

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

namespace media {

struct MfError {
  std::string message;
  std::optional<int32_t> status;

  std::string to_string() const;
};

// A failed FFmpeg call: "{context}: {FFmpeg's text for the code}" with the code as status.
MfError ffmpeg_error(std::string_view context, int code);

// A value or an MfError.
template <class T>
class [[nodiscard]] MfResult {
 public:
  MfResult(T value) : v_(std::in_place_index<0>, std::move(value)) {}
  MfResult(MfError error) : v_(std::in_place_index<1>, std::move(error)) {}

  bool ok() const { return v_.index() == 0; }
  explicit operator bool() const { return ok(); }
  T& value() & { return std::get<0>(v_); }
  const T& value() const& { return std::get<0>(v_); }
  T&& value() && { return std::get<0>(std::move(v_)); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }
  T& operator*() & { return value(); }
  const MfError& error() const { return std::get<1>(v_); }
  MfError take_error() && { return std::get<1>(std::move(v_)); }

 private:
  std::variant<T, MfError> v_;
};

template <>
class [[nodiscard]] MfResult<void> {
 public:
  MfResult() = default;
  MfResult(MfError error) : error_(std::move(error)) {}

  bool ok() const { return !error_; }
  explicit operator bool() const { return ok(); }
  const MfError& error() const { return *error_; }
  MfError take_error() && { return std::move(*error_); }

 private:
  std::optional<MfError> error_;
};

using MfStatus = MfResult<void>;

}  // namespace media
