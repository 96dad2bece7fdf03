// What the application asks of the platform services: the crash reports' GPU context, the
// usage session, the package information behind Help's update item, and the About box.

#include "base/log.h"
#include "tavio/app/core/app.h"
#include "tavio/app/core/build_info.h"
#include "tavio/platform/about_box.h"
#include "tavio/state/storage.h"
#include "tavio/telemetry/telemetry.h"

namespace tavio {

void App::start_platform_services(const GpuContext& context) {
  const gpu::Device& device = *context.gl->device();
  telemetry::GpuAdapterInfo adapter;
  adapter.name = device.renderer_name();
  adapter.driver = device.vendor_name();
  adapter.driver_info = device.version_text();
  telemetry::set_gpu_context(adapter, static_cast<std::uint32_t>(device.max_texture_size()),
                             telemetry::total_physical_memory());
  if (headless) {
    base::log_line("tavio", "session: not started (offscreen run)");
    return;
  }
  const auto [install_id, created] = state.install_id_or_create();
  if (created) save_app_state(state);
  telemetry::start_usage_session(usage_mode, install_id);
  // Asking the package manager can take seconds: the answer is taken in a later turn.
  pending_update_status.emplace();
}

void App::poll_update_status() {
  if (!pending_update_status) return;
  std::optional<platform::UpdateStatus> status = pending_update_status->take();
  if (!status) return;
  pending_update_status.reset();
  platform::print_announcements(status->announcements);
  update_status = std::move(*status);
  if (native_menu) native_menu->updates_item->text = update_status.help_label;
}

void App::check_for_updates() { platform::request_update_check(update_status, dialogs); }

void App::show_about(platform::Dialogs& dialogs) const {
  platform::show_about_box(dialogs, kProductTitle, build_number());
}

}  // namespace tavio
