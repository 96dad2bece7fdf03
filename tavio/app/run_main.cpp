#include "tavio/app/run_main.h"

#include <cstdio>
#include <string_view>
#include <vector>

#include "datasource/colstore/instance.h"
#include "tavio/app/app.h"
#include "tavio/app/build_info.h"
#include "tavio/app/document_report.h"
#include "tavio/app/standard_output.h"
#include "tavio/app/usage_setting.h"

namespace tavio {
namespace {

// Ends a run that printed something, or failed to start, before any window existed.
int finish_early(EarlyExit exit) {
  switch (exit) {
    case EarlyExit::Version:
      write_stdout(version_line() + "\n");
      return 0;
    case EarlyExit::BuildNumber:
      write_stdout(std::string(build_number()) + "\n");
      return 0;
    case EarlyExit::ScrubTestUsage:
      std::fprintf(stderr, "%.*s\n", static_cast<int>(kScrubTestUsage.size()), kScrubTestUsage.data());
      return 2;
  }
  return 0;
}

}  // namespace

int run_main(int argc, char** argv) {
  ignore_broken_pipe_signal();
  // Arguments are taken as the bytes they are: on Linux a path need not be valid UTF-8.
  std::vector<std::string_view> words;
  for (int i = 1; i < argc; ++i) words.emplace_back(argv[i]);

  // A console program's output is already visible where it was started: nothing to attach to.
  if (const std::optional<SetUsageRequest> request = find_set_usage(words)) return set_stored_usage_mode(request->value);

  const UsageMode usage_mode = usage_mode_at_start();
  // Crash reporting (and its crash test) starts here once it exists; until then nothing runs, and
  // the column store's diagnostics have no breadcrumbs to go to.

  CommandLine line = read_command_line(words);
  if (line.early_exit) return finish_early(*line.early_exit);
  line.options.usage_mode = usage_mode;

  std::optional<datasource::ColstoreInstance> instance = datasource::open_colstore_instance();
  datasource::set_colstore_instance_dir(instance ? std::optional(instance->folder()) : std::nullopt);
  datasource::park_colstore_instance(std::move(instance));

  if (line.dump_path) {
    dump_document(*line.dump_path);
    datasource::release_colstore_instance();
    return 0;
  }

  // The single-instance claim (skipped for headless runs) comes here once it exists; until then
  // every launch runs as the first instance.

  auto app = std::make_unique<App>(std::move(line.options));
  auto result = run_event_loop(std::move(app));
  datasource::release_colstore_instance();
  if (!result) {
    std::fprintf(stderr, "error: %s\n", result.error().c_str());
    return 1;
  }
  return *result;
}

}  // namespace tavio
