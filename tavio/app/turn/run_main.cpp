#include "tavio/app/turn/run_main.h"

#include <cstdio>
#include <string_view>
#include <vector>

#include "base/log_text.h"
#include "base/thread_arenas.h"
#include "base/thread_failure.h"
#include "datasource/colstore/instance.h"
#include "present/export/export_queue.h"
#include "tavio/app/core/app.h"
#include "tavio/app/core/build_info.h"
#include "tavio/app/core/document_report.h"
#include "tavio/app/export/crash_test_queue.h"
#include "tavio/app/core/standard_output.h"
#include "tavio/app/core/usage_setting.h"
#include "tavio/platform/quit_signals.h"
#include "tavio/platform/forked_child.h"
#include "tavio/platform/single_instance.h"
#include "tavio/state/storage.h"
#include "tavio/telemetry/crash_test.h"
#include "tavio/telemetry/telemetry.h"

namespace tavio {
namespace {

// Ends a run that printed something, or failed to start, before any window existed.
int finish_early(EarlyExit exit) {
  switch (exit) {
    case EarlyExit::Version:
      write_stdout_or_exit(version_line() + "\n");
      return 0;
    case EarlyExit::BuildNumber:
      write_stdout_or_exit(std::string(build_number()) + "\n");
      return 0;
    case EarlyExit::ScrubTestUsage:
      std::fprintf(stderr, "%.*s\n", static_cast<int>(kScrubTestUsage.size()), kScrubTestUsage.data());
      return 2;
  }
  return 0;
}

}  // namespace

int run_main(int argc, char** argv) {
  // Before anything opens a file: a lock file or socket given number 1 would take the output.
  open_missing_standard_streams();
  base::give_each_thread_its_own_arena();
  ignore_broken_pipe_signal();
  // Arguments are taken as the bytes they are: on Linux a path need not be valid UTF-8.
  std::vector<std::string_view> words;
  for (int i = 1; i < argc; ++i) words.emplace_back(argv[i]);

  // A console program's output is already visible where it was started: nothing to attach to.
  if (const std::optional<SetUsageRequest> request = find_set_usage(words)) return set_stored_usage_mode(request->value);

  const UsageMode usage_mode = usage_mode_at_start();
  // Held until the program ends: dropping it closes the crash-report client.
  const std::optional<telemetry::TelemetryGuard> telemetry =
      telemetry::init_telemetry(usage_mode, kVersion, build_number(), app_state_dir());
  base::set_thread_failure_reporter(telemetry::capture_thread_failure);
  present::set_export_job_tagger(telemetry::tag_export_job);
  if (const std::optional<int> code = telemetry::arm_crash_test(make_crash_test_queue)) return *code;

  CommandLine line = read_command_line(words);
  if (line.early_exit) return finish_early(*line.early_exit);
  line.options.usage_mode = usage_mode;

  std::optional<datasource::ColstoreInstance> instance = datasource::open_colstore_instance();
  datasource::set_colstore_instance_dir(instance ? std::optional(instance->folder()) : std::nullopt);
  datasource::park_colstore_instance(std::move(instance));
  datasource::set_colstore_breadcrumb_hook([](const std::string& message) {
    telemetry::add_breadcrumb("colstore", "default", telemetry::BreadcrumbLevel::Info, message);
  });

  if (line.dump_path) {
    dump_document(*line.dump_path);
    datasource::release_colstore_instance();
    return 0;
  }

  // From here on the run has an orderly end to go to (the report above is ended by these
  // signals as any program is): a signal is acted on at the event loop's next turn.
  platform::install_quit_signal_handlers();
  platform::end_forked_children_with_this_process();

  if (!line.options.headless) {
    std::vector<std::filesystem::path> documents;
    if (line.options.open_path) documents.push_back(*line.options.open_path);
    switch (platform::claim_single_instance(documents)) {
      case platform::SingleInstanceOutcome::First: break;
      case platform::SingleInstanceOutcome::Forwarded:
        datasource::release_colstore_instance();
        return 0;
      case platform::SingleInstanceOutcome::Unanswered:
        telemetry::capture_message(
            "second instance started: an instance is running but did not answer the forward pipe",
            telemetry::Level::Warning);
        line.options.second_instance = true;
        break;
    }
  }

  auto app = std::make_unique<App>(std::move(line.options));
  auto result = run_event_loop(std::move(app));
  datasource::release_colstore_instance();
  if (!result) {
    std::fprintf(stderr, "error: %s\n", base::escape_for_log(result.error()).c_str());
    telemetry::capture_message("tavio exited: " + result.error(), telemetry::Level::Fatal);
    telemetry::flush_telemetry();
    return 1;
  }
  return *result;
}

}  // namespace tavio
