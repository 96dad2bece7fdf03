#pragma once
// FFmpeg's log while something is encoded: errors only. The encoders announce themselves and
// sum up their work at the information level (libx264's CPU features and frame statistics, the
// AAC encoder's quantiser average), which is no news on standard error.

namespace media {

// While at least one lives, FFmpeg logs at the error level; the level it had comes back when
// the last one goes. Safe from any thread.
class EncoderLogAtErrorLevel {
 public:
  EncoderLogAtErrorLevel();
  ~EncoderLogAtErrorLevel();
  EncoderLogAtErrorLevel(const EncoderLogAtErrorLevel&) = delete;
  EncoderLogAtErrorLevel& operator=(const EncoderLogAtErrorLevel&) = delete;
};

}  // namespace media
