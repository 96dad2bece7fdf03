#pragma once
// The program's entry: reads the command line, answers the options that end the program at once
// (usage-mode setting, version, build number, the document report) and otherwise builds the
// application and runs it.

namespace tavio {

// Returns the process exit code: 0 for a normal end, 1 when the event loop fails (or a
// requested capture could not be written), 2 for a bad "--set-usage" or "--scrub-test".
// A standard output that cannot be written ends the version, build-number, usage-setting and
// "--dump" runs inside (a closed pipe with 0, else 1); unreadable "--dump" documents end it with
// 1. A windowed or headless run goes on without its standard output; only its exit-time report,
// written once everything else is done, turns the exit code by the same rule.
int run_main(int argc, char** argv);

}  // namespace tavio
