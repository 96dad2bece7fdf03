#pragma once
// The program's entry: reads the command line, answers the options that end the program at once
// (usage-mode setting, version, build number, the document report) and otherwise builds the
// application and runs it.

namespace tavio {

// Returns the process exit code: 0 for a normal end, 1 when the event loop fails (or a
// requested capture could not be written), 2 for a bad "--set-usage" or "--scrub-test".
// Failures to write standard output and unreadable "--dump" documents end the process inside.
int run_main(int argc, char** argv);

}  // namespace tavio
