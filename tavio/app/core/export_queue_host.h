#pragma once
// The application's export queue: the export engine's queue behind the port through which the
// event-loop turn polls it. At exit it stops every job, waits a little for them to end and then
// removes the temporaries of those still running, so quitting leaves no partial file.

#include <chrono>
#include <cstdint>
#include <memory>

#include "present/export/export_queue.h"
#include "tavio/app/core/worker_ports.h"

namespace tavio {

// How long the exit waits for running export jobs to stop.
inline constexpr std::chrono::seconds kExportExitWait{5};

class ExportQueueHost final : public ExportQueuePort {
 public:
  explicit ExportQueueHost(std::uint64_t max_parallel, std::chrono::milliseconds exit_wait = kExportExitWait);

  std::vector<ExportEvent> poll() override;
  std::optional<ExportJobView> job(std::uint64_t id) const override;
  bool busy() const override { return queue_.busy(); }
  void shutdown() override;
  present::ExportQueue* queue() override { return &queue_; }

 private:
  present::ExportQueue queue_;
  std::chrono::milliseconds exit_wait_;
};

// A job of the engine's queue as the turn reports it.
ExportJobView export_job_view(const present::ExportJob& job);

}  // namespace tavio
