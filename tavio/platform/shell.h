#pragma once
// Handing things to the desktop: opening a web address or a file with its usual program, and
// showing a file in its folder ("Show in Folder").

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace tavio::platform {

// Why `open_with_shell` will not open the target; none when it may. Taken are the program's
// own constant addresses (the update page, the link to the HEVC decoder package), http(s)
// links and absolute paths of files that exist; nothing else, so that no text from a
// document or the network decides what runs.
std::optional<std::string> shell_refusal(std::string_view target);

// Starts `xdg-open` with the target (by argument vector, not waited for); `description` names
// the target in the log line of a refusal or failure ("the update page"). Nothing is shown to
// the user.
void open_with_shell(std::string_view target, std::string_view description);

// The "file://" address of an absolute path, every byte but letters, digits, "/" and "-._~"
// percent-encoded.
std::string file_uri(const std::filesystem::path& path);

enum class ShowInFolderWay { FileManager, OpenedFolder, Failed };

// Asks the file manager over the session bus to show the file selected
// (org.freedesktop.FileManager1.ShowItems), else opens its folder with `xdg-open`.
ShowInFolderWay show_in_folder_now(const std::filesystem::path& path);
// The same on a thread of its own, so that a slow bus never holds up the caller; failures
// are silent.
void show_in_explorer(const std::filesystem::path& path);

}  // namespace tavio::platform
