#pragma once
// Media fixtures made with Debian's ffmpeg on first use. Each file is cached under the
// build folder by a hash of the command that makes it, so test processes share them.

#include <cstdint>
#include <string>
#include <vector>

namespace media::test {

// Runs a program with an argument vector (no shell); true when it exits with 0.
bool run(const std::vector<std::string>& argv);

// The path of a fixture made by `ffmpeg -y -loglevel error {args} {output}`; the output
// file name ends with the extension given.
std::string ffmpeg_fixture(const std::string& extension, const std::vector<std::string>& args);

// A fixture of raw bytes.
std::string bytes_fixture(const std::string& name, const std::vector<uint8_t>& bytes);

// A fixture whose bytes are those of the files given, one after another (MPEG-TS and raw
// MPEG audio streams stay readable when joined so, and may change format where they meet).
std::string joined_fixture(const std::string& name, const std::vector<std::string>& paths);

// A scratch folder of this test process.
std::string scratch_dir();

// The whole content of a file.
std::vector<uint8_t> read_file(const std::string& path);

// Decodes the first video stream with the ffmpeg command line into raw frames of the pixel
// format (extra filter arguments before it), one frame after another.
std::vector<uint8_t> ffmpeg_raw_frames(const std::string& path, const std::string& pix_fmt,
                                       const std::string& filter = "");

// Peak signal-to-noise ratio of two equally long sample arrays with the peak value given.
double psnr(const uint8_t* a, const uint8_t* b, size_t samples, int bytes_per_sample, double peak);

// Named fixtures used by several test files.
std::string h264_with_audio();  // 64x40 H.264, 25 fps, 2 s, key frame every 10; AAC track 1
std::string hevc_pq();          // 64x64 HEVC 10-bit, PQ transfer, 10 frames
std::string hevc_hlg();         // 64x64 HEVC 10-bit, HLG transfer, 10 frames

}  // namespace media::test
