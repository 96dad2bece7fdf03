// Any bytes as what the package manager answers the update check: named parts
// ("\n@@ dpkg-query 0\n" and the command's standard output; the number is its exit status, 0
// when absent), a command without a part not starting. Reading the package, its feed and the
// check's outcome never crashes; a package read is a non-empty name on one line.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "base/fuzz/fuzz_members.h"
#include "tavio/platform/update_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto parts = fuzzing::split_members(std::string_view(reinterpret_cast<const char*>(data), size));
  tavio::platform::PackageQueries queries;
  queries.executable = "/nonexistent/tavio";
  queries.run = [&](const std::vector<std::string>& argv) -> base::Result<tavio::platform::ProcessOutput> {
    for (const auto& [name, body] : parts) {
      const std::string_view command = name.substr(0, name.find(' '));
      if (argv.empty() || command != argv[0]) continue;
      tavio::platform::ProcessOutput output;
      output.exit_code = 0;
      if (const size_t space = name.find(' '); space != std::string_view::npos) {
        output.exit_code = std::atoi(std::string(name.substr(space + 1)).c_str());
      }
      output.out = std::string(body);
      output.err = std::string(body);
      return output;
    }
    return base::make_error("not started");
  };
  tavio::platform::Announcements lines;
  auto read = tavio::platform::read_package_update_info(std::nullopt, queries, lines);
  if (const auto* info = std::get_if<tavio::platform::UpdateFeedInfo>(&read)) {
    if (info->package.empty() || info->package.find('\n') != std::string::npos) std::abort();
    (void)tavio::platform::check_for_update(info->package, queries);
  }
  return 0;
}
