#pragma once
// A private D-Bus session bus (dbus-daemon) for tests, and a stand-in file manager on it that
// records every ShowItems call.

#include <sys/types.h>
#include <systemd/sd-bus.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace tavio::platform::testing {

class PrivateSessionBus {
 public:
  PrivateSessionBus();
  ~PrivateSessionBus();
  PrivateSessionBus(const PrivateSessionBus&) = delete;
  PrivateSessionBus& operator=(const PrivateSessionBus&) = delete;

  // The bus's address; empty when dbus-daemon could not be started (the reason is printed).
  const std::string& address() const { return address_; }

 private:
  pid_t pid_ = -1;
  std::string folder_;
  std::string address_;
};

// Owns "org.freedesktop.FileManager1" on the bus and answers ShowItems.
class FakeFileManager {
 public:
  explicit FakeFileManager(const std::string& bus_address);
  ~FakeFileManager();

  bool ready() const { return bus_ != nullptr; }
  // The URIs of every call so far.
  std::vector<std::vector<std::string>> calls() const;

 private:
  static int on_show_items(sd_bus_message* message, void* self, sd_bus_error* error);

  sd_bus* bus_ = nullptr;
  sd_bus_slot* slot_ = nullptr;
  mutable std::mutex mutex_;
  std::vector<std::vector<std::string>> calls_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

}  // namespace tavio::platform::testing
