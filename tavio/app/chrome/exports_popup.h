#pragma once
// The exports popup: the running photo export, the export queue's jobs under their batches
// with progress, time left and cancel, and the footer that clears finished jobs and cancels
// all. Unlike the rest of the window it changes things itself: the cancel, clear and show
// requests of a frame are applied to the queue at the end of that frame.

#include <optional>

#include "present/export/export_queue.h"
#include "present/export_panel/export_panel.h"
#include "tavio/app/widgets/gui_text.h"
#include "tavio/app/chrome/photo_export_view.h"

namespace tavio {

// The queue with the desktop's file manager for "Show in Folder".
class ExportQueueRequests final : public present::ExportQueueControl {
 public:
  explicit ExportQueueRequests(present::ExportQueue& queue) : queue_(queue) {}
  void cancel(std::uint64_t job) override { queue_.cancel(job); }
  void cancel_batch_rest(std::uint64_t batch) override { queue_.cancel_batch_rest(batch); }
  void cancel_all() override { queue_.cancel_all(); }
  void show_in_folder(const std::filesystem::path& path) override;
  void clear_finished() override { queue_.clear_finished(); }

 private:
  present::ExportQueue& queue_;
};

// The popup's body (the caller makes it at least 300 points wide). Without a queue and its
// control only the photo export is listed.
void exports_popup(const GuiText& text, const present::ExportQueue* queue,
                   const std::optional<RunningPhotoExportView>& photo, present::ExportQueueControl* control);

}  // namespace tavio
