#pragma once
// What the application core keeps in the stored application state: the document windows it
// reopens at start and records when they change and when the program ends. The stored state
// itself (its file, its other members) sits behind this port.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "present/layout/persisted_layout.h"
#include "tavio/app/window_placement.h"
#include "tavio/state/app_state.h"
#include "tavio/state/timeline_visibility.h"

namespace tavio {

struct RememberedWindow {
  std::optional<WindowFrame> frame;
  std::optional<present::PersistedLayout> layout;
  TimelineVisibility timeline = TimelineVisibility::Full;

  bool operator==(const RememberedWindow&) const = default;
};

class StatePort {
 public:
  virtual ~StatePort() = default;
  // The remembered windows, the main window first.
  virtual std::vector<RememberedWindow> windows() const = 0;
  // Replaces the remembered windows (in memory; `save` writes them).
  virtual void set_windows(std::vector<RememberedWindow> windows) = 0;
  // Writes the state; a second instance never does.
  virtual void save() = 0;
  // The id the usage session reports for this installation, made (and kept) on first use.
  virtual std::string install_id() = 0;
};

// A state that lives for this run only: it starts with the windows given and saves nothing.
class RunOnlyState final : public StatePort {
 public:
  explicit RunOnlyState(std::vector<RememberedWindow> windows = {}) : windows_(std::move(windows)) {}
  std::vector<RememberedWindow> windows() const override { return windows_; }
  void set_windows(std::vector<RememberedWindow> windows) override { windows_ = std::move(windows); }
  void save() override { ++saves_; }
  // A new id for this run alone.
  std::string install_id() override {
    if (install_id_.empty()) install_id_ = new_install_id();
    return install_id_;
  }
  int saves() const { return saves_; }

 private:
  std::vector<RememberedWindow> windows_;
  int saves_ = 0;
  std::string install_id_;
};

}  // namespace tavio
