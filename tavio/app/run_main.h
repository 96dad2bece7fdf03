#pragma once
// The program's entry: reads the command line, builds the application and runs it.

namespace tavio {

// Returns the process exit code.
int run_main(int argc, char** argv);

}  // namespace tavio
