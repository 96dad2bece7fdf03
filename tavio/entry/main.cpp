#include <cstdio>
#include <cstdlib>

#include "tavio/app/turn/run_main.h"

int main(int argc, char** argv) {
  const int code = tavio::run_main(argc, argv);
  // Worker threads that may still run (a document still loading, media workers ending) are
  // abandoned: the process ends here without tearing down the program-wide state they use.
  std::fflush(nullptr);
  std::_Exit(code);
}
