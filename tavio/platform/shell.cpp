/*
 * Decides whether a target may be handed to `xdg-open`, hands it over, and shows a file in its
 * folder. `shell_refusal` lets through the program's own constant addresses, http(s) links without
 * blanks or control bytes, and absolute paths of existing regular files; `open_with_shell` logs
 * any refusal or start failure. `show_in_folder_now` first asks the file manager over the user's
 * session bus with the file's percent-encoded URI, then falls back to opening the parent folder.
 * `show_in_explorer` runs that on a detached thread.
 */
#include "tavio/platform/shell.h"

#include <fmt/format.h>
#include <systemd/sd-bus.h>

#include <thread>

#include "base/log.h"
#include "base/thread_name.h"
#include "media-ffmpeg/availability.h"
#include "tavio/platform/process.h"
#include "tavio/platform/update_check.h"

namespace tavio::platform {

namespace fs = std::filesystem;

namespace {

// Three seconds, in microseconds, the unit `sd_bus_call` takes its timeout in.
constexpr std::uint64_t kBusCallTimeoutUsec = 3'000'000;

bool starts_with_ascii_case(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != prefix[i]) return false;
  }
  return true;
}

bool has_blank_or_control(std::string_view text) {
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    // Up to 0x20 covers the space and the C0 controls, and 0x7f is DEL; bytes above 0x7f, such as
    // UTF-8 sequences, pass.
    if (byte <= 0x20 || byte == 0x7f) return true;
  }
  return false;
}

bool is_program_address(std::string_view target) {
  // Checked first and by exact match, so these addresses pass whatever the scheme and path checks
  // below would say.
  if (target == media::kHevcStoreLink) return true;
  const std::optional<std::string> page = update_page_url();
  return page && target == *page;
}

bool ask_file_manager(const fs::path& path) {
  sd_bus* bus = nullptr;
  if (sd_bus_open_user(&bus) < 0) return false;
  sd_bus_message* call = nullptr;
  sd_bus_message* reply = nullptr;
  sd_bus_error error = SD_BUS_ERROR_NULL;
  const std::string uri = file_uri(path);
  const char* uris[] = {uri.c_str(), nullptr};
  // The `&&` chain stops at the first failing step, and the cleanup below runs either way, with
  // `reply` still null when no call was made.
  bool shown = sd_bus_message_new_method_call(bus, &call, "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
                                              "org.freedesktop.FileManager1", "ShowItems") >= 0 &&
               sd_bus_message_append_strv(call, const_cast<char**>(uris)) >= 0 &&
               sd_bus_message_append(call, "s", "") >= 0 &&
               sd_bus_call(bus, call, kBusCallTimeoutUsec, &error, &reply) >= 0;
  sd_bus_error_free(&error);
  sd_bus_message_unref(reply);
  sd_bus_message_unref(call);
  sd_bus_flush_close_unref(bus);
  return shown;
}

}  // namespace

std::optional<std::string> shell_refusal(std::string_view target) {
  if (is_program_address(target)) return std::nullopt;
  if (starts_with_ascii_case(target, "https://") || starts_with_ascii_case(target, "http://")) {
    if (has_blank_or_control(target)) return "a web address may not hold blanks or control characters";
    return std::nullopt;
  }
  const fs::path path(target);
  if (!path.is_absolute()) return "neither a web address nor the absolute path of a file";
  std::error_code ec;
  // With `ec`, a missing or unreachable path gives false instead of throwing; symbolic links to
  // regular files pass.
  if (!fs::is_regular_file(path, ec)) return "no such file";
  return std::nullopt;
}

void open_with_shell(std::string_view target, std::string_view description) {
  if (auto refusal = shell_refusal(target)) {
    base::log("tavio", "could not open {} (refused: {})", description, *refusal);
    return;
  }
  auto started = start_process({"xdg-open", std::string(target)});
  if (!started) base::log("tavio", "could not open {} ({})", description, started.error());
}

std::string file_uri(const fs::path& path) {
  static const char* hex = "0123456789ABCDEF";
  std::string uri = "file://";
  for (char c : path.native()) {
    const auto byte = static_cast<unsigned char>(c);
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '/' ||
                       c == '-' || c == '.' || c == '_' || c == '~';
    if (plain) {
      uri += c;
    } else {
      uri += '%';
      uri += hex[byte >> 4];
      uri += hex[byte & 15];
    }
  }
  return uri;
}

ShowInFolderWay show_in_folder_now(const fs::path& path) {
  std::error_code ec;
  const fs::path absolute = fs::absolute(path, ec);
  if (ec) return ShowInFolderWay::Failed;
  if (ask_file_manager(absolute)) return ShowInFolderWay::FileManager;
  const fs::path folder = absolute.parent_path();
  // Only a failure to start `xdg-open` counts; its exit is not awaited, so OpenedFolder means only
  // that it started.
  if (folder.empty() || !start_process({"xdg-open", folder.string()})) return ShowInFolderWay::Failed;
  return ShowInFolderWay::OpenedFolder;
}

void show_in_explorer(const fs::path& path) {
  // Failures of "Show in Folder" are silent, a thread that cannot start included.
  try {
    // `path` is captured by value, so the thread keeps its own copy after the caller returns.
    std::thread([path] {
      base::name_current_thread("show-in-folder");
      try {
        show_in_folder_now(path);
      } catch (...) {
      }
    }).detach();
  } catch (...) {
  }
}

}  // namespace tavio::platform
