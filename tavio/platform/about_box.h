#pragma once
// Help ▸ About: the product, its version and build.

#include <string>
#include <string_view>

#include "tavio/platform/dialogs.h"

namespace tavio::platform {

// "{product title}\nBuild {build number}\n\nRead-only preview build."
std::string about_box_text(std::string_view product_title, std::string_view build_number);

// An information box titled "About Orvan Tavio", without an owner window.
void show_about_box(Dialogs& dialogs, std::string_view product_title, std::string_view build_number);

}  // namespace tavio::platform
