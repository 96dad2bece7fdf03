#pragma once
// What the event-loop turn reads of the background work it does not run itself: a media
// import scan, the export queue and the photo export. The media import and the export engine
// give the application these; the turn only polls them, never waiting.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "base/channel.h"
#include "base/json/value.h"
#include "present/export/export_queue.h"
#include "present/export/photo_export_outcome.h"
#include "tavio/app/core/action.h"
#include "tavio/platform/event_loop.h"

namespace tavio {

// --- Media import scan ---

struct ScanFailed {
  std::string error;
};
struct ScanCancelled {};
// The scan's files that could become asset records, as JSON objects in input order.
struct ScanFinished {
  std::vector<base::json::JsonValue> assets;
};
using ScanOutcome = std::variant<ScanFailed, ScanCancelled, ScanFinished>;

class MediaScanPort {
 public:
  virtual ~MediaScanPort() = default;
  // The media window that started the scan (its boxes' owner) and whether it is still open.
  virtual platform::WindowId media_window() const = 0;
  virtual bool media_window_open() const = 0;
  // The load generation when the scan started.
  virtual std::uint64_t load_generation() const = 0;
  // The group the files go to, as the media window named it.
  virtual const GroupReference& target() const = 0;
  // Raises the scan's cancel flag; its thread ends without a result.
  virtual void cancel() = 0;
  // None while the scan runs. A scan thread that ended without a result is a failure.
  virtual std::optional<ScanOutcome> poll() = 0;
  // What to tell the user once `added` files were added; none when there is nothing to say.
  virtual std::optional<std::string> result_message(std::size_t added) const = 0;
};

// --- Export queue ---

struct ExportVideoParameters {
  double media_seconds = 0;
  double frame_rate = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint32_t codec = 0;  // FourCC
  double bit_rate = 0;      // bits per second
};

struct ExportQueued {};
struct ExportRunning {};
struct ExportDone {
  std::uint64_t frames_encoded = 0;
  std::uint64_t gap_frames = 0;
  std::uint64_t spans_opened = 0;
  std::optional<bool> hardware;  // none: the encoder did not say
  bool overlay_drawn = false;
  double overlay_seconds = 0;
  std::uint64_t pcm_frames = 0;      // at 48 kHz
  std::uint64_t silence_frames = 0;  // at 48 kHz
  bool track_written = false;
};
struct ExportFailed {
  std::string error;
};
struct ExportCancelled {};
using ExportJobState = std::variant<ExportQueued, ExportRunning, ExportDone, ExportFailed, ExportCancelled>;

struct ExportJobView {
  std::uint64_t id = 0;
  std::string label;
  std::filesystem::path output;
  std::optional<ExportVideoParameters> video;
  std::optional<platform::Instant> started;
  std::optional<std::chrono::duration<double>> run_duration;
  ExportJobState state;
  std::uint64_t total_frames = 0;
};

struct ExportEvent {
  enum class Kind { Started, Finished } kind = Kind::Started;
  std::uint64_t job = 0;
};

class ExportQueuePort {
 public:
  virtual ~ExportQueuePort() = default;
  // Collects finished jobs, then starts queued ones up to the parallel limit; the events in
  // the order they happened.
  virtual std::vector<ExportEvent> poll() = 0;
  virtual std::optional<ExportJobView> job(std::uint64_t id) const = 0;
  // A job runs or waits to run.
  virtual bool busy() const = 0;
  // Cancels the running jobs and drops the queued ones.
  virtual void shutdown() = 0;
  // The engine's queue itself, for the export launcher and the exports popup (none in tests
  // that stand in for it).
  virtual present::ExportQueue* queue() { return nullptr; }
};

// --- Photo export ---

using PhotoExportSummary = present::PhotoExportOutcome;
// The photo export thread's one reply: its summary or an error text.
using PhotoExportReply = std::variant<PhotoExportSummary, std::string>;

}  // namespace tavio
