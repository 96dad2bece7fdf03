#include "tavio/app/run_main.h"

#include <cstdio>
#include <string_view>
#include <vector>

#include "tavio/app/app.h"

namespace tavio {

int run_main(int argc, char** argv) {
  std::vector<std::string_view> words;
  for (int i = 1; i < argc; ++i) words.emplace_back(argv[i]);
  LaunchOptions options = parse_launch_options(words);
  auto app = std::make_unique<App>(std::move(options), std::make_unique<RunOnlyState>());
  auto result = run_event_loop(std::move(app));
  if (!result) {
    std::fprintf(stderr, "error: %s\n", result.error().c_str());
    return 1;
  }
  return *result;
}

}  // namespace tavio
