/*
 * Takes a systemd-logind "sleep" inhibitor lock over the system bus and keeps it as a descriptor
 * until released or destroyed. hold() first drops any earlier lock, opens its own bus connection,
 * calls Inhibit and copies the returned descriptor; the reply, error and bus are freed on every
 * path, so only the copy outlives the call.
 */
#include "tavio/platform/sleep_inhibitor.h"

#include <fcntl.h>
#include <systemd/sd-bus.h>
#include <unistd.h>

#include <cstring>

namespace tavio::platform {
namespace {

std::string bus_error_text(int code, const sd_bus_error& error) {
  if (error.message != nullptr) return error.message;
  // sd-bus returns negative errno values, hence the flipped sign; the bus error's own message is
  // preferred when set.
  return std::strerror(-code);
}

class LogindSleepInhibitor final : public SleepInhibitor {
 public:
  ~LogindSleepInhibitor() override { release(); }

  base::Status hold(const std::string& why) override {
    release();
    sd_bus* bus = nullptr;
    int r = sd_bus_open_system(&bus);
    if (r < 0) return base::make_error("no system bus: " + std::string(std::strerror(-r)));
    sd_bus_error error = SD_BUS_ERROR_NULL;
    sd_bus_message* reply = nullptr;
    r = sd_bus_call_method(bus, "org.freedesktop.login1", "/org/freedesktop/login1",
                           "org.freedesktop.login1.Manager", "Inhibit", &error, &reply, "ssss", "sleep",
                           "Orvan Tavio", why.c_str(), "block");
    base::Status status;
    if (r < 0) {
      status = base::make_error(bus_error_text(r, error));
    } else {
      int fd = -1;
      r = sd_bus_message_read(reply, "h", &fd);
      // The reply owns its descriptor: the lock is kept in a copy of it.
      if (r >= 0) fd_ = ::fcntl(fd, F_DUPFD_CLOEXEC, 3);
      if (r < 0 || fd_ < 0) status = base::make_error("no lock descriptor in the answer");
    }
    sd_bus_message_unref(reply);
    sd_bus_error_free(&error);
    sd_bus_flush_close_unref(bus);
    return status;
  }

  // Resetting to -1 makes repeated release and the destructor's call close nothing twice.
  void release() override {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_ = -1;
};

}  // namespace

std::unique_ptr<SleepInhibitor> make_logind_sleep_inhibitor() { return std::make_unique<LogindSleepInhibitor>(); }

}  // namespace tavio::platform
