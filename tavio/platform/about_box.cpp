/*
 * Formats the about text from the title and build number, then shows it as an information box with
 * one OK button, the usual labels and no owner window.
 */
#include "tavio/platform/about_box.h"

#include <fmt/format.h>

namespace tavio::platform {

std::string about_box_text(std::string_view product_title, std::string_view build_number) {
  return fmt::format("{}\nBuild {}\n\nRead-only preview build.", product_title, build_number);
}

void show_about_box(Dialogs& dialogs, std::string_view product_title, std::string_view build_number) {
  dialogs.show_message({MessageIcon::Information, MessageButtons::Ok, "About Orvan Tavio",
                        about_box_text(product_title, build_number), {}, nullptr});
}

}  // namespace tavio::platform
