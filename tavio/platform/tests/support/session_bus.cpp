/*
 * Starts a private dbus-daemon from a generated config in a fresh temporary folder and reads the
 * bus address it prints through a pipe. FakeFileManager connects to such an address, claims the
 * FileManager1 name and serves ShowItems on a background thread, recording each call's URIs under
 * a mutex. The bus's destructor stops the daemon and removes the folder. The fake's destructor
 * joins its thread before releasing the slot and connection, so the handler never runs on a freed
 * bus.
 */
#include "tavio/platform/tests/support/session_bus.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "tavio/platform/process.h"

namespace tavio::platform::testing {

namespace fs = std::filesystem;

PrivateSessionBus::PrivateSessionBus() {
  char folder[] = "/tmp/tavio-bus-XXXXXX";
  // On failure folder_ and address_ stay empty, so address() reports the bus as unavailable.
  if (::mkdtemp(folder) == nullptr) return;
  folder_ = folder;
  // A bus of its own that activates no services: only what the test puts on it answers.
  const std::string config = folder_ + "/bus.conf";
  std::ofstream(config) << "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                           " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                           "<busconfig><type>session</type><listen>unix:path="
                        << folder_
                        << "/bus</listen><auth>EXTERNAL</auth><policy context=\"default\">"
                           "<allow send_destination=\"*\" eavesdrop=\"true\"/><allow eavesdrop=\"true\"/>"
                           "<allow own=\"*\"/></policy></busconfig>\n";
  int fds[2];
  // Both ends are close-on-exec so the daemon inherits neither; F_DUPFD makes a copy numbered 3 or
  // higher without that flag, the one descriptor that crosses into dbus-daemon.
  if (::pipe2(fds, O_CLOEXEC) != 0) return;
  // The daemon writes its address into a descriptor it inherits; everything else it has to say
  // goes to the system log (none here), not into the test's output.
  const int address_fd = ::fcntl(fds[1], F_DUPFD, 3);
  ::close(fds[1]);
  auto started = start_process({"dbus-daemon", "--config-file=" + config, "--nofork", "--syslog-only",
                                "--print-address=" + std::to_string(address_fd)});
  ::close(address_fd);
  if (!started) {
    std::fprintf(stderr, "dbus-daemon could not be started: %s (install the dbus-daemon package)\n",
                 started.error().c_str());
    ::close(fds[0]);
    return;
  }
  pid_ = *started;
  std::string text;
  pollfd p{fds[0], POLLIN, 0};
  char buffer[256];
  // Reads until the first newline, each poll waiting up to ten seconds; a read of zero means the
  // daemon closed its end or exited, so the loop stops.
  while (text.find('\n') == std::string::npos && ::poll(&p, 1, 10000) > 0) {
    const ssize_t n = ::read(fds[0], buffer, sizeof buffer);
    if (n <= 0) break;
    text.append(buffer, static_cast<size_t>(n));
  }
  ::close(fds[0]);
  // Only the first line is the address; without a newline the address stays empty.
  if (text.find('\n') != std::string::npos) address_ = text.substr(0, text.find('\n'));
}

PrivateSessionBus::~PrivateSessionBus() {
  if (pid_ > 0) ::kill(pid_, SIGTERM);  // start_process collects it
  // The bus may still be removing its socket from the folder; a destructor must not throw.
  std::error_code ignored;
  if (!folder_.empty()) fs::remove_all(folder_, ignored);
}

FakeFileManager::FakeFileManager(const std::string& bus_address) {
  static const sd_bus_vtable kVtable[] = {
      SD_BUS_VTABLE_START(0),
      SD_BUS_METHOD("ShowItems", "ass", "", &FakeFileManager::on_show_items, SD_BUS_VTABLE_UNPRIVILEGED),
      SD_BUS_VTABLE_END};
  sd_bus* bus = nullptr;
  if (sd_bus_new(&bus) < 0) return;
  // Any failing step closes the connection and leaves bus_ null, which ready() reports.
  if (sd_bus_set_address(bus, bus_address.c_str()) < 0 || sd_bus_set_bus_client(bus, 1) < 0 || sd_bus_start(bus) < 0 ||
      sd_bus_add_object_vtable(bus, &slot_, "/org/freedesktop/FileManager1", "org.freedesktop.FileManager1", kVtable,
                               this) < 0 ||
      sd_bus_request_name(bus, "org.freedesktop.FileManager1", 0) < 0) {
    sd_bus_flush_close_unref(bus);
    return;
  }
  bus_ = bus;
  thread_ = std::thread([this] {
    while (!stop_.load()) {
      if (sd_bus_process(bus_, nullptr) > 0) continue;
      // The timeout is in microseconds: 20 ms bounds how long stop_ goes unchecked.
      sd_bus_wait(bus_, 20'000);
    }
  });
}

FakeFileManager::~FakeFileManager() {
  if (!bus_) return;
  // The thread must be joined before the slot and bus are released, since it is still processing
  // on bus_.
  stop_.store(true);
  thread_.join();
  sd_bus_slot_unref(slot_);
  sd_bus_flush_close_unref(bus_);
}

std::vector<std::vector<std::string>> FakeFileManager::calls() const {
  std::lock_guard lock(mutex_);
  return calls_;
}

int FakeFileManager::on_show_items(sd_bus_message* message, void* self, sd_bus_error*) {
  char** uris = nullptr;
  const char* startup_id = nullptr;
  // The array and each string are allocated for the caller, so every element and the array are
  // freed below.
  if (sd_bus_message_read_strv(message, &uris) < 0) return -EINVAL;
  if (sd_bus_message_read(message, "s", &startup_id) < 0) return -EINVAL;
  std::vector<std::string> call;
  for (char** uri = uris; uri != nullptr && *uri != nullptr; ++uri) {
    call.emplace_back(*uri);
    std::free(*uri);
  }
  std::free(uris);
  {
    auto* manager = static_cast<FakeFileManager*>(self);
    std::lock_guard lock(manager->mutex_);
    manager->calls_.push_back(std::move(call));
  }
  // ShowItems returns nothing, so the reply carries no values.
  return sd_bus_reply_method_return(message, "");
}

}  // namespace tavio::platform::testing
